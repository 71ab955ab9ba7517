// Small fixed-depth look-aheads asked about one position. Every trial move is
// played on a copy in the ply-stack slot of the position's children (index =
// its plies left), so the asked position is never changed.
#include <algorithm>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"
#include "board/trial_moves.h"

namespace {

using trial_moves::ChildSlot;
using trial_moves::GenerateBlackMoves;
using trial_moves::GenerateWhiteMoves;

inline uint8_t ValueOf(uint8_t code) { return g_aPieceValue[code & 0x1F]; }

// A trial needs a context, a ply to spend and a slot inside the stack.
inline bool CanTry(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 && b.m_shPliesLeft < kBoardStackSize;
}

// Material a move took: the piece on its arrival square in the parent. Two
// mends of that rule: en passant takes a pawn from another square (the
// make-move marks it with score byte 1), which the arrival square alone
// would count as no gain; a pass arrives on its own king's square, which the
// rule would count as the king taken.
inline int CapturedValue(const TChessboard& parent, const TChessMove& made) {
    const uint8_t code = parent.m_aSquares[made.m_nTo];
    if (code != 0 && made.m_nFrom != made.m_nTo) return ValueOf(code);
    return made.m_nScore == 1 ? 1 : 0;
}

inline int PromotionGain(const TChessMove& m, int cost) {
    const uint8_t kind = m.PromotionKind();
    return kind ? g_aPieceValue[kind] - cost : 0;
}

// The best gain White has by promoting at once after Black's reply.
int BestWhitePromotionGain(TChessboard& b) {
    int best = 0;
    for (int f = 0; f < 8; ++f) {
        const uint8_t p = SquareOf(f, 6);
        if (b.m_aSquares[p] != WP) continue;
        int pawnBest = 0;
        uint8_t out[2];
        for (int side = -1; side <= 1; side += 2) {
            const int tf = f + side;
            if (tf < 0 || tf > 7 || !IsBlackPiece(b.m_aSquares[SquareOf(tf, 7)])) continue;
            b.EvaluateWhitePromotionSquare(out, int8_t(f), 6, int8_t(tf), 7);
            if (out[0]) pawnBest = std::max(pawnBest, out[1] + ValueOf(b.m_aSquares[SquareOf(tf, 7)]));
        }
        if (b.m_aSquares[SquareOf(f, 7)] == 0 && pawnBest < 8) {
            b.EvaluateWhitePromotionSquare(out, int8_t(f), 6, int8_t(f), 7);
            if (out[0]) pawnBest = std::max(pawnBest, int(out[1]));
        }
        best = std::max(best, pawnBest);
    }
    return best;
}

} // namespace

uint16_t TChessboard::CanBlackForceMaterialGain(uint8_t plies, int16_t threshold, int16_t balance, TChessMove* replies) {
    // Without a ply to spend nothing is shown for Black.
    if (!CanTry(*this) || plies == 0) return 0;
    TChessMove moves[kMaxMoves];
    if ((plies & 1) == 0) {
        const int n = GenerateWhiteMoves(*this, moves);
        if (n < 0) return 0;
        for (int i = 0; i < n; ++i) {
            TChessboard& child = ChildSlot(*this);
            if (!child.MakeWhiteMove(moves[i])) continue;
            const int gain = CapturedValue(*this, moves[i]) + PromotionGain(moves[i], 1);
            if (child.CanBlackForceMaterialGain(uint8_t(plies - 1), threshold, int16_t(balance - gain), nullptr) == 0)
                return 0;
        }
        return 1;
    }
    const int n = GenerateBlackMoves(*this, moves);
    if (n < 0) return 0;
    uint16_t found = 0;
    bool madeAny = false;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(moves[i], false);
        if (made == 0) continue;
        madeAny = true;
        if (made == 255) {
            if (replies) replies[0] = moves[i];
            return 1;
        }
        const int gain = CapturedValue(*this, moves[i]) + PromotionGain(moves[i], 2);
        bool success = false;
        if (balance + gain >= threshold) {
            const int comeback =
                std::max(BestWhitePromotionGain(child), int(child.GetBestWhiteCaptureValue()));
            success = balance + gain - comeback >= threshold && !child.HasWhiteMateByChecks();
        }
        if (!success && plies > 1)
            success = child.CanBlackForceMaterialGain(uint8_t(plies - 1), threshold, int16_t(balance + gain), nullptr) != 0;
        if (!success) continue;
        if (!replies) return 1;
        replies[found++] = moves[i];
    }
    if (madeAny) return found;
    return m_nBlackChecker == kNoSquare ? 1 : 0; // stalemate is Black's success
}

