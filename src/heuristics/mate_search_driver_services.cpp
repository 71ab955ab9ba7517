// Services of the quicker-mate drivers: a recursive mate search that follows
// one black piece to a target square, the queen promotions of a 7th-rank
// pawn, inner squares of a piece kind, the cost of a path towards the black
// king, and the mate-in-four threat.
#include <algorithm>
#include <cstdlib>

#include "board/chessboard.h"
#include "heuristics/cut_off_test.h"
#include "heuristics/reply_ordering.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/short_mate_tests.h"
#include "register/temporary_register.h"
#include "search/fixed_depth_mates.h"
#include "search/search_context.h"

using namespace fixed_depth_mates;

// Returns true when some white move leaves each legal black reply either lost within the remaining
// depth or bringing the tracked piece to the target, so true alone does not prove a mate. Cheaper
// tests go first, and the recursion runs on the position after the reply.
bool TChessboard::FindMateWithTrackedPiece(uint16_t depth, uint8_t tracked, uint8_t target) {
    if (!m_pContext) return false;
    if (HasMateInOne()) return true;
    const uint16_t plies = m_shPliesLeft;
    if (depth <= 1 || plies <= 1) return false;

    if (m_pParent && short_mate_tests::ProbeConditionsHold(*this)) {
        uint8_t answer;
        {
            TMoveRestrictionKeyMarker marker(*this);
            answer = m_pProblem->m_tempRegister.Lookup(plies, *this, m_nSpecialHeuristics, m_nHeuristicStateWord);
        }
        if (answer >= 1 && answer <= 127) return true;
    }
    // Even depths take the next lower search: depth 8 runs FindMateIterative<7>. A failure here
    // decides nothing; the move loop still runs, and it alone knows the tracked piece.
    if (depth >= 9) {
        if (FindMateIterative<9>()) return true;
    } else if (depth >= 7) {
        if (FindMateIterative<7>()) return true;
    } else if (depth >= 5) {
        if (FindMateIterative<5>()) return true;
    }

    TChessMove moves[kListSize];
    int count = GenerateWhiteMoves(*this, moves);
    if (count > kMaxMoves) count = kMaxMoves; // the scorer counts in a byte
    if (depth > 6) count = ScoreAndSortWhiteMoves(uint8_t(count), moves);
    const bool promotionCase = m_pParent && !m_move.IsNull() && m_move.PromotionKind() != 0 && depth < plies;

    TChessboard* const stack = m_pContext->m_aBoardStack;
    TChessboard* const child = &stack[plies];
    TChessboard* const grandchild = &stack[plies - 1];
    TChessMove replies[kListSize];
    for (int i = 0; i < count; ++i) {
        TChessMove move = moves[i];
        *child = *this;
        // The copy brought along this position's own parent pointer, so it must be set after the
        // copy; the same holds for the grandchild.
        child->m_pParent = this;
        if (!child->MakeWhiteMove(move)) continue;

        int extension = 0;
        if (promotionCase && move.m_nTo == m_move.m_nTo && IsPromotedPieceCaptureSafe(*child, move.m_nTo))
            extension = 6;
        // At depth 7 a plain move passes 5 on, a move whose piece can be won 7 - 4 - 2 = 1 (mate
        // in one only), and a safe capture of the promoted piece 7 + 6 - 2 = 11. The floor of 3
        // keeps budget - 2 from wrapping in the unsigned cast: depth 4 would otherwise give -2.
        const int budget = std::max(3, int(depth) + extension - 4 * int(child->CanLastMovedPieceBeWon()));

        int replyCount = GenerateBlackReplies(*child, replies);
        if (replyCount > kMaxMoves) replyCount = kMaxMoves;
        if (depth >= 5 && replyCount > 0) {
            replyCount = SortBlackRepliesLight<1, 0>(child, uint8_t(replyCount), replies);
            // A negative count from the sorter drops this white move before any reply is tried.
            if (replyCount < 0) continue;
        }
        bool passes = true, anyReply = false;
        for (int j = 0; j < replyCount && passes; ++j) {
            TChessMove reply = replies[j];
            *grandchild = *child;
            grandchild->m_pParent = child;
            const uint8_t made = grandchild->MakeBlackMove(reply, false);
            if (made == 0) continue;
            if (made == 255) {
                passes = false;
                break;
            }
            anyReply = true;
            if (budget > 6 && TestSpecialHeuristicsCutOff<0>(grandchild, nullptr) != 0) {
                passes = false;
                break;
            }
            // The tracked square belongs to this line of play, so each reply derives its own copy.
            // With the piece on 35, the reply 35 to 27 passes 27 on.
            uint8_t next = tracked;
            if (tracked == kNoSquare || move.m_nTo == tracked) next = kNoSquare; // taken
            else if (reply.m_nFrom == tracked) next = reply.m_nTo;
            // Such a reply counts as answered without a search. The range test keeps a captured
            // piece (kNoSquare) from matching when the target is no board square.
            if (target < 64 && next == target) continue; // the piece has reached its target
            passes = grandchild->FindMateWithTrackedPiece(uint16_t(budget - 2), next, target);
        }
        // With no legal reply the loop leaves passes true, so the check tells mate from stalemate.
        if (passes && (anyReply || child->m_nBlackChecker != kNoSquare)) return true;
    }
    return false;
}

