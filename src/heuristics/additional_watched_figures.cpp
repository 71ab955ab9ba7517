// Black figures the watched-figure list should watch although they are not
// blocked: in endings where White's plan needs them to stay where they are.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

// The read stops at count, so the caller must keep count within the real size of the array; a
// count of zero gives false.
bool Contains(const uint8_t* squares, uint8_t count, uint8_t square) {
    for (uint8_t i = 0; i < count; ++i)
        if (squares[i] == square) return true;
    return false;
}

// The lone white pawn of a pawn ending, White to move: does it get through?
bool DoesLonePawnPromote(TChessboard& b, int pawn) {
    const int file = FileOf(pawn), rank = RankOf(pawn);
    // The only white pawn: a safe promotion is this pawn's.
    if (b.BestWhitePromotionValue() != 0) return true;
    // Part (a) below takes no account of a check against White, so while a checker is recorded the
    // answer rests on HasUnstoppableWhitePawn alone.
    if (b.m_nWhiteChecker != kNoSquare) return b.HasUnstoppableWhitePawn();
    // Ranks count from 0, so 5 is the sixth rank: only a pawn one step from the seventh is tried,
    // with more than one ply left. For a pawn on e6, front is e7 and promotion is e8.
    if (rank != 5 || b.m_shPliesLeft <= 1) return false;
    const int front = SquareOf(file, 6), promotion = SquareOf(file, 7);
    // (a) the black king beside the promotion square cannot stop a guarded push.
    const int king = b.BlackKingSquare();
    if (RankOf(king) == 7 && std::abs(FileOf(king) - file) == 1) {
        bool guarded;
        {
            // A white rook behind the pawn reaches the two squares ahead only once the pawn is off
            // the file, and the pawn itself guards neither of them. The inner block ends the lift,
            // so the pin test that follows sees the pawn on its square again.
            trial_moves::TLiftedSquare lifted(b, uint8_t(pawn));
            guarded = b.IsSquareAttackedByWhite(Fi(front), 6) && b.IsSquareAttackedByWhite(Fi(promotion), 7);
        }
        uint8_t attacker[32];
        // White's guard keeps the black king from capturing on either square; the two zero counts
        // rule out a capture by another black piece. A pawn pinned against its own king must not
        // leave the line, so that is tested as well.
        if (guarded && !b.DoesWhiteMoveBreakPin(uint8_t(pawn), uint8_t(front)) &&
            b.FindBlackAttackerExceptKing(Fi(front), 6, attacker) == 0 &&
            b.FindBlackAttackerExceptKing(Fi(promotion), 7, attacker) == 0)
            return true;
    }
    // (b) a step to the 7th rank after which Black cannot stop the pawn.
    if (!b.m_pContext) return false; // the trial steps play on the context's stack
    // Captures to both sides are tried before the plain push. En passant cannot arise, since each
    // step lands on rank index 6.
    for (int side : {-1, 1, 0}) {
        const int f = file + side;
        if (!IsOnBoard(f, 6) || b.m_aSquares[SquareOf(f, 7)] != 0) continue;
        const int to = SquareOf(f, 6);
        if (side == 0 ? b.m_aSquares[to] != 0 : !IsBlackPiece(b.m_aSquares[to]) || b.m_aSquares[to] == BK) continue;
        if (b.IsSquareAttackedByBlack(Fi(to), 6)) continue;
        TChessboard& child = trial_moves::ChildSlot(b);
        TChessMove step{uint8_t(pawn), uint8_t(to), 0, 0};
        if (!child.MakeWhiteMove(step)) continue;
        // After the step Black could still stop the pawn by covering the promotion square, by
        // reaching it, or by a check that gains a move. One step that leaves none of these is
        // enough.
        if (!child.IsSquareAttackedByBlack(Fi(to), 7) && !child.CanBlackReachSquareLegally(Fi(to), 7) &&
            !child.HasBlackCheckingMove())
            return true;
    }
    return false;
}

