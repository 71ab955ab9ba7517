// Quicker-mate deepening: before a node searches its full depth it asks
// whether White mates much sooner, running the white node on the same
// position with 1, 3, 5, ... plies. A short mate found early settles the node
// at a fraction of the cost.
#include <algorithm>
#include <cstdlib>

#include "search/quicker_mate.h"

using namespace quicker_mate;

namespace {

// One deepening call: raises the nesting and saves the node counter and the
// deepening move counts; the destructor puts everything back, the position
// included, but for the marks the null-move probe leaves on it (its search
// flag and the black checker byte), which the node filter reads afterwards.
class TDeepeningScope {
public:
    // The snapshot m_entry is taken before the nesting rises and before a search changes the
    // plies, so it holds the caller's position with its real depth. bProofCount is handed on to
    // the node scope, which then also puts the proof counter back.
    explicit TDeepeningScope(TChessboard& b, bool bProofCount = false)
        : m_board(b), m_ctx(*b.m_pContext), m_entry(b), m_nodes(b, bProofCount),
          m_shSavedExtra(m_ctx.m_shDeepeningExtraMoves), m_shSavedCut(m_ctx.m_shDeepeningCutMoves) {
        ++m_ctx.m_nDeepeningNesting;
    }
    ~TDeepeningScope() {
        // The test reads the nesting before it is lowered, so 1 means the outermost deepening is
        // ending. Its counts go to zero, while an inner one hands its caller's counts back.
        if (m_ctx.m_nDeepeningNesting == 1) {
            m_ctx.m_shDeepeningExtraMoves = 0;
            m_ctx.m_shDeepeningCutMoves = 0;
        } else {
            m_ctx.m_shDeepeningExtraMoves = m_shSavedExtra;
            m_ctx.m_shDeepeningCutMoves = m_shSavedCut;
        }
        --m_ctx.m_nDeepeningNesting;
        // Both marks must be read before the assignment from m_entry overwrites them. The flag is
        // then joined by OR, so a mark already set at entry stays and a new one is added.
        const uint16_t probeFlag = m_board.m_shSearchFlags & kSearchFlagPinnedRookProbe;
        const uint8_t blackChecker = m_board.m_nBlackChecker;
        m_board = m_entry;
        m_board.m_shSearchFlags |= probeFlag;
        m_board.m_nBlackChecker = blackChecker;
    }
    // Used when the cap routine answers -1. The destructor still restores the board and the
    // nesting, but the node scope then changes neither of its counters.
    void LeaveNodeCountUntouched() { m_nodes.LeaveUntouched(); }
    TDeepeningScope(const TDeepeningScope&) = delete;
    TDeepeningScope& operator=(const TDeepeningScope&) = delete;

private:
    TChessboard& m_board;
    TSearchContext& m_ctx;
    // A full copy by value, so the restore also brings back the parent pointer, the plies and the
    // heuristic words, whatever exit the search takes.
    const TChessboard m_entry;
    TNodeCountScope m_nodes;
    uint16_t m_shSavedExtra;
    uint16_t m_shSavedCut;
};

// The iterations 1, 3, 5, ... up to the bound c on the position, with the
// null-move probe at most once. The caller holds a TDeepeningScope. Mode 2
// (and 1) searches with the nodes of the Black-defence analysis. ProbeByFlag
// picks what keeps the probe out: the context's no-probe flag, or (the
// ordinary solving's members) any running cut-off test.
template <int Mode, bool ProbeByFlag> bool Deepen(TChessboard& b, int c, int first = 1) {
    TSearchContext& ctx = *b.m_pContext;
    // The real depth is kept apart because each iteration overwrites the board's own ply count
    // with i.
    const int p = b.m_shPliesLeft;

    const int probeMinPlies = (b.m_shSearchFlags & kSearchFlagLongProbeBound) ? 13 : 11;
    bool probeAllowed = b.m_nRootKind < 2 && b.m_nWhiteChecker == kNoSquare && !ctx.m_bZugzwangProbeActive &&
                        p > probeMinPlies && !b.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK);

    // The outermost deepening starts with clean counts and records its depth and board in the
    // context. Inner ones must leave these alone, because their cut moves add to those of the
    // iteration that is running around them.
    if (ctx.m_nDeepeningNesting == 1) {
        ctx.m_shDeepeningCutMoves = 0;
        ctx.m_shDeepeningExtraMoves = 0;
        ctx.m_shDeepeningStartPlies = uint16_t(p);
        ctx.m_pDeepeningOuterBoard = &b;
    }

