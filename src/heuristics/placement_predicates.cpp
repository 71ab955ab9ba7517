// Static tests of piece placement, material and the last moves that the
// cut-off test, the reply orderings and the start-position analysis combine
// into their rules. None of them changes the position.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"

namespace {

// Judges a position by its piece placement, piece counts and last moves, without searching. The
// reach counts, the queen contact test and the rook or queen line test find White's pieces through
// AnyWhitePiece, while tests for black pieces scan the squares themselves. The safe-check tests
// lift the checking piece for the time of a question and put it back. Tests that look at earlier
// moves follow m_pParent and have a fixed answer when the chain ends. IsMatingSetupFeasible joins
// material, king position and flight squares into one verdict, in which the first failed condition
// decides.
constexpr uint16_t kSearchFlagNeedsQueenAndMinor = 0x0002;

// White pieces of one code: the piece-square table when it is valid (one
// queen, two of each other kind at most), else a scan from a1 upward. The
// callback returns true to stop.
template <class F>
bool AnyWhitePiece(const TChessboard& b, uint8_t code, F&& f) {
    // The table path looks at two slots at most, so it may only run while the valid flag is set;
    // with two queens on the board, for instance, only the scan finds both.
    if (b.m_bPieceSquaresValid) {
        int first = -1, count = 0;
        switch (code) {
        case WQ: first = WPS_QUEEN, count = b.m_aPieceCounts[PC_WQ] ? 1 : 0; break;
        case WR: first = WPS_ROOK1, count = b.m_aPieceCounts[PC_WR]; break;
        case WB: first = WPS_BISHOP1, count = b.m_aPieceCounts[PC_WB]; break;
        case WN: first = WPS_KNIGHT1, count = b.m_aPieceCounts[PC_WN]; break;
        default: break;
        }
        for (int i = 0; i < count && i < 2; ++i) {
            const uint8_t s = b.m_aWhitePieceSquares[first + i];
            // A slot counts only if the board still shows the code on its square, so an entry
            // whose piece is captured or lifted is passed over.
            if (s < 64 && b.m_aSquares[s] == code && f(s)) return true;
        }
        return false;
    }
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == code && f(s)) return true;
    return false;
}

// The callback returns false each time, so the walk never stops early and the result is the sum
// over the pieces visited.
uint8_t CountReaching(const TChessboard& b, uint8_t code) {
    uint8_t n = 0;
    AnyWhitePiece(b, code, [&](uint8_t s) {
        n = uint8_t(n + b.DoesWhitePieceReachBlackKingZone(s));
        return false;
    });
    return n;
}

bool IsCorner(int s) { return s == 0 || s == 7 || s == 56 || s == 63; }

} // namespace

// The rays run in all eight directions, so the piece on the square is taken to move like a queen;
// the caller below passes queen squares only. A queen next to the king attacks it whatever else is
// on the board, so no separate check test is needed.
bool TChessboard::HasWhitePieceSafeContactCheck(uint8_t square) {
    const int king = BlackKingSquare();
    // Only squares next to the king are stored and each is reached by one ray, so eight entries at
    // most are used.
    TChessMove moves[32];
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            for (int f = FileOf(square) + df, r = RankOf(square) + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t t = SquareOf(f, r);
                if (IsWhitePiece(m_aSquares[t])) break;
                // Only checks from a square next to the king count.
                if (KingDistance(t, king) == 1) PutMove(&moves[n++], square, t);
                // The test for a black piece comes after the move is stored, because taking that
                // piece is a valid contact check, while the ray must not go on behind it.
                if (m_aSquares[t]) break;
            }
        }
    n = RemoveIllegalWhiteMoves(moves, n);
    for (uint8_t i = 0; i < n; ++i) {
        const int8_t f = int8_t(FileOf(moves[i].m_nTo)), r = int8_t(RankOf(moves[i].m_nTo));
        // With the queen off its start square, an attack on the target must come from another
        // white piece. That guard keeps the king from taking, and the second test makes sure no
        // other unpinned black piece can take.
        trial_moves::TLiftedSquare lifted(*this, square);
        uint8_t found[2];
        if (IsSquareAttackedByWhiteScanning(f, r) && FindUnpinnedBlackAttackerExceptKing(f, r, found) == 0) return true;
    }
    return false;
}

