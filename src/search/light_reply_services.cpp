// Services that the reply orderings ask about the position after a black
// reply, and the re-scoring of a rook's replies next to the white king.
#include <algorithm>
#include <cstdlib>

#include "board/trial_moves.h"
#include "search/board_scans.h"
#include "search/light_promotion_tests.h"
#include "search/reply_services.h"
#include "search/search_context.h"

namespace reply_services {

namespace {


// The ray walk shared by the two hit tests: true at the first square that
// `hits` accepts; a black piece or the edge ends a ray.
template <typename Hit> bool DoesBlackPieceHit(const TChessboard& b, uint8_t square, Hit hits) {
    const uint8_t code = b.m_aSquares[square];
    const int f0 = FileOf(square), r0 = RankOf(square);
    if (code == BP) { // exact code: a marked pawn hits nothing here
        // Nothing lies below the first rank; the file bounds in the next test likewise keep a
        // capture from wrapping round to the opposite side.
        if (r0 == 0) return false;
        return (f0 > 0 && hits(SquareOf(f0 - 1, r0 - 1))) || (f0 < 7 && hits(SquareOf(f0 + 1, r0 - 1)));
    }
    if (code == BN) {
        static constexpr int kJumps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
        for (const auto& j : kJumps)
            if (IsOnBoard(f0 + j[0], r0 + j[1]) && hits(SquareOf(f0 + j[0], r0 + j[1]))) return true;
        return false;
    }
    auto ray = [&](int df, int dr) {
        for (int f = f0 + df, r = r0 + dr; IsOnBoard(f, r); f += df, r += dr) {
            const uint8_t s = SquareOf(f, r);
            // The test comes before the stop, and a white piece that it rejects does not end the
            // ray. Callers therefore learn what stands behind such a piece too, so this is not a
            // plain attack test.
            if (hits(s)) return true;
            if (IsBlackPiece(b.m_aSquares[s])) return false;
        }
        return false;
    };
    // Bit 0x80 marks Black, 0x08 movement along lines and 0x04 along diagonals; a queen has both
    // and goes through both tests. A marked pawn, 0xA2, matches neither.
    if ((code & 0x88) == 0x88 && (ray(-1, 0) || ray(1, 0) || ray(0, -1) || ray(0, 1))) return true;
    if ((code & 0x84) == 0x84 && (ray(-1, -1) || ray(-1, 1) || ray(1, -1) || ray(1, 1))) return true;
    return false;
}

} // namespace

// ---- Short refutation probe ----

uint8_t FindShortestMateInRange(TChessboard& position, uint16_t first, uint16_t last, bool testMateInOne) {
    TSearchContext* ctx = position.m_pContext;
    // Without a search context, or inside a deepening search, the probe does not run. The caller
    // gets the same 0 as for nothing found.
    if (!ctx || ctx->m_nDeepeningNesting != 0) return 0;
    if (testMateInOne && position.HasMateInOne()) return 0;
    // The outermost probe alone records its board; nested ones leave it in place. The counter must
    // be balanced again at the end, which is why the loop leaves by break and never by return.
    if (ctx->m_nMiniSearchNesting == 0) ctx->m_pMiniSearchOuterBoard = &position;
    ++ctx->m_nMiniSearchNesting;
    uint8_t result = 0;
    // Bounds rise in steps of 2 and the first nonzero result wins, so it belongs to the smallest
    // bound. A range of 2 to 8 tries 2, 4, 6 and 8, with the mate in two test just before 6.
    for (int a = first; a <= int(last); a += 2) {
        if (a == 6) {
            // A mate in two beats any refutation the deeper bounds could show.
            const uint16_t plies = position.m_shPliesLeft;
            bool mate;
            if (plies == 1) {
                mate = position.HasMateInOne();
            } else if (plies <= 3) {
                mate = position.IsMateInTwo();
            } else {
                // With more than three plies left, the test runs on a scratch board cut to 3
                // plies, so the position keeps its own count. The slot for this ply number is
                // overwritten.
                TChessboard& copy = ctx->m_aBoardStack[plies];
                copy = position;
                copy.m_shPliesLeft = 3;
                copy.m_pParent = position.m_pParent;
                mate = copy.IsMateInTwo();
            }
            if (mate) break;
        }
        result = FindMateWhiteBounded(position, uint16_t(a));
        if (result != 0) break;
    }
    --ctx->m_nMiniSearchNesting;
    return result;
}

// ---- Re-scoring next to the white king ----

void AdjustScoresNextToWhiteKing(const TChessboard& position, TChessMove* moves, int count) {
    // Must come first, because moves[0] is read below.
    if (count <= 0) return;
    // Indexed by the white king's distance from the edge: 18 on it, 9 one step in, 5 two steps in.
    static constexpr int kPenalty[3] = {18, 9, 5};
    const uint8_t from = moves[0].m_nFrom;
    const int kf = position.m_nWhiteKingFile, kr = position.m_nWhiteKingRank;
    bool changed = false;
    // The subtraction is done in int and then clamped: -120 less 18 would be -138 and is stored as
    // -128.
    auto lower = [&](TChessMove& m, int by) {
        // Scores stay inside the signed byte; 127 stays reserved for refusals.
        m.m_nScore = int8_t(std::max(-128, int(m.m_nScore) - by));
        changed = true;
    };
    // Skips refused moves and those of any piece other than the one moving first in the list.
    auto considered = [&](const TChessMove& m) { return m.m_nScore != 127 && m.m_nFrom == from; };
    // Near a side file the squares left and right of the king count, near the first or last rank
    // those above and below. With the king on g1, a reply to g2 is lowered by 18 (i = 0) and one
    // to f1 or h1 by 9 (i = 1).
    for (int i = 0; i < 3; ++i) {
        const bool fileNearEdge = kf == i || kf == 7 - i, rankNearEdge = kr == i || kr == 7 - i;
        for (int k = 0; k < count; ++k) {
            TChessMove& m = moves[k];
            if (!considered(m)) continue;
            const int tf = FileOf(m.m_nTo), tr = RankOf(m.m_nTo);
            if (fileNearEdge && tr == kr && std::abs(tf - kf) == 1) lower(m, kPenalty[i]);
            if (rankNearEdge && tf == kf && std::abs(tr - kr) == 1) lower(m, kPenalty[i]);
        }
    }
    // A flat 4 for any straight neighbour of the king, used when the table matched no reply. With
    // the king on d1, a reply to c1 gets it, provided none went to d2.
    if (!changed) {
        for (int k = 0; k < count; ++k) {
            TChessMove& m = moves[k];
            if (!considered(m)) continue;
            const int tf = FileOf(m.m_nTo), tr = RankOf(m.m_nTo);
            if ((tf == kf && std::abs(tr - kr) == 1) || (tr == kr && std::abs(tf - kf) == 1)) lower(m, 4);
        }
    }
    if (changed) SortMovesByScore(moves, moves + count);
}

// ---- Capture tests ----

// The capture tests are the position's own (CanBlackCaptureOnSquare,
// CanBlackCaptureWithPieceRemoved, IsLoneWhiteHeavyPieceEnPrise).

// ---- Hit tests ----

bool DoesBlackPieceHitWhiteOfficer(const TChessboard& b, uint8_t square) {
    return DoesBlackPieceHit(b, square, [&](uint8_t s) {
        const uint8_t c = b.m_aSquares[s];
        return IsWhitePiece(c) && c != WK && c != WP;
    });
}

bool DoesBlackPieceHitWhiteNearBlackKing(const TChessboard& b, uint8_t square) {
    const uint8_t bk = b.BlackKingSquare();
    // Kings and pawns count here as well. White pieces more than two steps from the black king are
    // rejected, and the ray looks past them.
    return DoesBlackPieceHit(b, square, [&](uint8_t s) { return IsWhitePiece(b.m_aSquares[s]) && KingDistance(s, bk) <= 2; });
}

bool DoesLineHitUndefendedWhiteMinor(const TChessboard& b, uint8_t square) {
    if (b.m_aPieceCounts[PC_WB] + b.m_aPieceCounts[PC_WN] == 0) return false;
    uint8_t ends[4];
    // Called for the squares where the four rays end; the count it returns is not needed.
    CountFreeLineSquares(b, square, ends);
    return IsLineEndUndefendedWhiteMinor(b, ends);
}

bool IsLineEndUndefendedWhiteMinor(const TChessboard& b, const uint8_t ends[4]) {
    if (b.m_aPieceCounts[PC_WB] + b.m_aPieceCounts[PC_WN] == 0) return false;
    for (int d = 0; d < 4; ++d) {
        const uint8_t s = ends[d];
        // A value of 64 or more means that the ray ended without a square to look at.
        if (s >= 64) continue;
        const uint8_t c = b.m_aSquares[s];
        if ((c == WB || c == WN) && !b.IsSquareAttackedByWhite(int8_t(FileOf(s)), int8_t(RankOf(s)))) return true;
    }
    return false;
}

} // namespace reply_services
