// Pieces that cannot move or are held in place, for the blockade rules of the
// special-heuristic set-up.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"

namespace {

bool IsWhiteOfficerCode(uint8_t code) { return IsWhitePiece(code) && code > 67; }

// A white pawn that can neither step (a black piece stands in front of it)
// nor capture (no black piece diagonally in front).
bool IsWhitePawnStuck(const TChessboard& b, int s) {
    // The rank test comes before the read of s + 8, which would leave the board from rank 7. An
    // empty square in front also gives false, since the pawn could then step.
    if (b.m_aSquares[s] != WP || RankOf(s) == 7 || !IsBlackPiece(b.m_aSquares[s + 8])) return false;
    const int f = FileOf(s);
    // The file tests keep the diagonal reads on the rank above. From s = 15 on file 7, s + 9 would
    // be 24, which is file 0 two ranks up.
    return !(f > 0 && IsBlackPiece(b.m_aSquares[s + 7])) && !(f < 7 && IsBlackPiece(b.m_aSquares[s + 9]));
}

// Squares of one white piece kind: from the piece table when it is valid
// (first entry, and the second when there are two), else by scanning.
uint8_t WhitePieceSquares(const TChessboard& b, uint8_t code, int count, int first, int second, uint8_t* out) {
    uint8_t n = 0;
    if (b.m_bPieceSquaresValid) {
        // A table entry of 64 or more names no square and is passed over, so the result can be
        // smaller than count. Callers must loop to the returned number.
        if (count >= 1 && b.m_aWhitePieceSquares[first] < 64) out[n++] = b.m_aWhitePieceSquares[first];
        if (count >= 2 && second >= 0 && b.m_aWhitePieceSquares[second] < 64) out[n++] = b.m_aWhitePieceSquares[second];
        return n;
    }
    // The scan ignores count and writes one entry per match, so out needs room for a full board of
    // 64.
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == code) out[n++] = s;
    return n;
}

// Every neighbour the piece on s could go to holds a blocker; a blocker is a
// white piece, with or without the white king.
template <bool KingBlocks>
bool IsBlockedByOwn(TChessboard& b, uint8_t s) {
    // An empty square or a black piece is no blocker, so a possible capture also makes the piece
    // count as free.
    auto blocker = [&](int t) {
        const uint8_t code = b.m_aSquares[t];
        return IsWhitePiece(code) && (KingBlocks || code != WK);
    };
    const uint8_t code = b.m_aSquares[s];
    const int f = FileOf(s), r = RankOf(s);
    if (code == WN) {
        const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[s]];
        for (int i = 0; i < 8; ++i) {
            // A row with fewer than eight jumps repeats an offset, and the first repeat ends it.
            // The i > 0 test keeps the first pass from reading before the row.
            if (i > 0 && jumps[i] == jumps[i - 1]) break;
            if (!blocker(s + jumps[i])) return false;
        }
        return true;
    }
    // An empty square or a black piece is reported as blocked, so callers should pass the square
    // of a white piece.
    if (!IsWhitePiece(code)) return true;
    // A rook is settled by its straight neighbours alone. A piece that has both this bit and the
    // diagonal one must pass both groups of tests.
    if (code & 0x08) {
        if ((f > 0 && !blocker(s - 1)) || (f < 7 && !blocker(s + 1)) || (r > 0 && !blocker(s - 8)) ||
            (r < 7 && !blocker(s + 8)))
            return false;
        if (code == WR) return true;
    }
    if (code & 0x04) {
        // {file step, rank step, edge file, edge rank} of each diagonal.
        static constexpr int kDiagonals[4][4] = {{-1, -1, 1, 1}, {-1, 1, 1, 6}, {1, -1, 6, 1}, {1, 1, 6, 6}};
        // With f = 1 and a file step of -1, the neighbour lies on file 0 and the diagonal ends
        // there, which is what the edge columns detect.
        for (const auto& d : kDiagonals) {
            const int nf = f + d[0], nr = r + d[1];
            if (!IsOnBoard(nf, nr)) continue;
            const int n = SquareOf(nf, nr);
            if (blocker(n)) continue;
            // A square at the end of its diagonal where the black king would
            // take the piece counts as closed.
            if ((f == d[2] || r == d[3]) && KingDistance(b.BlackKingSquare(), n) <= 1) {
                // Left on s, the piece would itself count as a guard of the neighbour, and the
                // king could never take there. Lifted, only the other white men can protect that
                // square.
                trial_moves::TLiftedSquare lifted(b, s);
                if (!b.IsSquareAttackedByWhiteScanning(int8_t(nf), int8_t(nr))) continue;
            }
            return false;
        }
    }
    return true;
}

} // namespace

bool TChessboard::IsWhiteOfficerStoppingGuardedBlackPawn() const {
    if (m_aPieceCounts[PC_BP] == 0) return false;
    // Only black pawns one step from promotion are looked at. For example, pawns on 12 and 19 with
    // a white officer on 4 give true, unless taking from 19 to 12 would break a pin.
    for (int s = 8; s < 16; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s])) continue;
        const int f = FileOf(s);
        const bool guarded = (f > 0 && IsBlackPawnKind(m_aSquares[s + 7]) &&
                              !DoesBlackMoveBreakPin(uint8_t(s + 7), uint8_t(s))) ||
                             (f < 7 && IsBlackPawnKind(m_aSquares[s + 9]) &&
                              !DoesBlackMoveBreakPin(uint8_t(s + 9), uint8_t(s)));
        if (guarded && IsWhiteOfficerCode(m_aSquares[s - 8])) return true;
    }
    return false;
}

