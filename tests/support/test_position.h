// Test scaffolding: positions set up from a FEN piece placement, with a
// search context, a problem and an optional fake last move.
#pragma once

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "board/chessboard.h"
#include "support/fen_letters.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace testing_support {

// "e4" -> 28.
inline uint8_t Sq(const char* text) { return SquareOf(text[0] - 'a', text[1] - '1'); }

inline TChessMove Mv(const char* from, const char* to, uint8_t promotion = 0) {
    return TChessMove{Sq(from), Sq(to), promotion, 0};
}

// "h1h2" -> the move from h1 to h2.
inline TChessMove Mv(const std::string& fromTo) { return Mv(fromTo.substr(0, 2).c_str(), fromTo.substr(2, 2).c_str()); }

// 28 -> "e4".
inline std::string SquareName(int s) { return {char('a' + FileOf(s)), char('1' + RankOf(s))}; }

// "e7e8q": squares and the promotion letter, for readable test failures.
inline std::string MoveText(const TChessMove& m) {
    std::string t = SquareName(m.m_nFrom) + SquareName(m.m_nTo);
    switch (m.PromotionKind()) {
    case PK_QUEEN: return t + "q";
    case PK_ROOK: return t + "r";
    case PK_BISHOP: return t + "b";
    case PK_KNIGHT: return t + "n";
    default: return t;
    }
}

// Fills the 64 squares from a FEN placement ("rnbqkbnr/pppppppp/8/..."); only
// the placement field is read.
inline void FillSquares(TChessboard& board, const std::string& fen) {
    std::memset(board.m_aSquares, 0, 64);
    int file = 0, rank = 7;
    for (char c : fen) {
        if (c == ' ') break;
        if (c == '/') {
            file = 0;
            --rank;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            uint8_t code = CodeOfFenLetter(c);
            if (!code || file > 7 || rank < 0) throw std::invalid_argument("bad FEN: " + fen);
            board.m_aSquares[SquareOf(file, rank)] = code;
            ++file;
        }
    }
}

// The squares of `fen` set up with the officer table (`listed`), and the same
// position with the table marked invalid (`scanned`), which the square scans
// then serve; false when the set-up refuses the position.
inline bool SetUpWithAndWithoutTable(const std::string& fen, TChessboard& listed,
                                     TChessboard& scanned) {
    listed = TChessboard{};
    FillSquares(listed, fen);
    if (!listed.TrySetUpFromSquares(true)) return false;
    scanned = listed;
    scanned.m_bPieceSquaresValid = 0;
    return true;
}

// A root position with its own problem and search context. The side to move
// comes from the plies left (odd: White).
class TestPosition {
public:
    TChessProblem m_problem;
    TChessboard m_parent{}; // fake parent for SetLastMove
    TChessboard m_board{};
    std::unique_ptr<TSearchContext> m_pContext;

    explicit TestPosition(const std::string& fen, int pliesLeft = 1) {
        Init(m_board, fen, pliesLeft);
        m_pContext = std::make_unique<TSearchContext>(&m_board);
        m_pContext->m_pStartBoard = &m_board; // a solver thread's position, as the problem makes it
        m_board.m_pContext = m_pContext.get();
        m_parent.m_pContext = m_pContext.get();
        m_board.SetUpFromSquares(true);
    }

    // Gives the position a parent in which `from` still held the piece that
    // now stands on `to`, so that en passant and history tests see that move.
    // `captured` is put back on `to` in the parent.
    void SetLastMove(const char* from, const char* to, uint8_t captured = 0) {
        m_parent = m_board;
        m_parent.m_aSquares[Sq(from)] = m_board.m_aSquares[Sq(to)];
        m_parent.m_aSquares[Sq(to)] = captured;
        m_parent.m_pParent = nullptr;
        m_parent.m_shPliesLeft = uint16_t(m_board.m_shPliesLeft + 1);
        m_parent.m_shPliesAtRoot = m_parent.m_shPliesLeft;
        m_parent.TrySetUpFromSquares(true);
        m_board.m_pParent = &m_parent;
        m_board.m_move = TChessMove{Sq(from), Sq(to), 0, 0};
        m_pContext->m_pRootBoard = &m_parent;
    }

    TChessboard& operator*() { return m_board; }
    TChessboard* operator->() { return &m_board; }

    // Copies `from` into its child slot and makes the move there; returns the
    // child, or nullptr when the move was refused (Black: result 0).
    TChessboard* Play(const TChessboard& from, TChessMove move, uint8_t* pBlackResult = nullptr) {
        TChessboard* child = &m_pContext->m_aBoardStack[from.m_shPliesLeft];
        *child = from;
        child->m_pParent = &from;
        if (from.IsWhiteToMove()) return child->MakeWhiteMove(move) ? child : nullptr;
        uint8_t r = child->MakeBlackMove(move, false);
        if (pBlackResult) *pBlackResult = r;
        return r ? child : nullptr;
    }

    // The same with the restricted make-move of the mate tests (White only).
    TChessboard* PlayRestricted(const TChessboard& from, TChessMove move) {
        TChessboard* child = &m_pContext->m_aBoardStack[from.m_shPliesLeft];
        *child = from;
        child->m_pParent = &from;
        return child->MakeWhiteMoveRestricted(move) ? child : nullptr;
    }

private:
    void Init(TChessboard& board, const std::string& fen, int pliesLeft) {
        std::memset(static_cast<void*>(&board), 0, sizeof(board));
        FillSquares(board, fen);
        board.m_pProblem = &m_problem;
        std::memset(board.m_aWatchedFigures, 255, 8);
        board.m_shPliesLeft = uint16_t(pliesLeft);
        board.m_shPliesAtRoot = uint16_t(pliesLeft);
        board.m_nWhiteChecker = board.m_nBlackChecker = 255;
    }
};

} // namespace testing_support
