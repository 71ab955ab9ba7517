// Steps that the reply orderings of the black nodes share: the repetition
// test of a reply, Black's castling rights for it, the value classes and
// the edge and centre tables of the score terms.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/piece_counts.h"
#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "search/line_repetition.h"
#include "search/search_context.h"

namespace reply_ordering {

inline constexpr int8_t kRefusedScore = 127;
inline constexpr int8_t kEdgeDistance[8] = {0, 1, 2, 3, 3, 2, 1, 0};
inline constexpr int8_t kCentreDistance[8] = {3, 2, 1, 0, 0, 1, 2, 3};

// Value class by the low five bits of a piece code: king 5, queen 4, rook 3,
// bishop and knight 2, pawn 1, empty 0.
inline int ValueClassOfKind(uint8_t kind) {
    switch (kind & 0x1F) {
    case PK_KING: return 5;
    case PK_QUEEN: return 4;
    case PK_ROOK: return 3;
    case PK_BISHOP:
    case PK_KNIGHT: return 2;
    case PK_PAWN: return 1;
    default: return 0;
    }
}

// Attackers of a list from the x-ray attacker lists (bit 6 pinned, bit 7
// x-ray): the pinned entries left out, and after a pinned x-ray entry the
// following ones while the entry before is an x-ray.
inline int CountActiveAttackers(const uint8_t* list, int n) {
    constexpr uint8_t kPinned = 64, kXRay = 128;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (list[i] & kPinned) {
            if (list[i] & kXRay)
                while (i + 1 < n && (list[i] & kXRay)) ++i;
            continue;
        }
        ++count;
    }
    return count;
}

// The instances with their own rules subtract from the list's length: each
// pinned entry once, and after a pinned x-ray entry each following entry
// while the one before it is an x-ray, so a pinned entry there counts twice
// and the result may fall below 0.
inline int AdjustedAttackerCount(const uint8_t* list, int n) {
    constexpr uint8_t kPinned = 64, kXRay = 128;
    int count = n;
    bool behindPinnedXRay = false;
    for (int i = 0; i < n; ++i) {
        if (behindPinnedXRay) {
            if (list[i - 1] & kXRay) --count;
            else behindPinnedXRay = false;
        }
        if (list[i] & kPinned) {
            --count;
            if (list[i] & kXRay) behindPinnedXRay = true;
        }
    }
    return count;
}

// The node's key white figure: its square while SH_KEYWHITEFIGURE is set,
// else the square of the empty pair (255, 0).
inline uint8_t KeyFigureSquareOfNode(const TChessboard& node) {
    if (node.HasSpecialHeuristic(SH_KEYWHITEFIGURE)) return node.FindKeyWhiteFigureSquare().m_nSquare;
    TMoveWithByte record;
    TSquareBytePair none;
    return PairFromSquareAndByte(none, PackMoveWithByte(record, TChessMove{kNoSquare, 0, 0, 0}, 0)).m_nSquare;
}

// Minor pieces count as rooks when no heavy piece of either colour is left.
inline int ValueClass(const TChessboard& node, uint8_t kind) {
    const int v = ValueClassOfKind(kind);
    if (v != 2) return v;
    const uint8_t* c = node.m_aPieceCounts;
    return (c[PC_WQ] + c[PC_BQ] + c[PC_WR] + c[PC_BR]) == 0 ? 3 : 2;
}

// Pawns + 3 x minors + 5 x rooks + 9 x queens of one side.
inline int WhiteTotal(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_WP] + 3 * (c[PC_WB] + c[PC_WN]) + 5 * c[PC_WR] + 9 * c[PC_WQ];
}
inline int BlackTotal(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_BP] + 3 * (c[PC_BB] + c[PC_BN]) + 5 * c[PC_BR] + 9 * c[PC_BQ];
}

// An earlier position of the line has the squares of `b` and its black
// castling rights (`rights`: those of `b`, read at the first need).
inline bool HasSamePlacement(const TChessboard& b, const TChessboard& earlier, int& rights) {
    if (std::memcmp(earlier.m_aSquares, b.m_aSquares, sizeof b.m_aSquares) != 0) return false;
    if (rights < 0) rights = line_repetition::BlackCastlingRights(b);
    return line_repetition::BlackCastlingRights(earlier) == rights;
}

