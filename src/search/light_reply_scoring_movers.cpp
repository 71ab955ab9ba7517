// Light reply scoring, second group: the approach to the own king,
// promotions, the terms of the moving piece, White's lone queen, the
// leading pawn, a lost safe promotion and the closing terms.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "heuristics/forced_promotion.h"
#include "problem/chess_problem.h"
#include "search/board_scans.h"
#include "search/light_promotion_tests.h"
#include "search/light_reply_scoring.h"
#include "search/reply_ordering_common.h"
#include "search/reply_services.h"

namespace light_reply {

using namespace reply_ordering;
using namespace light_promotion;

namespace {

// Scans upwards from a1 and stops at the first match, so with several pieces of one code the
// lowest square wins. kNoSquare means none, and the caller has to test for it before using the
// result as an index.
uint8_t FindPiece(const TChessboard& b, uint8_t code) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == code) return s;
    return kNoSquare;
}

bool IsAttackedByWhite(const TChessboard& b, uint8_t s) {
    return b.IsSquareAttackedByWhite(int8_t(FileOf(s)), int8_t(RankOf(s)));
}
bool IsAttackedByBlack(const TChessboard& b, uint8_t s) {
    return b.IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)));
}

int MinEdge(uint8_t s) { return std::min(kEdgeDistance[FileOf(s)], kEdgeDistance[RankOf(s)]); }
// Takes the worse of the two axes: a square that is central by file but far out by rank still
// counts as far out.
int Ring(uint8_t s) { return std::max(kCentreDistance[FileOf(s)], kCentreDistance[RankOf(s)]); }
bool IsOnEdge(uint8_t s) { return MinEdge(s) == 0; }

// Slider squares near the king of `from` in the node minus those of `to`
// in the child; the node's counts are cached per pass.
void ScoreSliderZones(TReply& r) {
    TPassFacts& f = r.facts;
    const bool both = f.m_nWhiteLinePieces >= 3;
    // 255 marks a count not made yet. The key is the departure square alone, so replies from the
    // same square share one count; the child's count depends on the whole reply and is made
    // afresh.
    if (f.m_aWhiteKingZone[r.from] == 255)
        f.m_aWhiteKingZone[r.from] = TChessboard::ListSliderSquaresNearKing(r.node, r.node.WhiteKingSquare(), r.from);
    // Positive when the reply leaves fewer such squares: 5 before and 2 after give +3, which
    // raises b by 3.
    int s = int(f.m_aWhiteKingZone[r.from]) -
            TChessboard::ListSliderSquaresNearKing(r.child, r.child.WhiteKingSquare(), r.to);
    // With three or more white line pieces the same difference around the black king is added to
    // the sum.
    if (both) {
        if (f.m_aBlackKingZone[r.from] == 255)
            f.m_aBlackKingZone[r.from] =
                TChessboard::ListSliderSquaresNearKing(r.node, r.node.BlackKingSquare(), r.from);
        s += int(f.m_aBlackKingZone[r.from]) -
             TChessboard::ListSliderSquaresNearKing(r.child, r.child.BlackKingSquare(), r.to);
    }
    r.b += s;
}

// The promotion terms; returns the code of the short mate probe that ends
// the node, else 0.
int ScorePromotion(TReply& r) {
    const TChessboard& node = r.node;
    const TSpecialHeuristics set = node.m_nSpecialHeuristics;
    const int whiteOfficers = r.facts.m_nWhiteOfficers;
    // Taken off for any promotion, whatever the piece. A queen with flag 0x2 set and 19 plies left
    // then ends at a -6 and b -4 before the special settings are looked at.
    r.b -= 2;
    if (r.promotion == PK_QUEEN) {
        r.a -= 4;
        if ((node.m_shSearchFlags & 0x2) || whiteOfficers <= 1) r.a -= 2;
        if (node.m_shPliesLeft >= 19) r.b -= 2;
        if (set & (SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE)) {
            r.a -= 1;
            if (whiteOfficers <= 2) r.a -= 2;
        }
        if (set & SH_SAVEQUEEN_ROOK) r.a -= 7;
    } else {
        // A minor promotion is weighed by the value class of the new piece. Of the settings tested
        // for a queen, just the figure one counts here, and it goes to b instead of a.
        r.a -= ValueClass(node, r.promotion);
        if (set & SH_DONTLETPROMOTEDFIGUREMOVE) r.b -= 2;
    }
    if (r.check && node.m_shPliesLeft >= 13 && r.child.CountWhiteKingFlightSquares() <= 2) {
        if (r.facts.m_bFullCutOff && node.m_nRootKind < 2) {
            // First and last bound are both 2, so the probe makes a single pass, and it answers 0
            // at once if the child has a mate in one. A nonzero code leaves before the 2 below is
            // taken off, and the caller then drops all remaining terms.
            const uint8_t code = reply_services::FindShortestMateInRange(r.child, 2, 2, true);
            if (code != 0) return code;
        }
        r.b -= 2;
    }
    return 0;
}

