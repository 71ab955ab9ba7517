// The main case of the sea-snake generator: the white king marches through
// its region towards the approach square with the pawn and piece moves that
// support it. Without a region the heuristic is dropped and a deepening
// search decides the node.
#include <algorithm>
#include <cstring>

#include "heuristics/king_placement.h"
#include "heuristics/sea_snake_common.h"
#include "heuristics/tracked_piece.h"

using namespace sea_snake;

namespace {

// Move a takes back b when it runs between the same two squares the other way, as Kb1-c1 does
// after Kc1-b1. A promotion in either move rules the pair out, since the piece going back would
// not be the one that came.
bool IsReversal(const TChessMove& a, const TChessMove& b) {
    return !a.IsNull() && a.m_nFrom == b.m_nTo && a.m_nTo == b.m_nFrom && a.PromotionKind() == 0 &&
           b.PromotionKind() == 0;
}

// The taken piece is already gone from this board, so it is read from the parent's board, on the
// square Black has just moved to. Without a parent, or after a null move, the answer is false.
bool BlackMoveCapturedOfficer(const TChessboard& b) {
    if (!b.m_pParent || b.m_move.IsNull()) return false;
    const uint8_t taken = b.m_pParent->m_aSquares[b.m_move.m_nTo];
    return IsWhitePiece(taken) && (taken & 0x1F) >= PK_BISHOP;
}

// The argument is a position reached by a White move, and its parent is the one reached by Black's
// move before it. The result is true when Black promoted on a square and White captured on that
// same square at once. Two ancestors are required because the parent's own move is read too.
// Callers may pass null, which gives false.
bool TookFreshPromotion(const TChessboard* after) {
    if (!after || !after->m_pParent || !after->m_pParent->m_pParent) return false;
    const TChessboard* before = after->m_pParent;
    const TChessMove& white = after->m_move;
    const TChessMove& black = before->m_move;
    return !white.IsNull() && white.m_nTo == black.m_nTo && black.PromotionKind() != 0 &&
           before->m_aSquares[white.m_nTo] != 0;
}

// The context's sea-snake parameters are copied into a temporary record and the square table is
// built from it. The template argument falls as the sea-snake level rises: level 0 builds with 3,
// level 1 with 2, and level 2 or more with 1.
void BuildKingRegion(TChessboard& b) {
    const TSearchContext& c = *b.m_pContext;
    const TSeaSnakeParameters& sp = c.m_seaSnakeParams;
    TTrackedPieceRecord record{};
    record.m_nFirstSquare = int8_t(sp.m_nPendulumSquare2);
    record.m_nSecondSquare = sp.m_nPendulumSquare1;
    record.m_nKingTarget = sp.m_nApproachSquare;
    record.m_nRouteStep = sp.m_nTurnBackSquare;
    record.m_nPieceCode = sp.m_nPendulumPieceCode;
    TKingMoveListMap local;
    const TKingRegionTable result = c.m_nSeaSnakeLevel == 0  ? BuildSquareResultMap<3>(b, record, local)
                                    : c.m_nSeaSnakeLevel < 2 ? BuildSquareResultMap<2>(b, record, local)
                                                             : BuildSquareResultMap<1>(b, record, local);
    // The built table is used only if it goes into the problem's cache here, which needs both a
    // turn-back square and a problem. The generator does not receive the region from this
    // function: it looks it up in the same cache afterwards, under the two pendulum squares.
    if (sp.m_nTurnBackSquare != kNoSquare && b.m_pProblem)
        TChessProblem::CacheKingRegionAfterMove(b.m_pProblem->m_kingRegionCache, b, result.m_aSquareTable,
                                                sp.m_nPendulumSquare2, sp.m_nPendulumSquare1, sp.m_nApproachSquare,
                                                local);
}

void ClearStrictEdgeBit(TChessboard& b) {
    // The heuristic state word is recomputed right after the flag changes, so that it agrees with
    // the flags. When the bit is already clear, both stay as they are and the recomputation is
    // saved.
    if (b.m_shStateFlags & kStrictEdgeBit) {
        b.m_shStateFlags &= uint16_t(~kStrictEdgeBit);
        b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    }
}

// Black's spare pawn steps: each pawn slid down over empty squares.
int CountSparePawnSteps(const TChessboard& b) {
    // The slides are played on a copy, so the board itself is not touched.
    uint8_t squares[64];
    std::memcpy(squares, b.m_aSquares, 64);
    int count = 0;
    // Squares are visited from the second rank upwards, so a lower pawn has slid away before the
    // pawn above it on the file is counted. With black pawns on a3 and a5 and the rest of the file
    // below them empty, the first makes 2 steps down to a1, and the second then makes 3 and stops
    // on a2, giving 5. The step onto the first rank counts as well.
    for (int s = 8; s < 56; ++s) {
        if (squares[s] != BP) continue; // exact code: a marked pawn's push is refused
        int t = s;
        while (t >= 8 && squares[t - 8] == 0) {
            squares[t - 8] = BP;
            squares[t] = 0;
            t -= 8;
            ++count;
        }
    }
    return count;
}

} // namespace

