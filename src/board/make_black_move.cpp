// Making Black's move on a copy of the parent position, with the heuristic
// bookkeeping that depends on Black's move.
#include <cstdlib>

#include "board/attack_tables.h"
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

constexpr uint8_t kA8 = 56, kD8 = 59, kF8 = 61, kH8 = 63;

// The black piece `code` on square s attacks the white king on w.
[[gnu::always_inline]] inline bool DoesBlackPieceCheck(const uint8_t* squares, uint8_t code, int s,
                                                       int w) {
    const uint8_t line = attack_tables::kLines.relation[s][w];
    switch (code & 0x1F) {
    case PK_PAWN:
        return (attack_tables::BlackPawnTakes(attack_tables::Bit(s)) >> w) & 1;
    case PK_KNIGHT:
        return (attack_tables::kKnightZone[s] >> w) & 1;
    case PK_BISHOP:
        return line == attack_tables::kOnDiagonal && IsBetweenEmpty(squares, s, w);
    case PK_ROOK:
        return line == attack_tables::kOnFileOrRank && IsBetweenEmpty(squares, s, w);
    case PK_QUEEN:
        return line != attack_tables::kNotAligned && IsBetweenEmpty(squares, s, w);
    default: return false;
    }
}

// The black line piece that now attacks the white king on w through the
// vacated square v, or 255. The piece on `moved` (the mover) never counts:
// whatever it does is the direct test's business.
inline uint8_t LineCheckerThrough(const TChessboard& b, int w, int v, int moved,
                                  bool straightPieces, bool diagonalPieces) {
    const uint8_t line = attack_tables::kLines.relation[w][v];
    if (line == attack_tables::kNotAligned) return kNoSquare;
    const bool straight = line == attack_tables::kOnFileOrRank;
    if (!(straight ? straightPieces : diagonalPieces)) return kNoSquare;
    const uint8_t s = FirstOccupiedSquare(b.m_aSquares, FileOf(w), RankOf(w),
                                          Sign(FileOf(v) - FileOf(w)), Sign(RankOf(v) - RankOf(w)));
    if (s == kNoSquare || s == moved) return kNoSquare;
    const uint8_t code = b.m_aSquares[s];
    return (straight ? IsBlackStraightSlider(code) : IsBlackDiagonalSlider(code)) ? s : kNoSquare;
}

inline void AddChecker(uint8_t& checker, uint8_t square) {
    if (square == kNoSquare) return;
    if (checker == kNoSquare)
        checker = square;
    else if (checker != square)
        checker = 64;
}

// Who checks the white king after Black's move from -> to. `direct` is the
// square of the piece tested for a direct check (the rook after castling),
// `epSquare` the square of a pawn taken en passant or 255. A board without
// its white king on a square (a test's set-up) has no checker. Inlined, as
// every black move made asks it.
[[gnu::always_inline]] inline uint8_t ComputeWhiteChecker(const TChessboard& b, uint8_t from,
                                                          uint8_t to, uint8_t direct,
                                                          uint8_t epSquare) {
    if (!IsOnBoard(b.m_nWhiteKingFile, b.m_nWhiteKingRank)) return kNoSquare;
    const uint8_t* squares = b.m_aSquares;
    const int w = b.WhiteKingSquare();
    uint8_t checker = kNoSquare;
    if (DoesBlackPieceCheck(squares, squares[direct], direct, w)) checker = direct;

    const bool straightPieces = (b.m_aPieceCounts[PC_BR] | b.m_aPieceCounts[PC_BQ]) != 0;
    const bool diagonalPieces = (b.m_aPieceCounts[PC_BB] | b.m_aPieceCounts[PC_BQ]) != 0;
    if (!straightPieces && !diagonalPieces) return checker;

    if (epSquare != kNoSquare)
        AddChecker(checker, LineCheckerThrough(b, w, epSquare, to, straightPieces, diagonalPieces));

    if (attack_tables::kLines.relation[w][from] == attack_tables::kNotAligned) return checker;
    // A piece that keeps to the line from its square towards the king opens nothing.
    int lf = Sign(FileOf(w) - FileOf(from)), lr = Sign(RankOf(w) - RankOf(from));
    int mf = Sign(FileOf(to) - FileOf(from)), mr = Sign(RankOf(to) - RankOf(from));
    bool staysOnLine = mf == lf && mr == lr;
    if (staysOnLine && (squares[to] & 0x1F) == PK_KNIGHT && lf != 0 && lr != 0) staysOnLine = false;
    if (!staysOnLine)
        AddChecker(checker, LineCheckerThrough(b, w, from, to, straightPieces, diagonalPieces));
    return checker;
}

