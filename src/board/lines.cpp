// Lines, pins and the exposure of a king by an en passant capture.
#include <cstdlib>
#include <utility>

#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// Pin line behind `square` towards the king at `king`: squares between empty
// and the first piece beyond (away from the king) a slider of the enemy kind.
// `gated` skips lines for which the enemy has no fitting slider.
template <bool AgainstWhiteKing>
bool PinLineBehind(const TChessboard& b, int square, int king, bool gated) {
    if (square == king) return false;
    const int df = FileOf(square) - FileOf(king), dr = RankOf(square) - RankOf(king);
    const int stepF = Sign(df), stepR = Sign(dr);
    if (!b.IsLineBetweenEmpty(uint8_t(king), uint8_t(square))) return false;
    constexpr int kEnemy = AgainstWhiteKing ? 1 : 0; // count offset of the pinning side
    constexpr uint8_t kStraightMask = AgainstWhiteKing ? 0x88 : 0x48;
    constexpr uint8_t kDiagonalMask = AgainstWhiteKing ? 0x84 : 0x44;
    const bool straight = df == 0 || dr == 0;
    if (gated) {
        int sliders = b.m_aPieceCounts[PC_WQ + kEnemy] +
                      b.m_aPieceCounts[(straight ? PC_WR : PC_WB) + kEnemy];
        if (!sliders) return false;
    }
    uint8_t behind = b.FirstPieceOnRay(int8_t(FileOf(square)), int8_t(RankOf(square)), int8_t(stepF), int8_t(stepR));
    if (behind == kNoSquare) return false;
    uint8_t mask = straight ? kStraightMask : kDiagonalMask;
    return (b.m_aSquares[behind] & mask) == mask;
}

// A piece on an edge file or rank can only be pinned along that edge line,
// so only with the king on it.
inline bool EdgeAdmitsPin(int piece, int king) {
    int pf = FileOf(piece), pr = RankOf(piece);
    bool edgeFile = pf == 0 || pf == 7, edgeRank = pr == 0 || pr == 7;
    if (!edgeFile && !edgeRank) return true;
    return (edgeFile && FileOf(king) == pf) || (edgeRank && RankOf(king) == pr);
}

// Cross product of (p - t) and (p - k): zero when t lies on the line p-k.
inline bool StaysOnLine(int p, int t, int k) {
    return (FileOf(p) - FileOf(t)) * (RankOf(p) - RankOf(k)) == (RankOf(p) - RankOf(t)) * (FileOf(p) - FileOf(k));
}

template <bool White>
bool BreaksPin(const TChessboard& b, int from, int to) {
    const int king = White ? b.WhiteKingSquare() : b.BlackKingSquare();
    if (from == king || !AreAligned(from, king)) return false;
    if (!EdgeAdmitsPin(from, king)) return false;
    if (StaysOnLine(from, to, king)) return false;
    return White ? b.IsPinLineToWhiteKing(int8_t(FileOf(from)), int8_t(RankOf(from)))
                 : b.IsPinLineToBlackKing(int8_t(FileOf(from)), int8_t(RankOf(from)));
}

// The piece on (f, r) pinned against its king so that it cannot move at all.
template <bool White>
bool ImmobilisedByPin(const TChessboard& b, int f, int r) {
    const int square = SquareOf(f, r);
    const int king = White ? b.WhiteKingSquare() : b.BlackKingSquare();
    if (square == king) return false;
    const uint8_t code = b.m_aSquares[square];
    const int kf = FileOf(king), kr = RankOf(king);
    constexpr uint8_t kPawn = White ? WP : BP;
    constexpr int kForward = White ? 8 : -8;
    constexpr uint8_t kEnemyStraight = White ? 0x88 : 0x48;
    constexpr uint8_t kEnemyDiagonal = White ? 0x84 : 0x44;
    uint8_t mask;
    if (f == kf) {
        if (code & 8) return false;
        if (code == kPawn && !b.m_aSquares[square + kForward]) return false;
        mask = kEnemyStraight;
    } else if (r == kr) {
        if (code & 8) return false;
        mask = kEnemyStraight;
    } else if (std::abs(f - kf) == std::abs(r - kr)) {
        if (code & 4) return false;
        mask = kEnemyDiagonal;
    } else {
        return false;
    }
    if (!b.IsLineBetweenEmpty(uint8_t(king), uint8_t(square))) return false;
    uint8_t behind = b.FirstPieceOnRay(int8_t(f), int8_t(r), int8_t(Sign(f - kf)), int8_t(Sign(r - kr)));
    return behind != kNoSquare && (b.m_aSquares[behind] & mask) == mask;
}

