// A root position with a search context of its own, for reading a position
// aside from any solve (its set-up code asks the context).
#pragma once

#include <cstring>
#include <memory>

#include "board/chessboard.h"
#include "search/search_context.h"

struct TScratchBoard {
    TScratchBoard() {
        std::memset(static_cast<void*>(&board), 0, sizeof(board));
        std::memset(board.m_aWatchedFigures, 255, sizeof(board.m_aWatchedFigures));
        board.m_nRootKind = 1;
        board.m_nWhiteChecker = board.m_nBlackChecker = 255;
        context = std::make_unique<TSearchContext>(&board);
        context->m_pStartBoard = &board;
        context->m_pRootBoard = &board;
        board.m_pContext = context.get();
    }
    TChessboard board;
    std::unique_ptr<TSearchContext> context;
};
