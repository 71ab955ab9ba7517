// Static tests of the node move filter: the black king's surroundings, lines
// through it, trapped and pinned white pieces, the watched figures and the
// key white figure. None makes a move; lifted pieces are put back at once.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// Answers static questions about a position: how far White controls the black king's surroundings,
// which lines and squares are held, which white pieces are stuck and whether a watched figure
// guards a square or gets unblocked. The key and watched figures come from the search context, and
// without one those lookups report none. FindKeyWhiteFigureSquare relies on
// FindBatteryBehindBlocker and supplies the exempt square of CheckUnblockedFigureAfterMove; these
// two methods also follow the parent links to earlier positions. Squares run from 0 to 63 as file
// plus eight times rank, and 255 stands for none.
constexpr int kAttackerRoom = 32;

// Coordinates off the board fail this range test too, so callers that step around the king need no
// separate board test.
bool IsInnerSquare(int file, int rank) { return file >= 1 && file <= 6 && rank >= 1 && rank <= 6; }
bool IsCentralSquare(int file, int rank) { return file >= 2 && file <= 5 && rank >= 2 && rank <= 5; }

// Squares strictly between two aligned squares (or none between equal or
// neighbouring ones) are empty.
bool IsStrictlyBetweenEmpty(const uint8_t* squares, int a, int b) {
    if (a == b) return true;
    return IsBetweenEmpty(squares, a, b);
}

// Walks from the black king through `through` to the edge: before the first
// black piece of the two blocker kinds, white pieces are passed over and any
// other black piece ends the walk; after the blocker, the first white piece of
// the wanted code is the answer (255 none).
uint8_t FindBatteryBehindBlocker(const TChessboard& b, int through, uint8_t blockerA, uint8_t blockerB,
                                 uint8_t wanted) {
    // `through` gives just the direction; the walk starts next to the king, so the blocker may
    // stand before or beyond that square. Callers must have checked that it shares a line with the
    // king. From e8, a `through` of h5 gives the step (+1, -1) and the squares f7, g6 and h5.
    const int king = b.BlackKingSquare();
    const int df = Sign(FileOf(through) - FileOf(king)), dr = Sign(RankOf(through) - RankOf(king));
    bool blocked = false;
    for (int f = FileOf(king) + df, r = RankOf(king) + dr; IsOnBoard(f, r); f += df, r += dr) {
        const uint8_t code = b.m_aSquares[SquareOf(f, r)];
        if (!blocked) {
            if (code == blockerA || code == blockerB) blocked = true;
            else if (IsBlackPiece(code)) return kNoSquare;
        } else if (code == wanted) {
            return SquareOf(f, r);
        }
    }
    return kNoSquare;
}

} // namespace

// ---- The black king's surroundings ----

int16_t TChessboard::ScoreControlAroundBlackKing() {
    // Sums White's control minus Black's over the 5x5 block around the black king, with one point
    // up front for a safe check. Squares off the board drop out, so a king in the corner leaves 8
    // squares to score instead of 24.
    int score = HasWhiteSafeCheckStatic<2>() ? 1 : 0;
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    uint8_t white[kAttackerRoom], black[kAttackerRoom];
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
            const int8_t file = int8_t(f), rank = int8_t(r);
            // The outer ring counts one point per unpinned attacker, with the black king left out;
            // the weights below apply to the king's direct neighbours.
            if (std::abs(df) == 2 || std::abs(dr) == 2) {
                score += ListUnpinnedWhiteAttackers(file, rank, white);
                score -= ListUnpinnedBlackAttackersExceptKing(file, rank, black);
                continue;
            }
            const uint8_t w = ListWhiteAttackersWithXRays(file, rank, white);
            const uint8_t n = ListBlackAttackersWithXRaysExceptKing(file, rank, black);
            // List entries of 64 or more count 1; the others count 3 for a queen and 2 for any
            // other piece. A neighbour square hit by a queen and a knight, both listed below 64,
            // against one black entry of 64 or more gives 3 + 2 - 1 = 4.
            for (uint8_t i = 0; i < w; ++i) {
                if (white[i] >= 64) score += 1;
                else score += m_aSquares[white[i]] == WQ ? 3 : 2;
            }
            // An extra point goes to a black piece that at least two white entries hit and none
            // but its king covers: with the same queen and knight it scores 3 + 2 + 1 = 6.
            if (IsBlackPiece(m_aSquares[SquareOf(f, r)]) && w > 1 && n == 0) score += 1;
            for (uint8_t i = 0; i < n; ++i) score -= black[i] < 64 ? 2 : 1;
        }
    return int16_t(score);
}

