// Making White's move on a copy of the parent position. The full make-move of
// the search and the lean one of the mate-in-one tests share every step here;
// the lean one skips the heuristic bookkeeping and the per-ply tables.
#include <cstdlib>

#include "board/attack_tables.h"
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_scans.h"
#include "search/search_context.h"

namespace {

// With square v now empty, a black line piece sees the white king through it.
// Only valid while White is not in check: nothing between king and v can be
// a black slider then.
inline bool DoesVacatedSquareExposeWhiteKing(const TChessboard& b, int v) {
    const int kf = b.m_nWhiteKingFile, kr = b.m_nWhiteKingRank;
    const int df = FileOf(v) - kf, dr = RankOf(v) - kr;
    uint8_t mask;
    if (df == 0 || dr == 0) {
        if ((df | dr) == 0 || (b.m_aPieceCounts[PC_BR] | b.m_aPieceCounts[PC_BQ]) == 0) return false;
        mask = 0x88;
    } else if (df == dr || df == -dr) {
        if ((b.m_aPieceCounts[PC_BB] | b.m_aPieceCounts[PC_BQ]) == 0) return false;
        mask = 0x84;
    } else {
        return false;
    }
    uint8_t s = FirstOccupiedSquare(b.m_aSquares, kf, kr, Sign(df), Sign(dr));
    return s != kNoSquare && (b.m_aSquares[s] & mask) == mask;
}

inline bool IsWhiteKingAttacked(const TChessboard& b) {
    return b.IsSquareAttackedByBlack(b.m_nWhiteKingFile, b.m_nWhiteKingRank);
}

inline void AddChecker(uint8_t& checker, uint8_t square) {
    if (checker == kNoSquare)
        checker = square;
    else if (checker != square)
        checker = 64;
}

// Who checks the black king after White's move from -> to. `direct` is the
// square of the piece tested for a direct check (the rook after castling, 255
// for a plain king move); `epSquare` the square of a pawn taken en passant or
// 255. A board without its black king on a square (a test's set-up) has no
// checker.
uint8_t ComputeBlackChecker(const TChessboard& b, uint8_t from, uint8_t to, uint8_t direct, uint8_t epSquare,
                            bool knightMoved) {
    using attack_tables::kLines;
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    if (!IsOnBoard(kf, kr)) return kNoSquare;
    const uint8_t* squares = b.m_aSquares;
    const int k = SquareOf(kf, kr);
    uint8_t checker = kNoSquare;

    if (direct != kNoSquare) {
        const uint8_t kind = squares[direct] & 0x1F;
        if (kind == PK_KNIGHT) {
            if ((attack_tables::kKnightZone[direct] >> k) & 1) checker = direct;
        } else if (kind == PK_PAWN) {
            if ((attack_tables::WhitePawnTakes(attack_tables::Bit(direct)) >> k) & 1)
                checker = direct;
        } else if (kind & (PK_BISHOP | PK_ROOK)) {
            const uint8_t line = kLines.relation[direct][k];
            if (((line == attack_tables::kOnFileOrRank && (kind & PK_ROOK)) ||
                 (line == attack_tables::kOnDiagonal && (kind & PK_BISHOP))) &&
                IsBetweenEmpty(squares, direct, k))
                checker = direct;
        }
    }

    const uint8_t* counts = b.m_aPieceCounts;
    const bool straightPieces = (counts[PC_WR] | counts[PC_WQ]) != 0;
    const bool diagonalPieces = (counts[PC_WB] | counts[PC_WQ]) != 0;

    if (epSquare != kNoSquare && checker == kNoSquare) {
        const int df = FileOf(epSquare) - kf, dr = RankOf(epSquare) - kr;
        const uint8_t line = kLines.relation[k][epSquare];
        if (line == attack_tables::kOnFileOrRank) {
            if (straightPieces) {
                uint8_t s = FirstOccupiedSquare(squares, kf, kr, Sign(df), Sign(dr));
                // Both pawns left the rank: the from square opens the same line.
                if (s != kNoSquare && s != to && IsWhiteStraightSlider(squares[s])) return s;
            }
        } else if (line == attack_tables::kOnDiagonal && diagonalPieces) {
            uint8_t s = FirstOccupiedSquare(squares, kf, kr, Sign(df), Sign(dr));
            if (s != kNoSquare && s != to && IsWhiteDiagonalSlider(squares[s])) checker = s;
        }
    }

    const uint8_t line = kLines.relation[k][from];
    uint8_t mask = 0;
    if (line == attack_tables::kOnFileOrRank) {
        if (straightPieces) mask = 0x48;
    } else if (line == attack_tables::kOnDiagonal) {
        if (diagonalPieces) mask = 0x44;
    }
    if (!mask) return checker;
    const int sf = Sign(FileOf(from) - kf), sr = Sign(RankOf(from) - kr);
    // Nothing can stand behind a from square on the edge of the ray.
    if (!IsOnBoard(FileOf(from) + sf, RankOf(from) + sr)) return checker;
    // A piece that moved along the line towards the king still blocks it; a
    // knight's jump only looks like that.
    const bool stayed = !knightMoved && Sign(FileOf(from) - FileOf(to)) == sf && Sign(RankOf(from) - RankOf(to)) == sr;
    if (stayed) return checker;
    uint8_t s = FirstOccupiedSquare(squares, kf, kr, sf, sr);
    if (s != kNoSquare && s != to && (squares[s] & mask) == mask) AddChecker(checker, s);
    return checker;
}

// kFull: the make-move of the search, with the heuristic bookkeeping of
// captures and promotions and the per-ply tables; otherwise the lean form of
// the mate-in-one tests. The chess rules are the same in both.
template <bool kFull>
bool MakeWhiteMoveImpl(TChessboard& b, TChessMove& move) {
    // Below the last ply there is no slot to record the move in.
    if (b.m_shPliesLeft == 0) return false;
    TSearchContext& ctx = *b.m_pContext;
    uint8_t* const squares = b.m_aSquares;
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    const uint8_t moving = squares[from];

    // Move restriction.
    const uint8_t mode = b.m_nMoveRestriction & MR_MODE;
    if (mode == 1 || mode == 2) {
        if (((FileOf(to) + RankOf(to)) ^ mode) & 1) return false;
        if (moving == WP && to == from + 16) return false;
    } else if (mode == 3) {
        if (b.m_shPliesLeft == b.m_shPliesAtRoot) {
            for (int s = 0; s < 64; ++s)
                if (squares[s] == BB) {
                    squares[s] = 0;
                    --b.m_aPieceCounts[PC_BB];
                    break;
                }
        }
        if (ctx.m_aBishopCageWalls.Contains(to) || ctx.m_aBishopCageSquares.Contains(to)) return false;
        if (b.m_pParent->m_pParent && ctx.m_aBishopCageWalls.Contains(b.m_move.m_nFrom)) return false;
        if (moving != WK && moving != WN && AreAligned(from, to)) {
            const int step = Sign(RankOf(to) - RankOf(from)) * 8 + Sign(FileOf(to) - FileOf(from));
            for (int s = from + step; s != to; s += step)
                if (ctx.m_aBishopCageSquares.Contains(uint8_t(s))) return false;
        }
    }

    const bool enPassant = moving == WP && squares[to] == 0 && FileOf(from) != FileOf(to);
    uint8_t captured = b.PlaceWhiteMove(move, moving);
    const uint8_t promotion = move.m_nPromotion & 0x1F;

    // Own king safety, by the kind of the moving piece.
    const bool inCheck = b.m_nWhiteChecker != kNoSquare;
    uint8_t direct = to;
    uint8_t epSquare = kNoSquare;
    switch (moving) {
    case WK: {
        direct = kNoSquare;
        const int fileStep = int(FileOf(to)) - int(FileOf(from));
        if (FileOf(from) == 4 && (fileStep == 2 || fileStep == -2)) {
            const uint8_t rankBase = uint8_t(from & 0x38);
            const uint8_t corner = fileStep > 0 ? rankBase + 7 : rankBase;
            const uint8_t rookTo = fileStep > 0 ? rankBase + 5 : rankBase + 3;
            if (!b.m_pParent->IsSquareUntouchedSinceRoot(corner)) return false;
            squares[rookTo] = squares[corner];
            squares[corner] = 0;
            if (b.m_aWhitePieceSquares[WPS_ROOK1] == corner)
                b.m_aWhitePieceSquares[WPS_ROOK1] = rookTo;
            else
                b.m_aWhitePieceSquares[WPS_ROOK2] = rookTo;
            direct = rookTo;
        }
        if ((b.m_nSpecialHeuristics & SH_SINGLEQUEENMATE) && ctx.m_aSingleQueenFixedSquares.Contains(from)) return false;
        if (b.IsSquareAttackedByBlack(int8_t(FileOf(to)), int8_t(RankOf(to)))) return false;
        b.m_nWhiteKingFile = int8_t(FileOf(to));
        b.m_nWhiteKingRank = int8_t(RankOf(to));
        break;
    }
    case WP:
        if (enPassant) {
            epSquare = SquareOf(FileOf(to), RankOf(from));
            squares[epSquare] = 0;
            captured = BP;
            if (inCheck) {
                if (IsWhiteKingAttacked(b)) return false;
            } else if (DoesVacatedSquareExposeWhiteKing(b, epSquare) || DoesVacatedSquareExposeWhiteKing(b, from)) {
                return false;
            }
        } else if (inCheck ? IsWhiteKingAttacked(b) : DoesVacatedSquareExposeWhiteKing(b, from)) {
            return false;
        }
        break;
    default: {
        MoveWhiteOfficerSquare(b, moving, from, to);
        if (inCheck ? IsWhiteKingAttacked(b) : DoesVacatedSquareExposeWhiteKing(b, from)) return false;
        break;
    }
    }

    if (captured && !b.RecordWhiteCapture(move, captured, moving & 0x1F)) return false;

    b.m_move = move;
    b.m_nBlackChecker = ComputeBlackChecker(b, from, to, direct, epSquare, moving == WN);
    --b.m_shPliesLeft;

    if constexpr (kFull) {
        if (captured && !b.ApplyWhiteCaptureHeuristics(move, captured)) return false;
        if ((b.m_shStateFlags & STF_ROOT_MARK) && !(move.m_nPromotion & kRootFilterMark))
            b.m_shStateFlags &= uint16_t(~STF_ROOT_MARK);
        if (promotion) b.ApplyWhitePromotionHeuristics(move);
        ctx.m_aStopPly[b.m_shPliesLeft] = 0;
    }
    b.m_nWhiteChecker = kNoSquare;
    return true;
}

} // namespace

