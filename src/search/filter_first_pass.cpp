// The first pass of the node move filter: its node values, the pass over the
// moves (filter_first_pass_scoring.cpp) and its end.
#include "search/filter_first_pass.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "board/board_geometry.h"
#include "board/piece_counts.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "search/board_scans.h"
#include "search/filter_main_loop.h"
#include "search/search_context.h"
#include "solver/root_filter.h"

namespace {

bool IsRootNode(const TChessboard& node) { return node.m_shPliesLeft == node.m_shPliesAtRoot; }

// The stack is indexed by the parent's plies left: a node with 5 plies left gets slot 5 for its
// child. Null comes back without a context or stack, with no ply left, or when the index would lie
// past the stack, so callers must test the result.
TChessboard* NextSlot(TChessboard& node) {
    if (!node.m_pContext || !node.m_pContext->m_aBoardStack || node.m_shPliesLeft < 1 ||
        node.m_shPliesLeft >= kBoardStackSize)
        return nullptr;
    return &node.m_pContext->m_aBoardStack[node.m_shPliesLeft];
}

// The move played on the node's next stack slot; null when refused.
TChessboard* PlayOnNextSlot(TChessboard& node, const TChessMove& move) {
    // Each call overwrites the same slot, so a child is valid only until the next move is tried
    // from this node.
    TChessboard* child = NextSlot(node);
    if (!child) return nullptr;
    *child = node;
    child->m_pParent = &node;
    TChessMove copy = move;
    // The bits above the low five are marks such as 0x40 and 0x80, not part of the promotion
    // piece. Working on a copy also leaves the caller's list entry unchanged when the make-move
    // writes into its argument.
    copy.m_nPromotion &= 0x1F;
    return child->MakeWhiteMove(copy) ? child : nullptr;
}

int OfficerCount(const TChessboard& b) { return WhiteOfficers(b) + BlackOfficers(b); }

} // namespace

// ---- Node values ----

void ComputeFirstPassNodeValuesA(TChessboard& node, TNodeFilterFrame& f) {
    TSearchContext* ctx = node.m_pContext;
    if (ctx) ctx->m_bFirstPassChosen = 1;
    node.CollectUnpinnedWhiteRooksBishopsKnights(f.unpinnedWhitePieces.Clear());
    f.nUnpinnedWhitePieces = f.unpinnedWhitePieces.m_nCount;
    // With no black pawn the values stay -1 and rank 8, one past the board. The scan runs upwards
    // from square 0, so the first hit is a pawn on the lowest occupied rank.
    f.nLowestBlackPawnSquare = -1;
    f.nLowestBlackPawnRank = 8;
    for (int s = 0; s < 64; ++s)
        if ((node.m_aSquares[s] & 0x9F) == BP) { // a pawn the set-up marked counts too
            f.nLowestBlackPawnSquare = int8_t(s);
            f.nLowestBlackPawnRank = uint8_t(RankOf(s));
            break;
        }
    // A root kind of 2 or more turns the repetition test on whatever the problem says; otherwise
    // the problem's flag decides, and without a problem it is off.
    f.bTestRepetitions = node.m_nRootKind >= 2 ? 1 : (node.m_pProblem ? node.m_pProblem->m_bTestRepetitions.load(std::memory_order_relaxed) : 0);
    const TChessboard* parent = node.m_pParent;
    // A black pass ends on its own square; it recaptures nothing.
    f.bBlackRecapturedLastWhiteMove = parent && (parent->m_move.m_nPromotion & 0x40) && !node.m_move.IsNull() &&
                                      node.m_move.m_nTo == parent->m_move.m_nTo;
    // 255 means that no pawn can promote. Later steps compare with exactly this value: the
    // king-zone test and the tie analysis both depend on it.
    f.nPromotingPawnSquare = 255;
    // The seventh-rank test is the forced-promotion test's own, with its
    // owner's conditions: a capture backed by a second pawn is not tested for
    // a pin, and a push is never backed.
    for (uint8_t s = 48; s < 56; ++s)
        if (node.m_aSquares[s] == WP && node.CanWhitePawnOnSquarePromoteSafely(s)) {
            f.nPromotingPawnSquare = s;
            break;
        }
    if (ctx) {
        // The list is published by pointer, not copied, so the reordering at the end of the pass
        // shows through it too.
        ctx->m_nPublishedMoveCount = f.nMoves;
        ctx->m_pPublishedMoves = f.pMoves;
    }
}