// The earlier position of the same placement when its repetition counts;
// null when it does not (other parity, beyond the search's plies, or 0
// plies left).
inline const TChessboard* CountedRepetition(const TChessboard& b, const TChessboard& earlier) {
    const uint16_t r = earlier.m_shPliesLeft;
    if (((r ^ b.m_shPliesLeft) & 1) != 0 || r == 0) return nullptr;
    if (b.m_pProblem && r > b.m_pProblem->m_shSearchPlies) return nullptr;
    return &earlier;
}

// The first earlier position, 4, 6, 8 ... plies above `b` over reversible
// moves only, with the same squares and black castling rights; null when
// there is none or it does not count.
inline const TChessboard* FindEarlierRepetition(const TChessboard& b) {
    const TChessboard* cur = &b;
    int plies = 0;
    int rights = -1;
    for (;;) {
        for (int k = 0; k < 2; ++k) {
            if (line_repetition::IsIrreversible(*cur)) return nullptr;
            cur = cur->m_pParent;
        }
        plies += 2;
        if (plies < 4 || !HasSamePlacement(b, *cur, rights)) continue;
        return CountedRepetition(b, *cur);
    }
}

// The positions a reply of one node can repeat: 3, 5, 7 ... plies above the
// node, each reached over reversible moves only. Every reply of the node
// shares them, so an ordering collects them once instead of walking the line
// again for each reply.
class TRepetitionAncestors {
public:
    explicit TRepetitionAncestors(const TChessboard& node) : m_node(node) {}
    TRepetitionAncestors(const TRepetitionAncestors&) = delete;
    TRepetitionAncestors& operator=(const TRepetitionAncestors&) = delete;

    // FindEarlierRepetition(child) for a position made from the node.
    [[gnu::always_inline]] const TChessboard* FindEarlierRepetition(const TChessboard& child) {
        if (child.m_pParent != &m_node) return reply_ordering::FindEarlierRepetition(child);
        if (line_repetition::IsIrreversible(child)) return nullptr;
        if (!m_bCollected) Collect();
        if (m_bOverflow) return reply_ordering::FindEarlierRepetition(child);
        int rights = -1;
        for (int i = 0; i < m_nCount; ++i)
            if (HasSamePlacement(child, *m_aAncestors[i], rights))
                return CountedRepetition(child, *m_aAncestors[i]);
        return nullptr;
    }

private:
    static constexpr int kCapacity = 32;

    void Collect() {
        m_bCollected = true;
        const TChessboard* cur = &m_node;
        if (line_repetition::IsIrreversible(*cur)) return;
        cur = cur->m_pParent;
        for (;;) {
            for (int k = 0; k < 2; ++k) {
                if (line_repetition::IsIrreversible(*cur)) return;
                cur = cur->m_pParent;
            }
            if (m_nCount == kCapacity) {
                m_bOverflow = true;
                return;
            }
            m_aAncestors[m_nCount++] = cur;
        }
    }

    const TChessboard& m_node;
    const TChessboard* m_aAncestors[kCapacity];
    int m_nCount = 0;
    bool m_bCollected = false;
    bool m_bOverflow = false;
};

enum class TRepetitionVerdict : uint8_t {
    None,     // no repetition that counts
    EndNode,  // the node ends at once with -3 (stop ply raised)
    Refute,   // the reply gets -128
    Doubtful, // the node ends with -3 after its pass
};

struct TRepetitionResult {
    TRepetitionVerdict m_verdict = TRepetitionVerdict::None;
    uint16_t m_shPlies = 0; // plies left of the earlier position
};

// Raises the stop-ply entry that the black node reads after a -3 (the entry
// of its child's plies left).
inline void RaiseStopPly(TSearchContext& ctx, uint16_t nodePlies, uint16_t plies) {
    if (nodePlies == 0) return;
    int16_t& entry = ctx.m_aStopPly[nodePlies - 1];
    if (entry < int16_t(plies)) entry = int16_t(plies);
}

