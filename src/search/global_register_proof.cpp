// The small proof search of the node move filter: White needs one move after
// which every black reply loses within the proof's depth. Verdicts of the
// precalculated data and of the temporary register end lines early; they are
// judged against the node's full plies left.
#include <algorithm>
#include <cstdlib>

#include "heuristics/reply_ordering.h"
#include "heuristics/special_heuristics.h"
#include "platform/ticks.h"
#include "precalc/search_observer.h"
#include "problem/chess_problem.h"
#include "problem/solution_tree.h"
#include "register/register_keys.h"
#include "register/short_mate_tests.h"
#include "register/temporary_register.h"
#include "search/black_node_helpers.h"
#include "search/black_node_replies.h"
#include "search/global_register_proof_probes.h"
#include "search/search_context.h"
#include "search/search_results.h"

namespace {

using namespace black_node;

constexpr int kWhiteRoom = 2 * kMaxMoves;
constexpr int kWhitePieceRoom = 32;

// The run-state poll before move i: false when the node must end.
bool PollBeforeMove(TChessboard& b, TChessMove* moves, int count, int& i) {
    TChessProblem& problem = *b.m_pProblem;
    TSearchContext& ctx = *b.m_pContext;
    const TPoll poll = PollRunState(problem, ctx, b.m_shPliesLeft);
    if (poll == TPoll::Stop || poll == TPoll::Leave) return false;
    if (poll == TPoll::HandOver) {
        RequeueLastReply(problem, ctx, moves, count, i, b.m_shPliesLeft);
        if (!TakeHandOver(problem, ctx)) return false;
    }
    return true;
}

// The kings stand two steps apart on a line, one square between them.
bool AreKingsFacing(const TChessboard& b) {
    const int df = std::abs(int(b.m_nWhiteKingFile) - int(b.m_nBlackKingFile));
    const int dr = std::abs(int(b.m_nWhiteKingRank) - int(b.m_nBlackKingRank));
    return std::max(df, dr) == 2 && df + dr == 2;
}

bool IsOnKingLine(int file, int rank, int kingFile, int kingRank) {
    const int df = file - kingFile, dr = rank - kingRank;
    return df == 0 || dr == 0 || std::abs(df) == std::abs(dr);
}

// Can the black pawn on (pf, pr) take on the capture square (f, r) of the
// child? `left`: the pawn stands on the file to the left of the square.
bool IsPawnFreeToRetake(TChessboard& child, int pf, int pr, int f, int r, bool left) {
    if (pf < 0 || pf > 7 || !IsBlackPawnKind(child.m_aSquares[SquareOf(pf, pr)])) return false;
    const int kf = child.m_nBlackKingFile, kr = child.m_nBlackKingRank;
    if (!IsOnKingLine(pf, pr, kf, kr)) return true;
    if ((left && pf == 0) || (!left && pf == 7)) {
        if (child.m_shStateFlags & 0x18) return true;
        if (pf != kf) return true;
        // On its king's file the pawn goes to the pin test below.
    }
    // Along the line of its capture the pawn keeps covering its king.
    const int sf = f - pf, sr = r - pr;
    const int kdf = kf - pf, kdr = kr - pr;
    if (kdf * sr == kdr * sf) return true;
    return !child.IsPinLineToBlackKing(int8_t(pf), int8_t(pr));
}

// After a capture of a black knight on (f, r): Black can neither retake with
// a pawn nor win the capturing piece.
bool IsKnightCaptureSafe(TChessboard& child, int f, int r) {
    if (child.m_aPieceCounts[PC_BP] != 0 && r < 6) {
        if (IsPawnFreeToRetake(child, f - 1, r + 1, f, r, true)) return false;
        if (IsPawnFreeToRetake(child, f + 1, r + 1, f, r, false)) return false;
    }
    return !(child.IsSquareAttackedByBlack(int8_t(f), int8_t(r)) && !child.IsSquareAttackedByWhite(int8_t(f), int8_t(r)));
}

void DropLastChild(TSolutionNode* node) {
    if (!node || node->m_children.empty()) return;
    delete node->m_children.back();
    node->m_children.pop_back();
}

} // namespace

