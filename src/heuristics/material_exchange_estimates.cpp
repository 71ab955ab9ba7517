// Black's immediate captures and promotions as static estimates, and the
// short material search that stands on them.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"

using trial_moves::ChildSlot;

namespace {

// The mask drops the colour and mark bits, so a pawn coded 0x82 and a marked one coded 0xA2 share
// entry 2.
inline int ValueAt(const TChessboard& b, int square) { return g_aPieceValue[b.m_aSquares[square] & 0x1F]; }

// Pawns and the king do not count.
inline bool HasBlackOfficers(const TChessboard& b) {
    return b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BB] + b.m_aPieceCounts[PC_BN] > 0;
}

// Value of the piece a move took on the position before it (en passant: a pawn).
int TakenValue(const TChessboard& before, const TChessMove& m) {
    // This needs the position before the move: afterwards the destination holds the mover. A pawn
    // that changes file onto an empty square can only be capturing en passant.
    const uint8_t code = before.m_aSquares[m.m_nTo];
    if (code) return g_aPieceValue[code & 0x1F];
    const uint8_t mover = before.m_aSquares[m.m_nFrom];
    return ((mover & 0x1F) == PK_PAWN && FileOf(m.m_nFrom) != FileOf(m.m_nTo)) ? 1 : 0;
}

// The pawn given up is subtracted, so this adds to TakenValue when a promotion also captures.
int PromotionGain(const TChessMove& m) {
    const uint8_t kind = m.PromotionKind();
    return kind ? g_aPieceValue[kind] - 1 : 0;
}

} // namespace

// Gives the value of the best single capture, not a sum, and 0 if there is none. Answering a
// check, Black may also take pawns with the king or take a checking pawn; the scan without that
// case looks at bishops, rooks, queens and knights only.
uint8_t TChessboard::GetBlackBestCaptureValue() {
    const uint8_t king = BlackKingSquare();
    const uint8_t checker = m_nBlackChecker;
    // With White to move a set checker byte only narrows which pieces Black
    // could take; the in-check estimate is Black's own.
    if (checker != kNoSquare && !IsWhiteToMove()) {
        int result = 0;
        {
            // The king is lifted so that it does not shield the squares behind it from a checking
            // line. The scope ends before the checker is examined, which puts the king back for
            // the probes that follow.
            trial_moves::TLiftedSquare lift(*this, king);
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int f = FileOf(king) + df, r = RankOf(king) + dr;
                    if ((!df && !dr) || !IsOnBoard(f, r) || !IsWhitePiece(m_aSquares[SquareOf(f, r)])) continue;
                    if (!IsSquareAttackedByWhite(int8_t(f), int8_t(r))) result = std::max(result, ValueAt(*this, SquareOf(f, r)));
                }
        }
        // A value of 64 or more here is a double check, which only a king move can answer, so the
        // king's own captures are the whole result.
        if (checker >= 64) return uint8_t(result);
        const int checkerValue = ValueAt(*this, checker);
        // Any other piece may only take the checker, so nothing better can follow once the king
        // wins as much.
        if (result >= checkerValue) return uint8_t(result);
        const int8_t cf = int8_t(FileOf(checker)), cr = int8_t(RankOf(checker));
        // Asked on the board as it stands: a white line through the king onto
        // the checker would check as well, so this is a double check above.
        const bool takeable = KingDistance(king, checker) == 1 && !IsSquareAttackedByWhite(cf, cr);
        uint8_t taker;
        if (takeable || FindUnpinnedBlackAttackerExceptKing(cf, cr, &taker)) return uint8_t(checkerValue);
        // A pawn that has just advanced two squares may be taken en passant.
        if (m_aSquares[checker] == WP && cr == 3 && m_move.m_nTo == checker && m_move.m_nFrom == checker - 16) {
            // The attacker probe asked about the checker's own square, but an en passant capture
            // lands behind it. After e2-e4 the checker is on 28, the takers may stand on 27 or 29,
            // and they land on 20. The capture clears two squares at once, so exposure of the king
            // is tested on the whole move.
            for (int side = -1; side <= 1; side += 2) {
                const int f = cf + side;
                if (f < 0 || f > 7 || !IsBlackPawnKind(m_aSquares[SquareOf(f, 3)])) continue;
                const TChessMove ep{uint8_t(SquareOf(f, 3)), uint8_t(checker - 8), 0, 0};
                if (!DoesBlackMoveExposeOwnKing(ep)) return uint8_t(checkerValue);
            }
        }
        return uint8_t(result);
    }
    int result = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (code != WB && code != WR && code != WQ && code != WN) continue;
        const int value = ValueAt(*this, s);
        // Only a higher value can change the maximum, so the costly attack probes are skipped for
        // the rest.
        if (value <= result) continue;
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        const bool next = KingDistance(king, s) == 1;
        bool takeable;
        if (checker == kNoSquare || checker == s) {
            uint8_t taker;
            takeable = (next && !IsSquareAttackedByWhite(f, r)) || FindUnpinnedBlackAttackerExceptKing(f, r, &taker);
        } else {
            // Another piece gives the check, so only a king step can take here. The king is lifted
            // and the lines are scanned afresh, since it would otherwise block a line running
            // through its square.
            trial_moves::TLiftedSquare lift(*this, king);
            takeable = next && !IsSquareAttackedByWhiteScanning(f, r);
        }
        if (takeable) result = value;
    }
    return uint8_t(result);
}