// Control passes through a series of early exits. A region is built if the last moves call for it,
// then looked up. Without one below the root the node is settled by a proof, by the parent's
// region or by a search. Otherwise the king and pawn moves are listed, two special cases may
// replace that list, and the remaining moves are added before the final ordering. The context must
// be set, and the moves array must have room for kMaxMoves entries.
TChessboard::TCandidateResult& TChessboard::GenerateSeaSnakeKingMarch(
    TCandidateResult& out, TChessMove* moves, uint8_t tracked, const TChessMove* deferredCaptures,
    uint8_t deferredCaptureCount, const TChessMove* deferredAdvances, uint8_t deferredAdvanceCount,
    const TChessMove* officerCaptures, uint8_t officerCaptureCount) {
    TSearchContext& c = *m_pContext;
    const TSeaSnakeParameters& sp = c.m_seaSnakeParams;
    const TChessboard* parent = m_pParent;
    const TChessboard* g = parent ? parent->m_pParent : nullptr;
    const TChessMove last = m_move;
    const bool inCheck = m_nWhiteChecker != kNoSquare;
    const bool belowRoot = m_shPliesLeft < m_shPliesAtRoot;
    // The mover is looked up on its starting square in the parent, where a pawn that has just
    // promoted is still a pawn.
    const bool blackPawnMove = parent && !last.IsNull() &&
                               IsBlackPawnKind(parent->m_aSquares[last.m_nFrom]); // promotions too
    const TChessMove w1 = parent ? parent->m_move : TChessMove{};

    // Region building.
    if (belowRoot) {
        // A missing parent or grandparent counts as having had the heuristic, so that alone does
        // not cause a build. A grandparent that exists and ran without it does, through the
        // negated test below.
        const bool aO = !g || !parent || g->HasSpecialHeuristic(SH_SEASNAKE);
        const bool aP = g && (g->m_shSearchFlags & kCaptureMark);
        const bool w1Captured = g && !w1.IsNull() && g->m_aSquares[w1.m_nTo] != 0;
        const bool b4 = (m_shSearchFlags & kReleaseBit) && parent && w1Captured;
        bool build = false;
        // A black pawn move to any square other than the two pendulum squares leads to a new
        // region. A pawn landing on one of those two is left to the tests below and to the later
        // fallback on the grandparent's region.
        if (blackPawnMove && last.m_nTo != sp.m_nPendulumSquare2 && last.m_nTo != sp.m_nPendulumSquare1) {
            if (aP) ClearStrictEdgeBit(*this);
            build = true;
        } else if (aP) {
            // The strict-edge bit is cleared before the build, so that the region is computed with
            // the flags and state word this node will keep.
            ClearStrictEdgeBit(*this);
            build = true;
        } else {
            const bool w1Pawn = g && !w1.IsNull() && g->m_aSquares[w1.m_nFrom] == WP;
            const bool w1TookPawn = w1Captured && IsBlackPawnKind(g->m_aSquares[w1.m_nTo]);
            // With no mark on the grandparent, a build still follows if the grandparent ran
            // without the heuristic, if a released White has just captured, or if White's last
            // move was made by a pawn or took one.
            build = !aO || b4 || w1Pawn || w1TookPawn;
            if (!build && m_pProblem && !m_pProblem->m_seaSnakePieces.empty() && parent && g) {
                // The piece White moved last is traced back to its starting square by undoing
                // moves up the parent chain. If it went c1-e3 and later e3-g5, the trace runs g5,
                // e3, c1. A region is built when the square reached is a key of the sea-snake
                // piece map.
                uint8_t followed = w1.m_nTo;
                for (const TChessboard* a = parent; a && a->m_pParent; a = a->m_pParent) {
                    // When sea-snake moves are recorded, the map's keys are squares after the key
                    // move. The trace therefore stops before it undoes the move played from the
                    // root position.
                    if (!m_pProblem->m_seaSnakeMoves.empty() && a->m_pParent->m_shPliesLeft >= m_shPliesAtRoot) break;
                    if (!a->m_move.IsNull() && a->m_move.m_nTo == followed) followed = a->m_move.m_nFrom;
                }
                build = m_pProblem->m_seaSnakePieces.count(followed) != 0;
            }
        }
        if (build) BuildKingRegion(*this);
    }

    // Region choice.
    const TKingRegion* region = nullptr;
    if (m_pProblem) {
        const TChessboard* gg = g ? g->m_pParent : nullptr;
        // A shuffle means that both sides have just taken back their previous moves, for example
        // Kc1-b1, Ra8-a7, Kb1-c1, Ra7-a8. Four plies are compared, so the grandparent needs a
        // parent of its own.
        const bool shuffle = sp.m_nExtraFinalMoves && parent && g && gg && IsReversal(last, g->m_move) &&
                             IsReversal(w1, gg->m_move);
        // After the capture of a white officer, or after a shuffle, the find-or-build call is
        // used. In the other cases a plain lookup is made, and a null result is dealt with below.
        region = BlackMoveCapturedOfficer(*this) || shuffle
                     ? TChessProblem::FindOrBuildKingRegion(m_pProblem->m_kingRegionCache, *this, sp.m_nPendulumSquare2, sp.m_nPendulumSquare1)
                     : TChessProblem::FindKingRegion(m_pProblem->m_kingRegionCache, *this, sp.m_nPendulumSquare2, sp.m_nPendulumSquare1);
        // C.
        if (!region && belowRoot && g) {
            // This is the other half of the pawn rule above: a pawn move onto a pendulum square
            // does not itself cause a build, so the grandparent's region may stand in. The same
            // holds when the white king has just stepped onto the first pendulum square and Black
            // answered with a pawn move.
            const bool ontoPendulum =
                blackPawnMove && (last.m_nTo == sp.m_nPendulumSquare2 || last.m_nTo == sp.m_nPendulumSquare1);
            const bool kingArrived = WhiteKingSquare() == sp.m_nPendulumSquare1 && w1.m_nTo == sp.m_nPendulumSquare1 &&
                                     blackPawnMove;
            if (ontoPendulum || kingArrived)
                region = TChessProblem::FindKingRegion(m_pProblem->m_kingRegionCache, *const_cast<TChessboard*>(g), sp.m_nPendulumSquare2,
                                                    sp.m_nPendulumSquare1);
        }
    }

    // No region below the root.
    if (!region && belowRoot) {
        // At the root a missing region does not end the march, because a replacement table is made
        // further down. Below the root, the march goes on without a region only if the in-check
        // proof succeeds.
        bool march = false;
        if (inCheck && parent && sp.m_nExtraFinalMoves) {
            // The second way into the proof: White's last move put the expected piece on the rook
            // target square, and White's move before that captured a piece that had just been
            // promoted.
            const bool rookTarget = w1.m_nTo == sp.m_nRookTargetSquare && m_aSquares[w1.m_nTo] == sp.m_nRookTargetPieceCode &&
                                    TookFreshPromotion(g ? g->m_pParent : nullptr);
            const bool quiet = last.IsNull() || parent->m_aSquares[last.m_nTo] == 0;
            // The proof comes last in the condition because it may run a whole search. It is
            // reached only after a fresh promotion was taken and Black's checking move captured
            // nothing.
            march = (TookFreshPromotion(parent) || rookTarget) && quiet && ProveSeaSnakeMateInCheck();
        }
        if (!march && inCheck && parent && m_pProblem) {
            // The lookup is made on the parent while the board and the two deepening counters are
            // saved, and all of them are put back before the result is used. The counters are set
            // to zero for the lookup when more than one ply was lost since the parent: with 17
            // plies there and 15 here they are zeroed, with 16 and 15 they are not.
            const TChessboard saved = *this;
            const bool zeroDepths = parent->m_shPliesLeft > m_shPliesLeft + 1;
            const uint16_t d1 = c.m_shDeepeningCutMoves, d2 = c.m_shDeepeningExtraMoves;
            if (zeroDepths) c.m_shDeepeningCutMoves = c.m_shDeepeningExtraMoves = 0;
            const TKingRegion* parentRegion = TChessProblem::FindKingRegion(m_pProblem->m_kingRegionCache, *const_cast<TChessboard*>(parent),
                                                                         sp.m_nPendulumSquare2, sp.m_nPendulumSquare1);
            c.m_shDeepeningCutMoves = d1;
            c.m_shDeepeningExtraMoves = d2;
            *this = saved;
            if (parentRegion && parentRegion->m_aSquareTable[WhiteKingSquare()] != 0) {
                // The mark matters two plies further down, where a node reads it from its
                // grandparent, clears the strict-edge bit and builds a new region.
                if (!last.IsNull() && parent->m_aSquares[last.m_nTo] != 0) m_shSearchFlags |= kCaptureMark;
                const uint8_t n = ListWhiteMovesForcingQuickerMate(moves);
                if (m_shPliesLeft <= 13) return Return(out, n, 0);
                // The slot is the one written by the white node two plies earlier. With 15 plies
                // left the index is 8, which is also 17 / 2, the slot used when 17 plies were
                // left. An index beyond the array gives no square, and a king already on the
                // approach square keeps that square as his target.
                const int index = m_shPliesLeft / 2 + 1;
                uint8_t cp = index < int(sizeof(c.m_aKingStepTargets)) ? c.m_aKingStepTargets[index] : kNoSquare;
                if (WhiteKingSquare() == sp.m_nApproachSquare) cp = sp.m_nApproachSquare;
                return Return(out,
                              OrderSeaSnakeKingMarch(n, moves, cp, sp.m_nApproachSquare, kNoSquare,
                                                     parentRegion->m_aSquareTable, tracked, 0),
                              0);
            }
        }
        if (!march) {
            // The heuristic is given up for this node. With at most 13 plies left the complete
            // move list is returned, and with more the node is decided by search and no moves are
            // handed back.
            DropSeaSnake(*this);
            if (m_shPliesLeft <= 13) return Return(out, FullWhiteMoveList(*this, moves), 0);
            const int spare = CountSparePawnSteps(*this);
            bool mate;
            // The more spare pawn steps Black has, the deeper the search: fewer than 6 steps use
            // 13 plies, 6 use 15, 7 use 17 and 8 or more use 19. If Black has a move that avoids
            // mate in one, 13 plies are used whatever the count. That test is made only from 6
            // steps on, because the cheap comparison comes first.
            if (spare < 6 || HasBlackMoveAvoidingMateInOne()) mate = FindMateIterative<13>();
            else if (spare == 6) mate = FindMateIterative<15>();
            else if (spare == 7) mate = FindMateIterative<17>();
            else mate = FindMateIterative<19>();
            return Return(out, 0, mate ? 1 : 0);
        }
    }

    // The march list.
    const uint8_t king = WhiteKingSquare();
    // The king's moves come first, so the pawn moves below are appended at the running count.
    uint8_t count = GenerateWhitePieceMoves(king, moves);
    for (uint8_t i = 0; i < c.m_aSeaSnakePawnSquares.m_nCount && i < 8; ++i) {
        uint8_t s = c.m_aSeaSnakePawnSquares.m_aSquares[i];
        if (s >= 64) continue;
        // A listed square may be out of date because its pawn has advanced. The nearest white pawn
        // higher on the same file is taken instead: for a pawn listed on e2 and now on e4, the
        // scan passes e3 and finds e4. If there is none, the entry is skipped.
        if (m_aSquares[s] != WP) {
            uint8_t above = kNoSquare;
            for (int t = s + 8; t < 64; t += 8)
                if (m_aSquares[t] == WP) {
                    above = uint8_t(t);
                    break;
                }
            if (above == kNoSquare) continue;
            s = above;
        }
        // Room for one piece's moves is checked beforehand, because the generator writes straight
        // into the list and is given no limit.
        if (count < kMaxMoves - trial_moves::kPieceRoom) count = uint8_t(count + GenerateWhitePieceMoves(s, moves + count));
    }

    // Parity.
    uint8_t next = kNoSquare;
    bool parity = false, pawnOnRoute = false;
    // A released node takes its next step straight from the region and has no parity to settle, so
    // parity and the pawn flag stay false. Otherwise the analysis supplies all three, with -1
    // standing for no tracked square.
    if (m_shSearchFlags & kReleaseBit) {
        next = region ? region->m_aNextStep[king] : kNoSquare;
    } else {
        parity =
            AnalyseKingMarchParity(region, tracked < 64 ? int(tracked) : -1, &pawnOnRoute, &next);
    }

    // Stop test.
    if (IsSeaSnakeStopRequested(*this)) return Return(out, 0, 0);

    // Deferred advances first.
    const bool farPendulum = king == sp.m_nApproachSquare && tracked == sp.m_nPendulumSquare2 && tracked < 64 &&
                             KingDistance(tracked, king) >= 2;
    // Here there is time for a pawn move, so the list consists of the deferred advances followed
    // by the deferred captures. They are written from the start of the array and replace the king
    // march. This needs a king inside the region, not in check, and a pendulum piece that cannot
    // check him on its next move.
    if ((parity || farPendulum) && deferredAdvanceCount && !inCheck && region && region->m_aSquareTable[king] != 0 &&
        !CanPendulumPieceCheckWhiteKing(tracked)) {
        const uint8_t n = std::min<uint8_t>(deferredAdvanceCount, 16);
        std::memcpy(moves, deferredAdvances, sizeof(TChessMove) * n);
        std::memcpy(moves + n, deferredCaptures, sizeof(TChessMove) * std::min<int>(deferredCaptureCount, kMaxMoves - n));
        return Return(out, uint8_t(std::min<int>(n + deferredCaptureCount, kMaxMoves)), 0);
    }

    // Released pieces.
    if ((m_shSearchFlags & kReleaseBit) && !inCheck) {
        // The released pieces get their turn when the king has no useful step ahead: he is on the
        // approach square, he has no route length (the byte 0xFF), or he is next to the approach
        // square while Black attacks it.
        const bool onApproach = king == sp.m_nApproachSquare;
        const bool noValue = !region || uint8_t(region->m_aRouteLength[king]) == 0xFF;
        const bool nearAttacked = sp.m_nApproachSquare < 64 && KingDistance(king, sp.m_nApproachSquare) == 1 &&
                                  IsSquareAttackedByBlack(int8_t(FileOf(sp.m_nApproachSquare)),
                                                          int8_t(RankOf(sp.m_nApproachSquare)));
        if (onApproach || noValue || nearAttacked) {
            // If no tracked square is known, the second pendulum square is used. The king must be
            // at least two steps from it, so positions where he could take there are left to the
            // march.
            uint8_t t = SeaSnakeTrackedSquare();
            if (t == kNoSquare) t = sp.m_nPendulumSquare2;
            if (t < 64 && KingDistance(t, king) >= 2) {
                const uint8_t n = GenerateReleasedPieceMoves(moves);
                if (n) {
                    // Through this mark the node two plies down builds its region again, since a
                    // released piece may have changed which squares the king can use.
                    m_shSearchFlags |= kCaptureMark;
                    const int extra = std::min<int>(deferredCaptureCount, kMaxMoves - n);
                    std::memcpy(moves + n, deferredCaptures, sizeof(TChessMove) * extra);
                    return Return(out, uint8_t(n + extra), 0);
                }
            }
        }
    }

    // Step target.
    uint8_t cp = sp.m_nApproachSquare;
    if (parity) {
        // With the wrong parity the king aims for the turn-back square, if there is one, in order
        // to lose a move.
        cp = sp.m_nTurnBackSquare != kNoSquare ? sp.m_nTurnBackSquare : sp.m_nApproachSquare;
        const uint8_t g0 = sp.m_nApproachSquare;
        if (cp < 64 && g0 < 64 && KingDistance(cp, g0) >= 2 && KingDistance(king, g0) == 1 && region) {
            // When the turn-back square is not next to the approach square but the king is, a
            // nearer detour is sought among squares touching both. The box spans king and approach
            // square, and a side of width one is widened by one each way. For a king on d4 and
            // approach square e4 it covers d3 to e5, leaving d3, d5, e3 and e5. The first with a
            // positive table value becomes the target.
            int f0 = std::min(FileOf(king), FileOf(g0)), f1 = std::max(FileOf(king), FileOf(g0));
            int r0 = std::min(RankOf(king), RankOf(g0)), r1 = std::max(RankOf(king), RankOf(g0));
            if (f0 == f1) {
                f0 = std::max(0, f0 - 1);
                f1 = std::min(7, f1 + 1);
            }
            if (r0 == r1) {
                r0 = std::max(0, r0 - 1);
                r1 = std::min(7, r1 + 1);
            }
            bool found = false;
            for (int f = f0; f <= f1 && !found; ++f)
                for (int r = r0; r <= r1 && !found; ++r) {
                    const uint8_t s = SquareOf(f, r);
                    if (s != king && s != g0 && region->m_aSquareTable[s] > 0) {
                        cp = s;
                        found = true;
                    }
                }
        }
    }
    // The target is kept under half the plies left. The in-check branch above reads it two plies
    // later, when its own index works out to the same slot.
    if (m_shPliesLeft / 2 < int(sizeof(c.m_aKingStepTargets))) c.m_aKingStepTargets[m_shPliesLeft / 2] = cp;

    // Second square.
    uint8_t s2 = next;
    // From the first pendulum square the king goes back to the approach square. From the approach
    // square he goes to the first pendulum square if the second is empty. In the other cases the
    // route's next step is kept.
    if (king == sp.m_nPendulumSquare1) s2 = sp.m_nApproachSquare;
    else if (king == sp.m_nApproachSquare)
        s2 = sp.m_nPendulumSquare2 < 64 && m_aSquares[sp.m_nPendulumSquare2] == 0 ? sp.m_nPendulumSquare1 : next;

    // Additions.
    if (belowRoot && blackPawnMove) count = AddCheckingPawnCaptures(count, moves);
    if (m_pProblem && !m_pProblem->m_seaSnakePieces.empty() && m_shPliesLeft > 13)
        count = AddSeaSnakeMapPieceMoves(count, moves);
    // When the list is full, further moves are dropped and nothing is written past its end.
    auto append = [&](const TChessMove& m) {
        if (count < kMaxMoves) moves[count++] = m;
    };
    for (uint8_t i = 0; i < deferredCaptureCount; ++i) append(deferredCaptures[i]);
    for (uint8_t i = 0; i < officerCaptureCount; ++i) append(officerCaptures[i]);
    // A deferred advance is added for one of three reasons: a pawn was flagged on the route, a
    // black pawn faces the advance on its file, or the pawn can run through to the last rank.
    for (uint8_t i = 0; i < deferredAdvanceCount; ++i) {
        const TChessMove& m = deferredAdvances[i];
        const int af = FileOf(m.m_nTo), ar = RankOf(m.m_nTo);
        bool pass = pawnOnRoute;
        if (!pass) {
            // The first occupied square above the target decides. A black pawn there lets the
            // advance through, and any other piece ends the scan without a pass.
            for (int r = ar + 1; r <= 6; ++r) {
                const uint8_t code = m_aSquares[SquareOf(af, r)];
                if (code == 0) continue;
                pass = IsBlackPawnKind(code);
                break;
            }
        }
        // The left side is the number of White moves remaining. A pawn on the fifth rank has rank
        // index 4 and needs 6 - 4 = 2, so 3 plies are enough, since (3 + 1) / 2 = 2.
        if (!pass && (m_shPliesLeft + 1) / 2 >= 6 - RankOf(m.m_nFrom)) {
            pass = true;
            // Every square from the pawn up to the last rank must be empty and free from attack by
            // unpinned black pieces. A square next to the black king must also be covered by
            // White, or the king could take the pawn there.
            for (int r = RankOf(m.m_nFrom) + 1; r <= 7 && pass; ++r) {
                const uint8_t s = SquareOf(af, r);
                uint8_t a = 0;
                if (m_aSquares[s] != 0 || FindUnpinnedBlackAttackerExceptKing(int8_t(af), int8_t(r), &a)) pass = false;
                else if (KingDistance(s, BlackKingSquare()) == 1 && !FindWhiteAttacker(int8_t(af), int8_t(r), &a))
                    pass = false;
            }
        }
        if (pass) append(m);
    }

    // Rook moves.
    if (sp.m_nExtraFinalMoves && !inCheck) {
        uint8_t rook = kNoSquare;
        for (int s = 0; s < 64; ++s)
            if (m_aSquares[s] == WR) {
                rook = uint8_t(s);
                break;
            }
        // Index 0 to 6 is a1 to g1, so threat moves are added only for a rook on those squares.
        // The value for no rook fails the test too.
        if (rook < 7) count = AddRookThreatMoves(rook, count, moves);
        const uint8_t target = sp.m_nRookTargetSquare;
        // The move to the rook target is added when the target calls for a rook, the line is open,
        // the square holds no white piece and no pin stops the move.
        if (rook < 64 && target < 64 && sp.m_nRookTargetPieceCode == WR && rook != target &&
            !IsWhitePiece(m_aSquares[target]) && AreOnFileOrRank(rook, target) && IsLineBetweenEmpty(rook, target) &&
            !IsWhitePiecePinned(*this, rook, target)) {
            const TChessMove m = MakeMove(rook, target);
            bool listed = false;
            // The earlier additions may already contain this rook move, so the list is searched by
            // start and target square before it is appended.
            for (uint8_t i = 0; i < count && !listed; ++i)
                listed = moves[i].m_nFrom == m.m_nFrom && moves[i].m_nTo == m.m_nTo;
            if (!listed) append(m);
        }
    }

    // Replacement square table.
    int8_t replacement[64];
    // The ordering needs a table in every case. Without a region a square counts as 1 if Black
    // does not attack it and the parameters allow the king there, otherwise as 0. The array
    // belongs to this call and stays valid until the ordering below is done.
    const int8_t* table = region ? region->m_aSquareTable : replacement;
    if (!region) {
        for (int s = 0; s < 64; ++s)
            replacement[s] = !IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s))) &&
                                     IsSeaSnakeKingSquareUsable(int8_t(FileOf(s)), int8_t(RankOf(s)), sp, nullptr, 0)
                                 ? 1
                                 : 0;
    }

    // Ordering.
    const uint8_t n = IsPendulumSquare1Unattacked()
                          ? OrderSeaSnakeKingMarch(count, moves, cp, sp.m_nApproachSquare, s2, table, tracked, parity)
                          : OrderSeaSnakeKingMarchSimple(count, moves, cp, sp.m_nApproachSquare, s2, table, tracked,
                                                         parity);
    return Return(out, n, 0);
}