void ComputeFirstPassNodeValuesB(TChessboard& node, TNodeFilterFrame& f) {
    TSearchContext* ctx = node.m_pContext;
    const uint8_t* c = node.m_aPieceCounts;
    f.bSafeCheckExists = node.HasSafeCheckAmongCandidates();
    f.bUndefendedBlackArrival = false;
    // The parent's move must carry the 0x80 mark, and a black pass is left out because nothing
    // arrived. The root is excluded as well. Kings and pawns do not count as arriving pieces.
    if (node.m_pParent && !IsRootNode(node) && (node.m_pParent->m_move.m_nPromotion & 0x80) && !node.m_move.IsNull()) {
        const uint8_t to = node.m_move.m_nTo;
        const uint8_t code = node.m_aSquares[to];
        f.bUndefendedBlackArrival = IsBlackPiece(code) && code != BK && (code & 0x1F) != PK_PAWN &&
                                    !node.IsSquareAttackedByBlack(int8_t(FileOf(to)), int8_t(RankOf(to)));
    }
    f.bLoneWhiteBishop = c[PC_WP] == 0 && c[PC_WB] == 1 && c[PC_WN] == 0 && c[PC_WR] == 0 && c[PC_WQ] == 0;
    f.nUnpinnedAttacksAroundBlackKing = node.CountUnpinnedWhiteAttackersAroundBlackKing();
    f.nDiagonalPieceSquare = -1;
    f.nDiagonalFreeSquares = 0;
    if (ctx && node.HasSpecialHeuristic(SH_DONTLEAVEMAINDIAGONAL) && ctx->m_nMainDiagonalPieceSquare < 64) {
        // The stored square belongs to the root position, so the piece is followed to where it
        // stands now.
        const uint8_t t = node.TrackSquareSinceRoot(ctx->m_nMainDiagonalPieceSquare);
        // The king's own square needs its own test: its file and rank distances are both 0 and
        // would otherwise pass as a diagonal.
        if (t < 64 && t != node.BlackKingSquare() &&
            std::abs(FileOf(t) - node.m_nBlackKingFile) == std::abs(RankOf(t) - node.m_nBlackKingRank))
            f.nDiagonalPieceSquare = int8_t(t);
    }
    if (f.nDiagonalPieceSquare >= 0) f.nDiagonalFreeSquares = node.CountFreeSquaresOnKingLine(uint8_t(f.nDiagonalPieceSquare));
    f.nRookShuffle = 0;
    const TChessboard* p1 = node.m_pParent;
    const TChessboard* p2 = p1 ? p1->m_pParent : nullptr;
    const TChessboard* p3 = p2 ? p2->m_pParent : nullptr;
    // Asked only when Black's last move took back its move before, for example a8-b8 followed by
    // b8-a8, and when three earlier positions exist.
    if (p3 && p2->m_move.m_nFrom == node.m_move.m_nTo && p2->m_move.m_nTo == node.m_move.m_nFrom)
        f.nRookShuffle = node.DetectRookShuffle();
    f.nRookSweepValue = node.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK) ? node.AnalyseRookSweep() : 0;
    f.bWinnableBlackOfficer = node.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK) && node.CanWhiteWinBlackOfficer();
    // Matters only when White is in check. The search stops at the first capture that can really
    // be played; en passant does not count, because its arrival square is empty.
    f.bCaptureEvasionExists = false;
    if (node.m_nWhiteChecker != 0xFF)
        for (uint8_t i = 0; i < f.nMoves && !f.bCaptureEvasionExists; ++i) {
            const TChessMove& m = f.pMoves[i];
            if (m.IsNull() || !node.m_aSquares[m.m_nTo]) continue;
            f.bCaptureEvasionExists = PlayOnNextSlot(node, m) != nullptr;
        }
    // 255 stands for no route, or for a route that was not asked for; a negative length leaves it
    // in place.
    f.nKingRouteLength = 255;
    if (node.HasSpecialHeuristic(SH_AREKINGSNEAR) && node.HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE)) {
        int8_t route[2];
        node.FindWhiteKingRouteToBlackKing(route);
        if (route[1] >= 0) f.nKingRouteLength = uint8_t(route[1]);
    }
    f.bRookMinorAnalysis = node.IsRookMinorEnding();
    f.nRookMinorA = f.nRookMinorB = f.nRookMinorValue = 0;
    if (f.bRookMinorAnalysis) {
        node.m_shStateFlags |= kRookMinorStateFlag;
        uint8_t shared = 255;
        f.nRookMinorA = node.RookMinorValueA(shared);
        f.nRookMinorB = node.RookMinorValueB(shared);
        auto edge = [](uint8_t v) { return v == 0 || v == 7; };
        // Both values must name an edge line, 0 or 7. With 0 and 3 the analysis is dropped and the
        // placement value stays 0.
        if (!edge(f.nRookMinorA) || !edge(f.nRookMinorB))
            f.bRookMinorAnalysis = false;
        else
            f.nRookMinorValue = node.EvaluateRookMinorPlacement(f.nRookMinorB, f.nRookMinorA);
    } else {
        node.m_shStateFlags &= uint16_t(~kRookMinorStateFlag);
    }
}

