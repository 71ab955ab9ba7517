// Detection of the sea-snake pattern at the start of a solve: which first
// white moves lead into it, and the parameters the candidate generator
// follows afterwards.
#include <cstdlib>
#include <map>
#include <vector>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/heuristic_setup.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

// A stop aimed at every thread, confirmed under the run-state lock.
bool IsStopForAllThreads(const TChessboard& b) {
    // The relaxed reads are a cheap first filter, so the usual case of no stop never takes the
    // lock. When they do suggest a stop, both words are read again under the lock, so that the
    // state and its target are judged as a pair.
    TChessProblem* problem = b.m_pProblem;
    if (!problem || problem->m_nRunState.load(std::memory_order_relaxed) != RS_STOP ||
        problem->m_nStopTargetId.load(std::memory_order_relaxed) != -1)
        return false;
    problem->LockRunState();
    const bool stop = problem->m_nRunState.load() == RS_STOP && problem->m_nStopTargetId.load() == -1;
    problem->UnlockRunState();
    return stop;
}

// The move only takes back White's previous quiet move after a quiet black
// move.
bool UndoesPreviousShuffle(const TChessboard& b, const TChessMove& w) {
    // A board stores the move that led to it, so the last black move is on this board and White's
    // move before it on the parent. If White played a1-a4 and Black answered quietly, a4-a1 is
    // reported here.
    const TChessboard* parent = b.m_pParent;
    if (!parent) return false;
    const TChessMove white = parent->m_move, black = b.m_move;
    if (white.m_nFrom != w.m_nTo || white.m_nTo != w.m_nFrom || white.PromotionKind() != 0) return false;
    // A capture shows on the board before the move, as a piece on the target square. A null move
    // counts as quiet, and so does a white move with no grandparent board to check it against.
    const bool blackQuiet = black.IsNull() || parent->m_aSquares[black.m_nTo] == 0;
    const TChessboard* grand = parent->m_pParent;
    const bool whiteQuiet = white.IsNull() || !grand || grand->m_aSquares[white.m_nTo] == 0;
    return blackQuiet && whiteQuiet;
}

// Leading route steps whose bishop list allows the square (an empty list
// allows every square).
int CountLeadingRouteSteps(const std::vector<TSeaSnakeRouteStep>& route, uint8_t square) {
    // Counting stops at the first step that refuses the square. With the lists {}, {c4, d5}, {e6}
    // and the square d5 the result is 2.
    int n = 0;
    for (const TSeaSnakeRouteStep& step : route) {
        if (step.m_bishopSquares.m_nCount != 0 && !step.m_bishopSquares.Contains(square)) break;
        ++n;
    }
    return n;
}

// The order of the squares doesn't matter. Equal counts plus containment one way are enough as
// long as the entries are distinct.
bool SameSquares(const TSquareList64& a, const TSquareList64& b) {
    if (a.m_nCount != b.m_nCount) return false;
    for (int i = 0; i < a.m_nCount; ++i)
        if (!b.Contains(a.m_aSquares[i])) return false;
    return true;
}

// Both maps are walked in lockstep. The sizes are compared before each walk, which keeps the
// second iterator from running past its end.
bool SameMaps(const TSeaSnakePieceMap& a, const TSeaSnakePieceMap& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ia->second.size() != ib->second.size()) return false;
        for (auto ja = ia->second.begin(), jb = ib->second.begin(); ja != ia->second.end(); ++ja, ++jb)
            if (ja->first != jb->first || !AreSquareListsEqual(ja->second, jb->second)) return false;
    }
    return true;
}

// Holds the kept candidate's lists, since each later analysis writes its own into the same context
// and problem fields.
struct TKeptLists {
    TSquareList64 m_ignored;
    TSquareList m_excluded, m_rootPawns, m_pawnMates, m_idlePawns;
    TSeaSnakePieceMap m_pieces;
};

} // namespace