// Every black reply leaves White able to force the promotion.
bool DoesPawnPromoteAfterEveryReply(TChessboard& b) {
    if (!b.m_pContext) return false; // the replies play on the context's stack
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(b, replies);
    // Stays false until a reply has been played and answered, so a position without a playable
    // black move, be it mate or stalemate, does not count as a promotion.
    bool accepted = false;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(b);
        const uint8_t made = child.MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        // One reply that holds the pawn settles the answer as no. A result of 255 from the move
        // maker is counted against White in the same way, unlike 0, which only drops the reply.
        if (made == 255 || !child.CanWhiteForcePromotion()) return false;
        accepted = true;
    }
    return accepted;
}

} // namespace

// Steps from the first square by the signs of the differences and leaves both end squares out; a
// pawn of either colour counts. The squares must share a file, rank or diagonal, because otherwise
// the walk misses the second one and runs on to the board's edge.
bool TChessboard::IsPawnBetween(int8_t file1, int8_t rank1, int8_t file2, int8_t rank2) const {
    const int df = Sign(file2 - file1), dr = Sign(rank2 - rank1);
    if (!df && !dr) return false;
    for (int f = file1 + df, r = rank1 + dr; IsOnBoard(f, r) && !(f == file2 && r == rank2); f += df, r += dr)
        if ((m_aSquares[SquareOf(f, r)] & 0x1F) == PK_PAWN) return true;
    return false;
}

bool TChessboard::CanBlackFigureReachGuardedSquare(uint8_t square) {
    if (square >= 64) return false;
    const uint8_t code = m_aSquares[square];
    const int file = FileOf(square), rank = RankOf(square);
    // A destination counts when no white pawn can capture there and another black man covers it.
    // The figure is lifted for the second test, since otherwise it would count as its own guard.
    auto usable = [&](int f, int r) {
        if (CanWhitePawnCaptureOnSquare(int8_t(f), int8_t(r))) return false;
        trial_moves::TLiftedSquare lifted(*this, square);
        return IsSquareAttackedByBlack(int8_t(f), int8_t(r));
    };
    // The king needs a stricter test than the others: a neighbouring square covered by another
    // black man and not attacked by White. He is lifted so that lines running through his own
    // square are seen.
    if (code == BK) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = file + df, r = rank + dr;
                if ((!df && !dr) || !IsOnBoard(f, r) || IsBlackPiece(m_aSquares[SquareOf(f, r)])) continue;
                trial_moves::TLiftedSquare lifted(*this, square);
                if (IsSquareAttackedByBlackExceptKing(int8_t(f), int8_t(r)) &&
                    !IsSquareAttackedByWhiteScanning(int8_t(f), int8_t(r)))
                    return true;
            }
        return false;
    }
    if (code == BN) {
        for (const auto& j : kKnightJumpsAscending) {
            const int f = file + j[0], r = rank + j[1];
            if (IsOnBoard(f, r) && !IsBlackPiece(m_aSquares[SquareOf(f, r)]) && usable(f, r)) return true;
        }
        return false;
    }
    const bool straight = code == BR || code == BQ, diagonal = code == BB || code == BQ;
    if (!straight && !diagonal) return false;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            if ((df && dr) ? !diagonal : !straight) continue;
            for (int f = file + df, r = rank + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t there = m_aSquares[SquareOf(f, r)];
                if (IsBlackPiece(there)) break;
                // The test stands between the two breaks on purpose: a black man ends the line
                // before its square is tried, a white man only after it, because it can be
                // captured.
                if (usable(f, r)) return true;
                if (there) break;
            }
        }
    return false;
}