void ComputeFirstPassNodeValuesC(TChessboard& node, TNodeFilterFrame& f) {
    const uint8_t* c = node.m_aPieceCounts;
    const bool corner = IsEdgeCoordinate(node.m_nBlackKingFile) && IsEdgeCoordinate(node.m_nBlackKingRank);
    // Three attacks, two black pieces beside the king, no edge-distance bits set and a corner king
    // give 3 + 2 + 4 + 1 = 10.
    f.nKingZonePressure = uint8_t(node.CountWhiteAttacksAroundBlackKing() + node.CountBlackPiecesNextToBlackKing() +
                                  ((node.m_shStateFlags & STF_EDGE_DISTANCE) == 0 ? 4 : 0) + (corner ? 1 : 0));
    {
        // The king is lifted from a copy, since on its square it would shield the squares behind
        // it from a line piece. The node itself keeps its king.
        TChessboard lifted = node;
        lifted.m_aSquares[node.BlackKingSquare()] = 0;
        f.nLiftedKingFlights = lifted.CountBlackKingFlightSquares();
    }
    // Queen 9, rook 5, bishop and knight 3, pawn 1: a queen, a rook and two pawns make 16.
    f.nWhiteMaterial = uint16_t(9 * c[PC_WQ] + 5 * c[PC_WR] + 3 * (c[PC_WB] + c[PC_WN]) + c[PC_WP]);
    f.nBlackMaterial = uint16_t(9 * c[PC_BQ] + 5 * c[PC_BR] + 3 * (c[PC_BB] + c[PC_BN]) + c[PC_BP]);
    f.nKingControlScore = node.ScoreControlAroundBlackKing();

    // The most plies left at which the king zone is still examined. The rook-sweep limit wins when
    // both cases apply. A node with 31 plies left is examined under 41 but not under 21.
    int bound = 41;
    if (node.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK))
        bound = 15;
    else if (node.HasSpecialHeuristic(SH_FINDFORCEDMATE) && node.m_pContext && node.m_pContext->m_nFFMKind >= 5 &&
             OfficerCount(node) >= 9 && c[PC_WQ] + c[PC_BQ] + c[PC_WR] + c[PC_BR] >= 4)
        bound = 21;
    // 0 also stands for a test that was not made: too many plies left, a promoting pawn, or a
    // queen and king already close to the black king with a pawn ready to promote.
    f.bKingZoneOpen = 0;
    if (node.m_shPliesLeft <= bound && f.nPromotingPawnSquare == 255) {
        const bool pawnNet = c[PC_WQ] && node.m_nBlackKingRank >= 6 &&
                             KingDistance(node.WhiteKingSquare(), node.BlackKingSquare()) <= 2 &&
                             node.HasWhitePawnReadyToPromoteNearBlackKing();
        if (!pawnNet) {
            TSquareList defenders{};
            defenders.Clear();
            f.bKingZoneOpen = (node.ListBlackDefendersOfKingZone(defenders) > 0 ||
                               node.ListWhiteOfficerAttackersOfBlackKingZone(nullptr) < 3)
                                  ? 1
                                  : 0;
        }
    }
    const uint8_t key = node.m_pContext ? node.m_pContext->m_nKeySquare : 255;
    // A key of 255 means there is no key square, so the test below 64 also covers a node without a
    // context.
    f.bKeySquareRookPlay = key < 64 && c[PC_BR] > 0;
    f.nKeySquareMoveDepth = f.nKeySquareWinDepth = 0;
    f.keySquareMove = f.keySquareWinMove = TChessMove{0, 0, 0, 0};
    if (node.m_shPliesLeft >= 23 && f.bKeySquareRookPlay) {
        // The context cannot be null here, because without one the key is 255 and the condition
        // above fails.
        TSearchContext* ctx = node.m_pContext;
        const int e = std::max(0, c[PC_BP] - c[PC_WP]);
        // Each extra black pawn costs four plies, which is two steps of depth. With 31 plies left
        // and one extra pawn, (31 - 4 - 11) / 2 = 8; the clamp keeps the result within 0 to 9.
        const int d = std::clamp((node.m_shPliesLeft - 4 * e - 11) / 2, 0, 9);
        f.nKeySquareMoveDepth = node.FindKeySquareMoveByDepth(f.keySquareMove, uint8_t(d));
        // The win searches run only when no key-square move was found.
        if (f.nKeySquareMoveDepth == 0) {
            const uint8_t p = node.FindLoneKeySquarePawnDefender(key);
            ctx->m_nKeySquareDefenderSquare = p;
            if (p > 0) {
                TChessMove m1{0, 0, 0, 0}, m2{0, 0, 0, 0};
                const uint8_t a = node.DeepenKeySquareSearchA(m1, 7);
                const uint8_t cc = node.DeepenKeySquareSearchB(m2, 7);
                f.nKeySquareWinDepth = a;
                f.keySquareWinMove = m1;
                // The second search replaces the first when it found something at most two deeper:
                // against a depth of 5, a 7 is taken and an 8 is not.
                if (cc != 0 && cc - a <= 2) {
                    f.nKeySquareWinDepth = cc;
                    f.keySquareWinMove = m2;
                }
            } else {
                f.nKeySquareWinDepth = node.DeepenKeySquareSearchC(f.keySquareWinMove, 4);
            }
        }
    }
}

