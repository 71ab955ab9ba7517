// Small exhaustive mate tests of fixed depth (three and four moves), the
// sea-snake search and the FindForcedMate generator of the running level.
// They generate every move, use no threads and share their verdicts with the
// whole search through the exact table of the temporary register.
#include "search/fixed_depth_mates.h"

#include "heuristics/cut_off_test.h"
#include "heuristics/reply_ordering.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/short_mate_tests.h"
#include "register/temporary_register.h"
#include "search/ffm_candidates.h"
#include "search/search_context.h"

namespace fixed_depth_mates {

int GenerateWhiteMoves(TChessboard& position, TChessMove* moves) {
    if (position.m_nWhiteChecker != kNoSquare) return position.GenerateWhiteCheckEvasions(moves);
    int count = 0;
    for (int s = 0; s < 64; ++s)
        if (IsWhitePiece(position.m_aSquares[s])) count += position.GenerateWhitePieceMoves(uint8_t(s), moves + count);
    return count;
}

int GenerateBlackReplies(TChessboard& position, TChessMove* moves) {
    if (position.m_nBlackChecker != kNoSquare) return position.GenerateBlackCheckEvasions(moves);
    int count = 0;
    for (int s = 0; s < 64; ++s)
        if (IsBlackPiece(position.m_aSquares[s])) count += position.GenerateBlackPieceMoves(uint8_t(s), moves + count);
    if (position.m_nMoveRestriction & MR_MODE) {
        const uint8_t king = position.BlackKingSquare();
        moves[count++] = TChessMove{king, king, 0, 0};
    }
    return count;
}

bool IsMateWithinThreePlies(TChessboard& position) {
    const uint16_t plies = position.m_shPliesLeft;
    if (plies == 0) return false;
    if (plies == 1) return position.HasMateInOne();
    if (plies <= 3) return position.IsMateInTwo();
    // The two-move test runs on a three-ply position; the copy keeps the
    // parent so that castling and en passant are judged as for the original.
    TChessboard* const copy = &position.m_pContext->m_aBoardStack[plies];
    *copy = position;
    copy->m_shPliesLeft = 3;
    return copy->IsMateInTwo();
}

} // namespace fixed_depth_mates

using namespace fixed_depth_mates;

namespace {

// The exhaustive search of IsMateInThree (depth 5) and IsMateInFour (depth 7)
// after the entry probe. A found mating move goes to *pMateMove.
bool SearchFixedDepth(TChessboard& position, uint16_t depth, TChessMove* pMateMove) {
    const uint16_t plies = position.m_shPliesLeft;
    TChessboard* const stack = position.m_pContext->m_aBoardStack;
    TChessboard* const child = &stack[plies];
    TChessboard* const grandchild = &stack[plies - 1];

    TChessMove moves[kListSize];
    const int count = GenerateWhiteMoves(position, moves);
    bool doubtful = false;
    for (int i = 0; i < count; ++i) {
        *child = position;
        child->m_pParent = &position;
        if (!child->MakeWhiteMove(moves[i])) continue;

        TChessMove replies[kListSize];
        int replyCount = GenerateBlackReplies(*child, replies);
        if (replyCount > 0) {
            replyCount = SortBlackRepliesLight<0, 0>(child, uint8_t(replyCount), replies);
            if (replyCount < 0) {
                doubtful = true;
                continue;
            }
        }
        bool mates = true;
        bool anyReply = false;
        for (int j = 0; j < replyCount && mates; ++j) {
            *grandchild = *child;
            grandchild->m_pParent = child;
            const uint8_t made = grandchild->MakeBlackMove(replies[j], false);
            if (made == 0) continue;
            if (made & 0x80) {
                mates = false;
                break;
            }
            anyReply = true;
            mates = depth == 5 ? IsMateWithinThreePlies(*grandchild) : grandchild->IsMateInThree();
        }
        // No reply at all: checkmate counts, stalemate does not.
        if (mates && !anyReply) mates = child->m_nBlackChecker != kNoSquare;
        if (mates) {
            short_mate_tests::StoreVerdict(position, depth, true);
            if (pMateMove) *pMateMove = moves[i];
            return true;
        }
    }
    // Under special heuristics a reply may refute at once only by their rules:
    // the no-mate is then kept as doubtful under the set, never as an exact
    // entry that the plain search would read.
    if (!doubtful) short_mate_tests::StoreNoMateVerdict(position, depth);
    return false;
}

// The exact table's verdict for a test of `depth` plies (the position has at
// least that many left): 1 mate, 0 no mate, 254 unknown or not probed.
uint8_t ProbeFixedDepth(TChessboard& position, uint16_t depth) {
    if (!short_mate_tests::ProbeConditionsHold(position)) return 254;
    return short_mate_tests::ProbeExactTable(position, depth);
}

} // namespace

bool TChessboard::IsMateInThree() {
    if (!m_pContext) return false;
    if (m_shPliesLeft < 5) return IsMateWithinThreePlies(*this);
    const uint8_t known = ProbeFixedDepth(*this, 5);
    if (known != 254) return known == 1;
    return SearchFixedDepth(*this, 5, nullptr);
}

