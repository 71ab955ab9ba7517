// Whether a figure watched by SH_DONTLETFIGUREUNBLOCK can really get away:
// another watched figure may move off toward the place a figure has left,
// judged by piece values and by the lines the figures move on.
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// Finds out whether one watched black figure can head for the place of another. The public queries
// share a template that values the figure at an index, passes over less worthy companions and
// hands those near enough to CanWatchedFigureMoveToward. That method tries up to two target
// squares, and asks CanWatchedFigureStepOn when the mover gets no further than next to its
// recorded square. The board's and the context's lists are read with one index, so their order
// must agree.
uint8_t WatchedCount(const TSearchContext& context) {
    return context.m_nWatchedFigureCount < 8 ? context.m_nWatchedFigureCount : 8;
}

bool HoldsNoBlackPiece(const TChessboard& b, int file, int rank) {
    return IsOnBoard(file, rank) && !IsBlackPiece(b.m_aSquares[SquareOf(file, rank)]);
}

// Distance to a recorded square; a figure without one is never near it.
int DistanceToRecorded(int square, uint8_t recorded) { return recorded < 64 ? KingDistance(square, recorded) : 8; }

// The low five bits index the value table, so a code with higher bits set is valued like the plain
// one.
uint8_t ValueOf(uint8_t code) { return g_aPieceValue[code & 0x1F]; }

// With OrEqual a companion of the same value qualifies; without it the companion must be worth
// more.
template <bool OrEqual>
bool CanWorthierFigureMoveToward(TChessboard& b, uint8_t i) {
    if (!b.m_pContext) return false;
    const TSearchContext& context = *b.m_pContext;
    const uint8_t count = WatchedCount(context);
    if (count <= 1 || i >= count) return false;
    const uint8_t s = b.m_aWatchedFigures[i];
    const uint8_t recorded = context.m_aWatchedFigureSquares[i];
    const bool present = s < 64;
    uint8_t value;
    if (present) {
        value = ValueOf(b.m_aSquares[s]);
    } else {
        // A figure that has gone is valued by what stood on its recorded
        // square at the root.
        const TChessboard* root = context.m_pRootBoard;
        // Without a root position or a recorded square there is nothing to value.
        if (!root || recorded >= 64) return false;
        value = ValueOf(root->m_aSquares[recorded]);
    }
    for (uint8_t j = 0; j < count; ++j) {
        const uint8_t sj = b.m_aWatchedFigures[j];
        if (j == i || sj >= 64) continue;
        const uint8_t v = ValueOf(b.m_aSquares[sj]);
        if (OrEqual ? v < value : v <= value) continue;
        // For a figure that has gone only the recorded square is measured. A present one may
        // qualify by either square, so a companion near its old place still counts.
        const bool near = (present && KingDistance(sj, s) <= 2) || DistanceToRecorded(sj, recorded) <= 2;
        if (near && b.CanWatchedFigureMoveToward(j, i)) return true;
    }
    return false;
}

} // namespace

bool TChessboard::IsLastMoveOnWatchedFigureSquare() const { return IsWatchedFigureSquare(m_move.m_nTo); }

bool TChessboard::CanStrongerWatchedFigureMoveToward(uint8_t index) {
    return CanWorthierFigureMoveToward<false>(*this, index);
}

bool TChessboard::CanEqualOrStrongerWatchedFigureMoveToward(uint8_t index) {
    return CanWorthierFigureMoveToward<true>(*this, index);
}

