// Making moves for the code outside the mate search: the GUI's solving
// threads, move input and navigation. The positions made here become search
// roots or are shown, so every field is kept as the search's make-moves keep
// it; only the refusals by which the search prunes are left out. A move is
// refused here only when it is illegal or forbidden by the restriction mode.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_scans.h"
#include "search/search_context.h"

namespace {

constexpr uint8_t kA1 = 0, kD1 = 3, kF1 = 5, kH1 = 7;
constexpr uint8_t kA8 = 56, kD8 = 59, kF8 = 61, kH8 = 63;

// A promotion byte that names no piece a pawn may become, or that comes with
// another piece than a pawn.
inline bool IsBadPromotion(uint8_t moving, uint8_t kind) {
    if (!kind) return false;
    return (moving & 0x1F) != PK_PAWN ||
           (kind != PK_QUEEN && kind != PK_ROOK && kind != PK_BISHOP && kind != PK_KNIGHT);
}

inline void RefreshStateWord(TChessboard& b) {
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
}

inline void ReplaceWatchedEntry(TChessboard& b, uint8_t from, uint8_t to) {
    for (uint8_t& entry : b.m_aWatchedFigures)
        if (entry == from) {
            entry = to;
            return;
        }
}

// The restriction mode of SH_ONECOLORPLAYPOSSIBLE forbids White's move.
bool IsWhiteMoveOutsideRestriction(const TChessboard& b, const TChessMove& move, uint8_t moving) {
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    const uint8_t mode = b.m_nMoveRestriction & MR_MODE;
    if (mode == 1 || mode == 2) {
        if (((FileOf(to) + RankOf(to)) ^ mode) & 1) return true;
        // The double step keeps the colour but crosses a square of the other one.
        return moving == WP && to == from + 16;
    }
    if (mode != 3) return false;
    const TSearchContext& ctx = *b.m_pContext;
    if (ctx.m_aBishopCageWalls.Contains(to) || ctx.m_aBishopCageSquares.Contains(to)) return true;
    if (b.m_pParent->m_pParent && ctx.m_aBishopCageWalls.Contains(b.m_move.m_nFrom)) return true;
    if (moving != WK && moving != WN && AreAligned(from, to)) {
        const int step = LineStep(from, to);
        for (int s = from + step; s != to; s += step)
            if (ctx.m_aBishopCageSquares.Contains(uint8_t(s))) return true;
    }
    return false;
}

// Only bishops of one colour and rook pawns whose promotion square they
// cannot cover are left to White (the black-move form, without the search's
// corner verdict).
void UpdateWrongBishopFlagAfterBlackMove(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    const bool bishopsOfOneColour = (c[PC_WN] | c[PC_WR] | c[PC_WQ]) == 0 && c[PC_WP] && c[PC_WB] &&
                                    !b.HasWhiteBishopsOnBothColours() &&
                                    b.AreWhitePawnsOnOneRookFile();
    if (!(b.m_shStateFlags & STF_WRONG_BISHOP)) {
        if (!bishopsOfOneColour) return;
        const uint8_t pawn = FirstWhitePawnSquare(b), bishop = FirstWhiteBishopSquare(b);
        if (pawn == kNoSquare || bishop == kNoSquare || !IsEdgeCoordinate(FileOf(pawn))) return;
        if (SquareColour(bishop) != SquareColour(SquareOf(FileOf(pawn), 7)))
            b.m_shStateFlags |= STF_WRONG_BISHOP;
    } else if (!bishopsOfOneColour) {
        b.m_shStateFlags &= uint16_t(~STF_WRONG_BISHOP);
    }
}

// SH_KEYWHITEFIGURE after a black king move: the rule stays only while White
// has a move whose replies can be met by repetition. The guard keeps the
// black moves of that nested search from starting a test of their own.
void TestKeyWhiteFigure(TChessboard& b, const TChessMove& move) {
    TSearchContext& ctx = *b.m_pContext;
    ctx.m_bKeyFigureTrialRunning = 1;
    const uint8_t key = ctx.m_nKeyWhiteFigureSquare, king = move.m_nTo;
    const bool onLine =
        ctx.m_bKeyWhiteFigureIsRook ? AreOnFileOrRank(king, key) : AreOnDiagonal(king, key);
    if (!onLine) {
        b.m_move = move;
        b.ComputeCheckerAfterMove(move);
        --b.m_shPliesLeft;
        b.m_nBlackChecker = kNoSquare;
        bool drop = b.m_shPliesLeft < 3;
        if (!drop) {
            TChessMove scratch[kMaxMoves];
            drop = b.FindWhiteMoveWithRepetitionReplies(scratch) == 0;
        }
        if (drop) {
            b.m_nSpecialHeuristics &= ~uint32_t(SH_KEYWHITEFIGURE);
            RefreshStateWord(b);
        }
        ++b.m_shPliesLeft;
    }
    ctx.m_bKeyFigureTrialRunning = 0;
}

// The move that produced `parent` took a piece standing on its destination.
bool WasParentMoveCapture(const TChessboard* parent) {
    if (!parent || parent->m_move.IsNull() || !parent->m_pParent) return false;
    return parent->m_pParent->m_aSquares[parent->m_move.m_nTo] != 0;
}

} // namespace