// Root kinds 0 and 1 outside the set-up's trial searches; the instances with
// rules of their own (`instanceRules`) read safe mode instead.
inline bool IsDirectRepetitionMode(const TChessboard& node, bool instanceRules) {
    if (node.m_nRootKind >= 2) return false;
    const TChessProblem* problem = node.m_pProblem;
    if (!problem) return true; // outside a problem: the quick form, no setting to read
    return (instanceRules ? problem->m_bSafeMode : problem->m_bHeuristicTrialSearch).load(std::memory_order_relaxed) == 0;
}

// The repetition test of a reply: `child` is the position after it, made in
// the stack slot above `node`. Repetitions end the node at once in the
// direct modes; elsewhere a close one defers the node and a far one that is
// confirmed marks the reply. `ancestors` (optional) holds the node's
// earlier positions. `directBySafeMode`: safe mode alone decides whether a
// repetition ends the node (the shallow skip keeps the instance's rule).
// Always inlined: most calls end at the first test.
[[gnu::always_inline]] inline TRepetitionResult
TestReplyRepetition(const TChessboard& node, const TChessboard& child, bool instanceRules,
                    TRepetitionAncestors* ancestors = nullptr, bool directBySafeMode = false) {
    TRepetitionResult result;
    const bool tested = IsDirectRepetitionMode(node, instanceRules);
    if (!tested && node.m_shPliesLeft <= 13) return result;
    const bool direct = directBySafeMode ? IsDirectRepetitionMode(node, true) : tested;
    const TChessboard* earlier =
        ancestors ? ancestors->FindEarlierRepetition(child) : FindEarlierRepetition(child);
    if (!earlier) return result;
    const uint16_t r = earlier->m_shPliesLeft;
    result.m_shPlies = r;
    if (direct) {
        result.m_verdict = TRepetitionVerdict::EndNode;
        return result;
    }
    const TSearchContext& ctx = *node.m_pContext;
    const bool deepening = ctx.m_nDeepeningNesting != 0;
    int d = int(r) - int(child.m_shPliesLeft);
    if (deepening) {
        d = -1;
        int steps = 0;
        for (const TChessboard* p = &child; p; p = p->m_pParent, ++steps)
            if (p->m_shPliesLeft == r) {
                d = steps;
                break;
            }
    }
    // A third occurrence is looked for from the repeated position itself: a
    // stack slot may hold another line's position in a split search.
    const bool confirmed = (d <= 4 && !deepening) || node.m_shPliesLeft > 15 || FindEarlierRepetition(*earlier);
    if (!confirmed) return result;
    result.m_verdict = d > 4 ? TRepetitionVerdict::Refute : TRepetitionVerdict::Doubtful;
    return result;
}

// Sorts the replies ascending by score. A lone white knight that keeps the
// king on the edge takes the runtime's sort; both are unstable, so equal
// scores keep whatever order the chosen sort leaves.
inline void SortRepliesByScore(const TChessboard& node, TChessMove* moves, int count) {
    const uint8_t* pc = node.m_aPieceCounts;
    if (pc[PC_WN] == 1 && pc[PC_WR] == 0 && pc[PC_WQ] == 0 && pc[PC_WB] == 0 &&
        node.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE))
        std::qsort(moves, size_t(count), sizeof(TChessMove), CompareMovesByScore);
    else
        SortMovesByScore(moves, moves + count);
}

// The replies before the first refused one all start on one square, which
// holds no black pawn; the list is read only up to that refusal.
inline bool AreAllMovesByOnePiece(const TChessboard& node, const TChessMove* moves, int count) {
    if (count <= 0 || moves[0].m_nScore == kRefusedScore ||
        IsBlackPawnKind(node.m_aSquares[moves[0].m_nFrom]))
        return false;
    for (int i = 1; i < count && moves[i].m_nScore != kRefusedScore; ++i)
        if (moves[i].m_nFrom != moves[0].m_nFrom) return false;
    return true;
}

