// Questions the start-position analysis asks about the material and the
// placement when it chooses the special heuristics and their parameters:
// typical endings, the black king's box, the sweeping rook and the white
// king's march. Only RemoveOneWhiteQueen leaves a change (for its caller to
// undo).
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/heuristic_setup.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

// Kings and pawns are left out; the limits of 4, 1 and 2 officers used below refer to this sum.
uint8_t CountWhiteOfficers(const TChessboard& b) {
    return uint8_t(b.m_aPieceCounts[PC_WQ] + b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WB] +
                   b.m_aPieceCounts[PC_WN]);
}

// Exactly one occupied square strictly between, holding one of the codes.
bool IsSingleBlockerOfKinds(const TChessboard& b, int from, int to, uint8_t codeA, uint8_t codeB) {
    // Both squares must share a line, or the walk would not arrive at `to`; the callers test that
    // first. `code` keeps the last man met, which is the only one when the count is 1.
    const int step = LineStep(from, to);
    int occupied = 0;
    uint8_t code = 0;
    for (int q = from + step; q != to; q += step)
        if (b.m_aSquares[q]) ++occupied, code = b.m_aSquares[q];
    return occupied == 1 && (code == codeA || code == codeB);
}

// Returns the lowest-numbered match, so with several men of a kind the one nearest the first rank
// wins.
uint8_t FirstSquareOf(const TChessboard& b, uint8_t code) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == code) return s;
    return kNoSquare;
}

} // namespace

// White has a lone queen; Black has a pawn, a rook and the king on the edge. The pawns' files are
// not examined.
int8_t TChessboard::IsQueenAgainstRookPawnsPosition() const {
    const uint8_t* c = m_aPieceCounts;
    if (!c[PC_BP] || c[PC_WP] || c[PC_WQ] != 1 || c[PC_WR] || c[PC_WB] || c[PC_WN]) return 0;
    if (!c[PC_BR] || BlackKingEdgeDistance() != 0) return 0;
    // A black bishop is enough by itself, while knights count only as a pair and with at least 51
    // plies left.
    return (c[PC_BB] || (c[PC_BN] >= 2 && m_shPliesLeft >= 51)) ? 1 : 0;
}

// White may have nothing but bishops, all on one square colour, and Black nothing but pawns, all
// on a single file that is the a- or h-file.
bool TChessboard::IsBishopsAgainstRookPawnsOnly() const {
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_BQ] || c[PC_BR] || c[PC_BB] || c[PC_BN]) return false;
    if (c[PC_WQ] || c[PC_WR] || c[PC_WN] || c[PC_WP] || !c[PC_WB]) return false;
    if (c[PC_WB] >= 2) {
        // Ten entries cover the two original bishops and eight promoted ones.
        uint8_t bishops[10];
        const int n = ListWhiteBishopSquares(*this, bishops);
        for (int i = 1; i < n; ++i)
            if (SquareColour(bishops[i]) != SquareColour(bishops[0])) return false;
    }
    if (!c[PC_BP]) return false;
    int file = -1;
    for (int s = 0; s < 64; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s])) continue;
        if (file >= 0 && FileOf(s) != file) return false;
        file = FileOf(s);
    }
    // `file` is still -1 if the scan met no pawn, and that also answers false.
    return file == 0 || file == 7;
}

uint8_t TChessboard::ComputeKingNearCornerLimit() const {
    if (!IsBishopsAgainstRookPawnsOnly()) return 0;
    const int d = g_aEdgeDistance[m_nBlackKingRank & 7] + g_aEdgeDistance[m_nBlackKingFile & 7];
    // The result is d + 1 except at d = 3: sums of 0, 2 and 4 give 1, 3 and 5, while 3 stays 3.
    // The 0 returned above therefore cannot be confused with a real limit.
    return uint8_t(d == 3 ? 3 : d + 1);
}

// The queen is one of the four officers required. The king must be exactly one step from the edge;
// standing on it does not qualify.
bool TChessboard::IsBlackKingHemmedNearEdge() {
    if (!m_aPieceCounts[PC_WQ] || CountWhiteOfficers(*this) < 4 || BlackKingEdgeDistance() != 1) return false;
    return trial_moves::CountBlackKingFlightsKingLifted(*this) <= 2;
}