// The tracked piece is lifted during the test, so its own attack on the first pendulum square does
// not count. Everything else does, including a black line piece standing behind it. If there is no
// such square, the answer is true and the fuller ordering is used.
bool TChessboard::IsPendulumSquare1Unattacked() {
    const TSeaSnakeParameters& sp = m_pContext->m_seaSnakeParams;
    const uint8_t s1 = sp.m_nPendulumSquare1;
    if (s1 >= 64) return true;
    const uint8_t t = SeaSnakeTrackedSquare();
    if (t < 64 && t != s1) {
        // The result is stored before the piece goes back, because the attack test must see the
        // square empty and the board must be whole again on return.
        const uint8_t code = LiftPiece(t);
        const bool unattacked = !IsSquareAttackedByBlack(int8_t(FileOf(s1)), int8_t(RankOf(s1)));
        PutPiece(t, code);
        return unattacked;
    }
    return !IsSquareAttackedByBlack(int8_t(FileOf(s1)), int8_t(RankOf(s1)));
}

// Short distances are proved outright: mate in one at 1 ply, mate in two at 3, and a search
// without the heuristic at 5, 7, 9 and 11. With 12 or more plies a cheaper test takes over, which
// looks for a checking piece hampered by a pin. Even numbers below 11 give false.
bool TChessboard::ProveSeaSnakeMateInCheck() {
    switch (m_shPliesLeft) {
    case 1: return HasMateInOne();
    case 3: return IsMateInTwo();
    case 5: return WithoutSeaSnake(*this, [&] { return FindMateIterative<5>(); });
    case 7: return WithoutSeaSnake(*this, [&] { return FindMateIterative<7>(); });
    case 9: return WithoutSeaSnake(*this, [&] { return FindMateIterative<9>(); });
    case 11: return WithoutSeaSnake(*this, [&] { return FindMateIterative<11>(); });
    default: break;
    }
    // The test reads the last two moves.
    if (m_shPliesLeft < 11 || !m_pParent || !m_pParent->m_pParent || m_move.IsNull()) return false;
    const TChessboard* g = m_pParent->m_pParent;
    const uint8_t arrival = m_move.m_nTo;
    // The checking piece is looked at twice: on its old square in the position before White's last
    // move, and on its new square now. A pin in either position is enough to go on.
    const bool pinnedBefore = IsBlackPiecePinned(*g, m_move.m_nFrom);
    const bool heldNow = IsBlackPieceImmobilisedByPin(int8_t(FileOf(arrival)), int8_t(RankOf(arrival)));
    if (!pinnedBefore && !heldNow) return false;
    TChessMove evasions[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckEvasions(evasions);
    // One evasion that leaves Black without an escape proves the claim. Taking the checking piece
    // on its arrival square has a test of its own. If no evasion succeeds, or there is none, the
    // result is false.
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove m = evasions[i];
        if (!child.MakeWhiteMove(m)) continue;
        const bool escape = evasions[i].m_nTo == arrival ? child.HasBlackEscapeAfterCapture()
                                                         : child.HasBlackEscapeAfterEvasion();
        if (!escape) return true;
    }
    return false;
}