    // Steps of two keep the parity of the first depth: 1, 3 and 5 plies end on a white move. An
    // even bound such as 12 therefore stops after 11, and a bound of 0 runs nothing and answers no
    // mate.
    for (int i = first; i <= c; i += 2) {
        const bool probeNotBarred = ProbeByFlag ? !ctx.m_bNoNullMoveProbe : ctx.m_nCutOffNesting == 0;
        // The probe waits until the cheap iterations have failed. With p = 31 and c = 13 it comes
        // before i = 11, the first depth not below 31 / 3 = 10. With p = 45 the first test asks
        // for 15, which is out of reach, so it comes before i = 13 through the c - 1 test.
        if (probeAllowed && b.m_bPieceSquaresValid && (i >= p / 3 || i >= c - 1) && probeNotBarred) {
            probeAllowed = false;
            // The probe searches the real depth outside this deepening.
            b.m_shPliesLeft = uint16_t(p);
            // With the nesting lowered, a deepening started inside the probe from the outermost
            // level counts as outermost itself and would zero both counts when it ends. That is
            // why they are kept in locals and written back after the probe.
            const uint16_t cut = ctx.m_shDeepeningCutMoves, extra = ctx.m_shDeepeningExtraMoves;
            --ctx.m_nDeepeningNesting;
            ctx.m_shDeepeningCutMoves = 0;
            ctx.m_shDeepeningExtraMoves = 0;
            uint8_t probe;
            if constexpr (Mode == 0)
                probe = b.ProbePinnedRookNullMove(nullptr);
            else
                probe = b.ProbePinnedRookNullMove<Mode>();
            ++ctx.m_nDeepeningNesting;
            ctx.m_shDeepeningCutMoves = cut;
            ctx.m_shDeepeningExtraMoves = extra;
            // Leaving without restoring the board is fine here because the caller's
            // TDeepeningScope does it and carries the probe's marks over.
            if (probe) return true;
        }

        // The copy is taken after the probe, so the marks the probe left on the board survive the
        // restore at the end of the iteration.
        const TChessboard saved = b;
        // Number of white moves this iteration leaves out compared with the real depth: 21 plies
        // searched with 5 gives (21 - 5) / 2 = 8.
        const uint16_t w = uint16_t((p - i) / 2);
        const bool outermost = ctx.m_nDeepeningNesting == 1;
        if (outermost) {
            ctx.m_shDeepeningCutMoves = w;
            // With c = 13 this is the iteration i = 7. At p = 25 the gap is 18 plies, more than
            // 14, so the extra count becomes 9 and is refreshed to 8, 7 and 6 in the iterations 9,
            // 11 and 13. An even bound or one below 7 never meets this test, and the extra count
            // then stays zero.
            if (i + 6 == c) {
                // Register and precalculated answers may cover the moves this
                // iteration cuts off, from six plies below the bound on.
                const bool materialAllows =
                    !ctx.m_bLoneOfficerExtension || (WhiteOfficers(b) == 1 && BlackOfficers(b) == 0);
                if (materialAllows && p - i > 14 && !(b.m_shSearchFlags & SF_PRECALCULATED_DATA)) {
                    ctx.m_bMateBeyondIteration = 0;
                    ctx.m_shDeepeningExtraMoves = w;
                }
            } else if (i + 6 > c && ctx.m_shDeepeningExtraMoves != 0) {
                // A zero means that the iteration six plies below the bound did not switch the
                // extra moves on, so the later ones must not do so either.
                ctx.m_shDeepeningExtraMoves = w;
            }
        } else {
            // An inner deepening adds its own cut to the one around it: 8 moves cut outside and 2
            // inside make 10 below this point. The extra count grows in step, but only if it is
            // already in use.
            ctx.m_shDeepeningCutMoves = uint16_t(ctx.m_shDeepeningCutMoves + w);
            if (ctx.m_shDeepeningExtraMoves != 0) ctx.m_shDeepeningExtraMoves = uint16_t(ctx.m_shDeepeningExtraMoves + w);
        }

        // A verdict tainted by positions above stays tainted at the shorter depth.
        ctx.m_aStopPly[i] = ctx.m_aStopPly[p];
        // The white node takes its depth from the board, so this assignment is what shortens the
        // search. Restoring the saved copy afterwards brings the real depth back for the next
        // iteration.
        b.m_shPliesLeft = uint16_t(i);
        const uint8_t result = b.FindMateWhite<0, Mode>(true);
        b = saved;

        // An inner deepening takes its share off again before the next i adds a different one. The
        // outermost needs no such step, since it assigns the cut count afresh in each iteration
        // and its scope clears both counts at the end.
        if (!outermost) {
            if (ctx.m_shDeepeningExtraMoves != 0) ctx.m_shDeepeningExtraMoves = uint16_t(ctx.m_shDeepeningExtraMoves - w);
            if (ctx.m_shDeepeningCutMoves != 0) ctx.m_shDeepeningCutMoves = uint16_t(ctx.m_shDeepeningCutMoves - w);
        }
        // Depths rise, so the first success ends the loop and the longer, more expensive
        // iterations are never started.
        if (IsMateResult(result)) return true;
    }
    return false;
}

