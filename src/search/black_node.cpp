// The Black-to-move node of the mate search: every legal reply must leave a
// position in which White still mates within the plies left. Also the
// heuristics-fallback wrapper around it and the pattern test that decides
// when its callers use the wrapper.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "board/chessboard.h"
#include "board/piece_scans.h"
#include "heuristics/reply_ordering.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/temporary_register.h"
#include "search/black_node_helpers.h"
#include "search/black_node_replies.h"
#include "search/defence_root.h"
#include "search/search_context.h"

namespace {

using namespace black_node;

int ColourOf(uint8_t square) { return (FileOf(square) + RankOf(square)) & 1; }

// One-colour play: with one bishop each, Black's bishop on the other colour
// and out of play, White continues on its bishop's colour without it.
void TryOneColourReduction(const TChessboard& node, TChessboard& child) {
    if (node.m_nRootKind != 1 || !child.HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE)) return;
    if (!child.m_bPieceSquaresValid || (child.m_nMoveRestriction & MR_MODE) != 0) return;
    if (child.m_shPliesLeft == child.m_shPliesAtRoot && !child.m_pProblem->m_bReachedPosition) return;
    if (child.m_shPliesLeft <= 12) return;
    const uint8_t* c = child.m_aPieceCounts;
    if (c[PC_BN] != 0 || c[PC_WR] + c[PC_BR] != 0 || c[PC_WQ] + c[PC_BQ] != 0) return;
    if (c[PC_BB] != 1 || c[PC_WB] != 1 || child.m_nWhiteChecker != kNoSquare) return;

    const uint8_t whiteBishop = child.m_aWhitePieceSquares[WPS_BISHOP1];
    const uint8_t blackBishop = FirstSquareHolding(child, BB);
    if (whiteBishop >= 64 || blackBishop >= 64) return;
    const int colour = ColourOf(whiteBishop);
    if (ColourOf(blackBishop) == colour) return;
    if (child.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) &&
        std::find(child.m_aWatchedFigures, child.m_aWatchedFigures + 8, blackBishop) != child.m_aWatchedFigures + 8)
        return;
    if (c[PC_BP] != 0) {
        TChessMove bishopMoves[32];
        if (child.GenerateBlackBishopMoves(blackBishop, bishopMoves) < 5) return;
    }
    if (!child.IsBlackBishopOutOfPlay(blackBishop)) return;
    if (ColourOf(child.WhiteKingSquare()) != colour) return;
    if (!child.AreAllWhiteKnightsNeededAtBlackKing() || !child.ArePawnsFitForOneColorPlay(colour)) return;
    if (c[PC_WN] != 0) {
        for (int k = 0; k < std::min<int>(c[PC_WN], 2); ++k) {
            const uint8_t knight = child.m_aWhitePieceSquares[WPS_KNIGHT1 + k];
            if (knight >= 64 || ColourOf(knight) != colour) return;
        }
        if (!child.AreWhiteKnightsSoleGuardsNearBlackKing()) return;
    }
    child.m_nMoveRestriction = uint8_t((child.m_nMoveRestriction & ~MR_MODE) | ((colour ^ 1) + 1));
    child.m_nHeuristicStateWord = child.ComputeHeuristicStateWord();
    child.m_aSquares[blackBishop] = 0;
    --child.m_aPieceCounts[PC_BB];
}


} // namespace