void ScoreKingMove(TReply& r) {
    const TChessboard& node = r.node;
    const TChessboard& child = r.child;
    TPassFacts& f = r.facts;
    const uint16_t flags = node.m_shSearchFlags;
    ++f.m_nKingMoves;
    if (node.m_shStateFlags & 0x800)
        r.a += PawnDistanceTerm(child, f.m_nLastPawnFile, f.m_nLastPawnRank, f.m_nLastPawnDistance);
    // The two edge settings exclude each other here: with both set, the first decides and the
    // second is not tested.
    if (node.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE)) {
        if (child.BlackKingEdgeDistance() != 0)
            r.b -= 4 + kEdgeDistance[FileOf(r.from)] + kEdgeDistance[RankOf(r.from)];
    } else if (node.HasSpecialHeuristic(SH_KEEPKINGWITHINEXTEDGE)) {
        if (MinEdge(r.to) > MinEdge(r.from)) r.b -= 2 + kEdgeDistance[FileOf(r.from)] + kEdgeDistance[RankOf(r.from)];
    }
    const uint8_t* pc = node.m_aPieceCounts;
    // Against a single white pawn without rook or queen, the race to that pawn replaces the edge
    // terms below; this block returns even when it changed nothing.
    if ((flags & 0x400) && pc[PC_WP] == 1 && pc[PC_WR] == 0 && pc[PC_WQ] == 0) {
        const uint8_t w = FindPiece(node, WP);
        // The king takes the last pawn. It counts 3 when White keeps at most one bishop or knight,
        // otherwise 1.
        if (r.to == w) {
            r.a -= pc[PC_WB] + pc[PC_WN] <= 1 ? 3 : 1;
        } else if (w < 56) {
            // The bound w < 56 keeps this square on the board.
            const int front = w + 8;
            auto distance = [front](int s) {
                // Weighs the longer axis double, so squares at equal king distance still differ.
                // Going from (3,1) to (2,1) away from the front square changes 7 to 5 and lowers b
                // by 2.
                const int dx = std::abs(FileOf(s) - FileOf(front)), dy = std::abs(RankOf(s) - RankOf(front));
                return 2 * std::max(dx, dy) + std::min(dx, dy);
            };
            r.b += distance(r.to) - distance(r.from);
        }
        return;
    }
    // The change of edge class caused by this move; the node's class comes from the shared facts.
    int g = KingEdgeClass(child, flags) - f.m_nKingEdgeClass;
    if (!(flags & 0x8) && (flags & 0x2)) {
        if (g == 0) {
            // The class is unchanged and the king still stands on the edge: rewarded while White
            // has fewer than two rooks and queens together.
            if (child.BlackKingEdgeDistance() == 0 && pc[PC_WR] + pc[PC_WQ] < 2) r.a -= 2;
        } else {
            // The integer division leaves changes smaller than 4 alone and widens larger ones by
            // 8: 3 stays 3, 5 becomes 13, -4 becomes -12.
            g += 8 * Sign(g / 4);
            // A capture of value class 2 or more cancels a worsening, but an improvement is kept.
            if (g > 0 && ValueClass(node, r.captured) >= 2) g = 0;
        }
    }
    // With this setting, a king that ends off the edge without improving its class gets no term at
    // all; a negative g still passes through.
    if (node.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED) && g >= 0 && !IsOnEdge(r.to)) return;
    r.b += g;
}

