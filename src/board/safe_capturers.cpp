// Safe white capturers: white pieces that can take on a square without being
// taken back at once.
#include <cstdlib>

#include "board/chessboard.h"

namespace {

// The white king standing next to `target` may take there: with the king
// lifted, Black does not attack the square.
bool CanWhiteKingTake(TChessboard& b, int tf, int tr) {
    if (std::abs(b.m_nWhiteKingFile - tf) > 1 || std::abs(b.m_nWhiteKingRank - tr) > 1) return false;
    const uint8_t king = b.WhiteKingSquare();
    const uint8_t code = b.m_aSquares[king];
    b.m_aSquares[king] = 0;
    const bool attacked = b.IsSquareAttackedByBlack(int8_t(tf), int8_t(tr));
    b.m_aSquares[king] = code;
    return !attacked;
}

// Whether White still covers `dest` once the capturer has left its square and
// the black king has left its own to take back there.
bool IsDestinationCoveredAgainstKing(TChessboard& b, uint8_t capturer, uint8_t epVictim, uint8_t dest) {
    const uint8_t king = b.BlackKingSquare();
    const uint8_t capturerCode = b.m_aSquares[capturer];
    const uint8_t kingCode = b.m_aSquares[king];
    uint8_t victimCode = 0;
    b.m_aSquares[capturer] = 0;
    b.m_aSquares[king] = 0;
    if (epVictim != kNoSquare) {
        victimCode = b.m_aSquares[epVictim];
        b.m_aSquares[epVictim] = 0;
    }
    const bool covered = b.IsSquareAttackedByWhiteScanning(int8_t(FileOf(dest)), int8_t(RankOf(dest)));
    if (epVictim != kNoSquare) b.m_aSquares[epVictim] = victimCode;
    b.m_aSquares[king] = kingCode;
    b.m_aSquares[capturer] = capturerCode;
    return covered;
}

// Judges one candidate; the position is unchanged afterwards.
bool IsCaptureSafe(TChessboard& b, uint8_t capturer, uint8_t target) {
    const bool enPassant = b.m_aSquares[capturer] == WP && RankOf(capturer) == RankOf(target);
    const uint8_t dest = enPassant ? uint8_t(target + 8) : target;
    const uint8_t epVictim = enPassant ? target : kNoSquare;
    const bool kingNextToDest = KingDistance(b.BlackKingSquare(), dest) <= 1;

    const bool discovers = enPassant ? b.DoesWhiteMoveDiscoverCheck(MakeMove(capturer, dest))
                                     : b.DoesWhitePieceLeavingDiscoverCheck(capturer, dest);
    if (discovers) {
        // Black must answer the check: only the king can take back, and only
        // on a square White no longer covers.
        return !kingNextToDest || IsDestinationCoveredAgainstKing(b, capturer, epVictim, dest);
    }

    const uint8_t capturerCode = b.m_aSquares[capturer];
    uint8_t victimCode = 0;
    b.m_aSquares[capturer] = 0;
    if (enPassant) {
        victimCode = b.m_aSquares[target];
        b.m_aSquares[target] = 0;
    }
    uint8_t scratch;
    const bool retaken = b.FindUnpinnedBlackAttackerExceptKing(int8_t(FileOf(dest)), int8_t(RankOf(dest)), &scratch);
    if (enPassant) b.m_aSquares[target] = victimCode;
    b.m_aSquares[capturer] = capturerCode;
    if (retaken) return false;
    return !kingNextToDest || IsDestinationCoveredAgainstKing(b, capturer, epVictim, dest);
}

template <bool FirstOnly>
uint8_t SearchSafeCapturers(TChessboard& b, int tf, int tr, uint8_t* out) {
    const uint8_t target = SquareOf(tf, tr);

    // In check from elsewhere only the king may take.
    if (b.m_nWhiteChecker != kNoSquare && b.m_nWhiteChecker != target) {
        if (KingDistance(b.WhiteKingSquare(), target) == 1 && CanWhiteKingTake(b, tf, tr)) {
            out[0] = b.WhiteKingSquare();
            return 1;
        }
        return 0;
    }

    uint8_t candidates = b.ListUnpinnedWhiteAttackersExceptKing(int8_t(tf), int8_t(tr), out);
    if (CanWhiteKingTake(b, tf, tr)) out[candidates++] = b.WhiteKingSquare();
    if (b.m_aSquares[target] == BP && tr == 4 && b.m_pParent && // exact code 0x82
        b.m_move.m_nFrom == target + 16 && b.m_move.m_nTo == target && b.IsWhiteToMove()) {
        if (tf > 0 && b.m_aSquares[target - 1] == WP &&
            !b.DoesWhiteMoveExposeOwnKing(MakeMove(uint8_t(target - 1), uint8_t(target + 8))))
            out[candidates++] = uint8_t(target - 1);
        if (tf < 7 && b.m_aSquares[target + 1] == WP &&
            !b.DoesWhiteMoveExposeOwnKing(MakeMove(uint8_t(target + 1), uint8_t(target + 8))))
            out[candidates++] = uint8_t(target + 1);
    }

    // Accepted entries overwrite the front; their index never passes the
    // candidate being judged.
    uint8_t accepted = 0;
    for (uint8_t i = 0; i < candidates; ++i) {
        const uint8_t capturer = out[i];
        if (!IsCaptureSafe(b, capturer, target)) continue;
        out[accepted++] = capturer;
        if constexpr (FirstOnly) return 1;
    }
    return accepted;
}

} // namespace

bool TChessboard::FindSafeWhiteCapturer(int8_t file, int8_t rank, uint8_t* out) {
    return SearchSafeCapturers<true>(*this, file, rank, out) != 0;
}

uint8_t TChessboard::ListSafeWhiteCapturers(int8_t file, int8_t rank, uint8_t* out) {
    return SearchSafeCapturers<false>(*this, file, rank, out);
}

uint8_t TChessboard::IsCaptureSafe(uint8_t from, uint8_t to) { return ::IsCaptureSafe(*this, from, to) ? 0 : 1; }