uint8_t TChessboard::MakeWhiteMoveOutsideSearch(TChessMove& move) {
    // No ply left to make the move in, or a copy without the position it was
    // made from: the history tests below could not be answered.
    if (m_shPliesLeft == 0 || !m_pParent || !m_pContext) return 0;
    TSearchContext& ctx = *m_pContext;
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    if (from >= 64 || to >= 64) return 0;
    const uint8_t moving = m_aSquares[from];
    // Move input may hand over a move that fits no white piece.
    const uint8_t target = m_aSquares[to];
    if (!IsWhitePiece(moving) || from == to || IsWhitePiece(target) || (target & 0x1F) == PK_KING ||
        IsBadPromotion(moving, move.PromotionKind()))
        return 0;

    if (IsWhiteMoveOutsideRestriction(*this, move, moving)) return 0;

    const bool enPassant = moving == WP && target == 0 && FileOf(from) != FileOf(to);
    uint8_t captured = PlaceWhiteMove(move, moving);
    const uint8_t promotion = move.PromotionKind();

    if (moving == WK) {
        const int fileStep = FileOf(to) - FileOf(from);
        if (FileOf(from) == 4 && (fileStep == 2 || fileStep == -2)) {
            const uint8_t corner = fileStep > 0 ? kH1 : kA1, rookTo = fileStep > 0 ? kF1 : kD1;
            if (!m_pParent->IsSquareUntouchedSinceRoot(corner)) return 0;
            m_aSquares[rookTo] = m_aSquares[corner];
            m_aSquares[corner] = 0;
            m_aWhitePieceSquares[m_aWhitePieceSquares[WPS_ROOK1] == corner ? WPS_ROOK1
                                                                           : WPS_ROOK2] = rookTo;
        }
        if (IsSquareAttackedByBlack(int8_t(FileOf(to)), int8_t(RankOf(to)))) return 0;
        m_nWhiteKingFile = int8_t(FileOf(to));
        m_nWhiteKingRank = int8_t(RankOf(to));
    } else {
        if (enPassant) {
            captured = BP;
            m_aSquares[SquareOf(FileOf(to), RankOf(from))] = 0;
        } else if (moving != WP) {
            MoveWhiteOfficerSquare(*this, moving, from, to);
        }
        if (!IsOwnKingSafeAfterMove(move)) return 0;
    }

    // The bookkeeping refuses only a capture that leaves Black's bare king
    // against bishops alone, after all else; here that capture is made.
    if (captured && !RecordWhiteCapture(move, captured, moving & 0x1F))
        m_shSearchFlags |= SF_BARE_BLACK_KING;

    m_move = move;
    ComputeCheckerAfterMove(move);
    --m_shPliesLeft;

    // The heuristics of a capture refuse only pawnless knight endings, and
    // only before the knight-capture relaxation, the one relaxation that can
    // still apply there (the other needs a white queen or rook).
    if (captured && !ApplyWhiteCaptureHeuristics(move, captured) &&
        ctx.m_bAutoRelaxEdgeHeuristics && (captured & 0x1F) == PK_KNIGHT &&
        !HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED) &&
        HasSpecialHeuristic(SH_CAPTUREKNIGHT)) {
        m_nSpecialHeuristics &= ~uint32_t(SH_KEEPKINGWITHINEXTEDGE | SH_CAPTUREKNIGHT);
        RefreshStateWord(*this);
    }
    if ((m_shStateFlags & STF_ROOT_MARK) && !(move.m_nPromotion & kRootFilterMark))
        m_shStateFlags &= uint16_t(~STF_ROOT_MARK);
    if (promotion) ApplyWhitePromotionHeuristics(move);

    ctx.m_aStopPly[m_shPliesLeft] = 0;
    m_nWhiteChecker = kNoSquare;
    return 1;
}

