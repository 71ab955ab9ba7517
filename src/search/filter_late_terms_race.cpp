// A black runaway pawn the move creates, the material-winning first moves
// found before the loop, a short proof after a queen promotion, and the
// pawn-race terms with the first-rank rook and the pawn hunt.
#include <algorithm>
#include <cstdlib>

#include "board/trial_moves.h"
#include "problem/chess_problem.h"
#include "search/board_scans.h"
#include "search/filter_late_terms.h"
#include "search/node_filter_predicates.h"
#include "search/search_results.h"

namespace {

int8_t F8(int s) { return int8_t(FileOf(s)); }
int8_t R8(int s) { return int8_t(RankOf(s)); }

// Kings and pawns are left out. A count of 1 after the move doubles the reward in
// ScorePromotionProof when the proof is made at a node that does not follow a promotion.
int BlackOfficerCount(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
}

int WhiteOfficerCount(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
}

// A count of 0 gives false at once, and a move listed twice still counts once, so the caller adds
// at most one term per list.
bool IsListed(const TChessMove* list, uint8_t count, const TChessMove& move) {
    // A count above the list's room would read past it.
    for (int i = 0; i < count && i < kMaxMoves; ++i)
        if (IsSameMove(list[i], move)) return true;
    return false;
}

// White takes the new black queen on `q` at once.
bool CanWhiteRetakePromotion(TChessboard& child, uint8_t q) {
    const uint8_t wk = child.WhiteKingSquare();
    // The king's own square is emptied for this test: a black line piece aiming through the king
    // also covers q, and the king on its old square would hide that.
    if (KingDistance(wk, q) == 1 && !child.IsSquareAttackedByBlackWithSquareEmptied(F8(q), R8(q), wk)) return true;
    // With White in check from another square, an officer's capture on q would leave that check
    // standing. The king's capture is tried first because it moves the king out of the way as
    // well.
    if (child.m_nWhiteChecker != kNoSquare && child.m_nWhiteChecker != q) return false;
    uint8_t taker = kNoSquare;
    return child.FindUnpinnedWhiteAttackerExceptKing(F8(q), R8(q), &taker) != 0;
}

// The move lets a black pawn run free.
void ScoreNewRunawayPawn(TNodeFilterFrame& f, TMainLoopMove& m) {
    const uint8_t passed = f.nBlackPassedPawn;
    // Squares below 24 are ranks 0 to 2. If the node's passed pawn is already that far down, the
    // term is dropped; a value of 64 or more names no square and goes on.
    if (passed < 24) return;
    TChessboard& after = *m.pChild;
    const uint8_t r = after.FindFreeRunningBlackPawn();
    if (r >= 64) return;
    // Black pawns run towards rank 0, so a lower rank is more dangerous. If the node already had
    // an unstoppable pawn on rank 4, a runner on rank 4 or 5 is nothing new, while one on rank 3
    // is still scored.
    if (passed < 64 && f.bBlackPawnUnstoppable && RankOf(r) >= RankOf(passed)) return;
    // The pawn moves below are played on a further board slot taken from `after`, so this must be
    // asked before the first of them is made.
    if (!CanSearchBelow(after)) return;
    TChessMove moves[trial_moves::kPieceRoom];
    const uint8_t n = after.GenerateBlackPieceMoves(r, moves);
    for (uint8_t i = 0; i < n && i < trial_moves::kPieceRoom; ++i) { // never past the list
        TChessMove move = moves[i];
        const uint8_t kind = move.PromotionKind();
        // Kind 0 is an ordinary pawn move; promotions to anything but a queen are passed over.
        if (kind != 0 && kind != PK_QUEEN) continue;
        TChessboard& child = trial_moves::ChildSlot(after);
        const uint8_t made = child.MakeBlackMove(move, false);
        if (made == 0) continue;
        // Scores sort in ascending order, so positive terms push White's move back. This result
        // weighs most, and the first pawn move that earns any term ends the search, so the terms
        // 8, 3 and 2 never add up.
        if (made & 0x80) {
            AddWeighted(m, 8);
            return;
        }
        // A queen that White can retake at once adds nothing, and the loop goes on to the next
        // pawn move.
        if (kind == PK_QUEEN) {
            if (!CanWhiteRetakePromotion(child, move.m_nTo)) {
                AddWeighted(m, 3);
                return;
            }
        } else if (!child.CanWhiteOfficerStopBlackPawn(move.m_nTo)) {
            AddWeighted(m, 2);
            return;
        }
    }
}

// After a queen promotion every black reply loses at once.
void ScorePromotionProof(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    if ((node.m_nMoveRestriction & MR_MODE) != 0 || f.bWhiteCheckCapture) return;
    if (node.m_pProblem && node.m_pProblem->m_bSpecialSolveMode) return;
    if (m.pMove->PromotionKind() == PK_QUEEN) return;
    TChessboard& after = *m.pChild;
    // The limit is taken from the node, before White's move, not from the position being proved.
    const uint8_t kingLimit = uint8_t(node.BlackKingEdgeDistance());
    const TChessboard* parent = node.m_pParent;
    const bool afterPromotion = parent && parent->m_move.PromotionKind() == PK_QUEEN;
    // Behind a queen promotion the proof uses the follow-up value stored in the frame and earns
    // -4. Elsewhere it runs with 1 and earns -2, or -4 when Black has a single officer left.
    if (afterPromotion) {
        if (after.DoAllBlackRepliesLoseQuickly(f.nQueenPromotionFollowUp, 0, kingLimit)) AddWeighted(m, -4);
    } else if (after.DoAllBlackRepliesLoseQuickly(1, 0, kingLimit)) {
        AddWeighted(m, BlackOfficerCount(after) == 1 ? -4 : -2);
    }
}

bool HasPawnBelowRank(const TSquareList& list, int rank) {
    for (int i = 0; i < list.m_nCount; ++i)
        if (RankOf(list.m_aSquares[i]) < rank) return true;
    return false;
}

// Black's pawn targets before and after the move.
void ScoreRaceFormula(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    TChessboard& after = *m.pChild;
    const TChessMove& move = *m.pMove;
    // A null move has no real target square, so it must not be read as a capture.
    const uint8_t to = move.m_nTo, taken = move.IsNull() ? 0 : node.m_aSquares[to];
    const bool listGiven = f.otherBlackPawns.m_nCount > 0 && after.m_aPieceCounts[PC_WQ] > 0;
    uint8_t out[7];
    // In this method a trailing 1 marks a value after the move and a trailing 0 the node's own
    // value. The fine term is built from their differences.
    int m1 = after.AnalyseBlackPawnTargets(listGiven ? &f.classifiedBlackPawns : nullptr, out);
    // The attacked count (out[0]) enters no term.
    int w1 = out[1], r1 = out[2], s1 = out[3], al1 = out[4], wl1 = out[5], k1 = out[6];
    const int r0 = f.nUndefendedPawnKingDistance, s0 = f.nUnprotectedPawnKingDistance;
    if (m.nPiece == WK) {
        // Without a white officer (255) no piece is asked to hunt, and an empty
        // target entry names no square: both would be read off the board.
        const uint8_t hunter = FindFirstWhiteOfficer(node);
        for (int i = 0; i < f.blackPawnTargets.m_nCount && hunter < 64; ++i) {
            const uint8_t q = f.blackPawnTargets.m_aSquares[i];
            if (q >= 64 || !f.blackPawnHuntResult[q] || KingDistance(q, to) != 1) continue;
            if (!after.CanWhitePieceWinBlackPawn(q, hunter, 2)) continue;
            // The king has stepped next to a pawn that the officer wins anyway. That pawn is taken
            // out of both counts and the distances may not fall below the node's, so the king
            // earns nothing for the approach. One such pawn is enough.
            --w1, --m1;
            r1 = std::max(r1, r0);
            s1 = std::max(s1, s0);
            break;
        }
    }
    // Minus one when the move takes a pawn, else 0; taking an officer leaves it at 0.
    const int d = int(after.m_aPieceCounts[PC_BP]) - int(node.m_aPieceCounts[PC_BP]);
    const int m0 = f.nBlackPawnAttackSum, w0 = f.nWinnableBlackPawns;
    // The count after the move is capped at 3 and the one before at 3 - d, so surplus targets do
    // not matter. With m0 = m1 = 5 and a quiet move both become 3 and cancel; with a pawn taken M0
    // is 4. The next line does the same with a cap of 2.
    const int M0 = d + m0 >= 4 ? 3 - d : m0, M1 = std::min(m1, 3);
    const int W0 = d + w0 >= 3 ? 2 - d : w0, W1 = std::min(w1, 2);
    const bool inCheck = after.m_nBlackChecker != kNoSquare;
    int c, g = 0;
    if (taken && ((to < 40 && (f.winnableBlackPawns.Contains(to) || f.otherBlackPawns.Contains(to))) || to < 16)) {
        // Applies to listed pawns on ranks 0 to 4 and to anything taken on ranks 0 and 1. A clear,
        // unattacked file below the target improves it by 2, or by 1 if a classified pawn stands
        // lower still.
        c = 4 * d;
        if (!inCheck && IsFileEmptyBelow(node.m_aSquares, to) && !IsFileAttackedBelow(node, to))
            c -= HasPawnBelowRank(f.classifiedBlackPawns, RankOf(to)) ? 1 : 2;
    } else if (to >= 8 && node.WhiteKingSquare() == to - 8 &&
               (HasPawnBelowRank(f.otherBlackPawns, RankOf(to)) || HasPawnBelowRank(f.winnableBlackPawns, RankOf(to)))) {
        // The king already stands directly below the target while other pawns are further down, so
        // the capture is less urgent. The weighted score counts four times in the score byte: 6
        // fine points here replace 12 from the usual weight of 3.
        c = 0;
        g = 6 * d;
    } else {
        c = 3 * d;
    }
    int t = g + 8 * d + 5 * W0 + 3 * M0 - 5 * W1 - 3 * M1;
    const int landing = KingDistance(to, node.WhiteKingSquare());
    // Taking the nearest pawn makes the next one the nearest, and the distance would seem to grow.
    // When the captured pawn lay at exactly that distance from the king, the change is therefore
    // not counted.
    if (!(taken && landing == r0)) t += 2 * (r1 - r0);
    if (!(taken && landing == s0)) t += s1 - s0;
    if (f.nRookCutFile == 0) {
        t += 2 * f.nWinnableLowBlackPawns + 8 * f.nStuckLowBlackPawns + f.nAttackedLowBlackPawns - 2 * wl1 - 8 * k1 - al1;
        if (IsBlackPawnKind(taken) && to < 24 && f.classifiedBlackPawns.Contains(to)) t -= 11;
    }
    int j = 0;
    // The two-pawn chance enters as before minus after. Having it and not taking a pawn costs 4,
    // having it and taking one costs nothing, and gaining it anew earns -4.
    if (f.bTwoBlackPawnsWinnable) {
        if (IsBlackPawnKind(taken)) j = 1;
    } else if (WhiteOfficerCount(node) == 1 && after.m_aPieceCounts[PC_BP] >= 2 &&
               after.CanWinTwoBlackPawns(f.blackPawnTargets)) {
        j = 1;
    }
    AddWeighted(m, 4 * (f.bTwoBlackPawnsWinnable ? 1 : 0) + c - 4 * j);
    AddFine(m, t);
}

// The white rook on its first rank holds Black's pawns on file fR.
void ScoreFirstRankRook(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    const int fR = f.nRookCutFile;
    if (fR == 0 || fR > 7) return; // only a file places R on the board
    const TChessboard& after = *m.pChild;
    const TChessMove& move = *m.pMove;
    const uint8_t R = SquareOf(fR, 0), from = move.m_nFrom, to = move.m_nTo;
    const bool capture = !move.IsNull() && node.m_aSquares[to] != 0;
    // Ranks and files count from 0. The suffix N stands for the node and A for the position after
    // the move; the black king has one set, as White's move leaves it in place.
    const int wN = node.m_nWhiteKingRank, wA = after.m_nWhiteKingRank, bN = node.m_nBlackKingRank;
    const int wfN = node.m_nWhiteKingFile, wfA = after.m_nWhiteKingFile, bf = node.m_nBlackKingFile;
    const bool rookOnRNode = node.m_aSquares[R] == WR, rookOnRAfter = after.m_aSquares[R] == WR;
    const bool rookOntoR = m.nPiece == WR && to == R;
    const bool kingMoves = m.nPiece == WK;
    // The king steps beside or two below the black king on the rook's files.
    auto kingStepRule = [&] {
        return kingMoves && ((bf == fR && to == SquareOf(fR, bN - 2)) || (std::abs(bf - fR) == 1 && wfA == bf));
    };
    if (!capture) {
        if (wN == 2) {
            if (wA == 1) {
                if (bN == 3 || bN == 4) AddWeighted(m, 5);
            } else if (wfN == fR) {
                if (bf == fR) {
                    if (bN == 4 && rookOntoR) {
                        TChessboard& probe = *m.pChild;
                        // The rook's arrival on R earns -5 only while Black's pawns have no safe
                        // advance or capture; otherwise it costs 1.
                        AddWeighted(m, probe.HasBlackPawnSafeAdvanceOrCapture() ? 1 : -5);
                    }
                    if (bN == 5 && rookOnRAfter && kingMoves && to == SquareOf(fR, 3)) AddWeighted(m, -5);
                } else if (std::abs(bf - fR) == 1 && (bN == 4 || bN == 5)) {
                    if (rookOnRAfter && kingMoves && wfA == bf && wA <= 2) AddWeighted(m, -5);
                }
            } else if (wfA == fR && std::abs(bf - fR) == 1 && !rookOnRAfter) {
                AddWeighted(m, wA == bN - 2 ? -12 : -5);
            }
        } else if (wN == 3 && wfN == fR) {
            if (!rookOnRAfter) {
                if (bN == 5 && std::abs(bf - fR) == 1 && wfA == fR) AddWeighted(m, -5);
            } else if (bN == 5) {
                if (std::abs(bf - fR) <= 1 && wfA == bf) {
                    // The adjustments add up: -5 if the king's rank stays 3, -3 if it is another
                    // rank, and +1 if the king stepped straight down.
                    AddWeighted(m, -5);
                    if (wA != 3) {
                        AddWeighted(m, 2);
                        if (kingMoves && to + 8 == from) AddWeighted(m, 4);
                    }
                }
            } else if ((bN == 6 || bN == 7) && kingStepRule()) {
                AddWeighted(m, -5);
            }
        } else if (wN == 4 && bN == 7) {
            if (rookOnRAfter && wfN == fR) {
                if (kingStepRule()) AddWeighted(m, -5);
            } else if (wA == 3 && wfA != fR) {
                AddWeighted(m, -5);
            }
        }
    }
    if (std::abs(bf - fR) <= 1 && (wfA == fR || wfA == bf) && wA > 1) {
        // From here on captures are scored too. A king that drops one rank pays 1 and gets none of
        // the rewards in the other branch.
        if (wA == wN - 1) {
            AddWeighted(m, 1);
        } else if (!(bN >= wN + 3 && (wN >= 4 || wfN != fR))) {
            if (!rookOnRNode || bf == fR) AddWeighted(m, -2);
            if (wfA == fR) {
                if (bf == fR) AddWeighted(m, -2);
                // Takes back most of the two rewards above when another rook moves without
                // touching R: -2 - 2 + 3 leaves -1.
                if (bf == fR && wA == bN - 2 && m.nPiece == WR && from != R && to != R) AddWeighted(m, 3);
            }
        }
    }
    if (bf == fR) {
        if (rookOnRNode && !capture && from == R) AddWeighted(m, 2);
    } else if (wfN == bf && rookOntoR && wN > bN - 3) {
        AddWeighted(m, -3);
    }
    // The fine cost grows with the files between the kings. Files 2 and 5 give 12 for a quiet
    // move, 6 for a capture, and 3 for a capture on rank 2 or higher with a white pawn below it.
    if (bN < wA + 4 || (wA <= 3 && wfA == fR)) {
        const int diff = std::abs(wfA - bf);
        if (capture)
            AddFine(m, RankOf(to) >= 2 && HasWhitePawnBelowOnFile(node.m_aSquares, F8(to), R8(to))
                           ? diff
                           : 2 * diff);
        else
            AddFine(m, 4 * diff);
    }
}

// The king between Black's pawns.
void ScoreKingAmongPawns(TChessboard& node, TMainLoopMove& m) {
    if (m.nPiece != WK) return;
    TChessboard& after = *m.pChild;
    const uint8_t to = m.pMove->m_nTo;
    const int tf = FileOf(to), tr = RankOf(to), f0 = FileOf(m.pMove->m_nFrom);
    // The king takes the middle one of three black pawns on a file. Unless Black guards one of the
    // outer two, this costs 3.
    if (node.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK) && node.m_aPieceCounts[PC_WR] > 0 &&
        IsBlackPawnKind(node.m_aSquares[to]) &&
        tr > 0 && tr < 7 && IsBlackPawnKind(after.m_aSquares[to + 8]) && IsBlackPawnKind(after.m_aSquares[to - 8]) &&
        !after.IsSquareAttackedByBlack(int8_t(tf), int8_t(tr - 1)) && !after.IsSquareAttackedByBlack(int8_t(tf), int8_t(tr + 1)))
        AddWeighted(m, 3);
    if (tf == f0 || node.m_aSquares[to] != 0 || tr < 2) return;
    // The file on the far side of the target, as seen from the king's start: from file 3 to file 4
    // it is 5. The rank test above keeps tr - 2 on the board.
    const int x = 2 * tf - f0;
    if (x < 0 || x > 7) return;
    if (IsBlackPawnKind(node.m_aSquares[SquareOf(x, tr - 1)]) && IsBlackPawnKind(node.m_aSquares[SquareOf(f0, tr)]) &&
        !node.IsSquareAttackedByBlack(int8_t(f0), int8_t(tr)) &&
        after.CanWhiteControlPawnPath(int8_t(x), 0, int8_t(x), int8_t(tr - 2)))
        AddWeighted(m, 1);
}

} // namespace