bool IsCorner(uint8_t square) { return square == 0 || square == 7 || square == 56 || square == 63; }

// Distance of a square from the centre: the smaller of its file and rank values.
int CentreDistance(uint8_t square) {
    // The value is 0 on an edge square and 3 on the four central ones, so a larger result means
    // further from the edge. Square b4 has file value 1 and rank value 3 and gives 1.
    static constexpr int kValue[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    return std::min(kValue[FileOf(square)], kValue[RankOf(square)]);
}

// White's move into position `b` (White to move now) took a black queen.
bool DidWhiteMoveTakeQueen(const TChessboard* b) {
    // The captured piece is gone from `b` itself, so the target square is looked up on the parent
    // board. A null board, a root without parent and a null move all answer no.
    const TChessboard* before = b ? b->m_pParent : nullptr;
    return before && !b->m_move.IsNull() && before->m_aSquares[b->m_move.m_nTo] == BQ;
}

// Some black move of the line from `from` upward (every second position)
// arrived on `square` from a square that held a black pawn.
bool DidBlackPawnArriveOn(const TChessboard* from, uint8_t square) {
    // `from` must be a position that a black move produced; two parents up is then the previous
    // black move. The walk ends at the position without a parent, whose own move is not looked at.
    for (const TChessboard* x = from; x && x->m_pParent; x = x->m_pParent->m_pParent) {
        if (x->m_move.m_nTo == square && !x->m_move.IsNull() && IsBlackPawnKind(x->m_pParent->m_aSquares[x->m_move.m_nFrom]))
            return true;
    }
    return false;
}

// The automatic cap; -1 asks to finish at once with no mate.
int ComputeAutoCap(TChessboard& b) {
    const TSearchContext& ctx = *b.m_pContext;
    const TChessProblem* problem = b.m_pProblem;
    // A depth set on the problem replaces all the rules below, the answer -1 included. It may
    // exceed the plies left, because the callers clamp the result.
    if (problem && problem->m_shLFQMDepth >= 0) return problem->m_shLFQMDepth;

    const int P = b.m_shPliesLeft, R = b.m_shPliesAtRoot;
    const uint32_t sh = b.m_nSpecialHeuristics;
    const uint8_t* counts = b.m_aPieceCounts;
    const int W = WhiteOfficers(b);
    const int whiteQueens = counts[PC_WQ];
    constexpr uint32_t kEdgeRules =
        SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_DONTLETFIGUREUNBLOCK | SH_ASSERTBLACKKINGSURROUNDED;

    int n;
    // The caller's scope is already open, so nesting 1 means this deepening is the outermost. The
    // gain shows near the end: with P = 13 the usual bound is 12 and the last iteration 11, while
    // this branch lets 13 run as well.
    if ((sh & SH_SWEEPINGWHITEROOK) && b.m_nBlackKingRank != 0 && ctx.m_nDeepeningNesting == 1)
        n = std::min(P, 13);
    else
        n = std::min(P - 1, 13);

    {
        const bool loneQueenFar = W == 1 && whiteQueens == 1 &&
                                  KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) > 3 &&
                                  !b.IsWhitePawnNextToBlackKing();
        // Four independent reasons lower the cap to 11, which drops the 13-ply iteration. The last
        // one needs a node more than four plies below the root, no edge rule in force, and White
        // either without a queen or with a lone queen far from the black king.
        if ((b.m_shSearchFlags & SF_NO_REJECTION_STAGE) || sh == 0 || (whiteQueens >= 2 && W >= 3) ||
            (!(sh & kEdgeRules) && P < R - 4 && (whiteQueens == 0 || loneQueenFar)))
            n = std::min(n, 11);
    }

    if (sh & (SH_ZUGZWANG | SH_ONECOLORPLAYPOSSIBLE | SH_SWEEPINGWHITEROOK)) {
        // The halving is not monotonic. A bound of 9 with more than 7 plies left becomes 9 / 2 + 3
        // = 7, while 11 becomes 11 / 2 + 1 = 6, whose last iteration is 5.
        if ((sh & SH_ONECOLORPLAYPOSSIBLE) || (b.m_shSearchFlags & kSearchFlagHalfCap))
            n = (n / 2 + 3 < P && n <= 9) ? n / 2 + 3 : n / 2 + 1;
        if ((sh & SH_ZUGZWANG) &&
            !(sh & (SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE | SH_KEEPKINGONTHEEDGE)))
            n = std::min(n, 11);
    }

    if (b.m_shStateFlags & kStateFlagCapEleven) n = std::min(n, 11);

    // On marked nodes the context's limit applies unless the zugzwang heuristic is set. With it, a
    // node two plies below the root whose last move pair is in the problem's move map gets no
    // deepening at all.
    if (b.m_shStateFlags & STF_ROOT_MARK) {
        if (!(sh & SH_ZUGZWANG))
            n = std::min(n, int(ctx.m_shQuickerMateLimit));
        else if (P == R - 2 && b.IsLastMovePairInProblemMoveMap())
            return -1;
    }

    if (whiteQueens >= 3 && MenOnBoard(b) < 16 && n > 9) n = 9;

    // White has just taken the black queen: the mate may take a little longer.
    const TChessboard* parent = b.m_pParent;
    // `b` has White to move, so its parent is the position White's last move produced. The depth
    // test keeps the longer cap for nodes with plenty of plies left: n = 13 needs P of at least
    // 25.
    if (DidWhiteMoveTakeQueen(parent) && counts[PC_BQ] == 0 && P + 1 >= 2 * n) {
        const uint8_t square = parent->m_move.m_nTo;
        const TChessboard* grandparent = parent->m_pParent;
        const bool testPromotion = (R - P > 2 && grandparent != ctx.m_pRootBoard) ||
                                   (problem && problem->m_bReachedPosition);
        // A queen that a black pawn had just become on this square does not count as a real gain,
        // so the bonus is withheld. The search starts at the grandparent, the position before
        // White's capture, which a black move produced.
        const bool promotedThere = testPromotion && DidBlackPawnArriveOn(grandparent, square);
        if (!promotedThere && (sh & kEdgeRules) && W >= 2 && W <= 3 && whiteQueens > 0) {
            // A cap of 13 becomes 19, and the loop after it brings small cases back to the plies
            // left: n = 6 with P = 11 goes to 12 and then 10. A result above 13 also makes
            // FindQuickerMateAuto skip the last-resort probes.
            n += 6;
            while (n > P) n -= 2;
        }
    }

    // A new queen beside pawns that lock the other officers in.
    if (n <= 13 && parent && parent->m_move.PromotionKind() == PK_QUEEN && counts[PC_WP] > 0) {
        bool pawnOnSeventh = false;
        for (int f = 0; f < 8; ++f) pawnOnSeventh |= b.m_aSquares[SquareOf(f, 6)] == WP;
        // A white pawn still on the seventh rank is required. The loop then counts the officers
        // that pawns shut in, the new queen included if she is one of them.
        if (pawnOnSeventh) {
            int trapped = 0;
            for (int s = 0; s < 64; ++s) {
                const uint8_t sq = uint8_t(s);
                switch (b.m_aSquares[s]) {
                case WB: trapped += b.IsWhiteBishopTrappedByPawns(sq); break;
                case WR: trapped += b.IsWhiteRookTrappedByPawns(sq); break;
                case WQ: trapped += b.IsWhiteQueenTrappedByPawns(sq); break;
                case WN: trapped += b.AreAllNeighbourSquaresPawnBlocked(sq); break;
                default: break;
                }
            }
            // With at most one officer free to act the mate needs more time, so 13 becomes 15.
            // This may pass the plies left, which the callers cut back.
            if (W - trapped <= 1) n += 2;
        }
    }

    constexpr uint32_t kKeepLongCap = SH_SEASNAKE | SH_ASSERTBLACKKINGSURROUNDED | SH_FINDFORCEDMATE |
                                      SH_DONTLETFIGUREUNBLOCK | SH_KEEPKINGWITHINEXTEDGE | SH_KEEPKINGONTHEEDGE;
    // A bound of 13 so close to the full depth saves little: at P = 16 it drops to 11, at P = 18
    // the gap is 5 and it stays. The edge rules behind the six-ply bonus are all in the exempt
    // set, so that bonus is not cut here.
    if (!(sh & kKeepLongCap) && n > 12 && P - n <= 4 && whiteQueens > 0) n -= 2;
    return n;
}