// Square step from a towards b along their common line; 0 when they share
// none (or are the same square). The mate tests ask this at every leaf.
struct TLineSteps {
    int8_t m_aStep[64][64];
    constexpr TLineSteps() : m_aStep{} {
        for (int a = 0; a < 64; ++a)
            for (int b = 0; b < 64; ++b) {
                const int df = FileOf(b) - FileOf(a), dr = RankOf(b) - RankOf(a);
                if (a != b && (df == 0 || dr == 0 || df == dr || df == -dr))
                    m_aStep[a][b] = int8_t(8 * Sign(dr) + Sign(df));
            }
    }
};
constexpr TLineSteps kLineSteps;

// A square outside the board (a caller's "none"): the walk stops at the edge.
bool IsLineBetweenEmptyOffBoard(const uint8_t* squares, uint8_t a, uint8_t b) {
    if (!AreAligned(a, b)) return false;
    const int stepF = Sign(FileOf(b) - FileOf(a)), stepR = Sign(RankOf(b) - RankOf(a));
    int f = FileOf(a) + stepF, r = RankOf(a) + stepR;
    while (IsOnBoard(f, r) && SquareOf(f, r) != b) {
        if (squares[SquareOf(f, r)]) return false;
        f += stepF;
        r += stepR;
    }
    return true;
}

} // namespace

bool TChessboard::IsLineBetweenEmpty(uint8_t a, uint8_t b) const {
    if ((a | b) >= 64) return IsLineBetweenEmptyOffBoard(m_aSquares, a, b);
    if (a == b) return true;
    const int step = kLineSteps.m_aStep[a][b];
    if (step == 0) return false;
    for (int s = a + step; s != b; s += step)
        if (m_aSquares[s]) return false;
    return true;
}

bool TChessboard::IsPinLineToBlackKing(int8_t file, int8_t rank) const {
    return PinLineBehind<false>(*this, SquareOf(file, rank), BlackKingSquare(), true);
}

bool TChessboard::IsPinLineToWhiteKing(int8_t file, int8_t rank) const {
    return PinLineBehind<true>(*this, SquareOf(file, rank), WhiteKingSquare(), true);
}

bool TChessboard::IsAlignedPinLineToBlackKing(uint8_t square) const {
    if (!AreAligned(square, BlackKingSquare())) return false;
    return PinLineBehind<false>(*this, square, BlackKingSquare(), false);
}

bool TChessboard::DoesWhiteMoveBreakPin(uint8_t from, uint8_t to) const { return BreaksPin<true>(*this, from, to); }

bool TChessboard::DoesBlackMoveBreakPin(uint8_t from, uint8_t to) const { return BreaksPin<false>(*this, from, to); }

bool TChessboard::IsBlackPieceImmobilisedByPin(int8_t file, int8_t rank) const {
    return ImmobilisedByPin<false>(*this, file, rank);
}

bool TChessboard::IsWhitePieceImmobilisedByPin(int8_t file, int8_t rank) const {
    return ImmobilisedByPin<true>(*this, file, rank);
}