// Sets out[0] to 1 when promoting on the target pays, and out[1] to the gain without the value of
// a piece taken there, which the caller adds. Both stay 0 when the pawn is pinned or the move
// leaves a check standing.
void TChessboard::EvaluateBlackPromotionExchange(uint8_t* out, int8_t pawnFile, int8_t pawnRank, int8_t file,
                                                 int8_t rank) {
    out[0] = 0;
    out[1] = 0;
    const uint8_t pawn = SquareOf(pawnFile, pawnRank), target = SquareOf(file, rank);
    if (m_nBlackChecker != kNoSquare && m_nBlackChecker != target) return;
    if (DoesBlackMoveBreakPin(pawn, target)) return;

    const uint8_t code = m_aSquares[pawn];
    // With the pawn off the board, lines through its square reach the target, as they will after
    // the move. Every probe of the exchange must therefore run before the pawn is put back.
    m_aSquares[pawn] = 0;
    uint8_t taker = kNoSquare;
    const int a = FindUnpinnedWhiteAttackerExceptKing(file, rank, &taker) ? 1 : 0;
    const int k = KingDistance(WhiteKingSquare(), target) == 1 ? 1 : 0;
    const bool guarded = IsSquareAttackedByBlack(file, rank);
    uint8_t black[32];
    const uint8_t n = ListUnpinnedBlackAttackersExceptKing(file, rank, black);
    const uint8_t cheapest = FindCheapestListedPiece(n, black);
    const int w = cheapest < 64 ? ValueAt(*this, cheapest) : 0;
    const int u = a ? ValueAt(*this, taker) : 0;
    // The pawn goes back with its own code: writing 0x82 would wipe a
    // blocked-marked pawn's mark (0xA2) from the position.
    m_aSquares[pawn] = code;

    // No white piece can take the queen, and the king is either too far away or kept off by a
    // black guard: the whole gain of 8 stands.
    if (a == 0 && (k == 0 || guarded)) {
        out[0] = 1;
        out[1] = 8;
        return;
    }
    if (a + k == 1) {
        // The white king alone could take an unguarded queen: nothing to win.
        if (a == 1 && (n > 0 || KingDistance(BlackKingSquare(), target) == 1)) {
            // White takes the queen and Black takes back, so Black wins the taker for the pawn: a
            // taker worth 3 gives 3 - 1 = 2.
            out[0] = 1;
            out[1] = uint8_t(u - 1);
        }
        return;
    }
    // Both a white piece and the white king bear on the square, so Black's recapturing piece is
    // lost as well. A taker worth 5 against a recapturer worth 3 leaves 5 - 3 - 1 = 1.
    if (n > 0 && w < u) {
        out[0] = 1;
        out[1] = uint8_t(u - w - 1);
    }
}