bool TChessboard::CanBlackSavePieceOnSquare(int8_t file, int8_t rank) {
    if (!CanTry(*this)) return true;
    const uint8_t s = SquareOf(file, rank);
    TChessMove moves[kMaxMoves];
    const int n = GenerateBlackMoves(*this, moves);
    if (n < 0) return true;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(moves[i], false);
        if (made == 255) return true;
        if (made == 0) continue;
        if (moves[i].m_nFrom == s) {
            const uint8_t taken = m_aSquares[moves[i].m_nTo] & 0x1F;
            if (taken > 2) return true; // an officer won back
            const int8_t tf = int8_t(FileOf(moves[i].m_nTo)), tr = int8_t(RankOf(moves[i].m_nTo));
            if (!child.CanWhitePawnCaptureOnSquare(tf, tr) && !child.CanWhiteReachSquareLegally(tf, tr)) return true;
            continue;
        }
        if (!child.CanWhitePawnCaptureOnSquare(file, rank) && !child.CanWhiteReachSquareLegally(file, rank)) return true;
    }
    return false;
}

bool TChessboard::CanWhiteKeepBlackKingOnEdge() {
    if (!CanTry(*this)) return false;
    TChessMove moves[kMaxMoves];
    const int n = GenerateWhiteMoves(*this, moves);
    if (n < 0) return false;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(*this);
        if (!child.MakeWhiteMove(moves[i])) continue;
        const int kf = child.m_nBlackKingFile, kr = child.m_nBlackKingRank;
        bool escapes = false;
        for (int df = -1; df <= 1 && !escapes; ++df) {
            for (int dr = -1; dr <= 1 && !escapes; ++dr) {
                const int f = kf + df, r = kr + dr;
                if ((df | dr) == 0 || f < 1 || f > 6 || r < 1 || r > 6) continue;
                escapes = !IsBlackPiece(child.m_aSquares[SquareOf(f, r)]) &&
                          !child.IsSquareAttackedByWhite(int8_t(f), int8_t(r));
            }
        }
        if (!escapes) return true;
    }
    return false;
}

// Black's mate in one after each white move, tested by its checks. Where
// the test cannot run White is assumed to avoid the mate.
bool TChessboard::HasWhiteMoveAvoidingBlackMateInOne() {
    if (!CanTry(*this) || m_shPliesLeft < 2) return true;
    TChessMove moves[kMaxMoves];
    const int n = GenerateWhiteMoves(*this, moves);
    if (n < 0) return true;
    TChessMove checks[kMaxMoves];
    for (int i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(*this);
        if (!child.MakeWhiteMove(moves[i])) continue;
        const int k = child.GenerateBlackCheckingMoves(checks);
        bool mated = false;
        for (int j = 0; j < k && !mated; ++j) {
            TChessboard& grand = ChildSlot(child);
            const uint8_t made = grand.MakeBlackMove(checks[j], false);
            mated = made == 255 || (made == 1 && !grand.CanWhiteParryCheck());
        }
        if (!mated) return true;
    }
    return false;
}