bool TChessboard::HasWhiteQueenSafeCheck() {
    // With Black to move, a queen that already gives check (any queen under a
    // double check) has no new check to give.
    const bool blackToMove = (m_shPliesLeft & 1) == 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (m_aSquares[s] != WQ) continue;
        // A checker value of 64 or more other than kNoSquare stands for a double check and rules
        // out every queen.
        if (blackToMove && (m_nBlackChecker == s || (m_nBlackChecker != kNoSquare && m_nBlackChecker >= 64)))
            continue;
        if (HasWhitePieceSafeCheck(s)) return true;
    }
    return false;
}

bool TChessboard::HasWhiteQueenSafeContactCheck() {
    if (m_aPieceCounts[PC_WQ] == 0) return false;
    // The scan path has no cap on queens, so there is room for one on every square.
    uint8_t queens[64];
    uint8_t n = 0;
    AnyWhitePiece(*this, WQ, [&](uint8_t s) {
        queens[n++] = s;
        return false;
    });
    for (uint8_t i = 0; i < n; ++i)
        if (HasWhitePieceSafeContactCheck(queens[i])) return true;
    return false;
}

uint8_t TChessboard::IsWhiteQueenNearBlackKing() const { return CountReaching(*this, WQ); }

// Rooks are added to the queens in the same sum.
uint8_t TChessboard::CountWhiteQueensReachingBlackKingZone() const {
    return uint8_t(CountReaching(*this, WQ) + CountReaching(*this, WR));
}

// Knights are added to the bishops in the same sum.
uint8_t TChessboard::CountWhiteBishopsReachingBlackKingZone() const {
    return uint8_t(CountReaching(*this, WB) + CountReaching(*this, WN));
}

bool TChessboard::IsLoneQueenMatePlausible() {
    const uint8_t* c = m_aPieceCounts;
    // White's other officers plus one must not outnumber Black's rooks and queens. Queen and
    // knight against queen and rook gives 1 + 1 <= 2 and counts as lone; a second knight gives 3
    // <= 2 and does not.
    const bool loneQueen = c[PC_WQ] == 1 && c[PC_WP] == 0 && c[PC_WB] + c[PC_WN] + c[PC_WR] + 1 <= c[PC_BR] + c[PC_BQ];
    const bool lonePawn = c[PC_WP] == 1 && c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] == 0;
    // Doubt arises only when Black has both a queen and a pawn and White is down to one of the two
    // bare forms; any other material passes at once.
    if (!(c[PC_BQ] && c[PC_BP] && (loneQueen || lonePawn))) return true;
    const uint8_t flights = trial_moves::CountBlackKingFlightsKingLifted(*this);
    const bool whiteInCheck = m_nWhiteChecker != kNoSquare;
    if (flights >= 3) return false;
    // Two flights need the white king within three squares and out of check; one flight needs only
    // that White is not in check, and none passes outright.
    if (flights == 2) return KingDistance(WhiteKingSquare(), BlackKingSquare()) <= 3 && !whiteInCheck;
    if (flights == 1) return !whiteInCheck;
    return true;
}

bool TChessboard::IsSquareOnWhiteRookOrQueenLine(int8_t file, int8_t rank) const {
    const int target = SquareOf(file, rank);
    auto seesThroughOne = [&](uint8_t s) {
        if (s == target || (FileOf(s) != file && RankOf(s) != rank)) return false;
        const int step = LineStep(target, s);
        int between = 0;
        // One piece of either colour may stand between. A rook on a1 sees a8 past a piece on a4,
        // but not past pieces on a4 and a6.
        for (int q = target + step; q != s; q += step) between += m_aSquares[q] != 0;
        return between <= 1;
    };
    return AnyWhitePiece(*this, WR, seesThroughOne) || AnyWhitePiece(*this, WQ, seesThroughOne);
}

