// Trials of candidate heuristic sets on the root: under the set, does a short
// mate search still find the mate? Each trial leaves the position, the
// context and the problem as it found them; verdicts are memoised per run.
#include <algorithm>

#include "board/piece_counts.h"
#include "heuristics/heuristic_analysis.h"
#include "problem/chess_problem.h"
#include "search/reply_services.h"
#include "search/search_context.h"

namespace {

int CountWhiteOfficers(const uint8_t* c) { return c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN]; }
int CountBlackOfficers(const uint8_t* c) { return c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN]; }

// With few men two pawns a step from promotion make deeper trials useless.
bool HasLatePromotions(const TChessboard& b) {
    // Eight or more men rule the case out at once. Otherwise white pawns on rank index 6 and black
    // ones on rank index 1 are added up, so one pawn of each side already gives the 2 that is
    // needed.
    if (MenOnBoard(b) > 7) return false;
    int n = 0;
    for (int f = 0; f < 8; ++f) {
        n += b.m_aSquares[SquareOf(f, 6)] == WP;
        n += IsBlackPawnKind(b.m_aSquares[SquareOf(f, 1)]);
    }
    return n >= 2;
}

// A black pawn on the 2nd rank with a free square ahead whose promotion
// square White does not cover (the pawn lifted for the test).
bool HasFreeBlackPromotion(TChessboard& b) {
    for (int f = 0; f < 8; ++f) {
        const uint8_t s = SquareOf(f, 1), ahead = SquareOf(f, 0);
        // exact code: a marked pawn's push is refused
        if (b.m_aSquares[s] != BP || b.m_aSquares[ahead] != 0) continue;
        // The lifted pawn would shield the square ahead from a white rook or queen standing behind
        // it on the file. Only the board square changes, not the piece counts, and it must be
        // filled again before any return.
        b.m_aSquares[s] = 0;
        const bool covered = b.IsSquareAttackedByWhiteScanning(int8_t(f), 0);
        b.m_aSquares[s] = BP;
        if (!covered) return true;
    }
    return false;
}

bool CanBlackHeavyPieceMove(TChessboard& b) {
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aSquares[s];
        if (IsBlackPiece(code) && (code & 0x88) == 0x88 && b.IsBlackPieceMobile(int8_t(FileOf(s)), int8_t(RankOf(s))))
            return true;
    }
    return false;
}

// The first rule that matches decides, so the order matters: late promotions cut the bound to 4 or
// 6 even where a later rule would give 10. With them, 24 plies left give 4 and 25 give 6. The
// rules read the set and edge flags now in force, so a caller must install the trial's values
// first.
uint8_t ChooseTrialBound(TChessboard& b, bool latePromotions) {
    const int p = b.m_shPliesLeft;
    const uint8_t* c = b.m_aPieceCounts;
    const int wOff = CountWhiteOfficers(c), bOff = CountBlackOfficers(c);
    const bool whiteHeavy = c[PC_WQ] + c[PC_WR] != 0;
    if (latePromotions) return p < 25 ? 4 : 6;
    // With a white queen or rook no black officer may avoid the mate in one; without them a single
    // one is tolerated.
    if (p >= 25 && wOff <= 2 && b.CountBlackOfficersAvoidingMateInOne() <= (whiteHeavy ? 0 : 1)) return 10;
    if (p >= 29) {
        const int whiteMen = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] + c[PC_WP];
        if (whiteMen <= 2 && c[PC_BQ] + c[PC_BR] == 0) return 10;
        if (b.HasSpecialHeuristic(SH_DONTLETPROMOTEDQUEENMOVE) && !whiteHeavy && !CanBlackHeavyPieceMove(b) &&
            HasFreeBlackPromotion(b))
            return 10;
    }
    if (p >= 25 && wOff <= 1 && bOff == 0) return 8;
    if (p >= 23 && c[PC_WQ] == 0 && (bOff == 0 || !b.HasBlackOfficerAvoidingMateInOne())) return 6;
    const TSearchContext& ctx = *b.m_pContext;
    // This depends on the edge flags that TEdgeParameters sets for a trial: strict without
    // exceptions can reach 6 here, while strict with exceptions goes on to 4.
    if (p >= 19 && b.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && ctx.m_bStrictKingOnEdge &&
        !ctx.m_bDontLetKingMoveExceptions && b.HasFlightSquareFrom(b.m_nBlackKingFile, b.m_nBlackKingRank) &&
        wOff <= 2 && c[PC_BQ] != 0 && KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) > 2)
        return 6;
    return 4;
}