// This asks whether the piece could give check with its next move. A pinned piece gives false.
// Rooks and queens are followed along files and ranks, bishops along diagonals and only when they
// share the king's square colour. Any other piece gives false.
bool TChessboard::CanPendulumPieceCheckWhiteKing(uint8_t square) {
    if (square >= 64) return false;
    const uint8_t code = m_aSquares[square];
    if (!IsBlackPiece(code)) return false;
    if (IsBlackPiecePinned(*this, square)) return false;
    const uint8_t king = WhiteKingSquare();
    const bool straight = (code & 0x1F) == PK_ROOK || (code & 0x1F) == PK_QUEEN;
    const bool diagonal = (code & 0x1F) == PK_BISHOP && SquareColour(square) == SquareColour(king);
    // If the piece is already on a line with the king, it can check by taking a lone white piece
    // between them. Two pieces in between, or a black one, rule that out.
    auto oneWhiteBetween = [&](uint8_t a, uint8_t b) {
        int n = 0;
        bool white = false;
        for (int s = 0; s < 64; ++s)
            if (IsSquareBetween(uint8_t(s), a, b) && m_aSquares[s]) {
                ++n;
                white = IsWhitePiece(m_aSquares[s]);
            }
        return n == 1 && white;
    };
    // The meeting square may hold a white piece: the pendulum piece takes it.
    auto reaches = [&](uint8_t meet) {
        if (meet == square || meet == king || IsBlackPiece(m_aSquares[meet])) return false;
        return IsLineBetweenEmpty(square, meet) && IsLineBetweenEmpty(meet, king);
    };
    if (straight) {
        if (AreOnFileOrRank(square, king)) return oneWhiteBetween(square, king);
        // Off the king's lines there are two turning points. For a rook on a8 and a king on e1
        // they are a1 and e8. Both legs, to the turning point and on to the king, must be empty.
        return reaches(SquareOf(FileOf(square), RankOf(king))) || reaches(SquareOf(FileOf(king), RankOf(square)));
    }
    if (diagonal) {
        if (AreOnDiagonal(square, king)) return oneWhiteBetween(square, king);
        for (int s = 0; s < 64; ++s)
            if (AreOnDiagonal(uint8_t(s), square) && AreOnDiagonal(uint8_t(s), king) && reaches(uint8_t(s))) return true;
    }
    return false;
}