void ScoreBishopMove(TReply& r) {
    const TChessboard& node = r.node;
    // The key diagonal is a setting of the problem (none outside one).
    if (node.HasSpecialHeuristic(SH_KEYDIAGONAL) && node.m_pProblem &&
        AreSquaresOnSameDiagonal(r.to, node.m_pProblem->m_shKeyDiagonal))
        r.a -= 3;
    if (node.m_shSearchFlags & 0x10) {
        if (r.captured) {
            r.a -= 2;
        } else {
            const uint8_t w = FindWhitePieceOnDiagonals(r.child, r.to);
            // Counts a white piece newly met on the diagonals. If the bishop already saw one from
            // its old square, nothing is given, so shuffling between such squares earns no reward.
            if (w != kNoSquare && FindWhitePieceOnDiagonals(node, r.from) == kNoSquare) {
                r.a -= 1;
                // A pawn with an occupied square in front of it cannot step away, which adds 2
                // more. The bound on w keeps w + 8 inside the board.
                if (node.m_aSquares[w] == WP && w < 56 && node.m_aSquares[w + 8] != 0) r.a -= 2;
            }
        }
    }
    // A white knight in a corner has two exits a bishop can shut.
    if (node.m_aPieceCounts[PC_WN] == 0) return;
    struct TCorner {
        uint8_t knight, exit1, exit2;
    };
    // The exit fields hold the ends of the diagonal that runs through both jump squares, not the
    // jump squares themselves. A knight on a1 (0) can go to c2 (10) or b3 (17); a bishop on d1 (3)
    // or a4 (24) looks along d1-c2-b3-a4 and covers both.
    static constexpr TCorner kCorners[4] = {{0, 3, 24}, {7, 4, 31}, {56, 32, 59}, {63, 60, 39}};
    // Sized for the whole board, so the scan below cannot overrun it.
    uint8_t knights[64];
    int n = 0;
    // The piece list is read for at most two knights, and each entry is checked against the board
    // before use. Without a valid list, all squares are scanned.
    if (node.m_bPieceSquaresValid) {
        for (int k = 0; k < std::min<int>(node.m_aPieceCounts[PC_WN], 2); ++k) {
            const uint8_t s = node.m_aWhitePieceSquares[WPS_KNIGHT1 + k];
            if (s < 64 && node.m_aSquares[s] == WN) knights[n++] = s;
        }
    } else {
        for (uint8_t s = 0; s < 64; ++s)
            if (node.m_aSquares[s] == WN) knights[n++] = s;
    }
    for (int i = 0; i < n; ++i)
        for (const TCorner& c : kCorners) {
            if (knights[i] != c.knight) continue;
            // Arriving and leaving cancel out: a bishop going from one end of the diagonal to the
            // other nets 0.
            if (r.to == c.exit1 || r.to == c.exit2) r.a -= 2;
            if (r.from == c.exit1 || r.from == c.exit2) r.a += 2;
        }
}

void ScoreKnightMove(TReply& r) {
    const TChessboard& node = r.node;
    const uint8_t king = node.BlackKingSquare();
    // Quiet moves and pawn captures without check are judged by placement; for bigger captures and
    // checks, placement is ignored.
    if (r.captured <= PK_PAWN && !r.check) {
        r.b += Ring(r.to) - Ring(r.from);
        // The halving truncates towards zero, so one step nearer to the own king gives 0 and two
        // steps nearer give -1.
        if (node.m_shSearchFlags & 0x2) r.b += (KingDistance(r.to, king) - KingDistance(r.from, king)) / 2;
    }
    // With few white officers against at least two black ones, each white bishop, rook or queen
    // the knight now attacks takes 1 off b. A fork of rook and queen thus gives -2; white knights
    // are not counted.
    if (r.facts.m_nWhiteOfficers <= 2 && r.facts.m_nBlackOfficers >= 2) {
        for (const auto& st : kKnightJumpsClockwise) {
            const int f = FileOf(r.to) + st[0], rk = RankOf(r.to) + st[1];
            if (!IsOnBoard(f, rk)) continue;
            const uint8_t code = r.child.m_aSquares[SquareOf(f, rk)];
            if (code == WB || code == WR || code == WQ) r.b -= 1;
        }
    }
}