// Only the geometry is tested: men standing between the piece and the king do not matter.
bool TChessboard::HasWhiteQueenOrBishopOnBlackKingDiagonal() const {
    const uint8_t king = BlackKingSquare();
    // The stored piece squares may be read only while this flag is set; otherwise the whole board
    // is scanned.
    if (m_bPieceSquaresValid) {
        if (m_aPieceCounts[PC_WQ] && m_aWhitePieceSquares[WPS_QUEEN] < 64 &&
            AreOnDiagonal(m_aWhitePieceSquares[WPS_QUEEN], king))
            return true;
        for (int i = 0; i < m_aPieceCounts[PC_WB] && i < 2; ++i)
            if (m_aWhitePieceSquares[WPS_BISHOP1 + i] < 64 && AreOnDiagonal(m_aWhitePieceSquares[WPS_BISHOP1 + i], king))
                return true;
        return false;
    }
    for (uint8_t s = 0; s < 64; ++s)
        if ((m_aSquares[s] == WQ || m_aSquares[s] == WB) && AreOnDiagonal(s, king)) return true;
    return false;
}

// True only for a pin in which the pinned man has no move along the line. A rook on e1 pins a
// knight on e5 against a king on e8, but a black rook on e5 could slide along the file and does
// not count. A queen is tried on both kinds of line.
bool TChessboard::IsPinningBlackPieceAgainstKing(uint8_t square) const {
    const uint8_t code = m_aSquares[square], king = BlackKingSquare();
    if (!IsWhitePiece(code) || square == king) return false;
    if (IsWhiteDiagonalSlider(code) && AreOnDiagonal(square, king) &&
        IsSingleBlockerOfKinds(*this, square, king, BR, BN))
        return true;
    if (IsWhiteStraightSlider(code) && AreOnFileOrRank(square, king) &&
        IsSingleBlockerOfKinds(*this, square, king, BB, BN))
        return true;
    return false;
}

bool TChessboard::IsSweepingRookPosition() {
    if (m_shPliesAtRoot <= 13) return false;
    if (m_aPieceCounts[PC_WP] && CountUnblockedWhitePawns()) return false;
    // A lone white rook skips this block. With more officers, at most one bishop, rook or queen
    // may be free of pinning duty, and it must be a rook. Knights are not looked at.
    if (!(CountWhiteOfficers(*this) == 1 && m_aPieceCounts[PC_WR] == 1)) {
        if (!m_aPieceCounts[PC_WR]) return false;
        int free = 0;
        uint8_t freeSquare = kNoSquare;
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t code = m_aSquares[s];
            if (code != WB && code != WR && code != WQ) continue;
            if (!IsPinningBlackPieceAgainstKing(s)) ++free, freeSquare = s;
        }
        if (free > 1) return false;
        if (free == 1) {
            if (m_aSquares[freeSquare] != WR) return false;
            const int file = FileOf(freeSquare);
            // On the first rank a square's number equals its file, so `file` also names the square
            // at the foot of the rook's file. A free rook elsewhere needs a clear path to it, and
            // Black must not attack it.
            if (RankOf(freeSquare) != 0 &&
                (!IsBetweenEmpty(m_aSquares, freeSquare, file) || IsSquareAttackedByBlack(int8_t(file), 0)))
                return false;
        }
    }
    if (!m_aPieceCounts[PC_BP]) return false;
    // Unless the black king is on the first rank, that rank must be empty except for the rook;
    // even the white king there answers false.
    if (m_nBlackKingRank != 0) {
        const uint8_t rook = FirstSquareOf(*this, WR);
        for (uint8_t s = 0; s < 8; ++s)
            if (m_aSquares[s] && s != rook) return false;
    }
    return CountBlackPiecesWithSafeMove() <= 1;
}

