// Scores and sorts the sea-snake king march: the king's steps towards the
// step target over its region, pawn moves first, steps that let a black pawn
// catch the king last.
#include <algorithm>
#include <stdexcept>

#include "heuristics/sea_snake_common.h"

using namespace sea_snake;

namespace {

// The file below the pawn holds only black pawns down to an empty square or
// the white king.
bool IsFileBelowOpen(const TChessboard& b, uint8_t pawn) {
    // Squares count eight per rank, so subtracting 8 goes one rank down: from pawn 28 the walk
    // reads 20, 12 and 4. The first square that holds no black pawn decides the answer.
    for (int s = pawn - 8; s >= 0; s -= 8) {
        const uint8_t code = b.m_aSquares[s];
        if (IsBlackPawnKind(code)) continue;
        return code == 0 || code == WK;
    }
    // Black pawns filled the file down to the first rank, or the pawn already stood there, so the
    // file counts as closed.
    return false;
}

// A region table read as the route search's allowed map: its -1 squares
// become the search's pawn-rule squares (255), entered once the black pawns
// diagonally above them are taken.
const uint8_t* RouteMap(const int8_t* table) { return reinterpret_cast<const uint8_t*>(table); }

// The scan starts two ranks up, so a pawn directly above does not count. The callers use this as a
// cheap filter before the costly catch test.
bool HasBlackPawnTwoAbove(const TChessboard& b, uint8_t pawn) {
    for (int r = RankOf(pawn) + 2; r <= 6; ++r)
        if (IsBlackPawnKind(b.m_aSquares[SquareOf(FileOf(pawn), r)])) return true;
    return false;
}

// The pawn on q may step down (the square below empty, q above the 2nd
// rank, the file below it open) and the region for the pendulum squares after
// that step still lets the king onto the pawn's new square, where it cannot be
// caught on an Ombrel.
bool IsCatchingPawnStepFree(TChessboard& b, uint8_t q) {
    // Only a plain pawn (0x82) steps; a blocked-marked one stays (and keeps its code).
    if (!b.m_pProblem || b.m_aSquares[q] != BP || RankOf(q) < 2 || b.m_aSquares[q - 8] != 0 ||
        !IsFileBelowOpen(b, uint8_t(q - 8)))
        return false;
    // The step is played on the board itself because the region lookup reads the position from b.
    // A region that is not found counts as not free.
    const TSeaSnakeParameters& sp = b.m_pContext->m_seaSnakeParams;
    b.m_aSquares[q] = 0;
    b.m_aSquares[q - 8] = BP;
    const TKingRegion* region = TChessProblem::FindKingRegion(b.m_pProblem->m_kingRegionCache, b, sp.m_nPendulumSquare2,
                                                              sp.m_nPendulumSquare1);
    const bool open = region && region->m_aSquareTable[q - 8] > 0;
    // The pawn goes back before the catch test. That test throws unless the square is empty or
    // holds a black pawn, and it must see the real position with the pawn still on q.
    b.m_aSquares[q - 8] = 0;
    b.m_aSquares[q] = BP;
    return open && !CanWhiteKingBeCaughtOnAnOmbrel(b, int8_t(FileOf(q - 8)), int8_t(RankOf(q - 8)));
}

// Looks for a second square the king can reach at once that is as far from g as s2 is. It applies
// only while s2 touches cp and the king stands exactly two steps from cp; otherwise the result is
// kNoSquare.
uint8_t AuxiliarySquare(const TChessboard& b, uint8_t cp, uint8_t g, uint8_t s2, const int8_t* table) {
    const uint8_t king = b.WhiteKingSquare();
    if (s2 >= 64 || g >= 64 || cp >= 64 || cp == g || KingDistance(s2, cp) != 1 || KingDistance(king, cp) != 2)
        return kNoSquare;
    int of = -1, orank = -1;
    for (int f = std::max(0, FileOf(cp) - 1); f <= std::min(7, FileOf(cp) + 1); ++f)
        for (int r = std::max(0, RankOf(cp) - 1); r <= std::min(7, RankOf(cp) + 1); ++r) {
            const uint8_t s = SquareOf(f, r);
            if (s == cp || s == s2 || table[s] <= 0) continue;
            // The break leaves only the rank loop, so a hit on a later file overwrites this one.
            // What remains is the highest file with an open neighbour of cp, at the lowest open
            // rank on that file.
            of = f;
            orank = r;
            break;
        }
    if (of < 0) return kNoSquare;
    // The search box spans cp and that neighbour, widened by one and cut at the board edge. With
    // cp on file 4, rank 3 and the neighbour on file 5, rank 2, it covers files 3 to 6 and ranks 1
    // to 4.
    const int f0 = std::max(0, std::min(of, FileOf(cp)) - 1), f1 = std::min(7, std::max(of, FileOf(cp)) + 1);
    const int r0 = std::max(0, std::min(orank, RankOf(cp)) - 1), r1 = std::min(7, std::max(orank, RankOf(cp)) + 1);
    for (int f = f0; f <= f1; ++f)
        for (int r = r0; r <= r1; ++r) {
            const uint8_t s = SquareOf(f, r);
            if (table[s] > 0 && KingDistance(s, king) == 1 && s != s2 && KingDistance(s, g) == KingDistance(s2, g))
                return s;
        }
    return kNoSquare;
}

// One template body for both orderings; Full selects the thorough one.
template <bool Full>
uint8_t OrderMarch(TChessboard& b, uint8_t n, TChessMove* moves, uint8_t cp, uint8_t g, uint8_t s2,
                   const int8_t* table) {
    if (n == 0) return 0;
    const TSeaSnakeParameters& sp = b.m_pContext->m_seaSnakeParams;
    // From here on m ranks equally with s2 as a step target; kNoSquare means there is only s2,
    // hence the guards wherever a is compared with m.
    const uint8_t m = AuxiliarySquare(b, cp, g, s2, table);
    TSquareBytePair nearest{kNoSquare, 0x7F};
    uint8_t v = 127;
    if (Full) {
        b.FindNearestRegionBlackPawn(nearest, b.m_nWhiteKingFile, b.m_nWhiteKingRank);
        v = cp == kNoSquare ? 127 : b.LongestRouteAfterBlackPawnStep(cp);
    }
    // Scores sort ascending, so the lowest leads. The thorough form keeps -128 free for a king
    // step towards a pawn that may step down freely, ahead of the other fixed scores.
    const int8_t fixedFirst = Full ? -127 : -128;
    // White's last move and the one before it, none near the start of the line.
    const TChessMove w1 = b.m_pParent && b.m_pParent->m_pParent ? b.m_pParent->m_move : TChessMove{};
    const TChessMove w2 = b.m_pParent && b.m_pParent->m_pParent && b.m_pParent->m_pParent->m_pParent
                              ? b.m_pParent->m_pParent->m_pParent->m_move
                              : TChessMove{};
    // True when White's last two moves were both king moves, read from the positions those moves
    // led to. Officer moves are then pulled forward to break the repetition of king steps.
    const bool kingShuffle = b.m_pParent && b.m_pParent->m_pParent && b.m_pParent->m_pParent->m_pParent &&
                             !w1.IsNull() && !w2.IsNull() && b.m_pParent->m_aSquares[w1.m_nTo] == WK &&
                             b.m_pParent->m_pParent->m_pParent->m_aSquares[w2.m_nTo] == WK;
    bool pawnCaptureFlag = false;
    int smallest = 127;
    for (uint8_t i = 0; i < n; ++i) {
        TChessMove& mv = moves[i];
        const uint8_t f = mv.m_nFrom, a = mv.m_nTo;
        const uint8_t mover = b.m_aSquares[f];
        uint8_t captured = b.m_aSquares[a];
        // A white pawn that changes file onto an empty square captures en passant, so the victim
        // has to be filled in by hand.
        if (mover == WP && captured == 0 && FileOf(f) != FileOf(a)) captured = BP;
        // Distance to cp weighs eight times distance to g: three steps from g and two from cp give
        // 3 + 16 = 19. A missing g or cp is replaced by a itself and adds nothing.
        int s = KingDistance(a, g < 64 ? g : a) + 8 * KingDistance(a, cp < 64 ? cp : a);
        bool final = false;
        if (table[a] > 0) {
            s -= 20;
            if (a == s2 || (m != kNoSquare && a == m)) {
                // Without a pendulum square the distance is set to 8, more than two squares can be
                // apart on the board, so the step can never count as close.
                const int d2 = sp.m_nPendulumSquare1 < 64 ? KingDistance(a, sp.m_nPendulumSquare1) : 8;
                const bool close = d2 < 2 || (d2 == 2 && cp < 64 && KingDistance(a, cp) < 2);
                if (Full) {
                    if (mover == WK) {
                        // The limit that the route by way of the nearest pawn is compared with: v
                        // = 10 and d2 = 1 give 22.
                        const uint8_t W = uint8_t(2 * v + 1 + d2);
                        if (close) {
                            // With no catchable black pawn around, there is no detour to weigh and
                            // the close step is taken at once.
                            if (nearest.m_nSquare == kNoSquare) {
                                s = -127;
                                final = true;
                            } else {
                                const uint8_t p = nearest.m_nSquare;
                                const uint8_t len = b.KingRouteLengthViaPawn(f, p, cp);
                                int S = len == 255 ? 127 : len + d2;
                                // From rank index 3 upwards p - 24 is still on the board, so the
                                // rank test must come before the two square reads.
                                const bool low =
                                    RankOf(p) <= 2 ||
                                    (RankOf(p) >= 3 && IsBlackPawnKind(b.m_aSquares[p - 16]) &&
                                     b.m_aSquares[p - 24] != 0);
                                // Unless the pawn is low, its detour counts two less. With len = 9
                                // and d2 = 1, S is 10 and S2 is 8.
                                const int S2 = low ? S : S - 2;
                                uint8_t route[64];
                                uint8_t r = b.FindKingRoute(int8_t(FileOf(a)), int8_t(RankOf(a)),
                                                            int8_t(FileOf(p)), int8_t(RankOf(p)),
                                                            RouteMap(table), route, 0, nullptr, 255);
                                if (r >= 128) r = 127;
                                // The route length counts both end squares, so r - 1 is the number
                                // of steps. With the pawn 3 steps from the king now, r = 3 gives 2
                                // and the step leads; r = 4 gives 3 and it only earns the bonus of
                                // 70.
                                if (S2 >= W || int(r) - 1 < nearest.m_nByte) {
                                    s = -127;
                                    final = true;
                                } else {
                                    s -= 70;
                                }
                            }
                        } else {
                            s -= 70;
                        }
                    }
                } else if (close) {
                    // The simple form skips the route comparison, and it gives this score to
                    // whichever piece moves there, not just the king.
                    s = -128;
                    final = true;
                } else {
                    s -= 70;
                }
            }
        }
        if (!final) {
            bool toStep4 = true, toStep5 = false;
            const bool pendulumOfficer =
                (a == sp.m_nPendulumSquare1 || a == sp.m_nPendulumSquare2) &&
                IsBlackPiece(captured) && !IsBlackPawnKind(captured);
            if (pendulumOfficer) {
                // A step target that already got the bonus of 70 takes 10 more, so both ways add
                // up to 80.
                s -= (a == s2 || (m != kNoSquare && a == m)) ? 10 : 80;
            } else if (IsBlackPawnKind(captured)) {
                uint8_t pawnSquare = a;
                // En passant leaves the target square empty; the captured pawn stands where
                // Black's last move ended.
                if (b.m_aSquares[a] == 0) pawnSquare = b.m_move.m_nTo; // en passant
                // Tells whether the captured pawn attacks g from diagonally above: for g = 28
                // these are squares 35 and 37. The file tests stop the sum from wrapping round the
                // board edge.
                const bool nearGoal = g < 64 && ((FileOf(g) > 0 && pawnSquare == g + 7) ||
                                                 (FileOf(g) < 7 && pawnSquare == g + 9));
                const bool applies = !(b.m_shSearchFlags & kReleaseBit) || nearGoal;
                if (applies) {
                    if (mover != WK) {
                        // A provisional score. The pass after the loop replaces it for captures on
                        // an occupied square, once the smallest score of the list is known.
                        s = 127;
                        pawnCaptureFlag = true;
                    } else if (table[a] == 0) {
                        // On a square the region closes, the king capture keeps its plain distance
                        // score and skips the later steps.
                        toStep4 = false;
                        final = true;
                    } else {
                        uint8_t below = kNoSquare;
                        for (int q = pawnSquare - 8; q >= 0; q -= 8)
                            if (!IsBlackPawnKind(b.m_aSquares[q])) {
                                below = uint8_t(q);
                                break;
                            }
                        // A pawn whose file is open below, or one that guards g, is worth taking
                        // at once. Otherwise the capture is judged by the black pawns around the
                        // arrival square.
                        const bool open = below != kNoSquare && (b.m_aSquares[below] == 0 || b.m_aSquares[below] == WK);
                        if (open || nearGoal) {
                            s = fixedFirst;
                            final = true;
                        }
                        toStep4 = false;
                        toStep5 = !final;
                    }
                }
            }
            if (!final && toStep4) {
                if (mover == WP) {
                    s = fixedFirst;
                    final = true;
                } else if (mover == WK) {
                    toStep5 = true;
                } else {
                    // An officer move normally keeps its distance score. It moves up near the
                    // front if the same officer made White's last move or the king has just moved
                    // twice.
                    const bool lastMover = !w1.IsNull() && w1.m_nTo == f;
                    s = (lastMover || kingShuffle) ? (Full ? -124 : -125) : s;
                    final = true;
                }
            }
            // Scores already at the front are left alone. The rest may be replaced by one that
            // depends on how near the arrival square is to a catchable pawn.
            if (!final && toStep5 && table[a] > 0 && s > fixedFirst) {
                // Black-pawn neighbourhood of the arrival square.
                int bestD = -1;
                bool done = false;
                // Five squares each way matches the largest ring in FindNearestRegionBlackPawn.
                // Setting done ends both loops, so the first decisive pawn settles the score.
                for (int ff = std::max(0, FileOf(a) - 5); ff <= std::min(7, FileOf(a) + 5) && !done; ++ff)
                    for (int rr = std::max(0, RankOf(a) - 5); rr <= std::min(7, RankOf(a) + 5) && !done; ++rr) {
                        const uint8_t q = SquareOf(ff, rr);
                        if (q == a || !IsBlackPawnKind(b.m_aSquares[q]) || table[q] <= 0 ||
                            !IsFileBelowOpen(b, q))
                            continue;
                        if (HasBlackPawnTwoAbove(b, q) && CanWhiteKingBeCaughtOnAnOmbrel(b, int8_t(ff), int8_t(rr)))
                            continue;
                        if (KingDistance(q, a) > 1) {
                            const uint8_t D = b.KingDistanceOverRegion(int8_t(FileOf(a)), int8_t(RankOf(a)),
                                                                       int8_t(ff), int8_t(rr), table);
                            if (D == 255) continue;
                            if (Full) {
                                // The thorough form counts a pawn only if the step shortens the
                                // walk to it; D = 3 from the new square against Df = 3 from the
                                // old one is no progress.
                                const uint8_t Df = b.KingDistanceOverRegion(int8_t(FileOf(f)), int8_t(RankOf(f)),
                                                                            int8_t(ff), int8_t(rr), table);
                                if (D >= Df) continue;
                                if (IsCatchingPawnStepFree(b, q)) {
                                    s = -128;
                                    done = true;
                                    continue;
                                }
                            }
                            if (bestD < 0 || D < bestD) bestD = D;
                        } else {
                            // The king would stand next to the pawn. The move is tried on a child
                            // board, and the pawn counts only if the king can then answer the
                            // officer's swing.
                            TChessboard& child = trial_moves::ChildSlot(b);
                            TChessMove played = mv;
                            if (child.MakeWhiteMove(played) && child.CanKingMeetPendulumSwing(int8_t(ff), int8_t(rr))) {
                                s = Full ? -125 : -126;
                                done = true;
                            }
                        }
                    }
                // D is at least 2 here, since adjacent pawns take the other branch. The best
                // result is thus -124 in the thorough form and -125 in the simple one, one behind
                // the score for an adjacent pawn.
                if (!done && bestD >= 0) s = bestD - (Full ? 126 : 127);
            }
        }
        s = std::clamp(s, -128, 127);
        mv.m_nScore = int8_t(s);
        smallest = std::min(smallest, s);
    }
    if (pawnCaptureFlag) {
        // One less than the smallest score puts these captures in front: -40 gives -41. At -128
        // the value stays put, because a signed byte goes no lower.
        const int8_t below = int8_t(std::max(-128, smallest - 1));
        // The test reads the target square, so an en passant capture keeps the score from the main
        // loop.
        for (uint8_t i = 0; i < n; ++i)
            if (IsBlackPawnKind(b.m_aSquares[moves[i].m_nTo]) &&
                b.m_aSquares[moves[i].m_nFrom] != WK)
                moves[i].m_nScore = below;
    }
    auto byScore = [](const TChessMove& x, const TChessMove& y) { return x.m_nScore < y.m_nScore; };
    std::sort(moves, moves + n, byScore);
    if (n > 1 && moves[0].m_nScore == moves[1].m_nScore) {
        // Only a tie for the lead is resolved. Moves in the leading run that allow a black check
        // get one point more and so fall behind those that do not.
        uint8_t run = 1;
        while (run < n && moves[run].m_nScore == moves[0].m_nScore) ++run;
        for (uint8_t i = 0; i < run; ++i) {
            TChessboard& child = trial_moves::ChildSlot(b);
            TChessMove played = moves[i];
            // Held at 127: the score byte would wrap to -128 and lead the list.
            if (child.MakeWhiteMove(played) && child.HasBlackCheckingMove() && moves[i].m_nScore < 127)
                ++moves[i].m_nScore;
        }
        // Sorting the run alone is enough: the next score after it is at least one higher, so a
        // raised move can equal it but not pass it.
        std::sort(moves, moves + run, byScore);
    }
    return n;
}

} // namespace