// Black's mate in two after each white move, asked on the colour-swapped
// mirror so that the white mate test does the work.
bool TChessboard::HasWhiteMoveAvoidingBlackMateInTwo() {
    // The mirror lives two slots down and its search uses the slots up to 3.
    if (!CanTry(*this) || m_shPliesLeft < 6) return true;
    TChessMove moves[kMaxMoves];
    const int n = GenerateWhiteMoves(*this, moves);
    if (n < 0) return true;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(*this);
        if (!child.MakeWhiteMove(moves[i])) continue;
        TChessboard& mirror = ChildSlot(child);
        mirror.FlipBoardAndSwapColours();
        mirror.m_shPliesLeft = 3;
        if (!mirror.TrySetUpFromSquares(true)) return true;
        mirror.m_pParent = &child;
        // White's last move mirrored with the board: the copied move would
        // name unmirrored squares, so the mirror lost Black's real en
        // passant reply and could read a piece move two ranks down as a
        // double step.
        mirror.m_move = TChessMove{uint8_t(child.m_move.m_nFrom ^ 56), uint8_t(child.m_move.m_nTo ^ 56), 0, 0};
        mirror.m_shStateFlags = uint16_t(mirror.m_shStateFlags & ~0x800u);
        mirror.m_nSpecialHeuristics = TSpecialHeuristics(mirror.m_nSpecialHeuristics & ~uint32_t(SH_DONTLETFIGUREUNBLOCK));
        mirror.m_nHeuristicStateWord = mirror.ComputeHeuristicStateWord();
        if (!mirror.IsMateInTwo()) return true;
    }
    return false;
}

bool TChessboard::IsBlackKingOverwhelmed(TChessboard& position) {
    return position.CountWhiteOfficerAttackersOfBlackKingZone() > 2 && !position.HasMobileBlackOfficer();
}

bool TChessboard::CanWhiteWinMaterialWithKingAttack() {
    if (m_shPliesLeft < 5 || !CanTry(*this)) return false;
    TSearchContext& c = *m_pContext;
    // The filter belongs to this call only, even when a nested one throws.
    struct TRestore {
        TSearchContext& c;
        bool (*saved)(TChessboard&);
        ~TRestore() { c.m_pfnSubSearchFilter = saved; }
    } restore{c, c.m_pfnSubSearchFilter};
    c.m_pfnSubSearchFilter = &TChessboard::IsBlackKingOverwhelmed;
    return CanWhiteWinMaterialWithFilter(3, 0);
}

bool TChessboard::DoesQueenMoveForceZugzwangTriangle(const TChessMove& move) {
    if (!CanTry(*this) || m_shPliesLeft < 2) return false;
    TChessboard& child = ChildSlot(*this);
    TChessMove m = move;
    if (!child.MakeWhiteMove(m)) return false;
    TChessMove replies[kMaxMoves];
    const int n = GenerateBlackMoves(child, replies);
    if (n < 0) return false;
    TChessboard* kept = nullptr;
    for (int i = 0; i < n && !kept; ++i) {
        TChessboard& reply = ChildSlot(child);
        const uint8_t made = reply.MakeBlackMove(replies[i], false);
        if (made == 255) return false;
        if (made == 1 && !reply.MatchesZugzwangTrianglePattern(m_pContext->m_zugzwangTrianglePattern)) kept = &reply;
    }
    if (!kept) return true; // every reply walks back into the pattern
    TChessboard& q = *kept;
    const int k = std::min<int>(q.m_shPliesLeft, 13);
    const TSpecialHeuristics heuristics = q.m_nSpecialHeuristics;
    for (int i = 1; i <= k; i += 2) {
        q.m_shPliesLeft = uint16_t(i);
        q.m_nSpecialHeuristics = TSpecialHeuristics(heuristics & ~uint32_t(SH_ZUGZWANGTRIANGLES));
        q.m_nHeuristicStateWord = q.ComputeHeuristicStateWord();
        const uint8_t result = q.FindMateWhite<0, 0>(true);
        q.m_nSpecialHeuristics = heuristics;
        q.m_nHeuristicStateWord = q.ComputeHeuristicStateWord();
        if (result == MR_MATE) return true;
    }
    return false;
}
