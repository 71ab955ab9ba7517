// Trying one white candidate move for mate: on a copy with the restricted
// make-move, or, for a quiet rook, bishop or knight check, in place.
#include "board/single_move_mates.h"

#include "search/search_context.h"

namespace single_move_mates {

bool DoesCopiedMoveMate(TChessboard& board, TChessMove& move) {
    TChessboard& child = board.m_pContext->m_aBoardStack[board.m_shPliesLeft];
    child = board;
    child.m_pParent = &board;
    if (!child.MakeWhiteMoveRestricted(move)) return false;
    return child.m_nBlackChecker != 0xFF && !child.CanBlackEscapeCheck();
}

template <bool Store> bool MateAt(TChessboard& board, uint8_t from, uint8_t to) {
    TChessMove move{from, to, 0, 0};
    if (!DoesCopiedMoveMate(board, move)) return false;
    if constexpr (Store) board.m_pContext->m_foundMateMove = move;
    return true;
}

namespace {

// The piece about to leave `from` uncovers a white line piece onto the black
// king: walking from the king through `from`, the first piece met is a white
// rook or queen (straight) or bishop or queen (diagonal).
bool UncoversLineThrough(const TChessboard& board, uint8_t from, bool straight, bool diagonal) {
    const int df = FileOf(from) - board.m_nBlackKingFile;
    const int dr = RankOf(from) - board.m_nBlackKingRank;
    uint8_t mask;
    if (df == 0 || dr == 0) {
        if (!straight) return false;
        mask = WR;
    } else if (df == dr || df == -dr) {
        if (!diagonal) return false;
        mask = WB;
    } else {
        return false;
    }
    const uint8_t hit = board.FirstPieceOnRay(board.m_nBlackKingFile, board.m_nBlackKingRank,
                                              int8_t(Sign(df)), int8_t(Sign(dr)));
    return hit != kNoSquare && (board.m_aSquares[hit] & mask) == mask;
}

constexpr int FirstTableEntryOf(uint8_t code) {
    return code == WR ? WPS_ROOK1 : code == WB ? WPS_BISHOP1 : WPS_KNIGHT1;
}

} // namespace

template <uint8_t PieceCode, bool Store>
bool PieceCheckMate(TChessboard& board, int8_t fromFile, int8_t fromRank, int8_t toFile,
                    int8_t toRank) {
    static_assert(PieceCode == WR || PieceCode == WB || PieceCode == WN);
    const uint8_t from = SquareOf(fromFile, fromRank);
    const uint8_t to = SquareOf(toFile, toRank);
    // Under a move restriction the try goes through the restricted make-move:
    // in place, a check onto a forbidden square would count as a mate that
    // the piece taken off for the restriction might refute.
    if (board.m_aSquares[to] != 0 || (board.m_nMoveRestriction & MR_MODE) != 0)
        return MateAt<Store>(board, from, to);

    if (board.DoesWhiteMoveBreakPin(from, to)) return false;

    // Play the quiet check in place; only the squares, one table entry and
    // the checker byte change, and all of them are put back.
    uint8_t* entry = &board.m_aWhitePieceSquares[FirstTableEntryOf(PieceCode)];
    if (*entry != from) ++entry;
    const uint8_t savedEntry = *entry;
    const uint8_t savedChecker = board.m_nBlackChecker;
    board.m_aSquares[from] = 0;
    board.m_aSquares[to] = PieceCode;
    *entry = to;
    // A rook cannot uncover a rook line through its own square while
    // checking straight from the destination, nor a bishop a diagonal.
    const bool doubleCheck = UncoversLineThrough(board, from, PieceCode != WR, PieceCode != WB);
    board.m_nBlackChecker = doubleCheck ? 64 : to;
    const bool escapes = board.CanBlackEscapeCheck();
    board.m_nBlackChecker = savedChecker;
    board.m_aSquares[from] = PieceCode;
    board.m_aSquares[to] = 0;
    *entry = savedEntry;
    if (escapes) return false;
    if constexpr (Store) {
        TChessMove& found = board.m_pContext->m_foundMateMove;
        found.m_nFrom = from;
        found.m_nTo = to;
        found.m_nPromotion = 0;
    }
    return true;
}

template bool MateAt<false>(TChessboard&, uint8_t, uint8_t);
template bool MateAt<true>(TChessboard&, uint8_t, uint8_t);
template bool PieceCheckMate<WR, false>(TChessboard&, int8_t, int8_t, int8_t, int8_t);
template bool PieceCheckMate<WR, true>(TChessboard&, int8_t, int8_t, int8_t, int8_t);
template bool PieceCheckMate<WB, false>(TChessboard&, int8_t, int8_t, int8_t, int8_t);
template bool PieceCheckMate<WB, true>(TChessboard&, int8_t, int8_t, int8_t, int8_t);
template bool PieceCheckMate<WN, false>(TChessboard&, int8_t, int8_t, int8_t, int8_t);
template bool PieceCheckMate<WN, true>(TChessboard&, int8_t, int8_t, int8_t, int8_t);

} // namespace single_move_mates

using namespace single_move_mates;

bool TChessboard::IsWhiteMoveMateAt(int8_t fromFile, int8_t fromRank, int8_t toFile,
                                    int8_t toRank) {
    return MateAt<false>(*this, SquareOf(fromFile, fromRank), SquareOf(toFile, toRank));
}

bool TChessboard::IsWhiteMoveMate(uint8_t from, uint8_t to) {
    return MateAt<false>(*this, from, to);
}

bool TChessboard::IsWhiteMoveMateWithPromotion(uint8_t from, uint8_t to, uint8_t promotion) {
    TChessMove move{from, to, promotion, 0};
    return DoesCopiedMoveMate(*this, move);
}

bool TChessboard::IsCastlingMate(uint8_t kingTo) {
    TChessMove move{SquareOf(4, 0), kingTo, 0, 0};
    return DoesCopiedMoveMate(*this, move);
}

bool TChessboard::IsRookCheckMate(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) {
    return PieceCheckMate<WR, false>(*this, fromFile, fromRank, toFile, toRank);
}

bool TChessboard::IsBishopCheckMate(int8_t fromFile, int8_t fromRank, int8_t toFile,
                                    int8_t toRank) {
    return PieceCheckMate<WB, false>(*this, fromFile, fromRank, toFile, toRank);
}

bool TChessboard::IsKnightCheckMate(int8_t fromFile, int8_t fromRank, int8_t toFile,
                                    int8_t toRank) {
    return PieceCheckMate<WN, false>(*this, fromFile, fromRank, toFile, toRank);
}
