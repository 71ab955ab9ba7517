// Are the black pieces walled in by their own men? Static tests on the
// squares; the black king never blocks, since it may step aside. Also the
// counts of the watched black figures that are still blocked.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

inline bool IsBlockingCode(uint8_t code) { return IsBlackPiece(code) && code != BK; }

// Every neighbour of the officer in its own directions (knight: its jump
// squares) that lies on the board holds a blocking piece.
bool PassesNeighbourTest(const uint8_t* squares, uint8_t square) {
    const int file = FileOf(square), rank = RankOf(square);
    int first = 0, last = 8;
    const int(*steps)[2] = kKingStepsDiagonalFirst;
    switch (squares[square]) {
    case BB: last = 4; break;
    case BR: first = 4; break;
    case BQ: break;
    case BN: steps = kKnightJumpsClockwise; break;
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
        // A marked pawn has another code and is not looked at.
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
uint8_t CountBlockedWatched(TChessboard& b) {
    const TSearchContext* ctx = b.m_pContext;
    if (!ctx) return 0;
    const uint8_t stored = ctx->BlockedBlackFigures(KindIndex);
    if (b.m_shPliesLeft == b.m_shPliesAtRoot || stored == 0 || !ctx->m_pRootBoard) return stored;
    uint8_t count = 0;
    for (uint8_t i = 0; i < ctx->m_nWatchedFigureCount && i < 8; ++i) {
        // The figure's square in the root position, not where the list was
        // set: a list set below the root names squares of that position.
        const uint8_t w = ctx->m_aWatchedFigureRootSquares[i];
        if (w >= 64 || ctx->m_pRootBoard->m_aSquares[w] != Code) continue;
        const uint8_t now = b.TrackSquareSinceRoot(w);
        if (now >= 64) continue; // taken
        const int8_t f = int8_t(FileOf(now)), r = int8_t(RankOf(now));
        TSquareList visited{}, lineRecord{};
        uint8_t escapes = 0;
        bool blocked;
        if constexpr (Code == BQ) blocked = b.IsBlackQueenBlocked(f, r, visited, lineRecord);
        else if constexpr (Code == BR) blocked = b.IsBlackRookBlocked(f, r, escapes, lineRecord);
        else if constexpr (Code == BB) blocked = b.IsBlackBishopBlocked(f, r, escapes, lineRecord, 1);
        else blocked = b.AreKnightSquaresHeldByBlack(f, r, 1);
        count += blocked;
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
        if (code != BN && CanBlackOfficerBeUnblocked(squares, s)) return false;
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

namespace {

inline int BlackOfficerCount(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
}

// Black could take a new white piece on the square at once.
bool CanBlackTakeAtOnce(const TChessboard& b, uint8_t square) {
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    if (KingDistance(square, b.BlackKingSquare()) == 1 && !b.IsSquareAttackedByWhite(f, r)) return true;
    uint8_t taker;
    return b.FindUnpinnedBlackAttackerExceptKing(f, r, &taker) != 0;
}

// The white pawn on `from` may promote on `to` to a piece Black cannot take.
bool IsSafePromotion(TChessboard& b, uint8_t from, uint8_t to) {
    if (b.DoesWhiteMoveBreakPin(from, to)) return false;
    trial_moves::TLiftedSquare lift(b, from);
    return !CanBlackTakeAtOnce(b, to);
}

// Pinned against the white king under the edge rule.
bool IsPinnedAgainstWhiteKing(const TChessboard& b, int file, int rank) {
    const uint8_t square = SquareOf(file, rank), king = b.WhiteKingSquare();
    if (!AreAligned(square, king)) return false;
    const bool edgeFile = file == 0 || file == 7, edgeRank = rank == 0 || rank == 7;
    if (edgeFile || edgeRank) {
        const int kf = b.m_nWhiteKingFile, kr = b.m_nWhiteKingRank;
        if (!((edgeFile && kf == file) || (edgeRank && kr == rank))) return false;
    }
    return b.IsPinLineToWhiteKing(int8_t(file), int8_t(rank));
}

// A 7th-rank pawn promotes safely (out of check, or by taking the checker).
bool HasSafeSeventhRankPromotion(TChessboard& b) {
    const uint8_t checker = b.m_nWhiteChecker;
    for (uint8_t s = 48; s < 56; ++s) {
        if (b.m_aSquares[s] != WP) continue;
        const int file = FileOf(s);
        if (checker == kNoSquare && b.m_aSquares[s + 8] == 0 && IsSafePromotion(b, s, uint8_t(s + 8))) return true;
        for (int side : {-1, 1}) {
            if (file + side < 0 || file + side > 7) continue;
            const uint8_t to = uint8_t(s + 8 + side);
            if (!IsBlackPiece(b.m_aSquares[to]) || (checker != kNoSquare && checker != to)) continue;
            if (IsSafePromotion(b, s, to)) return true;
        }
    }
    return false;
}

// A 6th-rank pawn that goes through to the 8th rank whatever Black does.
bool HasRunningSixthRankPawn(TChessboard& b) {
    if (b.m_shPliesLeft <= 1) return false;
    for (uint8_t s = 40; s < 48; ++s) {
        if (b.m_aSquares[s] != WP) continue;
        const int8_t file = int8_t(FileOf(s));
        if (b.m_nBlackKingRank == 7 && std::abs(b.m_nBlackKingFile - file) == 1) {
            const bool pinned = IsPinnedAgainstWhiteKing(b, file, 5);
            trial_moves::TLiftedSquare lift(b, s);
            uint8_t attacker;
            const bool blackHolds = b.FindBlackAttackerExceptKing(file, 6, &attacker) ||
                                    b.FindBlackAttackerExceptKing(file, 7, &attacker);
            const bool whiteHolds = b.IsSquareAttackedByWhite(file, 6) && b.IsSquareAttackedByWhite(file, 7);
            if (!blackHolds && !(whiteHolds && pinned)) return true;
            continue;
        }
        for (int side : {0, -1, 1}) {
            if (file + side < 0 || file + side > 7) continue;
            const uint8_t to = uint8_t(s + 8 + side), beyond = uint8_t(to + 8);
            if (side == 0 ? (b.m_aSquares[to] || b.m_aSquares[beyond]) : (!IsBlackPiece(b.m_aSquares[to]) || b.m_aSquares[beyond]))
                continue;
            if (b.IsSquareAttackedByBlack(int8_t(FileOf(to)), 6)) continue;
            TChessboard& child = trial_moves::ChildSlot(b);
            TChessMove move{s, to, 0, 0};
            if (!child.MakeWhiteMove(move)) continue;
            const int8_t pf = int8_t(FileOf(beyond));
            if (child.IsSquareAttackedByBlack(pf, 7)) continue;
            if (!child.CanBlackReachSquareLegally(pf, 7) && !child.CanBlackMove()) return true;
        }
    }
    return false;
}

} // namespace

uint8_t TChessboard::IsBlackBlockedWithoutWhiteQueenOrPromotion(bool bStrict) {
    if (m_shPliesLeft < 8 || BlackOfficerCount(*this) < 2) return 0;
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_WQ] == 1) return IsBlackBlockedWithoutWhiteQueen(bStrict) ? 1 : 0;
    bool candidate = false;
    // The promotion trials play on the context's stack.
    if (c[PC_WQ] == 0 && IsWhiteToMove() && m_pContext) {
        const bool inCheck = m_nWhiteChecker != kNoSquare;
        candidate = HasSafeSeventhRankPromotion(*this);
        if (!candidate && !inCheck) candidate = HasRunningSixthRankPawn(*this);
        if (!candidate && inCheck) candidate = HasUnstoppableWhitePawn();
    }
    if (!candidate && (c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] != 0 || c[PC_WP] != 1)) return 0;
    TSquareList scratch{};
    const bool blocked = bStrict ? AreBlackPiecesBlockedStrict(scratch) : AreBlackPiecesBlocked(scratch);
    return blocked && AreWhitePiecesBlockedByBlackPawns() ? 1 : 0;
}

uint8_t TChessboard::CountBlockedBlackQueens() { return CountBlockedWatched<BQ, 0>(*this); }
uint8_t TChessboard::CountBlockedBlackRooks() { return CountBlockedWatched<BR, 1>(*this); }
uint8_t TChessboard::CountBlockedBlackBishops() { return CountBlockedWatched<BB, 2>(*this); }
uint8_t TChessboard::CountBlockedBlackKnights() { return CountBlockedWatched<BN, 3>(*this); }
