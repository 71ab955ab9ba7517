// White's FindForcedMate candidates by kind: a fixed run of stages per kind
// and VerifyHeuristics setting, for the search nodes (every stage adds to
// the list) and for the reply ordering (which only asks whether the list is
// empty, so it stops at the first early stage that finds a move), and for
// the roots (the search list with the root's own stages added). The list
// ends with the move that the problem's sort indications name here.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "problem/chess_problem.h"
#include "problem/sort_indications.h"
#include "search/ffm_generator_helpers.h"
#include "search/search_context.h"

using ffm_generators::IsListed;

namespace {

// With the black king lifted, it has at most two flight squares.
bool HasFewFlights(TChessboard& b) { return trial_moves::CountBlackKingFlightsKingLifted(b) <= 2; }

bool IsWhiteInCheck(const TChessboard& b) { return b.m_nWhiteChecker != kNoSquare; }

// White's previous move took a queen.
bool WasQueenJustCaptured(const TChessboard& b) {
    const TChessboard* p1 = b.m_pParent;
    if (!p1 || !p1->m_pParent) return false;
    return (p1->m_pParent->m_aSquares[p1->m_move.m_nTo & 63] & 0x0C) == 0x0C;
}

bool HasSeveralWhiteQueens(const TChessboard& b) { return b.m_aPieceCounts[PC_WQ] > 1; }

bool HasFewWhiteOfficers(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_WQ] == 0 || (c[PC_WQ] == 1 && c[PC_WR] + c[PC_WB] + c[PC_WN] < 3);
}

bool AreCapturesNearKingAsked(const TChessboard& b) { return b.m_pContext->m_bFFMAddCapturesNearKing != 0; }

// The kind-5 threat stage runs except in long problems close to the root.
bool UsesKindFiveStage(const TChessboard& b) {
    const int root = b.m_shPliesAtRoot, left = b.m_shPliesLeft;
    return root < 23 || left < root - 5;
}

// Kinds 1 and 2 under check: the mate-threat stage only when White was not
// in check two plies earlier, or the checker is the piece Black has just
// moved and White can win it without stalemating Black.
bool MayAddMateThreatsInCheck(TChessboard& b) {
    if (!IsWhiteInCheck(b)) return false;
    const TChessboard* parent = b.m_pParent;
    if (!parent || !parent->m_pParent) return true;
    if (parent->m_pParent->m_nWhiteChecker == kNoSquare) return true;
    const uint8_t checker = b.m_nWhiteChecker;
    return checker < 64 && checker == b.m_move.m_nTo && b.m_aSquares[checker] != BP &&
           b.IsLastMovedPieceWinnable() && !b.DoAllWhitePieceMovesStalemate(checker);
}

// The kind's own threat stage; the root's lists call it by their own name.
template <int Kind, bool Verify, bool Root>
uint8_t AppendKindThreatStage(TChessboard& b, uint8_t count, TChessMove* moves) {
    if constexpr (Root) return b.AppendFFMKindThreatMoves<Kind, Verify>(count, moves);
    return b.AppendWhiteThreatMovesForKind<Kind, Verify>(count, moves);
}

// The threat stage that gives kinds 3 to 9 their width.
template <int Kind, bool Verify, bool Root>
uint8_t AppendKindStage(TChessboard& b, uint8_t count, TChessMove* moves) {
    if constexpr (Kind == 3) {
        return Verify ? b.AppendForcingWhiteMoves(count, moves) : b.AppendWhiteMateThreatMoves(count, moves);
    } else if constexpr (Kind == 5) {
        if (UsesKindFiveStage(b)) return AppendKindThreatStage<5, Verify, Root>(b, count, moves);
        return Verify ? b.AppendWhiteThreatMovesVerified(count, moves) : b.AppendWhiteThreatMoves(count, moves);
    } else if constexpr (Kind == 6) {
        return Verify ? b.AppendWhiteThreatMovesVerified(count, moves) : b.AppendWhiteThreatMoves(count, moves);
    } else {
        return AppendKindThreatStage<Kind, Verify, Root>(b, count, moves);
    }
}

// White's legal checks.
uint8_t ListLegalChecks(TChessboard& b, TChessMove* moves) {
    const uint8_t n = b.GenerateWhiteCheckingMoves(moves);
    return n == 0 ? 0 : b.RemoveIllegalWhiteMoves(moves, n);
}

