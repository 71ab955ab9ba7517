// Check evasions and the legality filters. The evasion generators and the
// per-piece generators are pseudo-legal; a generated list run through the
// filter of its side is exactly that side's legal moves.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// 16 (file, rank) pairs: eight knights and eight lines at most, since a pawn
// that reaches or takes on a square stands on one of that square's lines.
constexpr int kPairListSize = 32;

inline void AddPair(uint8_t* pairs, uint8_t& n, int square) {
    pairs[2 * n] = uint8_t(FileOf(square));
    pairs[2 * n + 1] = uint8_t(RankOf(square));
    ++n;
}

// Knights of one exact code a jump away from the square, ascending offsets.
inline void AddKnights(const uint8_t* b, int file, int rank, uint8_t knight, uint8_t* pairs, uint8_t& n) {
    static constexpr int8_t kJumps[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1},
                                            {-2, 1},  {2, 1},  {-1, 2}, {1, 2}};
    for (const auto& j : kJumps) {
        int f = file + j[0], r = rank + j[1];
        if (IsOnBoard(f, r) && b[r * 8 + f] == knight) AddPair(pairs, n, r * 8 + f);
    }
}

// Diagonals north-east, south-east, north-west, south-west; then the lines
// south, north, west, east; first piece met of the right kind.
inline void AddLinePieces(const uint8_t* b, int file, int rank, uint8_t diagonalMask, uint8_t straightMask,
                          bool diagonals, bool straights, uint8_t* pairs, uint8_t& n) {
    if (diagonals) {
        static constexpr int8_t kDiagonals[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (const auto& d : kDiagonals) {
            const uint8_t s = FirstOccupiedSquare(b, file, rank, d[0], d[1]);
            if (s != kNoSquare && (b[s] & diagonalMask) == diagonalMask) AddPair(pairs, n, s);
        }
    }
    if (straights) {
        static constexpr int8_t kLines[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        for (const auto& d : kLines) {
            const uint8_t s = FirstOccupiedSquare(b, file, rank, d[0], d[1]);
            if (s != kNoSquare && (b[s] & straightMask) == straightMask) AddPair(pairs, n, s);
        }
    }
}

} // namespace

uint8_t TChessboard::GenerateWhiteCheckEvasions(TChessMove* moves) {
    uint8_t n = GenerateWhiteKingMoves(m_nWhiteKingFile, m_nWhiteKingRank, moves);
    const int c = m_nWhiteChecker;
    if (c >= 64) return n;
    const int cf = FileOf(c), cr = RankOf(c);
    uint8_t pairs[kPairListSize];

    // Take the checker.
    uint64_t attackers = 0;
    ComputeWhiteCheckerCode(int8_t(cf), int8_t(cr), pairs, &attackers);
    for (uint64_t i = 0; i < attackers; ++i) {
        const int from = SquareOf(pairs[2 * i], pairs[2 * i + 1]);
        n = uint8_t(n + PutMoveOrPromotions(moves + n, from, c, cr == 7 && m_aSquares[from] == WP));
    }

    // Step into the line, from the king's neighbour outwards.
    const int df = cf - m_nWhiteKingFile, dr = cr - m_nWhiteKingRank;
    const int adf = std::abs(df), adr = std::abs(dr);
    if (adf == adr || ((df == 0 || dr == 0) && (adf >= 2 || adr >= 2))) {
        const int step = Sign(dr) * 8 + Sign(df);
        for (int s = WhiteKingSquare() + step; s != c; s += step) {
            const uint8_t count = GenerateWhiteMovesOntoEmptySquare(int8_t(FileOf(s)), int8_t(RankOf(s)), pairs);
            for (int i = 0; i < count; ++i) {
                const int from = SquareOf(pairs[2 * i], pairs[2 * i + 1]);
                n = uint8_t(n + PutMoveOrPromotions(moves + n, from, s, RankOf(s) == 7 && m_aSquares[from] == WP));
            }
        }
    }

    // En passant of a checking pawn that has just made its double step.
    if (cr == 4 && (m_aSquares[c] & 0x82) == 0x82 && m_move.m_nFrom == c + 16 && m_move.m_nTo == c) {
        if (cf > 0 && m_aSquares[c - 1] == WP) PutMove(moves + n++, c - 1, c + 8);
        if (cf < 7 && m_aSquares[c + 1] == WP) PutMove(moves + n++, c + 1, c + 8);
    }
    return n;
}

uint8_t TChessboard::GenerateBlackCheckEvasions(TChessMove* moves) {
    uint8_t n = GenerateBlackKingMoves(m_nBlackKingFile, m_nBlackKingRank, moves);
    const int c = m_nBlackChecker;
    if (c >= 64) return n;
    const int cf = FileOf(c), cr = RankOf(c);
    uint8_t pairs[kPairListSize];

    uint64_t attackers = 0;
    ComputeBlackCheckerCode(int8_t(cf), int8_t(cr), pairs, &attackers);
    for (uint64_t i = 0; i < attackers; ++i) {
        const int from = SquareOf(pairs[2 * i], pairs[2 * i + 1]);
        n = uint8_t(n + PutMoveOrPromotions(moves + n, from, c, cr == 0 && m_aSquares[from] == BP));
    }

    const int df = cf - m_nBlackKingFile, dr = cr - m_nBlackKingRank;
    const int adf = std::abs(df), adr = std::abs(dr);
    if (adf == adr || ((df == 0 || dr == 0) && (adf >= 2 || adr >= 2))) {
        const int step = Sign(dr) * 8 + Sign(df);
        for (int s = BlackKingSquare() + step; s != c; s += step) {
            const uint8_t count = GenerateBlackMovesOntoEmptySquare(int8_t(FileOf(s)), int8_t(RankOf(s)), pairs);
            for (int i = 0; i < count; ++i) {
                const int from = SquareOf(pairs[2 * i], pairs[2 * i + 1]);
                n = uint8_t(n + PutMoveOrPromotions(moves + n, from, s, RankOf(s) == 0 && m_aSquares[from] == BP));
            }
        }
    }

    if (cr == 3 && m_aSquares[c] == WP && m_move.m_nFrom == c - 16 && m_move.m_nTo == c) {
        if (cf > 0 && m_aSquares[c - 1] == BP) PutMove(moves + n++, c - 1, c - 8);
        if (cf < 7 && m_aSquares[c + 1] == BP) PutMove(moves + n++, c + 1, c - 8);
    }
    return n;
}

uint8_t TChessboard::GenerateWhiteMovesOntoEmptySquare(int8_t file, int8_t rank, uint8_t* pairs) const {
    const uint8_t* b = m_aSquares;
    const int target = rank * 8 + file;
    uint8_t n = 0;

    if (rank >= 2 && b[target - 8] == WP)
        AddPair(pairs, n, target - 8);
    else if (rank == 3 && b[target - 8] == 0 && b[target - 16] == WP)
        AddPair(pairs, n, target - 16);

    const uint8_t* counts = m_aPieceCounts;
    if (m_bPieceSquaresValid) {
        const uint8_t* table = m_aWhitePieceSquares;
        for (int i = 0; i < counts[PC_WN] && i < 2; ++i) {
            const int s = table[WPS_KNIGHT1 + i];
            if (std::abs(FileOf(s) - file) * std::abs(RankOf(s) - rank) == 2) AddPair(pairs, n, s);
        }
        if (counts[PC_WQ]) {
            const int s = table[WPS_QUEEN];
            if (AreAligned(s, target) && IsLineBetweenEmpty(uint8_t(s), uint8_t(target))) AddPair(pairs, n, s);
        }
        for (int i = 0; i < counts[PC_WR] && i < 2; ++i) {
            const int s = table[WPS_ROOK1 + i];
            if (AreOnFileOrRank(s, target) && IsLineBetweenEmpty(uint8_t(s), uint8_t(target))) AddPair(pairs, n, s);
        }
        for (int i = 0; i < counts[PC_WB] && i < 2; ++i) {
            const int s = table[WPS_BISHOP1 + i];
            if (AreOnDiagonal(s, target) && IsLineBetweenEmpty(uint8_t(s), uint8_t(target))) AddPair(pairs, n, s);
        }
        return n;
    }
    if (counts[PC_WN]) AddKnights(b, file, rank, WN, pairs, n);
    const bool queens = counts[PC_WQ] != 0;
    AddLinePieces(b, file, rank, 0x44, 0x48, queens || counts[PC_WB], queens || counts[PC_WR], pairs, n);
    return n;
}

uint8_t TChessboard::GenerateBlackMovesOntoEmptySquare(int8_t file, int8_t rank, uint8_t* pairs) const {
    const uint8_t* b = m_aSquares;
    const int target = rank * 8 + file;
    uint8_t n = 0;

    if (rank <= 5 && b[target + 8] == BP)
        AddPair(pairs, n, target + 8);
    else if (rank == 4 && b[target + 8] == 0 && b[target + 16] == BP)
        AddPair(pairs, n, target + 16);

    const uint8_t* counts = m_aPieceCounts;
    if (counts[PC_BN]) AddKnights(b, file, rank, BN, pairs, n);
    const bool queens = counts[PC_BQ] != 0;
    AddLinePieces(b, file, rank, 0x84, 0x88, queens || counts[PC_BB], queens || counts[PC_BR], pairs, n);
    return n;
}

uint8_t TChessboard::RemoveIllegalWhiteMoves(TChessMove* moves, uint8_t count) {
    const int king = WhiteKingSquare();
    const int c = m_nWhiteChecker;
    uint8_t kept = 0;

    if (c != 255) {
        for (int i = 0; i < count; ++i) {
            const TChessMove m = moves[i];
            const int from = m.m_nFrom, to = m.m_nTo;
            bool keep;
            if (from == king) {
                // The king is lifted so that the checking line runs through its square.
                const uint8_t code = m_aSquares[king];
                m_aSquares[king] = 0;
                keep = !IsSquareAttackedByBlack(int8_t(FileOf(to)), int8_t(RankOf(to)));
                m_aSquares[king] = code;
            } else if (c == 64 || DoesWhiteMoveBreakPin(uint8_t(from), uint8_t(to))) {
                keep = false;
            } else if (to == c || IsSquareBetween(uint8_t(to), uint8_t(c), uint8_t(king))) {
                keep = true;
            } else {
                keep = to == c + 8 && m_aSquares[to] == 0 && RankOf(c) == 4 && (m_aSquares[c] & 0x82) == 0x82 &&
                       (m_aSquares[from] & 0x1F) == PK_PAWN && m_move.m_nFrom == c + 16 &&
                       m_move.m_nTo == c && !IsWhiteEnPassantCaptureIllegal(m);
            }
            if (keep) moves[kept++] = m;
        }
        return kept;
    }

    const bool fixedKing = HasSpecialHeuristic(SH_SINGLEQUEENMATE) &&
                           m_pContext->m_aSingleQueenFixedSquares.Contains(uint8_t(king));
    for (int i = 0; i < count; ++i) {
        const TChessMove m = moves[i];
        const int from = m.m_nFrom, to = m.m_nTo;
        const int tf = FileOf(to), tr = RankOf(to);
        bool keep;
        if (from == king) {
            const int adf = std::abs(tf - FileOf(from));
            if (adf <= 1) {
                keep = !fixedKing && !IsSquareAttackedByBlack(int8_t(tf), int8_t(tr));
            } else {
                // Castling: passage and destination safe, king and rook unmoved since the root.
                const int dir = tf > FileOf(from) ? 1 : -1;
                keep = !IsSquareAttackedByBlack(int8_t(tf), int8_t(tr));
                for (int f = FileOf(from) + dir; keep && f != tf; f += dir)
                    keep = !IsSquareAttackedByBlack(int8_t(f), int8_t(tr));
                keep = keep && IsSquareUntouchedSinceRoot(4) && IsSquareUntouchedSinceRoot(dir > 0 ? 7 : 0);
            }
        } else if (DoesWhiteMoveBreakPin(uint8_t(from), uint8_t(to))) {
            keep = false;
        } else if ((m_aSquares[from] & 0x1F) == PK_PAWN && tf != FileOf(from) && !IsBlackPiece(m_aSquares[to])) {
            keep = !IsWhiteEnPassantCaptureIllegal(m);
        } else {
            keep = true;
        }
        if (keep) moves[kept++] = m;
    }
    return kept;
}

uint8_t TChessboard::RemoveIllegalBlackMoves(TChessMove* moves, uint8_t count) {
    const int king = BlackKingSquare();
    const int c = m_nBlackChecker;
    uint8_t kept = 0;

    if (c != 255) {
        for (int i = 0; i < count; ++i) {
            const TChessMove m = moves[i];
            const int from = m.m_nFrom, to = m.m_nTo;
            bool keep;
            if (from == king) {
                const uint8_t code = m_aSquares[king];
                m_aSquares[king] = 0;
                keep = !IsSquareAttackedByWhiteScanning(int8_t(FileOf(to)), int8_t(RankOf(to)));
                m_aSquares[king] = code;
            } else if (c == 64 || DoesBlackMoveBreakPin(uint8_t(from), uint8_t(to))) {
                keep = false;
            } else if (to == c || IsSquareBetween(uint8_t(to), uint8_t(c), uint8_t(king))) {
                keep = true;
            } else {
                keep = to == c - 8 && m_aSquares[to] == 0 && RankOf(c) == 3 && m_aSquares[c] == WP &&
                       (m_aSquares[from] & 0x1F) == PK_PAWN && m_move.m_nFrom == c - 16 && m_move.m_nTo == c &&
                       !IsBlackEnPassantCaptureIllegal(m);
            }
            if (keep) moves[kept++] = m;
        }
        return kept;
    }

    for (int i = 0; i < count; ++i) {
        const TChessMove m = moves[i];
        const int from = m.m_nFrom, to = m.m_nTo;
        const int tf = FileOf(to), tr = RankOf(to);
        bool keep;
        if (from == king) {
            const int adf = std::abs(tf - FileOf(from));
            if (adf <= 1) {
                keep = !IsSquareAttackedByWhite(int8_t(tf), int8_t(tr));
            } else {
                const int dir = tf > FileOf(from) ? 1 : -1;
                keep = !IsSquareAttackedByWhite(int8_t(tf), int8_t(tr));
                for (int f = FileOf(from) + dir; keep && f != tf; f += dir)
                    keep = !IsSquareAttackedByWhite(int8_t(f), int8_t(tr));
                keep = keep && IsSquareUntouchedSinceRoot(60) && IsSquareUntouchedSinceRoot(dir > 0 ? 63 : 56);
            }
        } else if (DoesBlackMoveBreakPin(uint8_t(from), uint8_t(to))) {
            keep = false;
        } else if ((m_aSquares[from] & 0x1F) == PK_PAWN && tf != FileOf(from) && !IsWhitePiece(m_aSquares[to])) {
            keep = !IsBlackEnPassantCaptureIllegal(m);
        } else {
            keep = true;
        }
        if (keep) moves[kept++] = m;
    }
    return kept;
}

uint8_t TChessboard::RemovePinnedWhiteMoves(TChessMove* moves, uint8_t count) {
    if (HasSpecialHeuristic(SH_SINGLEQUEENMATE)) return RemoveIllegalWhiteMoves(moves, count);
    const int king = WhiteKingSquare();
    uint8_t kept = 0;
    for (int i = 0; i < count; ++i) {
        const TChessMove m = moves[i];
        if (m.m_nFrom == king || !DoesWhiteMoveBreakPin(m.m_nFrom, m.m_nTo)) moves[kept++] = m;
    }
    return kept;
}