// Moving the piece off square v uncovers a white line piece onto the black
// king (v is empty now).
inline bool DoesVacatedSquareExposeBlackKing(const TChessboard& b, int v) {
    int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    int df = FileOf(v) - kf, dr = RankOf(v) - kr;
    bool straight = df == 0 || dr == 0;
    if (straight) {
        if ((b.m_aPieceCounts[PC_WR] | b.m_aPieceCounts[PC_WQ]) == 0) return false;
    } else if (df != dr && df != -dr) {
        return false;
    } else if ((b.m_aPieceCounts[PC_WB] | b.m_aPieceCounts[PC_WQ]) == 0) {
        return false;
    }
    uint8_t s = FirstOccupiedSquare(b.m_aSquares, kf, kr, Sign(df), Sign(dr));
    if (s == kNoSquare) return false;
    uint8_t code = b.m_aSquares[s];
    return straight ? IsWhiteStraightSlider(code) : IsWhiteDiagonalSlider(code);
}

inline void MoveWatchedEntry(TChessboard& b, uint8_t from, uint8_t to) {
    for (uint8_t& entry : b.m_aWatchedFigures)
        if (entry == from) {
            entry = to;
            return;
        }
}

// The destination of the parent's move held a piece in the grandparent.
// Without a grandparent the answer is `unknown`.
inline bool WasMoveIntoParentCapture(const TChessboard* parent, bool unknown) {
    if (!parent) return unknown;
    const TChessMove& m = parent->m_move;
    if (m.m_nFrom == m.m_nTo) return false;
    const TChessboard* grand = parent->m_pParent;
    if (!grand) return unknown;
    return grand->m_aSquares[m.m_nTo] != 0;
}

// SH_KEYWHITEFIGURE trial after a black king move: the heuristic survives
// only while White has a move whose replies can be met by repetition.
__attribute__((noinline)) void RunKeyFigureTrial(TChessboard& b, const TChessMove& move, uint8_t from, uint8_t to,
                                                 uint8_t direct) {
    TSearchContext* ctx = b.m_pContext;
    ctx->m_bKeyFigureTrialRunning = 1;
    const uint8_t key = ctx->m_nKeyWhiteFigureSquare;
    bool skip = ctx->m_bKeyWhiteFigureIsRook ? AreOnFileOrRank(to, key) : AreOnDiagonal(to, key);
    if (!skip) {
        b.m_move = move;
        b.m_nWhiteChecker = ComputeWhiteChecker(b, from, to, direct, kNoSquare);
        --b.m_shPliesLeft;
        b.m_nBlackChecker = kNoSquare;
        bool drop = b.m_shPliesLeft < 3;
        if (!drop) {
            TChessMove scratch[kMaxMoves];
            drop = b.FindWhiteMoveWithRepetitionReplies(scratch) == 0;
        }
        if (drop) {
            b.m_nSpecialHeuristics &= ~uint32_t(SH_KEYWHITEFIGURE);
            b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
        }
        ++b.m_shPliesLeft;
    }
    ctx->m_bKeyFigureTrialRunning = 0;
}

// A black pawn stands diagonally above `target` and may take it without
// leaving a pin line to its king.
bool IsAttackedByFreeBlackPawn(const TChessboard& b, uint8_t target) {
    if (target == kNoSquare || RankOf(target) >= 6 || b.m_aPieceCounts[PC_BP] == 0) return false;
    const int f = FileOf(target), r = RankOf(target) + 1;
    for (int side = -1; side <= 1; side += 2) {
        if (!IsOnBoard(f + side, r)) continue;
        uint8_t s = SquareOf(f + side, r);
        if (!IsBlackPawnKind(b.m_aSquares[s])) continue;
        if (!b.DoesBlackMoveBreakPin(s, target)) return true;
    }
    return false;
}


} // namespace