bool TChessboard::HasUnattackedInnerSquareNextToBlackKing() const {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            // Occupation is not tested, so a square holding a black piece counts as well.
            if ((df || dr) && IsInnerSquare(f, r) && !IsSquareAttackedByWhite(int8_t(f), int8_t(r))) return true;
        }
    return false;
}

bool TChessboard::HasUnattackedCentralSquareNextToBlackKing() const {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((df || dr) && IsCentralSquare(f, r) && !IsSquareAttackedByWhite(int8_t(f), int8_t(r))) return true;
        }
    return false;
}

// True when the unpinned black attackers of a rim square include a knight and nothing else but
// possibly the king. If the king stands next to the square, White must attack it as well.
bool TChessboard::IsEdgeSquareHeldByBlackKnight(uint8_t square) const {
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    if (IsInnerSquare(f, r)) return false;
    uint8_t attackers[kAttackerRoom];
    const uint8_t n = ListUnpinnedBlackAttackers(f, r, attackers);
    bool knight = false;
    for (uint8_t i = 0; i < n; ++i) {
        // The mask reduces a list entry to a square index, as entries may be 64 or more.
        const uint8_t code = m_aSquares[attackers[i] & 63];
        if (code == BN) knight = true;
        else if (code != BK) return false;
    }
    if (!knight) return false;
    if (KingDistance(square, BlackKingSquare()) != 1) return true;
    return IsSquareAttackedByWhite(f, r);
}

// The edges are numbered 0 for the first rank, 1 for the a-file, 2 for the eighth rank and 3 for
// the h-file. A king on the edge or one step from it gets a number, except on the corner squares
// and on b2, b7, g2 and g7, where two edges are equally near. A king on e7 has rank index 6 and
// yields 2.
uint8_t TChessboard::GetBlackKingEdge() const {
    const int f = m_nBlackKingFile, r = m_nBlackKingRank;
    switch (BlackKingEdgeDistance()) {
    case 0:
        if (IsEdgeCoordinate(f) && IsEdgeCoordinate(r)) return kNoSquare;
        if (f == 0) return 1;
        if (f == 7) return 3;
        return r == 0 ? 0 : 2;
    case 1: {
        const bool innerCornerFile = f == 1 || f == 6, innerCornerRank = r == 1 || r == 6;
        if (innerCornerFile && innerCornerRank) return kNoSquare;
        if (f == 1) return 1;
        if (f == 6) return 3;
        return r == 1 ? 0 : 2;
    }
    default: return kNoSquare;
    }
}

// ---- Lines, watched and key figures ----

uint8_t TChessboard::FindFirstBlackPieceOnLongDiagonal(uint8_t square) const {
    // A square off the a1-h8 diagonal is taken to lie on h1-a8, so the caller must pass a square
    // of one of the two. The steps are 0, 9, 18 up to 63 or 7, 14, 21 up to 56, so the lowest rank
    // is met first.
    const bool mainDiagonal = FileOf(square) == RankOf(square);
    for (int i = 0; i < 8; ++i) {
        const int s = mainDiagonal ? 9 * i : 7 * (i + 1);
        if (IsBlackPiece(m_aSquares[s])) return uint8_t(s);
    }
    return kNoSquare;
}

bool TChessboard::IsBlackSliderBehindSquareOnMoveLine(const TChessMove& move, uint8_t square) const {
    const int t = move.m_nTo, s = square;
    if (t == s || !AreAligned(t, s) || !IsBetweenEmpty(m_aSquares, t, s)) return false;
    const int df = Sign(FileOf(s) - FileOf(t)), dr = Sign(RankOf(s) - RankOf(t));
    const uint8_t beyond = FirstOccupiedSquare(m_aSquares, FileOf(s), RankOf(s), df, dr);
    if (beyond == kNoSquare) return false;
    // Both bits of the mask must be set, hence the comparison with the mask itself; a test for
    // non-zero would accept a piece that has just one of them.
    const uint8_t mask = df == 0 || dr == 0 ? 0x88 : 0x84;
    return (m_aSquares[beyond] & mask) == mask;
}