// Last resort: a queen promotion that forces a quick mate.
bool ProbeQueenPromotion(TChessboard& b) {
    const int P = b.m_shPliesLeft;
    // The probe is kept for deep nodes with few white officers but more than seven men on the
    // board; elsewhere it gives up before generating a move.
    if (P < 23 || WhiteOfficers(b) > 2 || MenOnBoard(b) <= 7) return false;
    TChessMove moves[kMaxMoves];
    for (int f = 0; f < 8; ++f) {
        const uint8_t square = SquareOf(f, 6);
        if (b.m_aSquares[square] != WP) continue;
        const uint8_t count = b.GenerateWhitePawnQueenPromotions(moves, square);
        for (uint8_t k = 0; k < count; ++k)
            if (b.DoesWhiteMoveForceQuickMate(moves[k])) return true;
    }
    return false;
}

// Last resort: a lone white queen with the kings in opposition-like contact.
bool ProbeLoneQueen(TChessboard& b) {
    const TSearchContext& ctx = *b.m_pContext;
    const uint8_t* counts = b.m_aPieceCounts;
    const uint8_t blackKing = b.BlackKingSquare();
    if (b.m_shPliesLeft <= 15 || KingDistance(b.WhiteKingSquare(), blackKing) != 2 ||
        b.m_nWhiteChecker != kNoSquare || counts[PC_WQ] != 1 || counts[PC_WR] || counts[PC_WB] || counts[PC_WN])
        return false;

    const int L = b.BlackKingEdgeDistance();
    const int blackOfficers = BlackOfficers(b);
    if (blackOfficers == 0 || (blackOfficers == 1 && counts[PC_BQ] == 0 && counts[PC_BR] == 0)) {
        // u counts the black men next to their own king. Up to one is accepted anywhere but in a
        // corner, two need L to be nonzero, and three need in addition that White has no pawn.
        int u = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = b.m_nBlackKingFile + df, r = b.m_nBlackKingRank + dr;
                if ((df || dr) && IsOnBoard(f, r) && IsBlackPiece(b.m_aSquares[SquareOf(f, r)])) ++u;
            }
        const bool goOn = (u <= 2 && L != 0) || (u <= 1 && !IsCorner(blackKing)) ||
                          (counts[PC_WP] == 0 && L != 0 && u <= 3);
        if (!goOn) return false;
    } else {
        // Against stronger black material the probe goes on only if an officer was mobile at the
        // root, at most one black piece can move now, and a black pawn is running.
        const uint8_t* mobile = ctx.m_aRootMobileBlackOfficerCounts;
        if ((mobile[0] | mobile[1] | mobile[2] | mobile[3]) == 0 || b.CountMobileBlackPieces(false) > 1 ||
            b.FindRunningBlackPawn() == kNoSquare)
            return false;
    }

    const uint8_t between = b.GetSquareBetweenKings();
    // Measured before any move is tried, as the yardstick the king replies below are compared
    // with.
    const uint8_t region = b.MeasureBlackKingRegion();
    TChessMove moves[kMaxMoves];
    uint8_t count = 0;
    for (int s = 0; s < 64; ++s)
        if (IsWhitePiece(b.m_aSquares[s])) count = uint8_t(count + b.GenerateWhitePieceMoves(uint8_t(s), moves + count));

    TChessMove replies[kMaxMoves];
    for (uint8_t k = 0; k < count; ++k) {
        TChessMove move = moves[k];
        // A zero from GetSquareBetweenKings is taken as no square. A queen move onto the square
        // between the kings skips the reply filter and gets a second test further down.
        const bool queenMove = between != 0 && move.m_nTo == between && b.m_aSquares[move.m_nFrom] == WQ;
        TChessboard& child = ChildSlot(b);
        TChessMove played = move;
        if (!child.MakeWhiteMove(played)) continue;
        const uint8_t replyCount = child.GenerateLegalBlackMoves(replies);
        // A move that leaves Black no reply also passes the filter; whether it is mate or
        // stalemate is left to the quick-mate test.
        if (!queenMove && replyCount > 0) {
            // Only king replies that leave the king no more room, or keep it
            // near the edge, make the move worth a search.
            bool kingOnly = true, regionHolds = true, nearEdge = true;
            for (uint8_t j = 0; j < replyCount; ++j) {
                const TChessMove& reply = replies[j];
                if (reply.m_nFrom != child.BlackKingSquare()) {
                    kingOnly = false;
                    break;
                }
                if (regionHolds && child.MeasureBlackKingRegionAfterMove(reply.m_nFrom, reply.m_nTo) > region)
                    regionHolds = false;
                // One reply that reaches the king's present edge value is enough to clear this.
                // With L = 0 any king reply does so, and then the region test alone decides.
                if (CentreDistance(reply.m_nTo) >= L) nearEdge = false;
            }
            if (!kingOnly || (!regionHolds && !nearEdge)) continue;
        }
        if (b.DoesWhiteMoveForceQuickMate(move)) return true;

        if (queenMove && b.m_shPliesLeft > 17) {
            // This is the same stack entry as `child`, built again because the mate test above may
            // have used it. `child` must not be read for the old position after this line.
            TChessboard& again = ChildSlot(b);
            TChessMove replayed = move;
            if (!again.MakeWhiteMove(replayed) || again.m_nBlackChecker == kNoSquare) continue;
            const uint8_t n = again.GenerateLegalBlackMoves(replies);
            // An empty reply list must not pass as proof, so the flag starts from n > 0. After
            // that a single reply without the opposition mate ends the test.
            bool allMated = n > 0;
            for (uint8_t j = 0; j < n && allMated; ++j) {
                TChessboard& reply = ChildSlot(again);
                TChessMove r = replies[j];
                const uint8_t made = reply.MakeBlackMove(r, false);
                if (made == 0) continue;
                if (made == 255 || !reply.HasKingOppositionQuickMate()) allMated = false;
            }
            if (allMated) return true;
        }
    }
    return false;
}