// Sorts the list in place and returns n unchanged. This form adds the cached region lookups and
// route lengths on top of the distance scores.
uint8_t TChessboard::OrderSeaSnakeKingMarch(uint8_t n, TChessMove* moves, uint8_t cp, uint8_t g, uint8_t s2,
                                            const int8_t* table, uint8_t, uint8_t) {
    return OrderMarch<true>(*this, n, moves, cp, g, s2, table);
}

// Leaves out the nearest pawn and the route lengths, but still plays trial moves and measures
// distances over the region.
uint8_t TChessboard::OrderSeaSnakeKingMarchSimple(uint8_t n, TChessMove* moves, uint8_t cp, uint8_t g, uint8_t s2,
                                                  const int8_t* table, uint8_t, uint8_t) {
    return OrderMarch<false>(*this, n, moves, cp, g, s2, table);
}

// Takes the officer off the board and out of the piece counts, trying the second pendulum square
// first. Nothing here puts it back, so the caller must restore the board. The square stays
// kNoSquare if there was nothing to lift.
TSquareBytePair TChessboard::LiftPendulumOfficer(TSquareBytePair& out) {
    out = {kNoSquare, 0};
    const TSeaSnakeParameters& sp = m_pContext->m_seaSnakeParams;
    if (!HasSpecialHeuristic(SH_SEASNAKE) || sp.m_nPendulumPieceCode == kNoSquare ||
        sp.m_nPendulumPieceCode <= BP)
        return out;
    for (uint8_t s : {sp.m_nPendulumSquare2, sp.m_nPendulumSquare1}) {
        if (s >= 64 || m_aSquares[s] != sp.m_nPendulumPieceCode) continue;
        // The index has to be read before the square is cleared; a negative one means the code has
        // no count to lower.
        const int index = CountIndexOfCode(m_aSquares[s]);
        m_aSquares[s] = 0;
        if (index >= 0) --m_aPieceCounts[index];
        out = {s, sp.m_nPendulumPieceCode};
        return out;
    }
    return out;
}

