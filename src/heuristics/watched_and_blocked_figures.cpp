// Small operations of the blocked-figure analysis: dropping a knight from a
// list of blocked figures, and tests of touching pieces, stuck knights and
// safe black moves.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// The piece on `from` touches `target` by its own step (pawns never do).
bool DoesPieceTouch(uint8_t code, int from, int target) {
    const int df = std::abs(FileOf(from) - FileOf(target)), dr = std::abs(RankOf(from) - RankOf(target));
    switch (code & 0x1F) {
    // Only a step of one by two gives the product 2: from b1 to c3, df = 1 and dr = 2.
    case PK_KNIGHT: return df * dr == 2;
    case PK_KING:
    case PK_QUEEN: return df <= 1 && dr <= 1 && (df || dr);
    case PK_BISHOP: return df == 1 && dr == 1;
    case PK_ROOK: return df + dr == 1;
    default: return false;
    }
}

} // namespace

// Among equally distant knights the earliest entry goes, as only a strictly larger distance
// replaces the best. Without a black knight in the list, list and count stay unchanged.
void TChessboard::RemoveFarthestBlackKnight(uint8_t* list, uint8_t* pCount) {
    const uint8_t king = BlackKingSquare();
    int best = -1, bestDistance = -1;
    for (int i = 0; i < *pCount; ++i) {
        if (list[i] >= 64 || m_aSquares[list[i]] != BN) continue;
        const int d = KingDistance(list[i], king);
        if (d > bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    if (best < 0) return;
    // This compares addresses, not contents: a copy of the context's list takes the plain shift
    // below.
    if (list == m_pContext->m_aWatchedFigureSquares) {
        RemoveWatchedFigure(uint8_t(best), pCount);
        return;
    }
    // Keeps the order of the rest. With a count of 4 and best = 1, entries 2 and 3 move down to 1
    // and 2, and the count becomes 3.
    for (int i = best; i + 1 < *pCount; ++i) list[i] = list[i + 1];
    --*pCount;
}

bool TChessboard::IsSquareTouchedByListedPiece(uint8_t square, const uint8_t* map) const {
    const uint8_t value = g_aPieceValue[m_aSquares[square] & 0x1F];
    for (int s = 0; s < 64; ++s) {
        if (s == square || !map[s]) continue;
        const uint8_t code = m_aSquares[s];
        // A piece of equal value still counts, and colour plays no part.
        if (!code || g_aPieceValue[code & 0x1F] < value) continue;
        if (DoesPieceTouch(code, s, square)) return true;
    }
    return false;
}

bool TChessboard::IsBlackKnightStuckOn(int8_t file, int8_t rank) {
    const uint8_t from = SquareOf(file, rank);
    for (const auto& j : kKnightJumpsAscending) {
        const int f = file + j[0], r = rank + j[1];
        if (!IsOnBoard(f, r)) continue;
        const uint8_t to = SquareOf(f, r), code = m_aSquares[to];
        // A jump that hits Black's own king settles the answer as not stuck; other black pieces
        // merely close their square.
        if (code == BK) return false;
        if (!IsBlackPiece(code) && IsBlackPieceMoveSafe(from, to)) return false;
    }
    return true;
}

// White wins the piece on its new square when it has more attackers there
// than Black has defenders, or a cheaper attacker than the piece.
bool TChessboard::IsBlackPieceMoveSafe(uint8_t from, uint8_t to) {
    if (DoesBlackMoveBreakPin(from, to)) return false;
    const uint8_t moving = m_aSquares[from], captured = m_aSquares[to];
    // The move is played on the squares alone, so that both attacker lists see the vacated square
    // and the piece on its new one.
    m_aSquares[from] = 0;
    m_aSquares[to] = moving;
    const int8_t f = int8_t(FileOf(to)), r = int8_t(RankOf(to));
    uint8_t attackers[64], defenders[64];
    const uint8_t a = ListWhiteAttackers(f, r, attackers);
    const uint8_t d = ListBlackAttackers(f, r, defenders);
    bool wins = false;
    if (a > 0) {
        const uint8_t cheapest = FindCheapestListedPiece(a, attackers);
        // One attacker against one defender is no majority, so the piece is lost only if that
        // attacker is cheaper. Two against one loses it at any value.
        wins = a > d || (cheapest < 64 && g_aPieceValue[m_aSquares[cheapest] & 0x1F] < g_aPieceValue[moving & 0x1F]);
    }
    // Both squares must be restored before returning, since callers go on testing other moves on
    // this same board.
    m_aSquares[to] = captured;
    m_aSquares[from] = moving;
    return !wins;
}

bool TChessboard::IsSquareNextToWatchedFigure(uint8_t square) const {
    const TSearchContext& ctx = *m_pContext;
    const int n = ctx.m_nWatchedFigureCount < 8 ? ctx.m_nWatchedFigureCount : 8;
    for (int i = 0; i < n; ++i) {
        const uint8_t w = ctx.m_aWatchedFigureSquares[i];
        if (w >= 64 || w == square) continue;
        // Judges whatever stands on the listed square now; an empty square has code 0 and matches
        // none of the bit tests.
        const uint8_t code = m_aSquares[w];
        const int df = std::abs(FileOf(w) - FileOf(square)), dr = std::abs(RankOf(w) - RankOf(square));
        if (code & 0x10) {
            if (df * dr == 2) return true;
            continue;
        }
        if (df > 1 || dr > 1) continue;
        // A diagonal neighbour needs bit 0x04, a straight one bit 0x08.
        if ((df && dr) ? (code & 0x04) != 0 : (code & 0x08) != 0) return true;
    }
    return false;
}
