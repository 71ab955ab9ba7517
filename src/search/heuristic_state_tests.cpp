// State tests of the special heuristics and the problem's stored move sets:
// the zugzwang-triangle pattern, the watched black figures, stalemate, the
// zugzwang move map; the keys of the single-queen target search.
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/move_set.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "register/temporary_register.h"
#include "search/node_filter.h"
#include "search/search_context.h"
#include "solver/solve_root.h"

namespace {

// A black pawn whether or not the set-up marked it blocked.

bool IsAmong(uint8_t square, const uint8_t* squares, int count) {
    for (int i = 0; i < count; ++i)
        if (squares[i] == square) return true;
    return false;
}

// The neighbours in the given steps are off the board or hold black pieces.
template <int N> bool AreStepsShut(const TChessboard& b, uint8_t square, const int (&steps)[N][2]) {
    for (const auto& st : steps) {
        const int f = FileOf(square) + st[0], r = RankOf(square) + st[1];
        if (IsOnBoard(f, r) && !IsBlackPiece(b.m_aSquares[SquareOf(f, r)])) return false;
    }
    return true;
}

constexpr int kDiagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr int kStraight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// The stored analysis bytes of a map entry read as its square list; a count
// beyond the list's room is cut to it.
TSquareList EntrySquares(const TZugzwangMoveEntry& entry) {
    TSquareList list;
    static_assert(sizeof(list) == sizeof(entry.m_aAnalysis));
    std::memcpy(&list, entry.m_aAnalysis.data(), sizeof(list));
    if (list.m_nCount > sizeof(list.m_aSquares)) list.m_nCount = sizeof(list.m_aSquares);
    return list;
}

} // namespace

bool TChessboard::MatchesZugzwangTrianglePattern(const TZugzwangTrianglePattern& pattern) const {
    if (m_aPieceCounts[PC_WQ] != 1 || m_aPieceCounts[PC_BR] == 0) return false;
    static constexpr uint8_t kNoBox[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    const uint8_t* box = m_pContext ? m_pContext->m_aZugzwangTriangleBox : kNoBox;
    for (uint8_t i = 0; i < 64; ++i) {
        const uint8_t c = m_aSquares[i], p = pattern.m_aSquares[i];
        if (c == p) continue;
        if ((IsBlackPawnKind(c) || IsBlackPawnKind(p)) && !(c == WQ && IsBlackPawnKind(p))) continue;
        if (IsAmong(i, box, 4) && c + p == WQ) continue;
        if (IsAmong(i, box + 4, 3) && c + p == BR) continue;
        return false;
    }
    return true;
}

bool TChessboard::AreListedBlackFiguresStillBlocked() {
    if (!m_pContext) return false;
    const TSearchContext& ctx = *m_pContext;
    const int n = ctx.m_nWatchedFigureCount < 8 ? ctx.m_nWatchedFigureCount : 8;
    if (n == 0) return false;
    const uint8_t* listed = ctx.m_aWatchedFigureSquares;

    // The last move arrived next to a listed figure that reaches its square.
    const uint8_t t = m_move.m_nTo;
    bool contact = false;
    for (int i = 0; i < n && !contact; ++i) {
        const uint8_t s = listed[i];
        if (s > 63 || t > 63 || KingDistance(s, t) != 1) continue;
        const uint8_t code = m_aSquares[s];
        const int d = s > t ? s - t : t - s;
        contact = code == BQ || ((d == 8 || d == 1) && (code & 0x08)) || ((d == 7 || d == 9) && (code & 0x04));
        if (code == BN) contact = false;
    }
    if (!contact) return false;

    // Unmoved since the root.
    for (int i = 0; i < n; ++i) {
        if (listed[i] > 63) return false;
        m_aWatchedFigures[i] = TrackSquareSinceRoot(listed[i]);
        if (m_aWatchedFigures[i] != listed[i]) return false;
    }

    // Still shut in by their own pieces.
    for (int i = 0; i < n; ++i) {
        const uint8_t s = m_aWatchedFigures[i];
        if (s > 63) return false;
        bool shut = true;
        switch (m_aSquares[s]) {
        case BB: shut = AreStepsShut(*this, s, kDiagonal); break;
        case BR: shut = AreStepsShut(*this, s, kStraight); break;
        case BQ: shut = AreStepsShut(*this, s, kKingStepsByFile); break;
        case BN: shut = AreStepsShut(*this, s, kKnightJumpsClockwise); break;
        default: break;
        }
        if (!shut) return false;
    }
    return true;
}

// Black not in check, the king without a flight and no other black piece
// able to move (the mobility tests respect pins).
bool TChessboard::IsBlackStalemated() {
    if (m_nBlackChecker != 255 || HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank)) return false;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (IsBlackPawnKind(code)) {
            if (CanBlackPawnMove(s)) return false;
        } else if (code == BB || code == BR || code == BQ || code == BN) {
            if (IsBlackPieceMobile(int8_t(FileOf(s)), int8_t(RankOf(s)))) return false;
        }
    }
    return true;
}

bool TChessboard::DoAllWhitePieceMovesStalemate(uint8_t square) {
    if (square > 63) return true;
    TChessMove moves[kMaxMoves];
    const uint8_t n = ListLegalWhiteMovesOntoSquare(square, moves);
    TChessboard local;
    TChessboard& child = m_pContext && m_pContext->m_aBoardStack ? m_pContext->m_aBoardStack[m_shPliesLeft] : local;
    for (uint8_t i = 0; i < n; ++i) {
        child = *this;
        child.m_pParent = this;
        TChessMove move = moves[i];
        if (!child.MakeWhiteMove(move)) continue;
        if (!child.IsBlackStalemated()) return false;
    }
    return true;
}

