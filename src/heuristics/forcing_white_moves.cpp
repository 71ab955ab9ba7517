// White's moves that leave Black little choice: a check, a single legal
// reply, a capture that builds a discovered-check battery, a real mate
// threat, or a squeeze of a king without room; the threat moves alone, and
// whether one of them is safe. Each
// candidate is tried on the child slot of the ply stack.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "heuristics/forcing_white_moves.h"
#include "search/search_context.h"

namespace {

// White, before its move, could have taken a black queen at once.
bool CouldWhiteTakeBlackQueen(TChessboard& p) {
    for (uint8_t z = 0; z < 64; ++z)
        if (p.m_aSquares[z] == BQ && p.CanWhiteCaptureOnSquare(int8_t(FileOf(z)), int8_t(RankOf(z)))) return true;
    return false;
}

// Append: after the first n entries, with the battery clause; List: from the
// start; Threat: only the threat and squeeze tests, a check judged by the
// squeeze test alone.
enum class TForcing { Append, List, Threat };

template <TForcing Mode>
uint8_t CollectForcingMoves(TChessboard& p, uint8_t n, TChessMove* list) {
    TChessMove candidates[kMaxMoves];
    const int count = trial_moves::GenerateWhiteMoves(p, candidates);
    const uint8_t given = n;
    for (int i = 0; i < count && n < kMaxMoves; ++i) {
        const TChessMove candidate = candidates[i];
        if constexpr (Mode == TForcing::Append) {
            bool listed = false;
            for (uint8_t j = 0; j < given && !listed; ++j) listed = IsSameMove(list[j], candidate);
            if (listed) continue;
        }
        const uint8_t S = candidate.m_nFrom, T = candidate.m_nTo;
        // The piece that stood on T: these lists count en passant as no capture.
        const uint8_t captured = S == T ? 0 : p.m_aSquares[T];
        TChessboard& q = trial_moves::ChildSlot(p);
        TChessMove move = candidate;
        if (!q.MakeWhiteMove(move)) continue;
        const bool check = q.m_nBlackChecker != kNoSquare;
        bool forcing = false;
        if constexpr (Mode != TForcing::Threat) forcing = check || q.HasBlackExactlyOneLegalMove();
        if constexpr (Mode == TForcing::Append)
            forcing = forcing || (captured && q.m_aSquares[T] != WP && q.IsAlignedPinLineToBlackKing(T));
        if (!forcing && !check) {
            // A small capture by a side that could have taken a queen instead
            // must threaten mate at once.
            const uint8_t capturedKind = captured & 0x1F;
            const bool queenClause = S != T &&
                                     (capturedKind == PK_PAWN || capturedKind == PK_BISHOP ||
                                      capturedKind == PK_KNIGHT) &&
                                     (p.m_aPieceCounts[PC_WQ] || p.m_aPieceCounts[PC_WR]) && BlackOfficers(p) <= 4 &&
                                     p.m_aPieceCounts[PC_BQ];
            if (queenClause && CouldWhiteTakeBlackQueen(p))
                forcing = q.DoesWhiteThreatenMateInOne();
            else
                forcing = q.IsWhiteCheckSafe(T) ? q.DoesWhiteThreatenMateInTwo() : q.DoesWhiteThreatenMateInOne();
        }
        if (!forcing)
            forcing = trial_moves::IsSqueezeAfterWhiteMoveWith(q, captured, T,
                                                               [](TChessboard& b) { return b.HasBlackSoundReply(); });
        if (forcing) list[n++] = candidate;
    }
    return n;
}

} // namespace

uint8_t forcing_moves::AppendForcingWhiteMoves(TChessboard& b, uint8_t count, TChessMove* moves) {
    return CollectForcingMoves<TForcing::Append>(b, count, moves);
}

uint8_t TChessboard::ListForcingWhiteMoves(uint8_t, TChessMove* moves) {
    return CollectForcingMoves<TForcing::List>(*this, 0, moves);
}

uint8_t TChessboard::ListWhiteThreatMoves(uint8_t, TChessMove* moves) {
    return CollectForcingMoves<TForcing::Threat>(*this, 0, moves);
}

bool TChessboard::HasWhiteSafeThreatMove() {
    TChessMove moves[kMaxMoves];
    const uint8_t n = ListWhiteThreatMoves(0, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& q = trial_moves::ChildSlot(*this);
        TChessMove move = moves[i];
        if (!q.MakeWhiteMove(move)) continue;
        // A single checker must survive; otherwise the moved piece must.
        const uint8_t t = moves[i].m_nTo, c = q.m_nBlackChecker;
        if (q.IsWhiteCheckSafe(c < 64 ? c : t)) return true;
    }
    return false;
}
