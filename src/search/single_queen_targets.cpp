// The single-queen target search: White's lone queen (with the king) drives
// the black king towards one of at most four target squares that only the
// queen guards. Black is followed only while his king stays near the current
// target; everything else is cut as doubtful. The entry white node sets the
// targets up, runs the stages and collects the keys at the true root; the
// inner white node also records its outcomes in the temporary register.
#include <algorithm>
#include <chrono>
#include <thread>

#include "precalc/global_register.h"
#include "precalc/search_observer.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/register_memory.h"
#include "register/short_mate_tests.h"
#include "register/temporary_register.h"
#include "search/hand_over_requeue.h"
#include "search/fixed_depth_mates.h"
#include "search/line_repetition.h"
#include "search/search_context.h"
#include "platform/ticks.h"
#include "search/search_results.h"

namespace {

// The target square of a stage: 255 none.
inline uint8_t StageTarget(const TSearchContext& context, int stage) {
    // The shift brings the stage's byte to the bottom and the cast drops the rest, so 0xFFFF1B24
    // gives 36 for stage 0, 27 for stage 1 and 255 for stages 2 and 3. The stage must stay within
    // 0 to 3.
    return uint8_t(context.m_nSingleQueenTargets >> (8 * stage));
}

// A target of 255 reads as file 7, rank 31: farther than any king can be.
inline int TargetFile(uint8_t target) { return target == kNoSquare ? 7 : FileOf(target); }
inline int TargetRank(uint8_t target) { return target == kNoSquare ? 31 : RankOf(target); }

// Edge flag of a stage: 1 for an inner target, or for an edge target whose
// edge line the black king already stands on.
uint8_t ComputeEdgeFlag(const TChessboard& b, uint8_t target) {
    if (target == kNoSquare) return 0;
    const int f = FileOf(target), r = RankOf(target);
    if (f >= 1 && f <= 6 && r >= 1 && r <= 6) return 1;
    // Example: for a target on a5 (file 0, rank 4) the flag is 1 only while the black king stands
    // on the a-file. A corner target belongs to two edge lines, and the king on either one is
    // enough.
    if ((f == 0 || f == 7) && b.m_nBlackKingFile == f) return 1;
    if ((r == 0 || r == 7) && b.m_nBlackKingRank == r) return 1;
    return 0;
}

// Records a result that holds without the heuristics. It does nothing when the store conditions
// fail or the register has no room, so callers must not count on the entry being there. The marker
// lives until the function ends and so covers the insert.
void StoreExact(TChessboard& b, uint16_t plies, bool bMate) {
    if (!short_mate_tests::StoreConditionsHold(b)) return;
    TAggregatedTemporaryChessboardRegister& reg = b.m_pProblem->m_tempRegister;
    TMoveRestrictionKeyMarker marker(b);
    if (reg.HasRoomForInsert()) reg.Insert(plies, b, bMate);
}

// First the precalculated endgame data. -1 no answer.
int ProbePrecalculatedData(TChessboard& b) {
    const TChessProblem& problem = *b.m_pProblem;
    // The search-cost map runs only inside the Black-defence analysis.
    if (!(b.m_shSearchFlags & SF_PRECALCULATED_DATA) || problem.m_bDefenceAnalysis || !b.IsFreeOfCastlingAndEnPassant())
        return -1;
    TGlobalRegister* reg = GetGlobalRegisterForNode(&g_globalRegisterSet, &b);
    if (!reg) return -1;
    const int16_t v = reg->IsMateByIndex(&b);
    // The register is given back before the value is judged, so none of the returns below can
    // leave it held.
    g_globalRegisterSet.ReleaseRegister(reg, false);
    const int p = b.m_shPliesLeft;
    TSearchContext& c = *b.m_pContext;
    if (v == 0) return 0;
    if (v < 0) return -1;
    if (v <= p) return 1;
    // Inside a deepening a mate slightly beyond the plies left still counts: with 9 plies left and
    // 2 extra moves, a distance up to 13 gives 1 and raises the flag that makes the store add
    // those plies; 14 gives 0.
    if (c.m_nDeepeningNesting != 0 && c.m_shDeepeningExtraMoves != 0 && v <= p + 2 * c.m_shDeepeningExtraMoves) {
        c.m_bMateBeyondIteration = 1;
        return 1;
    }
    return 0;
}

// One body serves both white nodes. With a nonzero set-up flag it finds the targets and calls
// itself once per stage on the same position; with a zero flag it goes on to probe the register
// and play the moves. The entry version shares the root list among threads and stores no failures,
// since one thread sees only its part.
template <bool Entry> uint8_t KingTargetWhiteNode(TChessboard& b, uint8_t e) {
    if (!b.m_pContext || !b.m_pProblem) return 0;
    TSearchContext& c = *b.m_pContext;
    TChessProblem& problem = *b.m_pProblem;
    const int p = b.m_shPliesLeft;
    const int R = b.m_shPliesAtRoot;
    if (p == 0) return 0;

    // Precalculated data.
    if (const int v = ProbePrecalculatedData(b); v >= 0) return uint8_t(v);

    // Target set-up; the flag byte is m_nSingleQueenMateKind (0 while a
    // set-up entry runs its stages).
    bool setUpSkipped = false;
    if (c.m_nSingleQueenMateKind != 0) {
        // Black's last move was made by an officer: the rule gives the code
        // (above 0x82), so a marked pawn counts too.
        if (b.m_pParent && b.m_aSquares[b.m_move.m_nTo] > BP) return 0;
        // While a black pawn can still move, the targets stay as they are and the flag stays
        // nonzero. The black node then accepts pawn replies and, if no target is set, drops its
        // distance test; a later white node tries the set-up again.
        if (!b.AreAllBlackPawnsBlocked()) {
            setUpSkipped = true;
        } else {
            c.m_nSingleQueenTargets = b.MakeQueenGuardedSquaresKey();
            if (c.m_nSingleQueenTargets == 255) {
                c.m_nSingleQueenTargetIndex = 0;
                c.m_nSingleQueenMateKind = 1;
                return 0;
            }
            // Must be cleared before the recursive call below, which would otherwise enter the
            // set-up again instead of searching the stage.
            c.m_nSingleQueenMateKind = 0;
            bool doubtful = false;
            uint8_t result = 0;
            for (int s = 0; s < 4 && StageTarget(c, s) != kNoSquare; ++s) {
                c.m_nSingleQueenTargetIndex = uint8_t(s);
                // Recomputed once the stage index has changed, because the register lookup and the
                // doubtful store both take this word.
                b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
                const uint8_t r = KingTargetWhiteNode<Entry>(b, e);
                if (r == 1) {
                    result = 1;
                    break;
                }
                // A stage without proof does not end the loop: a later target may still mate, and
                // only without a mate does the doubt become the answer.
                if (r & 0x80) doubtful = true;
            }
            // Puts the context back to its state before set-up, with four empty targets and the
            // flag raised, so that the next white node using this context chooses targets afresh.
            c.m_nSingleQueenTargets = 0xFFFFFFFFu;
            c.m_nSingleQueenTargetIndex = 0;
            c.m_nSingleQueenMateKind = 1;
            // Only the mate recomputes the word; after a loop without one
            // the last stage's word stays.
            if (result == 1) {
                b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
                return 1;
            }
            return doubtful ? MR_DOUBTFUL : MR_NO_MATE;
        }
    }

    // Edge flag.
    if (e == 0 && !setUpSkipped) e = ComputeEdgeFlag(b, StageTarget(c, c.m_nSingleQueenTargetIndex));

    // Temporary register.
    const bool deepening = c.m_nDeepeningNesting != 0 && c.m_shDeepeningExtraMoves != 0;
    if (p != R && R > 9 && (p >= 3 || deepening) && b.IsRegisterKeyEligible()) {
        uint8_t answer;
        {
            TMoveRestrictionKeyMarker marker(b);
            answer = problem.m_tempRegister.Lookup(uint16_t(p), b, b.m_nSpecialHeuristics, b.m_nHeuristicStateWord);
        }
        if (IsMateResult(answer)) return 1;
        // Any other code is no answer, and the node is searched as usual.
        if (answer == MR_NO_MATE || answer == MR_DOUBTFUL) return answer;
    }

    // Last ply.
    if (p == 1) {
        b.m_pContext->CountNodes(problem.m_nNodeCount, 1);
        problem.m_nProofNodeCount.fetch_add(1);
        return b.HasMateInOne() ? 1 : 0;
    }

    // Nothing left to mate with.
    if (b.m_aPieceCounts[PC_WQ] == 0 && b.m_aPieceCounts[PC_WP] == 0) return MR_DOUBTFUL;

    // Progress.
    if ((p & 15) == 9) {
        // Reached with 9, 25, 41 and so on plies left, which keeps the observer call and the clock
        // read rare.
        if (const TSearchObserverCallback observer = GetSearchObserverCallback()) observer(&b, nullptr);
        c.m_nLastProgressTick = TickCount64();
    }

    // Stage loop.
    const bool trueRoot = p == R;
    // At least 1, since the entry node uses it as a divisor when it shares out the moves.
    const int threads = std::max<int>(1, c.m_nThreadsAllowed);
    // Four words of 64 bits give one bit per list index up to 255: index 70 is bit 6 of word 1.
    uint64_t keyIndexes[4] = {}; // indexes recorded as keys in this call
    bool doubtful = false;
    TChessMove moves[fixed_depth_mates::kListSize];
    // The stack slot is chosen by the plies left, so deeper nodes work in other slots. The slot is
    // overwritten for each move played here.
    TChessboard* const child = &c.m_aBoardStack[p];
    for (int stage = c.m_nSingleQueenTargetIndex;; ++stage) {
        int count = 0;
        uint8_t queen = kNoSquare;
        for (int s = 0; s < 64; ++s)
            if (b.m_aSquares[s] == WQ) {
                queen = uint8_t(s);
                break;
            }
        // While a queen is on the board only her moves are candidates. The general list is used
        // after she is gone, when a white pawn must remain for the node to get this far.
        if (queen != kNoSquare) count = b.GenerateWhitePieceMoves(queen, moves);
        else count = fixed_depth_mates::GenerateWhiteMoves(b, moves);
        count = std::min(count, int(kMaxMoves));
        // The true root records its keys: it searches the mate in one as any move.
        if (b.RankWhiteMovesByQuickTests(uint8_t(count), moves, StageTarget(c, stage & 3)) && !trueRoot) return 1;
        // The published pointer leads into this call's own array, so it is valid only while this
        // node is running.
        c.m_aMoveCountByPly[p] = uint8_t(count);
        c.m_apMoveListByPly[p] = moves;

        for (int i = 0; i < count; ++i) {
            // With 3 threads, thread 1 plays indexes 1, 4, 7 and so on. The shares cover the whole
            // list only if all threads hold the moves in the same order.
            if (Entry && i % threads != int(c.m_nThreadId) % threads) continue;
            if (keyIndexes[i >> 6] & (uint64_t(1) << (i & 63))) continue;
            // Requests of the run state aimed here.
            for (;;) {
                const uint8_t state = problem.m_nRunState.load(std::memory_order_relaxed);
                if (state == RS_RUN || !IsAimedAt(problem.m_nStopTargetId.load(), c)) break;
                // The read above is a cheap first look without the lock. State and target are read
                // again under it, because the request may have changed or been served meanwhile.
                problem.LockRunState();
                const uint8_t confirmed = problem.m_nRunState.load();
                const bool aimed = IsAimedAt(problem.m_nStopTargetId.load(), c);
                if (aimed && confirmed == RS_STOP) {
                    problem.UnlockRunState();
                    return 0;
                }
                if (aimed && confirmed == RS_HAND_OVER) {
                    // A hand-over for 9 plies makes nodes with fewer plies left return 0, without
                    // storing, until the node with 9 takes the request in its own loop.
                    if (p < problem.m_shHandOverMoveNumber) {
                        problem.UnlockRunState();
                        return 0;
                    }
                    if (RequeueBeforeHandOver(moves, uint8_t(count), i, problem.m_nHandOverMode)) {
                        c.m_aMoveCountByPly[p] = uint8_t(count);
                        c.m_apMoveListByPly[p] = moves;
                    }
                    // Set back while the lock is still held, so another thread that rechecks under
                    // the lock finds the request already served.
                    problem.m_nRunState = RS_RUN;
                    problem.UnlockRunState();
                    break;
                }
                problem.UnlockRunState();
                if (!aimed || confirmed != RS_PAUSE) break;
                // The lock is released before sleeping, so that another thread can end the pause;
                // the loop then reads the state again.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            *child = b;
            // Needed after the copy, which brought along the parent of this node instead of the
            // node itself.
            child->m_pParent = &b;
            TChessMove move = moves[i];
            if (!child->MakeWhiteMove(move)) continue;
            c.m_aMoveIndexByPly[p] = uint8_t(i);
            c.m_aSlotByPly[p] = uint8_t(i);
            const uint8_t r = child->FindMateBlackNodeToKingTarget(e);
            if (r == 1) {
                // A mate found beyond the iteration is stored with its longer distance: 9 plies
                // left and 2 extra moves give 13. Storing 9 would claim a shorter mate than was
                // shown.
                const uint16_t plies =
                    uint16_t(p + (c.m_bMateBeyondIteration ? 2 * c.m_shDeepeningExtraMoves : 0));
                StoreExact(b, plies, true);
                if (!trueRoot) return 1;
                // A later stage can find the same key again, so moves are compared by from square,
                // to square and promotion before one is added.
                bool known = false;
                for (const TChessMove& k : c.m_aTargetSearchKeys)
                    known |= k.m_nFrom == move.m_nFrom && k.m_nTo == move.m_nTo &&
                             k.PromotionKind() == move.PromotionKind();
                if (!known) c.m_aTargetSearchKeys.push_back(moves[i]);
                keyIndexes[i >> 6] |= uint64_t(1) << (i & 63);
                if (problem.m_nSolveMode & SM_FIRST_SOLUTION) return 1;
            } else if (r == MR_DOUBTFUL) {
                doubtful = true;
            }
        }
        if (!trueRoot) break;
        // Only the true root moves on to another stage. With targets in stages 0 and 1, stage 0
        // continues and stage 1 ends the loop, as stage 2 reads 255. The test for stage < 3 comes
        // first and keeps the shift in range.
        if (stage < 3 && StageTarget(c, stage) != kNoSquare && StageTarget(c, stage + 1) != kNoSquare) continue;
        if (!c.m_aTargetSearchKeys.empty()) return 1;
        break;
    }

    // No mate.
    if (Entry) return doubtful ? MR_DOUBTFUL : MR_NO_MATE;
    if (doubtful) {
        if ((b.m_nSpecialHeuristics != 0 || (b.m_nRootKind < 2 && !problem.m_bSafeMode.load())) &&
            short_mate_tests::StoreConditionsHold(b)) {
            TMoveRestrictionKeyMarker marker(b);
            // A doubtful result is stored together with the heuristics and the state word, since
            // it holds only under the restrictions they describe.
            problem.m_tempRegister.InsertDoubtful(uint16_t(p), b, b.m_nSpecialHeuristics, b.m_nHeuristicStateWord);
        }
        return MR_DOUBTFUL;
    }
    // Stored for the plles left alone: the extra moves of a deepening lengthen only a mate.
    StoreExact(b, uint16_t(p), false);
    return MR_NO_MATE;
}

} // namespace

// The caller chooses the path by the set-up flag: nonzero looks for targets first, zero searches
// the targets already in the context.
uint8_t TChessboard::FindMateToKingTarget(uint8_t e) { return KingTargetWhiteNode<true>(*this, e); }

uint8_t TChessboard::FindMateWhiteNodeToKingTarget(uint8_t e) { return KingTargetWhiteNode<false>(*this, e); }

// True when no black pawn can step forward or take a white pawn, and also when Black has no pawns.
// Captures of other white pieces are not looked at.
bool TChessboard::AreAllBlackPawnsBlocked() const {
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsBlackPawnKind(code)) continue;
        // a marked pawn may not advance
        if (s < 8 || (code == BP && m_aSquares[s - 8] == 0)) return false;
        // A pawn on the second rank would capture onto the first, where no white pawn can stand.
        if (RankOf(s) > 1) {
            const int f = FileOf(s);
            // The file tests stop the index from wrapping round the board: from a5 (32), 32 - 9 is
            // 23, which is h3.
            if (f > 0 && m_aSquares[s - 9] == WP) return false;
            if (f < 7 && m_aSquares[s - 7] == WP) return false;
        }
    }
    return true;
}