// The pawn is never moved: the loop looks at one square after another on the present board. From
// rank index 3 it tests 2, 1 and 0, and succeeds once 0 has passed every test.
bool TChessboard::CanBlackPawnRunToPromotion(uint8_t square) {
    int f = FileOf(square), r = RankOf(square);
    if (r == 0) return false;
    // One step from promotion with a second black pawn beside it, the run succeeds at once if
    // White has no legal capture of either pawn, without the tests on the promotion square below.
    if (r == 1 && m_aSquares[SquareOf(f, 0)] == 0) {
        uint8_t capturers[40];
        for (int df = -1; df <= 1; df += 2) {
            if (f + df < 0 || f + df > 7 || !IsBlackPawnKind(m_aSquares[SquareOf(f + df, 1)]))
                continue;
            if (ListLegalWhiteCapturers<1>(int8_t(f), 1, capturers) == 0 &&
                ListLegalWhiteCapturers<1>(int8_t(f + df), 1, capturers) == 0)
                return true;
        }
    }
    const uint8_t whiteKing = WhiteKingSquare();
    for (;;) {
        const int ahead = SquareOf(f, r - 1);
        // The white king doesn't count as a blocker here, so the walk goes on through its square
        // to the king test below.
        if (m_aSquares[ahead] != 0 && m_aSquares[ahead] != WK) return false;
        // A white pawn beside the square ahead attacks the square the black pawn has reached: one
        // on d3 hits a pawn on e4.
        for (int df = -1; df <= 1; df += 2)
            if (f + df >= 0 && f + df < 8 && m_aSquares[SquareOf(f + df, r - 1)] == WP) return false;
        const int8_t af = int8_t(f), ar = int8_t(r - 1);
        // The king is lifted for the attack test so that it can't shield the square from a black
        // line piece behind it. With the flag the king must be exactly one step away; without it,
        // it may also stand on the square.
        auto kingHoldsAhead = [&](bool exactlyOne) {
            const int d = KingDistance(whiteKing, ahead);
            if (exactlyOne ? d != 1 : d > 1) return false;
            trial_moves::TLiftedSquare lift(*this, whiteKing);
            return !IsSquareAttackedByBlack(af, ar);
        };
        // Without check, or when the checker itself stands ahead, the king or another unpinned
        // attacker stops the pawn. Under check from elsewhere just a neighbouring king is
        // considered.
        if (m_nWhiteChecker == kNoSquare || m_nWhiteChecker == ahead) {
            if (kingHoldsAhead(false)) return false;
            uint8_t attacker;
            if (FindUnpinnedWhiteAttackerExceptKing(af, ar, &attacker)) return false;
        } else if (kingHoldsAhead(true)) {
            return false;
        }
        if (r - 1 == 0) return true;
        --r;
    }
}

bool TChessboard::HasBlackPawnRunningToPromotion() {
    for (int s = 0; s < 64; ++s)
        // exact code: a marked pawn's push is refused, so it never runs
        if (m_aSquares[s] == BP && CanBlackPawnRunToPromotion(uint8_t(s))) return true;
    return false;
}

// White must have exactly one queen and one knight and no other piece or pawn beside the king. Two
// black men next to the black king still pass; three don't.
bool TChessboard::IsQueenAndKnightAgainstUncrowdedKing() const {
    const uint8_t* n = m_aPieceCounts;
    if (n[PC_WQ] != 1 || n[PC_WN] != 1 || n[PC_WR] + n[PC_WB] + n[PC_WP] != 0) return false;
    int around = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((df | dr) != 0 && IsOnBoard(f, r) && IsBlackPiece(m_aSquares[SquareOf(f, r)])) ++around;
        }
    return around < 3;
}