uint8_t TChessboard::ProveMateByGlobalRegisterWhite(uint16_t d, TChessMove* pMove, bool bVerify, TSolutionNode* pNode) {
    TSearchContext& ctx = *m_pContext;
    TChessProblem& problem = *m_pProblem;
    const uint16_t p = m_shPliesLeft;
    // A proof deeper than the plies left would make moves below ply 0 and
    // index the ply stack out of range.
    if (p == 0) return 0;
    if (d > p) d = p;
    const bool root = p == m_shPliesAtRoot;

    if (!root) {
        const int v = global_register_probes::ProbePrecalculatedMate(*this);
        if (v != global_register_probes::kNoData && v != -1) {
            if (v > 0 && v <= int(p)) {
                if (pNode) pNode->AddRegisterMarker();
                return 1;
            }
            return 0;
        }
        const bool deepening = ctx.m_nDeepeningNesting != 0 && ctx.m_shDeepeningExtraMoves != 0;
        if (m_shPliesAtRoot >= 10 && (p >= 3 || deepening) && IsRegisterKeyEligible()) {
            uint8_t r;
            {
                TMoveRestrictionKeyMarker marker(*this);
                r = problem.m_tempRegister.Lookup(p, *this, m_nSpecialHeuristics, m_nHeuristicStateWord);
            }
            if (r != 254 && !(r == 255 && m_nRootKind >= 2)) {
                if (r == 1 && pNode) pNode->AddRegisterMarker();
                return r;
            }
        }
    }

    if (d == 1 || ((m_shStateFlags & 0x18) == 0 && AreKingsFacing(*this))) {
        // The recording form of the test when the move is wanted: a caller
        // that asks the move (a key, the proof log) would otherwise get a
        // proved mate with no move to show.
        if (pMove ? FindMateInOne() : HasMateInOne()) {
            if (pMove) *pMove = ctx.m_foundMateMove;
            return 1;
        }
    }

    TChessMove moves[kWhiteRoom];
    int count = 0;
    if (m_nWhiteChecker != kNoSquare) {
        count = GenerateWhiteCheckEvasions(moves);
    } else {
        for (int s = 0; s < 64 && count <= kWhiteRoom - kWhitePieceRoom; ++s)
            if (IsWhitePiece(m_aSquares[s])) count += GenerateWhitePieceMoves(uint8_t(s), moves + count);
    }
    if (count > kMaxMoves) count = RemoveIllegalWhiteMoves(moves, uint8_t(std::min(count, 255)));
    // Moves left out only lose proofs.
    count = std::min(count, kMaxMoves);

    if (root) {
        const uint32_t knightBit = m_nSpecialHeuristics & SH_CAPTUREKNIGHT;
        m_nSpecialHeuristics &= ~uint32_t(SH_CAPTUREKNIGHT);
        uint8_t decided = 0, level = 0, relaxation = 0;
        count = FilterNodeMoves(uint8_t(count), moves, decided, level, false, relaxation);
        m_nSpecialHeuristics |= knightBit;
        ctx.m_bCaptureKnightOnly = 0;
    } else if (d >= 11 && p >= 11) {
        uint8_t decided = 0, level = 0, relaxation = 0;
        count = FilterNodeMoves(uint8_t(count), moves, decided, level, false, relaxation);
    }

    if ((int(p) - 5) % 6 == 0 && d > 5) {
        if (TSearchObserverCallback observer = GetSearchObserverCallback()) observer(this, nullptr);
        ctx.m_nLastProgressTick = TickCount64();
    }

    // The ply tables get this node's list only when a hand-over puts a move
    // back (the poll).
    TChessboard& child = ctx.m_aBoardStack[p];
    for (int i = 0; i < count; ++i) {
        if (!PollBeforeMove(*this, moves, count, i)) return 0;
        const TChessMove move = moves[i];
        TSolutionNode* moveNode = pNode ? pNode->AddChild(move) : nullptr;
        child = *this;
        child.m_pParent = this;
        TChessMove made = move;
        if (!child.MakeWhiteMove(made)) {
            DropLastChild(pNode);
            continue;
        }

        bool proven = false;
        // Taking a knight that Black cannot win back: the plain search decides,
        // or, unverified, a black king without a flight.
        if (m_aSquares[move.m_nTo] == BN && IsKnightCaptureSafe(child, FileOf(move.m_nTo), RankOf(move.m_nTo)))
            proven = bVerify ? child.FindMateBlack<0, 0>() == MR_MATE
                             : !child.HasFlightSquareFrom(child.m_nBlackKingFile, child.m_nBlackKingRank);
        if (!proven && d > 1) proven = child.ProveMateByGlobalRegisterBlack(uint16_t(d - 1), bVerify, moveNode);
        if (proven) {
            if (pMove) *pMove = move;
            if (bVerify) StoreProofVerdictInTemporaryRegister(d, 1);
            return 1;
        }
        DropLastChild(pNode);
    }
    StoreProofVerdictInTemporaryRegister(d, 0xFF);
    return 0;
}