uint8_t TChessboard::HasBlackOfficersWithoutFreshPromotion() const {
    const uint8_t* c = m_aPieceCounts;
    const int officers = c[PC_BB] + c[PC_BN] + c[PC_BR] + c[PC_BQ];
    if (officers == 0) return 0;
    if (officers >= 2 || m_shPliesLeft == m_shPliesAtRoot) return 1;
    // With a single officer, Black's latest move decides: with White to move it is this board's
    // move, otherwise the parent's. If it was a promotion, the answer is 0; if there is no parent
    // to ask, it is 1.
    const TChessMove* last = IsWhiteToMove() ? &m_move : (m_pParent ? &m_pParent->m_move : nullptr);
    return last && last->PromotionKind() != 0 ? 0 : 1;
}

bool TChessboard::IsBlackBishopDiagonallyAdjacent(int8_t file, int8_t rank) const {
    for (const int df : {-1, 1})
        for (const int dr : {-1, 1}) {
            const int f = file + df, r = rank + dr;
            if (f >= 0 && f < 8 && r >= 0 && r < 8 && m_aSquares[8 * r + f] == BB) return true;
        }
    return false;
}

uint8_t TChessboard::TestBlackRookPlacement() const {
    int rook = -1;
    // Only the first rook counted from a1 is judged; a second one has no influence.
    for (int s = 0; s < 64 && rook < 0; ++s)
        if (m_aSquares[s] == BR) rook = s;
    if (rook < 0) return 0;
    const int king = BlackKingSquare(), whiteKing = WhiteKingSquare();
    const int distance = KingDistance(rook, king);
    if (distance == 1 || IsSquareAttackedByWhite(int8_t(FileOf(rook)), int8_t(RankOf(rook))) ||
        AreOnDiagonal(rook, king))
        return 0;
    if (distance <= 2 && whiteKing != king && AreOnDiagonal(whiteKing, king) &&
        IsBetweenEmpty(m_aSquares, whiteKing, king)) {
        // The black king stands between the white king and the next piece on this diagonal. If
        // that is a black bishop or queen, a king step off the diagonal uncovers a check to White.
        const int df = Sign(FileOf(king) - FileOf(whiteKing)), dr = Sign(RankOf(king) - RankOf(whiteKing));
        const uint8_t beyond = FirstOccupiedSquare(m_aSquares, FileOf(king), RankOf(king), df, dr);
        if (beyond != kNoSquare && (m_aSquares[beyond] == BB || m_aSquares[beyond] == BQ)) return 0;
    }
    if (m_aPieceCounts[PC_WN]) {
        const int fd = std::abs(FileOf(rook) - FileOf(king)), rd = std::abs(RankOf(rook) - RankOf(king));
        // At these distances one knight can attack both pieces: with the king on e8 and the rook
        // on e4, a knight on f6 does.
        if (fd == 0 && (rd == 2 || rd == 4)) return 0;
        if (rd == 0 && (fd == 2 || fd == 4)) return 0;
        if (fd == 1 && rd == 3) return 0;
    }
    return 1;
}

bool TChessboard::CanWhiteTakeBlackQueenOnVacatedDiagonal() {
    if (m_aPieceCounts[PC_BQ] != 1) return false;
    const int from = m_move.m_nFrom;
    // The count of one was checked above, so the first queen found is the only one. Just the
    // alignment with the vacated square is tested here, not whether the squares between are empty.
    for (int s = 0; s < 64; ++s)
        if (m_aSquares[s] == BQ)
            return s != from && AreOnDiagonal(s, from) && CanWhiteReachSquareLegally(int8_t(FileOf(s)), int8_t(RankOf(s)));
    return false;
}

