// Questions the special-heuristic cut-off test asks about the position after
// a black reply: can the queen win a shielding piece, can White unmask a
// line, did White promote lately, does a chain of safe checks mate, and
// which white king steps discover check.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_scans.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

using trial_moves::ChildSlot;

namespace {

// The cross product tests the whole line, not a ray: c may lie on either side of a. For a = (4,0),
// b = (5,1), c = (7,3) both products are 3, so the three squares share a diagonal.
bool AreCollinear(int a, int b, int c) {
    return (FileOf(c) - FileOf(a)) * (RankOf(b) - RankOf(a)) == (RankOf(c) - RankOf(a)) * (FileOf(b) - FileOf(a));
}

// The queen on q takes on x and Black cannot take back.
bool CanQueenTakeWithoutRecapture(TChessboard& b, uint8_t q, uint8_t x) {
    // Rejects targets the queen cannot reach in one move: x must share a line with q and every
    // square between must be empty.
    if (!AreAligned(q, x) || !IsBetweenEmpty(b.m_aSquares, q, x)) return false;
    const uint8_t king = b.WhiteKingSquare();
    // A queen pinned to the white king may still capture along the pin line, so the pin only rules
    // out an x that is not collinear with the king and q.
    if (AreAligned(q, king) && b.IsPinLineToWhiteKing(int8_t(FileOf(q)), int8_t(RankOf(q))) &&
        !AreCollinear(king, q, x))
        return false;
    return !b.CanBlackCaptureWithPieceRemoved(int8_t(FileOf(x)), int8_t(RankOf(x)), q);
}

// With White not in check the candidates are the black pieces that stand first on a ray from the
// black king. With White in check the only candidate is the checking piece, since any other
// capture would leave the check standing.
uint8_t FindQueenWinningCapture(TChessboard& b, const uint8_t* queens, int n) {
    const uint8_t bk = b.BlackKingSquare();
    if (b.m_nWhiteChecker == kNoSquare) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (!df && !dr) continue;
                const uint8_t x = FirstOccupiedSquare(b.m_aSquares, FileOf(bk), RankOf(bk), df, dr);
                // A ray that runs off the board or meets a white piece first offers nothing to
                // win.
                if (x == kNoSquare || !IsBlackPiece(b.m_aSquares[x])) continue;
                for (int i = 0; i < n; ++i)
                    if (CanQueenTakeWithoutRecapture(b, queens[i], x)) return x;
            }
        return kNoSquare;
    }
    // 64 is a marker of its own, distinct from kNoSquare and not a board index, so it has to be
    // ruled out before the checker is used as a square.
    if (b.m_nWhiteChecker == 64) return kNoSquare;
    const uint8_t checker = b.m_nWhiteChecker;
    for (int i = 0; i < n; ++i)
        if (AreAligned(queens[i], bk) && IsBetweenEmpty(b.m_aSquares, queens[i], bk) &&
            CanQueenTakeWithoutRecapture(b, queens[i], checker))
            return checker;
    return kNoSquare;
}

// One white line piece on p aims at s along its own kind of line, and the
// single piece between them is white and can step off the line.
bool CanUnmaskFrom(TChessboard& b, uint8_t p, uint8_t s, bool straight, bool diagonal) {
    if (p == s || !AreAligned(p, s)) return false;
    // A line along a file or rank needs a straight mover, any other aligned line a diagonal one;
    // the queen is passed with both flags set.
    if (AreOnFileOrRank(p, s) ? !straight : !diagonal) return false;
    const int step = LineStep(p, s);
    uint8_t single = kNoSquare;
    // Exactly one piece may stand strictly between p and s. With a rook on 0, s = 56 and a knight
    // on 24, the step is 8 and single becomes 24; a second piece on the way ends the search.
    for (int q = p + step; q != s; q += step) {
        if (!b.m_aSquares[q]) continue;
        if (single != kNoSquare) return false;
        single = uint8_t(q);
    }
    // An empty line is already open, so there is nothing to unmask, and a black blocker is not
    // White's to move.
    if (single == kNoSquare || !IsWhitePiece(b.m_aSquares[single])) return false;
    // The direction is handed over as signs, (0, 1) in the rook example, because a blocker that
    // merely slides along the line would keep it closed.
    return b.HasWhitePieceMoveOffDirection(int8_t(FileOf(single)), int8_t(RankOf(single)),
                                           int8_t(Sign(FileOf(s) - FileOf(p))), int8_t(Sign(RankOf(s) - RankOf(p))));
}

// The mask drops the upper bits of the promotion code, so only the piece kind is compared. A null
// board counts as no promotion, which lets callers walk up the parents freely.
bool IsPromotionToQueen(const TChessboard* p) { return p && (p->m_move.m_nPromotion & 0x1F) == PK_QUEEN; }

