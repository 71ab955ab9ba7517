#include "search/search_context.h"

#include <cstring>
#include <new>
#include <stdexcept>

void TSearchThreadData::InitThreadData() {
    std::memset(static_cast<void*>(this), 0, sizeof(TSearchThreadData));
    m_nThreadId = 0;
    std::memset(m_aWatchedFigureSquares, 255, sizeof(m_aWatchedFigureSquares));
    std::memset(m_aWatchedFigureRootSquares, 255, sizeof(m_aWatchedFigureRootSquares));
    m_nKeySquare = kNoSquare;
    m_nKeyWhiteFigureSquare = kNoSquare;
    m_nKeyFigureBlockerSquare = kNoSquare;
    m_nSingleQueenTargets = 0xFFFFFFFFu;
    m_nSingleQueenMateKind = 255;
    m_nCapturableHeavyPieceSquare = kNoSquare;
    ResetPlyTables();
}

void TSearchThreadData::ResetPlyTables() {
    std::memset(m_aSlotByPly, 255, sizeof(m_aSlotByPly));
    std::memset(m_aMoveIndexByPly, 255, sizeof(m_aMoveIndexByPly));
    std::memset(m_aMoveCountByPly, 0, sizeof(m_aMoveCountByPly));
    for (auto& p : m_apMoveListByPly) p = nullptr;
}

TSearchContext::TSearchContext(const TChessboard* pOwner) : TSearchThreadData{}, m_aBoardStack(nullptr) {
    InitThreadData();
    try {
        m_aBoardStack = new TChessboard[kBoardStackSize]();
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Cannot allocate memory");
    }
    m_pStartBoard = pOwner;
    m_pRootBoard = pOwner;
}

TSearchContext::~TSearchContext() { delete[] m_aBoardStack; }