// Restores the problem's safe-mode byte when a trial ends, also by an exception.
struct TSafeModeForcing {
    TChessProblem* m_pProblem;
    uint8_t m_nSaved;
    explicit TSafeModeForcing(TChessProblem* pProblem) : m_pProblem(pProblem), m_nSaved(0) {
        if (!m_pProblem) return;
        // Guards may nest, as in TryKeepKingOnTheEdge, which calls TryHeuristicSet: the inner one
        // saves 1 and puts 1 back, and the outer one returns the value from before the trial. A
        // null problem makes the guard do nothing.
        m_nSaved = m_pProblem->m_bSafeMode.load();
        m_pProblem->m_bSafeMode = 1;
    }
    ~TSafeModeForcing() {
        if (m_pProblem) m_pProblem->m_bSafeMode = m_nSaved;
    }
    TSafeModeForcing(const TSafeModeForcing&) = delete;
    TSafeModeForcing& operator=(const TSafeModeForcing&) = delete;
};

// Marks the problem's trial search while one runs, also through an exception.
struct TTrialSearchMark {
    TChessProblem* m_pProblem;
    uint8_t m_nSaved;
    explicit TTrialSearchMark(TChessProblem* pProblem) : m_pProblem(pProblem), m_nSaved(0) {
        if (m_pProblem) m_nSaved = m_pProblem->m_bHeuristicTrialSearch.exchange(1);
    }
    ~TTrialSearchMark() {
        if (m_pProblem) m_pProblem->m_bHeuristicTrialSearch = m_nSaved;
    }
    TTrialSearchMark(const TTrialSearchMark&) = delete;
    TTrialSearchMark& operator=(const TTrialSearchMark&) = delete;
};

// The edge parameters of a trial, put back afterwards.
struct TEdgeParameters {
    TChessboard& m_board;
    uint8_t m_bStrictKingOnEdge, m_bExceptions;
    // The constructor does not change the set but still saves it, because TryStrictKingOnTheEdge
    // overwrites it afterwards and leaves the restoring to this destructor.
    uint32_t m_nSet;
    TEdgeParameters(TChessboard& b, uint8_t dontLetKingMove, uint8_t exceptions)
        : m_board(b), m_bStrictKingOnEdge(b.m_pContext->m_bStrictKingOnEdge),
          m_bExceptions(b.m_pContext->m_bDontLetKingMoveExceptions), m_nSet(b.m_nSpecialHeuristics) {
        b.m_pContext->m_bStrictKingOnEdge = dontLetKingMove;
        b.m_pContext->m_bDontLetKingMoveExceptions = exceptions;
        b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    }
    ~TEdgeParameters() {
        m_board.m_pContext->m_bStrictKingOnEdge = m_bStrictKingOnEdge;
        m_board.m_pContext->m_bDontLetKingMoveExceptions = m_bExceptions;
        m_board.m_nSpecialHeuristics = m_nSet;
        // Comes last, so that the word is computed from the restored flags and set.
        m_board.m_nHeuristicStateWord = m_board.ComputeHeuristicStateWord();
    }
    TEdgeParameters(const TEdgeParameters&) = delete;
    TEdgeParameters& operator=(const TEdgeParameters&) = delete;
};

} // namespace