void ScoreRookMove(TReply& r) {
    const TChessboard& node = r.node;
    if (node.m_shSearchFlags & 0x2) {
        const uint8_t king = node.BlackKingSquare();
        // Distances above 3 are treated as 3 and just the direction counts: 5 to 4 gives 0, 4 to 2
        // gives -1. With flag 0x2 this is the rook's whole mover term.
        r.a += Sign(std::min(KingDistance(r.to, king), 3) - std::min(KingDistance(r.from, king), 3));
        return;
    }
    // The key line is a setting of the problem (none outside one).
    if (node.HasSpecialHeuristic(SH_KEYLINE) && node.m_pProblem &&
        FileOf(r.to) == node.m_pProblem->m_nHeuristicParamByte) {
        r.a -= 3;
        return;
    }
    // A quarter of the gain in free line squares, truncated: 3 to 11 squares lowers b by 2, while
    // a gain of 3 changes nothing.
    r.b -= (CountFreeLineSquares(r.child, r.to) - CountFreeLineSquares(node, r.from)) / 4;
    const uint8_t whiteKing = node.WhiteKingSquare();
    // Leaving and entering a line with the white king offset each other, so a rook that stays on
    // such a line nets 0.
    if (AreOnFileOrRank(r.from, whiteKing)) r.b += 1;
    if (AreOnFileOrRank(r.to, whiteKing)) r.b -= 1;
    if (reply_services::DoesLineHitUndefendedWhiteMinor(r.child, r.to)) r.b -= 1;
    if (node.m_aPieceCounts[PC_BQ] != 0) ScoreSliderZones(r);
}

void ScoreQueenMove(TReply& r) {
    // Mobility before is read from the node and mobility after from the child, because the queen
    // stands on the given square in just one of them.
    const int mf = CountFreeDiagonalSquares(r.node, r.from) + CountFreeLineSquares(r.node, r.from);
    const int mt = CountFreeDiagonalSquares(r.child, r.to) + CountFreeLineSquares(r.child, r.to);
    // A cramped queen gains faster: 3 to 11 squares is 8/4 = 2, but 4 to 12 is 8/6 = 1. The
    // quotient goes to b when the queen was and stays mobile (both above 10), otherwise to a. A
    // small gain that rounds to 0 can still earn 1: 1 to 4 squares is more than double from under
    // 5.
    const int q = (mt - mf) / (mf <= 3 ? 4 : 6);
    if (q != 0) {
        if (mt > 10 && mf > 10) r.b -= q;
        else r.a -= q;
    } else if (mt > 2 * mf && mf < 5) {
        r.a -= 1;
    }
    ScoreSliderZones(r);
}

void ScorePawnMove(TReply& r) {
    TChessboard& node = r.node;
    TChessboard& child = r.child;
    const TPassFacts& f = r.facts;
    const int file = FileOf(r.to), rank = RankOf(r.to);
    const bool flag2 = (node.m_shSearchFlags & 0x2) != 0;
    // Black pawns move towards lower squares, one rank being 8, so a difference of 16 is the
    // double step.
    const bool doubleStep = r.from - r.to == 16;
    // The rank index equals the single steps left to promotion. The pawn needs that many black
    // moves plus one more within the remaining plies: on index 2 it takes 6 plies or more. Pawns
    // that have just promoted (rank 0) are left out.
    if (rank + 1 <= child.m_shPliesLeft / 2 && rank != 0) {
        bool blocked = false;
        // Looks down the file to the promotion square. White pieces and black pawns block it; a
        // black officer does not.
        for (int k = rank - 1; k >= 0 && !blocked; --k) {
            const uint8_t code = child.m_aSquares[SquareOf(file, k)];
            blocked = IsWhitePiece(code) || IsBlackPawnKind(code);
        }
        if (blocked) {
            if (f.m_nBlackOfficers + f.m_nWhiteOfficers < 3) r.b += 4;
        } else if (flag2) {
            r.a -= 1;
            if (doubleStep) r.b -= 1;
            if (rank == 1) r.b -= 2;
        } else {
            r.b -= rank <= 2 ? 2 : 1;
            const uint8_t below = uint8_t(r.to - 8);
            if (rank == 1 && node.m_aSquares[below] == 0) {
                // Tests whether White can stop the pawn one step before promotion. stopA means
                // that the pawn's square is attacked by White and not defended by Black.
                const bool wa = IsAttackedByWhite(child, r.to);
                const bool stopA = wa && !IsAttackedByBlack(child, r.to);
                bool wp = false, stopB = false;
                if (!stopA) {
                    // The same question for the promotion square, with the pawn's own square
                    // treated as empty, since lines through it open once the pawn steps on. It is
                    // skipped when stopA has already settled the matter.
                    wp = child.IsSquareAttackedByWhiteWithSquareEmptied(int8_t(file), 0, r.to);
                    stopB = wp && !child.IsSquareAttackedByBlackWithSquareEmptied(int8_t(file), 0, r.to);
                }
                if (!stopA && !stopB) {
                    // Nothing stops the pawn: worth 6, or 3 if Black already has a queen. One
                    // point is given back when White attacks either square even though Black
                    // defends it.
                    r.b -= node.m_aPieceCounts[PC_BQ] != 0 ? 3 : 6;
                    if (wa || wp) r.b += 1;
                }
            }
        }
    }
    const uint8_t king = node.BlackKingSquare();
    // The pawn leaves the king's neighbourhood and White does not attack the square it left, so
    // the king gains room. This counts double when the king had no flight square in the node.
    if (KingDistance(r.from, king) == 1 && KingDistance(r.to, king) > 1 && !IsAttackedByWhite(child, r.from)) {
        r.a -= 1;
        if (!node.HasFlightSquareFrom(node.m_nBlackKingFile, node.m_nBlackKingRank)) r.a -= 1;
    }
    if (doubleStep && IsDirectRepetitionMode(node, f.m_bFullCutOff)) r.b += 2;
    // Equal file and rank index means the diagonal from a1 to h8, for example d4 (3,3).
    if ((node.m_shSearchFlags & 0x200) && file == rank) r.a -= 1;
    // (the node's last move: a start position has none)
    if (node.m_pParent && node.m_aSquares[node.m_move.m_nTo] == WK && f.m_nWhiteOfficers >= 3 &&
        f.m_nBlackOfficers >= 3)
        r.b += 1;
}