// Mode 2: below the Black-defence root, with the light reply ordering, the
// mode-2 deepenings, a white child that does not probe the register at
// entry, and register mates taken only with their recorded search cost.
template <int LogMoves, int Mode> uint8_t TChessboard::FindMateBlack() {
    static_assert(Mode == 0 || Mode == 2, "the Black-defence root has a node of its own");
    // The analysis's black nodes have just probed the child themselves.
    constexpr bool kChildProbes = Mode == 0;
    TSearchContext& ctx = *m_pContext;
    TChessProblem& problem = *m_pProblem;
    const uint16_t p = m_shPliesLeft;
    ++ctx.m_nPassNodes;

    if (!WaitWhilePaused(problem, ctx)) return MR_NO_MATE;

    const bool inCheck = m_nBlackChecker != kNoSquare;
    if (p == 0) return inCheck && !CanBlackEscapeCheck() ? MR_MATE : MR_NO_MATE;

    const bool fullPath = p >= 5 || (p == 4 && (m_nSpecialHeuristics != 0 || CountFlightsKingLifted(*this) <= 3));

    TChessMove replies[kMaxMoves];
    int count = 0;
    uint8_t nextSquare = 0; // light path: where the next batch starts
    bool moreBatches = false;

    if (fullPath) {
        count = GenerateAllBlackReplies(*this, replies);
        if (count < 0) return MR_DOUBTFUL;
        // The pass of one-colour play is appended after the ordering.
        const bool pass = HasOneColourPass(*this);
        if (pass) --count;
        int r;
        if constexpr (Mode == 0)
            r = SortBlackReplies<0, 1, LogMoves>(this, uint8_t(count), replies);
        else
            r = SortBlackRepliesLight<1, LogMoves>(this, uint8_t(count), replies);
        if (r < 0) {
            if (problem.m_nRunState.load(std::memory_order_relaxed) == RS_HAND_OVER &&
                IsStateConfirmed(problem, ctx, RS_HAND_OVER)) {
                // The level of a running small search decides; else this node's own.
                const uint16_t level = (ctx.m_nMiniSearchNesting != 0 && ctx.m_pMiniSearchOuterBoard)
                                           ? ctx.m_pMiniSearchOuterBoard->m_shPliesLeft
                                           : p;
                if (int(level) < int(problem.m_shHandOverMoveNumber)) return MR_NO_MATE;
            }
            if (r <= -3) {
                if (int(p) < ctx.m_aStopPly[p - 1]) {
                    ctx.m_aStopPly[p] = ctx.m_aStopPly[p - 1];
                    return uint8_t(r);
                }
                return MR_DOUBTFUL;
            }
            if (r == -2) {
                if constexpr (LogMoves != 0) LogSearchTreeResult(MR_NO_MATE);
                return MR_NO_MATE;
            }
            if constexpr (LogMoves != 0) LogSearchTreeResult(MR_DOUBTFUL);
            return MR_DOUBTFUL;
        }
        count = std::min(r, kMaxMoves - 1);
        if (p == m_shPliesAtRoot - 1) ProbePinnedRook(*this);
        if (pass) AppendPass(*this, replies, count);
    }

    bool anyLegal = false;
    TChessboard* const child = &ctx.m_aBoardStack[p];
    for (;;) {
        if (!fullPath) count = NextReplyBatch(*this, replies, nextSquare, inCheck, moreBatches);
        ctx.m_aMoveCountByPly[p] = uint8_t(count);
        ctx.m_apMoveListByPly[p] = replies;

        for (int i = 0; i < count; ++i) {
            // Requests of the controlling thread.
            const TPoll poll = PollRunState(problem, ctx, p);
            if (poll == TPoll::Leave || poll == TPoll::Stop) return MR_NO_MATE;
            if (poll == TPoll::HandOver) {
                RequeueLastReply(problem, ctx, replies, count, i, p);
                if (!TakeHandOver(problem, ctx)) return MR_NO_MATE;
            }

            *child = *this;
            child->m_pParent = this;
            const uint8_t made = child->MakeBlackMove(replies[i], fullPath);
            if (made == 0) continue;
            anyLegal = true;
            ctx.m_aMoveIndexByPly[p] = uint8_t(i);
            ctx.m_aSlotByPly[p] = uint8_t(i);
            if constexpr (LogMoves != 0) child->LogSearchTreeMove(replies[i], made != MR_DOUBTFUL);
            if (made == MR_DOUBTFUL) return MR_NO_MATE; // the reply defeats White at once

            if (child->HasSpecialHeuristic(SH_ZUGZWANGTRIANGLES) &&
                !child->MatchesZugzwangTrianglePattern(ctx.m_zugzwangTrianglePattern)) {
                child->m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_ZUGZWANGTRIANGLES);
                child->m_nHeuristicStateWord = child->ComputeHeuristicStateWord();
            }
            if constexpr (Mode == 2) {
                if (m_nRootKind == 1) child->ApplyOneColorReduction();
            } else {
                TryOneColourReduction(*this, *child);
            }

            bool mated = false;
            if (p > 2 && child->m_shPliesAtRoot > 9 && child->IsRegisterKeyEligible()) {
                uint8_t answer;
                {
                    TMoveRestrictionKeyMarker marker(*child);
                    answer = problem.m_tempRegister.Lookup(child->m_shPliesLeft, *child,
                                                           child->m_nSpecialHeuristics,
                                                           child->m_nHeuristicStateWord);
                }
                if (answer == MR_NO_MATE || (answer == MR_DOUBTFUL && m_nRootKind < 2)) {
                    if constexpr (LogMoves != 0) {
                        ctx.m_nCutOffHeuristicBit = answer == MR_NO_MATE ? 0 : -1;
                        child->LogSearchTreeResult(answer);
                    }
                    return answer;
                }
                // Under the analysis a register mate stands in for a search
                // only with the cost that search had.
                const auto creditCost = [&] {
                    if constexpr (Mode == 0)
                        return problem.LookupPositionCostForNodes(child->m_shPliesLeft, *child,
                                                                  child->m_nSpecialHeuristics,
                                                                  child->m_nHeuristicStateWord);
                    else
                        return problem.CreditSearchCost(child->m_shPliesLeft, *child, child->m_nSpecialHeuristics,
                                                        child->m_nHeuristicStateWord);
                };
                if (IsMateResult(answer) &&
                    (!problem.m_bDefenceAnalysis || ctx.m_nDeepeningNesting != 0 || creditCost())) {
                    if constexpr (LogMoves != 0) child->LogSearchTreeText("Mate found (pos.in temp.reg.)");
                    continue;
                }
            }

            if (p > 2 && IsQuickerMate<Mode>(*this, *child)) {
                if constexpr (LogMoves != 0) {
                    if (ctx.m_bMateBeyondIteration)
                        child->LogSearchTreeText("QuickerMate with AdditionalMoves found (with glob.reg./Nalimov lookup)");
                }
                mated = true;
            }

            if (!mated) {
                uint8_t result;
                if (p >= 17 && m_shPliesAtRoot - p <= 6 && ctx.m_bFigureUnblockFallback &&
                    child->AreListedBlackFiguresStillBlocked()) {
                    // First with the blocked figures held, then as the relaxation left it.
                    const TSpecialHeuristics savedSet = child->m_nSpecialHeuristics;
                    const uint32_t savedWord = child->m_nHeuristicStateWord;
                    child->m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
                    child->m_nHeuristicStateWord = child->ComputeHeuristicStateWord();
                    result = child->FindMateWhite<LogMoves, Mode>(kChildProbes);
                    child->m_nSpecialHeuristics = savedSet;
                    child->m_nHeuristicStateWord = savedWord;
                    if (!IsMateResult(result)) {
                        result = child->FindMateWhite<LogMoves, Mode>(kChildProbes);
                        child->m_nSpecialHeuristics = savedSet;
                        child->m_nHeuristicStateWord = savedWord;
                    }
                } else {
                    result = child->FindMateWhite<LogMoves, Mode>(kChildProbes);
                }

                // The child's line: the ordinary node writes it for 0 and 255
                // only, the analysis node after every search that did not mate.
                if constexpr (LogMoves != 0) {
                    if (Mode == 2 ? !IsMateResult(result) : result == MR_NO_MATE || result == MR_DOUBTFUL)
                        child->LogSearchTreeResult(result);
                }
                if (result == MR_NO_MATE) return MR_NO_MATE;
                if (result == MR_NO_VERDICT || result == MR_DOUBTFUL) return result;
                if (!IsMateResult(result)) {
                    // Stopped or tainted below: passed up until the level it depends on.
                    if (ctx.m_aStopPly[p - 1] > int(p)) {
                        ctx.m_aStopPly[p] = ctx.m_aStopPly[p - 1];
                        return result;
                    }
                    return m_nRootKind == 1 ? MR_DOUBTFUL : MR_NO_MATE;
                }
                mated = true;
            }

            // A mate that took a promoted piece also answers the other
            // promotions of the same pawn move; the ordinary node keeps them
            // when they end the batch, the analysis node skips them always.
            if (replies[i].PromotionKind() != 0 && ctx.m_bMateTakesPromotedPiece) {
                ctx.m_bMateTakesPromotedPiece = 0;
                SkipSiblingPromotions(ctx, replies, count, i, p, Mode == 0);
            }
        }

        // After the batch: one more poll, without re-queueing.
        const TPoll poll = PollRunState(problem, ctx, p);
        if (poll == TPoll::Leave || poll == TPoll::Stop) return MR_NO_MATE;
        if (poll == TPoll::HandOver && !TakeHandOver(problem, ctx)) return MR_NO_MATE;
        if (fullPath || !moreBatches) break;
    }
    if (anyLegal) return MR_MATE;
    return inCheck ? MR_MATE : MR_NO_MATE;
}

