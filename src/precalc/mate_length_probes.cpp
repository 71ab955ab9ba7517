// Mate lengths computed from the stored values two plies on: the check of
// the data, and the outcome of every move of the displayed position.
#include <algorithm>
#include <cstring>
#include <string>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/global_register.h"
#include "precalc/precalc_display.h"
#include "problem/fen.h"
#include "problem/move_notation.h"
#include "search/search_context.h"

namespace {

bool ChangesMaterial(const TChessboard& before, const TChessMove& move) {
    const bool capture = before.m_aSquares[move.m_nTo] != 0 && move.m_nTo != move.m_nFrom;
    return capture || (move.m_nPromotion & 0x1F) != 0 || move.m_nScore != 0;
}

// The next slot of the thread's stack, null when there is none (no stack,
// or none below): a write past the stack otherwise.
TChessboard* Slot(TChessboard& b) {
    if (!b.m_pContext || !b.m_pContext->m_aBoardStack || b.m_shPliesLeft >= kBoardStackSize) return nullptr;
    TChessboard* child = &b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    *child = b;
    child->m_pParent = &b;
    return child;
}

uint8_t WhiteMoves(TChessboard& b, TChessMove* moves) {
    if (b.m_nWhiteChecker != kNoSquare) return b.GenerateWhiteCheckEvasions(moves);
    unsigned n = 0;
    for (uint8_t s = 0; s < 64; ++s)
        // A piece adds up to 32 moves: only while the list has room (no write past it).
        if (IsWhitePiece(b.m_aSquares[s]) && n + 32 <= kMaxMoves) n += b.GenerateWhitePieceMoves(s, moves + n);
    return uint8_t(n);
}

// Black's replies with the pass the move restriction allows.
uint8_t BlackReplies(TChessboard& b, TChessMove* moves) {
    unsigned n;
    if (b.m_nBlackChecker != kNoSquare) {
        n = b.GenerateBlackCheckEvasions(moves);
    } else {
        n = 0;
        for (uint8_t s = 0; s < 64; ++s)
            // As for White: never past the list.
            if (IsBlackPiece(b.m_aSquares[s]) && n + 32 <= kMaxMoves) n += b.GenerateBlackPieceMoves(s, moves + n);
        if ((b.m_nMoveRestriction & 3) && n < kMaxMoves) {
            const uint8_t k = b.BlackKingSquare();
            moves[n++] = TChessMove{k, k, 0, 0};
        }
    }
    return uint8_t(n);
}

bool IsBlackCastling(const TChessboard& b, const TChessMove& m) {
    return b.m_aSquares[m.m_nFrom] == BK && m.m_nFrom == 60 && (m.m_nTo == 58 || m.m_nTo == 62);
}

[[noreturn]] void ReportMissingRegister(const TChessboard& b) {
    const std::string fen = ToFENString(b, true);
    const std::string text = "Register not found or loaded for position " + fen + " !";
    WindowHost().CopyTextToClipboard(fen);
    WindowHost().ShowInformation(std::wstring(text.begin(), text.end()), L"Info");
    throw text;
}

// One register of a position reached by a material change, given back when
// the probe no longer reads it.
class TProbeRegister {
public:
    TProbeRegister(TGlobalRegister* own) : m_pRegister(own) {}
    ~TProbeRegister() { Drop(); }
    void Switch(TGlobalRegister* other) {
        Drop();
        m_pRegister = other;
        m_bOwned = true;
    }
    TGlobalRegister* Get() const { return m_pRegister; }

private:
    void Drop() {
        if (m_bOwned && m_pRegister) g_globalRegisterSet.ReleaseRegister(m_pRegister, false);
        m_bOwned = false;
        m_pRegister = nullptr;
    }
    TGlobalRegister* m_pRegister;
    bool m_bOwned = false;
};

template <bool bEnPassantOnly>
uint16_t MateLengthFromSuccessors(TChessboard& b, TGlobalRegister* own) {
    TChessMove moves[kMaxMoves];
    const uint8_t count = WhiteMoves(b, moves);
    uint16_t best = 0;
    for (unsigned i = 0; i < count; ++i) {
        TChessMove move = moves[i];
        if constexpr (bEnPassantOnly) {
            if (b.m_aSquares[move.m_nFrom] != WP || FileOf(move.m_nFrom) == FileOf(move.m_nTo) ||
                b.m_aSquares[move.m_nTo] != 0)
                continue;
        }
        TChessboard* child = Slot(b);
        if (!child) break;
        if (!child->MakeWhiteMoveForPrecalc(move)) continue;
        TProbeRegister reg(own);
        if (ChangesMaterial(b, move)) reg.Switch(GetGlobalRegisterByMaterialInSearch(child));

        TChessMove replies[kMaxMoves];
        const uint8_t n = BlackReplies(*child, replies);
        int t = n ? -1 : 0;
        bool fails = false;
        for (unsigned j = 0; j < n && !fails; ++j) {
            TChessMove reply = replies[j];
            if (IsBlackCastling(*child, reply)) continue;
            TChessboard* grand = Slot(*child);
            if (!grand) {
                fails = true;
                break;
            }
            const uint8_t made = grand->MakeBlackMoveForPrecalc(reply);
            if (made == 0) continue;
            if (made & 0x80) {
                fails = true;
                break;
            }
            TProbeRegister replyReg(reg.Get());
            if (!reply.IsNull() && ChangesMaterial(*child, reply))
                replyReg.Switch(GetGlobalRegisterByMaterialInSearch(grand));
            if (TGlobalRegister* r = replyReg.Get()) {
                // A 2-bit register holds a generation's working states, not
                // lengths: read as plies, a state would give a false mate length.
                int u = r->m_bBitData ? -1 : r->IsMateByIndex(grand);
                const uint8_t to = reply.m_nTo;
                if (reply.m_nFrom - to == 16 && grand->m_aSquares[to] == BP) {
                    const bool left = FileOf(to) > 0 && grand->m_aSquares[to - 1] == WP;
                    const bool right = FileOf(to) < 7 && grand->m_aSquares[to + 1] == WP;
                    if (left || right) {
                        const int e = grand->GetMateLengthAfterEnPassant(r);
                        if (e != 0 && (u <= 0 || e < u)) u = e;
                    }
                }
                // Unknown proves nothing.
                if (u <= 0) fails = true;
                else t = std::max(t, u + 2);
            } else {
                const uint8_t verdict = grand->EvaluateByMaterial();
                if (verdict == 0) fails = true;
                else if (verdict == 255) ReportMissingRegister(*grand);
                else t = std::max(t, grand->HasMateInOne() ? 3 : 5);
            }
        }
        if (fails) continue;
        if (t < 1) {
            if (child->m_nBlackChecker == kNoSquare) continue;
            t = 1;
        }
        if (best == 0 || t < best) best = uint16_t(t);
    }
    return best;
}

} // namespace

// The make-moves need plies left on the copies: with too few every reply
// would be refused and a check read as mate.
uint16_t TChessboard::GetMateLengthFromSuccessors(TGlobalRegister* pRegister) {
    if (m_shPliesLeft >= 3) return MateLengthFromSuccessors<false>(*this, pRegister);
    TChessboard deeper = *this;
    deeper.m_shPliesLeft = 3;
    return MateLengthFromSuccessors<false>(deeper, pRegister);
}

uint16_t TChessboard::GetMateLengthAfterEnPassant(TGlobalRegister* pRegister) {
    if (m_shPliesLeft >= 3) return MateLengthFromSuccessors<true>(*this, pRegister);
    TChessboard deeper = *this;
    deeper.m_shPliesLeft = 3;
    return MateLengthFromSuccessors<true>(deeper, pRegister);
}