// A black piece that sits on a line with its own king and is pinned there
// does not attack (a pin along the line to the queen does).
bool IsMoverPinned(const TReply& r, uint8_t queen) {
    const TChessboard& child = r.child;
    const uint8_t k = child.BlackKingSquare();
    if (!AreAligned(r.to, k)) return false;
    // With the full cut-off test, a mover on the board's edge counts as pinned only if the king
    // stands on that same edge; otherwise the pin test is skipped.
    if (r.facts.m_bFullCutOff && IsOnEdge(r.to)) {
        const bool edgeFile = FileOf(r.to) == FileOf(k) && (FileOf(k) == 0 || FileOf(k) == 7);
        const bool edgeRank = RankOf(r.to) == RankOf(k) && (RankOf(k) == 0 || RankOf(k) == 7);
        if (child.BlackKingEdgeDistance() != 0 || (!edgeFile && !edgeRank)) return false;
    }
    const int ft = FileOf(r.to), rt = RankOf(r.to);
    // The cross product is equal when mover, queen and king lie on one line. With a rook on d5, a
    // queen on d1 and a king on d8 both sides are 0: the rook may still take along the file, so it
    // is not treated as pinned.
    if ((ft - FileOf(queen)) * (rt - RankOf(k)) == (rt - RankOf(queen)) * (ft - FileOf(k))) return false;
    return child.IsPinLineToBlackKing(int8_t(ft), int8_t(rt));
}