namespace {

// The en passant capture `move` of the side `White`: does it expose the own
// king? The captured pawn stands beside the from square on the to file.
template <bool White>
bool EnPassantExposesKing(TChessboard& b, const TChessMove& move) {
    const int from = move.m_nFrom;
    const int captured = SquareOf(FileOf(move.m_nTo), RankOf(from));
    const int king = White ? b.WhiteKingSquare() : b.BlackKingSquare();
    if (White ? b.DoesWhiteMoveBreakPin(uint8_t(from), move.m_nTo) : b.DoesBlackMoveBreakPin(uint8_t(from), move.m_nTo))
        return true;
    const int stepF = Sign(FileOf(captured) - FileOf(king)), stepR = Sign(RankOf(captured) - RankOf(king));
    if (AreOnDiagonal(captured, king)) {
        if (!b.IsLineBetweenEmpty(uint8_t(king), uint8_t(captured))) return false;
        return White ? b.IsBlackBishopOrQueenFirstOnRay(int8_t(FileOf(captured)), int8_t(RankOf(captured)),
                                                        int8_t(stepF), int8_t(stepR))
                     : b.IsWhiteBishopOrQueenFirstOnRay(int8_t(FileOf(captured)), int8_t(RankOf(captured)),
                                                        int8_t(stepF), int8_t(stepR));
    }
    if (RankOf(king) != RankOf(from)) return false;
    // The code found goes back, so a marked pawn keeps its mark.
    const uint8_t pawn = b.m_aSquares[from];
    b.m_aSquares[from] = 0;
    bool result = false;
    if (b.IsLineBetweenEmpty(uint8_t(king), uint8_t(captured)))
        result = White ? b.IsBlackRookOrQueenFirstOnRay(int8_t(FileOf(captured)), int8_t(RankOf(captured)),
                                                        int8_t(stepF), 0)
                       : b.IsWhiteRookOrQueenFirstOnRay(int8_t(FileOf(captured)), int8_t(RankOf(captured)),
                                                        int8_t(stepF), 0);
    b.m_aSquares[from] = pawn;
    return result;
}

} // namespace

bool TChessboard::DoesWhiteMoveExposeOwnKing(const TChessMove& move) { return EnPassantExposesKing<true>(*this, move); }

bool TChessboard::DoesBlackMoveExposeOwnKing(const TChessMove& move) { return EnPassantExposesKing<false>(*this, move); }

bool TChessboard::DoesWhitePieceLeavingDiscoverCheck(uint8_t from, uint8_t dest) const {
    const int king = BlackKingSquare();
    if (!AreAligned(from, king)) return false;
    const int df = FileOf(from) - FileOf(king), dr = RankOf(from) - RankOf(king);
    // Staying on the line keeps it closed.
    if ((FileOf(dest) - FileOf(king)) * dr == (RankOf(dest) - RankOf(king)) * df) return false;
    return PinLineBehind<false>(*this, from, king, false);
}

bool TChessboard::DoesWhiteMoveDiscoverCheck(const TChessMove& move) {
    const int from = move.m_nFrom, to = move.m_nTo;
    const int captured = SquareOf(FileOf(to), RankOf(from));
    const int king = BlackKingSquare();
    auto stepTowardsBeyond = [&](int square) {
        return std::pair<int8_t, int8_t>(int8_t(Sign(FileOf(square) - FileOf(king))),
                                         int8_t(Sign(RankOf(square) - RankOf(king))));
    };
    // The diagonal through the captured pawn.
    if (AreOnDiagonal(captured, king) && IsLineBetweenEmpty(uint8_t(king), uint8_t(captured))) {
        auto [sf, sr] = stepTowardsBeyond(captured);
        if (IsWhiteBishopOrQueenFirstOnRay(int8_t(FileOf(captured)), int8_t(RankOf(captured)), sf, sr)) return true;
    }
    // Both pawns leave the king's rank.
    if (RankOf(king) == RankOf(from)) {
        const uint8_t saved = m_aSquares[from];
        m_aSquares[from] = 0;
        bool hit = false;
        if (IsLineBetweenEmpty(uint8_t(king), uint8_t(captured))) {
            auto [sf, sr] = stepTowardsBeyond(captured);
            hit = IsWhiteRookOrQueenFirstOnRay(int8_t(FileOf(captured)), int8_t(RankOf(captured)), sf, sr);
        }
        m_aSquares[from] = saved;
        if (hit) return true;
    }
    // The file or rank through the from square.
    if (AreOnFileOrRank(from, king)) {
        const uint8_t saved = m_aSquares[captured];
        m_aSquares[captured] = 0;
        bool hit = false;
        if (IsLineBetweenEmpty(uint8_t(king), uint8_t(from))) {
            auto [sf, sr] = stepTowardsBeyond(from);
            hit = IsWhiteRookOrQueenFirstOnRay(int8_t(FileOf(from)), int8_t(RankOf(from)), sf, sr);
        }
        m_aSquares[captured] = saved;
        if (hit) return true;
    }
    // The diagonal through the from square, unless the pawn stays on it.
    if (AreOnDiagonal(from, king)) {
        if (AreOnDiagonal(to, king) || !IsLineBetweenEmpty(uint8_t(king), uint8_t(from))) return false;
        auto [sf, sr] = stepTowardsBeyond(from);
        return IsWhiteBishopOrQueenFirstOnRay(int8_t(FileOf(from)), int8_t(RankOf(from)), sf, sr);
    }
    return false;
}