// Plays each reply on the stack to see whether it is legal and within the scope of this search,
// then sorts the list by score. Returns the number of playable replies, or -1 as soon as one
// leaves the scope, which the black node turns into no mate.
int TChessboard::OrderBlackRepliesTowardsTarget(uint8_t count, TChessMove* moves, uint8_t target) {
    if (m_aPieceCounts[PC_WQ] != 1 && m_aPieceCounts[PC_WP] == 0) return -1;
    const TSearchContext& c = *m_pContext;
    const uint16_t searchPlies = m_pProblem->m_shSearchPlies;
    TChessboard* const child = &c.m_aBoardStack[m_shPliesLeft];
    const int tf = TargetFile(target), tr = TargetRank(target);
    int playable = 0;
    for (int i = 0; i < count; ++i) {
        *child = *this;
        child->m_pParent = this;
        TChessMove move = moves[i];
        const uint8_t made = child->MakeBlackMove(move, false);
        if (made == MR_DOUBTFUL) return -1;
        if (made == 0) {
            moves[i].m_nScore = int8_t(-1); // 255: refused, sorted last
            continue;
        }
        if (line_repetition::IsCountedRepetition(*child, searchPlies)) return -1;
        const uint8_t piece = m_aSquares[moves[i].m_nFrom];
        // Only king moves keep the search in scope, except that pawn moves are accepted while the
        // set-up flag is nonzero.
        if (piece != BK && !(c.m_nSingleQueenMateKind != 0 && IsBlackPawnKind(piece))) return -1;
        ++playable;
        const int dx = std::abs(FileOf(moves[i].m_nTo) - tf), dy = std::abs(RankOf(moves[i].m_nTo) - tr);
        // A move ending 2 files and 1 rank from the target scores 254 - (3 * 8 + 2) = 228, and one
        // onto the target 254. The value must be read back as unsigned, as the sort does.
        moves[i].m_nScore = int8_t(uint8_t(254 - ((dx + dy) * 8 + std::max(dx, dy))));
    }
    // Insertion sort: stable, and no heap buffer as std::stable_sort takes.
    for (int i = 1; i < int(count); ++i) {
        const TChessMove m = moves[i];
        int j = i;
        // Ascending order puts the replies farthest from the target first, where the black node's
        // distance test is likeliest to cut. Refused moves, at 255, end up behind all playable
        // ones, so the caller can stop at the returned count.
        for (; j > 0 && uint8_t(m.m_nScore) < uint8_t(moves[j - 1].m_nScore); --j) moves[j] = moves[j - 1];
        moves[j] = m;
    }
    return playable;
}