// The white line piece a move unmasks onto the black king (not en passant).
uint8_t FindDiscoveredChecker(const TChessboard& b, const TChessMove& m) {
    // Works on the board before the move: the start square must see the black king, and the first
    // piece behind it, seen from the king, must be a white slider of the right kind.
    const int from = m.m_nFrom, king = b.BlackKingSquare();
    if (!AreAligned(from, king) || !IsBetweenEmpty(b.m_aSquares, from, king)) return kNoSquare;
    // A piece that moves along the line through the king and its start square stays on that line
    // and uncovers nothing.
    if (AreAligned(from, m.m_nTo) && AreCollinear(king, from, m.m_nTo)) return kNoSquare;
    // The direction points from the king through the start square and onwards. With the king on
    // 60, a knight on 36 and a rook on 4 it is (0, -1), and the scan from 36 returns 4.
    const int df = Sign(FileOf(from) - FileOf(king)), dr = Sign(RankOf(from) - RankOf(king));
    const uint8_t q = FirstOccupiedSquare(b.m_aSquares, FileOf(from), RankOf(from), df, dr);
    if (q == kNoSquare) return kNoSquare;
    const uint8_t code = b.m_aSquares[q];
    const bool diagonal = df && dr;
    if (diagonal ? IsWhiteDiagonalSlider(code) : IsWhiteStraightSlider(code)) return q;
    return kNoSquare;
}

// A direct check whose checking piece Black can take (by a piece other than
// the king, or by the king on an unguarded square next to it).
bool IsDirectCheckTakeable(TChessboard& b, const TChessMove& m) {
    const int8_t tf = int8_t(FileOf(m.m_nTo)), tr = int8_t(RankOf(m.m_nTo));
    {
        // The mover is lifted so that black lines running through its start square count as well.
        // The inner scope puts it back before the king test below makes its own changes.
        const trial_moves::TLiftedSquare lift(b, m.m_nFrom);
        uint8_t taker;
        if (b.FindUnpinnedBlackAttackerExceptKing(tf, tr, &taker)) return true;
    }
    // Past this point only the king could take, and it reaches only a neighbouring square.
    if (KingDistance(m.m_nTo, b.BlackKingSquare()) != 1) return false;
    const TChessboard saved = b; // the lift below must leave every byte as it was
    b.LiftPiece(m.m_nFrom);
    // The black king is lifted too, because after capturing it no longer shields the target square
    // from a white slider behind its old place.
    b.m_aSquares[b.BlackKingSquare()] = 0;
    uint8_t guard;
    const bool guarded = b.FindWhiteAttacker(tf, tr, &guard) != 0;
    b = saved;
    return !guarded;
}

// How the chain judges Black's replies after a check: every reply against a
// mate in one, or the cut-off test's judge, which lets a king move or the
// capture of the checker escape at once and gives up on a king with more
// than one flight.
enum class TSafeCheckJudge { EveryReply, OnlyReply };

// The chain of safe checks. TopLevel is the form without the mate-in-one
// first test and with the depth capped at 7; deeper levels use the same judge.
template <bool TopLevel, TSafeCheckJudge Judge>
bool HasMateBySafeChecks(TChessboard& b, uint16_t depth) {
    // Deeper levels begin with the mate-in-one test, so a chain that has run out of depth for
    // another check can still succeed here.
    if (!TopLevel && b.HasMateInOne()) return true;
    // Each level spends two plies, one check and one reply. Starting from 7 with enough plies
    // left, the limits run 7, 5, 3, 1, and the last level has only its mate-in-one test.
    const uint16_t d = std::min<uint16_t>(b.m_shPliesLeft, TopLevel ? 7 : depth);
    // Also keeps the unsigned d - 2 further down from wrapping round: with d = 2 the rest is 0,
    // which ends the next level here.
    if (d <= 1) return false;
    // Without a board stack, or past its end, there is no slot to try a move in.
    if (!b.m_pContext || !b.m_pContext->m_aBoardStack || b.m_shPliesLeft >= kBoardStackSize) return false;
    TChessMove checks[kMaxMoves];
    const uint8_t n = b.GenerateWhiteCheckingMoves(checks);
    for (int i = 0; i < n; ++i) {
        const TChessMove m = checks[i];
        const uint8_t code = b.m_aSquares[m.m_nFrom];
        uint8_t unmasked;
        // A pawn that changes file onto an empty square takes en passant. That clears two squares
        // at once, so it needs the finder that considers both.
        if (code == WP && FileOf(m.m_nFrom) != FileOf(m.m_nTo) && !b.m_aSquares[m.m_nTo])
            unmasked = b.FindSliderUnmaskedOnBlackKing(m);
        else
            unmasked = FindDiscoveredChecker(b, m);
        // When a line is opened, the piece behind it gives the check, so its square is tested for
        // capture instead of the mover's. The test runs on the position after the move, since the
        // move itself may open or close black lines.
        if (unmasked != kNoSquare) {
            if (b.IsSquareAttackedByBlackExceptKingAfterMove(int8_t(FileOf(unmasked)), int8_t(RankOf(unmasked)), m))
                continue;
        } else if (IsDirectCheckTakeable(b, m)) {
            continue;
        }
        TChessboard& child = ChildSlot(b);
        TChessMove played = m;
        if (!child.MakeWhiteMove(played)) continue;
        TChessMove escape{};
        const uint8_t verdict = Judge == TSafeCheckJudge::EveryReply
                                    ? child.ClassifyBlackRepliesAgainstMateInOne(&escape)
                                    : child.FindOnlyBlackReplyAgainstMateInOne(&escape, -1);
        // 2 means no reply avoids the mate, 1 that exactly one does and stands in escape, and 0
        // that this check proves nothing.
        if (verdict == 2) return true;
        // An escape that lands on the checking move's target square takes the piece that just
        // moved, and such a check does not count as safe.
        if (verdict == 0 || escape.m_nTo == m.m_nTo) continue;
        TChessboard& grandchild = ChildSlot(child);
        if (grandchild.MakeBlackMove(escape, false) != 1) continue;
        const uint16_t rest = uint16_t(d - 2);
        if constexpr (Judge == TSafeCheckJudge::EveryReply) {
            if (grandchild.HasWhiteMateBySafeChecksWithin(rest)) return true;
        } else if (HasMateBySafeChecks<false, Judge>(grandchild, rest)) {
            return true;
        }
    }
    return false;
}

