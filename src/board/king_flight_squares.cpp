// Queries about the squares around the black king: flight squares now, with a
// piece lifted, after a move or after each black reply, and a few distance
// and guard measures of the reply ordering. Whatever is lifted is put back.
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "board/attack_tables.h"
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// The squares next to (file, rank), a square that may lie off the board.
uint64_t NeighbourSquares(int file, int rank) {
    if (IsOnBoard(file, rank)) return attack_tables::kKingZone[SquareOf(file, rank)];
    uint64_t squares = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && IsOnBoard(file + df, rank + dr))
                squares |= attack_tables::Bit(SquareOf(file + df, rank + dr));
    return squares;
}

// Flight squares around `centre` as the board stands (the caller decides
// whether the black king is lifted), listed file by file.
uint8_t CountFlightSquaresAround(const TChessboard& b, int centre, uint8_t* out = nullptr) {
    const uint64_t open = b.SquaresOpenToBlackKing(attack_tables::kKingZone[centre]);
    if (!out) return uint8_t(attack_tables::CountSquares(open));
    uint8_t count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(centre) + df, r = RankOf(centre) + dr;
            if ((!df && !dr) || !IsOnBoard(f, r) || !(open >> SquareOf(f, r) & 1)) continue;
            out[count++] = SquareOf(f, r);
        }
    return count;
}

// The count around the black king of a position with the king lifted.
uint8_t CountWithKingLifted(TChessboard& b) {
    return b.CountBlackKingFlightSquaresAt(b.m_nBlackKingFile, b.m_nBlackKingRank);
}

// The ply-stack slot that receives the trial moves from `b`.
TChessboard& TrialSlot(const TChessboard& b) {
    TChessboard& slot = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    slot = b;
    slot.m_pParent = &b;
    return slot;
}

} // namespace

uint8_t TChessboard::LiftPiece(uint8_t square) {
    const TPieceRemoval removal(this, square);
    return removal.m_nCode;
}

uint8_t TChessboard::CountBlackKingFlightSquares() const { return CountFlightSquaresAround(*this, BlackKingSquare()); }

uint8_t TChessboard::ListBlackKingFlightSquares() const {
    return CountFlightSquaresAround(*this, BlackKingSquare(), m_pContext->m_aBlackKingFlightSquares);
}

uint8_t TChessboard::CountBlackKingFlightSquaresAt(int8_t file, int8_t rank) {
    const uint8_t king = BlackKingSquare();
    m_aSquares[king] = 0;
    const uint8_t count =
        uint8_t(attack_tables::CountSquares(SquaresOpenToBlackKing(NeighbourSquares(file, rank))));
    m_aSquares[king] = BK;
    return count;
}

uint8_t TChessboard::CountBlackKingFlightSquaresAtWithoutPiece(int8_t file, int8_t rank, uint8_t square) {
    const uint8_t code = LiftPiece(square);
    const uint8_t count = CountBlackKingFlightSquaresAt(file, rank);
    PutPiece(square, code);
    return count;
}

uint8_t TChessboard::CountBlackKingFlightSquaresAfterMove(const TChessMove& move) const {
    TChessboard& copy = TrialSlot(*this);
    TChessMove played = move;
    if (IsWhiteToMove()) {
        // A refused move is counted on the copy as the make-move left it.
        copy.MakeWhiteMove(played);
    } else if (copy.MakeBlackMove(played, false) & 0x80) {
        return 8;
    }
    return CountWithKingLifted(copy);
}

uint8_t TChessboard::GetMaxBlackKingFlightSquaresAfterReply() {
    TChessMove moves[kMaxMoves];
    uint8_t count = 0;
    if (m_nBlackChecker == 255) {
        for (int s = 0; s < 64; ++s)
            if (m_aSquares[s] & BLACK) count = uint8_t(count + GenerateBlackPieceMoves(uint8_t(s), moves + count));
        if (m_nMoveRestriction & MR_MODE) moves[count++] = MakeMove(BlackKingSquare(), BlackKingSquare());
    } else {
        count = GenerateBlackCheckEvasions(moves);
    }
    count = RemoveIllegalBlackMoves(moves, count);

    uint8_t best = 0;
    for (int i = 0; i < count; ++i) {
        TChessboard& copy = TrialSlot(*this);
        const uint8_t result = copy.MakeBlackMove(moves[i], false);
        if (!result) continue;
        if (result & 0x80) return 9;
        const uint8_t flights = CountWithKingLifted(copy);
        if (flights > best) best = flights;
    }
    return best;
}

