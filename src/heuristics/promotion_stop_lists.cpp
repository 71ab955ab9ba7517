// White's answers to a black pawn on its 2nd rank: can White take on the
// promotion square at once, and which White moves stop the promotion.
// Moves are tried in place on the board and taken back by hand.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// Plays a white move in place, castling's rook and the pawn taken en passant
// included, and takes it back when destroyed.
class TWhiteMoveInPlace {
public:
    TWhiteMoveInPlace(TChessboard& b, const TChessMove& m) : m_b(b), m_move(&b, m.m_nFrom, m.m_nTo, m.PromotionKind()) {
        const uint8_t moved = b.m_aSquares[m.m_nTo];
        if (moved == WK && std::abs(FileOf(m.m_nTo) - FileOf(m.m_nFrom)) == 2) {
            const bool kingSide = m.m_nTo > m.m_nFrom;
            m_rookFrom = kingSide ? uint8_t(m.m_nFrom + 3) : uint8_t(m.m_nFrom - 4);
            m_rookTo = kingSide ? uint8_t(m.m_nFrom + 1) : uint8_t(m.m_nFrom - 1);
            b.m_aSquares[m_rookTo] = b.m_aSquares[m_rookFrom];
            b.m_aSquares[m_rookFrom] = 0;
        } else if (moved == WP && m_move.m_nCaptured == 0 && FileOf(m.m_nTo) != FileOf(m.m_nFrom)) {
            m_epSquare = uint8_t(m.m_nTo - 8);
            m_epCode = b.LiftPiece(m_epSquare);
        }
    }
    ~TWhiteMoveInPlace() {
        if (m_rookFrom != kNoSquare) {
            m_b.m_aSquares[m_rookFrom] = m_b.m_aSquares[m_rookTo];
            m_b.m_aSquares[m_rookTo] = 0;
        }
        if (m_epSquare != kNoSquare) m_b.PutPiece(m_epSquare, m_epCode);
    }
    TWhiteMoveInPlace(const TWhiteMoveInPlace&) = delete;
    TWhiteMoveInPlace& operator=(const TWhiteMoveInPlace&) = delete;

private:
    TChessboard& m_b;
    // Declared after m_b: undone after the rook and the en passant pawn.
    TTemporaryMove m_move;
    uint8_t m_rookFrom = kNoSquare, m_rookTo = kNoSquare;
    uint8_t m_epSquare = kNoSquare, m_epCode = 0;
};

} // namespace

bool TChessboard::CanWhiteTakeOnFirstRankSquare(int8_t file, uint8_t pawnSquare) {
    const uint8_t pawn = LiftPiece(pawnSquare);
    const uint8_t checker = m_nWhiteChecker;
    m_nWhiteChecker = kNoSquare;
    const uint8_t target = SquareOf(file, 0);
    const uint8_t wk = WhiteKingSquare();
    bool takes = false;
    if (KingDistance(wk, target) <= 1) {
        m_aSquares[wk] = 0;
        takes = !IsSquareAttackedByBlack(file, 0);
        m_aSquares[wk] = WK;
    }
    uint8_t found[32];
    if (!takes) takes = FindUnpinnedWhiteAttackerExceptKing(file, 0, found) != 0;
    m_nWhiteChecker = checker;
    PutPiece(pawnSquare, pawn);
    return takes;
}

uint8_t TChessboard::ListWhiteMovesStoppingBlackPawn(int8_t file, int8_t rank, int8_t targetFile, int8_t targetRank,
                                                     TChessMove* moves) {
    const uint8_t pawn = SquareOf(file, rank), target = SquareOf(targetFile, targetRank);
    const bool materialHolds = IsPromotionMaterialConditionMet();
    // File -1 names no square: every white piece moves (evasions in check).
    const uint8_t n = GenerateWhiteMovesExceptPiece(-1, 0, moves);
    uint8_t kept = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const TChessMove m = moves[i];
        const bool check = DoesWhiteMoveGiveCheck(m);
        bool stops = m.m_nTo == pawn || (m.m_nTo == target && targetFile == file);
        bool lost = false;
        {
            TWhiteMoveInPlace played(*this, m);
            if (!stops && m_aSquares[pawn] == BP) {
                m_aSquares[pawn] = 0;
                stops = IsSquareAttackedByWhite(targetFile, targetRank);
                m_aSquares[pawn] = BP;
            }
            if (materialHolds && m_aSquares[m.m_nTo] != WK) {
                const int8_t tf = int8_t(FileOf(m.m_nTo)), tr = int8_t(RankOf(m.m_nTo));
                lost = IsSquareAttackedByBlackExceptKing(tf, tr) ||
                       (KingDistance(BlackKingSquare(), m.m_nTo) == 1 && !IsSquareAttackedByWhite(tf, tr));
            }
        }
        if (!stops && DoesWhiteMovePinBlackPiece(m, pawn, target)) stops = !DoesBlackBreakPinOfPawn(m, pawn, target);
        if (!stops && !check) continue;
        moves[kept] = m;
        moves[kept].m_nScore = int8_t(lost ? 1 : stops ? 0 : 2);
        ++kept;
    }
    std::stable_sort(moves, moves + kept,
                     [](const TChessMove& a, const TChessMove& b) { return a.m_nScore < b.m_nScore; });
    return kept;
}
