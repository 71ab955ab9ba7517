// The heuristic state word: what the active special heuristics depend on
// beyond the set itself, packed so that searches under different restrictions
// keep their doubtful results in different sub-registers.
#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

inline uint32_t Flag(uint8_t b) { return b ? 1u : 0u; }
// Shifting a 32-bit value by 32 or more is undefined in C++, and the counts computed below can get
// that far.
inline uint32_t ShiftLeft(uint32_t w, uint32_t n) { return n >= 32 ? 0u : (w << n); }
// Sign-extends, so -1 becomes 0xFFFFFFFF and adding it subtracts 1 modulo 2^32.
inline uint32_t Signed(int8_t b) { return static_cast<uint32_t>(static_cast<int32_t>(b)); }

// Black pieces counted for the watched-figure bits: the plain black pawn
// (0x82) only when watched pawns are included; a blocked-marked pawn counts
// as any other black piece.
inline bool IsCountedBlackPiece(uint8_t code, bool bPawns) {
    return (code & 0x80) && (bPawns || code != BP);
}

// Names each watched figure by its rank among the counted black pieces of a base board, not by its
// square, and appends the current squares of those that have moved.
uint32_t FigureUnblockWord(const TChessboard& position, const TSearchThreadData& c) {
    const TChessboard* base;
    if (position.m_pProblem && position.m_pProblem->m_bReachedPosition) {
        // Here the base is the top of the parent chain; otherwise it is the context's root board,
        // or the position itself without one.
        base = &position;
        while (base->m_pParent) base = base->m_pParent;
    } else {
        base = c.m_pRootBoard ? c.m_pRootBoard : &position;
    }
    const bool bPawns = c.m_bWatchedPawnAtRoot != 0;
    const bool bAtRoot = c.m_bWatchedListSetAtRoot != 0;
    const uint8_t* counts = base->m_aPieceCounts;
    uint32_t n = counts[PC_BQ] + counts[PC_BR] + counts[PC_BB] + counts[PC_BN];
    if (bPawns) n += counts[PC_BP];
    uint32_t w = ShiftLeft(Flag(c.m_bWatchedListSetAtRoot), n + 1);

    uint64_t v = 0;
    uint32_t m = 0;
    const uint8_t figures = c.m_nWatchedFigureCount < 8 ? c.m_nWatchedFigureCount : 8;
    for (uint8_t i = 0; i < figures; ++i) {
        const uint8_t t = bAtRoot ? c.m_aWatchedFigureSquares[i] : c.m_aWatchedFigureRootSquares[i];
        const bool bOnT = t < 64 && IsBlackPiece(base->m_aSquares[t]);
        // If no black piece stands on t, the whole board is counted.
        const uint8_t end = bOnT ? t : 64;
        uint32_t k = 0;
        for (uint8_t s = 0; s < end; ++s) k += IsCountedBlackPiece(base->m_aSquares[s], bPawns) ? 1 : 0;
        // Three counted pieces before t set bit 3. The mask keeps the shift below 32.
        w |= 1u << (k & 31);
        if (!bAtRoot && c.m_aWatchedFigureSquares[i] != c.m_aWatchedFigureRootSquares[i]) {
            // Each moved figure adds a base-64 digit, six bits, to v.
            v = v * 64 + (c.m_aWatchedFigureSquares[i] & 63);
            m += 6;
        }
    }
    w += Flag(c.m_bFollowWatchedFigures);
    // One figure moved to square 28 gives m = 6 and w * 128 + 28; with none moved, a single 1 bit
    // is appended.
    if (!bAtRoot) w = m == 0 ? w * 2 + 1 : ShiftLeft(w, m + 1) + static_cast<uint32_t>(v);
    return w;
}

} // namespace