// Judges the set that is installed now and gives true when the search returns 0. A bound of 0 lets
// ChooseTrialBound pick one, and a null cache turns the memo off. TryHeuristicSet is the wrapper
// that installs a set and takes it back.
bool TChessboard::TestHeuristicSetWithinBound(TProbeCache* pCache, uint8_t bound) {
    const bool latePromotions = HasLatePromotions(*this);
    if (bound == 0) bound = ChooseTrialBound(*this, latePromotions);
    // The state word is half of the key, so it must be recomputed after each change to the set or
    // edge flags; a stale word would look up the verdict of another trial.
    const std::pair<uint32_t, uint32_t> key{m_nSpecialHeuristics, m_nHeuristicStateWord};
    if (pCache) {
        // A verdict reached with a larger bound also answers a smaller request: an entry for 10
        // serves a request for 6, while an entry for 4 does not and the search runs. A hit returns
        // before m_nLastTrialPlyBound is written, so that field keeps the bound of the last trial
        // that really searched.
        const auto it = pCache->find(key);
        if (it != pCache->end() && it->second.m_nPlyBound >= bound) return it->second.m_bRefuted == 0;
    }
    uint8_t result;
    {
        TTrialSearchMark trial(m_pProblem);
        result = reply_services::FindShortestMateInRange(*this, 2, bound, true);
    }
    m_pContext->m_nLastTrialPlyBound = bound;
    if (pCache) {
        TProbeVerdict& entry = (*pCache)[key];
        // A stored verdict gives way only to one with a larger bound, and the two fields change
        // together so that the bound always belongs to its verdict.
        if (entry.m_nPlyBound < bound) {
            entry.m_bRefuted = result != 0;
            entry.m_nPlyBound = bound;
        }
    }
    return result == 0;
}

// Installs the set, tests it in safe mode and puts the old state back on both the normal and the
// exception path. The caller's set is not changed by the verdict; adopting it is up to the caller.
bool TChessboard::TryHeuristicSet(uint32_t set, TProbeCache* pCache, uint8_t bound) {
    const uint32_t oldSet = m_nSpecialHeuristics;
    const uint8_t oldRestriction = m_nMoveRestriction;
    uint32_t trialSet = set;
    // An edge trial keeps the key-white-figure rule if it was on, so the tested set can be wider
    // than the one asked for. The exception is a sweeping-rook position with the plies left equal
    // to those at the root.
    if ((set & SH_KEEPKINGONTHEEDGE) && (oldSet & SH_KEYWHITEFIGURE) &&
        (m_shPliesLeft != m_shPliesAtRoot || !IsSweepingRookPosition()))
        trialSet |= SH_KEYWHITEFIGURE;
    m_nSpecialHeuristics = trialSet;
    m_nMoveRestriction = uint8_t(m_nMoveRestriction & ~MR_MODE);
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    bool result;
    {
        TSafeModeForcing safe(m_pProblem);
        try {
            result = TestHeuristicSetWithinBound(pCache, bound);
        } catch (...) {
            m_nSpecialHeuristics = oldSet;
            // Only the MR_MODE bits come from the saved value; the other bits stay as they are
            // now.
            m_nMoveRestriction = uint8_t((m_nMoveRestriction & ~MR_MODE) | (oldRestriction & MR_MODE));
            m_nHeuristicStateWord = ComputeHeuristicStateWord();
            throw;
        }
    }
    m_nSpecialHeuristics = oldSet;
    m_nMoveRestriction = uint8_t((m_nMoveRestriction & ~MR_MODE) | (oldRestriction & MR_MODE));
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    return result;
}

bool TChessboard::TryKeepKingWithinExtEdgeCached(uint8_t, uint8_t* pVerdict, TProbeCache* pCache) {
    // 255 means not tried yet, 0 and 1 are stored verdicts. If the trial throws, the slot stays
    // 255 and the next call tries again.
    if (*pVerdict != 255) return *pVerdict != 0;
    const bool result = TryHeuristicSet(SH_KEEPKINGWITHINEXTEDGE, pCache, 0);
    *pVerdict = result ? 1 : 0;
    return result;
}

// Gives 1 when both sets together pass, 0 when they fail but b alone passes or b is empty, and 255
// when b fails by itself too. So 0 puts the failure on a, and 255 says that b does not hold even
// without it.
uint8_t TChessboard::TryCombinedHeuristics(uint32_t a, uint32_t b, TProbeCache* pCache) {
    if (TryHeuristicSet(a | b, pCache, 0)) return 1;
    if (b == 0) return 0;
    return TryHeuristicSet(b, pCache, m_pContext->m_nLastTrialPlyBound) ? 0 : 255;
}