// The route is a straight move to a corner on one of the king's diagonals, then a diagonal move to
// the target. With the king on e8 and `from` on e5, three ranks apart, the corners are b5 and h5;
// for a target on c4 the route runs over b5 if d5 and c5 are empty.
bool TChessboard::HasTwoStepRouteViaKingDiagonal(uint8_t from, uint8_t target) const {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const int ff = FileOf(from), fr = RankOf(from);
    const bool onFile = ff == kf;
    if (!onFile && fr != kr) return false;
    for (int i = 0; i < 8; ++i) {
        // The corner C on the rank (file) of `from` on a diagonal of the king.
        const int c = onFile ? SquareOf(i, fr) : SquareOf(ff, i);
        const bool onKingDiagonal = onFile ? std::abs(i - kf) == std::abs(fr - kr) : std::abs(i - kr) == std::abs(ff - kf);
        if (!onKingDiagonal || !AreOnDiagonal(target, c)) continue;
        if (IsStrictlyBetweenEmpty(m_aSquares, from, c) && IsStrictlyBetweenEmpty(m_aSquares, c, target)) return true;
    }
    return false;
}

// Bishops come before knights, knights before rooks and rooks before queens; within a kind the
// lowest square wins. With no such piece left the scan looks for a queen in vain and the answer is
// 255.
uint8_t TChessboard::FindBlackOfficerByPriority() const {
    uint8_t wanted;
    if (m_aPieceCounts[PC_BB]) wanted = BB;
    else if (m_aPieceCounts[PC_BN]) wanted = BN;
    else if (m_aPieceCounts[PC_BR]) wanted = BR;
    else wanted = BQ;
    for (int s = 0; s < 64; ++s)
        if (m_aSquares[s] == wanted) return uint8_t(s);
    return kNoSquare;
}

bool TChessboard::HasBlackRookOrQueenOnSquares(uint8_t count, const uint8_t* squares) const {
    for (uint8_t i = 0; i < count; ++i)
        if (squares[i] < 64 && (m_aSquares[squares[i]] == BR || m_aSquares[squares[i]] == BQ)) return true;
    return false;
}

// Squares come out in ascending order. `out` may be null when just the count is wanted; otherwise
// it needs room for as many entries as there are trapped pieces.
uint8_t TChessboard::CollectTrappedWhitePieces(uint8_t* out) {
    uint8_t n = 0;
    for (int s = 0; s < 64; ++s) {
        bool trapped;
        switch (m_aSquares[s]) {
        case WB: trapped = IsWhiteBishopTrappedByPawns(uint8_t(s)); break;
        case WR: trapped = IsWhiteRookTrappedByPawns(uint8_t(s)); break;
        case WQ: trapped = IsWhiteQueenTrappedByPawns(uint8_t(s)); break;
        case WN: trapped = AreAllNeighbourSquaresPawnBlocked(uint8_t(s)); break;
        default: continue;
        }
        if (!trapped) continue;
        if (out) out[n] = uint8_t(s);
        ++n;
    }
    return n;
}

void TChessboard::CollectPinnedWhiteRooksBishopsKnights(TSquareList& out) const {
    auto test = [&](int s) {
        // The range test drops table entries that hold no square.
        if (s < 64 && IsWhitePieceImmobilisedByPin(int8_t(FileOf(s)), int8_t(RankOf(s)))) out.Insert(uint8_t(s));
    };
    if (m_bPieceSquaresValid) {
        // The table keeps two squares per kind.
        const struct {
            int m_nCount, m_nFirst;
        } kinds[3] = {{m_aPieceCounts[PC_WR], WPS_ROOK1},
                      {m_aPieceCounts[PC_WB], WPS_BISHOP1},
                      {m_aPieceCounts[PC_WN], WPS_KNIGHT1}};
        for (const auto& kind : kinds)
            for (int i = 0; i < kind.m_nCount && i < 2; ++i) test(m_aWhitePieceSquares[kind.m_nFirst + i]);
        return;
    }
    for (uint8_t code : {WR, WB, WN})
        for (int s = 0; s < 64; ++s)
            if (m_aSquares[s] == code) test(s);
}