// Puts the king on the square with the pendulum officer lifted. He is caught if a remaining black
// piece attacks him there, or if a black pawn step on the file above him cuts off his route to the
// approach square.
bool CanWhiteKingBeCaughtOnAnOmbrel(TChessboard& b, int8_t file, int8_t rank) {
    const uint8_t square = SquareOf(file, rank);
    const uint8_t there = b.m_aSquares[square];
    // Thrown before the board is changed, so there is nothing to restore on this path.
    if (there != 0 && !IsBlackPawnKind(there))
        throw std::runtime_error("Error in CanWhiteKingBeCaughtOnAnOmbrel");
    const TChessboard saved = b; // king, pawn, officer, counts and words come back from the copy
    TSquareBytePair lifted;
    b.LiftPendulumOfficer(lifted);
    b.m_nSpecialHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    // exact code: a marked pawn is not in the piece counts
    if (there == BP) --b.m_aPieceCounts[PC_BP];
    b.m_aSquares[b.WhiteKingSquare()] = 0;
    b.m_aSquares[square] = WK;
    // The stored king file and rank must follow the square table, because both describe the same
    // king.
    b.m_nWhiteKingFile = file;
    b.m_nWhiteKingRank = rank;
    bool caught = b.IsSquareAttackedByBlack(file, rank);
    const TSeaSnakeParameters& sp = b.m_pContext->m_seaSnakeParams;
    for (int r = rank + 1; r <= 6 && !caught; ++r) {
        // A pawn directly above the king is skipped, since the square below it holds the king. A
        // pawn that passes is at least two ranks higher, which keeps p - 16 on the board.
        const uint8_t p = SquareOf(file, r);
        // exact code: a marked pawn's push is refused
        if (b.m_aSquares[p] != BP || b.m_aSquares[p - 8] != 0) continue;
        TChessMove steps[2] = {MakeMove(p, uint8_t(p - 8)), MakeMove(p, uint8_t(p - 16))};
        const int count = r == 6 && b.m_aSquares[p - 16] == 0 ? 2 : 1;
        for (int k = 0; k < count && !caught; ++k) {
            TChessboard* mover = &b;
            // Black has to be on move for the pawn step. If White is to move, a null move on a
            // child board hands over the turn; where that is refused, the step is left out.
            if (b.IsWhiteToMove()) {
                TChessboard& passed = trial_moves::ChildSlot(b);
                if (!passed.MakeWhiteNullMoveIfNotInCheck()) continue;
                mover = &passed;
            }
            TChessboard& after = trial_moves::ChildSlot(*mover);
            if (after.MakeBlackMove(steps[k], false) != 1) continue;
            const TKingRegion* region =
                b.m_pProblem ? TChessProblem::FindOrBuildKingRegion(b.m_pProblem->m_kingRegionCache, after, sp.m_nPendulumSquare2, sp.m_nPendulumSquare1)
                             : nullptr;
            if (region && sp.m_nApproachSquare < 64) {
                uint8_t route[64];
                // A route length of 255 means no route, so the king is cut off. Without a region
                // or an approach square, the pawn step proves nothing and caught stays false.
                caught = after.FindKingRoute(file, rank, int8_t(FileOf(sp.m_nApproachSquare)),
                                             int8_t(RankOf(sp.m_nApproachSquare)), RouteMap(region->m_aSquareTable), route,
                                             0, nullptr, 255) == 255;
            }
        }
    }
    // Brings back everything changed above in one go. Leaving the loops by any way other than
    // their end would skip it.
    b = saved;
    return caught;
}