uint8_t TChessboard::CountBlackPawnsOnWatchedSquares() const {
    if (!m_pContext) return 0;
    const TSearchContext& ctx = *m_pContext;
    const TChessboard* board = m_shPliesLeft == m_shPliesAtRoot ? this : ctx.m_pRootBoard;
    if (!board) return 0;
    const int n = ctx.m_nWatchedFigureCount < 8 ? ctx.m_nWatchedFigureCount : 8;
    uint8_t count = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t s = ctx.m_aWatchedFigureSquares[i];
        if (s < 64 && IsBlackPawnKind(board->m_aSquares[s])) ++count;
    }
    return count;
}

bool TChessboard::IsLastMovePairInProblemMoveMap() const {
    if (!m_pProblem || !m_pProblem->m_pZugzwangMoves || !m_pParent) return false;
    const TChessMove& before = m_pParent->m_move;
    for (const auto& [key, entry] : *m_pProblem->m_pZugzwangMoves) {
        if (!IsSameMove(key, before)) continue;
        if (EntrySquares(entry).Contains(m_move.m_nFrom)) return true;
    }
    return false;
}

void MoveZugzwangTriangleMovesFirst(TChessboard& position, uint8_t count, TChessMove* moves) {
    TChessMove queen[2];
    const uint8_t* box = position.m_pContext ? position.m_pContext->m_aZugzwangTriangleBox : nullptr;
    const uint8_t n = position.GetZugzwangTriangleQueenMoves(queen, box);
    for (uint8_t i = 1; i < count; ++i)
        for (uint8_t q = 0; q < n && q < 2; ++q) {
            if (!IsSameMove(moves[i], queen[q])) continue;
            const TChessMove found = moves[i];
            std::memmove(moves + 1, moves, i * sizeof(TChessMove));
            moves[0] = found;
        }
}

uint8_t TChessboard::ListStoredProblemMoves(TChessMove* moves) {
    if (m_shPliesLeft <= 13 || !m_pProblem || !m_pProblem->m_pZugzwangMoves) return 0;
    TMoveSet found;
    for (const auto& [key, entry] : *m_pProblem->m_pZugzwangMoves)
        FindMoveTowardStoredPosition(entry.m_position, EntrySquares(entry), found);
    uint8_t n = 0;
    for (const TChessMove& move : found) {
        if (n == kMaxMoves) break;
        moves[n++] = move;
    }
    return n;
}

bool TChessboard::CollectSingleQueenMateMoves(std::vector<TChessMove>& keys, bool bWorker) {
    if (!HasSpecialHeuristic(SH_SINGLEQUEENMATE) || (m_shSearchFlags & SF_PRECALCULATED_DATA) || !m_pContext ||
        !m_pProblem)
        return false;
    TSearchContext& c = *m_pContext;
    TChessProblem& problem = *m_pProblem;
    TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
    const uint32_t entrySet = m_nSpecialHeuristics;
    if (bWorker) reg.ProtectDoubtful(entrySet, m_nHeuristicStateWord);
    // The context may have served an earlier solve (another orientation of
    // the problem): its keys are not this solve's.
    c.m_aTargetSearchKeys.clear();
    m_nSpecialHeuristics = SH_SINGLEQUEENMATE;
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    bool found = false;
    for (uint8_t stage = 0; stage < 4; ++stage) {
        // m_nSingleQueenMateKind non-zero: no targets set up yet.
        if (uint8_t(c.m_nSingleQueenTargets >> (8 * stage)) == kNoSquare && c.m_nSingleQueenMateKind == 0) break;
        c.m_nSingleQueenTargetIndex = stage;
        m_nHeuristicStateWord = ComputeHeuristicStateWord();
        // A root worker's stage is the king-target search under its own name.
        const uint8_t r = bWorker ? FindMateToKingTarget(stage) : FindMateViaPrecalculatedData(stage);
        if (bWorker) reg.RemoveDoubtful(m_nSpecialHeuristics, m_nHeuristicStateWord);
        if (r == 1) {
            found = true;
            break;
        }
        if (c.m_nSingleQueenMateKind != 0) break;
    }
    if (!found) {
        m_nSpecialHeuristics = TSpecialHeuristics(entrySet & ~uint32_t(SH_SINGLEQUEENMATE));
        m_nHeuristicStateWord = ComputeHeuristicStateWord();
        return false;
    }
    for (const TChessMove& key : c.m_aTargetSearchKeys)
        if (!IsMoveInVector(keys, key.m_nFrom, key.m_nTo, key.m_nPromotion)) keys.push_back(key);
    if (problem.m_nSolveMode & SM_ALL_SOLUTIONS) {
        if (problem.GetStopRelaxHeuristicsOnFirstSolution()) problem.StopRelaxingHeuristics();
        for (const TChessMove& key : keys) ReportRootSolution(problem, *this, key, problem.GetDescription().c_str());
    }
    return true;
}

// No depth or bound is set for this search, so it proves nothing: the
// decisive-move test that asks it falls through to its other rules.
bool TChessboard::SearchMateWithRegister() { return false; }