// The white line piece a move uncovers onto the black king: for a pawn
// taking en passant the one behind the taken pawn's square, else the one
// behind the start square.
uint8_t UnmaskedSlider(const TChessboard& b, const TChessMove& m) {
    // Must be asked before the move is played, because en passant is recognised by the pawn's
    // start square and the still empty target square.
    if (b.m_aSquares[m.m_nFrom] == WP && FileOf(m.m_nFrom) != FileOf(m.m_nTo) && !b.m_aSquares[m.m_nTo])
        return b.FindSliderUnmaskedOnBlackKing(m);
    return FindDiscoveredChecker(b, m);
}

// Mate by a chain of checks that each leave Black at most one escape. The
// full form tries a check Black could answer by taking the checker only as
// a capture with a spare queen against a king with at most one flight, and
// skips an escape that takes a check it does not sacrifice. The top level
// leaves out the mate-in-one test (a mate in one is found as a check with
// no escape).
template <bool Simple, bool TopLevel = false>
bool IsMateByChecksWithOneEscape(TChessboard& b, uint16_t bound) {
    // Both ends of the range matter: a board with no plies left cannot try a move, and a count at
    // or above kBoardStackSize has no slot on the stack.
    if (!b.m_pContext || b.m_shPliesLeft == 0 || b.m_shPliesLeft >= kBoardStackSize) return false;
    if (!TopLevel && b.HasMateInOne()) return true;
    const uint16_t m = std::min<uint16_t>(b.m_shPliesLeft, bound);
    // At least two plies are needed for a check and its reply, and m - 2 below relies on this to
    // stay non-negative.
    if (m <= 1) return false;
    TChessMove checks[kMaxMoves];
    const uint8_t n = b.GenerateWhiteCheckingMoves(checks);
    for (int i = 0; i < n; ++i) {
        const TChessMove c = checks[i];
        bool sacrifice = false;
        if constexpr (!Simple) {
            // The capture test is applied to the piece that really gives check, the uncovered
            // slider if there is one and otherwise the moved piece.
            const uint8_t u = UnmaskedSlider(b, c);
            const bool takeable =
                u != kNoSquare ? b.IsSquareAttackedByBlackExceptKingAfterMove(int8_t(FileOf(u)), int8_t(RankOf(u)), c)
                               : IsDirectCheckTakeable(b, c);
            if (takeable) {
                // With one queen on the board, a queen check that can be taken is dropped, while a
                // rook check may pass. With two queens, either of them may be offered.
                const bool onlyQueen = b.m_aSquares[c.m_nFrom] == WQ && b.m_aPieceCounts[PC_WQ] == 1;
                if (b.m_aPieceCounts[PC_WQ] == 0 || b.m_aSquares[c.m_nTo] == 0 || onlyQueen ||
                    trial_moves::CountBlackKingFlightsKingLifted(b) > 1)
                    continue;
                // Remembered for the reply stage, where taking the offered piece is the expected
                // answer and must not end this line.
                sacrifice = true;
            }
        }
        TChessboard& child = ChildSlot(b);
        TChessMove played = c;
        if (!child.MakeWhiteMove(played)) continue;
        TChessMove escape{};
        const uint8_t verdict = child.FindOnlyBlackReplyAgainstMateInOne(&escape, -1);
        if (verdict == 2) return true;
        // Anything but a single escape ends this check: the chain follows one forced line and
        // never branches over several black replies.
        if (verdict != 1) continue;
        if (!Simple && escape.m_nTo == c.m_nTo && !sacrifice) continue;
        TChessboard& grandchild = ChildSlot(child);
        if (grandchild.MakeBlackMove(escape, false) != 1) continue;
        const uint16_t rest = uint16_t(m - 2);
        // The recursion keeps the chosen form and enters through the member functions, which
        // include the mate-in-one test the top level leaves out.
        if (Simple ? grandchild.IsMateByChecksWithSingleEscapeSimple(rest)
                   : grandchild.IsMateByChecksWithSingleEscape(rest))
            return true;
    }
    return false;
}

} // namespace