// Asks whether White copes if the officer swings to its other pendulum square while the king heads
// for the given square. A swing that cannot take place counts as met.
bool TChessboard::CanKingMeetPendulumSwing(int8_t file, int8_t rank) {
    const TSeaSnakeParameters& sp = m_pContext->m_seaSnakeParams;
    const uint8_t t = SeaSnakeTrackedSquare();
    if (t >= 64 || !IsBlackPiece(m_aSquares[t])) return true;
    if (t != sp.m_nPendulumSquare1 && t != sp.m_nPendulumSquare2) return true;
    const uint8_t other = t == sp.m_nPendulumSquare1 ? sp.m_nPendulumSquare2 : sp.m_nPendulumSquare1;
    if (other >= 64 || IsBlackPiece(m_aSquares[other])) return true;
    // Only aligned squares with a gap between them can be blocked, so adjacent or unaligned pairs
    // go on to the trial move.
    if (KingDistance(t, other) > 1 && AreAligned(t, other) && !IsLineBetweenEmpty(t, other)) return true;
    TChessboard& swung = trial_moves::ChildSlot(*this);
    TChessMove swing = MakeMove(t, other);
    const uint8_t made = swung.MakeBlackMove(swing, false);
    if (made == 255) return false;
    if (made == 0) return true;
    if (swung.IsSquareAttackedByBlack(file, rank)) return false;
    TChessMove approaching[32];
    // After the swing, the officer's further moves towards the square are the danger; if there are
    // none, the king has met it.
    const uint8_t n = swung.GenerateBlackPieceMovesApproachingSquare(other, SquareOf(file, rank), approaching);
    if (n == 0) return true;
    if (KingDistance(swung.WhiteKingSquare(), SquareOf(file, rank)) > 1) return false;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& after = trial_moves::ChildSlot(swung);
        TChessMove m = approaching[i];
        const uint8_t r = after.MakeBlackMove(m, false);
        if (r == 255) return false;
        if (r == 0) continue;
        // The reply is packed with the from square in the high byte: from 60 to 52 gives 60 * 256
        // + 52 = 15412. One approach that White cannot force is enough to fail.
        if (!swung.HasWhiteMoveForcingGivenReply(uint16_t((m.m_nFrom << 8) | m.m_nTo), nullptr, nullptr)) return false;
    }
    return true;
}

