// Board tests only the king-edge rules of the cut-off test ask: safe white
// promotions, a forced mate after Black's only reply, harmless black pawn
// advances, a queen check that wins a piece, and the king's two-step escapes.
#include "heuristics/king_edge_predicates.h"

#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/board_scans.h"
#include "search/reply_tests_b.h"
#include "search/search_context.h"

namespace {

// The plies left double as the index into the board stack, so zero leaves no slot for a child and
// a count of kBoardStackSize or more would point past the array.
bool HasRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft > 0 && b.m_shPliesLeft < kBoardStackSize;
}

// Off the board this gives 0, the code of an empty square, so callers can probe files f - 1 and f
// + 1 of an edge pawn without a test of their own.
uint8_t At(const TChessboard& b, int f, int r) { return IsOnBoard(f, r) ? b.m_aSquares[SquareOf(f, r)] : 0; }

// Black can win a white piece arriving on t (Black not in check).
bool CanBlackWinArrival(const TChessboard& b, int t) {
    // The king is judged apart from the other pieces: it counts as a taker only when it stands
    // next to t and White does not guard t. Any other attacker counts unless it is pinned.
    const int8_t f = int8_t(FileOf(t)), r = int8_t(RankOf(t));
    if (KingDistance(b.BlackKingSquare(), t) <= 1 && !b.IsSquareAttackedByWhite(f, r)) return true;
    uint8_t found = 0;
    return b.FindUnpinnedBlackAttackerExceptKing(f, r, &found) != 0;
}

// A piece on `from` that shares a line with its own king and whose move to
// `to` leaves that line is pinned when a slider of the other side stands
// behind it.
bool IsMovePinned(const TChessboard& b, int from, int to, bool white) {
    const int king = white ? b.WhiteKingSquare() : b.BlackKingSquare();
    if (!AreAligned(from, king) || from == king) return false;
    // A move that stays on the same side of the king along the same line keeps the line closed.
    // With the king on e1, a rook going from e4 to e6 is not pinned, while e4 to a4 goes on to the
    // pin test.
    if (AreAligned(to, king) && LineStep(king, to) == LineStep(king, from)) return false;
    const int8_t f = int8_t(FileOf(from)), r = int8_t(RankOf(from));
    return white ? b.IsPinLineToWhiteKing(f, r) : b.IsPinLineToBlackKing(f, r);
}

// A copy of b with at most `plies` left in b's own stack slot (parent kept),
// or b itself.
TChessboard& Capped(TChessboard& b, uint16_t plies) {
    if (b.m_shPliesLeft <= plies || !HasRoom(b)) return b;
    // The slot is chosen by b's count before that count is lowered. If b already lives in this
    // slot, the copy is b itself and its own count drops, so callers should not rely on the old
    // value afterwards.
    TChessboard& copy = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    copy = b;
    copy.m_shPliesLeft = plies;
    return copy;
}

} // namespace