uint8_t TChessboard::FindWhiteQueenWinningCapture() {
    // The count is tested first because the queen's entry in the piece list is only read when
    // White has a queen.
    if (!m_aPieceCounts[PC_WQ]) return kNoSquare;
    const uint8_t queen = m_aWhitePieceSquares[WPS_QUEEN];
    return FindQueenWinningCapture(*this, &queen, 1);
}

// Finds the queens on the board itself instead of in the piece list, so promoted ones are
// included. Nine is the most a side can have in a legal game, and the loop condition keeps the
// index inside the array.
uint8_t TChessboard::FindWhiteQueenWinningCaptureScanning() {
    uint8_t queens[10];
    int n = 0;
    for (uint8_t s = 0; s < 64 && n < 10; ++s)
        if (m_aSquares[s] == WQ) queens[n++] = s;
    if (!n) return kNoSquare;
    return FindQueenWinningCapture(*this, queens, n);
}

bool TChessboard::CanWhiteUnmaskLineOnSquare(uint8_t square) {
    // The piece list is a shortcut, used only while it is marked valid; it supplies at most two
    // bishops, two rooks and one queen. Otherwise the whole board is scanned.
    if (m_bPieceSquaresValid) {
        for (int i = 0; i < m_aPieceCounts[PC_WB] && i < 2; ++i)
            if (CanUnmaskFrom(*this, m_aWhitePieceSquares[WPS_BISHOP1 + i], square, false, true)) return true;
        for (int i = 0; i < m_aPieceCounts[PC_WR] && i < 2; ++i)
            if (CanUnmaskFrom(*this, m_aWhitePieceSquares[WPS_ROOK1 + i], square, true, false)) return true;
        return m_aPieceCounts[PC_WQ] && CanUnmaskFrom(*this, m_aWhitePieceSquares[WPS_QUEEN], square, true, true);
    }
    for (uint8_t p = 0; p < 64; ++p) {
        const uint8_t code = m_aSquares[p];
        // Keeps white pieces that have a rook or bishop bit. The same two bits then decide which
        // kinds of line the piece may use.
        if (!IsWhitePiece(code) || !(code & (PK_ROOK | PK_BISHOP)) || code == WN) continue;
        if (CanUnmaskFrom(*this, p, square, (code & PK_ROOK) != 0, (code & PK_BISHOP) != 0)) return true;
    }
    return false;
}

bool TChessboard::HasWhiteRecentQueenPromotion(uint8_t whiteMoves) const {
    // Needs a context as soon as White has a queen. If the context says White can force a
    // promotion, the answer is no before any earlier move is looked at.
    if (!m_aPieceCounts[PC_WQ] || m_pContext->m_bWhiteCanForcePromotion) return false;
    // Expects a position reached by a black move, so the parent holds White's last move.
    const TChessboard* p = m_pParent;
    for (int i = 0; i < whiteMoves && p; ++i) {
        if (IsPromotionToQueen(p)) return true;
        // Two plies up is White's previous move. With whiteMoves = 2 the boards one and three
        // levels above this one are examined; a missing parent ends the walk.
        p = p->m_pParent ? p->m_pParent->m_pParent : nullptr;
    }
    return false;
}

bool TChessboard::HasWhiteForcingCheckSequence(uint8_t plies) {
    return HasMateBySafeChecks<true, TSafeCheckJudge::EveryReply>(*this, plies);
}

bool TChessboard::HasWhiteMateBySafeChecksWithin(uint16_t depth) {
    return HasMateBySafeChecks<false, TSafeCheckJudge::EveryReply>(*this, depth);
}

// Runs the whole safe-check chain with the stricter judge. Checks on any square are tried, and
// those whose checking piece Black can take are skipped.
bool TChessboard::HasCheckingSacrificeNextToBlackKing() {
    return HasMateBySafeChecks<true, TSafeCheckJudge::OnlyReply>(*this, 7);
}

bool TChessboard::HasForcedMateBySafeChecks(uint16_t depth) {
    return HasMateBySafeChecks<false, TSafeCheckJudge::OnlyReply>(*this, depth);
}

// Serves as an iterator: kNoSquare starts at square 0, and passing the last result continues
// behind it. After 63 the loop does not run and kNoSquare reports the end.
uint8_t TChessboard::FindNextBlackOfficerSquare(uint8_t square) const {
    // By exact code: a marked black pawn is no plain pawn here.
    for (int s = square == kNoSquare ? 0 : square + 1; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if ((code & BLACK) && code != BK && code != BP) return uint8_t(s);
    }
    return kNoSquare;
}