// The sea-snake pendulum in a reply: the piece swinging between its two
// squares while the white king is away from its square (-10), and a step
// straight down from beside the white king out of the king's region (-20).
// The change of the primary score. Without pendulum squares no swing
// matches, and the region is looked up under the record's empty squares.
inline int SeaSnakeSwingTerm(TChessboard& node, uint8_t from, uint8_t to) {
    if (!node.m_pContext) return 0; // the record lives in the context (none outside a search)
    // The set-up's sea-snake record: the root filter's detection writes it
    // without the tracked-piece copy the king-placement tests read.
    const TSeaSnakeParameters& record = node.m_pContext->m_seaSnakeParams;
    const uint8_t a = record.m_nPendulumSquare2, b = record.m_nPendulumSquare1;
    const uint8_t king = node.WhiteKingSquare();
    int term = 0;
    if (king != record.m_nApproachSquare && (from == a || from == b) && (to == a || to == b)) term -= 10;
    if (KingDistance(from, king) == 1 && to + 8 == from &&
        // The king-region cache is the problem's (none outside one).
        !node.IsSquareAttackedByBlack(int8_t(FileOf(from)), int8_t(RankOf(from))) && node.m_pProblem) {
        const TKingRegion* entry = TChessProblem::FindKingRegion(node.m_pProblem->m_kingRegionCache, node, a, b);
        if (entry && entry->m_aSquareTable[from] >= 1 &&
            (KingDistance(to, king) > 1 || entry->m_aSquareTable[to] < 1))
            term -= 20;
    }
    return term;
}

// The figure kept on the black king's diagonals, followed from the root:
// its square while it stands on one of them, else 255.
inline uint8_t FindDiagonalFigure(const TChessboard& node) {
    // The square lives in the context (none outside a search).
    if (!node.HasSpecialHeuristic(SH_DONTLEAVEMAINDIAGONAL) || !node.m_pContext) return kNoSquare;
    const uint8_t root = node.m_pContext->m_nMainDiagonalPieceSquare;
    const uint8_t g = root < 64 ? node.TrackSquareSinceRoot(root) : kNoSquare;
    return g < 64 && AreOnDiagonal(g, node.BlackKingSquare()) ? g : kNoSquare;
}

// A reply of that figure: it counts its capture, and leaving the king's
// diagonals costs it most. The change of the primary score.
inline int DiagonalFigureTerm(const TChessboard& node, uint8_t figure, uint8_t from, uint8_t to, uint8_t captured) {
    if (figure == kNoSquare || from != figure) return 0;
    int term = captured ? -ValueClass(node, captured) : 0;
    if (!AreOnDiagonal(to, node.BlackKingSquare())) term -= 20;
    return term;
}

// Under the wrong-bishop mark the black king is measured against one white
// pawn: the first from a1, or the last (the highest square). No pawn stands
// for file 7 below the 1st rank.
struct TPawnDistanceMeasure {
    int8_t m_nFile = 7;
    int8_t m_nRank = -1;
    int8_t m_nDistance = 0; // the node's distance score
};
inline TPawnDistanceMeasure MeasurePawnDistance(const TChessboard& node, bool lastPawn) {
    TPawnDistanceMeasure m;
    for (int i = 0; i < 64; ++i) {
        const int s = lastPawn ? 63 - i : i;
        if (node.m_aSquares[s] != WP) continue;
        m.m_nFile = int8_t(FileOf(s));
        m.m_nRank = int8_t(RankOf(s));
        break;
    }
    m.m_nDistance = int8_t(node.GetBlackKingDistanceScore(m.m_nFile, m.m_nRank));
    return m;
}
// The change of that measure by a king reply (the primary score).
inline int PawnDistanceTerm(const TChessboard& child, int8_t file, int8_t rank, int8_t nodeDistance) {
    return int8_t(child.GetBlackKingDistanceScore(file, rank)) - nodeDistance;
}

// Edge class of a black king position: 1 - d off the edge (d its edge
// distance), else a weight by the search flags of the node, higher in a corner.
inline int KingEdgeClass(const TChessboard& x, uint16_t nodeSearchFlags) {
    const int d = x.BlackKingEdgeDistance();
    if (d != 0) return 1 - d;
    const int f = x.m_nBlackKingFile, r = x.m_nBlackKingRank;
    const bool corner = (f == 0 || f == 7) && (r == 0 || r == 7);
    if (nodeSearchFlags & 0x8) return corner ? 3 : 1;
    if (nodeSearchFlags & 0x2) return corner ? 20 : 12;
    return corner ? 8 : 4;
}

} // namespace reply_ordering