namespace king_edge {

// Works on b itself by lifting the pawn and putting it back. Each return after a lift must come
// after the pawn is restored, or the caller's position loses it.
bool PassesSafePromotionTest(TChessboard& b, uint8_t s) {
    const int f = FileOf(s);
    if (b.m_aSquares[s] != WP || RankOf(s) != 6) return false;
    const uint8_t pawn = b.m_aSquares[s];
    bool passes = false;
    if (b.m_nWhiteChecker == kNoSquare) {
        // With the pawn gone from s, black lines running through s count when takers of the
        // promotion square are looked for.
        b.m_aSquares[s] = 0;
        const auto pinned = [&](int to) {
            // The pin test is asked with the pawn back on its square, which is then emptied again
            // for the tests that follow.
            b.m_aSquares[s] = pawn;
            const bool p = IsMovePinned(b, s, to, true);
            b.m_aSquares[s] = 0;
            return p;
        };
        const int straight = SquareOf(f, 7);
        if (b.m_aSquares[straight] == 0 && !CanBlackWinArrival(b, straight) && !pinned(straight)) passes = true;
        for (int side = -1; side <= 1 && !passes; side += 2) {
            const int tf = f + side;
            if (!IsOnBoard(tf, 7) || !IsBlackPiece(b.m_aSquares[SquareOf(tf, 7)])) continue;
            const int t = SquareOf(tf, 7);
            if (!CanBlackWinArrival(b, t)) {
                if (!pinned(t)) passes = true;
                continue;
            }
            // A second pawn beside takes back: Black needs two takers.
            const int second = SquareOf(tf + side, 6);
            // For a pawn on d7 capturing on e8, the second pawn is the one on f7. If Black has a
            // single taker of e8, f7 takes back and a promoted piece still stands there.
            if (IsOnBoard(tf + side, 6) && b.m_aSquares[second] == WP &&
                b.CanWhitePawnCaptureOnSquare(int8_t(tf), 7)) {
                // The second pawn is lifted too while the takers are listed, so that an attacker
                // behind it is counted.
                b.m_aSquares[second] = 0;
                uint8_t attackers[64];
                const uint8_t n = b.ListUnpinnedBlackAttackersWithXRays(int8_t(tf), 7, attackers);
                b.m_aSquares[second] = WP;
                if (n < 2) passes = true;
            }
        }
        b.m_aSquares[s] = pawn;
        return passes;
    }
    // In check the only promotion accepted is the capture of the checker itself, which must stand
    // on the last rank on a neighbouring file, such as e8 for a pawn on d7.
    const uint8_t checker = b.m_nWhiteChecker;
    if (checker >= 64 || RankOf(checker) != 7 || std::abs(FileOf(checker) - f) != 1) return false;
    b.m_aSquares[s] = 0;
    passes = !CanBlackWinArrival(b, checker);
    b.m_aSquares[s] = pawn;
    return passes && !IsMovePinned(b, s, checker, true);
}

uint8_t FindSafelyPromotingPawn(TChessboard& b) {
    // Squares 48 to 55 form the rank one step from promotion. If several pawns pass, the one on
    // the lowest square is returned.
    for (int s = 48; s < 56; ++s)
        if (b.m_aSquares[s] == WP && PassesSafePromotionTest(b, uint8_t(s))) return uint8_t(s);
    return kNoSquare;
}

// The answer is 1 or 0, not a number of pawns. For White it looks for a safe promotion now, then
// for a pawn two steps away; for Black it asks whether every reply still leaves White a forced
// promotion.
uint8_t CountAdvancedPawn(TChessboard& b) {
    if (b.IsWhiteToMove()) {
        if (FindSafelyPromotingPawn(b) != kNoSquare) return 1;
        if (b.m_nWhiteChecker != kNoSquare) return b.HasUnstoppableWhitePawn() ? 1 : 0;
        if (b.m_shPliesLeft == 1 || !HasRoom(b)) return 0;
        for (int s = 40; s < 48; ++s) {
            if (b.m_aSquares[s] != WP) continue;
            const int f = FileOf(s);
            // A black king on its back rank beside the pawn's file, say on e8 against a pawn on
            // d6, is shut out when White covers both d7 and d8 and no other black piece attacks
            // them. The pawn is lifted so that its own attacks and its blocking do not count.
            if (b.m_nBlackKingRank == 7 && std::abs(b.m_nBlackKingFile - f) == 1) {
                trial_moves::TLiftedSquare lifted(b, uint8_t(s));
                uint8_t found = 0;
                const bool covered = b.IsSquareAttackedByWhite(int8_t(f), 6) && b.IsSquareAttackedByWhite(int8_t(f), 7);
                const bool free = !b.FindBlackAttackerExceptKing(int8_t(f), 6, &found) &&
                                  !b.FindBlackAttackerExceptKing(int8_t(f), 7, &found);
                b.m_aSquares[s] = WP;
                const bool pinned = IsMovePinned(b, s, s + 8, true);
                b.m_aSquares[s] = 0;
                if (covered && free && !pinned) return 1;
            }
            int targets[3];
            int n = 0;
            // Each target is the promotion square, and the square of the first step is always c -
            // 8. A pawn on d6 (43) gets d8 (59) by way of d7 (51), or e8 (60) by capturing on e7
            // (52), so three entries are enough.
            for (int side = -1; side <= 1; side += 2)
                if (IsOnBoard(f + side, 6) && IsBlackPiece(b.m_aSquares[SquareOf(f + side, 6)]) &&
                    b.m_aSquares[SquareOf(f + side, 7)] == 0)
                    targets[n++] = SquareOf(f + side, 7);
            if (b.m_aSquares[s + 8] == 0 && b.m_aSquares[s + 16] == 0) targets[n++] = s + 16;
            for (int i = 0; i < n; ++i) {
                const int c = targets[i];
                if (b.IsSquareAttackedByBlack(int8_t(FileOf(c - 8)), 6)) continue;
                TChessboard& child = trial_moves::ChildSlot(b);
                TChessMove move = MakeMove(uint8_t(s), uint8_t(c - 8));
                if (!child.MakeWhiteMove(move)) continue;
                const int8_t cf = int8_t(FileOf(c));
                if (!child.IsSquareAttackedByBlack(cf, 7) && !child.CanBlackReachSquareLegally(cf, 7) &&
                    !child.CanBlackMove())
                    return 1;
            }
        }
        return 0;
    }
    // Black to move: every reply leaves White a forced promotion.
    if (!b.m_aPieceCounts[PC_WP] || !HasRoom(b)) return 0;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(b, moves);
    // A negative count means the list is not complete, and a claim about every reply cannot rest
    // on part of them.
    if (n < 0) return 0;
    int played = 0;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(b);
        TChessMove move = moves[i];
        const uint8_t made = child.MakeBlackMove(move, false);
        if (made == 0) continue;
        // One reply that could not be judged (255), or that escapes the promotion, settles the
        // answer as no.
        if (made == 255 || !child.CanWhiteForcePromotion()) return 0;
        ++played;
    }
    // With no legal reply played, as in mate or stalemate, there is no promotion to report.
    return played > 0 ? 1 : 0;
}

} // namespace king_edge