// Checking captures of black pawns by white pieces other than the king and pawns are appended if
// Black has no good answer. Every legal evasion is played, and one that captures something rejects
// the move. After any other evasion the white piece goes back to where it came from. If that
// checks again, Black may have no reply except taking back his evasion.
uint8_t TChessboard::AddCheckingPawnCaptures(uint8_t count, TChessMove* moves) {
    TChessMove all[kMaxMoves];
    const uint8_t n = FullWhiteMoveList(*this, all);
    for (uint8_t i = 0; i < n && count < kMaxMoves; ++i) {
        const TChessMove m = all[i];
        const uint8_t mover = m_aSquares[m.m_nFrom];
        if (mover == WK || mover == WP || !IsBlackPawnKind(m_aSquares[m.m_nTo])) continue;
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove played = m;
        if (!child.MakeWhiteMove(played) || child.m_nBlackChecker == kNoSquare) continue;
        TChessMove evasions[kMaxMoves];
        const uint8_t en = child.GenerateBlackCheckEvasions(evasions);
        bool rejected = false;
        for (uint8_t k = 0; k < en && !rejected; ++k) {
            TChessboard& reply = trial_moves::ChildSlot(child);
            const TChessMove evasion = evasions[k];
            // The target square is read before the evasion is played, to tell whether the evasion
            // captures. The trials use one board slot below another, so the child stays intact
            // while replies and returns are tried.
            const uint8_t target = child.m_aSquares[evasion.m_nTo];
            const uint8_t made = reply.MakeBlackMove(evasions[k], false);
            if (made == 0) continue;
            if (made == 255 || target != 0) {
                rejected = true;
                break;
            }
            TChessboard& back = trial_moves::ChildSlot(reply);
            TChessMove ret = MakeMove(m.m_nTo, m.m_nFrom);
            // A return that cannot be played, or that gives no check, does not count against the
            // capture.
            if (!back.MakeWhiteMove(ret) || back.m_nBlackChecker == kNoSquare) continue;
            TChessMove answers[kMaxMoves];
            const uint8_t an = back.GenerateLegalBlackMoves(answers);
            const bool onlyReversal = an == 1 && answers[0].m_nFrom == evasion.m_nTo && answers[0].m_nTo == evasion.m_nFrom;
            if (an >= 1 && !onlyReversal) rejected = true;
        }
        if (!rejected) moves[count++] = m;
    }
    return count;
}