// One of White's last three moves (those that produced the first, third and
// fifth ancestor) took a queen.
bool TookQueenRecently(const TChessboard& b) {
    const TChessboard* x = b.m_pParent;
    for (int k = 0; k < 3 && x; ++k) {
        if (DidWhiteMoveTakeQueen(x)) return true;
        x = x->m_pParent ? x->m_pParent->m_pParent : nullptr;
    }
    return false;
}

// Last resort: a capture after which every reply is mated quickly.
bool ProbeCapture(TChessboard& b) {
    const TSearchContext& ctx = *b.m_pContext;
    const int P = b.m_shPliesLeft;
    if (P <= 17) return false;
    const uint8_t* counts = b.m_aPieceCounts;

    TChessMove moves[kMaxMoves];
    uint8_t count = b.SelectCaptureProbeCandidates(moves);
    if (P > 21) {
        // A lone black queen is added as a target wherever she stands. If Black has none, the
        // piece he has just promoted to is the target, which in that case is an underpromotion.
        if (counts[PC_BQ] == 1) {
            for (int s = 0; s < 64; ++s)
                if (b.m_aSquares[s] == BQ) {
                    count = b.AddCapturesOnSquare(uint8_t(s), count, moves);
                    break;
                }
        } else if (counts[PC_BQ] == 0 && b.m_pParent && b.m_move.PromotionKind() != 0) {
            count = b.AddCapturesOnSquare(b.m_move.m_nTo, count, moves);
        }
    }

    const int W = WhiteOfficers(b);
    const bool h = TookQueenRecently(b);
    bool o = false;
    if (h) {
        // Three officers are treated like two when at least one of them is immobile or tied to
        // stopping a guarded pawn.
        o = W <= 2 || (W == 3 && 3 - int(b.CountImmobileWhiteFigures()) -
                                         int(b.IsWhiteOfficerStoppingGuardedBlackPawn()) <= 2);
    }
    const uint8_t blackKing = b.BlackKingSquare();

    TChessMove replies[kMaxMoves];
    for (uint8_t k = 0; k < count; ++k) {
        const TChessMove candidate = moves[k];
        const uint8_t to = candidate.m_nTo, from = candidate.m_nFrom;

        // This test comes before the capture check, so a quiet candidate can succeed here too. It
        // looks for a move that leaves exactly one legal reply, after which a deepening of up to
        // 15 plies must find the mate.
        if (o && P > 23 &&
            (BlackOfficers(b) > 0 || !IsCorner(blackKing) || b.HasFlightSquareFrom(b.m_nBlackKingFile, b.m_nBlackKingRank))) {
            TChessboard& child = ChildSlot(b);
            TChessMove played = candidate;
            if (child.MakeWhiteMove(played) && child.GenerateLegalBlackMoves(replies) == 1) {
                TChessboard& reply = ChildSlot(child);
                TChessMove r = replies[0];
                if (reply.MakeBlackMove(r, true) == 1 && reply.FindMateIterative<15, 0, true>()) return true;
            }
        }

        // An empty target square rules out quiet moves, and with them en passant captures, whose
        // target square is empty.
        const uint8_t captured = b.m_aSquares[to];
        if (captured == 0) continue;
        TChessboard& child = ChildSlot(b);
        TChessMove played = candidate;
        if (!child.MakeWhiteMove(played)) continue;
        // An officer that can be taken back is dropped, while a pawn that captures and stays a
        // pawn goes on even if Black can recapture.
        if (child.m_aSquares[to] > WP && child.CanBlackRecapture(to)) continue;

        // The same capture stood ready at the root: the root search covers it
        // unless Black could take back there.
        const TChessboard* root = ctx.m_pRootBoard;
        if (root && root->m_aSquares[to] == b.m_aSquares[to] && root->m_aSquares[from] == b.m_aSquares[from] &&
            b.IsSquareUntouchedSinceRoot(to) && b.IsSquareUntouchedSinceRoot(from)) {
            TChessboard rootCopy = *root;
            if (!rootCopy.CanBlackRecapture(to)) continue;
        }

        // e is the number of flight squares the black king may keep for the deeper search: one
        // after a queen was taken or a fresh promotion is captured, otherwise none.
        const int e = (h || (captured == BQ && counts[PC_BQ] == 1) ||
                       (b.m_move.PromotionKind() != 0 && b.m_move.m_nTo == to))
                          ? 1
                          : 0;
        bool deep = false;
        if (P >= 22 && W <= 3) {
            const uint8_t king = child.BlackKingSquare();
            // The king is lifted off the board while his flight squares are counted, so that he
            // does not shield the squares behind him from a line piece. He must be back before
            // Black's replies are generated.
            child.m_aSquares[king] = 0;
            deep = child.CountBlackKingFlightSquares() <= e;
            child.m_aSquares[king] = BK;
        }

        const bool inCheck = child.m_nBlackChecker != kNoSquare;
        const uint8_t replyCount = GenerateBlackReplies(child, replies);
        // No reply at all is mate when Black is in check and stalemate otherwise, so the second
        // case moves on to the next candidate.
        if (replyCount == 0) {
            if (inCheck) return true;
            continue;
        }
        bool anyLegal = false, refuted = false;
        for (uint8_t j = 0; j < replyCount && !refuted; ++j) {
            TChessboard& reply = ChildSlot(child);
            TChessMove r = replies[j];
            const uint8_t made = reply.MakeBlackMove(r, false);
            // The replies are not filtered for legality, so 0 marks one that cannot be played and
            // is passed over. A 255 counts as a refutation of the capture.
            if (made == 0) continue;
            if (made == 255) {
                refuted = true;
                break;
            }
            anyLegal = true;
            // A nearly enclosed king earns the automatic cap, which can exceed 13 and has its own
            // last-resort probes; the other replies get the fixed 13-ply deepening.
            const bool mated = deep ? reply.FindQuickerMateAuto() != 0 : reply.FindMateIterative<13, 0, true>();
            if (!mated) refuted = true;
        }
        if (refuted) continue;
        // If each generated reply proved illegal, the check decides: in check it is mate,
        // otherwise stalemate, and the loop goes on.
        if (anyLegal || inCheck) return true;
    }
    return false;
}

} // namespace