namespace {

// The first run holds the black king strictly on the edge; when it finds no
// mate the node runs again with the heuristics it came with. Only the
// relaxation wrappers of modes 1 and 2 count their first run as a fallback.
template <int LogMoves, int Mode, bool CountNesting> uint8_t RunWithKingHeldOnEdge(TChessboard& b) {
    TSearchContext& ctx = *b.m_pContext;
    const TSpecialHeuristics savedSet = b.m_nSpecialHeuristics;
    const uint32_t savedWord = b.m_nHeuristicStateWord;
    const uint8_t savedStrict = ctx.m_bStrictKingOnEdge;
    const auto restore = [&] {
        b.m_nSpecialHeuristics = savedSet;
        b.m_nHeuristicStateWord = savedWord;
        ctx.m_bStrictKingOnEdge = savedStrict;
    };

    if constexpr (CountNesting) ++ctx.m_nFallbackNesting;
    b.m_nSpecialHeuristics |= SH_KEEPKINGONTHEEDGE;
    ctx.m_bStrictKingOnEdge = 1;
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    uint8_t result = b.FindMateBlack<LogMoves, Mode>();
    if constexpr (CountNesting) --ctx.m_nFallbackNesting;
    if (!IsMateResult(result)) {
        restore();
        result = b.FindMateBlack<LogMoves, Mode>();
    }
    restore();
    return result;
}

} // namespace

