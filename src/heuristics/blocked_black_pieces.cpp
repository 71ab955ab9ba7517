// Are the black pieces walled in by their own men? Static tests on the
// squares; the black king never blocks, since it may step aside. Also the
// counts of the watched black figures that are still blocked.
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

inline bool IsBlockingCode(uint8_t code) { return IsBlackPiece(code) && code != BK; }

// Every neighbour of the officer in its own directions (knight: its jump
// squares) that lies on the board holds a blocking piece.
bool PassesNeighbourTest(const uint8_t* squares, uint8_t square) {
    static constexpr int kSteps[8][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static constexpr int kJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    const int file = FileOf(square), rank = RankOf(square);
    int first = 0, last = 8;
    const int(*steps)[2] = kSteps;
    switch (squares[square]) {
    case BB: last = 4; break;
    case BR: first = 4; break;
    case BQ: break;
    case BN: steps = kJumps; break;
    default: return false;
    }
    for (int i = first; i < last; ++i) {
        const int f = file + steps[i][0], r = rank + steps[i][1];
        if (IsOnBoard(f, r) && !IsBlockingCode(squares[SquareOf(f, r)])) return false;
    }
    return true;
}

inline bool IsOfficerCode(uint8_t code) { return code == BB || code == BR || code == BQ || code == BN; }

// Walk of a black pawn down its file from rank `rank`: true when it runs into
// a blocking square, false when it gets through or a capture frees it.
bool IsPawnWalkBlocked(const TChessboard& b, int file, int rank) {
    for (int r = rank; r >= 0; --r) {
        for (int side : {-1, 1}) {
            const int f = file + side;
            if (!IsOnBoard(f, r)) continue;
            const uint8_t code = b.m_aSquares[SquareOf(f, r)];
            if (IsWhitePiece(code) && code != WK && !IsPawnWalkBlocked(b, f, r - 1)) return false;
        }
        const uint8_t code = b.m_aSquares[SquareOf(file, r)];
        if (IsBlockingCode(code) || code == WK) return true;
    }
    return false;
}

bool ArePiecesBlocked(const TChessboard& b, bool strict) {
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aSquares[s];
        if (code == BP) {
            const int file = FileOf(s), rank = RankOf(s);
            if (rank == 0) return false;
            if (strict) {
                if (!IsPawnWalkBlocked(b, file, rank - 1)) return false;
                continue;
            }
            const uint8_t front = b.m_aSquares[SquareOf(file, rank - 1)];
            if (front == 0 || front == BK) return false;
            for (int side : {-1, 1})
                if (IsOnBoard(file + side, rank - 1) && IsWhitePiece(b.m_aSquares[SquareOf(file + side, rank - 1)]))
                    return false;
        } else if (IsOfficerCode(code) && !PassesNeighbourTest(b.m_aSquares, s)) {
            return false;
        }
    }
    return true;
}

// Watched figures of one kind that are still blocked below the root.
template <uint8_t Code, int KindIndex>
uint8_t CountBlockedWatched(const TChessboard& b) {
    const TSearchContext* ctx = b.m_pContext;
    if (!ctx) return 0;
    const uint8_t stored = ctx->m_aBlockedAtRoot[KindIndex];
    if (b.m_shPliesLeft == b.m_shPliesAtRoot || stored == 0 || !ctx->m_pRootBoard) return stored;
    uint8_t count = 0;
    for (uint8_t i = 0; i < ctx->m_nWatchedFigureCount && i < 8; ++i) {
        const uint8_t w = ctx->m_aWatchedFigureSquares[i];
        if (w >= 64 || ctx->m_pRootBoard->m_aSquares[w] != Code) continue;
        const uint8_t now = b.TrackSquareSinceRoot(w);
        if (now >= 64) continue; // taken
        const int8_t f = int8_t(FileOf(now)), r = int8_t(RankOf(now));
        // The queen, rook and bishop tests of the blocked-figure analysis are
        // not built yet: those figures count as free below the root.
        if (Code == BN && b.AreKnightSquaresHeldByBlack(f, r, 1)) ++count;
    }
    return count;
}

} // namespace

bool TChessboard::AreBlackPiecesBlocked(TSquareList&) const { return ArePiecesBlocked(*this, false); }

bool TChessboard::AreBlackPiecesBlockedStrict(TSquareList&) const { return ArePiecesBlocked(*this, true); }

bool TChessboard::IsBlackPawnPathBlocked(int8_t file, int8_t rank) const {
    return rank > 0 && IsPawnWalkBlocked(*this, file, rank - 1);
}

bool TChessboard::AreBlackOfficersBlocked(const uint8_t* squares, TSquareList&) {
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = squares[s];
        if (!IsOfficerCode(code)) continue;
        if (!PassesNeighbourTest(squares, s)) return false;
        // Whether a neighbour can make room for a walled-in line piece is a
        // test of the blocked-figure analysis, not built yet: such a piece
        // counts as one that may be freed.
        if (code != BN) return false;
    }
    return true;
}

bool TChessboard::IsBlackBlockedWithoutWhiteQueen(bool bStrict) {
    const uint8_t* c = m_aPieceCounts;
    if (m_shPliesLeft < 8 || c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] < 2 || c[PC_WQ] != 1) return false;
    uint8_t queen = 0;
    while (queen < 64 && m_aSquares[queen] != WQ) ++queen;
    if (queen >= 64) return false;
    m_aSquares[queen] = 0;
    --m_aPieceCounts[PC_WQ];
    TSquareList scratch{};
    const bool blocked = (bStrict ? AreBlackPiecesBlockedStrict(scratch) : AreBlackPiecesBlocked(scratch)) &&
                         AreWhitePiecesBlockedByBlackPawns();
    m_aSquares[queen] = WQ;
    ++m_aPieceCounts[PC_WQ];
    return blocked;
}

uint8_t TChessboard::CountBlockedBlackQueens() { return CountBlockedWatched<BQ, 0>(*this); }
uint8_t TChessboard::CountBlockedBlackRooks() { return CountBlockedWatched<BR, 1>(*this); }
uint8_t TChessboard::CountBlockedBlackBishops() { return CountBlockedWatched<BB, 2>(*this); }
uint8_t TChessboard::CountBlockedBlackKnights() { return CountBlockedWatched<BN, 3>(*this); }