void ScoreQueenAttack(TReply& r, uint8_t q) {
    TChessboard& child = r.child;
    // Read from the child, so a promoted pawn is judged as the piece it became.
    const uint8_t mover = child.m_aSquares[r.to];
    const bool flag2 = (r.node.m_shSearchFlags & 0x2) != 0;
    const int officers = WhiteOfficers(child);
    if (mover == BR || mover == BB) {
        const bool onLine = mover == BR ? AreOnFileOrRank(r.to, q) : AreOnDiagonal(r.to, q);
        if (!onLine || !child.IsLineBetweenEmpty(r.to, q) || IsMoverPinned(r, q)) return;
        // True when the departure square, the arrival square and the queen share one line, so the
        // piece was already aimed at her before the move.
        bool already;
        if (mover == BR)
            already = (FileOf(r.from) == FileOf(q) && FileOf(r.to) == FileOf(q)) ||
                      (RankOf(r.from) == RankOf(q) && RankOf(r.to) == RankOf(q));
        else
            already = AreOnDiagonal(r.from, q) && AreOnDiagonal(r.from, r.to) &&
                      (FileOf(r.from) - FileOf(q)) * (RankOf(r.to) - RankOf(q)) ==
                          (RankOf(r.from) - RankOf(q)) * (FileOf(r.to) - FileOf(q));
        if (already) {
            if (!r.captured) return; // a quiet slide along the line
            // A capture between the old square and the queen removes a piece that shielded her and
            // scores like a new attack; a capture elsewhere on the line gets half.
            r.b -= IsSquareBetween(r.to, r.from, q) ? (flag2 ? 4 : 2) : (flag2 ? 2 : 1);
        } else {
            r.b -= flag2 ? 4 : 2;
        }
        if (r.check) r.a -= officers <= 2 ? 3 : 2;
        return;
    }
    // A black pawn attacks the rank below it: against a queen on d4 it has to stand on c5 or e5.
    const bool knight = mover == BN && IsKnightJump(r.to, q);
    const bool pawn = IsBlackPawnKind(mover) && RankOf(r.to) == RankOf(q) + 1 &&
                      std::abs(FileOf(r.to) - FileOf(q)) == 1;
    if ((!knight && !pawn) || IsMoverPinned(r, q)) return;
    // The attack term is for a new threat, so it is skipped when Black could already take the
    // queen in the node. The check term that follows applies either way.
    if (!CanBlackTakeOn(r.node, q)) {
        if (flag2) r.a -= 1;
        else r.b -= 2;
    }
    if (r.check) r.a -= (knight ? 3 : 2) + (officers < 3 ? 1 : 0);
}

// The reply opened a line onto White's queen, which has nowhere to go and
// little help: lowered unless a pawn compensates.
void ScoreTrappedQueen(TReply& r, uint8_t q) {
    TChessboard& child = r.child;
    // The first of several conditions that must all hold: the vacated square has a clear line to
    // the queen. After it come White's few helpers, a line really opened by this move, and no
    // escape for the queen.
    if (!AreAligned(r.from, q) || !child.IsLineBetweenEmpty(r.from, q)) return;
    if (child.m_aPieceCounts[PC_WR] != 0 || child.m_aPieceCounts[PC_WB] + child.m_aPieceCounts[PC_WN] > 1) return;
    if (child.TestLineOpenedByLastMove(int8_t(FileOf(q)), int8_t(RankOf(q))) == kNoSquare) return;
    if (child.CanWhiteQueenEscapeFromSquare(q)) return;
    bool compensation;
    // An odd number of plies left means White is to move, so a promotion White can force from here
    // counts as compensation.
    if (child.m_shPliesLeft & 1) {
        compensation = forced_promotion::CanWhiteToMoveForcePromotion(
            child, FindSafeWhitePromotion(child, false, PromotionBacking(r.facts)) != 0,
            r.facts.m_bFullCutOff ? forced_promotion::kLightFullCutOffRule : forced_promotion::kLightOrderingRule);
    } else {
        compensation = child.CanWhiteForcePromotion(); // every black move leaves one
    }
    if (!compensation) r.a -= 7;
}

void ScoreLoneQueen(TReply& r) {
    TChessboard& child = r.child;
    if (child.m_aPieceCounts[PC_WQ] != 1) return;
    uint8_t q = kNoSquare;
    // The listed square is used when the list is valid and the board confirms a queen there;
    // otherwise the board is scanned.
    if (child.m_bPieceSquaresValid && child.m_aWhitePieceSquares[WPS_QUEEN] < 64 &&
        child.m_aSquares[child.m_aWhitePieceSquares[WPS_QUEEN]] == WQ)
        q = child.m_aWhitePieceSquares[WPS_QUEEN];
    else
        q = FindPiece(child, WQ);
    if (q == kNoSquare) return; // no white queen
    // The two terms are independent: an early return in the first does not keep the second from
    // running.
    ScoreQueenAttack(r, q);
    ScoreTrappedQueen(r, q);
}