bool TChessboard::MakeBlackMoveOutsideSearch(TChessMove& move, uint8_t /*nUnused*/) {
    return MakeBlackMoveOutside(move, true);
}

uint8_t TChessboard::MakeBlackMoveForVariantReplay(TChessMove& move) {
    return MakeBlackMoveOutside(move, false) ? 1 : 0;
}

bool TChessboard::MakeBlackMoveOutside(TChessMove& move, bool bEndingStep) {
    if (m_shPliesLeft == 0 || !m_pParent || !m_pContext) return false;
    TSearchContext& ctx = *m_pContext;
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    if (from >= 64 || to >= 64) return false;

    if (from == to) {
        --m_shPliesLeft;
        ctx.m_aStopPly[m_shPliesLeft] = 0;
        m_move = move;
        m_nWhiteChecker = kNoSquare;
        return true;
    }

    const uint8_t moving = m_aSquares[from];
    if (!IsBlackPiece(moving) || IsBlackPiece(m_aSquares[to]) ||
        (m_aSquares[to] & 0x1F) == PK_KING || IsBadPromotion(moving, move.PromotionKind()))
        return false;
    uint8_t captured = m_aSquares[to];
    uint8_t captureSquare = to;

    move.m_nScore = 0;
    if ((moving & 0x1F) == PK_PAWN) {
        if ((moving & MARK) && FileOf(to) == FileOf(from)) return false;
        if (HasSpecialHeuristic(SH_USEBLOCKBLACKPAWNSLEVEL) &&
            m_shPliesLeft == ctx.m_shBlockBlackPawnsPly)
            return false;
        if (!captured && FileOf(to) != FileOf(from)) {
            move.m_nScore = 1;
            captureSquare = SquareOf(FileOf(to), RankOf(from));
            m_aSquares[captureSquare] = 0;
            captured = WP;
            if (HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK))
                ReplaceWatchedEntry(*this, captureSquare, kNoSquare);
        }
    }

    const uint8_t promotion = move.PromotionKind();
    if (promotion) {
        m_aSquares[to] = uint8_t(BLACK | promotion);
        if (moving & MARK) {
            // A marked pawn was never counted as a pawn: count only the new piece.
            const int index = CountIndexOfKind(promotion);
            if (index >= 0) ++m_aPieceCounts[index + 1];
        } else {
            UpdateCountsAfterBlackPromotion(move);
        }
        ctx.m_bPromotionRecaptured = 0;
        if ((m_shStateFlags & STF_BLACK_PROMOTIONS) != STF_BLACK_PROMOTIONS) ++m_shStateFlags;
    } else {
        m_aSquares[to] = moving;
    }
    m_aSquares[from] = 0;

    const bool kingMove = moving == BK;
    if (kingMove) {
        const int fileStep = FileOf(to) - FileOf(from);
        if (FileOf(from) == 4 && (fileStep == 2 || fileStep == -2)) {
            const uint8_t corner = fileStep > 0 ? kH8 : kA8, rookTo = fileStep > 0 ? kF8 : kD8;
            if (!m_pParent->IsSquareUntouchedSinceRoot(corner)) return false;
            m_aSquares[rookTo] = BR;
            m_aSquares[corner] = 0;
            if (HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK))
                ReplaceWatchedEntry(*this, corner, rookTo);
        }
        // The king's fields move before the capture bookkeeping, whose
        // neighbourhood test must see the king on its new square.
        m_nBlackKingFile = int8_t(FileOf(to));
        m_nBlackKingRank = int8_t(RankOf(to));
        SetBlackKingEdgeDistance();
    }

    if (captured) {
        const int index = CountWhiteLoss(captured, captureSquare);
        if (captured > WP) {
            DropTakenWhitePieceSquare(captured, to, index);
            if ((captured & PK_ROOK) && (move.m_nPromotion & kCutOffMark) &&
                HasSpecialHeuristic(SH_SAVEQUEEN_ROOK)) {
                m_shStateFlags |= ctx.m_shSaveQueenRookMarker == 0 ? STF_SAVE_QUEEN_ROOK_B
                                                                   : STF_SAVE_QUEEN_ROOK_A;
                RefreshStateWord(*this);
            }
            if (!(m_shSearchFlags & SF_FEW_NEIGHBOURS) && HasBlackKingFewOwnNeighbours())
                m_shSearchFlags |= SF_FEW_NEIGHBOURS;
        }
    }

    if (kingMove) {
        if (IsSquareAttackedByWhite(m_nBlackKingFile, m_nBlackKingRank)) return false;
        if (HasSpecialHeuristic(SH_KEYWHITEFIGURE) && !ctx.m_bKeyFigureTrialRunning)
            TestKeyWhiteFigure(*this, move);
        if (move.m_nPromotion & kCutOffMark) ApplyKingEdgeRules(move);
    } else if (!IsOwnKingSafeAfterMove(move)) {
        return false;
    }

    m_move = move;
    ComputeCheckerAfterMove(move);
    --m_shPliesLeft;

    if (HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) {
        for (uint8_t& entry : m_aWatchedFigures) {
            if (entry != from) continue;
            entry = to;
            if (HasSpecialHeuristic(SH_KEYSQUARE) && (m_aSquares[to] & 0x88) == 0x88 &&
                KingDistance(from, ctx.m_nKeySquare) == 1) {
                m_nSpecialHeuristics &= ~uint32_t(SH_KEYSQUARE);
                m_shStateFlags &= uint16_t(~STF_KEY_SQUARE);
                RefreshStateWord(*this);
            }
            break;
        }
    }
    m_nBlackChecker = kNoSquare;

    const uint8_t parentPromotion = m_pParent->m_move.PromotionKind();
    // The variant replay leaves both flags as the line before it set them.
    if (bEndingStep) {
        if ((m_shStateFlags & (STF_MATERIAL_EXAMINED | STF_WRONG_BISHOP)) || captured ||
            (parentPromotion && !(parentPromotion & PK_ROOK))) {
            UpdateWrongBishopFlagAfterBlackMove(*this);
            DecidePrecalculatedDataFlag();
        } else if (promotion) {
            DecidePrecalculatedDataFlag();
        }
    }

    // Black's en passant counts as its capture (the taken pawn is recorded).
    if (m_shPliesLeft >= 10 && m_nRootKind == 1 && m_aPieceCounts[PC_WR] == 0 &&
        m_aPieceCounts[PC_WP] == 0 && m_aPieceCounts[PC_WQ] == 1 && !ctx.m_nDeepeningNesting &&
        !ctx.m_nMiniSearchNesting && !ctx.m_nReplyOrderingNesting &&
        (captured != 0 || parentPromotion || WasParentMoveCapture(m_pParent)))
        ApplySingleQueenMatePattern(m_move);
    return true;
}