template <int Cap, int Mode, bool ProbeByFlag> bool TChessboard::FindMateIterative() {
    static_assert(Mode == 0 || Mode == 2, "ordinary solving or below the Black-defence root");
    static_assert(Mode == 0 || ProbeByFlag, "the Black-defence analysis has only the flag rule");
    TDeepeningScope scope(*this, Mode != 0);
    // In mode 2 this bound holds only while the problem limits the quicker mate. Otherwise Cap is
    // ignored: 15 plies left give 13, 1 stays 1, and 2 gives 0, so that no iteration runs.
    int c = std::min<int>(Cap, m_shPliesLeft);
    // Without the limit the analysis tries every shorter depth.
    if (Mode == 2 && !(m_pProblem && m_pProblem->m_bLimitQuickerMate))
        c = m_shPliesLeft == 1 ? 1 : m_shPliesLeft - 2;
    return Deepen<Mode, ProbeByFlag>(*this, c);
}

template <int Cap> bool FindMateSingleDepth(TChessboard& position) {
    TDeepeningScope scope(position);
    const int c = std::min<int>(Cap, position.m_shPliesLeft);
    if (c < 1) return false;
    // Only the deepest iteration: the shallower ones cost more than they save
    // for a yes/no threat test.
    return Deepen<0, false>(position, c, c);
}