uint8_t TChessboard::KingDistanceOverRegion(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank,
                                            const int8_t* table) {
    uint8_t barred[64];
    // Squares marked 0 and -1 are both barred here, unlike in RouteMap, where -1 squares remain
    // conditionally open.
    for (int s = 0; s < 64; ++s) barred[s] = table[s] < 1 ? 1 : 0;
    uint8_t path[64];
    uint8_t cache[64];
    std::fill(std::begin(cache), std::end(cache), uint8_t(255));
    const uint8_t from = SquareOf(fromFile, fromRank), to = SquareOf(toFile, toRank);
    path[0] = from;
    if (!FindKingPathOverSafeSquares(1, path, from, to, cache, barred)) return 255;
    // The path starts with the from square at index 0, so the index of the target is the number of
    // steps: a path of three squares gives 2.
    for (int i = 0; i < 64; ++i)
        if (path[i] == to) return uint8_t(i);
    return 255;
}

// Adds the king's route to the pawn and his route on to the target, the second over the region as
// it is once that pawn has gone or stepped down. 255 stands for no result.
uint8_t TChessboard::KingRouteLengthViaPawn(uint8_t from, uint8_t pawn, uint8_t target) {
    if (!m_pProblem || pawn >= 64 || target >= 64) return 255;
    const TSeaSnakeParameters& sp = m_pContext->m_seaSnakeParams;
    const TKingRegion* r1 = TChessProblem::FindKingRegion(m_pProblem->m_kingRegionCache, *this, sp.m_nPendulumSquare2, sp.m_nPendulumSquare1);
    if (!r1) return 255;
    uint8_t route1[64], route2[64];
    uint8_t l1 = FindKingRoute(int8_t(FileOf(from)), int8_t(RankOf(from)), int8_t(FileOf(pawn)),
                               int8_t(RankOf(pawn)), RouteMap(r1->m_aSquareTable), route1, 0, nullptr, 255);
    // No first route: building the second region would only fill the cache,
    // and the walk below would read a route that was never written.
    if (l1 == 0 || l1 == 255) return 255;
    const TChessboard saved = *this;
    m_aSquares[pawn] = 0;
    // With an empty square below, the pawn is set one rank lower for the second region. From the
    // two lowest ranks that is ruled out, and the board is restored before leaving.
    if (pawn >= 8 && m_aSquares[pawn - 8] == 0) {
        if (RankOf(pawn) <= 1) {
            *this = saved;
            return 255;
        }
        m_aSquares[pawn - 8] = BP;
    }
    const TKingRegion* r2 = TChessProblem::FindOrBuildKingRegion(m_pProblem->m_kingRegionCache, *this, sp.m_nPendulumSquare2, sp.m_nPendulumSquare1);
    *this = saved;
    if (!r2) return 255;
    const uint8_t l2 =
        FindKingRoute(int8_t(FileOf(pawn)), int8_t(RankOf(pawn)), int8_t(FileOf(target)),
                      int8_t(RankOf(target)), RouteMap(r2->m_aSquareTable), route2, 0, nullptr, 255);
    if (l2 == 0 || l2 == 255) return 255;
    int best = 255;
    const int steps = std::min(m_shPliesLeft / 2 + 1, 32);
    // Only the inner squares of the first route are tried, so a route of two squares yields 255.
    // For each one the smallest j that works counts: l1 = 4, l2 = 5 and j = 2 give 4 + 5 + 4 - 4 =
    // 9.
    for (int i = 1; i + 2 <= l1; ++i)
        for (int j = 1; j < steps; ++j) {
            uint8_t outSquare = kNoSquare;
            if (FindRouteStepOnDistanceMap(uint16_t(j), route1[i], r2, nullptr, kNoSquare, &outSquare) != 255) {
                best = std::min(best, l1 + l2 + 2 * j - 4);
                break;
            }
        }
    return uint8_t(std::clamp(best, 0, 255));
}