// Handles only a diagonal line, with the white king alone between the black king and a white
// diagonal slider. At most six squares are written to out, as two of the eight steps stay on the
// diagonal.
uint8_t TChessboard::ListWhiteKingDiscoveringSteps(uint8_t* out) {
    const uint8_t wk = WhiteKingSquare(), bk = BlackKingSquare();
    if (!AreOnDiagonal(wk, bk) || !IsBetweenEmpty(m_aSquares, wk, bk)) return 0;
    // With the black king on (7,7), the white king on (4,4) and a bishop on (1,1), the direction
    // is (-1,-1) and the scan behind the white king finds square 9.
    const int df = Sign(FileOf(wk) - FileOf(bk)), dr = Sign(RankOf(wk) - RankOf(bk));
    const uint8_t behind = FirstOccupiedSquare(m_aSquares, FileOf(wk), RankOf(wk), df, dr);
    if (behind == kNoSquare || !IsWhiteDiagonalSlider(m_aSquares[behind])) return 0;
    uint8_t n = 0;
    // The king leaves the board during the tests; otherwise it would hide squares behind it from a
    // black slider that attacks it.
    m_aSquares[wk] = 0;
    for (const auto& step : kKingStepsClockwise) {
        // Steps towards or away from the black king remain on the diagonal and keep it blocked.
        if ((step[0] == df && step[1] == dr) || (step[0] == -df && step[1] == -dr)) continue;
        const int f = FileOf(wk) + step[0], r = RankOf(wk) + step[1];
        if (!IsOnBoard(f, r) || IsWhitePiece(m_aSquares[SquareOf(f, r)])) continue;
        // A black piece on the square may be taken, provided no black piece guards it.
        if (!IsSquareAttackedByBlack(int8_t(f), int8_t(r))) out[n++] = SquareOf(f, r);
    }
    m_aSquares[wk] = WK;
    return n;
}

uint8_t TChessboard::FindSliderUnmaskedOnBlackKing(const TChessMove& move) const {
    const int from = move.m_nFrom, to = move.m_nTo;
    // The taken pawn stands on the target's file and the start square's rank: from 36 to 43 it is
    // on 35.
    const int captured = SquareOf(FileOf(to), RankOf(from));
    const int king = BlackKingSquare();
    uint8_t sq[64];
    // The method is const and tries several boards, so squares are cleared in a copy. The lambda
    // holds that copy by reference and sees each change.
    std::memcpy(sq, m_aSquares, 64);
    auto beyond = [&](int origin, bool diagonal) -> uint8_t {
        const int df = Sign(FileOf(origin) - FileOf(king)), dr = Sign(RankOf(origin) - RankOf(king));
        const uint8_t q = FirstOccupiedSquare(sq, FileOf(origin), RankOf(origin), df, dr);
        if (q == kNoSquare) return kNoSquare;
        return (diagonal ? IsWhiteDiagonalSlider(sq[q]) : IsWhiteStraightSlider(sq[q])) ? q : kNoSquare;
    };
    // The target square lies on the same file as the taken pawn, so the arriving pawn cannot block
    // this diagonal again.
    if (AreOnDiagonal(captured, king) && IsBetweenEmpty(sq, captured, king)) {
        const uint8_t q = beyond(captured, true);
        if (q != kNoSquare) return q;
    }
    // On the king's own rank both pawns disappear together. With the king on 39, pawns on 36 and
    // 35 and a rook on 32, clearing 36 opens the way to 35, and the scan beyond it finds 32.
    if (RankOf(king) == RankOf(from)) {
        sq[from] = 0;
        if (IsBetweenEmpty(sq, captured, king)) {
            const uint8_t q = beyond(captured, false);
            if (q != kNoSquare) return q;
        }
        // Each trial undoes its change, because the next one needs the other pawn back in place.
        sq[from] = m_aSquares[from];
    }
    if (AreOnFileOrRank(from, king)) {
        sq[captured] = 0;
        if (IsBetweenEmpty(sq, from, king)) {
            const uint8_t q = beyond(from, false);
            if (q != kNoSquare) return q;
        }
        sq[captured] = m_aSquares[captured];
    }
    // Start and target are neighbours on one diagonal. If both are diagonal to the king, the pawn
    // is still on the same line and goes on blocking it.
    if (AreOnDiagonal(from, king) && !AreOnDiagonal(to, king) && IsBetweenEmpty(sq, from, king)) return beyond(from, true);
    return kNoSquare;
}