// Takes the best promotion of any one pawn, since Black has a single move. Only squares 8 to 15,
// one step from promotion, are looked at.
uint8_t TChessboard::GetBlackPawnPromotionGain() {
    int best = 0;
    uint8_t out[2];
    for (uint8_t s = 8; s < 16; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s])) continue;
        const int8_t f = int8_t(FileOf(s));
        int c = 0;
        for (int side = -1; side <= 1; side += 2) {
            const int tf = f + side;
            // On the promotion rank the square index equals the file, so tf and f serve as squares
            // too.
            if (tf < 0 || tf > 7 || !IsWhitePiece(m_aSquares[tf])) continue;
            EvaluateBlackPromotionExchange(out, f, 1, int8_t(tf), 0);
            // A free promotion that takes a piece worth 3 counts 8 + 3 = 11.
            if (out[0]) c = std::max(c, out[1] + ValueAt(*this, tf));
        }
        // A capture worth 8 or more spares the push, whose unhindered queen counts 8.
        if (m_aSquares[s] == BP && !m_aSquares[f] && c < 8) { // only an unmarked pawn pushes
            EvaluateBlackPromotionExchange(out, f, 1, f, 0);
            if (out[0]) c = std::max(c, int(out[1]));
        }
        best = std::max(best, c);
    }
    return uint8_t(best);
}

// Odd plies are White's and even plies Black's, so the caller must pass a parity that matches the
// side to move. White needs one move that reaches the target; Black's every legal reply must still
// allow it. The balance is White's running gain.
bool TChessboard::CanWhiteWinMaterial(uint8_t plies, int16_t target, int16_t balance) {
    if (!m_pContext || m_shPliesLeft == 0 || plies == 0) return false; // no stack slot below
    TChessMove moves[kMaxMoves];
    if (plies & 1) {
        const int n = trial_moves::GenerateWhiteMoves(*this, moves);
        for (int i = 0; i < n; ++i) {
            // Worked out before the move is made, because TakenValue reads the old board.
            const int gain = balance + TakenValue(*this, moves[i]) + PromotionGain(moves[i]);
            TChessboard& child = ChildSlot(*this);
            TChessMove move = moves[i];
            if (!child.MakeWhiteMove(move)) continue;
            // The win counts only if Black has no officers left and his best immediate capture or
            // promotion still leaves the target met. With target 3, a gain of 5 stands against a
            // threat of 2 but not against one of 3.
            if (gain >= target && !HasBlackOfficers(child) &&
                gain - std::max(child.GetBlackPawnPromotionGain(), child.GetBlackBestCaptureValue()) >= target)
                return true;
            // The stack ends at the position's last ply.
            if (plies > 1 && child.m_shPliesLeft > 0 && child.CanWhiteWinMaterial(uint8_t(plies - 1), target, int16_t(gain)))
                return true;
        }
        return false;
    }
    const int n = trial_moves::GenerateBlackMoves(*this, moves);
    const bool inCheck = m_nBlackChecker != kNoSquare;
    // No moves at all is mate when in check, which counts as won, and stalemate otherwise; a
    // negative count is a failure.
    if (n <= 0) return n == 0 && inCheck;
    bool made = false;
    for (int i = 0; i < n; ++i) {
        const int loss = TakenValue(*this, moves[i]) + PromotionGain(moves[i]);
        TChessboard& child = ChildSlot(*this);
        const uint8_t r = child.MakeBlackMove(moves[i], false);
        if (r == 0) continue;
        if (r == 255) return false;
        made = true;
        if (!child.CanWhiteWinMaterial(uint8_t(plies - 1), target, int16_t(balance - loss))) return false;
    }
    // If every listed reply proved illegal, the same distinction between mate and stalemate
    // applies.
    return made || inCheck;
}