// Tries each black pawn step in turn and keeps the longest king route from the square to the step
// target found. 0xFF means no value at all, and 0xFE that a step failed after an earlier one had
// given a value.
uint8_t TChessboard::LongestRouteAfterBlackPawnStep(uint8_t square) {
    if (!m_pProblem || square >= 64) return 0xFF;
    const TSeaSnakeParameters& sp = m_pContext->m_seaSnakeParams;
    int best = -1;
    bool failedAfterValue = false;
    // Half the remaining plies plus one, at most 32: 10 plies left give 6, so depths 1 to 5 are
    // tried.
    const int steps = std::min(m_shPliesLeft / 2 + 1, 32);
    for (int s = 8; s < 56; ++s) {
        // exact code: a marked pawn's push is refused
        if (m_aSquares[s] != BP || m_aSquares[s - 8] != 0) continue;
        m_aSquares[s] = 0;
        m_aSquares[s - 8] = BP;
        const TKingRegion* region = TChessProblem::FindKingRegion(m_pProblem->m_kingRegionCache, *this, sp.m_nPendulumSquare2, sp.m_nPendulumSquare1);
        int value = -1;
        if (region) {
            // The first depth that finds a step target decides this pawn step.
            for (int j = 1; j < steps; ++j) {
                uint8_t e = kNoSquare;
                if (FindRouteStepOnDistanceMap(uint16_t(j), sp.m_nApproachSquare, region, nullptr, kNoSquare, &e) == 255 ||
                    e >= 64)
                    continue;
                uint8_t route[64];
                const uint8_t len =
                    FindKingRoute(int8_t(FileOf(square)), int8_t(RankOf(square)), int8_t(FileOf(e)),
                                  int8_t(RankOf(e)), RouteMap(region->m_aSquareTable), route, 0, nullptr, 255);
                if (len < 128 && len > 0) value = len - 1;
                else if (best >= 0) failedAfterValue = true;
                break;
            }
        }
        // The board is edited in place, so this must run for each pawn tried. The break and
        // continue above belong to the depth loop and still arrive here.
        m_aSquares[s - 8] = 0;
        m_aSquares[s] = BP;
        if (value > best) best = value;
    }
    if (best < 0) return 0xFF;
    if (failedAfterValue) return 0xFE;
    return uint8_t(std::min(best, 0xFD));
}