bool TChessboard::TryKeepKingOnTheEdge(uint8_t dontLetKingMove, uint8_t exceptions, uint8_t withPromotedQueenRule,
                                       TProbeCache* pCache) {
    // Built before the safe-mode guard and the trial, so the flags already count when the bound is
    // chosen, and they are put back last.
    TEdgeParameters edge(*this, dontLetKingMove, exceptions);
    TSafeModeForcing safe(m_pProblem);
    const uint32_t set = SH_KEEPKINGONTHEEDGE | (withPromotedQueenRule ? SH_DONTLETPROMOTEDQUEENMOVE : 0u);
    return TryHeuristicSet(set, pCache, 0);
}

bool TChessboard::TryKeepKingOnTheEdgeCached(uint8_t dontLetKingMove, uint8_t exceptions, uint8_t* pVerdict,
                                             TProbeCache* pCache) {
    // The slot does not record which edge flags it was filled for, so a caller needs a separate
    // slot for each pair of flags.
    if (*pVerdict != 255) return *pVerdict != 0;
    const bool result = TryKeepKingOnTheEdge(dontLetKingMove, exceptions, 0, pCache);
    *pVerdict = result ? 1 : 0;
    return result;
}

bool TChessboard::TryStrictKingOnTheEdge(TProbeCache* pCache) {
    // Must precede the change of the set below, or the guard would save the trial's set as the old
    // one. This path skips TryHeuristicSet: no key-white-figure rule is carried over, the move
    // restriction stays as it is and the bound is fixed at 6.
    TEdgeParameters edge(*this, 1, 1);
    m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    TSafeModeForcing safe(m_pProblem);
    return TestHeuristicSetWithinBound(pCache, 6);
}