// One body for both uses. Ordering: an early stage that finds a move ends
// the run at once, and the small stages append only their first move.
template <int Kind, bool Verify, bool Ordering, bool Root = false, bool Probe = false>
uint8_t RunCandidateStages(TChessboard& b, TChessMove* moves, bool flag, const TChessMove* extra = nullptr) {
    uint8_t count = 0;
    // The root's own stages come just before the closing stages; the probe
    // tests the extra move alone there.
    auto rootStages = [&] {
        if constexpr (Root && Probe) count = b.ProbeFFMRootStages(count, moves, *extra);
        else if constexpr (Root) count = b.AppendFFMRootStages(count, moves, *extra);
    };
    // An early stage of the ordering starts from an empty list.
    auto early = [&](auto stage) -> bool {
        if constexpr (Ordering) {
            const uint8_t n = stage(uint8_t(0));
            if (n == 0) return false;
            count = n;
            return true;
        } else {
            count = stage(count);
            return false;
        }
    };
    auto queenCaptures = [&] {
        if (!HasSeveralWhiteQueens(b)) return;
        count = Ordering ? b.AppendFirstWhiteQueenOrCheckerCapture(count, moves)
                         : b.AppendWhiteQueenAndCheckerCaptures(count, moves);
    };
    if constexpr (Kind == 0) {
        if (early([&](uint8_t) { return ListLegalChecks(b, moves); })) return count;
        rootStages();
        queenCaptures();
    } else if constexpr (Kind <= 2) {
        if (early([&](uint8_t) { return ListLegalChecks(b, moves); })) return count;
        if (HasFewFlights(b) && early([&](uint8_t c) { return b.AppendWhiteSixthRankPawnMoves(c, moves); }))
            return count;
        if (IsWhiteInCheck(b) && early([&](uint8_t c) { return b.AppendWhiteEvasionsWithCounterThreat(c, moves); }))
            return count;
        if (early([&](uint8_t c) {
                return Ordering ? b.AppendFirstWhiteMateInOneThreatMove(c, moves)
                                : b.AppendWhiteMateInOneThreatMoves(c, moves);
            }))
            return count;
        if constexpr (Kind == 2) {
            if (early([&](uint8_t c) {
                    // The root's lists call the stage by their own name.
                    if constexpr (Root) return b.AppendWhitePawnMateInOneThreatMoves(c, moves);
                    return Ordering ? b.AppendFirstWhitePawnMateThreatMove(c, moves)
                                    : b.AppendWhitePawnMateThreatMoves(c, moves);
                }))
                return count;
        }
        if (early([&](uint8_t c) {
                return Ordering ? b.AppendFirstWhiteBishopMateThreatMove(c, moves)
                                : b.AppendWhiteBishopMateThreatMoves(c, moves);
            }))
            return count;
        if (MayAddMateThreatsInCheck(b) && early([&](uint8_t c) { return b.AppendWhiteMateThreatMoves(c, moves); }))
            return count;
        if (flag)
            count = Verify ? b.AppendWhiteThreatMovesVerified(count, moves) : b.AppendWhiteThreatMoves(count, moves);
        rootStages();
        queenCaptures();
        if (HasFewWhiteOfficers(b)) count = b.AppendWhitePromotionMoves(count, moves);
    } else {
        if (HasFewFlights(b) && early([&](uint8_t c) { return b.AppendWhiteSixthRankPawnMoves(c, moves); }))
            return count;
        if (IsWhiteInCheck(b) && early([&](uint8_t c) { return b.AppendWhiteEvasionsWithCounterThreat(c, moves); }))
            return count;
        if (early([&](uint8_t c) { return AppendKindStage<Kind, Verify, Root>(b, c, moves); })) return count;
        if (early([&](uint8_t c) { return b.AppendWhiteDiscoveredChecks(c, moves); })) return count;
        if (early([&](uint8_t c) { return b.AppendMovesAgainstLoneBlackQueen(c, moves); })) return count;
        if (WasQueenJustCaptured(b) &&
            early([&](uint8_t c) {
                if constexpr (Root) return b.AppendPawnMovesAfterQueenCapture<Kind>(c, moves);
                return b.AppendQueenCaptureFollowUps<Kind>(c, moves);
            }))
            return count;
        rootStages();
        queenCaptures();
        if (Kind >= 5 && AreCapturesNearKingAsked(b)) count = b.AppendCapturesNearBlackKing(count, moves);
        if (HasFewWhiteOfficers(b)) count = b.AppendWhitePromotionMoves(count, moves);
    }
    return b.AppendSortIndicationMove(count, moves);
}

