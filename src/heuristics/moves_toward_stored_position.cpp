// The white move that starts a short line back to a position stored with the
// problem, for the node filter of long problems, and the comparisons of a
// position with such a stored one.
#include <algorithm>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

using trial_moves::ChildSlot;

namespace {

constexpr uint8_t kOfficerKinds[4] = {PK_QUEEN, PK_ROOK, PK_BISHOP, PK_KNIGHT};

// Officers of the colour the target has beyond the position.
uint8_t CountExtraOfficers(const uint8_t* position, const uint8_t* target, uint8_t colour) {
    uint8_t excess = 0;
    for (uint8_t kind : kOfficerKinds) {
        int here = 0, there = 0;
        for (int s = 0; s < 64; ++s) {
            here += position[s] == (colour | kind);
            there += target[s] == (colour | kind);
        }
        if (there > here) excess = uint8_t(excess + there - here);
    }
    return excess;
}

// Both bytes are a black pawn or empty: a difference the list may allow.
bool IsBlackPawnDifference(uint8_t a, uint8_t b) { return (a == BP || a == 0) && (b == BP || b == 0); }

// After the move on the child: the arrival square is attacked by Black and
// not defended by White.
bool IsArrivalHanging(TChessboard& child, uint8_t to) {
    const int8_t f = int8_t(FileOf(to)), r = int8_t(RankOf(to));
    return child.IsSquareAttackedByBlack(f, r) && !child.IsSquareAttackedByWhite(f, r);
}

} // namespace

bool TChessboard::MatchesTargetPosition(const uint8_t* target, const TSquareList& blackPawns) const {
    for (uint8_t s = 0; s < 64; ++s) {
        if (m_aSquares[s] == target[s]) continue;
        if (!blackPawns.Contains(s) || !IsBlackPawnDifference(m_aSquares[s], target[s])) return false;
    }
    return true;
}

uint8_t TChessboard::CompareWhiteMenWithTarget(const TChessboard& target, const TSquareList&, TSquareList& out) const {
    out.Clear();
    const uint8_t excess = CountExtraOfficers(m_aSquares, target.m_aSquares, WHITE);
    if (excess) return excess;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsWhitePiece(code) || target.m_aSquares[s] == code) continue;
        // A pawn that reaches the target's pawn by a capture is not a man out of place.
        if (code == WP && ((FileOf(s) > 0 && s + 7 < 64 && target.m_aSquares[s + 7] == WP && m_aSquares[s + 7] != WP) ||
                           (FileOf(s) < 7 && s + 9 < 64 && target.m_aSquares[s + 9] == WP && m_aSquares[s + 9] != WP)))
            continue;
        out.Insert(s);
    }
    return 0;
}

uint8_t TChessboard::CompareBlackMenWithTarget(const TChessboard& target, const TSquareList& blackPawns,
                                               TSquareList& out) const {
    out.Clear();
    const uint8_t excess = CountExtraOfficers(m_aSquares, target.m_aSquares, BLACK);
    if (excess) return excess;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsBlackPiece(code) || target.m_aSquares[s] == code) continue;
        if (blackPawns.Contains(s) && IsBlackPawnDifference(code, target.m_aSquares[s])) continue;
        out.Insert(s);
    }
    return 0;
}

void TChessboard::OrderWhiteMovesTowardTarget(TChessMove* moves, uint8_t count, const uint8_t* target,
                                              const TSquareList& blackPawns) {
    for (int i = 0; i < count; ++i) {
        TChessboard& child = ChildSlot(*this);
        TChessMove played = moves[i];
        if (!child.MakeWhiteMove(played)) {
            moves[i].m_nScore = 127;
            continue;
        }
        if (child.MatchesTargetPosition(target, blackPawns)) {
            moves[i].m_nScore = -128;
            continue;
        }
        const bool check = child.m_nBlackChecker != kNoSquare;
        const bool hanging = IsArrivalHanging(child, moves[i].m_nTo);
        moves[i].m_nScore = int8_t((hanging ? 10 : 0) - (check ? 5 : 0));
    }
    SortMovesByScore(moves, moves + count);
}