// Plays the move on the squares alone, asks the question and copies the squares back. Piece lists,
// counts and checker fields keep their values from before the move throughout.
bool TChessboard::IsSquareAttackedByBlackExceptKingAfterMove(int8_t file, int8_t rank, const TChessMove& move) {
    uint8_t saved[64];
    std::memcpy(saved, m_aSquares, 64);
    const uint8_t from = move.m_nFrom, to = move.m_nTo, code = m_aSquares[from];
    m_aSquares[from] = 0;
    // A promotion combines the new kind with the top two bits of the mover's code.
    m_aSquares[to] = (move.m_nPromotion & 0x1F) ? uint8_t((move.m_nPromotion & 0x1F) | (code & 0xC0)) : code;
    // A king that changes file by more than one castles, so the rook moves too: for target 6 the
    // rook goes from 7 to 5. Without this, lines through either rook square would be judged
    // wrongly.
    if ((code & PK_KING) && std::abs(FileOf(to) - FileOf(from)) > 1) {
        // to, rook from, rook to, rook
        static constexpr uint8_t kCastlings[4][4] = {{2, 0, 3, WR}, {6, 7, 5, WR}, {58, 56, 59, BR}, {62, 63, 61, BR}};
        for (const auto& c : kCastlings)
            if (to == c[0]) {
                m_aSquares[c[1]] = 0;
                m_aSquares[c[2]] = c[3];
            }
    }
    // The saved copy is consulted because the target square already holds the pawn by now. An
    // empty target there means en passant, and the taken pawn is removed.
    if ((code & PK_PAWN) && !(code & PK_KING) && FileOf(from) != FileOf(to) && !saved[to])
        m_aSquares[SquareOf(FileOf(to), RankOf(from))] = 0;
    const bool attacked = IsSquareAttackedByBlackExceptKing(file, rank);
    std::memcpy(m_aSquares, saved, 64);
    return attacked;
}

// Returns 2 when every playable reply allows a mate in one or Black is already mated, 1 when
// exactly one reply avoids it, and 0 otherwise. pEscape is meaningful only with 1, since a second
// escape overwrites it before 0 is returned.
uint8_t TChessboard::ClassifyBlackRepliesAgainstMateInOne(TChessMove* pEscape) {
    // No stack slot for the replies: the precondition fails (0).
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft >= kBoardStackSize) return 0;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, replies);
    if (n < 0) return 0;
    bool legal = false;
    int escapes = 0;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(*this);
        TChessMove reply = replies[i];
        const uint8_t result = child.MakeBlackMove(reply, false);
        // 0 means the reply could not be played and is ignored; 255 gives up the whole
        // classification.
        if (result == 0) continue;
        if (result == 255) return 0;
        legal = true;
        if (child.HasMateInOne()) continue;
        *pEscape = replies[i];
        if (++escapes == 2) return 0;
    }
    if (escapes == 1) return 1;
    // Without any playable reply the check decides: in check it is mate, otherwise stalemate,
    // which must not count as a win.
    return (m_nBlackChecker != kNoSquare || legal) ? 2 : 0;
}

bool TChessboard::IsMateByChecksWithSingleEscape(uint16_t bound) { return IsMateByChecksWithOneEscape<false>(*this, bound); }

bool TChessboard::HasCheckingSequenceToMate() { return IsMateByChecksWithOneEscape<false, true>(*this, 7); }

bool TChessboard::IsMateByChecksWithSingleEscapeSimple(uint16_t bound) {
    return IsMateByChecksWithOneEscape<true>(*this, bound);
}

// ---- Safe checks, the single safe check and the check that forces the last
//      moved black piece back ----

namespace {

bool IsGuardedByWhite(const TChessboard& b, uint8_t s) {
    return b.IsSquareAttackedByWhite(int8_t(FileOf(s)), int8_t(RankOf(s)));
}

bool IsNextToBlackKing(const TChessboard& b, uint8_t s) { return KingDistance(b.BlackKingSquare(), s) == 1; }

// A white pawn that has just stepped two squares onto s, which a black pawn
// beside it may take en passant without exposing its own king.
bool CanBlackTakeEnPassant(TChessboard& c, uint8_t s) {
    // Needs the double step to be the last move played. For a pawn on 28 that came from 12, the
    // neighbours 27 and 29 are examined and the capture lands on 20.
    if (c.m_aSquares[s] != WP || RankOf(s) != 3 || c.m_move.m_nTo != s || c.m_move.m_nFrom != s - 16) return false;
    for (int side = -1; side <= 1; side += 2) {
        const int f = FileOf(s) + side;
        if (f < 0 || f > 7 || !IsBlackPawnKind(c.m_aSquares[SquareOf(f, 3)])) continue;
        const TChessMove ep{SquareOf(f, 3), uint8_t(s - 8), 0, 0};
        if (!c.DoesBlackMoveExposeOwnKing(ep)) return true;
    }
    return false;
}

// A check played on the copy: Black cannot simply take the checking piece.
bool IsPlayedCheckSafe(TChessboard& c, uint8_t t, uint8_t slider) {
    // The king could take an unguarded neighbour, even when the moved piece is not the one giving
    // check.
    if (IsNextToBlackKing(c, t) && !IsGuardedByWhite(c, t)) return false;
    const uint8_t checker = c.m_nBlackChecker;
    // With 64 there is no single checker to look up. Only captures by the king are considered, on
    // t above and on the uncovered slider here.
    if (checker == 64) return slider == kNoSquare || !IsNextToBlackKing(c, slider) || IsGuardedByWhite(c, slider);
    if (checker >= 64) return false;
    if (IsNextToBlackKing(c, checker) && !IsGuardedByWhite(c, checker)) return false;
    uint8_t taker;
    if (c.FindUnpinnedBlackAttackerExceptKing(int8_t(FileOf(checker)), int8_t(RankOf(checker)), &taker)) return false;
    // Tested separately because an en passant capture lands behind the pawn and not on the
    // checker's own square.
    return !CanBlackTakeEnPassant(c, checker);
}

// The piece arriving on `to` (the promoted one for a promotion) checks the
// black king from there, judged on the board before the move.
bool ChecksFrom(const TChessboard& b, const TChessMove& m) {
    const uint8_t to = m.m_nTo, king = b.BlackKingSquare();
    const uint8_t kind = m.PromotionKind() ? m.PromotionKind() : uint8_t(b.m_aSquares[m.m_nFrom] & 0x1F);
    const int df = std::abs(FileOf(king) - FileOf(to)), dr = RankOf(king) - RankOf(to);
    switch (kind) {
    // A white pawn attacks one rank up on the two neighbouring files, so the king must be exactly
    // there.
    case PK_PAWN: return dr == 1 && df == 1;
    // The product is 2 only for distances 1 and 2, in either order.
    case PK_KNIGHT: return df * std::abs(dr) == 2;
    case PK_BISHOP: return AreOnDiagonal(to, king) && IsBetweenEmpty(b.m_aSquares, to, king);
    case PK_ROOK: return AreOnFileOrRank(to, king) && IsBetweenEmpty(b.m_aSquares, to, king);
    case PK_QUEEN: return AreAligned(to, king) && IsBetweenEmpty(b.m_aSquares, to, king);
    default: return false;
    }
}

} // namespace