// Tries the watched figures one at a time, drops those whose trial fails and returns how many
// went. Index 255 walks the whole list; any other index starts there and stops at the first figure
// that is kept.
uint8_t TChessboard::ReleaseUnneededWatchedFigures(uint8_t index, TProbeCache* pCache) {
    TSearchContext& ctx = *m_pContext;
    const uint8_t* c = m_aPieceCounts;
    const int whiteMaterial = 9 * c[PC_WQ] + 5 * c[PC_WR] + 3 * (c[PC_WB] + c[PC_WN]) + c[PC_WP];
    const int blackMaterial = 9 * c[PC_BQ] + 5 * c[PC_BR] + 3 * (c[PC_BB] + c[PC_BN]) + c[PC_BP];
    const bool strictEdge = HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && ctx.m_bStrictKingOnEdge;
    uint32_t trialSet = SH_DONTLETFIGUREUNBLOCK;
    // The comparison is strict: against two white minor pieces, worth 6, black material of 12 is
    // not enough and 13 is.
    if (blackMaterial > 2 * whiteMaterial && strictEdge && c[PC_WQ] == 0 && c[PC_WR] == 0 &&
        c[PC_WB] + c[PC_WN] <= 2)
        trialSet |= SH_KEEPKINGONTHEEDGE;

    uint8_t released = 0;
    uint8_t i = index == 255 ? 0 : index;
    while (ctx.m_nWatchedFigureCount != 0 && i < ctx.m_nWatchedFigureCount && i < 8) {
        const uint8_t count = ctx.m_nWatchedFigureCount;
        // The position's own list comes first; a slot there that is off the board falls back to
        // the context's list.
        const uint8_t square = m_aWatchedFigures[i] < 64 ? m_aWatchedFigures[i] : ctx.m_aWatchedFigureSquares[i];
        bool trial;
        if (count > 1) {
            uint8_t savedSquares[8], savedRoots[8], savedBoard[8];
            std::copy(ctx.m_aWatchedFigureSquares, ctx.m_aWatchedFigureSquares + 8, savedSquares);
            std::copy(ctx.m_aWatchedFigureRootSquares, ctx.m_aWatchedFigureRootSquares + 8, savedRoots);
            std::copy(m_aWatchedFigures, m_aWatchedFigures + 8, savedBoard);
            // Counts the other watched figures whose code has both 0x88 bits. If two of three have
            // them and the third is on trial, the trial runs with 2 set aside.
            uint8_t heavy = 0;
            for (uint8_t k = 0; k < count && k < 8; ++k) {
                if (k == i) continue;
                const uint8_t s = savedBoard[k] < 64 ? savedBoard[k] : savedSquares[k];
                if (s < 64 && IsBlackPiece(m_aSquares[s]) && (m_aSquares[s] & 0x88) == 0x88) ++heavy;
            }
            // The root-square list is narrowed with the other two so that the
            // three lists keep describing the same figures slot by slot.
            for (int k = 0; k < 8; ++k) {
                // The figure on trial moves to slot 0 and the rest become free: with i = 2, slot 0
                // takes the old slot 2 and slots 1 to 7 hold 255.
                ctx.m_aWatchedFigureSquares[k] = k == 0 ? savedSquares[i] : kNoSquare;
                ctx.m_aWatchedFigureRootSquares[k] = k == 0 ? savedRoots[i] : kNoSquare;
                m_aWatchedFigures[k] = k == 0 ? savedBoard[i] : kNoSquare;
            }
            ctx.m_nWatchedFigureCount = 1;
            ctx.m_nWatchedHeavyAside = heavy;
            m_nHeuristicStateWord = ComputeHeuristicStateWord();
            // Used on both the normal and the exception path. The state word is recomputed after
            // the lists and the count, so that it describes the full list again.
            auto restore = [&] {
                std::copy(savedSquares, savedSquares + 8, ctx.m_aWatchedFigureSquares);
                std::copy(savedRoots, savedRoots + 8, ctx.m_aWatchedFigureRootSquares);
                std::copy(savedBoard, savedBoard + 8, m_aWatchedFigures);
                ctx.m_nWatchedFigureCount = count;
                ctx.m_nWatchedHeavyAside = 0;
                m_nHeuristicStateWord = ComputeHeuristicStateWord();
            };
            try {
                trial = TryHeuristicSet(trialSet, pCache, 0);
            } catch (...) {
                restore();
                throw;
            }
            restore();
        } else {
            trial = TryHeuristicSet(trialSet, pCache, 0);
        }

        bool release = !trial;
        // A second way to release, for a figure whose trial passed: a rook that is the only extra
        // watched figure, while as many figures are watched as Black has officers and the strict
        // edge rule is on.
        if (trial && square < 64 && m_aSquares[square] == BR && ctx.m_nExtraWatchedFigureCount == 1 &&
            ctx.m_aExtraWatchedFigures[0] == square && count > 1 &&
            count == CountBlackOfficers(c) && strictEdge) {
            // The rook may go when the king's flights are exactly its free
            // inner neighbours: watching it then adds nothing.
            const uint8_t king = BlackKingSquare();
            // With the king lifted, white line pieces also reach the squares behind it, which are
            // no real flights. The king's file and rank fields stay valid for the loop below.
            m_aSquares[king] = 0;
            const uint8_t flights = CountBlackKingFlightSquares();
            uint8_t inner = 0;
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
                    // Keeps only squares off the board's rim. A king in the corner at file 0, rank
                    // 0 has one such neighbour, file 1, rank 1; on the edge away from the corners
                    // it has three.
                    if ((df | dr) == 0 || f < 1 || f > 6 || r < 1 || r > 6) continue;
                    if (IsBlackPiece(m_aSquares[SquareOf(f, r)])) continue;
                    if (!IsSquareAttackedByWhiteScanning(int8_t(f), int8_t(r))) ++inner;
                }
            m_aSquares[king] = BK;
            // With 3 flights of which 2 are inner, one flight lies on the rim, and the rook stays
            // watched.
            release = flights == inner;
        }
        if (!release) {
            if (index != 255) break;
            ++i;
            continue;
        }
        // Later figures move up one slot, so i is not advanced: the same slot now holds the next
        // figure to try.
        RemoveWatchedFigure(i, nullptr);
        ++released;
        if (ctx.m_nWatchedFigureCount == 0) m_nSpecialHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
        m_nHeuristicStateWord = ComputeHeuristicStateWord();
        // With a given index, a rook released although its trial passed ends the walk, whereas a
        // release after a failed trial goes on with the figure that moved into the slot.
        if (index != 255 && !trial) break;
    }
    return released;
}