// Gives the white bishop or rook behind a black blocker with flag 0, or the key square itself with
// flag 1 in the repetition case. The figure must suit the line: a bishop figure counts on
// diagonals, a rook figure on files and ranks.
TChessboard::TKeyFigureSquare TChessboard::FindKeyWhiteFigureSquare() const {
    if (!m_pContext) return {kNoSquare, 0};
    const uint8_t key = m_pContext->m_nKeyWhiteFigureSquare;
    if (key >= 64) return {kNoSquare, 0};
    const bool rookFigure = m_pContext->m_bKeyWhiteFigureIsRook != 0;
    const int king = BlackKingSquare();
    if (key == king) return {kNoSquare, 0};

    if (AreOnDiagonal(key, king)) {
        if (rookFigure) return {kNoSquare, 0};
        // The blocker kinds are those that cannot move along the line itself: rook and knight on a
        // diagonal, and below, knight and bishop on a file or rank.
        return {FindBatteryBehindBlocker(*this, key, BR, BN, WB), 0};
    }
    if (AreOnFileOrRank(key, king)) {
        if (!rookFigure) return {kNoSquare, 0};
        return {FindBatteryBehindBlocker(*this, key, BN, BB, WR), 0};
    }
    // Off the king's lines: a rook that held the king's line before its last
    // move still counts while White can repeat the checks.
    if (!rookFigure || m_aSquares[key] != WR || !m_pParent || m_aSquares[m_move.m_nTo] != BK)
        return {kNoSquare, 0};
    if (!AreOnFileOrRank(key, m_pParent->BlackKingSquare())) return {kNoSquare, 0};
    // The moves in this buffer are not used; what counts is whether there are any.
    TChessMove scratch[kMaxMoves];
    if (const_cast<TChessboard*>(this)->FindWhiteMoveWithRepetitionReplies(scratch) == 0) return {kNoSquare, 0};
    return {key, 1};
}

bool TChessboard::DoesWatchedFigureGuardSquare(uint8_t square) {
    if (!m_pContext) return false;
    const uint8_t count = m_pContext->m_nWatchedFigureCount < 8 ? m_pContext->m_nWatchedFigureCount : 8;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t s = m_aWatchedFigures[i];
        if (s >= 64 || s == square || !m_aSquares[s]) continue;
        // The argument order differs between the calls: the attack test takes the target square
        // first, the pin tests the figure first. A figure that would break a pin is passed over
        // and the next one is tried.
        if (!DoesPieceAttackSquare(square, s)) continue;
        const bool pinned = IsWhitePiece(m_aSquares[s]) ? DoesWhiteMoveBreakPin(s, square)
                                                        : DoesBlackMoveBreakPin(s, square);
        if (!pinned) return true;
    }
    return false;
}

// Runs after a black reply and compares three positions: this one, the one after White's move and
// the one before it. White's move must not have been a capture, Black must not have taken the
// piece that moved, and White must have no safe check or threat now.
bool TChessboard::CheckUnblockedFigureAfterMove() {
    if (!HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) return false;
    const TChessboard* afterWhite = m_pParent;
    const TChessboard* before = afterWhite ? afterWhite->m_pParent : nullptr;
    if (!before) return false;
    const TChessMove whiteMove = afterWhite->m_move;
    if (!whiteMove.IsNull() && before->m_aSquares[whiteMove.m_nTo] != 0) return false;
    if (m_move.m_nTo == whiteMove.m_nTo) return false;
    if (HasWhiteSafeCheckEx() || HasWhiteSafeThreat()) return false;

    const uint8_t exempt = HasSpecialHeuristic(SH_KEYWHITEFIGURE) ? FindKeyWhiteFigureSquare().m_nSquare : kNoSquare;
    TChessboard earlier = *before; // the reach test is not const
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsBlackPiece(code) || code == BK || s == exempt) continue;
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        if (!CanWhiteReachSquareLegally(f, r)) continue;
        // A piece White could already reach on the same square before its move is no new gain; any
        // other black piece within reach ends the test.
        if (before->m_aSquares[s] == code && earlier.CanWhiteReachSquareLegally(f, r)) continue;
        return false;
    }

    // Black pawns move towards lower squares, so a white piece leaving d4 (27) frees the pawn on
    // d5 (35) to step to 27. The answer is yes if that step would unblock a watched figure and
    // Black could not capture on 27 with the piece that just moved taken off.
    const int vacated = whiteMove.m_nFrom;
    // a marked pawn may not advance
    if (RankOf(vacated) < 6 && m_aSquares[vacated + 8] == BP &&
        !CanBlackCaptureWithPieceRemoved(int8_t(FileOf(vacated)), int8_t(RankOf(vacated)), m_move.m_nTo))
        return DoesMoveUnblockWatchedFigure(uint8_t(vacated + 8), uint8_t(vacated)) != 0;
    return false;
}