void ScoreLeadingPawn(TReply& r) {
    const TChessboard& node = r.node;
    TChessboard& child = r.child;
    const TPassFacts& f = r.facts;
    const uint8_t l = f.m_nLeadingPawn;
    // A value of 56 or more has no square in front of it, so this test also protects l + 8.
    if (!(node.m_shSearchFlags & 0x8) || l >= 56) return;
    if (child.m_aSquares[l] == WP) {
        const uint8_t front = uint8_t(l + 8);
        int c = 0;
        // A king or knight is rewarded for each step it comes nearer to the square in front of the
        // pawn.
        if (r.piece == BK || r.piece == BN) c = KingDistance(r.to, front) - KingDistance(r.from, front);
        const bool a = IsAttackedByBlack(child, l);
        // The pawn is lifted so that a black slider behind it can see the square in front. It must
        // be put back before anything else reads the child, so no return may be placed in between.
        child.m_aSquares[l] = 0;
        bool b = child.IsSquareAttackedByBlackExceptKing(int8_t(FileOf(front)), int8_t(RankOf(front)));
        child.m_aSquares[l] = WP;
        // A black king beside the square in front holds it; the instances with
        // the full cut-off test count a king standing on that square as well.
        const int reach = KingDistance(child.BlackKingSquare(), front);
        // The attack test left out the black king, so his guard is added here. It is void when
        // White is not in check, the white king escorts the pawn, and either the front was not
        // attacked before or the king himself moved.
        if (!b && (reach == 1 || (reach == 0 && f.m_bFullCutOff)))
            b = !((!f.m_bLeadingFrontAttacked || r.piece == BK) && child.m_nWhiteChecker == kNoSquare &&
                  child.DoesWhiteKingEscortPawn(int8_t(FileOf(l)), int8_t(RankOf(l))));
        // The square in front weighs twice as much as the pawn itself. Newly guarding the front
        // gives 4 * -2 = -8, attacking the pawn as well makes it -12, and giving up an attack on
        // the pawn alone costs 4.
        c += 4 * (2 * (int(f.m_bLeadingFrontAttacked) - int(b)) - int(a) + int(f.m_bLeadingPawnAttacked));
        // A gain is dropped if White can capture the piece that moved. It stays when the sole
        // attacker is the white king and Black defends the square, since the king may not take
        // there.
        if (c < 0) {
            uint8_t attackers[32];
            const uint8_t n = child.ListWhiteAttackersWithXRays(int8_t(FileOf(r.to)), int8_t(RankOf(r.to)), attackers);
            uint8_t defender[2];
            if (n > 0 && !(n == 1 &&
                           child.FindBlackAttacker(int8_t(FileOf(r.to)), int8_t(RankOf(r.to)), defender) != 0 &&
                           KingDistance(node.WhiteKingSquare(), r.to) == 1))
                c = 0;
        }
        r.b += c;
        return;
    }
    // The pawn has been captured. White's last pawn counts 10; one on the seventh rank counts 5,
    // unless the capturer came from its promotion square and White attacks the capture square.
    if (node.m_aPieceCounts[PC_WP] == 1) {
        r.a -= 10;
    } else if (RankOf(l) == 6 && !(r.from == l + 8 && IsAttackedByWhite(child, l))) {
        r.a -= 5;
    }
}

// White had a safe promotion before the reply and has none after it.
void ScoreLostPromotion(TReply& r) {
    const TChessboard& node = r.node;
    TChessboard& child = r.child;
    // Zero can stand for no pawn because a white pawn never stands on a1.
    const uint8_t p = r.facts.m_nPromotablePawn;
    if (p == 0 || FindSafeWhitePromotion(child, false, PromotionBacking(r.facts)) != 0) return;
    bool resource = false;
    const uint8_t checker = child.m_nWhiteChecker;
    // The promotion may be merely delayed by a check: the pawn still stands, its path is free, and
    // White can answer on the checker's square. The bound on checker comes before its use as a
    // square.
    if (r.to != p && child.m_aSquares[p + 8] == 0 && !IsPromotionPinned(child, p, uint8_t(p + 8)) && checker < 64 &&
        WhiteCanAnswerOn(r, checker))
        resource = FindSafeWhitePromotionPastCheck(child, PromotionBacking(r.facts));
    if (resource) return;
    uint8_t guards[64];
    const int8_t file = int8_t(FileOf(p));
    const uint8_t n = KingDistance(node.WhiteKingSquare(), SquareOf(file, 7)) == 1
                          ? child.ListPinnedBlackGuardsOfPromotionSquare(file, guards, p)
                          : child.ListBlackGuardsOfPromotionSquare(file, guards, p);
    // If one black guard alone holds the promotion square and White can deal with it there, the
    // promotion is not lost. The mask keeps the square number from the guard entry.
    if (n == 1 && WhiteCanAnswerOn(r, uint8_t(guards[0] & 0x3F))) return;
    const int officers = r.facts.m_nWhiteOfficers;
    const TSpecialHeuristics set = node.m_nSpecialHeuristics;
    // On a, these amounts match those for a queen promotion in ScorePromotion, so preventing
    // White's queen weighs like gaining one. With flag 0x2, a figure setting, one officer and no
    // white queen the sum is 6 + 3 + 1 + 1 = 11.
    r.a -= ((node.m_shSearchFlags & 0x2) || officers <= 1) ? 6 : 4;
    if (node.m_shPliesLeft >= 19) r.b -= 2;
    if (set & (SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE)) {
        r.a -= 1;
        if (officers <= 2) r.a -= 2;
    }
    if (set & SH_SAVEQUEEN_ROOK) r.a -= 7;
    r.a -= 1;
    if (child.m_aPieceCounts[PC_WQ] == 0) r.a -= 1;
}