bool TChessboard::CanWhitePieceMoveToSquare(uint8_t pieceSquare, uint8_t target) const {
    if (IsWhitePiece(m_aSquares[target]) || pieceSquare == target) return false;
    const uint8_t code = m_aSquares[pieceSquare];
    switch (code) {
    case WB:
        if (!AreOnDiagonal(pieceSquare, target)) return false;
        break;
    case WR:
        if (!AreOnFileOrRank(pieceSquare, target)) return false;
        break;
    case WQ:
        if (!AreAligned(pieceSquare, target)) return false;
        break;
    case WN: {
        int adf = std::abs(FileOf(pieceSquare) - FileOf(target)), adr = std::abs(RankOf(pieceSquare) - RankOf(target));
        return adf * adr == 2 && !IsWhitePieceImmobilisedByPin(int8_t(FileOf(pieceSquare)), int8_t(RankOf(pieceSquare)));
    }
    default: return false;
    }
    if (!IsLineBetweenEmpty(pieceSquare, target)) return false;
    return !DoesWhiteMoveBreakPin(pieceSquare, target);
}

bool TChessboard::IsPathClearWithSquareEmptied(int8_t file, int8_t rank, int8_t fromFile, int8_t fromRank,
                                               int8_t toFile, int8_t toRank) {
    const int adf = std::abs(fromFile - toFile), adr = std::abs(fromRank - toRank);
    if (adf * adr == 2) return true;
    const uint8_t from = SquareOf(fromFile, fromRank), to = SquareOf(toFile, toRank);
    if (!AreAligned(from, to)) return false;
    const uint8_t square = SquareOf(file, rank);
    const uint8_t saved = m_aSquares[square];
    m_aSquares[square] = 0;
    bool result = IsLineBetweenEmpty(from, to);
    m_aSquares[square] = saved;
    return result;
}

bool TChessboard::IsPathClearWithPieceOnSquare(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank,
                                               uint8_t piece, uint8_t square) {
    m_aSquares[square] = piece;
    const bool result = IsLineBetweenEmpty(SquareOf(fromFile, fromRank), SquareOf(toFile, toRank));
    m_aSquares[square] = 0;
    return result;
}

bool TChessboard::IsSquareUntouchedSinceRoot(uint8_t square) const {
    return square < 64 && SquaresUntouchedSinceRoot(uint64_t(1) << square) != 0;
}

uint64_t TChessboard::SquaresUntouchedSinceRoot(uint64_t squares) const {
    // A start position whose search context is not made yet is its own root.
    const TChessboard* root = m_pContext ? m_pContext->m_pRootBoard : (m_pParent ? nullptr : this);
    if (!root) return 0;
    for (uint64_t left = squares; left; left &= left - 1) {
        const int s = __builtin_ctzll(left);
        if (root->m_aSquares[s] != m_aSquares[s]) squares &= ~(uint64_t(1) << s);
    }
    for (const TChessboard* p = this; squares && p && p->m_pParent; p = p->m_pParent)
        if (p->m_move.m_nTo < 64) squares &= ~(uint64_t(1) << p->m_move.m_nTo);
    return squares;
}