template bool FindMateSingleDepth<9>(TChessboard& position);

// The template bodies live in this source file, so other files can link only against the
// combinations listed here. A new cap or mode needs its own line.
template bool TChessboard::FindMateIterative<1, 0>();
template bool TChessboard::FindMateIterative<3, 0>();
template bool TChessboard::FindMateIterative<5, 0>();
template bool TChessboard::FindMateIterative<7, 0>();
template bool TChessboard::FindMateIterative<9, 0>();
template bool TChessboard::FindMateIterative<11, 0>();
template bool TChessboard::FindMateIterative<13, 0>();
template bool TChessboard::FindMateIterative<15, 0>();
template bool TChessboard::FindMateIterative<17, 0>();
template bool TChessboard::FindMateIterative<19, 0>();
template bool TChessboard::FindMateIterative<32767, 0>();
template bool TChessboard::FindMateIterative<1, 0, true>();
template bool TChessboard::FindMateIterative<3, 0, true>();
template bool TChessboard::FindMateIterative<5, 0, true>();
template bool TChessboard::FindMateIterative<7, 0, true>();
template bool TChessboard::FindMateIterative<9, 0, true>();
template bool TChessboard::FindMateIterative<11, 0, true>();
template bool TChessboard::FindMateIterative<13, 0, true>();
template bool TChessboard::FindMateIterative<15, 0, true>();
template bool TChessboard::FindMateIterative<17, 0, true>();
template bool TChessboard::FindMateIterative<1, 2>();
template bool TChessboard::FindMateIterative<3, 2>();
template bool TChessboard::FindMateIterative<5, 2>();
template bool TChessboard::FindMateIterative<7, 2>();
template bool TChessboard::FindMateIterative<9, 2>();
template bool TChessboard::FindMateIterative<11, 2>();
template bool TChessboard::FindMateIterative<13, 2>();
template bool TChessboard::FindMateIterative<15, 2>();
template bool TChessboard::FindMateIterative<17, 2>();