void ScoreRootKindTwo(TReply& r) {
    TChessboard& node = r.node;
    TChessboard& child = r.child;
    // The child's counts are taken after the capture, so this is the loss of White's last heavy
    // piece.
    if ((r.captured & PK_ROOK) && child.m_aPieceCounts[PC_WR] == 0 && child.m_aPieceCounts[PC_WQ] == 0) r.a -= 2;
    if (r.check) {
        int men = 0;
        for (uint8_t code : node.m_aSquares) men += code != 0;
        if (men > 7) {
            const uint8_t checker = child.m_nWhiteChecker, king = child.WhiteKingSquare();
            const int8_t tf = int8_t(FileOf(r.to)), tr = int8_t(RankOf(r.to));
            bool answered;
            // If the moved piece gives the check, any white capture of it is an answer. If another
            // piece checks, just the king taking the moved piece counts, tested with his own
            // square emptied so that a line through him still guards the target.
            if (checker == r.to)
                answered = CanWhiteTakeOn(child, r.to);
            else if (checker < 64)
                answered = KingDistance(king, r.to) == 1 && !child.IsSquareAttackedByBlackWithSquareEmptied(tf, tr, king);
            else
                answered = KingDistance(king, r.to) == 1 && !child.IsSquareAttackedByBlack(tf, tr) &&
                           !child.IsSquareAttackedByBlackWithSquareEmptied(tf, tr, king);
            if (!answered) r.b -= 6;
        }
    }
    if (r.facts.m_bLoneHeavyEnPrise && IsBlackPawnKind(r.piece) && r.to <= 15 &&
        !(r.captured & PK_ROOK))
        r.a += 1;
}

} // namespace

// Adds its terms to the reply's running scores. A nonzero result is the probe's code from
// ScorePromotion: the node is decided, and the scores are then incomplete.
int ScorePromotionsMoversAndPawns(TReply& r) {
    const TChessboard& node = r.node;
    const uint8_t king = node.BlackKingSquare();
    // A piece quietly placed beside its own king takes room from him and costs 1.
    if (r.piece != BK && !r.captured && KingDistance(r.to, king) <= 1 && KingDistance(r.from, king) > 1) r.b += 1;
    if (r.promotion != 0) {
        const int code = ScorePromotion(r);
        if (code != 0) return code;
    }
    switch (r.piece) {
    case BK: ScoreKingMove(r); break;
    case BB: ScoreBishopMove(r); break;
    case BN: ScoreKnightMove(r); break;
    case BR: ScoreRookMove(r); break;
    case BQ:
        // Captures by the queen get no mobility term; the general terms below still apply to them.
        if (!r.captured) ScoreQueenMove(r);
        break;
    case BP: ScorePawnMove(r); break;
    default: break;
    }
    ScoreLoneQueen(r);
    ScoreLeadingPawn(r);
    ScoreLostPromotion(r);
    const TSpecialHeuristics set = node.m_nSpecialHeuristics;
    // A reply that vacates a square one step further inward than the king, right beside him, earns
    // 1: king on the edge and square at distance 1, or with the other setting 1 and 2.
    if ((set & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE)) &&
        KingDistance(r.from, r.child.BlackKingSquare()) == 1) {
        const int edge = MinEdge(r.from), bits = node.BlackKingEdgeDistance();
        if ((set & SH_KEEPKINGONTHEEDGE) ? (bits == 0 && edge == 1) : (bits == 1 && edge == 2)) r.a -= 1;
    }
    if (node.m_nRootKind == 2) ScoreRootKindTwo(r);
    return 0;
}

} // namespace light_reply