// ---- The end of the pass ----

void SortFirstPassMoves(TChessMove* moves, bool* refused, uint8_t count) {
    // A counting sort on (refused, byte): stable and free of allocation.
    // Kept moves come first, so the kept count covers exactly them even when a
    // kept move's byte is 255 (a negative score) like a refused one's.
    uint16_t start[513] = {};
    // Kept moves get keys 0 to 255 and refused ones 256 to 511. The score is read as an unsigned
    // byte, so -1 counts as 255 and sorts behind the other kept moves.
    auto key = [&](int i) { return (refused[i] ? 256 : 0) + uint8_t(moves[i].m_nScore); };
    // Counting one place higher makes the running sum at a key the number of smaller keys, which
    // is the first position for that key. Keys 3, 1, 3 go to positions 1, 0 and 2, so equal keys
    // keep their order. Key 511 writes entry 512, hence 513 entries.
    for (int i = 0; i < count; ++i) ++start[key(i) + 1];
    for (int k = 1; k <= 512; ++k) start[k] = uint16_t(start[k] + start[k - 1]);
    // 256 entries hold whatever a byte-sized count can ask for.
    TChessMove sorted[256];
    bool flags[256];
    for (int i = 0; i < count; ++i) {
        const int at = start[key(i)]++;
        sorted[at] = moves[i];
        flags[at] = refused[i];
    }
    std::memcpy(moves, sorted, count * sizeof(TChessMove));
    // The marks are reordered together with the moves; if only one array moved, a refusal would
    // pass to another move.
    std::memcpy(refused, flags, count * sizeof(bool));
}

// Walks from the square after the start to the board edge, straight through any pieces. A square
// counts when no black piece other than the king attacks it, or when its attackers are all pawns
// that no such piece defends. One officer or one defended pawn is enough to make it controlled.
uint8_t TChessboard::CountUncontrolledSquaresOnRay(int8_t file, int8_t rank, int8_t stepFile, int8_t stepRank) const {
    if (!stepFile && !stepRank) return 0; // no step: the walk would never end
    uint8_t count = 0;
    uint8_t attackers[32];
    for (int fl = file + stepFile, rk = rank + stepRank; IsOnBoard(fl, rk); fl += stepFile, rk += stepRank) {
        const uint8_t n = ListBlackAttackersExceptKing(int8_t(fl), int8_t(rk), attackers);
        bool uncontrolled = n == 0;
        if (!uncontrolled) {
            uncontrolled = true;
            for (uint8_t i = 0; i < n && i < 32 && uncontrolled; ++i) {
                const uint8_t a = attackers[i] & 63; // a pinned pawn is still a pawn attacker
                uint8_t defender;
                if (!IsBlackPiece(m_aSquares[a]) || (m_aSquares[a] & 0x1F) != PK_PAWN ||
                    FindBlackAttackerExceptKing(int8_t(FileOf(a)), int8_t(RankOf(a)), &defender))
                    uncontrolled = false;
            }
        }
        if (uncontrolled) ++count;
    }
    return count;
}

