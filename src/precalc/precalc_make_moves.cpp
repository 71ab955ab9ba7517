// Make-moves of the precalculated-data searches. They run in the innermost
// loops of the generation, so they keep only the board exact (squares,
// counts, king squares, piece-square table, capture records, checkers, plies)
// and skip every heuristic and register update of the other make-moves. Each
// adds the one pruning rule of its side that the data searches rely on: the
// knights-only capture refusal for White, the material verdicts for Black.
#include "board/chessboard.h"
#include "board/piece_scans.h"
#include "search/search_context.h"

namespace {

constexpr uint8_t kA1 = 0, kD1 = 3, kF1 = 5, kH1 = 7;
constexpr uint8_t kA8 = 56, kD8 = 59, kF8 = 61, kH8 = 63;

void ReplaceWatchedEntry(TChessboard& b, uint8_t from, uint8_t to) {
    if (!b.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) return;
    for (uint8_t& entry : b.m_aWatchedFigures)
        if (entry == from) {
            entry = to;
            return;
        }
}

// A king step of two files from its home square.
bool IsCastlingStep(uint8_t from, uint8_t to, uint8_t home) {
    return from == home && (to == home + 2 || to == home - 2);
}


} // namespace

uint8_t TChessboard::MakeWhiteMoveForPrecalc(TChessMove& move) {
    // No ply left to make the move in: the plies count would wrap.
    if (m_shPliesLeft == 0 || !m_pContext) return 0;
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    if (from >= 64 || to >= 64) return 0;
    const uint8_t moving = m_aSquares[from];
    uint8_t captured = m_aSquares[to];
    const bool enPassant = moving == WP && captured == 0 && FileOf(from) != FileOf(to);
    move.m_nScore = enPassant ? 1 : 0;

    const uint8_t promotion = move.PromotionKind();
    if (promotion) {
        m_aSquares[to] = uint8_t(WHITE | promotion);
        UpdateCountsAfterWhitePromotion(move);
    } else {
        m_aSquares[to] = moving;
    }
    m_aSquares[from] = 0;

    if (moving == WK) {
        if (IsCastlingStep(from, to, 4)) {
            const uint8_t corner = to > from ? kH1 : kA1, rookTo = to > from ? kF1 : kD1;
            if (!m_pParent || !m_pParent->IsSquareUntouchedSinceRoot(corner)) return 0;
            m_aSquares[rookTo] = m_aSquares[corner];
            m_aSquares[corner] = 0;
            m_aWhitePieceSquares[m_aWhitePieceSquares[WPS_ROOK1] == corner ? WPS_ROOK1 : WPS_ROOK2] = rookTo;
        }
        if (IsSquareAttackedByBlack(int8_t(FileOf(to)), int8_t(RankOf(to)))) return 0;
        m_nWhiteKingFile = int8_t(FileOf(to));
        m_nWhiteKingRank = int8_t(RankOf(to));
    } else {
        if (enPassant) {
            captured = BP;
            m_aSquares[SquareOf(FileOf(to), RankOf(from))] = 0;
        } else {
            MoveWhiteOfficerSquare(*this, moving, from, to);
        }
        if (!IsOwnKingSafeAfterMove(move)) return 0;
    }

    if (captured) {
        const int index = CountIndexOfCode(captured);
        if (index >= 0) --m_aPieceCounts[index];
        const int losses = (m_nMoveRestriction & MR_BLACK_LOSSES) >> 4;
        if (losses < 3) {
            m_pContext->m_aCapturedPieces[losses] = captured;
            m_pContext->m_aCaptureSquares[losses] = enPassant ? uint8_t(to - 8) : to;
            m_nMoveRestriction = uint8_t((m_nMoveRestriction & ~MR_BLACK_LOSSES) | ((losses + 1) << 4));
        }
    }

    m_move = move;
    ComputeCheckerAfterMove(move);
    --m_shPliesLeft;

    if (captured && !PassesKnightsOnlyMateTest()) return 0;
    m_nWhiteChecker = kNoSquare;
    return 1;
}

uint8_t TChessboard::MakeBlackMoveForPrecalc(TChessMove& move, uint8_t /*nUnused*/) {
    if (m_shPliesLeft == 0 || !m_pContext) return 0;
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    if (from >= 64 || to >= 64) return 0;
    if (from == to) {
        --m_shPliesLeft;
        m_move = move;
        m_nWhiteChecker = kNoSquare;
        return 1;
    }

    const uint8_t moving = m_aSquares[from];
    uint8_t captured = m_aSquares[to];
    const bool capturedOnArrival = captured != 0;
    uint8_t captureSquare = to;
    move.m_nScore = 0;
    if (IsBlackPawnKind(moving) && !captured && FileOf(from) != FileOf(to)) {
        move.m_nScore = 1;
        captureSquare = SquareOf(FileOf(to), RankOf(from));
        m_aSquares[captureSquare] = 0;
        captured = WP;
        ReplaceWatchedEntry(*this, captureSquare, kNoSquare);
    }

    const uint8_t promotion = move.PromotionKind();
    if (promotion) {
        m_aSquares[to] = uint8_t(BLACK | promotion);
        UpdateCountsAfterBlackPromotion(move);
        m_pContext->m_bPromotionRecaptured = 0;
    } else {
        m_aSquares[to] = moving;
    }
    m_aSquares[from] = 0;

    const bool kingMove = moving == BK;
    if (kingMove) {
        if (IsCastlingStep(from, to, 60)) {
            const uint8_t corner = to > from ? kH8 : kA8, rookTo = to > from ? kF8 : kD8;
            if (!m_pParent || !m_pParent->IsSquareUntouchedSinceRoot(corner)) return 0;
            m_aSquares[rookTo] = BR;
            m_aSquares[corner] = 0;
            ReplaceWatchedEntry(*this, corner, rookTo);
        }
        m_nBlackKingFile = int8_t(FileOf(to));
        m_nBlackKingRank = int8_t(RankOf(to));
        SetBlackKingEdgeDistance();
    }

    if (captured) {
        const int index = CountWhiteLoss(captured, captureSquare);
        if (captured > WP) DropTakenWhitePieceSquare(captured, to, index);
    }

    if (kingMove) {
        if (IsSquareAttackedByWhite(m_nBlackKingFile, m_nBlackKingRank)) return 0;
    } else if (!IsOwnKingSafeAfterMove(move)) {
        return 0;
    }

    m_move = move;
    ComputeCheckerAfterMove(move);
    --m_shPliesLeft;
    m_nBlackChecker = kNoSquare;

    // Only a line just simplified (or one the verdicts already examined) can
    // have lost White's mating material.
    const uint8_t parentPromotion = m_pParent ? m_pParent->m_move.PromotionKind() : 0;
    if ((m_shStateFlags & (STF_MATERIAL_EXAMINED | STF_WRONG_BISHOP)) || captured || parentPromotion == PK_BISHOP ||
        parentPromotion == PK_KNIGHT)
        return ApplyMaterialVerdictsOfData(capturedOnArrival);
    return 1;
}