// Writes at most three moves, the push and two captures, and returns their number. In check a push
// must block the line and a capture must take the checker; a checker value of 64 or more other
// than kNoSquare fits neither, so nothing is written.
uint8_t TChessboard::GenerateWhitePawnQueenPromotions(TChessMove* moves, uint8_t square) {
    if (square < 48 || square >= 56 || m_aSquares[square] != WP) return 0;
    const int file = FileOf(square);
    const uint8_t checker = m_nWhiteChecker, king = WhiteKingSquare();
    uint8_t count = 0;
    const uint8_t ahead = uint8_t(square + 8);
    if (m_aSquares[ahead] == 0 &&
        (checker == kNoSquare || (checker < 64 && IsSquareBetween(ahead, checker, king))) &&
        !DoesWhiteMoveBreakPin(square, ahead))
        moves[count++] = TChessMove{square, ahead, PK_QUEEN, 0};
    for (int side : {-1, 1}) {
        // Without the file test a pawn on 48 would "capture" on 55, at the other end of its own
        // rank.
        if (file + side < 0 || file + side > 7) continue;
        const uint8_t to = uint8_t(square + 8 + side);
        if (!IsBlackPiece(m_aSquares[to])) continue;
        if (checker != kNoSquare && checker != to) continue;
        if (DoesWhiteMoveBreakPin(square, to)) continue;
        moves[count++] = TChessMove{square, to, PK_QUEEN, 0};
    }
    return count;
}

// Adds to what the list already holds, without clearing it or storing a square twice; edge squares
// are left out.
void TChessboard::CollectInnerSquaresOfPiece(TSquareList64& list, uint8_t code) const {
    for (uint8_t s = 0; s < 64; ++s) {
        if (m_aSquares[s] != code) continue;
        const int f = FileOf(s), r = RankOf(s);
        if (f < 1 || f > 6 || r < 1 || r > 6 || list.Contains(s)) continue;
        list.Insert(s);
    }
}

// Counts the squares strictly between the two ends: 8 for a guarded black piece or a stuck pawn, 1
// for other pieces, 0 for empty squares. If the ends share no line, the walk stops at the board
// edge.
uint8_t TChessboard::GetLineObstacleCost(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) const {
    const int df = Sign(toFile - fromFile), dr = Sign(toRank - fromRank);
    int cost = 0;
    for (int f = fromFile + df, r = fromRank + dr; (f != toFile || r != toRank) && IsOnBoard(f, r); f += df, r += dr) {
        const uint8_t code = m_aSquares[SquareOf(f, r)];
        if (!code) continue;
        if (IsBlackPiece(code)) {
            cost += IsSquareAttackedByBlack(int8_t(f), int8_t(r)) ? 8 : 1;
        } else if (code == WP && r < 7 && IsBlackPiece(m_aSquares[SquareOf(f, r + 1)]) &&
                   !(f > 0 && IsBlackPiece(m_aSquares[SquareOf(f - 1, r + 1)])) &&
                   !(f < 7 && IsBlackPiece(m_aSquares[SquareOf(f + 1, r + 1)]))) {
            cost += 8; // a pawn that cannot move out of the way
        } else {
            cost += 1;
        }
    }
    return uint8_t(std::min(cost, 255));
}

// The walk starts two squares from the king, and that start square is not counted. For a king on
// e8 and the square e3 it starts at e6 and charges e5 and e4.
uint8_t TChessboard::GetPathCostFromBlackKingZone(int8_t file, int8_t rank) const {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const int dx = std::abs(file - kf), dy = std::abs(rank - kr);
    if (std::max(dx, dy) <= 2) return 0;
    if (dx <= 1) return GetLineObstacleCost(file, int8_t(kr + 2 * Sign(rank - kr)), file, rank);
    return GetLineObstacleCost(int8_t(kf + 2 * Sign(file - kf)), rank, file, rank);
}

// The square must lie within one file or rank of the king. At distance 3 nothing lies between, so
// the path is asked from 4 on, where two cheap obstacles pass and one costing 8 fails.
bool TChessboard::IsSquareNearBlackKingReachable(int8_t file, int8_t rank) const {
    const int dx = std::abs(file - m_nBlackKingFile), dy = std::abs(rank - m_nBlackKingRank);
    if (dx > 1 && dy > 1) return false;
    return std::max(dx, dy) < 4 || GetPathCostFromBlackKingZone(file, rank) < 3;
}

// Lets Black pass on a copy in the stack slot below and asks whether White then mates in four. In
// check a pass is no legal move, so the answer is false.
bool TChessboard::DoesWhiteThreatenMateInFour() {
    if (!m_pContext || m_shPliesLeft == 0 || m_shPliesLeft >= kBoardStackSize || m_nBlackChecker != kNoSquare)
        return false;
    TChessboard& pass = m_pContext->m_aBoardStack[m_shPliesLeft];
    pass = *this;
    pass.m_pParent = this;
    if (!pass.MakeBlackNullMoveIfNotInCheck()) return false;
    return pass.IsMateInFour();
}