template <int LogMoves, int Mode> uint8_t TChessboard::FindMateBlackFallback() {
    static_assert(Mode == 0);
    return RunWithKingHeldOnEdge<LogMoves, Mode, false>(*this);
}

template <int LogMoves, int Mode> uint8_t TChessboard::FindMateBlackRelaxed() {
    static_assert(Mode == 1 || Mode == 2);
    return RunWithKingHeldOnEdge<LogMoves, Mode, true>(*this);
}

// Called on the position after White's move: the black king has just been
// driven from an inner square and the position changed its type.
bool TChessboard::IsHeuristicsFallbackPosition() {
    if (!m_pContext || !m_pContext->m_bHeuristicsFallback) return false;
    if (!m_pParent || !m_pParent->m_pParent) return false;
    const TChessMove reply = m_pParent->m_move;
    if (reply.m_nTo >= 64 || reply.m_nFrom >= 64 || m_aSquares[reply.m_nTo] != BK) return false;
    const int fromFile = FileOf(reply.m_nFrom), fromRank = RankOf(reply.m_nFrom);
    if (fromFile < 1 || fromFile > 6 || fromRank < 1 || fromRank > 6) return false;

    const uint8_t king = BlackKingSquare();
    const int8_t kingFile = int8_t(FileOf(king)), kingRank = int8_t(RankOf(king));

    // The white king steps back onto the first rank and stops a black pawn.
    const uint8_t whiteTo = m_move.m_nTo, whiteFrom = m_move.m_nFrom;
    if (whiteTo < 56 && whiteFrom < 64 && m_aSquares[whiteTo] == WK && RankOf(whiteTo) == 0 &&
        IsBlackPawnKind(m_aSquares[whiteTo + 8]) && KingDistance(whiteTo, king) == 2 &&
        KingDistance(whiteFrom, king) > 2 && !HasFlightSquareFrom(kingFile, kingRank))
        return true;

    // Minor pieces: the black king pushed onto the edge.
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_WQ] + c[PC_BQ] + c[PC_WR] + c[PC_BR] != 0) return false;
    const uint8_t arrival = reply.m_nTo;
    const int af = FileOf(arrival), ar = RankOf(arrival);
    if (af != 0 && af != 7 && ar != 0 && ar != 7) return false;
    const bool blackBishopOnly = c[PC_BB] == 1 && c[PC_BN] == 0;
    const bool oneColourPlay = c[PC_BB] == 0 && c[PC_BN] == 0 && HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE) &&
                               (m_nMoveRestriction & MR_MODE) != 0;
    if (!blackBishopOnly && !oneColourPlay) return false;
    if (c[PC_WB] > 1 || !m_bPieceSquaresValid) return false;
    if (c[PC_WB] == 1 && c[PC_BB] == 1) {
        const uint8_t whiteBishop = m_aWhitePieceSquares[WPS_BISHOP1];
        const uint8_t blackBishop = FirstSquareHolding(*this, BB);
        if (whiteBishop >= 64 || blackBishop >= 64 || ColourOf(whiteBishop) == ColourOf(blackBishop)) return false;
    }
    return !HasFlightSquareFrom(kingFile, kingRank);
}

template uint8_t TChessboard::FindMateBlack<0, 0>();
template uint8_t TChessboard::FindMateBlack<1, 0>();
template uint8_t TChessboard::FindMateBlackFallback<0, 0>();
template uint8_t TChessboard::FindMateBlackFallback<1, 0>();
template uint8_t TChessboard::FindMateBlack<0, 2>();
template uint8_t TChessboard::FindMateBlack<1, 2>();
template uint8_t TChessboard::FindMateBlackRelaxed<0, 2>();
template uint8_t TChessboard::FindMateBlackRelaxed<1, 2>();
template uint8_t TChessboard::FindMateBlackRelaxed<0, 1>();
template uint8_t TChessboard::FindMateBlackRelaxed<1, 1>();
