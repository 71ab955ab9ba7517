// White's mobility in blockade positions: men stuck behind held black pawns,
// immobile white officers, and who can take on a square.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/pin_safe_step.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"

namespace {

// Judges how far White is shut in when black pawns stand in front of its men. The blockade test
// asks whether the black pawn in front of a man is held by a black officer, directly or through a
// chain of pawns. The knight part of the immobility test leans on the two small pawn tests.
// Squares run by rank, so adding 8 goes one rank up, and attacker lists are masked to their low
// six bits before use as squares.
inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

inline bool IsBlackOfficerCode(uint8_t code) { return code == BB || code == BR || code == BQ || code == BN; }
inline bool IsWhiteOfficerCode(uint8_t code) { return IsWhitePiece(code) && code > 0x43; }

// Jumps in ascending order of the square offset: -17, -15, -10, -6, +6, +10, +15, +17.

// A black pawn diagonally above the square may take on it without leaving a
// pin line to its king.
bool HasBlackPawnCaptureOn(const TChessboard& b, int file, int rank) {
    // The capturing pawn would have to stand one rank higher, where no black pawn can be from here
    // on.
    if (rank >= 6 || b.m_aPieceCounts[PC_BP] == 0) return false;
    for (int side : {-1, 1}) {
        const int f = file + side;
        if (!IsOnBoard(f, rank + 1)) continue;
        const int pawn = SquareOf(f, rank + 1);
        if (IsBlackPawnKind(b.m_aSquares[pawn]) && pin_safe::IsStepSafe(b, pawn, -side, -1, false))
            return true;
    }
    return false;
}

// The white pawn on the square can step, or take a black piece diagonally in front.
bool CanWhitePawnMove(const TChessboard& b, int square) {
    const int file = FileOf(square), rank = RankOf(square);
    if (rank >= 7) return false;
    const uint8_t front = b.m_aSquares[SquareOf(file, rank + 1)];
    // Only a pawn counts as an obstacle here: an empty square or any other piece in front gives
    // true at once, without a pin test.
    if (front != WP && !IsBlackPawnKind(front)) return true;
    for (int side : {-1, 1}) {
        const int f = file + side;
        const uint8_t code = IsOnBoard(f, rank + 1) ? b.m_aSquares[SquareOf(f, rank + 1)] : 0;
        if (IsBlackPiece(code) && code != BK &&
            pin_safe::IsStepSafe(b, square, side, 1, true))
            return true;
    }
    return false;
}

} // namespace

// Looks for an officer among the direct defenders first, then climbs through defending pawns: a
// pawn on e5 guarded by one on d6, itself guarded by a bishop, gives true.
bool TChessboard::IsDefendedByBlackOfficerChain(int8_t file, int8_t rank) const {
    uint8_t list[32];
    const uint8_t n = ListBlackAttackersExceptKing(file, rank, list);
    for (uint8_t i = 0; i < n; ++i)
        if (IsBlackOfficerCode(m_aSquares[list[i] & 63])) return true;
    // Defending pawns stand a rank higher, so the chain ends.
    for (uint8_t i = 0; i < n; ++i) {
        const int s = list[i] & 63;
        if (IsBlackPawnKind(m_aSquares[s]) && RankOf(s) > rank &&
            IsDefendedByBlackOfficerChain(Fi(s), Ra(s)))
            return true;
    }
    return false;
}

// True only if each white man that needs a blocker has a black pawn right in front and that pawn
// is held. The queen is exempt, and so are the pawns while White has no queen; the king is tested
// like the officers.
bool TChessboard::AreWhitePiecesBlockedByBlackPawns() {
    const bool pawnsNeedBlocker = m_aPieceCounts[PC_WQ] != 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsWhitePiece(code) || code == WQ || (code == WP && !pawnsNeedBlocker)) continue;
        const int file = FileOf(s), rank = RankOf(s);
        if (rank >= 6) return false;
        const int front = SquareOf(file, rank + 1);
        if (!IsBlackPawnKind(m_aSquares[front])) return false;
        uint8_t list[32];
        const uint8_t n = ListUnpinnedBlackAttackers(Fi(front), Ra(front), list);
        bool held = false;
        for (uint8_t i = 0; i < n && !held; ++i) {
            const int d = list[i] & 63;
            const uint8_t defender = m_aSquares[d];
            // A black king in the list holds nothing, being neither officer nor pawn kind. A
            // guarding pawn counts only if its own chain of defenders ends at an officer.
            held = IsBlackOfficerCode(defender) ||
                   (IsBlackPawnKind(defender) && IsDefendedByBlackOfficerChain(Fi(d), Ra(d)));
        }
        if (!held) return false;
    }
    return true;
}

// For a knight, immobile is meant loosely: it may have legal jumps as long as each is useless.
// Other officers count only when the own-pieces test says so.
bool TChessboard::IsWhiteOfficerImmobile(uint8_t square) {
    if (square >= 64) return false;
    if (IsWhitePieceBlockedByOwnPieces(square)) return true;
    if (m_aSquares[square] != WN) return false;
    const int file = FileOf(square), rank = RankOf(square);
    for (const auto& j : kKnightJumpsAscending) {
        const int f = file + j[0], r = rank + j[1];
        if (!IsOnBoard(f, r)) continue;
        const int t = SquareOf(f, r);
        const uint8_t code = m_aSquares[t];
        if (code == WP) {
            // A pawn that can move may clear the square for the knight, so it is an obstacle only
            // while stuck.
            if (CanWhitePawnMove(*this, t)) return false;
            continue;
        }
        if (code == WK) {
            if (HasWhiteKingFreeNeighbour()) return false;
            continue;
        }
        if (IsWhitePiece(code)) {
            if (!IsWhitePieceBoxedInByWhite(uint8_t(t))) return false;
            continue;
        }
        if (IsBlackOfficerCode(code)) return false;
        if (!IsSquareAttackedByBlack(int8_t(f), int8_t(r))) return false;
        if (HasBlackPawnCaptureOn(*this, f, r)) continue;
        uint8_t list[32];
        // The knight itself attacks the square, so a count of 1 means no support; 2 or more means
        // another white man could take back.
        if (ListUnpinnedWhiteAttackers(int8_t(f), int8_t(r), list) > 1) return false;
    }
    return true;
}