bool TChessboard::IsMateInFour() {
    if (!m_pContext) return false;
    if (m_shPliesLeft < 7) return IsMateInThree();
    const uint8_t known = ProbeFixedDepth(*this, 7);
    if (known != 254) return known == 1;
    return SearchFixedDepth(*this, 7, nullptr);
}

bool TChessboard::FindMateInFour() {
    if (!m_pContext) return false;
    if (m_shPliesLeft < 7) return IsMateInThree();
    return SearchFixedDepth(*this, 7, &m_pContext->m_foundMateMove);
}

namespace fixed_depth_mates {

// Whether White's capture of the promoted piece on `square` (made in
// `child`) leaves the capturing piece safe.
bool IsPromotedPieceCaptureSafe(TChessboard& child, uint8_t square) {
    const int8_t file = int8_t(FileOf(square)), rank = int8_t(RankOf(square));
    const uint8_t blackKing = child.BlackKingSquare();
    const bool nextToKing = KingDistance(square, blackKing) <= 1;
    if (child.m_nBlackChecker == kNoSquare || child.m_nBlackChecker == square) {
        if (nextToKing && !child.IsSquareAttackedByWhite(file, rank)) return false;
        uint8_t attacker = kNoSquare;
        return child.FindUnpinnedBlackAttackerExceptKing(file, rank, &attacker) == 0;
    }
    // Another piece gives check: the king itself is the only taker to fear.
    if (!nextToKing) return true;
    const uint8_t king = child.m_aSquares[blackKing];
    child.m_aSquares[blackKing] = 0;
    const bool covered = child.IsSquareAttackedByWhiteScanning(file, rank);
    child.m_aSquares[blackKing] = king;
    return covered;
}

} // namespace fixed_depth_mates

bool TChessboard::FindSeaSnakeMate(uint8_t trackedSquare, uint8_t homeSquare) {
    if (!m_pContext) return false;
    if (HasMateInOne()) return true;
    const uint16_t plies = m_shPliesLeft;
    if (plies <= 1) return false;

    if (short_mate_tests::ProbeConditionsHold(*this)) {
        uint8_t answer;
        {
            TMoveRestrictionKeyMarker marker(*this);
            answer = m_pProblem->m_tempRegister.Lookup(plies, *this, m_nSpecialHeuristics, m_nHeuristicStateWord);
        }
        if (answer >= 1 && answer <= 127) return true;
    }
    if (FindMateIterative<7>()) return true;

    TChessMove moves[kListSize];
    int count = GenerateWhiteMoves(*this, moves);
    if (count > kMaxMoves) count = kMaxMoves; // the scorer counts in a byte
    count = ScoreAndSortWhiteMoves(uint8_t(count), moves);
    if (count == 0) return false;
    const bool promotionCase =
        m_pParent && !m_move.IsNull() && m_move.PromotionKind() != 0 && plies > 7;

    TChessboard* const stack = m_pContext->m_aBoardStack;
    TChessboard* const child = &stack[plies];
    TChessboard* const grandchild = &stack[plies - 1];
    for (int i = 0; i < count; ++i) {
        TChessMove move = moves[i];
        *child = *this;
        child->m_pParent = this;
        if (!child->MakeWhiteMove(move)) continue;

        int bonus = 0;
        if (promotionCase && move.m_nTo == m_move.m_nTo && IsPromotedPieceCaptureSafe(*child, move.m_nTo))
            bonus = 10;
        int budget = 7 + bonus;
        if (child->CanLastMovedPieceBeWon()) budget -= 4;

        TChessMove replies[kListSize];
        int replyCount = GenerateBlackReplies(*child, replies);
        if (replyCount > 0) {
            replyCount = SortBlackRepliesLight<1, 0>(child, uint8_t(replyCount), replies);
            if (replyCount < 0) continue;
        }
        bool passes = true;
        bool anyReply = false;
        for (int j = 0; j < replyCount && passes; ++j) {
            TChessMove reply = replies[j];
            *grandchild = *child;
            grandchild->m_pParent = child;
            const uint8_t made = grandchild->MakeBlackMove(reply, false);
            if (made == 0) continue;
            if (made & 0x80) {
                passes = false;
                break;
            }
            anyReply = true;
            // 255 (doubtful) is no cut-off: the reply is searched.
            if (budget > 6 && int8_t(TestSpecialHeuristicsCutOff<0>(grandchild, &reply)) > 0) {
                passes = false;
                break;
            }
            uint8_t tracked = trackedSquare;
            if (trackedSquare == kNoSquare || move.m_nTo == trackedSquare) tracked = kNoSquare; // taken
            else if (reply.m_nFrom == trackedSquare) tracked = reply.m_nTo;
            if (homeSquare != kNoSquare && tracked == homeSquare) continue; // gone home
            passes = grandchild->FindSeaSnakeMateStep(uint16_t(budget - 2), tracked, homeSquare);
        }
        if (passes && !anyReply) passes = child->m_nBlackChecker != kNoSquare;
        if (passes) return true;
    }
    return false;
}