// Plays each given move on a child board and analyses the line there or after Black's only
// defence. On success it returns 1, with the parameters, route and lists in the context and the
// chosen first moves in the problem's set. The early returns all come before the heuristic words
// are changed.
uint8_t TChessboard::DetectSeaSnakePattern(uint8_t count, TChessMove* moves) {
    // The trials play on the context's stack, two plies deep.
    if (!m_pContext || m_shPliesLeft < 15 || m_shPliesLeft >= kBoardStackSize - 2) return 0;
    const uint8_t* n = m_aPieceCounts;
    if (n[PC_WB] + n[PC_BB] + n[PC_WN] + n[PC_BN] + n[PC_WP] + n[PC_BP] == 0) return 0;
    if (!IsWhiteToMove()) {
        const uint8_t king = BlackKingSquare();
        const uint8_t code = m_aSquares[king];
        // The king is taken off its square while flights are listed, so it doesn't block lines
        // running through it, and is put back at once.
        m_aSquares[king] = 0;
        const uint8_t flights = ListBlackKingFlightSquares();
        m_aSquares[king] = code;
        // The flights are listed in the context, so they are copied before the further counts run.
        uint8_t squares[8];
        for (uint8_t i = 0; i < flights && i < 8; ++i) squares[i] = m_pContext->m_aBlackKingFlightSquares[i];
        for (uint8_t i = 0; i < flights && i < 8; ++i) {
            const uint8_t g = squares[i];
            const int8_t f = int8_t(FileOf(g)), r = int8_t(RankOf(g));
            const uint8_t further = IsWhitePiece(m_aSquares[g]) ? CountBlackKingFlightSquaresAtWithoutPiece(f, r, g)
                                                                : CountBlackKingFlightSquaresAt(f, r);
            // Out of check, a flight square with two onward flights ends the detection; in check,
            // one is already too many.
            if (further > (m_nBlackChecker != kNoSquare ? 0 : 1)) return 0;
        }
    }
    if (HasBlackPawnRunningToPromotion() || FindMobileBlackOfficer() == 0 || IsWhiteKingTrapped())
        return 0;

    TSearchContext& c = *m_pContext;
    TChessProblem* problem = m_pProblem;
    // Both words are saved for the restore at the end. The loop is left by break and not by
    // return, so that the restore is reached on a stop as well.
    const uint32_t heuristics = m_nSpecialHeuristics, state = m_nHeuristicStateWord;
    m_nSpecialHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
    m_nHeuristicStateWord = ComputeHeuristicStateWord();

    bool kept = false;
    int keptSteps = 0;
    TKeptLists keptLists;
    std::vector<TSeaSnakeRouteStep> route;
    for (uint8_t i = 0; i < count; ++i) {
        if (IsStopForAllThreads(*this)) break;
        // The move is played from a copy, so the list entry stays as given for the set of first
        // moves.
        TChessMove w = moves[i];
        if (UndoesPreviousShuffle(*this, w)) continue;
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(w) || child.HasBlackRefutingReply()) continue;
        TSeaSnakeParameters record = TSeaSnakeParameters::Fresh();
        const TChessboard* candidate = nullptr;
        route.clear();
        // A checking move skips the direct analysis and goes on to the defence search. A quiet one
        // without a valid record goes on only if White would mate in one after a black pass.
        if (child.m_nBlackChecker == kNoSquare) {
            child.AnalyseSeaSnakeLine(record, c.m_seaSnakeAuxBlock, route);
            if (record.IsValid()) candidate = &child;
            else if (!child.HasMateInOneAfterBlackPass()) continue;
        }
        if (!candidate) {
            TChessMove defence{};
            const uint8_t found =
                child.m_shPliesLeft > 15 ? child.FindOnlyBlackDefenceDeep(&defence) : child.FindOnlyBlackDefence(&defence);
            if (found != 1) continue;
            TChessboard& reply = trial_moves::ChildSlot(child);
            if (reply.MakeBlackMove(defence, false) != 1) continue;
            // The failed direct analysis may have left steps in the route, so it is emptied before
            // the second try.
            route.clear();
            reply.AnalyseSeaSnakeLine(record, c.m_seaSnakeAuxBlock, route);
            if (!record.IsValid()) continue;
            candidate = &reply;
        }

        int steps = 0;
        bool replace = true, join = false;
        // With a rook square recorded, candidates compete by leading route steps, and a tie keeps
        // the earlier one: against 3 kept steps, 3 loses and 4 replaces. An untracked piece scores
        // 0.
        if (record.m_nBlackRookSquare != kNoSquare) {
            uint8_t tracked = record.m_nTempoPieceSquare;
            if (tracked != kNoSquare && candidate->m_shPliesLeft != m_shPliesAtRoot)
                tracked = candidate->TrackSquareSinceKeyMove(tracked);
            steps = tracked == kNoSquare ? 0 : CountLeadingRouteSteps(route, tracked);
            if (kept) replace = steps > keptSteps;
        } else if (kept && problem) {
            // Without a rook square, a candidate whose lists and piece map equal the kept ones
            // joins the set, so several first moves can share one pattern.
            if (c.m_aSeaSnakeIgnoredBlackPieces.m_nCount == keptLists.m_ignored.m_nCount &&
                SameSquares(c.m_aSeaSnakeIgnoredBlackPieces, keptLists.m_ignored) &&
                AreSquareListsEqual(c.m_aSeaSnakeExcludedAttackers, keptLists.m_excluded) &&
                SameMaps(problem->m_seaSnakePieces, keptLists.m_pieces)) {
                join = true;
            } else {
                // Otherwise the target square farther from the white king wins, and here a tie
                // goes to the newcomer.
                const uint8_t king = WhiteKingSquare();
                const TChessMove first = problem->m_seaSnakeMoves.empty() ? w : *problem->m_seaSnakeMoves.begin();
                replace = KingDistance(king, w.m_nTo) >= KingDistance(king, first.m_nTo);
            }
            steps = keptSteps;
        }
        if (!join && !replace) continue;
        if (!join && problem) problem->m_seaSnakeMoves.clear();
        keptSteps = steps;
        if (problem) problem->m_seaSnakeMoves.insert(moves[i]);
        // A joining move also overwrites the parameters and route, so these come from the last
        // accepted candidate.
        c.m_seaSnakeParams = record;
        c.m_seaSnakeRoute = route;
        keptLists.m_ignored = c.m_aSeaSnakeIgnoredBlackPieces;
        keptLists.m_excluded = c.m_aSeaSnakeExcludedAttackers;
        keptLists.m_rootPawns = c.m_aSeaSnakeRootPawnSquares;
        keptLists.m_pawnMates = c.m_aSeaSnakePawnMateSquares;
        keptLists.m_idlePawns = c.m_aSeaSnakePawnSquares;
        if (problem) keptLists.m_pieces = problem->m_seaSnakePieces;
        kept = true;
    }
    if (kept) {
        // Rejected candidates have written to these lists too, so the kept copies are put back.
        c.m_aSeaSnakeIgnoredBlackPieces = keptLists.m_ignored;
        c.m_aSeaSnakeExcludedAttackers = keptLists.m_excluded;
        c.m_aSeaSnakeRootPawnSquares = keptLists.m_rootPawns;
        c.m_aSeaSnakePawnMateSquares = keptLists.m_pawnMates;
        // The king's step choice watches the black pawns beside the pawns
        // that can no longer act: left alone, the first list would hold the
        // pawns of the last candidate analysed, not of the one kept, and the
        // step choice's square list (filled by the root refresh only for
        // given squares) would stay empty for a detected pattern.
        c.m_aSeaSnakePawnSquares = keptLists.m_idlePawns;
        c.m_aSeaSnakeSquares = keptLists.m_idlePawns;
        if (problem) problem->m_seaSnakePieces = keptLists.m_pieces;
        ListBlackPawnsBesideBoxedBishops();
    }
    m_nSpecialHeuristics = heuristics;
    m_nHeuristicStateWord = state;
    return kept ? 1 : 0;
}