bool TChessboard::CanReachTargetPosition(uint16_t plies, const uint8_t* target, const TSquareList& blackPawns,
                                         bool checksOnly, bool quickerMate) {
    plies = std::min<uint16_t>(plies, m_shPliesLeft);
    if (plies == 0) return false;
    TChessMove moves[kMaxMoves];
    if (IsWhiteToMove()) {
        const int n = trial_moves::GenerateWhiteMoves(*this, moves);
        for (int i = 0; i < n; ++i) {
            TChessboard& child = ChildSlot(*this);
            TChessMove played = moves[i];
            if (!child.MakeWhiteMove(played)) continue;
            if (checksOnly && plies > 1 && child.m_nBlackChecker == kNoSquare) continue;
            if (child.MatchesTargetPosition(target, blackPawns)) return true;
            if (plies == 1) {
                if (child.m_nBlackChecker != kNoSquare && !child.CanBlackEscapeCheck()) return true;
                continue;
            }
            if (child.CanReachTargetPosition(uint16_t(plies - 1), target, blackPawns, checksOnly, quickerMate))
                return true;
        }
        return false;
    }
    const int n = trial_moves::GenerateBlackMoves(*this, moves);
    if (n < 0) return false;
    bool legal = false;
    for (int i = 0; i < n; ++i) {
        const uint8_t from = moves[i].m_nFrom, to = moves[i].m_nTo;
        const bool capture =
            (m_aSquares[to] != 0 && to != from) || (m_aSquares[from] == BP && FileOf(from) != FileOf(to));
        TChessboard& child = ChildSlot(*this);
        TChessMove played = moves[i];
        const uint8_t result = child.MakeBlackMove(played, false);
        if (result == 0) continue;
        legal = true;
        if (result == 255 || capture) return false;
        if (child.MatchesTargetPosition(target, blackPawns)) continue;
        if (plies == 1 ||
            !child.CanReachTargetPosition(uint16_t(plies - 1), target, blackPawns, checksOnly, quickerMate))
            return false;
    }
    return legal || m_nBlackChecker != kNoSquare;
}

template <class TMoveSet>
bool TChessboard::FindMoveTowardStoredPosition(const TChessboard& target, const TSquareList& blackPawns,
                                               TMoveSet& set) {
    TSquareList whiteMen, blackMen;
    if (CompareWhiteMenWithTarget(target, blackPawns, whiteMen) || CompareBlackMenWithTarget(target, blackPawns, blackMen))
        return false;
    if (whiteMen.m_nCount > 1 || blackMen.m_nCount > 1) return false;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    if (n <= 0) return false;
    OrderWhiteMovesTowardTarget(moves, uint8_t(n), target.m_aSquares, blackPawns);
    const size_t sizeBefore = set.size();
    const bool inPlace = whiteMen.m_nCount == 0 && blackMen.m_nCount == 0;
    for (int pass = 0; pass < 2; ++pass) {
        const uint16_t plies = inPlace || pass == 1 ? 4 : 2;
        for (int i = 0; i < n; ++i) {
            if (moves[i].m_nScore == 127) continue; // refused
            TChessboard& child = ChildSlot(*this);
            TChessMove played = moves[i];
            if (!child.MakeWhiteMove(played)) continue;
            const bool reaches = (!inPlace && child.MatchesTargetPosition(target.m_aSquares, blackPawns)) ||
                                 child.CanReachTargetPosition(plies, target.m_aSquares, blackPawns, false, false);
            if (!reaches) continue;
            TChessMove recorded = moves[i];
            recorded.m_nScore = 0;
            set.insert(recorded);
            return true;
        }
        if (inPlace || set.size() != sizeBefore) break;
    }
    return set.size() != sizeBefore;
}

template bool TChessboard::FindMoveTowardStoredPosition<TMoveKindSet>(const TChessboard&, const TSquareList&,
                                                                      TMoveKindSet&);