uint8_t TChessboard::CountImmobileWhiteFigures() {
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (IsWhiteOfficerCode(m_aSquares[s]) && IsWhiteOfficerImmobile(s)) ++count;
    return count;
}

// Gives 0 when an unpinned officer guarding the pawn in front passes the blocked test, before the
// piece's own moves are asked. The next function has the same frame but gives 0 when such an
// officer can move.
uint8_t TChessboard::IsWhitePieceMobile(int8_t file, int8_t rank) {
    const uint8_t square = SquareOf(file, rank);
    if (rank < 6 && IsBlackPawnKind(m_aSquares[square + 8])) {
        const int8_t pf = file, pr = int8_t(rank + 1);
        if ((m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) && DoesWatchedFigureGuardSquare(uint8_t(square + 8)))
            return 0;
        uint8_t list[32];
        const uint8_t n = ListUnpinnedBlackAttackers(pf, pr, list);
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t d = list[i] & 63;
            if (IsBlackOfficerCode(m_aSquares[d]) && IsBlackFigureBlocked(d, 1, 1)) return 0;
        }
    }
    if (m_aSquares[square] == WK) return HasWhiteKingFlightSquare() ? 1 : 0;
    return CanWhitePieceMove(square) ? 1 : 0;
}

uint8_t TChessboard::IsWhitePieceHeldByBlackPawn(int8_t file, int8_t rank) {
    const uint8_t square = SquareOf(file, rank);
    if (rank < 6 && IsBlackPawnKind(m_aSquares[square + 8])) {
        const uint8_t pawn = uint8_t(square + 8);
        if ((m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) && DoesWatchedFigureGuardSquare(pawn)) return 0;
        uint8_t list[32];
        const uint8_t n = ListUnpinnedBlackAttackers(file, int8_t(rank + 1), list);
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t d = list[i] & 63;
            if (IsBlackOfficerCode(m_aSquares[d]) && CanBlackFigureMove(d)) return 0;
        }
    }
    if (m_aSquares[square] == WK) return HasWhiteKingFlightSquare() ? 1 : 0;
    return HasWhitePieceLegalMove(square) ? 1 : 0;
}

// Walks down both diagonals from the target. The first piece met settles each side, so a bishop
// behind another piece is not found, nor is one above the target.
bool TChessboard::CanWhiteBishopReachSquareFromBelow(int8_t file, int8_t rank) const {
    const int target = SquareOf(file, rank);
    for (int side : {-1, 1})
        for (int f = file + side, r = rank - 1; IsOnBoard(f, r); f += side, --r) {
            const int s = SquareOf(f, r);
            const uint8_t code = m_aSquares[s];
            if (!code) continue;
            if (code == WB && !DoesWhiteMoveBreakPin(uint8_t(s), uint8_t(target))) return true;
            break;
        }
    return false;
}

bool TChessboard::CanUnpinnedWhitePawnTakeOn(uint8_t square) const {
    if (square >= 64 || RankOf(square) < 2) return false;
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != square) return false;
    const int file = FileOf(square), rank = RankOf(square);
    for (int side : {-1, 1}) {
        const int f = file + side;
        if (!IsOnBoard(f, rank - 1)) continue;
        const int pawn = SquareOf(f, rank - 1);
        if (m_aSquares[pawn] == WP && pin_safe::IsStepSafe(*this, pawn, -side, 1, true)) return true;
    }
    // En passant: the black pawn has just come two squares down to it.
    if (rank == 4 && IsBlackPawnKind(m_aSquares[square]) && m_pParent && m_move.m_nTo == square &&
        m_move.m_nFrom == square + 16 && IsBlackPawnKind(m_pParent->m_aSquares[square + 16])) {
        // The square here is the black pawn's, not the landing square: after e7-e5 it is 36, and
        // 36 + 16 = 52 is e7. A white pawn on a pin line to its king is refused whatever the
        // direction.
        for (int side : {-1, 1}) {
            const int f = file + side;
            if (!IsOnBoard(f, rank)) continue;
            const int pawn = SquareOf(f, rank);
            if (m_aSquares[pawn] == WP && !IsPinLineToWhiteKing(Fi(pawn), Ra(pawn))) return true;
        }
    }
    return false;
}

// A bishop is a holder only on the two squares diagonally below and next to the target. The answer
// still turns false if a white pawn, a bishop from below or a knight can go there.
bool TChessboard::IsSquareHeldByBlackPawnOrBishop(int8_t file, int8_t rank) {
    bool holder = HasBlackPawnCaptureOn(*this, file, rank);
    for (int side : {-1, 1})
        if (!holder && rank > 0 && IsOnBoard(file + side, rank - 1) &&
            m_aSquares[SquareOf(file + side, rank - 1)] == BB)
            holder = true;
    if (!holder) return false;
    return !CanWhitePawnCaptureOnSquare(file, rank) && !CanWhiteBishopReachSquareFromBelow(file, rank) &&
           !CanWhiteKnightReachSquare(file, rank);
}