bool TChessboard::CanWhitePromoteWithCheckOrThreat() {
    if (!HasRoom(*this)) return false;
    for (int s = 48; s < 56; ++s) {
        if (m_aSquares[s] != WP || !king_edge::PassesSafePromotionTest(*this, uint8_t(s))) continue;
        const int f = FileOf(s);
        // Straight first, then the captures to the left and to the right.
        for (const int tf : {f, f - 1, f + 1}) {
            if (!IsOnBoard(tf, 7)) continue;
            const uint8_t target = m_aSquares[SquareOf(tf, 7)];
            if (tf == f ? target != 0 : !IsBlackPiece(target)) continue;
            // The pawn's square is treated as empty here, since the pawn leaves it and may open a
            // line to the promotion square.
            if (CanBlackCaptureWithPieceRemoved(int8_t(tf), 7, uint8_t(s))) continue;
            TChessboard& child = trial_moves::ChildSlot(*this);
            TChessMove move = MakeMove(uint8_t(s), SquareOf(tf, 7), PK_QUEEN);
            if (!child.MakeWhiteMove(move)) continue;
            // A quiet promotion counts as a threat if White could mate at once were Black to pass.
            if (child.m_nBlackChecker != kNoSquare || child.HasMateInOneAfterBlackPass()) return true;
        }
    }
    return false;
}

bool TChessboard::IsPromotionSquareUncontestedWithSquareEmptied(int8_t file, int8_t, uint8_t square) {
    trial_moves::TLiftedSquare lifted(*this, square);
    return IsPromotionSquareUncontested(file, 7);
}

bool TChessboard::HasForcedMateAfterOnlyReply() {
    // Three plies are the least that hold the check, the reply and the mating move.
    if (!HasRoom(*this) || m_shPliesLeft < 3) return false;
    TChessMove check;
    if (!FindSingleReplyWhiteMove(&check)) return false;
    TChessboard& q1 = trial_moves::ChildSlot(*this);
    if (!q1.MakeWhiteMove(check)) return false;
    const uint8_t king = q1.BlackKingSquare();
    uint8_t flights;
    {
        // With the king lifted, squares behind it on the checking line count as attacked. A rook
        // on a5 checking a king on e5 also covers f5, which the king would otherwise shade.
        trial_moves::TLiftedSquare lifted(q1, king);
        flights = q1.ListBlackKingFlightSquares();
    }
    TChessMove replies[kMaxMoves];
    uint8_t count;
    if (flights == 0) {
        const uint8_t checker = q1.m_nBlackChecker;
        if (checker >= 64 || (q1.m_aSquares[checker] & 0x0C) == 0 || !IsWhitePiece(q1.m_aSquares[checker])) return false;
        count = q1.ListBlackInterpositions(checker, king, replies);
    } else {
        // The flight list lives in the context and is filled by the call above. Only its first
        // entry is used, which is sound because any count other than one is turned down below.
        replies[0] = MakeMove(king, m_pContext->m_aBlackKingFlightSquares[0]);
        count = flights;
    }
    if (count != 1) return false;
    TChessboard& q2 = trial_moves::ChildSlot(q1);
    const uint8_t made = q2.MakeBlackMove(replies[0], false);
    if (made == 0 || made == 255) return false;
    // Two or more flights after the reply are taken as too much freedom, and the deeper search is
    // not started.
    if (trial_moves::CountBlackKingFlightsKingLifted(q2) >= 2) return false;
    if (q2.m_shPliesLeft <= 1) return q2.HasMateInOne();
    // The cap holds this search to three plies however many are left, which bounds its cost.
    return Capped(q2, 3).ShortMateSearchAfterOnlyReply();
}