namespace {

// Exchanges two move records.
inline void SwapMoveRecords(TChessMove& a, TChessMove& b) { std::swap(a, b); }

// Two queen moves from one square that end next to a king near the edge are
// ordered by the squares Black leaves uncontrolled behind their targets.
// Returns false when the filter must return at once.
bool ApplyQueenPairRule(TChessboard& node, TNodeFilterFrame& f, int n) {
    // The rule reads the first two entries, so it needs at least two kept moves; the caller has
    // already returned when there are fewer. Returning true means going on, whether or not
    // anything was swapped.
    TChessMove* mv = f.pMoves;
    const int kf = node.m_nBlackKingFile, kr = node.m_nBlackKingRank;
    if (IsEdgeCoordinate(kf) && IsEdgeCoordinate(kr)) return true;
    auto edgeDistance = [](int x) { return std::min(x, 7 - x); };
    // A king on file 6 and rank 6 gives 1 + 1 = 2 and qualifies; on file 5 and rank 6 it gives 2 +
    // 1 = 3 and does not.
    if (edgeDistance(kf) + edgeDistance(kr) > 2) return true;
    auto inner = [](uint8_t s) { return FileOf(s) >= 1 && FileOf(s) <= 6 && RankOf(s) >= 1 && RankOf(s) <= 6; };
    if (!inner(mv[0].m_nTo) || !inner(mv[1].m_nTo) || mv[0].m_nFrom != mv[1].m_nFrom) return true;
    // Only a tie is decided here, so the order by score stays intact.
    if (node.m_aSquares[mv[0].m_nFrom] != WQ || mv[0].m_nScore != mv[1].m_nScore) return true;
    // With two kept moves a third (refused) entry must score above them; a
    // list of exactly these two moves has no third entry and goes on.
    if (n == 2 && f.nMoves > 2 && uint8_t(mv[2].m_nScore) <= uint8_t(mv[1].m_nScore)) return false;
    const uint8_t* c = node.m_aPieceCounts;
    if (!node.HasSpecialHeuristic(SH_FINDFORCEDMATE) || c[PC_WP] != 0 || c[PC_WQ] != 1 || c[PC_WB] != 1 ||
        c[PC_WR] != 0 || c[PC_WN] != 0)
        return true;
    const int d = (node.m_shStateFlags & STF_EDGE_DISTANCE) ? 1 : 2;
    for (int i = 0; i < 2; ++i)
        if (std::abs(FileOf(mv[i].m_nTo) - kf) + std::abs(RankOf(mv[i].m_nTo) - kr) != d) return true;
    const int cf = ClampToInnerCoordinate(uint8_t(kf)), cr = ClampToInnerCoordinate(uint8_t(kr));
    uint8_t v[2];
    // The step leads from the clamped king square to the queen's target, so the target itself is
    // the first square looked at. If the two squares are the same, the step is zero and the value
    // is 0.
    for (int i = 0; i < 2; ++i)
        v[i] = node.CountUncontrolledSquaresOnRay(int8_t(cf), int8_t(cr), int8_t(FileOf(mv[i].m_nTo) - cf),
                                                  int8_t(RankOf(mv[i].m_nTo) - cr));
    // The target with fewer uncontrolled squares goes first; equal values keep their order.
    if (v[0] > v[1]) {
        SwapMoveRecords(mv[0], mv[1]);
        std::swap(f.aRefusedMove[0], f.aRefusedMove[1]);
    }
    return true;
}

// A long run of leading equal bytes is told apart by the strong officer
// replies each move allows.
void ApplyTieAnalysis(TChessboard& node, TNodeFilterFrame& f, int n) {
    TChessMove* mv = f.pMoves;
    // The list is sorted, so a first score of 5 or more means that no kept move scores lower. A
    // tie at 0, which the remembered move may lead, is therefore left alone.
    if (n < 6 || uint8_t(mv[0].m_nScore) < 5) return;
    const int k = CountLeadingEqualScores(mv, n);
    if (k < 6) return;
    const bool quick = node.m_shPliesLeft <= 41 && f.nPromotingPawnSquare == 255;
    const bool unpinned = f.nUnpinnedWhitePieces != 0;
    const bool checkFlag = node.m_nWhiteChecker != 0xFF && !f.bCaptureEvasionExists;
    const bool sweep = node.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK);
    uint8_t lo = 255, hi = 0;
    for (int i = 0; i < k; ++i) {
        TWhiteMoveAnalysis record;
        // The record holds the move as the first pass stored it: without its marks.
        TChessMove plain = mv[i];
        plain.m_nPromotion &= 0x1F;
        record.Prepare(plain, f.nPromotingPawnSquare, f.bSafeCheckExists ? 1 : 0, f.nKingControlScore);
        if (sweep)
            node.AnalyseCandidateMoveRecordingCountAll(record, quick, unpinned, checkFlag);
        else
            node.AnalyseCandidateMoveCountAll(record, quick, unpinned, checkFlag);
        // The reply count replaces the tied score, but only within the run of k moves.
        mv[i].m_nScore = int8_t(record.m_nStrongOfficerReplies);
        lo = std::min(lo, record.m_nStrongOfficerReplies);
        hi = std::max(hi, record.m_nStrongOfficerReplies);
    }
    // Only the run is sorted again, so the moves after it stay behind it even if their bytes are
    // now smaller. When all counts agree there is nothing to reorder.
    if (lo != hi) SortFirstPassMoves(mv, f.aRefusedMove, uint8_t(k));
}

} // namespace