// True at once if the rook or the black king is off the first rank, or if the king has a flight.
// Otherwise a black pawn away from both their files is needed: with the rook on a1 and the king on
// e1, a pawn on c4 suffices, but pawns only on the a- and e-files do not.
bool TChessboard::IsWhiteRookReleasingBackRank() {
    const uint8_t rook = FirstSquareOf(*this, WR);
    if (rook == kNoSquare) return false;
    if (RankOf(rook) != 0 || m_nBlackKingRank != 0 || HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank))
        return true;
    if (!m_aPieceCounts[PC_BP]) return false;
    for (int s = 0; s < 64; ++s)
        if (IsBlackPawnKind(m_aSquares[s]) && FileOf(s) != FileOf(rook) &&
            FileOf(s) != m_nBlackKingFile)
            return true;
    return false;
}

// The cheap material and distance tests come first, then the mobility counts, and the route search
// only when all of them have passed. A nonzero `flag` demands that figures are being watched.
bool TChessboard::CanWhiteKingMarchToBlackKing(uint8_t flag) {
    if (!m_aPieceCounts[PC_BQ] && !m_aPieceCounts[PC_BR]) return false;
    const bool watching = HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK);
    if (flag && !watching) return false;
    const uint8_t whiteKing = WhiteKingSquare(), blackKing = BlackKingSquare();
    if (KingDistance(whiteKing, blackKing) <= 3) return false;
    if (!HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank) || !HasWhiteSafeCheck()) return false;
    // While figures are watched, at least one must be able to move; an empty list therefore fails.
    if (watching) {
        bool mobile = false;
        // The watched figures live in the context (none outside a search).
        const int n = m_pContext ? (m_pContext->m_nWatchedFigureCount < 8 ? m_pContext->m_nWatchedFigureCount : 8) : 0;
        for (int i = 0; i < n && !mobile; ++i) {
            const uint8_t s = m_aWatchedFigures[i];
            if (s < 64) mobile = IsBlackPieceMobile(int8_t(FileOf(s)), int8_t(RankOf(s)));
        }
        if (!mobile) return false;
    }
    uint8_t held = CountBlockedWhitePieces();
    if (held == 0) held = IsWhiteOfficerStoppingGuardedBlackPawn() ? 1 : 0;
    // At most two officers may remain once the held ones are taken off: four officers with two
    // held pass, four with one held do not.
    if (uint8_t(CountWhiteOfficers(*this) - held) > 2) return false;
    if (CountBlackPiecesWithSafeMoveDLFU() > 1) return false;
    // Map of the squares the king may walk on. The order of the cases matters: White's other men
    // close their squares, the black king's square is opened as the goal, and the context's
    // exclusions come before the attack test. The black king's own control is ignored, since the
    // route has to end beside him.
    uint8_t allowed[64];
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (IsWhitePiece(code) && code != WK) allowed[s] = 0;
        else if (s == blackKing) allowed[s] = 1;
        else if (m_pContext && m_pContext->m_aKingRouteExcludedSquares.Contains(s)) allowed[s] = 0; // context's list
        else
            allowed[s] = (!IsSquareAttackedByBlackExceptKing(int8_t(FileOf(s)), int8_t(RankOf(s))) ||
                          IsPromotionSquareLostToBlack(s))
                             ? 1
                             : 0;
    }
    uint8_t route[64];
    // Prefilled so that a route without a second entry can be recognised below.
    for (uint8_t& q : route) q = kNoSquare;
    const uint8_t length = FindKingRoute(m_nWhiteKingFile, m_nWhiteKingRank, m_nBlackKingFile, m_nBlackKingRank,
                                         allowed, route, 0, nullptr, 255);
    if (length == 0 || length == 255 || route[1] == kNoSquare) return false;
    // A white pass: Black to move must have no check to give.
    --m_shPliesLeft;
    // The answer is stored rather than returned directly, so that the ply count is restored on
    // both outcomes.
    const bool blackChecks = HasBlackCheckingMove();
    ++m_shPliesLeft;
    if (blackChecks) return false;
    // A black pawn beside its king must have no move that avoids the mate in one; such a move
    // would break up the position the march relies on.
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((df || dr) && IsOnBoard(f, r) && IsBlackPawnKind(m_aSquares[SquareOf(f, r)]) &&
                HasBlackPieceMoveAvoidingMateInOne(SquareOf(f, r)))
                return false;
        }
    return true;
}