int TChessboard::CountWhiteLoss(uint8_t captured, uint8_t captureSquare) {
    const int index = CountIndexOfCode(captured);
    if (index >= 0) --m_aPieceCounts[index];
    const int losses = (m_nMoveRestriction & MR_WHITE_LOSSES) >> 2;
    if (losses < 3) {
        m_pContext->m_aBlackCapturedPieces[losses] = captured;
        m_pContext->m_aBlackCaptureSquares[losses] = captureSquare;
        m_nMoveRestriction = uint8_t(m_nMoveRestriction + 4);
    }
    return index;
}

void TChessboard::DropTakenWhitePieceSquare(uint8_t captured, uint8_t to, int index) {
    const uint8_t* c = m_aPieceCounts;
    if (!m_bPieceSquaresValid) {
        if (c[PC_WQ] < 2 && c[PC_WR] <= 2 && c[PC_WB] <= 2 && c[PC_WN] <= 2 && !AreWhiteBishopsOnSameColour())
            UpdateWhitePieceSquares();
        return;
    }
    const uint8_t kind = captured & 0x1F;
    const int first = kind == PK_BISHOP ? WPS_BISHOP1 : kind == PK_ROOK ? WPS_ROOK1 : kind == PK_KNIGHT ? WPS_KNIGHT1 : -1;
    if (first >= 0 && index >= 0 && m_aWhitePieceSquares[first] == to && c[index] > 0)
        m_aWhitePieceSquares[first] = m_aWhitePieceSquares[first + 1];
}