// The two lone-queen rules add their figures first. Each return in the gate further down only
// prevents the general fill at the end; what was added before, and the pawn-move flag, stay in the
// context.
void TChessboard::ChooseAdditionalWatchedFigures(const uint8_t* listed, uint8_t listedCount) {
    TSearchContext* ctx = m_pContext;
    if (!ctx) return; // the watched lists live in the context
    ctx->m_nExtraWatchedFigureCount = 0;
    ctx->m_bExtraWatchedWithPawnMove = 0;
    const uint8_t* c = m_aPieceCounts;
    const int whiteOfficers = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
    const bool loneQueen = whiteOfficers == 1 && c[PC_WQ] == 1;
    const uint8_t flights = trial_moves::CountBlackKingFlightsKingLifted(*this);
    const int king = BlackKingSquare();
    auto add = [&](uint8_t s) {
        if (!Contains(listed, listedCount, s)) ctx->AddExtraWatchedFigure(s);
    };

    // Lone white queen against one free black officer: rooks beside the king.
    if (loneQueen && ctx->m_nUnblockedBlackOfficers == 1 && flights <= 1) {
        // Capped at 16 so that the lookup in the blocked list never reads past its sixteenth
        // entry.
        const uint8_t blockedCount = ctx->m_nBlockedFigureCount < 16 ? ctx->m_nBlockedFigureCount : 16;
        const uint8_t queen = m_aWhitePieceSquares[WPS_QUEEN];
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
                if (!IsOnBoard(f, r) || m_aSquares[SquareOf(f, r)] != BR) continue;
                const uint8_t s = SquareOf(f, r);
                if (Contains(ctx->m_aBlockedFigureSquares, blockedCount, s)) continue;
                // The condition does not depend on s, so either every unblocked rook next to the
                // king is offered or none is. The table entry may name no square, hence the range
                // test.
                if (queen < 64 && HasWhitePieceSafeCheck(queen)) add(s);
            }
    }
    // Lone white queen against a lone black minor piece and pawns.
    if (loneQueen && c[PC_BQ] + c[PC_BR] == 0 && c[PC_BB] + c[PC_BN] == 1 && ctx->m_nUnblockedBlackOfficers == 1 &&
        c[PC_WP] + 2 <= c[PC_BP] && !CanPassedWhitePawnPromoteInTime()) {
        int pawnsNear = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
                if (IsOnBoard(f, r) && IsBlackPawnKind(m_aSquares[SquareOf(f, r)])) ++pawnsNear;
            }
        if (pawnsNear > 1)
            for (uint8_t s = 0; s < 64; ++s) {
                const uint8_t code = m_aSquares[s];
                if (code != BB && code != BN && code != BR && code != BQ) continue;
                if (ctx->IsExtraWatchedFigure(s) || Contains(listed, listedCount, s)) continue;
                // The minor piece is worth watching when it stands more than two king steps away,
                // is unguarded, and has no move to a guarded square.
                if (KingDistance(s, king) > 2 && !IsSquareAttackedByBlack(Fi(s), Ra(s)) &&
                    !CanBlackFigureReachGuardedSquare(s))
                    add(s);
                break;
            }
    }
    // Set before the general fill, so the flag speaks only for figures added by the lone-queen
    // rules.
    if (ctx->m_nExtraWatchedFigureCount > 0 && HasBlackPawnMove()) ctx->m_bExtraWatchedWithPawnMove = 1;

    // Gate by White's officers.
    const int16_t whiteMaterial = int16_t(9 * c[PC_WQ] + 5 * c[PC_WR] + 3 * (c[PC_WB] + c[PC_WN]) + c[PC_WP]);
    // Blocked officers are left out but all pawns count. Queen, two rooks of which one is blocked,
    // and three pawns give 9 + 5 + 3 = 17.
    const int16_t freeBlack = int16_t(9 * (c[PC_BQ] - ctx->m_nBlockedBlackQueens) + 5 * (c[PC_BR] - ctx->m_nBlockedBlackRooks) +
                                      3 * (c[PC_BB] - ctx->m_nBlockedBlackBishops) +
                                      3 * (c[PC_BN] - ctx->m_nBlockedBlackKnights) + c[PC_BP]);
    if (whiteOfficers == 0) {
        if (c[PC_WP] != 1) return;
        uint8_t pawn = 0;
        while (pawn < 64 && m_aSquares[pawn] != WP) ++pawn;
        if (pawn >= 64) return;
        if (IsWhiteToMove() ? !DoesLonePawnPromote(*this, pawn) : !DoesPawnPromoteAfterEveryReply(*this)) return;
    } else if (whiteOfficers == 1) {
        if (c[PC_WQ] != 1 || c[PC_WP] != 0) return;
    } else {
        TSquareList defenders{};
        const int d = ListBlackDefendersOfKingZone(defenders);
        // Two officers are allowed, and a third only if at least five defenders are listed. The
        // next test then demands exactly one queen and at least one rook.
        if (whiteOfficers > (d < 5 ? 2 : 3)) return;
        if (c[PC_WQ] + c[PC_WR] < 2 || c[PC_WQ] != 1) return;
        if (KingDistance(WhiteKingSquare(), king) <= 3) return;
        int pawnsNearFile = 0;
        for (uint8_t s = 0; s < 64; ++s)
            if (m_aSquares[s] == WP && std::abs(FileOf(s) - m_nBlackKingFile) <= 3) ++pawnsNearFile;
        if (pawnsNearFile > 1) return;
        // Integer division rounds the limit down: queen and rook make 14, 70 / 3 gives 23, so
        // Black needs 23 or more in free material.
        if (freeBlack < 5 * whiteMaterial / 3) return;
    }
    if (!IsBlackKingNearOwnAdvancedPawn()) return;
    // With fewer than two white officers Black must have more than double: against a bare queen
    // (9) a free total of 18 still returns, 19 goes on.
    if (whiteOfficers < 2 && freeBlack <= 2 * whiteMaterial) return;

    // Squares a bishop could guard against the king's escape.
    TSquareList escapes{};
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((!df && !dr) || !IsOnBoard(f, r) || m_aSquares[SquareOf(f, r)] != 0) continue;
            // An empty neighbour counts only if the king could go one step further in the same
            // direction, so squares where the board ends behind them are left out.
            if (IsOnBoard(f + df, r + dr)) escapes.Insert(SquareOf(f, r));
        }
    auto bishopSkipped = [&](uint8_t bishop) {
        for (uint8_t i = 0; i < escapes.m_nCount; ++i) {
            const uint8_t u = escapes.m_aSquares[i];
            const int uf = FileOf(u), ur = RankOf(u);
            // Such a square can lie on the edge only when the king stands on that edge and moves
            // along it, which is why the end of the line is sought just along his file or rank.
            if (!IsEdgeCoordinate(uf) && !IsEdgeCoordinate(ur)) continue;
            if (!AreOnDiagonal(u, bishop) || u == bishop || IsPawnBetween(Fi(u), Ra(u), Fi(bishop), Ra(bishop)))
                continue;
            // The line from the king through u to the board's end.
            int end;
            if (uf == m_nBlackKingFile) end = SquareOf(uf, ur > m_nBlackKingRank ? 7 : 0);
            else end = SquareOf(uf > m_nBlackKingFile ? 7 : 0, m_nBlackKingRank);
            // With the king on h5 and h4 empty, the line ends on h1. A bishop on e7 with no pawn
            // on f6 or g5 is skipped, unless a pawn on h3 or h2 shuts the king's line.
            if (end == king || !IsPawnBetween(m_nBlackKingFile, m_nBlackKingRank, Fi(end), Ra(end))) return true;
        }
        return false;
    };
    // Starts from the figures already watched, so both lists together are filled to eight at most.
    // The kinds are taken in the order queen, rook, bishop, knight, which gives the heavier pieces
    // the remaining places.
    int j = ctx->m_nExtraWatchedFigureCount + ctx->m_nWatchedFigureCount;
    for (uint8_t kind : {BQ, BR, BB, BN})
        for (uint8_t s = 0; s < 64 && j < 8; ++s) {
            if (m_aSquares[s] != kind || ctx->IsExtraWatchedFigure(s) || Contains(listed, listedCount, s)) continue;
            if (kind == BB && bishopSkipped(s)) continue;
            ctx->AddExtraWatchedFigure(s);
            ++j;
        }
}