// The indication applies here: at the start position the first one does;
// deeper, one taken from a variant whose moves led to this position.
bool DoesIndicationApply(const TChessboard& b, const TSortIndications& indications, const TSortIndication& e) {
    if (!b.m_pParent) return true;
    if (!e.m_pSourceVariant || e.m_shMoveNumber < 2) return false;
    const int16_t played = int16_t(2 * e.m_shMoveNumber - 2);
    return TChessboard::DoesHistoryMatchMoveLine(indications, *e.m_pSourceVariant, b, played);
}

const TSortIndication* FindApplicableIndication(const TChessboard& b, const TSortIndications& indications,
                                                int16_t number) {
    const auto it = indications.m_mapByMove.find(number);
    if (it == indications.m_mapByMove.end()) return nullptr;
    for (const TSortIndication& e : it->second)
        if (DoesIndicationApply(b, indications, e)) return &e;
    return nullptr;
}

} // namespace

uint8_t TChessboard::AppendSortIndicationMove(uint8_t count, TChessMove* moves) {
    // A full list has no room for the move: writing it would overrun the array.
    if (!m_pProblem || count >= kMaxMoves) return count;
    const TSortIndications& indications = m_pProblem->m_activeSortIndications;
    if (indications.m_mapByMove.empty()) return count;
    if (m_pContext && m_pContext->m_nDeepeningNesting != 0) return count;
    const int16_t number = int16_t((int(m_shPliesAtRoot) - int(m_shPliesLeft)) / 2 + 1);
    const TSortIndication* e = FindApplicableIndication(*this, indications, number);
    if (!e && number != 0) e = FindApplicableIndication(*this, indications, 0);
    if (!e) return count;
    const TChessMove move = MakeMove(e->m_nFrom, e->m_nTo, e->m_nPromotion);
    if (move.m_nFrom == move.m_nTo || move.m_nFrom >= 64 || move.m_nTo >= 64) return count;
    // A pinned piece's move may pass: the make-move of the search refuses it.
    if (IsListed(moves, count, move) || !IsMovePseudoLegal(move)) return count;
    moves[count] = move;
    return uint8_t(count + 1);
}

template <int Kind, bool Verify> uint8_t TChessboard::GenerateFFMCandidates(TChessMove* moves, bool flag) {
    // Kind 0 is one generator for every setting; only kinds 1 and 2 read the flag.
    return RunCandidateStages<Kind, Kind != 0 && Verify, false>(*this, moves, Kind <= 2 && flag);
}

template <int Kind, bool Verify>
uint8_t TChessboard::GenerateFFMCandidates(TChessMove* moves, uint8_t*, bool flag) {
    return GenerateFFMCandidates<Kind, Verify>(moves, flag);
}

template <int Kind, bool Verify>
uint8_t TChessboard::GenerateFFMOrderingCandidates(TChessMove* moves, uint8_t, uint8_t flag) {
    return RunCandidateStages<Kind, Kind != 0 && Verify, true>(*this, moves, Kind <= 2 && flag != 0);
}

template <int Kind, bool Verify>
uint8_t TChessboard::GenerateFFMRootCandidates(TChessMove* moves, const TChessMove& extra, uint8_t flag) {
    return RunCandidateStages<Kind, Kind != 0 && Verify, false, true>(*this, moves, Kind <= 2 && flag != 0,
                                                                      &extra);
}

template <int Kind, bool Verify>
uint8_t TChessboard::ProbeFFMRootCandidates(TChessMove* moves, const TChessMove& extra, uint8_t flag) {
    return RunCandidateStages<Kind, Kind != 0 && Verify, false, true, true>(*this, moves, Kind <= 2 && flag != 0,
                                                                            &extra);
}

namespace {

// Raised kinds above 9 use the kind-9 generator; beyond 12 there is none.
template <bool Verify> uint8_t GenerateByKind(TChessboard& b, uint8_t kind, TChessMove* moves, bool flag) {
    switch (kind) {
    case 0: return b.GenerateFFMCandidates<0>(moves, flag);
    case 1: return b.GenerateFFMCandidates<1, Verify>(moves, flag);
    case 2: return b.GenerateFFMCandidates<2, Verify>(moves, flag);
    case 3: return b.GenerateFFMCandidates<3, Verify>(moves, flag);
    case 4: return b.GenerateFFMCandidates<4, Verify>(moves, flag);
    case 5: return b.GenerateFFMCandidates<5, Verify>(moves, flag);
    case 6: return b.GenerateFFMCandidates<6, Verify>(moves, flag);
    case 7: return b.GenerateFFMCandidates<7, Verify>(moves, flag);
    case 8: return b.GenerateFFMCandidates<8, Verify>(moves, flag);
    case 9:
    case 10:
    case 11:
    case 12: return b.GenerateFFMCandidates<9, Verify>(moves, flag);
    default: return 0;
    }
}

} // namespace