// The terms up to the promotion proof apply at every node, and a move found in several lists
// collects each of their terms. What follows needs the pawn race.
void ScoreRunawayAndRaceTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    ScoreNewRunawayPawn(f, m);
    const TChessMove& move = *m.pMove;
    if (IsListed(f.materialWinMoves, f.nMaterialWinMoves, move)) AddWeighted(m, -5);
    // A capture value of 5 with an immediate loss of 3 gives -7, so the reward grows as the net
    // gain shrinks.
    if (IsListed(f.largeGainMoves, f.nLargeGainMoves, move))
        AddWeighted(m, m.nCaptureValue - m.nBlackImmediateCapture - 9);
    if (IsListed(f.smallGainMoves, f.nSmallGainMoves, move)) AddWeighted(m, -2);
    ScorePromotionProof(node, f, m);
    if (!f.bBlackPawnRace) return;
    // With no black pawn left there are no targets to compare, so a flat reward replaces the race
    // formula.
    if (m.pChild->m_aPieceCounts[PC_BP] == 0)
        AddWeighted(m, -4);
    else
        ScoreRaceFormula(node, f, m);
    ScoreFirstRankRook(node, f, m);
    if (m.pChild->CanBlackWinWhiteOfficer()) AddWeighted(m, 5);
    ScoreKingAmongPawns(node, m);
}