// Stops at two, which is enough to tell a single safe check from several; out therefore needs room
// for two moves. Without check it filters the checking moves, under check it filters the evasions.
uint8_t TChessboard::CollectSafeWhiteChecksUpToTwo(TChessMove* out) {
    if (!m_pContext || m_shPliesLeft == 0 || m_shPliesLeft >= kBoardStackSize) return 0;
    TChessMove moves[kMaxMoves];
    uint8_t found = 0;
    if (m_nWhiteChecker == kNoSquare) {
        const uint8_t n = GenerateWhiteCheckingMoves(moves);
        for (uint8_t i = 0; i < n && found < 2; ++i) {
            const TChessMove m = moves[i];
            const uint8_t f = m.m_nFrom, t = m.m_nTo, code = m_aSquares[f];
            const uint8_t slider = UnmaskedSlider(*this, m);
            const bool castling = (code & 0x1F) == PK_KING && std::abs(FileOf(t) - FileOf(f)) == 2;
            // Discovered checks, castling and en passant change more than one line or piece, so
            // they are played on the child board and judged there. Other checks are judged on this
            // board without a trial.
            if (slider != kNoSquare || castling || (code == WP && m_aSquares[t] == 0)) {
                TChessboard& child = ChildSlot(*this);
                TChessMove played = m;
                if (!child.MakeWhiteMove(played) || !IsPlayedCheckSafe(child, t, slider)) continue;
            } else {
                // A pinned piece may move only along its pin. Equal steps from the king to start
                // and target keep it on the same side of the king as well as on the same line.
                if (AreAligned(f, WhiteKingSquare()) && IsPinLineToWhiteKing(int8_t(FileOf(f)), int8_t(RankOf(f))) &&
                    !(AreAligned(t, WhiteKingSquare()) && AreAligned(f, t) &&
                      LineStep(WhiteKingSquare(), f) == LineStep(WhiteKingSquare(), t)))
                    continue;
                if (CanBlackCaptureWithPieceRemoved(int8_t(FileOf(t)), int8_t(RankOf(t)), f)) continue;
            }
            out[found++] = m;
        }
        return found;
    }
    const uint8_t n = GenerateWhiteCheckEvasions(moves);
    for (uint8_t i = 0; i < n && found < 2; ++i) {
        const TChessMove m = moves[i];
        const uint8_t f = m.m_nFrom, t = m.m_nTo, code = m_aSquares[f];
        const bool enPassant = code == WP && FileOf(f) != FileOf(t) && m_aSquares[t] == 0;
        const bool discovers = enPassant ? DoesWhiteMoveDiscoverCheck(m) : FindDiscoveredChecker(*this, m) != kNoSquare;
        if (discovers) {
            TChessboard& child = ChildSlot(*this);
            TChessMove played = m;
            if (!child.MakeWhiteMove(played)) continue;
            if (IsNextToBlackKing(child, t) && !IsGuardedByWhite(child, t)) continue;
        } else {
            // A king never gives check itself, so its move counts only when it uncovers a slider.
            if ((code & 0x1F) == PK_KING) continue;
            if (CanBlackCaptureWithPieceRemoved(int8_t(FileOf(t)), int8_t(RankOf(t)), f)) continue;
            // Evasions are generated to answer the check on White, so whether they also check
            // Black has to be established here.
            if (!ChecksFrom(*this, m)) continue;
        }
        out[found++] = m;
    }
    return found;
}