uint8_t TChessboard::MakeBlackMove(TChessMove& move, bool bKnownLegal) {
    TSearchContext* const ctx = m_pContext;
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    // No move is left to make; the plies count must not wrap below zero.
    if (m_shPliesLeft == 0) return 0;

    if (from == to) {
        --m_shPliesLeft;
        ctx->m_aStopPly[m_shPliesLeft] = 0;
        m_move = move;
        m_nWhiteChecker = kNoSquare;
        return 1;
    }

    const uint8_t moving = m_aSquares[from];
    const uint8_t kind = moving & 0x1F;
    uint8_t captured = m_aSquares[to];
    const bool bThisMoveCaptured = captured != 0;
    uint8_t captureSquare = to;
    uint8_t epSquare = kNoSquare;

    move.m_nScore = 0;
    if (kind == PK_PAWN) {
        if ((moving & MARK) && FileOf(to) == FileOf(from)) return 0;
        if (HasSpecialHeuristic(SH_USEBLOCKBLACKPAWNSLEVEL) && m_shPliesLeft == ctx->m_shBlockBlackPawnsPly)
            return 0;
        if (!captured && FileOf(to) != FileOf(from)) {
            move.m_nScore = 1;
            epSquare = SquareOf(FileOf(to), RankOf(from));
            m_aSquares[epSquare] = 0;
            captured = WP;
            captureSquare = epSquare;
            if (HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) MoveWatchedEntry(*this, epSquare, kNoSquare);
        }
    }

    const uint8_t promotion = move.m_nPromotion & 0x1F;
    if (promotion) {
        m_aSquares[to] = uint8_t(BLACK | promotion);
        if (moving & MARK) {
            // A marked pawn was never counted as a pawn: count only the new piece.
            int index = CountIndexOfKind(promotion);
            if (index >= 0) ++m_aPieceCounts[index + 1];
        } else {
            UpdateCountsAfterBlackPromotion(move);
        }
        ctx->m_bPromotionRecaptured = 0;
        if ((m_shStateFlags & STF_BLACK_PROMOTIONS) != STF_BLACK_PROMOTIONS) ++m_shStateFlags;
    } else {
        m_aSquares[to] = moving;
    }
    m_aSquares[from] = 0;

    const bool kingMove = kind == PK_KING;
    uint8_t direct = to;
    if (kingMove) {
        if (FileOf(from) == 4 && std::abs(FileOf(to) - 4) > 1) {
            const bool kingSide = FileOf(to) == 6;
            const uint8_t corner = kingSide ? kH8 : kA8, rookTo = kingSide ? kF8 : kD8;
            if (!m_pParent->IsSquareUntouchedSinceRoot(corner)) return 0;
            m_aSquares[rookTo] = BR;
            m_aSquares[corner] = 0;
            if (HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) MoveWatchedEntry(*this, corner, rookTo);
            direct = rookTo;
        }
        // The king fields follow the king at once, ahead of the capture's
        // bookkeeping: the few-neighbours test of a king capture must count
        // around the king's new square, not the one it has just left.
        m_nBlackKingFile = int8_t(FileOf(to));
        m_nBlackKingRank = int8_t(RankOf(to));
        SetBlackKingEdgeDistance();
    }

    if (captured) {
        int index = CountIndexOfCode(captured);
        if (index >= 0) --m_aPieceCounts[index];
        int losses = (m_nMoveRestriction & MR_WHITE_LOSSES) >> 2;
        if (losses < 3) {
            ctx->m_aBlackCapturedPieces[losses] = captured;
            ctx->m_aBlackCaptureSquares[losses] = captureSquare;
            m_nMoveRestriction = uint8_t(m_nMoveRestriction + 4);
        }
        if (captured > 0x43) {
            if (!m_bPieceSquaresValid) {
                if (m_aPieceCounts[PC_WQ] < 2 && m_aPieceCounts[PC_WR] <= 2 && m_aPieceCounts[PC_WB] <= 2 &&
                    m_aPieceCounts[PC_WN] <= 2 && !AreWhiteBishopsOnSameColour())
                    UpdateWhitePieceSquares();
            } else {
                const uint8_t capturedKind = captured & 0x1F;
                int first = capturedKind == PK_BISHOP ? WPS_BISHOP1
                            : capturedKind == PK_ROOK ? WPS_ROOK1
                            : capturedKind == PK_KNIGHT ? WPS_KNIGHT1
                                                        : -1;
                if (first >= 0 && index >= 0 && m_aWhitePieceSquares[first] == to && m_aPieceCounts[index] > 0)
                    m_aWhitePieceSquares[first] = m_aWhitePieceSquares[first + 1];
            }
            if ((captured & PK_ROOK) && (move.m_nPromotion & kCutOffMark) && HasSpecialHeuristic(SH_SAVEQUEEN_ROOK)) {
                m_shStateFlags |= ctx->m_shSaveQueenRookMarker == 0 ? STF_SAVE_QUEEN_ROOK_B : STF_SAVE_QUEEN_ROOK_A;
                m_nHeuristicStateWord = ComputeHeuristicStateWord();
            }
            if (!(m_shSearchFlags & SF_FEW_NEIGHBOURS) && HasBlackKingFewOwnNeighbours())
                m_shSearchFlags |= SF_FEW_NEIGHBOURS;
        }
    }

    if (kingMove) {
        if (!bKnownLegal && IsSquareAttackedByWhite(m_nBlackKingFile, m_nBlackKingRank)) return 0;
        if (HasSpecialHeuristic(SH_KEYWHITEFIGURE) && !ctx->m_bKeyFigureTrialRunning)
            RunKeyFigureTrial(*this, move, from, to, direct);
        if (move.m_nPromotion & kCutOffMark) ApplyKingEdgeRules(move);
        if ((m_shSearchFlags & SF_BARE_BLACK_KING) && m_aPieceCounts[PC_WP] == 1 && m_aPieceCounts[PC_WN] == 0 &&
            m_aPieceCounts[PC_WR] == 0 && m_aPieceCounts[PC_WQ] == 0) {
            if (m_aPieceCounts[PC_WB] == 0 ? DoesBlackKingStopLonePawn()
                                           : m_aPieceCounts[PC_WB] == 1 && DoesBlackKingHoldWrongBishopPawn())
                return 255;
        }
    } else if (!bKnownLegal) {
        if (m_nBlackChecker == kNoSquare) {
            if (epSquare != kNoSquare && DoesVacatedSquareExposeBlackKing(*this, epSquare)) return 0;
            if (DoesVacatedSquareExposeBlackKing(*this, from)) return 0;
        } else if (IsSquareAttackedByWhite(m_nBlackKingFile, m_nBlackKingRank)) {
            return 0;
        }
    }

    m_move = move;
    m_nWhiteChecker = ComputeWhiteChecker(*this, from, to, direct, epSquare);
    --m_shPliesLeft;

    if (HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) {
        for (uint8_t& entry : m_aWatchedFigures) {
            if (entry != from) continue;
            entry = to;
            if (HasSpecialHeuristic(SH_KEYSQUARE) && (moving & 0x88) == 0x88 &&
                KingDistance(from, ctx->m_nKeySquare) == 1) {
                m_nSpecialHeuristics &= ~uint32_t(SH_KEYSQUARE);
                m_shStateFlags &= uint16_t(~STF_KEY_SQUARE);
                m_nHeuristicStateWord = ComputeHeuristicStateWord();
            }
            break;
        }
    }
    m_nBlackChecker = kNoSquare;

    const uint8_t parentPromotion = m_pParent ? (m_pParent->m_move.m_nPromotion & 0x1F) : 0;
    if ((m_shStateFlags & (STF_MATERIAL_EXAMINED | STF_WRONG_BISHOP)) || captured ||
        (parentPromotion && !(parentPromotion & PK_ROOK))) {
        if (ApplyEndingVerdicts(bThisMoveCaptured) == 255) return 255;
        UpdatePrecalculatedDataFlag(move);
    } else if (promotion) {
        UpdatePrecalculatedDataFlag(move);
    }

    if (m_shPliesLeft >= 10 && m_nRootKind == 1 && m_aPieceCounts[PC_WR] == 0 && m_aPieceCounts[PC_WP] == 0 &&
        m_aPieceCounts[PC_WQ] == 1 && !ctx->m_nDeepeningNesting &&
        !ctx->m_nReplyOrderingNesting &&
        (bThisMoveCaptured || parentPromotion || WasMoveIntoParentCapture(m_pParent, false)))
        ApplySingleQueenMatePattern(move);

    ctx->m_aStopPly[m_shPliesLeft] = 0;
    return 1;
}