// A line piece needs only one acceptable square in the target's direction, not the target itself;
// a knight must jump onto the target. Codes are compared exactly, so any other code gives false.
bool TChessboard::CanWatchedFigureMoveToward(uint8_t mover, uint8_t index) {
    if (!m_pContext || mover >= 8 || index >= 8) return false;
    const TSearchContext& context = *m_pContext;
    const uint8_t sj = m_aWatchedFigures[mover];
    if (sj >= 64) return false;
    const uint8_t code = m_aSquares[sj];
    const uint8_t recorded = context.m_aWatchedFigureSquares[mover];
    const bool eff = context.m_bFollowWatchedFigures != 0;
    const int fj = FileOf(sj), rj = RankOf(sj);
    const int kingFile = m_nBlackKingFile, kingRank = m_nBlackKingRank;

    uint8_t targets[2];
    int targetCount = 0;
    const uint8_t first = m_move.m_nFrom, second = context.m_aWatchedFigureSquares[index];
    if (first < 64) targets[targetCount++] = first;
    if (second < 64 && second != first && first != sj && second != sj) targets[targetCount++] = second;

    for (int k = 0; k < targetCount; ++k) {
        const uint8_t t = targets[k];
        const int ft = FileOf(t), rt = RankOf(t);
        const int adf = ft > fj ? ft - fj : fj - ft, adr = rt > rj ? rt - rj : rj - rt;
        if (code == BN) {
            // Only a step of one by two has the product 2: b1 to c3 gives 1 * 2. A pinned knight
            // cannot stay on its pin line.
            if (adf * adr == 2 && !IsBlackPieceImmobilisedByPin(int8_t(fj), int8_t(rj))) return true;
            continue;
        }
        const bool straight = (code == BR || code == BQ) && (adf == 0) != (adr == 0);
        const bool diagonal = (code == BB || code == BQ) && adf == adr && adf != 0;
        if (!straight && !diagonal) continue;
        const int df = Sign(ft - fj), dr = Sign(rt - rj);

        // Pinned across the direction: this way is shut.
        if (AreAligned(sj, BlackKingSquare())) {
            // With the king on e8 and a rook on e5 this gives (0, -1): steps along the file stay
            // on the line, and only a sideways direction needs the pin test.
            const int kf = Sign(fj - kingFile), kr = Sign(rj - kingRank);
            const bool alongPin = (df == kf && dr == kr) || (df == -kf && dr == -kr);
            if (!alongPin && IsPinLineToBlackKing(int8_t(fj), int8_t(rj))) continue;
        }

        int remembered = -1;
        for (int f = fj + df, r = rj + dr; IsOnBoard(f, r); f += df, r += dr) {
            const uint8_t q = SquareOf(f, r);
            if (IsBlackPiece(m_aSquares[q])) break;
            if (!eff) return true;
            const int d = DistanceToRecorded(q, recorded);
            // More than one king step from its recorded square the figure has got away; without a
            // recorded square the distance is 8, so this passes at once.
            if (d > 1) return true;
            if (d == 1) remembered = q;
            if (m_aSquares[q]) break; // a white piece: taken, and no further
        }
        // No square on the way was far enough, so a further step from the last adjacent one must
        // lead on.
        if (remembered >= 0 &&
            CanWatchedFigureStepOn(recorded, uint8_t(remembered), code, int8_t(df), int8_t(dr)))
            return true;
    }
    return false;
}

bool TChessboard::CanWatchedFigureStepOn(uint8_t recorded, uint8_t square, uint8_t code, int8_t fileStep,
                                         int8_t rankStep) const {
    const int bf = FileOf(square), br = RankOf(square);
    switch (code) {
    case BB:
        // The bishop turns onto the other diagonal: arriving on d4 by (+1, +1), it looks at c5 and
        // e3.
        return HoldsNoBlackPiece(*this, bf - fileStep, br + rankStep) ||
               HoldsNoBlackPiece(*this, bf + fileStep, br - rankStep);
    case BR:
        if (rankStep == 0) return HoldsNoBlackPiece(*this, bf, br - 1) || HoldsNoBlackPiece(*this, bf, br + 1);
        return HoldsNoBlackPiece(*this, bf - 1, br) || HoldsNoBlackPiece(*this, bf + 1, br);
    case BQ:
        for (int fo = -1; fo <= 1; ++fo)
            for (int ro = -1; ro <= 1; ++ro) {
                const int nf = bf + fo, nr = br + ro;
                if ((fo == 0 && ro == 0) || !IsOnBoard(nf, nr)) continue;
                if (IsBlackPiece(m_aSquares[SquareOf(nf, nr)])) {
                    if (HoldsNoBlackPiece(*this, nf + fo, nr + ro)) return true;
                } else if (DistanceToRecorded(SquareOf(nf, nr), recorded) > 1) {
                    // With d4 recorded and the queen on e5, f6 is two steps away and counts, while
                    // e4 does not.
                    return true;
                }
            }
        return false;
    default:
        return false;
    }
}