// Packs by multiplying the word to make room and adding the next field in the low bits. Arithmetic
// is modulo 2^32, so with many heuristics active the earliest fields can be pushed out at the top.
uint32_t TChessboard::ComputeHeuristicStateWord() const {
    const uint32_t s = m_nSpecialHeuristics;
    if (s == 0) return 0;
    // Stands in when the position has no context, so the fields read below are zero-initialised or
    // hold their defaults.
    static const TSearchThreadData kNoContext{};
    const TSearchThreadData& c = m_pContext ? static_cast<const TSearchThreadData&>(*m_pContext) : kNoContext;

    uint32_t w = 0;
    if (s & SH_DONTLETFIGUREUNBLOCK) w = FigureUnblockWord(*this, c);
    w = w * 2 + Flag(c.m_bApplyDLFUDynamically);
    if (s & SH_KEYWHITEFIGURE) w = w * 64 + Signed(static_cast<int8_t>(c.m_nKeyWhiteFigureSquare));

    const uint32_t bit8 = (m_shStateFlags & 0x100) ? 1 : 0;
    // Goes from the lowest heuristic bit upwards, so the fields' order is fixed by the bit values,
    // not by the order of the cases. The shift out of bit 31 gives 0 and ends the loop.
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if (!(s & bit)) continue;
        switch (bit) {
        case SH_KEEPKINGONTHEEDGE:
            w = w * 16 + 8 * (Flag(c.m_bStrictKingOnEdge) & ((m_shStateFlags & 0x8000) ? 0u : 1u)) +
                4 * Flag(c.m_bDontLetKingMoveExceptions) + 2 * bit8 + Flag(c.m_bEdgeIncludesInnerCorners);
            break;
        case SH_ONECOLORPLAYPOSSIBLE:
            w = w * 4 + (m_nMoveRestriction & 3);
            break;
        case SH_ZUGZWANGTRIANGLES:
            // Two six-bit steps; a negative parameter borrows from the fields above it.
            w = (w * 64 + Signed(c.m_anZugzwangTriangleParams[0])) * 64 + Signed(c.m_anZugzwangTriangleParams[1]);
            break;
        case SH_KEEPKINGWITHINEXTEDGE:
            w = w * 16 + 8 * Flag(c.m_nEdgeRelaxCaptureCount) + 4 * Flag(c.m_bEdgeIncludesInnerCorners) +
                2 * Flag(c.m_bExtEdgeStrict) + bit8;
            break;
        case SH_SAVEQUEEN_ROOK:
            w = w * 4 + 2 * Flag(c.m_bSaveRook) + ((m_shStateFlags & 0x20) ? 1 : 0);
            break;
        case SH_DONTLOSEANYFIGURES:
            w = w * 4 + c.m_nDontLoseFiguresPawnMode;
            break;
        case SH_ASSERTBLACKKINGSURROUNDED:
            w = w * 2 + Flag(c.m_bEdgeFlightsOnce);
            break;
        case SH_CAPTUREKNIGHT:
            w = w * 2 + Flag(c.m_bCaptureKnightOnly);
            break;
        case SH_SKIPWORSTWHITEMOVES:
            w = w * 2 + 1;
            break;
        case SH_KEEPKINGNEARCORNER: {
            const int p = c.m_nKingNearCornerLimit;
            // A limit of 2 adds 3, while -3 adds -1: the extra 1 applies only below zero.
            w = w * 8 + Signed(static_cast<int8_t>(p + 1 + (p < 0 ? 1 : 0)));
            break;
        }
        default:
            break;
        }
    }

    if (s & SH_FINDFORCEDMATE) {
        // Handled after the loop, so these fields sit below all of the loop's. With w = 1 and kind
        // 2, x is 80; cycling twice gives 142, otherwise a verify value of 1 gives 134. Both
        // results are even, leaving the lowest bit for the preliminary-pass flag.
        const uint32_t x = (w * 8 + c.m_nFFMKind) * 8;
        if (c.m_bFFMCycleTwice)
            w = x * 2 - 18;
        else
            w = (x + Signed(c.m_nVerifyHeuristics)) * 2 - 28;
        w += c.m_bFFMPreliminaryPass;
    }
    if (s & SH_SINGLEQUEENMATE) w = w * 4 + c.m_nSingleQueenMateKind;
    return w;
}
