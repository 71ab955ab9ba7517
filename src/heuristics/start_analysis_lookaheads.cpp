// Look-ahead tests of the start-position analysis: the swap of the edge rule
// for the surrounded king, the preference for a verified FindForcedMate, the
// hemmed-in black heavy piece, a forced mate through the node filter's moves
// and Black's refuting reply. Trials go to the thread's position stack.
#include <cstdlib>
#include <cstring>

#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "problem/chess_problem.h"
#include "search/line_repetition.h"
#include "search/search_context.h"

namespace {

// The look-aheads play on the next stack slots: without room for them a
// move would be written past the stack's end.
bool HasRoom(const TChessboard& b, int plies = 1) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= plies &&
           b.m_shPliesLeft < kBoardStackSize;
}

bool IsBlackHeavy(uint8_t code) { return code == BR || code == BQ; }

// The squares next to `square` on the board, file offset outer, rank inner.
template <class F> void ForEachNeighbour(uint8_t square, F&& f) {
    const int sf = FileOf(square), sr = RankOf(square);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && IsOnBoard(sf + df, sr + dr))
                if (f(uint8_t(SquareOf(sf + df, sr + dr)))) return;
}

// A black reply that brings back the position four, six ... plies up, with
// nothing irreversible between and the same black castling state; the walk
// ends at the first such placement whether or not it counts.
bool RepeatsEarlierPosition(const TChessboard& position) {
    const TChessboard* earlier = line_repetition::FindLineRepetition(position);
    if (!earlier) return false;
    const uint16_t stipulated = position.m_pProblem ? position.m_pProblem->m_shPlies : 0;
    return earlier->m_shPliesLeft != 0 && earlier->m_shPliesLeft <= stipulated;
}

// The white move on `child` (already made) holds: every playable reply is
// answered by the look-ahead with one move less, or Black is mated.
bool DoesEveryReplyLoseWithin(TChessboard& child, uint16_t moves) {
    if (!HasRoom(child, 2)) return false;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(child, replies);
    if (n < 0) return false;
    int played = 0;
    for (int i = 0; i < n; ++i) {
        TChessboard& reply = trial_moves::ChildSlot(child);
        const uint8_t made = reply.MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        if (made == 255 || RepeatsEarlierPosition(reply)) return false;
        ++played;
        if (!reply.HasForcedMateByFilteredMoves(moves, 0)) return false;
    }
    return played > 0 || child.m_nBlackChecker != kNoSquare;
}

} // namespace

bool TChessboard::TryAssertBlackKingSurrounded() {
    const TSearchContext* ctx = m_pContext;
    if (!ctx || ctx->m_nFFMFirstCycleSteps != 0) return false; // no context: nothing to set up
    if (!HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) || !ctx->m_bStrictKingOnEdge) return false;
    if (WhiteOfficers(*this) != 2 || m_aPieceCounts[PC_WQ] != 1 || m_aPieceCounts[PC_WB] != 1) return false;
    m_nSpecialHeuristics = (m_nSpecialHeuristics & ~uint32_t(SH_KEEPKINGONTHEEDGE)) | SH_ASSERTBLACKKINGSURROUNDED;
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    return true;
}

bool TChessboard::PrefersVerifiedFindForcedMate(int16_t whiteMaterial, int16_t blackMaterial, uint8_t flights) {
    if (BlackKingEdgeDistance() == 0 || flights > 3 || whiteMaterial > blackMaterial) return false;
    const int officers = WhiteOfficers(*this);
    if (officers - CountBlockedWhitePieces() > 2) return false;
    if (flights > 1) {
        int trapped = 0;
        for (int s = 0; s < 64; ++s) {
            const uint8_t code = m_aSquares[s];
            if ((code == WB && IsWhiteBishopTrappedByPawns(uint8_t(s))) ||
                (code == WR && IsWhiteRookTrappedByPawns(uint8_t(s))) ||
                (code == WN && AreAllNeighbourSquaresPawnBlocked(uint8_t(s))))
                ++trapped;
        }
        const int near = KingDistance(WhiteKingSquare(), BlackKingSquare()) <= 2 ? 1 : 0;
        if (near - trapped + officers <= 1) return false;
    }
    return officers > 1 || CountWhitePawnsInBlackKingZone() != 0;
}