bool TChessboard::MakeBlackNullMoveIfNotInCheck() {
    if (m_nBlackChecker != kNoSquare || m_shPliesLeft == 0) return false;
    const uint8_t king = BlackKingSquare();
    m_move.m_nFrom = king;
    m_move.m_nTo = king;
    m_move.m_nPromotion = 0;
    --m_shPliesLeft;
    m_pContext->m_aStopPly[m_shPliesLeft] = 0;
    if (m_pParent) m_nWhiteChecker = m_pParent->m_nWhiteChecker;
    return true;
}

// Single-queen mate pattern after a capture or promotion on the line.
void TChessboard::ApplySingleQueenMatePattern(const TChessMove& move) {
    TSearchContext* ctx = m_pContext;
    if (HasSpecialHeuristic(SH_SINGLEQUEENMATE)) {
        UpdatePrecalculatedDataFlag(move);
        return;
    }
    if (HasSpecialHeuristic(SH_FINDFORCEDMATE)) return;
    const int minors = m_aPieceCounts[PC_WN] + m_aPieceCounts[PC_WB];
    if (minors >= 2) return;
    uint8_t liftedSquare = kNoSquare, liftedCode = 0;
    if (minors == 1) {
        liftedCode = RemoveSingleWhiteMinorPiece(liftedSquare);
        if (!liftedCode) return;
    }
    if (!DetectSingleQueenMate()) {
        if (liftedCode) PutPiece(liftedSquare, liftedCode);
        return;
    }
    if (!liftedCode) {
        ClassifyPiecesForBlockade(ctx->m_aSingleQueenFixedSquares, ctx->m_aSingleQueenFreePawnSquares);
        UpdatePrecalculatedDataFlag(move);
        m_nHeuristicStateWord = ComputeHeuristicStateWord();
        return;
    }
    m_nSpecialHeuristics &= ~uint32_t(SH_SINGLEQUEENMATE);
    m_shStateFlags |= STF_SINGLE_QUEEN_PATTERN;
    uint8_t queen = kNoSquare;
    for (int s = 0; s < 64; ++s)
        if (m_aSquares[s] == WQ) {
            queen = uint8_t(s);
            break;
        }
    if (!(IsAttackedByFreeBlackPawn(*this, queen) && IsAttackedByFreeBlackPawn(*this, liftedSquare))) {
        m_nSpecialHeuristics |= SH_DONTLOSEANYFIGURES;
        m_nHeuristicStateWord = ComputeHeuristicStateWord();
    }
    PutPiece(liftedSquare, liftedCode);
}

// A marked black king move (judged by the cut-off test) that breaks a
// king-edge rule: the flag joins the register key and the ply bound is set.
void TChessboard::ApplyKingEdgeRules(const TChessMove& move) {
    TSearchContext* ctx = m_pContext;
    const int edge = BlackKingEdgeDistance();
    if (HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE)) {
        const bool corner = IsEdgeCoordinate(FileOf(move.m_nTo)) && IsEdgeCoordinate(RankOf(move.m_nTo));
        if (ctx->m_bStrictKingOnEdge ? !corner : edge != 0) m_shStateFlags |= STF_KING_EDGE_BROKEN;
    }
    if (HasSpecialHeuristic(SH_KEEPKINGWITHINEXTEDGE) && edge >= 2) m_shStateFlags |= STF_KING_EDGE_BROKEN;
    if (m_shStateFlags & STF_KING_EDGE_BROKEN) {
        m_nHeuristicStateWord = ComputeHeuristicStateWord();
        const int bound = int(m_shPliesLeft) - 2 * int(ctx->m_shEdgeRelaxDeferMoves);
        ctx->m_shEdgeRelaxCheckPly = uint16_t(bound > 1 ? bound : 1);
    }
}