// Every legal reply must lose for the node to report mate; the first one that does not ends it
// with its own code.
uint8_t TChessboard::FindMateBlackNodeToKingTarget(uint8_t e) {
    TSearchContext& c = *m_pContext;
    const uint8_t target = StageTarget(c, c.m_nSingleQueenTargetIndex & 3);
    const bool inCheck = m_nBlackChecker != kNoSquare;
    TChessMove replies[fixed_depth_mates::kListSize];
    int count = fixed_depth_mates::GenerateBlackReplies(*this, replies);
    int n = count;
    // With fewer than 4 plies left the replies are neither checked nor sorted, so the loop below
    // must still skip the illegal ones.
    if (m_shPliesLeft >= 4) {
        n = OrderBlackRepliesTowardsTarget(uint8_t(count), replies, target);
        if (n < 0) return MR_NO_MATE;
    }
    const int p = m_shPliesLeft;
    c.m_aMoveCountByPly[p] = uint8_t(n);
    c.m_apMoveListByPly[p] = replies;
    // No reply is mate only in check; otherwise it is stalemate and no mate.
    if (n == 0) return inCheck ? MR_MATE : MR_NO_MATE;

    const bool distanceTest = !(target == kNoSquare && c.m_nSingleQueenMateKind != 0);
    const int tf = TargetFile(target), tr = TargetRank(target);
    TChessboard* const child = &c.m_aBoardStack[p];
    bool anyMade = false;
    for (int i = 0; i < n; ++i) {
        *child = *this;
        child->m_pParent = this;
        TChessMove move = replies[i];
        const uint8_t made = child->MakeBlackMove(move, false);
        if (made == MR_DOUBTFUL) return MR_NO_MATE;
        if (made == 0) continue;
        anyMade = true;
        c.m_aMoveIndexByPly[p] = uint8_t(i);
        c.m_aSlotByPly[p] = uint8_t(i);
        if (distanceTest) {
            const int distance = std::max(std::abs(child->m_nBlackKingFile - tf), std::abs(child->m_nBlackKingRank - tr));
            // The distance counts king steps, and Black has about half of the remaining plies.
            // With 7 left, 7 / 2 = 3: a king 3 steps away is followed, one 4 steps away is cut as
            // doubtful.
            if (distance > child->m_shPliesLeft / 2) return MR_DOUBTFUL;
        }
        const uint8_t r = child->FindMateWhiteNodeToKingTarget(e);
        // Read as signed, codes with the top bit set are negative, so this one test catches them
        // together with a plain 0.
        if (int8_t(r) <= 0) return r;
    }
    if (anyMade) return MR_MATE;
    return inCheck ? MR_MATE : MR_NO_MATE;
}