namespace {

// Distance of a file or rank index from the nearer edge: 0, 1, 2, 3, 3, 2, 1, 0.
inline int EdgeDistance(int coordinate) { return coordinate < 4 ? coordinate : 7 - coordinate; }
// Distance to the nearest border: c1 gives min(2, 0) = 0.
inline int SmallerEdgeDistance(int square) { return std::min(EdgeDistance(FileOf(square)), EdgeDistance(RankOf(square))); }
// Small only when both file and rank are near a border, so it measures closeness to a corner: c1
// gives max(2, 0) = 2.
inline int LargerEdgeDistance(int square) { return std::max(EdgeDistance(FileOf(square)), EdgeDistance(RankOf(square))); }

// Value of the white piece a black move takes; a pawn on the 7th rank is
// worth three near the edge.
int TakenWhiteValueNearEdge(const TChessboard& before, const TChessMove& m) {
    const uint8_t code = before.m_aSquares[m.m_nTo];
    if (code == WP && RankOf(m.m_nTo) == 6) return 3;
    return TakenValue(before, m);
}

// Judges the landing square alone, so a king sliding along the border matches as well. A move with
// equal squares is excluded.
bool IsKingStepTowardsEdge(const TChessboard& b, const TChessMove& m, int limit) {
    return b.m_aSquares[m.m_nFrom] == BK && m.m_nFrom != m.m_nTo && SmallerEdgeDistance(m.m_nTo) <= limit;
}

} // namespace

// Follows the same turn-by-parity scheme as CanWhiteWinMaterial, but the move that reaches the
// target must itself gain more than one unit, and black officers may remain. An edge of 2 or more
// also drops some black king moves and opens the leaf test at the last ply.
bool TChessboard::CanWhiteWinMaterialNearEdge(uint8_t plies, int16_t target, int16_t balance, int8_t edge) {
    TChessboard& b = *this;
    if (!b.m_pContext || b.m_shPliesLeft == 0 || plies == 0) return false; // no stack slot below
    TChessMove moves[kMaxMoves];
    if (plies & 1) {
        const int n = trial_moves::GenerateWhiteMoves(b, moves);
        for (int i = 0; i < n; ++i) {
            const uint8_t kind = moves[i].PromotionKind();
            // A promotion is credited with two units less than PromotionGain gives.
            const int gained = TakenValue(b, moves[i]) + (kind ? g_aPieceValue[kind] - 3 : 0);
            const int total = balance + gained;
            TChessboard& child = ChildSlot(b);
            TChessMove move = moves[i];
            if (!child.MakeWhiteMove(move)) continue;
            if (total >= target && gained > 1 &&
                total - std::max(child.GetBlackPawnPromotionGain(), child.GetBlackBestCaptureValue()) >= target)
                return true;
            // The gain search takes an unsigned edge, so a negative one is passed as 0 instead of
            // wrapping to a large value.
            if (plies > 1) {
                // Once two units are won, the node filter's gain search (no
                // minimum gain) goes on.
                const bool deeper =
                    gained > 1
                        ? child.CanWhiteWinMaterialNearEdgeAnyGain(uint8_t(plies - 1), target,
                                                                   int16_t(total),
                                                                   uint8_t(edge < 0 ? 0 : edge))
                        : child.CanWhiteWinMaterialNearEdge(uint8_t(plies - 1), target,
                                                            int16_t(total), edge);
                // At White's last ply a line that has not lost material may still count if the
                // black king is near a corner: with edge 3, both its file and rank must be at most
                // 2 from a border.
                if (deeper) return true;
            } else if (edge >= 2 && LargerEdgeDistance(child.BlackKingSquare()) < edge && total >= 0 &&
                       child.CanWhiteWinMaterialLeaf()) {
                return true;
            }
        }
        return false;
    }
    const int n = trial_moves::GenerateBlackMoves(b, moves);
    const bool inCheck = b.m_nBlackChecker != kNoSquare;
    if (n <= 0) return n == 0 && inCheck;
    bool made = false;
    for (int i = 0; i < n; ++i) {
        // With edge 2 the limit is 0, so king moves landing on the border are passed over; with
        // edge 3 the next ring is too. A skipped move neither refutes the line nor sets made.
        if (edge >= 2 && IsKingStepTowardsEdge(b, moves[i], edge - 2)) continue;
        const int loss = TakenWhiteValueNearEdge(b, moves[i]) + PromotionGain(moves[i]);
        TChessboard& child = ChildSlot(b);
        const uint8_t r = child.MakeBlackMove(moves[i], false);
        if (r == 0) continue;
        if (r == 255) return false;
        made = true;
        if (!child.CanWhiteWinMaterialNearEdge(uint8_t(plies - 1), target, int16_t(balance - loss), edge)) return false;
    }
    return made || inCheck;
}