uint8_t TChessboard::GenerateFFMCandidatesByKind(uint8_t kind, TChessMove* moves, bool flag) {
    return GenerateByKind<false>(*this, kind, moves, flag);
}

uint8_t TChessboard::GenerateFFMCandidatesVerifiedByKind(uint8_t kind, TChessMove* moves, bool flag) {
    return GenerateByKind<true>(*this, kind, moves, flag);
}

uint8_t TChessboard::GenerateFFMCandidatesByLevel(TChessMove* moves, uint8_t flag) {
    const TSearchContext& context = *m_pContext;
    const bool verified = context.m_nVerifyHeuristics == 1 || context.m_bFFMCycleTwice != 0;
    // Only kinds 1 and 2 receive the flag.
    switch (context.m_nFFMKind) {
    case 0: return GenerateFFMOrderingCandidates<0>(moves, 0, 0);
#define QV_FFM_ORDERING(K, FLAG)                                                                           \
    case K:                                                                                                \
        return verified ? GenerateFFMOrderingCandidates<K, true>(moves, 0, FLAG)                           \
                        : GenerateFFMOrderingCandidates<K, false>(moves, 0, FLAG);
        QV_FFM_ORDERING(1, flag)
        QV_FFM_ORDERING(2, flag)
        QV_FFM_ORDERING(3, 0)
        QV_FFM_ORDERING(4, 0)
        QV_FFM_ORDERING(5, 0)
        QV_FFM_ORDERING(6, 0)
        QV_FFM_ORDERING(7, 0)
        QV_FFM_ORDERING(8, 0)
        QV_FFM_ORDERING(9, 0)
#undef QV_FFM_ORDERING
    default: return 0;
    }
}

uint8_t TChessboard::GenerateAllLegalWhiteMoves(TChessMove* moves) {
    // The evasion generator leaves the king's steps to the make-move.
    if (m_nWhiteChecker != 255) return RemoveIllegalWhiteMoves(moves, GenerateWhiteCheckEvasions(moves));
    uint8_t count = 0;
    for (uint8_t square = 0; square < 64; ++square) {
        if ((m_aSquares[square] & 0xC0) != 0x40) continue;
        count = uint8_t(count + GenerateWhitePieceMoves(square, moves + count));
    }
    return RemoveIllegalWhiteMoves(moves, count);
}

#define QV_FFM_KIND(K)                                                                                     \
    template uint8_t TChessboard::GenerateFFMCandidates<K, false>(TChessMove*, bool);                      \
    template uint8_t TChessboard::GenerateFFMCandidates<K, true>(TChessMove*, bool);                       \
    template uint8_t TChessboard::GenerateFFMCandidates<K, false>(TChessMove*, uint8_t*, bool);            \
    template uint8_t TChessboard::GenerateFFMCandidates<K, true>(TChessMove*, uint8_t*, bool);             \
    template uint8_t TChessboard::GenerateFFMOrderingCandidates<K, false>(TChessMove*, uint8_t, uint8_t);  \
    template uint8_t TChessboard::GenerateFFMOrderingCandidates<K, true>(TChessMove*, uint8_t, uint8_t);  \
    template uint8_t TChessboard::GenerateFFMRootCandidates<K, false>(TChessMove*, const TChessMove&, uint8_t); \
    template uint8_t TChessboard::GenerateFFMRootCandidates<K, true>(TChessMove*, const TChessMove&, uint8_t); \
    template uint8_t TChessboard::ProbeFFMRootCandidates<K, false>(TChessMove*, const TChessMove&, uint8_t); \
    template uint8_t TChessboard::ProbeFFMRootCandidates<K, true>(TChessMove*, const TChessMove&, uint8_t);
QV_FFM_KIND(0)
QV_FFM_KIND(1)
QV_FFM_KIND(2)
QV_FFM_KIND(3)
QV_FFM_KIND(4)
QV_FFM_KIND(5)
QV_FFM_KIND(6)
QV_FFM_KIND(7)
QV_FFM_KIND(8)
QV_FFM_KIND(9)
#undef QV_FFM_KIND