// A move is listed if Black has a single defence and, after it and a white null move, exactly one
// black move avoids mate in one. A negative count from the generator leaves the loop unentered and
// gives 0. Three nested boards are used, hence the floor of three plies.
uint8_t TChessboard::ListWhiteMovesForcingSingleReply(TChessMove* out) {
    if (!m_pContext || m_shPliesLeft < 3) return 0; // the trials play on the context's stack
    TChessMove moves[kMaxMoves];
    const int count = trial_moves::GenerateWhiteMoves(*this, moves);
    uint8_t kept = 0;
    for (int i = 0; i < count; ++i) {
        if (IsStopForAllThreads(*this)) break;
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove w = moves[i];
        if (!child.MakeWhiteMove(w)) continue;
        TChessMove defence{};
        if (!child.FindSingleBlackDefence(&defence)) continue;
        TChessboard& reply = trial_moves::ChildSlot(child);
        if (reply.MakeBlackMove(defence, false) == 0) continue;
        TChessboard& pass = trial_moves::ChildSlot(reply);
        if (!pass.MakeWhiteNullMove() || pass.HasBlackMoveAvoidingMateInOne<2>() != 1) continue;
        out[kept++] = moves[i];
    }
    return kept;
}

// Looks for the pattern two plies later, behind a forcing move and its single reply, and stops at
// the first success. The reply position must still meet the detector's own ply limits.
bool TChessboard::DetectSeaSnakePatternAfterForcedReply() {
    // The trials play on the context's stack; the map is the problem's.
    if (!m_pContext || !m_pProblem || m_shPliesLeft < 3) return false;
    TChessMove forcing[kMaxMoves];
    const uint8_t count = ListWhiteMovesForcingSingleReply(forcing);
    for (uint8_t i = 0; i < count; ++i) {
        if (IsStopForAllThreads(*this)) break;
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove w = forcing[i];
        if (!child.MakeWhiteMove(w)) continue;
        // The listing returned just the white moves, so the defence is worked out again to rebuild
        // the position.
        TChessMove defence{};
        if (!child.FindSingleBlackDefence(&defence)) continue;
        TChessboard& reply = trial_moves::ChildSlot(child);
        if (reply.MakeBlackMove(defence, false) == 0) continue;
        TChessMove moves[kMaxMoves];
        const int n = trial_moves::GenerateWhiteMoves(reply, moves);
        if (n <= 0 || !reply.DetectSeaSnakePattern(uint8_t(n), moves)) continue;
        // The detector filled the set with first moves for the position after the reply. They are
        // stored before the set is cleared to hold the forcing move, which has to be played first.
        m_pProblem->m_seaSnakeStoredMoves = m_pProblem->m_seaSnakeMoves;
        m_pProblem->m_seaSnakeMoves.clear();
        m_pProblem->m_seaSnakeMoves.insert(forcing[i]);
        return true;
    }
    return false;
}