bool TChessboard::ProveMateByGlobalRegisterBlack(uint16_t d, bool bVerify, TSolutionNode* pNode) {
    TSearchContext& ctx = *m_pContext;
    const uint16_t p = m_shPliesLeft;
    const bool inCheck = m_nBlackChecker != kNoSquare;
    auto fail = [&] {
        if (pNode) pNode->DeleteChildren();
        return false;
    };
    // No ply left for a reply (and no stack slot below 0): only a mate stands.
    if (p == 0) return inCheck && !CanBlackEscapeCheck();

    TChessMove replies[kMaxMoves];
    int count = GenerateAllBlackReplies(*this, replies);
    // Replies that do not fit cannot all be shown to lose.
    if (count < 0) return fail();
    if (bVerify) {
        const int r = SortBlackReplies<0, 1, 0>(this, uint8_t(count), replies);
        if (r < 0) return fail();
        count = std::min(r, kMaxMoves - 1);
    }

    bool anyMade = false;
    TChessboard& child = ctx.m_aBoardStack[p];
    for (int i = 0; i < count; ++i) {
        if (!PollBeforeMove(*this, replies, count, i)) return fail();
        child = *this;
        child.m_pParent = this;
        const uint8_t made = child.MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        if (made == 255) return fail();
        TSolutionNode* replyNode = pNode ? pNode->AddChild(replies[i]) : nullptr;
        anyMade = true;

        bool settled = false;
        if (d > 3) {
            const TChessboard saved = child;
            for (int j = 1; j <= std::min(int(d) - 3, 7) && !settled; j += 2) {
                settled = child.ProveMateByGlobalRegisterWhite(uint16_t(j), nullptr, bVerify, replyNode) == 1;
                child = saved;
            }
        }
        if (!settled) {
            if (d < 1) return fail(); // d - 1 would wrap to a depth of 65535
            const uint8_t r = child.ProveMateByGlobalRegisterWhite(uint16_t(d - 1), nullptr, bVerify, replyNode);
            if (r < 1 || r > 127) return fail();
        }
    }
    if (anyMade || inCheck) return true;
    return fail();
}

void TChessboard::StoreProofVerdictInTemporaryRegister(uint16_t d, uint8_t verdict) {
    if (!m_pProblem || !m_pContext) return;
    if (!short_mate_tests::StoreConditionsHold(*this)) return;
    TSearchContext& ctx = *m_pContext;
    TAggregatedTemporaryChessboardRegister& reg = m_pProblem->m_tempRegister;
    TMoveRestrictionKeyMarker marker(*this);
    if (verdict == 1) {
        const uint16_t plies = uint16_t(m_shPliesLeft + (ctx.m_bMateBeyondIteration ? 2 * ctx.m_shDeepeningExtraMoves : 0));
        if (reg.HasRoomForInsert()) reg.Insert(plies, *this, true);
    } else if (verdict == 0xFF) {
        // A node of the proof's full-depth line answers for its plies left; a
        // node of a shorter quick-mate attempt only for the depth it tried.
        const bool fullLine = int(m_shPliesLeft) - int(d) == int(ctx.m_shProofStartPlies);
        reg.InsertDoubtful(fullLine ? m_shPliesLeft : d, *this, m_nSpecialHeuristics, m_nHeuristicStateWord);
    }
}