bool TChessboard::FindSingleSafeCheckWithOneDefence(TChessMove* out) {
    TChessMove checks[2];
    if (CollectSafeWhiteChecksUpToTwo(checks) != 1) return false;
    TChessboard& child = ChildSlot(*this);
    TChessMove played = checks[0];
    if (!child.MakeWhiteMove(played)) return false;
    uint8_t c;
    {
        // The black king is lifted while its flights are listed, so squares behind it on the
        // checking line are not mistaken for escapes. It is back when the scope ends, before the
        // defences are counted.
        trial_moves::TLiftedSquare lifted(child, child.BlackKingSquare());
        c = child.ListBlackKingFlightSquares();
    }
    if (c >= 2) return false;
    // The flight is looked up on this board, before the check: a white piece there means the
    // king's only move is a capture, and the check is refused.
    if (c == 1 && IsWhitePiece(m_aSquares[m_pContext->m_aBlackKingFlightSquares[0]])) return false;
    int defences = c;
    const uint8_t checker = child.m_nBlackChecker;
    if (checker < 64 && (child.m_aSquares[checker] & 0x0C) != 0 && IsWhitePiece(child.m_aSquares[checker])) {
        const uint8_t king = child.BlackKingSquare();
        const int step = LineStep(checker, king);
        // Each black piece that can reach a square between checker and king adds a defence to the
        // flight already counted. One flight and one block make 2, which fails; no defence at all
        // passes.
        for (int g = checker + step; g != king && defences <= 1; g += step) {
            uint8_t pairs[64];
            defences += child.ListBlackPiecesReachingSquare(int8_t(FileOf(g)), int8_t(RankOf(g)), pairs);
        }
    }
    if (defences > 1) return false;
    *out = checks[0];
    return true;
}

uint8_t TChessboard::ListBlackInterpositions(uint8_t a, uint8_t b, TChessMove* out) {
    if (a == b || !AreAligned(a, b)) return 0;
    uint8_t n = 0;
    const int step = LineStep(a, b);
    // Both end squares are left out, so captures of the piece on either end are not listed, and
    // neighbouring squares give no moves.
    for (int g = a + step; g != b; g += step) {
        uint8_t pairs[64];
        const uint8_t k = ListBlackPiecesReachingSquare(int8_t(FileOf(g)), int8_t(RankOf(g)), pairs);
        for (uint8_t i = 0; i < k; ++i) {
            // The pairs hold file and rank alternately, so entry i sits at 2 * i and 2 * i + 1.
            const uint8_t from = SquareOf(pairs[2 * i], pairs[2 * i + 1]);
            // A black pawn reaching rank 0 must promote, so one block becomes four moves.
            if (IsBlackPawnKind(m_aSquares[from]) && RankOf(g) == 0) {
                for (uint8_t kind : {PK_QUEEN, PK_ROOK, PK_BISHOP, PK_KNIGHT}) out[n++] = TChessMove{from, uint8_t(g), kind, 0};
            } else {
                out[n++] = TChessMove{from, uint8_t(g), 0, 0};
            }
        }
    }
    return n;
}

// Looks for a check after which each playable reply either takes the last moved black piece back,
// or puts another piece on the square it left and then fails the mate test. The first such check
// is stored in out.
bool TChessboard::FindCheckForcingLastMoveBack(TChessMove* out) {
    // Below two plies every reply to a check is refused, so any check would
    // survive them all and be reported as forcing the move back.
    if (!m_pContext || !m_pParent || m_shPliesLeft < 2 || m_shPliesLeft >= kBoardStackSize) return false;
    const uint8_t lf = m_move.m_nFrom, lt = m_move.m_nTo;
    TChessMove checks[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckingMoves(checks);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(*this);
        TChessMove played = checks[i];
        if (!child.MakeWhiteMove(played)) continue;
        TChessMove replies[2 * kMaxMoves];
        const int count = trial_moves::GenerateBlackMoves(child, replies);
        if (count < 0) continue;
        // Starts as true and is only refuted by replies, so a check that leaves no playable reply
        // is accepted too.
        bool survives = true;
        for (int j = 0; j < count && survives; ++j) {
            TChessboard& reply = ChildSlot(child);
            const uint8_t made = reply.MakeBlackMove(replies[j], false);
            if (made == 0) continue;
            // A reply that ends in 255 refutes the check. Going straight back counts only if it
            // does not repeat a position on the path, and a reply to any square other than lf
            // refutes it at once.
            if (made == 255) survives = false;
            else if (replies[j].m_nFrom == lt && replies[j].m_nTo == lf)
                survives = !reply.IsRepetitionOnPath();
            else if (replies[j].m_nTo != lf || reply.m_shPliesLeft <= 1)
                survives = false;
            else
                survives = reply.HasSpecialHeuristic(SH_SEASNAKE) ? !reply.HasBlackMoveAvoidingQuickMate()
                                                                  : !reply.HasBlackMoveAvoidingMateInOne();
        }
        if (!survives) continue;
        *out = checks[i];
        return true;
    }
    return false;
}