bool TChessboard::IsBlackPawnAdvanceExempt() {
    // The move judged is the one that led to this board, so the pawn already stands on its target
    // square and White is to move.
    const int to = m_move.m_nTo, from = m_move.m_nFrom;
    if (!IsBlackPawnKind(m_aSquares[to]) || FileOf(from) != FileOf(to)) return false;
    const int f = FileOf(to), r = RankOf(to);
    // A black pawn on (f +- 1, i + 1) guards (f, i) unless pinned for that capture.
    const auto defended = [&](int i) {
        for (int side = -1; side <= 1; side += 2) {
            const int pf = f + side, pr = i + 1;
            if (IsBlackPawnKind(At(*this, pf, pr)) &&
                !IsMovePinned(*this, SquareOf(pf, pr), SquareOf(f, i), false))
                return true;
        }
        return false;
    };
    bool toStepFour = false;
    // The walk goes from the pawn down to its promotion square. With the pawn on d4 and a white
    // pawn on c2, it stops at d3: if no black pawn guards d3, the advance is harmless; if one
    // does, the king race below is skipped.
    for (int i = r; i >= 0 && !toStepFour; --i) {
        if (i > 0 && (At(*this, f - 1, i - 1) == WP || At(*this, f + 1, i - 1) == WP)) {
            if (!defended(i)) return true;
            toStepFour = true;
            break;
        }
        // The pawn's own square is passed over. Further down, another black pawn blocks the way
        // for good, and a white piece blocks it unless a black pawn guards its square.
        if (i < r) {
            const uint8_t code = m_aSquares[SquareOf(f, i)];
            if (IsBlackPawnKind(code)) return true;
            if (IsWhitePiece(code) && !defended(i)) return true;
        }
    }
    // A pawn on rank index r needs r single steps to promote. White moves first, so a king that
    // arrives in r + 1 moves still takes the new piece; from index 3 that is four moves. The plain
    // distance is checked first because the route search costs more.
    if (!toStepFour && KingDistance(WhiteKingSquare(), SquareOf(f, 0)) <= r + 1) {
        // Rule of the square: the white king catches the pawn.
        uint8_t allowed[64];
        for (int s = 0; s < 64; ++s) {
            const uint8_t code = m_aSquares[s];
            // The king's route may not pass through other white pieces. The black king is left out
            // of the attack test, so squares only it guards stay open.
            allowed[s] = (!IsWhitePiece(code) || code == WK) &&
                         (code == BK || !IsSquareAttackedByBlackExceptKing(int8_t(FileOf(s)), int8_t(RankOf(s))));
        }
        if (GetKingRouteLength(m_nWhiteKingFile, m_nWhiteKingRank, int8_t(f), 0, allowed) <= r + 1) return true;
    }
    // From here on White must be able to reach a square right beside the pawn, or the advance is
    // not exempt, whatever mates there are.
    const bool reachable = (f > 0 && CanWhiteReachSquare(int8_t(f - 1), int8_t(r))) ||
                           (f < 7 && CanWhiteReachSquare(int8_t(f + 1), int8_t(r)));
    if (!reachable) return false;
    if (HasMateInOne()) return true;
    if (m_shPliesLeft <= 1 || !HasRoom(*this) || trial_moves::CountBlackKingFlightsKingLifted(*this) >= 2) return false;
    TChessMove checks[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckingMoves(checks);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (child.MakeWhiteMove(checks[i]) && child.AreAllBlackRepliesMated()) return true;
    }
    return false;
}

bool TChessboard::HasWhiteWonOfficerLeavingBlackBoxed() const {
    if (!m_pParent) return false;
    // The captured piece is read from the parent, because on this board the moved piece already
    // stands on that square.
    const uint8_t taken = m_pParent->m_aSquares[m_move.m_nTo];
    if (!IsBlackPiece(taken) || taken < BB || taken == BK)
        return false; // exact code: 0x84 or higher
    const uint8_t* n = m_aPieceCounts;
    if (n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN] == 0) return true;
    TSquareList queens;
    queens.m_nCount = 0;
    return AreBlackOfficersBoxedIn(queens);
}