bool TChessboard::IsSquareBackedByBlackOfficer(int8_t file, int8_t rank) const {
    uint8_t list[32];
    // Follows the chain of guards upward: a pawn on 27 guarding square 20 counts only if 27 is
    // itself backed by an officer, directly or through further pawns.
    const uint8_t n = ListUnpinnedBlackAttackers(file, rank, list);
    for (uint8_t i = 0; i < n; ++i) {
        const int a = list[i] & 63;
        const uint8_t code = m_aSquares[a];
        // The king is no officer here, so a square or chain held by him alone is not backed.
        if (code == BK) continue;
        if (!IsBlackPawnKind(code)) return true;
        // A guarding black pawn stands a rank higher, so the climb ends.
        if (IsSquareBackedByBlackOfficer(int8_t(FileOf(a)), int8_t(RankOf(a)))) return true;
    }
    return false;
}

// With a rook on 0, a white pawn on 8 and the white king on 1, this gives false, while the variant
// below gives true.
bool TChessboard::IsWhitePieceBlockedByOwnPieces(uint8_t square) { return IsBlockedByOwn<false>(*this, square); }

bool TChessboard::IsWhitePieceBlockedByOwnPiecesOrKing(uint8_t square) { return IsBlockedByOwn<true>(*this, square); }

// Queens and pawns are never counted. Bishops and rooks go to their own shut-in tests, and knights
// are judged here.
uint8_t TChessboard::CountBlockedWhitePieces() {
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (code == WB) {
            count += IsWhiteBishopShutInByBlockedPawns(s) ? 1 : 0;
            continue;
        }
        if (code == WR) {
            count += IsWhiteRookShutInByBlockedPawns(s) ? 1 : 0;
            continue;
        }
        if (code != WN) continue;
        const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[s]];
        // Each jump square must hold a white pawn that is itself stuck. Any other white piece
        // there leaves the knight uncounted, which is stricter than the own-piece test above.
        bool stuck = true;
        for (int i = 0; i < 8 && stuck; ++i) {
            if (i > 0 && jumps[i] == jumps[i - 1]) break;
            stuck = IsWhitePawnStuck(*this, s + jumps[i]);
        }
        if (stuck) ++count;
    }
    return count;
}

// Fills the list by rank of piece: free queens alone if there are any, else free rooks alone, else
// free bishops and knights together. It stays empty when none is free.
void TChessboard::ListFreeWhiteFigures(TSquareList64& list) {
    list.Clear();
    uint8_t squares[64];
    uint8_t n;
    if (m_aPieceCounts[PC_WQ]) {
        n = WhitePieceSquares(*this, WQ, m_aPieceCounts[PC_WQ], WPS_QUEEN, -1, squares);
        for (uint8_t i = 0; i < n; ++i)
            if (!IsWhiteQueenTrappedByPawns(squares[i])) list.Insert(squares[i]);
        // Trapped queens leave the list empty, so the search goes on to the rooks. One free queen
        // hides even two free rooks.
        if (list.m_nCount) return;
    }
    n = WhitePieceSquares(*this, WR, m_aPieceCounts[PC_WR], WPS_ROOK1, WPS_ROOK2, squares);
    for (uint8_t i = 0; i < n; ++i)
        if (!IsWhiteRookTrappedByPawns(squares[i])) list.Insert(squares[i]);
    if (list.m_nCount) return;
    n = WhitePieceSquares(*this, WB, m_aPieceCounts[PC_WB], WPS_BISHOP1, WPS_BISHOP2, squares);
    for (uint8_t i = 0; i < n; ++i)
        if (!IsWhiteBishopTrappedByPawns(squares[i])) list.Insert(squares[i]);
    // There is no return after the bishops, so knights join them in the same list.
    n = WhitePieceSquares(*this, WN, m_aPieceCounts[PC_WN], WPS_KNIGHT1, WPS_KNIGHT2, squares);
    for (uint8_t i = 0; i < n; ++i)
        if (!AreAllNeighbourSquaresPawnBlocked(squares[i])) list.Insert(squares[i]);
}

// Uses the same order of kinds as the white list, but finds the figures by scanning the board and
// never reads a piece table.
void TChessboard::ListFreeBlackFigures(TSquareList64& list) {
    list.Clear();
    // Both lists are shared by the loops below and cleared for each figure tested, so that squares
    // noted for one do not affect the next.
    TSquareList visited, lineRecord;
    uint8_t escapes = 0;
    if (m_aPieceCounts[PC_BQ]) {
        for (int s = 0; s < 64; ++s)
            if (m_aSquares[s] == BQ && !IsBlackQueenBlocked(int8_t(FileOf(s)), int8_t(RankOf(s)), visited.Clear(),
                                                            lineRecord.Clear()))
                list.Insert(uint8_t(s));
        if (list.m_nCount) return;
    }
    for (int s = 0; s < 64; ++s)
        if (m_aSquares[s] == BR && !IsBlackRookBlocked(int8_t(FileOf(s)), int8_t(RankOf(s)), escapes, lineRecord.Clear()))
            list.Insert(uint8_t(s));
    if (list.m_nCount) return;
    for (int s = 0; s < 64; ++s)
        if (m_aSquares[s] == BB && !IsBlackBishopBlocked(int8_t(FileOf(s)), int8_t(RankOf(s)), escapes, lineRecord.Clear(), 1))
            list.Insert(uint8_t(s));
    // Knights are added whether or not a free bishop was found, as the two kinds share the last
    // step.
    for (int s = 0; s < 64; ++s)
        if (m_aSquares[s] == BN && !IsBlackKnightBoxedIn(int8_t(FileOf(s)), int8_t(RankOf(s)))) list.Insert(uint8_t(s));
}
