// How many moves a black queen or bishop needs to reach each square over
// squares where it would stand safely, and whether a black knight catches a
// running white pawn. Pieces moved or lifted for a test are put back.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"

namespace {

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

constexpr int kBishopSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// Next to the white king, the square needs a black guard other than the
// piece whose distances are wanted.
bool IsKingStepCovered(TChessboard& b, uint8_t square, uint8_t own) {
    // Anywhere but beside the white king this passes at once, so the guard test with the moving
    // piece's own square emptied runs only where the king could capture.
    if (KingDistance(b.WhiteKingSquare(), square) != 1) return true;
    return b.IsSquareAttackedByBlackWithSquareEmptied(Fi(square), Ra(square), own);
}

template <typename Safe, int N>
uint8_t ExpandDistanceMap(TChessboard& b, int8_t* map, TSquareList64& frontier, uint8_t own,
                          const int (&steps)[N][2], Safe isSafe) {
    // Works in waves: the caller seeds the map and the frontier, -1 means not reached yet, and
    // each wave writes its start square's distance plus one. With a seed at 0, its rays write 1
    // and the next wave writes 2. The caller's frontier ends up empty.
    while (frontier.m_nCount > 0) {
        TSquareList64 next;
        next.m_nCount = 0;
        for (int k = 0; k < frontier.m_nCount; ++k) {
            const uint8_t d = frontier.m_aSquares[k];
            for (const auto& step : steps) {
                for (int f = FileOf(d) + step[0], r = RankOf(d) + step[1]; IsOnBoard(f, r); f += step[0], r += step[1]) {
                    const uint8_t idx = uint8_t(SquareOf(f, r));
                    const uint8_t code = b.m_aSquares[idx];
                    // The piece's own square doesn't block, since the piece has left it by then.
                    if (IsBlackPiece(code) && idx != own) break;
                    // The first number written is the shortest, so it is never overwritten; a
                    // numbered square still lets the ray pass.
                    if (map[idx] == -1) {
                        map[idx] = int8_t(map[d] + 1);
                        // An unsafe square keeps its distance but is not expanded, so no route
                        // continues from it.
                        if (idx == own || isSafe(idx)) next.Insert(idx);
                    }
                    // A white piece ends the ray after its square is numbered, as a capture; the
                    // white king does not end it.
                    if (code != 0 && code != WK) break;
                }
            }
        }
        frontier = next;
    }
    return 0;
}

// Ranks count from 0, and w is the file distance between knight and pawn.
bool DoesJumpStopPawn(int w, int pawnRank, int arrival) {
    switch (w) {
    case 0: return arrival >= pawnRank;
    case 1:
        // With the pawn on rank 4, a knight one file away on rank 3 or 7 hits rank 5 of the pawn's
        // file, and from rank 4 it hits rank 6.
        if (pawnRank == 4) return arrival == 3 || arrival == 4 || arrival == 7;
        if (pawnRank == 5) return arrival == 4 || arrival == 5;
        if (pawnRank == 6) return arrival == 5;
        return arrival >= pawnRank - 1 && arrival != pawnRank + 1;
    case 2: return pawnRank == 6 ? arrival == 6 : arrival >= pawnRank;
    default: return false;
    }
}

} // namespace

uint8_t TChessboard::ExpandBlackQueenDistanceMap(int8_t* map, TSquareList64& frontier, uint8_t ownSquare) {
    return ExpandDistanceMap(*this, map, frontier, ownSquare, kKingStepsByFile, [&](uint8_t idx) {
        return !CanWhiteTakeArrivingBlackPiece(Fi(idx), Ra(idx), kNoSquare) && IsKingStepCovered(*this, idx, ownSquare);
    });
}

uint8_t TChessboard::ExpandBlackBishopDistanceMap(int8_t* map, TSquareList64& frontier, uint8_t ownSquare) {
    return ExpandDistanceMap(*this, map, frontier, ownSquare, kBishopSteps, [&](uint8_t idx) {
        return !DoesWhiteWinMovedPiece(Fi(idx), Ra(idx), ownSquare, idx) && IsKingStepCovered(*this, idx, ownSquare);
    });
}

bool TChessboard::CanBlackKnightCatchWhitePawn(uint8_t knight, int8_t pawnFile, int8_t pawnRank, uint8_t previous) {
    const int pawn = SquareOf(pawnFile, pawnRank);
    const int distance = KingDistance(knight, pawn);
    for (const auto& step : kKnightJumpsAscending) {
        const int f = FileOf(knight) + step[0], r = RankOf(knight) + step[1];
        if (!IsOnBoard(f, r)) continue;
        const uint8_t off = uint8_t(SquareOf(f, r));
        // Jumping straight back or moving farther from the pawn's present square is skipped, which
        // narrows the search.
        if (off == previous || IsBlackPiece(m_aSquares[off]) || KingDistance(off, pawn) > distance) continue;
        if (IsSquareAttackedByWhite(int8_t(f), int8_t(r)) &&
            !IsSquareAttackedByBlackWithSquareEmptied(int8_t(f), int8_t(r), knight))
            continue;
        if (DoesJumpStopPawn(std::abs(pawnFile - f), pawnRank, r)) return true;
        // The pawn advances one rank per jump, so the recursion ends at rank 7 at the latest.
        if (pawnRank != 7 && CanBlackKnightCatchWhitePawn(off, pawnFile, int8_t(pawnRank + 1), knight)) return true;
    }
    return false;
}