bool TChessboard::CanWhiteQueenWinPieceWithCheck(int8_t file, int8_t rank) {
    if (m_aPieceCounts[PC_WQ] != 1 || !HasRoom(*this)) return false;
    // When the cached piece squares are stale, only the queen's entry is refreshed, and the valid
    // flag is left alone. Requiring exactly one queen above makes the first one found the right
    // one.
    if (!m_bPieceSquaresValid) {
        uint8_t found = kNoSquare;
        for (int s = 0; s < 64; ++s)
            if (m_aSquares[s] == WQ) {
                found = uint8_t(s);
                break;
            }
        m_aWhitePieceSquares[WPS_QUEEN] = found;
    }
    const uint8_t q = m_aWhitePieceSquares[WPS_QUEEN];
    if (q >= 64 || m_aSquares[q] != WQ) return false;
    const int x = SquareOf(file, rank), k = BlackKingSquare();
    TChessMove moves[kMaxMoves];
    // The inner call fills the array before the outer one runs, so the same buffer serves as input
    // and output of the filter.
    const uint8_t n = RemoveIllegalWhiteMoves(moves, GenerateWhiteCheckingMoves(moves));
    const auto lineFree = [&](int a, int b2) {
        if (a == b2 || !AreAligned(a, b2)) return false;
        const int step = LineStep(a, b2);
        // Only squares strictly between the ends are tested: from a1 to a4 these are a2 and a3.
        // The loop ends because the two squares are known to be aligned and different.
        for (int g = a + step; g != b2; g += step)
            if (m_aSquares[g] != 0) return false;
        return true;
    };
    uint8_t found = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const TChessMove m = moves[i];
        if (m.m_nFrom != q) continue;
        const int y = m.m_nTo;
        // A check that lands on the target square itself decides the answer at once, for or
        // against, and no later fork is tried.
        if (y == x) {
            TChessboard& child = trial_moves::ChildSlot(*this);
            TChessMove played = m;
            if (!child.MakeWhiteMove(played)) return false;
            if (child.FindUnpinnedBlackAttackerExceptKing(file, rank, &found)) return false;
            // A king next to the target could take the queen, so she then needs a white piece
            // guarding her.
            return KingDistance(k, x) > 1 || child.FindWhiteAttacker(file, rank, &found) != 0;
        }
        // A fork needs open lines from the queen's new square to both the king and the target.
        if (!lineFree(y, k) || !lineFree(y, x)) continue;
        if (IsMovePinned(*this, q, y, true)) continue;
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove played = m;
        if (!child.MakeWhiteMove(played)) continue;
        const int8_t yf = int8_t(FileOf(y)), yr = int8_t(RankOf(y));
        // The checking queen must survive: no unpinned piece may take her, and a king beside her
        // may not either unless White guards the square.
        if (child.FindUnpinnedBlackAttackerExceptKing(yf, yr, &found)) continue;
        if (KingDistance(k, y) <= 1 && !child.FindWhiteAttacker(yf, yr, &found)) continue;
        if (child.FindUnpinnedBlackAttacker(file, rank, &found)) continue;
        // The king moves once before the queen takes. From distance 3 or more it cannot get next
        // to the target; from distance 2, as g8 to e6, it could through f7, so such squares must
        // be covered. An adjacent king fails.
        const int d = KingDistance(k, x);
        if (d > 2 || (d == 2 && AreCommonNeighboursCoveredByWhite(child, file, rank, int8_t(FileOf(k)),
                                                                   int8_t(RankOf(k)))))
            return true;
    }
    return false;
}

uint8_t TChessboard::CountBlackKingTwoStepEscapes(uint8_t) {
    const int k = BlackKingSquare(), kf = FileOf(k), kr = RankOf(k);
    // The king stays lifted for both rings, so it does not hide squares behind it from White's
    // sliders.
    trial_moves::TLiftedSquare lifted(*this, uint8_t(k));
    const auto open = [&](int f, int r) {
        // A white piece does not close a square: the king may take it if nothing guards it.
        return IsOnBoard(f, r) && !IsBlackPiece(m_aSquares[SquareOf(f, r)]) &&
               !IsSquareAttackedByWhite(int8_t(f), int8_t(r));
    };
    // Marks the open squares of the first ring, which serve as the stepping stones for the second.
    bool inS[64] = {};
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && open(kf + df, kr + dr)) inS[SquareOf(kf + df, kr + dr)] = true;
    uint8_t count = 0;
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            // Skips the inner ring and the king's square, leaving the 16 squares exactly two steps
            // away.
            if (std::abs(df) < 2 && std::abs(dr) < 2) continue;
            const int f = kf + df, r = kr + dr;
            if (!open(f, r)) continue;
            TSquareList common;
            ListCommonNeighbourSquares(uint8_t(k), SquareOf(f, r), common);
            for (int i = 0; i < common.m_nCount; ++i)
                if (inS[common.m_aSquares[i]]) {
                    // A square counts once, however many routes lead to it. From e8, e6 is reached
                    // through d7, e7 or f7, and one open square among them is enough.
                    ++count;
                    break;
                }
        }
    return count;
}