bool TChessboard::IsBlackHeavyPieceHemmedIn() {
    if (!m_aPieceCounts[PC_BQ] && !m_aPieceCounts[PC_BR]) return false;
    for (int s = 0; s < 64; ++s) {
        if (m_aSquares[s] != BQ || CountBlackKingEscapesNearSquare(uint8_t(s)) != 1) continue;
        uint8_t whiteQueen = kNoSquare;
        ForEachNeighbour(uint8_t(s), [&](uint8_t n) {
            if (m_aSquares[n] != WQ) return false;
            whiteQueen = n;
            return true;
        });
        if (whiteQueen == kNoSquare) return true;
        uint8_t attackers[16];
        if (ListUnpinnedBlackAttackersExceptKing(int8_t(FileOf(whiteQueen)), int8_t(RankOf(whiteQueen)), attackers) <= 1)
            return true;
    }
    for (int s = 0; s < 64; ++s)
        if (m_aSquares[s] == BR && IsBlackRookHemmedIn(uint8_t(s))) return true;
    return false;
}

bool TChessboard::IsBlackRookHemmedIn(uint8_t square) {
    bool officerNext = false, heavyNext = false;
    ForEachNeighbour(square, [&](uint8_t n) {
        const uint8_t code = m_aSquares[n];
        // By code: a blocked-marked pawn (0xA2) counts beside the officers.
        if (code >= 0x84) officerNext = true;
        if (IsBlackHeavy(code)) heavyNext = true;
        return false;
    });
    if (!officerNext || CountBlackRookEscapesNearSquare(square) != 1) return false;
    if (m_aPieceCounts[PC_BR] + m_aPieceCounts[PC_BQ] < 3) return true;
    if (heavyNext) return true;
    int mobile = 0;
    for (int s = 0; s < 64; ++s) {
        if (m_aSquares[s] == BR && CountBlackRookEscapesNearSquare(uint8_t(s)) > 1) ++mobile;
        else if (m_aSquares[s] == BQ && CountBlackKingEscapesNearSquare(uint8_t(s)) > 1) ++mobile;
    }
    return mobile <= 1;
}

bool TChessboard::HasForcedMateByFilteredMoves(uint16_t moves, uint8_t mode) {
    TSearchContext* ctx = m_pContext;
    if (!ctx || !HasRoom(*this)) return false;
    const bool outer = mode == 1;
    TChessboard saved;
    uint8_t savedDLFU = 0;
    if (outer) {
        if (HasMateInOne()) return true;
        saved = *this;
        savedDLFU = ctx->m_bDLFUAppliedDynamically;
        m_nSpecialHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
        m_nHeuristicStateWord = ComputeHeuristicStateWord();
    } else if (FindMateIterative<7>()) {
        return true;
    }
    // Mode 1 answers whether the figure-unblock rule was in play; the
    // position and that flag are put back before every return.
    auto finish = [&](bool found) {
        if (!outer) return found;
        const uint8_t dlfu = ctx->m_bDLFUAppliedDynamically;
        *this = saved;
        ctx->m_bDLFUAppliedDynamically = savedDLFU;
        return found && dlfu != 0;
    };

    TChessMove list[kMaxMoves];
    const int generated = trial_moves::GenerateWhiteMoves(*this, list);
    if (generated < 0) return finish(false);
    uint8_t decided = 0, level = 0, relaxation = 0;
    const uint8_t count = FilterNodeMoves(uint8_t(generated), list, decided, level, false, relaxation);
    if (HasSpecialHeuristic(SH_KEYSQUARE)) {
        if (!outer) return true;
        *this = saved;
        ctx->m_bDLFUAppliedDynamically = savedDLFU;
        return true;
    }
    if (moves == 0 || !HasRoom(*this, 3)) return finish(false);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(list[i])) continue;
        if (DoesEveryReplyLoseWithin(child, uint16_t(moves - 1))) return finish(true);
    }
    return finish(false);
}

bool TChessboard::HasBlackRefutingReply() {
    if (!HasRoom(*this, 2)) return false;
    const TSpecialHeuristics heuristics = m_nSpecialHeuristics;
    const uint32_t stateWord = m_nHeuristicStateWord;
    m_nSpecialHeuristics = 0;
    m_nHeuristicStateWord = 0;
    bool refuted = false;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, replies);
    for (int i = 0; i < n && !refuted; ++i) {
        TChessboard& reply = trial_moves::ChildSlot(*this);
        const uint8_t made = reply.MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        if (made == 255) {
            refuted = true;
        } else if (reply.m_nWhiteChecker != kNoSquare) {
            TChessMove evasions[kMaxMoves];
            const uint8_t e = reply.GenerateWhiteCheckEvasions(evasions);
            bool met = false;
            for (uint8_t j = 0; j < e && !met; ++j) {
                TChessboard& answer = trial_moves::ChildSlot(reply);
                met = answer.MakeWhiteMove(evasions[j]);
            }
            refuted = !met;
        }
    }
    m_nSpecialHeuristics = heuristics;
    m_nHeuristicStateWord = stateWord;
    return refuted;
}
