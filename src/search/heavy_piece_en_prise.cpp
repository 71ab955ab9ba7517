// The first white piece Black can win at once (queens, then rooks, then
// bishops and knights, each kind in square order); a white piece that can
// legally step onto a square; a white piece that alone keeps a black pawn
// on its 2nd rank from promoting.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// Black's attacker is of a lower class than the white piece: trading it for
// the piece is a gain whatever defends.
bool IsLowerClass(uint8_t attacker, uint8_t piece) {
    const uint8_t kind = attacker & 0x1F;
    switch (piece) {
    case WQ: return kind != PK_QUEEN && kind != PK_KING;
    case WR: return kind == PK_PAWN || kind == PK_BISHOP || kind == PK_KNIGHT;
    default: return kind == PK_PAWN;
    }
}

bool IsLost(const TChessboard& b, uint8_t s) {
    const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
    uint8_t attackers[32];
    const uint8_t n = b.ListUnpinnedBlackAttackers(f, r, attackers);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t x = b.m_aSquares[attackers[i] & 63];
        if (x == BK) {
            if (!b.IsSquareAttackedByWhite(f, r)) return true;
            continue;
        }
        if (IsLowerClass(x, b.m_aSquares[s])) return true;
        uint8_t defenders[32];
        const uint8_t d = b.ListUnpinnedWhiteAttackers(f, r, defenders);
        if (d == 0 || (d == 1 && (defenders[0] & 63) == b.WhiteKingSquare() && n >= 2)) return true;
    }
    return false;
}

} // namespace

uint8_t TChessboard::FindWhiteHeavyPieceEnPrise() {
    const uint8_t* c = m_aPieceCounts;
    auto scan = [&](uint8_t code) -> uint8_t {
        for (uint8_t s = 0; s < 64; ++s)
            if (m_aSquares[s] == code && IsLost(*this, s)) return s;
        return kNoSquare;
    };
    uint8_t lost = kNoSquare;
    if (c[PC_WQ] && (lost = scan(WQ)) != kNoSquare) return lost;
    if (c[PC_WR] && (lost = scan(WR)) != kNoSquare) return lost;
    if (c[PC_WB] + c[PC_WN] == 0) return kNoSquare;
    if ((lost = scan(WB)) != kNoSquare) return lost;
    return scan(WN);
}

bool TChessboard::FindLegalWhiteMoverToSquare(int8_t file, int8_t rank, uint8_t* out) {
    const uint8_t t = SquareOf(file, rank);
    const uint8_t* c = m_aPieceCounts;
    auto found = [&](uint8_t s) {
        if (DoesWhiteMoveBreakPin(s, t)) return false;
        *out = s;
        return true;
    };
    const uint8_t king = WhiteKingSquare();
    if (KingDistance(king, t) <= 1) {
        *out = king;
        return true;
    }
    if (c[PC_WP] && rank >= 2) {
        if (file > 0 && m_aSquares[t - 9] == WP && found(uint8_t(t - 9))) return true;
        if (file < 7 && m_aSquares[t - 7] == WP && found(uint8_t(t - 7))) return true;
    }
    if (c[PC_WN]) {
        auto isJump = [&](int s) {
            const int df = std::abs(FileOf(s) - file), dr = std::abs(RankOf(s) - rank);
            return df * dr == 2;
        };
        if (m_bPieceSquaresValid) {
            for (int k = 0; k < 2 && k < c[PC_WN]; ++k) {
                const uint8_t s = m_aWhitePieceSquares[k == 0 ? WPS_KNIGHT1 : WPS_KNIGHT2];
                if (s < 64 && m_aSquares[s] == WN && isJump(s) && found(s)) return true;
            }
        } else {
            for (uint8_t s = 0; s < 64; ++s)
                if (m_aSquares[s] == WN && isJump(s) && found(s)) return true;
        }
    }
    auto ray = [&](int df, int dr, uint8_t mask) {
        const uint8_t s = FirstOccupiedSquare(m_aSquares, file, rank, df, dr);
        return s != kNoSquare && IsWhitePiece(m_aSquares[s]) && (m_aSquares[s] & mask) == mask && found(s);
    };
    if (c[PC_WB] + c[PC_WQ]) {
        if (ray(1, 1, 0x44) || ray(1, -1, 0x44) || ray(-1, 1, 0x44) || ray(-1, -1, 0x44)) return true;
    }
    if (c[PC_WR] + c[PC_WQ]) {
        if (ray(0, -1, 0x48) || ray(0, 1, 0x48) || ray(-1, 0, 0x48) || ray(1, 0, 0x48)) return true;
    }
    return false;
}

bool TChessboard::DoesPieceStopBlackPromotion(uint8_t square) {
    for (uint8_t c = 8; c < 16; ++c) {
        if (!IsBlackPawnKind(m_aSquares[c])) continue;
        uint8_t promotions[3];
        int n = 0;
        // Only a plain pawn (0x82) promotes by the push; a blocked-marked one only by a capture.
        if (m_aSquares[c] == BP && m_aSquares[c - 8] == 0) promotions[n++] = uint8_t(c - 8);
        if (c != 8 && IsWhitePiece(m_aSquares[c - 9])) promotions[n++] = uint8_t(c - 9);
        if (c != 15 && IsWhitePiece(m_aSquares[c - 7])) promotions[n++] = uint8_t(c - 7);
        for (int i = 0; i < n; ++i) {
            const uint8_t d = promotions[i];
            const int8_t df = int8_t(FileOf(d)), dr = int8_t(RankOf(d));
            // The pawn is lifted first: a piece may guard D through C.
            const TChessboard saved = *this;
            LiftPiece(c);
            if (!DoesPieceAttackSquare(d, square)) {
                *this = saved;
                continue;
            }
            // The pawn and the piece lifted: does anything else hold the square?
            uint8_t found[2];
            const uint8_t piece = m_aSquares[square];
            m_aSquares[square] = 0;
            const bool blackCovers = FindUnpinnedBlackAttacker(df, dr, found) != 0;
            m_aSquares[square] = piece;
            bool otherWhite = false;
            if (!blackCovers) {
                LiftPiece(square);
                otherWhite = FindLegalWhiteMoverToSquare(df, dr, found);
            }
            *this = saved;
            if (blackCovers || otherWhite) continue;
            // The piece alone guards d: every other promotion square must be
            // White's without black support.
            bool all = true;
            for (int j = 0; j < n && all; ++j) {
                const uint8_t e = promotions[j];
                if (e == d) continue;
                const int8_t ef = int8_t(FileOf(e)), er = int8_t(RankOf(e));
                if (!IsSquareAttackedByWhite(ef, er)) {
                    all = false;
                    break;
                }
                const TChessboard before = *this;
                LiftPiece(c);
                all = FindUnpinnedBlackAttackerExceptKing(ef, er, found) == 0;
                *this = before;
            }
            if (all) return true;
            break; // this pawn fails: the next pawn
        }
    }
    return false;
}
