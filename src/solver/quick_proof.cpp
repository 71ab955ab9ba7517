// The quick proof of a root move and the search for a white move into a mate
// the temporary register already knows.
#include "solver/quick_proof.h"

#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "search/search_context.h"

namespace {

constexpr int kReplyListSize = kMaxMoves + 32;
constexpr int kPieceMoveRoom = 28; // the most moves one piece can have

bool IsDeepeningRunning(const TSearchContext& context) {
    return context.m_nDeepeningNesting != 0 && context.m_shDeepeningCutMoves != 0;
}

// Black's replies: evasions under check, else every piece's moves and, under
// a move restriction, the pass (king square to itself). -1: list overflow.
int GenerateReplies(TChessboard& position, TChessMove* moves) {
    if (position.m_nBlackChecker != kNoSquare) return position.GenerateBlackCheckEvasions(moves);
    int count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsBlackPiece(position.m_aSquares[s])) continue;
        if (count > kReplyListSize - kPieceMoveRoom) return -1;
        count += position.GenerateBlackPieceMoves(s, moves + count);
    }
    if (position.m_nMoveRestriction & MR_MODE) {
        const uint8_t king = position.BlackKingSquare();
        moves[count++] = TChessMove{king, king, 0, 0};
    }
    return count;
}

int GenerateWhiteMoves(TChessboard& position, TChessMove* moves) {
    if (position.m_nWhiteChecker != kNoSquare) return position.GenerateWhiteCheckEvasions(moves);
    int count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsWhitePiece(position.m_aSquares[s])) continue;
        if (count > kReplyListSize - kPieceMoveRoom) return -1;
        count += position.GenerateWhitePieceMoves(s, moves + count);
    }
    return count;
}

// The exact table knows a mate within the plies left.
bool IsKnownMate(TChessboard& position, uint16_t plies) {
    TMoveRestrictionKeyMarker marker(position);
    const uint8_t answer = position.m_pProblem->m_tempRegister.Lookup(plies, position, 0, 0);
    return answer >= 1 && answer <= 127;
}

// The fixed-depth tests that decide a reply when the register may not.
bool ProveReplyByShortTests(TChessboard& reply) {
    if (reply.HasMateInOne()) return true;
    if (reply.m_shPliesLeft < 2) return false;
    bool mated;
    if (reply.m_shPliesLeft <= 3) {
        mated = reply.IsMateInTwo();
    } else {
        TChessboard* const copy = &reply.m_pContext->m_aBoardStack[reply.m_shPliesLeft];
        *copy = reply;
        copy->m_shPliesLeft = 3;
        mated = copy->IsMateInTwo();
    }
    if (mated) return true;
    return reply.m_shPliesLeft >= 4 && reply.IsMateInThree();
}

} // namespace

TChessMove TChessboard::FindWhiteMoveIntoKnownMate(TChessMove* pOut) {
    TChessMove found{0, 0, 0, 0};
    if (pOut) *pOut = found;
    if (!m_pContext || !m_pProblem || m_shPliesAtRoot < 10) return found;
    if (m_shPliesLeft <= 2 && !IsDeepeningRunning(*m_pContext)) return found;
    // Below 2 plies the bound plies - 2 would wrap and accept mates of any length.
    if (m_shPliesLeft < 2 || !IsRegisterKeyEligible()) return found;

    TChessMove moves[kReplyListSize];
    const int count = GenerateWhiteMoves(*this, moves);
    TChessboard* const child = &m_pContext->m_aBoardStack[m_shPliesLeft];
    for (int i = 0; i < count; ++i) {
        *child = *this;
        child->m_pParent = this;
        TChessMove move = moves[i];
        if (!child->MakeWhiteMove(move)) continue;
        const bool matesAtOnce = child->m_nBlackChecker != kNoSquare && !child->CanBlackEscapeCheck();
        if (matesAtOnce || child->IsRegisterMate(uint16_t(m_shPliesLeft - 2)) == 1) {
            found = moves[i];
            if (pOut) *pOut = found;
            return found;
        }
    }
    return found;
}

bool QuickProveRootMove(TChessboard& child) {
    TSearchContext& context = *child.m_pContext;
    const bool reached = child.m_pProblem && child.m_pProblem->m_bReachedPositionSearch;
    TChessMove replies[kReplyListSize];
    const int count = GenerateReplies(child, replies);
    if (count < 0) return false;

    TChessboard* const reply = &context.m_aBoardStack[child.m_shPliesLeft];
    bool anyReply = false;
    for (int i = 0; i < count; ++i) {
        *reply = child;
        reply->m_pParent = &child;
        const uint8_t made = reply->MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        if (made & 0x80) return false;
        anyReply = true;

        const uint16_t plies = reply->m_shPliesLeft;
        const bool deepening = IsDeepeningRunning(context);
        bool probe = reached ? (plies > 2 || deepening) : (reply->m_shPliesAtRoot >= 10 && (plies > 2 || deepening));
        probe = probe && reply->m_pProblem && reply->IsRegisterKeyEligible();
        if (probe) {
            if (IsKnownMate(*reply, plies)) continue;
            TChessMove move;
            if (reply->FindWhiteMoveIntoKnownMate(&move).IsNull()) return false;
            continue;
        }
        if (!ProveReplyByShortTests(*reply)) return false;
    }
    // No legal reply: checkmate proves, stalemate does not.
    return anyReply || child.m_nBlackChecker != kNoSquare;
}