// Black is to move. Each reply examined must take nothing and leave White a capture that
// CanWhiteTakeBlackOfficerSafely accepts; one exception gives false. When there is no reply to
// examine, the loop falls through to true.
bool TChessboard::CanWhiteWinMaterialLeaf() {
    if (!m_pContext || m_shPliesLeft == 0) return false; // no stack slot below
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, moves);
    if (n < 0) return false;
    const int kingEdge = SmallerEdgeDistance(BlackKingSquare());
    for (int i = 0; i < n; ++i) {
        const TChessMove& m = moves[i];
        // Only king moves strictly nearer the border are passed over; one that keeps its distance
        // is still examined.
        if (m_aSquares[m.m_nFrom] == BK && m.m_nFrom != m.m_nTo && SmallerEdgeDistance(m.m_nTo) < kingEdge) continue;
        // Read before the reply is made, as the taken piece is gone from the child.
        const bool takes = TakenValue(*this, m) != 0;
        TChessboard& child = ChildSlot(*this);
        TChessMove reply = m;
        const uint8_t r = child.MakeBlackMove(reply, false);
        if (r == 0) continue;
        if (r == 255 || takes || !HasBlackOfficers(child) || !child.CanWhiteTakeBlackOfficerSafely()) return false;
    }
    return true;
}

// Looks for one capture after which no other white bishop, rook, queen or knight can be taken.
// White pawns left hanging do not matter.
bool TChessboard::CanWhiteTakeBlackOfficerSafely() {
    const uint8_t mode = m_nMoveRestriction & MR_MODE;
    for (uint8_t s = 0; s < 64; ++s) {
        if (m_aSquares[s] < BB) continue; // exact code: 132 and above
        const int parity = (FileOf(s) + RankOf(s)) & 1;
        // Mode 1 keeps squares whose file and rank add up to an odd number, mode 2 the even ones:
        // a1, with sum 0, is skipped in mode 1.
        if ((mode == 1 && parity == 0) || (mode == 2 && parity == 1)) continue;
        uint8_t capturers[40];
        const uint8_t n =
            ListLegalWhiteCapturers<2>(int8_t(FileOf(s)), int8_t(RankOf(s)), capturers);
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t from = capturers[i];
            // A pawn capturing on the last rank must promote, so the probe is given a queen there.
            const bool promotes = m_aSquares[from] == WP && RankOf(s) == 7;
            const TChessMove capture{from, s, uint8_t(promotes ? PK_QUEEN : 0), 0};
            // The capturer itself may be taken back: only the other white
            // officers must stay out of Black's reach.
            bool exposed = false;
            for (uint8_t t = 0; t < 64 && !exposed; ++t) {
                if (t == s || t == from) continue;
                const uint8_t code = m_aSquares[t];
                if (code == WB || code == WR || code == WQ || code == WN)
                    exposed = CanBlackTakePieceAfterWhiteMove(t, capture);
            }
            if (!exposed) return true;
        }
    }
    return false;
}