bool TChessboard::CanBlackKingReachSecondRing() {
    const int king = BlackKingSquare();
    m_aSquares[king] = 0;
    bool found = false;
    for (int df = -1; df <= 1 && !found; ++df)
        for (int dr = -1; dr <= 1 && !found; ++dr) {
            const int nf = FileOf(king) + df, nr = RankOf(king) + dr;
            if ((!df && !dr) || !IsOnBoard(nf, nr)) continue;
            if ((m_aSquares[SquareOf(nf, nr)] & BLACK) || IsSquareAttackedByWhite(int8_t(nf), int8_t(nr))) continue;
            for (int sf = -1; sf <= 1 && !found; ++sf)
                for (int sr = -1; sr <= 1 && !found; ++sr) {
                    const int f = nf + sf, r = nr + sr;
                    if (!IsOnBoard(f, r) || KingDistance(SquareOf(f, r), king) < 2) continue;
                    found = !(m_aSquares[SquareOf(f, r)] & BLACK) && !IsSquareAttackedByWhite(int8_t(f), int8_t(r));
                }
        }
    m_aSquares[king] = BK;
    return found;
}

bool TChessboard::CanBlackKingReachOpenArea(uint8_t steps, int8_t file, int8_t rank) {
    // A zero would wrap below and let the walk run 255 steps deep.
    if (steps == 0) return false;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((!df && !dr) || !IsOnBoard(f, r) || IsSquareAttackedByWhite(int8_t(f), int8_t(r))) continue;
            if (steps == 1 ? CountBlackKingFlightSquaresAt(int8_t(f), int8_t(r)) > 3
                           : CanBlackKingReachOpenArea(uint8_t(steps - 1), int8_t(f), int8_t(r)))
                return true;
        }
    return false;
}

bool TChessboard::IsBlackKingNearOwnAdvancedPawn() const {
    if (m_nBlackKingRank >= 4) return false;
    const int king = BlackKingSquare();
    for (int s = 0; s < 64; ++s) {
        if (m_aSquares[s] != BP) continue; // exact code: a marked pawn is not looked at
        if (s >= 24) return false;
        const int distance = KingDistance(s, king);
        if (distance <= 1) return true;
        if (distance == 2 && s <= 15) {
            const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
            if (IsSquareAttackedByBlack(f, r) || !IsSquareAttackedByWhite(f, r)) return true;
        }
    }
    return false;
}

uint8_t TChessboard::FindDiagonalNeighbourNextToBlackKing(uint8_t square) const {
    static constexpr int8_t kSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& step : kSteps) {
        const int f = FileOf(square) + step[0], r = RankOf(square) + step[1];
        if (IsOnBoard(f, r) && KingDistance(SquareOf(f, r), BlackKingSquare()) == 1) return SquareOf(f, r);
    }
    return kNoSquare;
}

uint8_t TChessboard::GetBlackKingDistanceScore(int8_t file, int8_t rank) const {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    if (rank > kr) return uint8_t(12 * (rank - kr));
    if (file == kf) return rank == kr ? 255 : 0;
    const int df = std::abs(kf - file);
    if (kr >= 6 && df == 1) return 0;
    return uint8_t(df + std::max(df, 7 - kr));
}

uint8_t TChessboard::CountListedSquaresNearBlackKing(const TSquareList& list) const {
    const int count = list.m_nCount < 23 ? list.m_nCount : 23;
    const int king = BlackKingSquare();
    uint8_t n = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t entry = list.m_aSquares[i];
        if (int8_t(entry) > 16) continue;
        // One rank lower; entries of the 1st rank or with bit 7 set leave the board here.
        const uint8_t lowered = uint8_t(entry - 8);
        const int f = lowered & 7, r = lowered >> 3;
        if (std::abs(f - FileOf(king)) <= 2 && std::abs(r - RankOf(king)) <= 2) ++n;
    }
    return n;
}

bool TChessboard::IsSquareNextToDoublyGuardedByQueen(int8_t file, int8_t rank) const {
    const uint8_t queen = m_aWhitePieceSquares[WPS_QUEEN];
    // A stale table entry must not pass for the queen.
    if (!m_aPieceCounts[PC_WQ] || queen >= 64 || m_aSquares[queen] != WQ) return false;
    for (const auto& step : kKingStepsClockwise) {
        const int f = file + step[0], r = rank + step[1];
        if (!IsOnBoard(f, r)) continue;
        uint8_t defender;
        if (FindBlackAttackerExceptKing(int8_t(f), int8_t(r), &defender)) continue;
        uint8_t attackers[64];
        const uint8_t n = ListWhiteAttackersWithXRays(int8_t(f), int8_t(r), attackers);
        if (n < 2) continue;
        for (int i = 0; i < n; ++i)
            if (attackers[i] == queen) return true;
    }
    return false;
}

// White's attack test counts the white king's own reach over every square
// next to it, so no neighbour is ever found unguarded.
bool TChessboard::HasWhiteKingUnguardedNeighbour() const { return false; }