namespace {

// The deepening routine that a ply depth selects; -1 the automatic cap.
template <int Mode, bool ProbeByFlag> uint8_t DispatchQuickerMate(TChessboard& b, uint16_t depth) {
    // Even depths share the routine of the odd depth below them, since White mates on an odd ply:
    // 8 runs the cap 7.
    switch (depth) {
    case 1:
    case 2: return b.FindMateIterative<1, Mode, ProbeByFlag>();
    case 3:
    case 4: return b.FindMateIterative<3, Mode, ProbeByFlag>();
    case 5:
    case 6: return b.FindMateIterative<5, Mode, ProbeByFlag>();
    case 7:
    case 8: return b.FindMateIterative<7, Mode, ProbeByFlag>();
    case 9:
    case 10: return b.FindMateIterative<9, Mode, ProbeByFlag>();
    case 11:
    case 12: return b.FindMateIterative<11, Mode, ProbeByFlag>();
    case 13:
    case 14: return b.FindMateIterative<13, Mode, ProbeByFlag>();
    case 15:
    case 16: return b.FindMateIterative<15, Mode, ProbeByFlag>();
    case 17:
    case 18: return b.FindMateIterative<17, Mode, ProbeByFlag>();
    // The depth is unsigned, so a -1 from the caller arrives as 0xFFFF.
    case 0xFFFF:
        if constexpr (Mode == 0)
            return b.FindQuickerMateAuto();
        else
            return b.FindQuickerMateAuto<Mode>();
    // Depth 0 and depths from 19 up, 0xFFFF aside, search nothing and report no mate.
    default: return 0;
    }
}

} // namespace

bool TChessboard::FindMateIterativeByBound(uint16_t depth) {
    return DispatchQuickerMate<0, true>(*this, depth) != 0;
}

// Differs from FindMateIterativeByBound in letting a running cut-off test keep the null-move probe
// out. With the automatic cap both behave alike, because FindQuickerMateAuto fixes the flag rule
// itself.
bool TChessboard::FindMateIterativeMemberByBound(uint16_t depth) {
    return DispatchQuickerMate<0, false>(*this, depth) != 0;
}

template <int Mode> bool TChessboard::FindMateIterativeByBound(uint16_t depth) {
    static_assert(Mode == 2, "the mode-2 nodes dispatch to the mode-2 deepenings");
    return DispatchQuickerMate<Mode, true>(*this, depth) != 0;
}

template bool TChessboard::FindMateIterativeByBound<2>(uint16_t);

uint8_t TChessboard::FindQuickerMateAuto() {
    TSearchContext& ctx = *m_pContext;
    if (ctx.m_nMiniSearchNesting) return 0;

    int c;
    {
        // The inner block ends this scope before the last-resort probes start. They therefore run
        // on the restored board at the caller's nesting, and this scope does not take their nodes
        // back.
        TDeepeningScope scope(*this);
        const int n = ComputeAutoCap(*this);
        if (n < 0) {
            scope.LeaveNodeCountUntouched();
            return 0;
        }
        // With one ply left the usual cap is 0, so the loop in Deepen does not run and the answer
        // is no mate.
        c = std::max(0, std::min<int>(m_shPliesLeft, n));
        if (Deepen<0, true>(*this, c)) return 1;
    }
    if (c > 13) return 0;

    // Quick mates of known shapes that the capped deepening cannot reach.
    const TChessboard entry = *this;
    bool mate = ProbeQueenPromotion(*this);
    // The two costlier probes need a bound of exactly 13, so any rule that lowers the cap to 11
    // turns them off as well. The board is put back afterwards whether or not a probe succeeded.
    if (!mate && c == 13) mate = ProbeLoneQueen(*this) || ProbeCapture(*this);
    *this = entry;
    return mate ? 1 : 0;
}

// The deepening of the Black-defence analysis: without the limit every depth
// up to two plies below the position's own, else the automatic cap. Its
// nodes do not reach the node counter; mode 2 also gives back the proof
// count, mode 1 leaves it. No last-resort probes.
template <int Mode> uint8_t TChessboard::FindQuickerMateAuto() {
    static_assert(Mode == 1 || Mode == 2, "the ordinary deepening is the non-template member");
    TSearchContext& ctx = *m_pContext;
    if (ctx.m_nMiniSearchNesting) return 0;

    TDeepeningScope scope(*this, Mode == 2);
    // At one ply left this gives -1, which the clamp below turns into 0. Only a -1 from
    // ComputeAutoCap takes the early exit.
    int n = m_shPliesLeft - 2;
    if (m_pProblem && m_pProblem->m_bLimitQuickerMate) {
        n = ComputeAutoCap(*this);
        if (n < 0) {
            scope.LeaveNodeCountUntouched();
            return 0;
        }
    }
    const int c = std::max(0, std::min<int>(m_shPliesLeft, n));
    return Deepen<Mode, true>(*this, c) ? 1 : 0;
}

template uint8_t TChessboard::FindQuickerMateAuto<1>();
template uint8_t TChessboard::FindQuickerMateAuto<2>();