int FinishFirstPass(TChessboard& node, TNodeFilterFrame& f, bool& toMainPass) {
    toMainPass = false;
    TChessMove* mv = f.pMoves;
    const uint8_t count = f.nMoves;
    // Lowers each byte by one, refused moves included, so 5 becomes 4. It has to happen before the
    // sort, which reads these bytes.
    if (f.nIndicationOffset != 0 && !f.bIndicationDecided && !f.bTablebaseRanks)
        for (uint8_t i = 0; i < count; ++i) mv[i].m_nScore = int8_t(uint8_t(mv[i].m_nScore) - 1);
    uint8_t refused = 0;
    for (uint8_t i = 0; i < count; ++i) refused = uint8_t(refused + (f.aRefusedMove[i] ? 1 : 0));
    f.nRefusedMoves = refused;
    // The sort puts refused moves last, so from here on entries 0 to n - 1 are exactly the kept
    // ones.
    const int n = count - refused;
    SortFirstPassMoves(mv, f.aRefusedMove, count);
    const auto capped = [&] { return int(main_loop::CapKeptMoves(uint8_t(n), node.m_nSpecialHeuristics)); };
    if (n < 2) return capped();

    // In sorted order a second score of 0 means that at least two moves tie at 0. The remembered
    // move is then exchanged with the first one, and the queen-pair rule is skipped. Starting at 1
    // is enough, since a remembered move already in front needs no change.
    if (mv[1].m_nScore == 0 && f.bRememberedMove) {
        for (int i = 1; i < n && mv[i].m_nScore == 0; ++i)
            if (IsSameMove(mv[i], f.rememberedMove)) {
                SwapMoveRecords(mv[0], mv[i]);
                break;
            }
    } else if (!ApplyQueenPairRule(node, f, n)) {
        return capped();
    }
    ApplyTieAnalysis(node, f, n);

    // Applies at the root when one score dominates a long list in a position with few officers.
    // With 16 moves, 7 * 16 / 10 is 11, so at least 12 in a row must share a score.
    if (IsRootNode(node) && n >= 16 && OfficerCount(node) <= 3 && LongestEqualScoreRun(mv, n) > 7 * n / 10) {
        // If the first move does not pass the check test, the main pass gets all n kept moves,
        // without the cap.
        if (!node.PlayWhiteMoveAndTestCheck(mv[0])) {
            toMainPass = true;
            return n;
        }
    }
    return capped();
}

// The order matters: group C and the tie analysis use the promoting pawn found by group A, and the
// end of the pass also uses the evasion and safe-check results of B and the king-control score of
// C. The result is the number of moves to keep from the front of the list; toMainPass tells the
// caller whether the main pass still has to judge them.
int RunFilterFirstPass(TChessboard& node, TNodeFilterFrame& f, bool& toMainPass) {
    toMainPass = false;
    ComputeFirstPassNodeValuesA(node, f);
    ComputeFirstPassNodeValuesB(node, f);
    ComputeFirstPassNodeValuesC(node, f);
    ScoreFirstPassMoves(node, f);
    return FinishFirstPass(node, f, toMainPass);
}