// Moves of the mapped white pieces are appended unless they let a watched black piece through. For
// a black piece on d5 watched for f4, a white move is dropped if Black can then play to f4 and
// White has no attacker of that square. Pieces that have been captured since are skipped.
uint8_t TChessboard::AddSeaSnakeMapPieceMoves(uint8_t count, TChessMove* moves) {
    if (!m_pProblem) return count;
    const bool fromKey = !m_pProblem->m_seaSnakeMoves.empty();
    for (const auto& [rootSquare, records] : m_pProblem->m_seaSnakePieces) {
        const uint8_t square = fromKey ? TrackSquareSinceKeyMove(rootSquare) : TrackSquareSinceRoot(rootSquare);
        if (square >= 64 || !IsWhitePiece(m_aSquares[square])) continue;
        TChessMove pieceMoves[32];
        const uint8_t n = GenerateWhitePieceMoves(square, pieceMoves);
        for (uint8_t i = 0; i < n && count < kMaxMoves; ++i) {
            TChessboard& child = trial_moves::ChildSlot(*this);
            TChessMove m = pieceMoves[i];
            if (!child.MakeWhiteMove(m)) continue;
            bool dropped = false;
            for (const auto& [blackSquare, watched] : records) {
                const uint8_t now = fromKey ? TrackSquareSinceKeyMove(blackSquare) : TrackSquareSinceRoot(blackSquare);
                // The watch applies while the black piece still stands on its recorded square.
                // Once it has moved or been taken, it restricts nothing.
                if (now != blackSquare || !IsBlackPiece(child.m_aSquares[blackSquare])) continue;
                TChessMove blackMoves[32];
                const uint8_t bn = child.GenerateBlackPieceMoves(blackSquare, blackMoves);
                for (uint8_t k = 0; k < bn && !dropped; ++k) {
                    if (!watched.Contains(blackMoves[k].m_nTo)) continue;
                    TChessboard& reply = trial_moves::ChildSlot(child);
                    if (reply.MakeBlackMove(blackMoves[k], false) == 0) continue;
                    uint8_t a = 0;
                    dropped = !reply.FindWhiteAttacker(int8_t(FileOf(blackMoves[k].m_nTo)),
                                                       int8_t(RankOf(blackMoves[k].m_nTo)), &a);
                }
                if (dropped) break;
            }
            if (!dropped) moves[count++] = pieceMoves[i];
        }
    }
    return count;
}