bool TChessboard::MakeWhiteMove(TChessMove& move) { return MakeWhiteMoveImpl<true>(*this, move); }

bool TChessboard::MakeWhiteMoveRestricted(TChessMove& move) { return MakeWhiteMoveImpl<false>(*this, move); }

uint8_t TChessboard::PlaceWhiteMove(TChessMove& move, uint8_t moving) {
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    const uint8_t captured = m_aSquares[to];
    move.m_nScore = moving == WP && captured == 0 && FileOf(from) != FileOf(to) ? 1 : 0;
    const uint8_t promotion = move.m_nPromotion & 0x1F;
    if (promotion) {
        m_aSquares[to] = uint8_t(WHITE | promotion);
        UpdateCountsAfterWhitePromotion(move);
        if (promotion == PK_QUEEN) m_shStateFlags |= STF_WHITE_QUEEN_PROMOTED;
        if (promotion & PK_ROOK)
            m_shSearchFlags &= uint16_t(~SF_FEW_NEIGHBOURS);
        else if ((m_shSearchFlags & SF_FEW_NEIGHBOURS) && HasBlackKingFewOwnNeighbours() == 0)
            m_shSearchFlags &= uint16_t(~SF_FEW_NEIGHBOURS);
    } else {
        m_aSquares[to] = moving;
    }
    m_aSquares[from] = 0;
    return captured;
}