TSquareBytePair TChessboard::FindNearestRegionBlackPawn(TSquareBytePair& out, int8_t kingFile, int8_t kingRank) {
    out = {kNoSquare, 0x7F};
    if (!m_pProblem) return out;
    const TSeaSnakeParameters& sp = m_pContext->m_seaSnakeParams;
    const TKingRegion* region = TChessProblem::FindKingRegion(m_pProblem->m_kingRegionCache, *this, sp.m_nPendulumSquare2, sp.m_nPendulumSquare1);
    if (!region) return out;
    const uint8_t king = SquareOf(kingFile, kingRank);
    // Rings go outwards by plain board distance, and the first pawn that passes wins. The byte
    // returned is the walk over the region, so a pawn in ring 3 with a walk of 6 beats one in ring
    // 4 with a walk of 4.
    for (int ring = 1; ring <= 5; ++ring)
        for (int f = std::max(0, kingFile - ring); f <= std::min(7, kingFile + ring); ++f)
            for (int r = std::max(0, kingRank - ring); r <= std::min(7, kingRank + ring); ++r) {
                const uint8_t q = SquareOf(f, r);
                if (KingDistance(q, king) != ring || !IsBlackPawnKind(m_aSquares[q]) ||
                    region->m_aSquareTable[q] <= 0 || !IsFileBelowOpen(*this, q))
                    continue;
                if (HasBlackPawnTwoAbove(*this, q) && CanWhiteKingBeCaughtOnAnOmbrel(*this, int8_t(f), int8_t(r)))
                    continue;
                if (ring == 1) {
                    out = {q, 1};
                    return out;
                }
                const uint8_t d = KingDistanceOverRegion(kingFile, kingRank, int8_t(f), int8_t(r), region->m_aSquareTable);
                // A pawn the king cannot reach over the region is passed over, and the search goes
                // on in the same ring.
                if (d == 255) continue;
                out = {q, d};
                return out;
            }
    return out;
}