// A released piece may move if its move leaves Black no more counted moves than a White pass
// would. Captures of black pieces on trigger squares are exempt from this, and so are the moves of
// the root pawns.
uint8_t TChessboard::GenerateReleasedPieceMoves(TChessMove* moves) {
    TSearchContext& c = *m_pContext;
    uint8_t count = 0;
    // Black's unrestricted moves after a White pass.
    auto countBlackMoves = [&](TChessboard& b) {
        TChessMove replies[kMaxMoves];
        const int n = trial_moves::GenerateBlackMoves(b, replies);
        int counted = 0;
        for (int k = 0; k < n; ++k) {
            if (c.m_aSeaSnakeIgnoredBlackPieces.Contains(replies[k].m_nFrom)) continue;
            TChessboard& reply = trial_moves::ChildSlot(b);
            if (reply.MakeBlackMove(replies[k], false) != 0) ++counted;
        }
        return counted;
    };
    // The starting value is far above any move count, so when White cannot pass the comparison
    // lets every move through. If the pass leaves Black 3 counted moves, a white move that leaves
    // 4 is dropped and one that leaves 3 is kept.
    int afterPass = 1 << 20;
    {
        TChessboard& passed = trial_moves::ChildSlot(*this);
        if (passed.MakeWhiteNullMoveIfNotInCheck()) afterPass = countBlackMoves(passed);
    }
    // The loop stops early enough to leave 32 free entries, the size of the buffer for one piece's
    // moves.
    for (uint8_t i = 0; i < c.m_aSeaSnakeReleasedPieces.m_nCount && count < kMaxMoves - 32; ++i) {
        uint8_t s = c.m_aSeaSnakeReleasedPieces.m_aSquares[i];
        if (s >= 64) continue;
        if (!IsWhitePiece(m_aSquares[s])) {
            // Follow the piece through the moves played while released, oldest
            // first; the walk stays on the position stack (no allocation).
            int depth = 0;
            for (const TChessboard* a = this; a && a->m_pParent && (a->m_pParent->m_shSearchFlags & kReleaseBit);
                 a = a->m_pParent)
                ++depth;
            bool lost = false;
            // The depth counts the moves made since the release. For each one, starting with the
            // oldest, the board is reached again by walking up from here. A white move from the
            // square carries it along, and a black move onto it means that the piece was taken.
            for (int d = depth - 1; d >= 0 && !lost; --d) {
                const TChessboard* x = this;
                for (int k = 0; k < d; ++k) x = x->m_pParent;
                const TChessMove& m = x->m_move;
                if (m.IsNull()) continue;
                if (m.m_nFrom == s && IsWhitePiece(x->m_aSquares[m.m_nTo])) s = m.m_nTo;
                else if (m.m_nTo == s && IsBlackPiece(x->m_aSquares[m.m_nTo])) lost = true;
            }
            if (lost || !IsWhitePiece(m_aSquares[s])) continue;
        }
        TChessMove pieceMoves[32];
        const uint8_t n = GenerateWhitePieceMoves(s, pieceMoves);
        for (uint8_t k = 0; k < n; ++k) {
            const uint8_t to = pieceMoves[k].m_nTo;
            if (c.m_aSeaSnakeTriggerSquares.Contains(to) && IsBlackPiece(m_aSquares[to])) {
                moves[count++] = pieceMoves[k];
                continue;
            }
            TChessboard& child = trial_moves::ChildSlot(*this);
            TChessMove m = pieceMoves[k];
            if (!child.MakeWhiteMove(m)) continue;
            if (countBlackMoves(child) <= afterPass) moves[count++] = pieceMoves[k];
        }
    }
    for (uint8_t i = 0; i < c.m_aSeaSnakeRootPawnSquares.m_nCount && count < kMaxMoves - 32; ++i) {
        const uint8_t s = TrackSquareSinceRoot(c.m_aSeaSnakeRootPawnSquares.m_aSquares[i]);
        if (s < 64 && IsWhitePiece(m_aSquares[s])) count = uint8_t(count + GenerateWhitePieceMoves(s, moves + count));
    }
    // While the black king has no flight square, moves that would give him one are removed if they
    // are made by a piece bearing on him. The list is compacted in place and keeps its order.
    if (CountBlackKingFlightSquares() == 0) {
        uint8_t kept = 0;
        for (uint8_t i = 0; i < count; ++i) {
            const TChessMove& m = moves[i];
            if (DoesWhitePieceBearOnBlackKing(int8_t(FileOf(m.m_nFrom)), int8_t(RankOf(m.m_nFrom))) &&
                CountBlackKingFlightSquaresAfterMove(m) != 0)
                continue;
            moves[kept++] = m;
        }
        count = kept;
    }
    return count;
}