// Follows white moves that leave a single defence, plays that defence and tests the march in the
// resulting position. `moves` counts the further pairs allowed: 0 tests after one pair, 2 after
// one, two and three pairs.
bool TChessboard::CanReachWhiteKingMarchWithin(uint8_t moves, uint8_t unused) {
    if (m_shPliesLeft <= 3 || !m_pContext) return false; // the march is played on the context's stack
    TChessMove candidates[kMaxMoves];
    // The last two levels try checking moves only; levels above them use the wider forcing
    // generator.
    const uint8_t n = moves <= 1 ? GenerateWhiteCheckingMoves(candidates)
                                 : GenerateForcingWhiteMoves(0, candidates);
    for (uint8_t i = 0; i < n; ++i) {
        // Each trial reuses the same slot, so `child` and everything below it are valid only until
        // the next candidate.
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(candidates[i])) continue;
        TChessMove defence{};
        // The quick form: at most one flight and one reply against the mate in one.
        const bool single = moves <= 1 ? child.HasSingleBlackDefenceQuick(&defence)
                                       : child.HasSingleBlackDefence(&defence);
        if (!single) continue;
        TChessboard& grandchild = trial_moves::ChildSlot(child);
        const uint8_t made = grandchild.MakeBlackMove(defence, false);
        // Neither 0 nor 255 leaves a position to follow, so the candidate is dropped.
        if (made == 0 || made == 255) continue;
        // Passing 1 makes the march count only where figures are still being watched after the two
        // moves.
        if (grandchild.CanWhiteKingMarchToBlackKing(1)) return true;
        if (moves > 0 && grandchild.CanReachWhiteKingMarchWithin(uint8_t(moves - 1), unused)) return true;
    }
    return false;
}

// Only the board square and the queen count change; the stored piece squares still name the queen.
// To undo this, the caller needs the returned square, and must do nothing when it is kNoSquare.
uint8_t TChessboard::RemoveOneWhiteQueen(uint8_t) {
    uint8_t square = kNoSquare;
    // The stored square is used only for a single queen and only if the board confirms it;
    // otherwise the lowest-numbered queen is taken.
    if (m_aPieceCounts[PC_WQ] == 1 && m_bPieceSquaresValid && m_aWhitePieceSquares[WPS_QUEEN] < 64 &&
        m_aSquares[m_aWhitePieceSquares[WPS_QUEEN]] == WQ)
        square = m_aWhitePieceSquares[WPS_QUEEN];
    else
        square = FirstSquareOf(*this, WQ);
    if (square == kNoSquare) return kNoSquare;
    m_aSquares[square] = 0;
    // The test keeps an unsigned count of 0 from wrapping round.
    if (m_aPieceCounts[PC_WQ]) --m_aPieceCounts[PC_WQ];
    return square;
}

// The centre square is left out, so the result runs from 0 to 8, or to 3 for a corner.
uint8_t TChessboard::CountWhiteAttackedSquaresAround(int8_t file, int8_t rank) const {
    uint8_t count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((df || dr) && IsOnBoard(f, r) && IsSquareAttackedByWhite(int8_t(f), int8_t(r))) ++count;
        }
    return count;
}

// Black may have at most one officer and White needs at least one. The given square must be
// attacked by White and not by Black; it is independent of the pawn, since any white pawn that
// wins its race completes the answer.
bool TChessboard::HasWhitePawnPromotionThreat(uint8_t square) {
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] > 1 || CountWhiteOfficers(*this) == 0) return false;
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    if (!IsSquareAttackedByWhite(f, r) || IsSquareAttackedByBlack(f, r) || !c[PC_WP]) return false;
    for (uint8_t s = 0; s < 64; ++s)
        if (m_aSquares[s] == WP && IsWhitePawnRaceWon(s)) return true;
    return false;
}
