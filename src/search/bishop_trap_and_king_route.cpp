// Whether a white bishop is shut in by pawns for good, and the white king's
// first step on its way to the black king.
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

bool IsOnEdge(int file, int rank) { return file == 0 || file == 7 || rank == 0 || rank == 7; }

// An edge walk turns back on itself only through squares the bishop has
// already left; the cap only guards against a cycle a future change could add.
constexpr int kMaxEdgeSteps = 16;

bool IsBishopTrapped(TChessboard& b, uint8_t square, int depth) {
    if (depth > kMaxEdgeSteps) return false;
    static constexpr int kDirs[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    const int x = FileOf(square), y = RankOf(square);
    for (const auto& d : kDirs) {
        const int c = d[0], i = d[1];
        const int nf = x + c, nr = y + i;
        if (!IsOnBoard(nf, nr)) continue;
        const uint8_t n = SquareOf(nf, nr);
        if (b.IsSquarePawnBlockedForBishop(int8_t(nf), int8_t(nr))) {
            // Past an empty blocked neighbour every square must stay shut.
            for (int f = nf, r = nr; b.m_aSquares[SquareOf(f, r)] == 0;) {
                f += c;
                r += i;
                if (!IsOnBoard(f, r)) break;
                if (b.IsSquarePawnBlockedForBishop(int8_t(f), int8_t(r))) continue;
                const uint8_t code = b.m_aSquares[SquareOf(f, r)];
                if (IsWhitePiece(code) && b.IsWhitePieceHeldByBlackPawn(int8_t(f), int8_t(r)) == 0) continue;
                return false;
            }
            continue;
        }
        const bool edgeFile = nf == 0 || nf == 7, edgeRank = nr == 0 || nr == 7;
        if (edgeFile && edgeRank) continue; // a corner leads nowhere
        if (!edgeFile && !edgeRank) return false;
        const int rf = edgeRank ? x + 2 * c : x, rr = edgeRank ? y : y + 2 * i;
        if (b.IsSquarePawnBlockedForBishop(int8_t(rf), int8_t(rr))) continue;
        if (!IsOnEdge(rf, rr)) return false;
        // Along the edge: ask again with the bishop standing on n.
        const TChessboard saved = b;
        TPieceRemoval bishop(&b, square);
        if (b.m_aSquares[n] != 0) (void)TPieceRemoval(&b, n);
        b.PutPiece(n, WB);
        const bool trapped = IsBishopTrapped(b, n, depth + 1);
        b = saved;
        if (!trapped) return false;
    }
    return true;
}

} // namespace

bool TChessboard::IsWhiteBishopTrappedByPawns(uint8_t square) { return square < 64 && IsBishopTrapped(*this, square, 0); }

uint8_t TChessboard::GetWhiteKingRouteStepToBlackKing() {
    const uint8_t strict = GetStrictWhiteKingRouteStep();
    if (strict < 128) return strict;

    const uint8_t blackKing = BlackKingSquare();
    uint8_t pawns[8];
    uint8_t pawnCount = 0;
    for (uint8_t s = 48; s < 56; ++s)
        if (m_aSquares[s] == WP) pawns[pawnCount++] = s;

    uint8_t allowed[64];
    TChessMove moves[kMaxMoves];
    for (uint8_t q = 0; q < 64; ++q) {
        const uint8_t code = m_aSquares[q];
        const int8_t f = int8_t(FileOf(q)), r = int8_t(RankOf(q));
        if (IsWhitePiece(code) && code != WK) {
            allowed[q] = 0;
        } else if (q == blackKing) {
            allowed[q] = 1;
        } else if (m_pContext && m_pContext->m_aKingRouteExcludedSquares.Contains(q)) {
            allowed[q] = 0;
        } else if (IsSquareAttackedByBlackExceptKing(f, r) && !IsPromotionSquareLostToBlack(q)) {
            allowed[q] = 0;
        } else {
            uint8_t n = ListBlackMovesToGuardSquare(f, r, moves);
            if (n > 0) n = RemoveMovesEndingNextToSquare(moves, n, blackKing, q);
            // Every threat must be answered by a promotion it lets through.
            bool answered = pawnCount > 0;
            for (uint8_t k = 0; k < n && answered; ++k) {
                bool any = false;
                for (uint8_t p = 0; p < pawnCount && !any; ++p)
                    any = DoesBlackMoveFreePromotionSquare(moves[k], pawns[p]);
                answered = any;
            }
            allowed[q] = (n == 0 || answered) ? 1 : 0;
        }
    }
    uint8_t route[64];
    const uint8_t length = FindKingRoute(m_nWhiteKingFile, m_nWhiteKingRank, m_nBlackKingFile, m_nBlackKingRank,
                                         allowed, route, 0, nullptr, 255);
    return int8_t(length) > 0 ? route[1] : kNoSquare;
}
