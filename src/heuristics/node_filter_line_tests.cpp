// Tests of the node filter's ending analysis: can a black knight still catch
// a white pawn (the race itself is in black_piece_distance_maps.cpp), can the line between two squares be opened, and how many
// white rooks reach the black king's lines once the minor pieces are gone.
#include <algorithm>
#include <cstdlib>

#include "board/chessboard.h"

namespace {

// The white pawn on x may push (or capture onto `to`) without leaving a pin line.
bool IsPawnStepAllowed(const TChessboard& b, uint8_t x, uint8_t to) { return !b.DoesWhiteMoveBreakPin(x, to); }

// A capture by the white pawn on x toward the file step: a black piece to take and no pin against it.
bool CanPawnCaptureToward(const TChessboard& b, uint8_t x, int fileStep) {
    const int f = FileOf(x) + fileStep, r = RankOf(x) + 1;
    if (!IsOnBoard(f, r) || !IsBlackPiece(b.m_aSquares[SquareOf(f, r)])) return false;
    return IsPawnStepAllowed(b, x, SquareOf(f, r));
}

// Whether the white pawn on x can leave the line (sf, sr) to clear it.
bool CanWhitePawnClearLine(const TChessboard& b, uint8_t x, int sf, int sr) {
    const int pf = FileOf(x), pr = RankOf(x);
    const int wkf = b.m_nWhiteKingFile, wkr = b.m_nWhiteKingRank;
    const bool frontEmpty = pr < 7 && !b.m_aSquares[x + 8];
    bool exempt = pf == wkf && frontEmpty;
    if (!exempt && std::abs(pf - wkf) == 1 && pr == wkr + 1) {
        const int bf = pf + (pf - wkf), br = pr + 1;
        exempt = pf == 0 || pf == 7 || (IsOnBoard(bf, br) && IsBlackPiece(b.m_aSquares[SquareOf(bf, br)]));
    }
    if (!exempt && b.IsWhitePieceImmobilisedByPin(int8_t(pf), int8_t(pr))) return false;
    const bool push = frontEmpty && IsPawnStepAllowed(b, x, uint8_t(x + 8));
    if (!push && !CanPawnCaptureToward(b, x, -1) && !CanPawnCaptureToward(b, x, 1)) return false;
    if (sf == 0) return CanPawnCaptureToward(b, x, -1) || CanPawnCaptureToward(b, x, 1);
    if (sr == 0) return true;
    if (push) return true;
    return CanPawnCaptureToward(b, x, sr > 0 ? -sf : sf);
}

bool CanClearSquare(TChessboard& b, uint8_t x, int sf, int sr) {
    const uint8_t code = b.m_aSquares[x];
    const int8_t f = int8_t(FileOf(x)), r = int8_t(RankOf(x));
    if (IsBlackPiece(code)) {
        if (b.IsSquareAttackedByBlackExceptKing(f, r)) return false;
        if (KingDistance(x, b.BlackKingSquare()) == 1) {
            uint8_t attackers[64];
            if (b.ListWhiteAttackersWithXRays(f, r, attackers) == 0) return false;
        }
        return true;
    }
    if (code == WK) return true;
    if (code != WP) return !b.IsWhitePieceImmobilisedByPin(f, r);
    return CanWhitePawnClearLine(b, x, sf, sr);
}

// The squares strictly between two coordinates on one line are empty.
bool IsStretchEmpty(const TChessboard& b, int fixed, int a, int c, bool alongFile) {
    const int step = Sign(c - a);
    for (int x = a + step; x != c; x += step)
        if (b.m_aSquares[alongFile ? SquareOf(fixed, x) : SquareOf(x, fixed)]) return false;
    return true;
}

// The rook on s reaches the black king's file or rank (or the lines next to them).
bool DoesRookReachKingLines(const TChessboard& b, uint8_t s) {
    const int rf = FileOf(s), rr = RankOf(s), kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    if (std::abs(rf - kf) <= 1) {
        if (rf != kf && rr == kr) return true;
        if (rf != kf && IsStretchEmpty(b, rf, rr, kr, true)) return true;
        if (rf == kf && IsStretchEmpty(b, rf, rr, kr, true)) return true;
    }
    if (std::abs(rr - kr) <= 1) {
        if (rr != kr && rf == kf) return true;
        if (rr != kr && IsStretchEmpty(b, rr, rf, kf, false)) return true;
        if (rr == kr && IsStretchEmpty(b, rr, rf, kf, false)) return true;
    }
    return false;
}

} // namespace

bool TChessboard::CanBlackKnightStopWhitePawn(uint8_t knight, uint8_t, uint8_t, int8_t pawnFile, int8_t rank) {
    if (knight == SquareOf(pawnFile, rank)) return false;
    return CanBlackKnightCatchWhitePawn(knight, pawnFile, rank, kNoSquare);
}

bool TChessboard::CanLineBetweenSquaresOpen(int8_t file, int8_t rank, int8_t targetFile, int8_t targetRank) {
    const int sf = Sign(targetFile - file), sr = Sign(targetRank - rank);
    if (!sf && !sr) return true;
    bool seen = false;
    for (int f = file + sf, r = rank + sr; IsOnBoard(f, r); f += sf, r += sr) {
        if (f == targetFile && r == targetRank) return true;
        const uint8_t x = SquareOf(f, r);
        if (!m_aSquares[x]) continue;
        if (seen || !CanClearSquare(*this, x, sf, sr)) return false;
        seen = true;
    }
    return false;
}

uint8_t TChessboard::CountWhiteRooksOnBlackKingLinesPastMinors() {
    uint8_t minorWhite = kNoSquare, minorBlack = kNoSquare;
    if (m_aPieceCounts[PC_WB]) minorWhite = m_aWhitePieceSquares[WPS_BISHOP1];
    else if (m_aPieceCounts[PC_WN]) minorWhite = m_aWhitePieceSquares[WPS_KNIGHT1];
    const uint8_t blackMinor = m_aPieceCounts[PC_BB] ? BB : m_aPieceCounts[PC_BN] ? BN : 0;
    for (uint8_t s = 0; s < 64 && blackMinor; ++s)
        if (m_aSquares[s] == blackMinor) {
            minorBlack = s;
            break;
        }
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (m_aSquares[s] != WR) continue;
        const uint8_t codeWhite = minorWhite != kNoSquare ? m_aSquares[minorWhite] : 0;
        const uint8_t codeBlack = minorBlack != kNoSquare ? m_aSquares[minorBlack] : 0;
        if (minorWhite != kNoSquare) m_aSquares[minorWhite] = 0;
        if (minorBlack != kNoSquare) m_aSquares[minorBlack] = 0;
        const bool reaches = DoesRookReachKingLines(*this, s);
        if (minorBlack != kNoSquare) m_aSquares[minorBlack] = codeBlack;
        if (minorWhite != kNoSquare) m_aSquares[minorWhite] = codeWhite;
        if (!reaches) continue;
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        if (IsSquareAttackedByBlackExceptKing(f, r)) continue;
        if (KingDistance(s, BlackKingSquare()) > 1 || IsSquareAttackedByWhite(f, r)) ++count;
    }
    return count;
}