bool TChessboard::IsMatingSetupFeasible() {
    const uint8_t* c = m_aPieceCounts;
    const int king = BlackKingSquare(), whiteKing = WhiteKingSquare();
    const int kf = FileOf(king), kr = RankOf(king);
    if (HasSpecialHeuristic(SH_KEYWHITEFIGURE) && (m_shStateFlags & 0x18) == 0 && m_pContext) {
        const int s = m_pContext->m_nKeyWhiteFigureSquare;
        if (s < 64 && m_aSquares[s] == WR) {
            // A key rook that shares an edge file or edge rank with the black king rules the setup
            // out.
            if (kf == FileOf(s) && (kf == 0 || kf == 7)) return false;
            if (kr == RankOf(s) && (kr == 0 || kr == 7)) return false;
        }
    }
    bool feasible = c[PC_WQ] >= 1 && c[PC_WB] + c[PC_WN] >= 1;
    // A rook as Black's only officer, standing next to its king, cancels the queen and minor piece
    // condition.
    if (c[PC_BR] == 1 && c[PC_BQ] + c[PC_BB] + c[PC_BN] == 0) {
        for (int s = 0; s < 64; ++s)
            if (m_aSquares[s] == BR && KingDistance(s, king) == 1) feasible = false;
    }
    if ((m_shSearchFlags & kSearchFlagNeedsQueenAndMinor) && !feasible) return false;
    const int whiteOfficers = c[PC_WB] + c[PC_WR] + c[PC_WN] + c[PC_WQ];
    if (whiteOfficers <= 2) {
        if (!feasible) return false;
        if ((m_shStateFlags & 0x18) == 0) {
            bool open = false;
            for (int df = -1; df <= 1 && !open; ++df)
                for (int dr = -1; dr <= 1 && !open; ++dr) {
                    // Only neighbours off the board's edge count as open. For a king on h8 that
                    // leaves g7 alone, so a black piece there ends the test with false.
                    const int f = kf + df, r = kr + dr;
                    if ((df || dr) && f >= 1 && f <= 6 && r >= 1 && r <= 6 && !IsBlackPiece(m_aSquares[SquareOf(f, r)]))
                        open = true;
                }
            if (!open) return false;
        }
        if (KingDistance(king, whiteKing) == 2 && c[PC_BQ]) {
            if (IsCorner(king)) return false;
            const int wf = FileOf(whiteKing), wr = RankOf(whiteKing);
            // The sum separates near opposition from wider offsets: a king on a5 against c5 gives
            // 2 and against c6 gives 3, while c7 gives 4 and is let through.
            if (std::abs(wf - kf) + std::abs(wr - kr) <= 3) {
                if (kf == 0 && wf == 2) return false;
                if (kf == 7 && wf == 5) return false;
                if (kf != 0 && kf != 7 && ((kr == 7 && wr == 5) || (kr == 0 && wr == 2))) return false;
            }
        }
    }
    if (c[PC_WQ] + c[PC_WR] >= 2 && Material(*this, 0) > Material(*this, 1)) return false;
    if (IsCorner(king) && whiteOfficers >= 4 && HasSafeWhiteHeavyPieceNextToBlackKing()) return false;
    return trial_moves::CountBlackKingFlightsKingLifted(*this) < 3;
}

bool TChessboard::IsLastMovedPieceBlackPromotedPiece() const {
    const uint8_t from = m_move.m_nFrom;
    // Black promotes on squares 0 to 7, so a piece that left from any higher square was not
    // standing on its promotion square.
    if (from >= 8 || !m_pParent) return false;
    // Steps of two plies stay with the side that made the last move. The latest arrival on the
    // start square decides, so a piece that promoted elsewhere and came here later gives false.
    for (const TChessboard* p = m_pParent->m_pParent; p; p = p->m_pParent ? p->m_pParent->m_pParent : nullptr) {
        if (p->m_move.m_nTo != from || p->m_move.m_nFrom == p->m_move.m_nTo) continue;
        // The board before the arrival shows whether a pawn set out; without that board, the
        // promotion mark of the move has to do.
        if (p->m_pParent) return IsBlackPawnKind(p->m_pParent->m_aSquares[p->m_move.m_nFrom]);
        return p->m_move.PromotionKind() != 0 && IsBlackPiece(p->m_aSquares[from]);
    }
    return false;
}

bool TChessboard::IsMoveBackToPreviousSquare() const {
    if (!m_pParent || !m_pParent->m_pParent) return false;
    // Two plies back lies the same side's previous move; the pair matches when start and target
    // are swapped.
    const TChessMove& earlier = m_pParent->m_pParent->m_move;
    return earlier.m_nFrom == m_move.m_nTo && earlier.m_nTo == m_move.m_nFrom;
}

bool TChessboard::DoesMoveTouchRootBlackKingSquare() const {
    if (!m_pContext || !m_pContext->m_pRootBoard) return false;
    // The comparison uses the king's square on the root board, even if the king has since moved
    // away.
    const uint8_t root = m_pContext->m_pRootBoard->BlackKingSquare();
    return m_move.m_nFrom == root || m_move.m_nTo == root;
}
