// White's candidate moves while SH_SEASNAKE is active: what has just happened
// on the board decides the node at once or gives a short list of forced or
// thematic moves; otherwise the king march is the list.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "heuristics/sea_snake_common.h"
#include "heuristics/tracked_piece.h"
#include "search/search_results.h"

using namespace sea_snake;

namespace {


// In this file the last argument of Return is 1 when a mate has been proved and 0 when the moves
// are candidates still to be searched. A mate can also be reported with an empty list, as
// Return(out, 0, 1).
TResult& ReturnMate(TResult& out, TChessMove* moves, const TChessMove& move) {
    moves[0] = move;
    return Return(out, 1, 1);
}

// The list lives for the whole search of the thread: a full list takes no
// more squares rather than write past its end.
void AddReleasedPiece(TSearchContext& c, uint8_t square) {
    TSquareList& list = c.m_aSeaSnakeReleasedPieces;
    if (list.m_nCount < sizeof(list.m_aSquares)) list.Insert(square);
}

// A pawn changes file only by capturing, so comparing the two files is enough, and it covers en
// passant, where the arrival square was empty. The null test comes before the squares of the move
// are used.
bool IsBlackPawnCapture(const TChessboard& b) {
    const TChessMove& m = b.m_move;
    return b.m_pParent && !m.IsNull() && IsBlackPawnKind(b.m_aSquares[m.m_nTo]) &&
           FileOf(m.m_nFrom) != FileOf(m.m_nTo);
}

// The white move that produced `after` from its parent took a fresh
// promotion: it captured on the arrival square of the promoting black move
// just before it.
bool TookFreshPromotion(const TChessboard* after) {
    // Needs two ancestors, since the black move must itself have come from a position. A null or
    // too short chain gives false, so callers may pass an ancestor without testing it first.
    if (!after || !after->m_pParent || !after->m_pParent->m_pParent) return false;
    const TChessboard* before = after->m_pParent;
    const TChessMove& white = after->m_move;
    const TChessMove& black = before->m_move;
    if (white.IsNull() || black.IsNull() || white.m_nTo != black.m_nTo) return false;
    // Example: Black plays b2-b1 promoting and a rook from h1 takes on b1. Both moves arrive on
    // b1, the black one carries a promotion kind, and b1 was occupied before the white move, so
    // the result is true.
    return black.PromotionKind() != 0 && before->m_aSquares[white.m_nTo] != 0;
}

bool IsLineBetweenEmptyOrAdjacent(const TChessboard& b, uint8_t a, uint8_t c) {
    // Squares on no common line have nothing between them, so they pass only as a knight's jump.
    // IsLineBetweenEmpty is asked about aligned squares alone.
    if (!AreAligned(a, c)) return IsKnightJump(a, c);
    return b.IsLineBetweenEmpty(a, c);
}

// The pawn-capture qualification of a capture of a loose piece.
bool DoesPawnCaptureQualify(TChessboard& b, const TChessMove& capture) {
    // Runs on the board before the capture is played, so the piece to be taken still stands on
    // `to`. The capture must pass two tests in turn: the way ahead on the file is free, or a
    // neighbouring piece makes up for it, and then no unexcused black piece can retake.
    const TSearchContext& c = *b.m_pContext;
    const uint8_t to = capture.m_nTo;
    const int tf = FileOf(to), tr = RankOf(to);
    // File test.
    bool fileOk = true;
    // For a capture on e5 this looks at e6, e7 and e8. Each must hold no black piece and be
    // covered by none, apart from ignored pieces. A capture on the top rank has no squares ahead
    // and passes at once.
    for (int r = tr + 1; r <= 7 && fileOk; ++r) {
        const uint8_t s = SquareOf(tf, r);
        if (IsBlackPiece(b.m_aSquares[s])) {
            fileOk = false;
            break;
        }
        uint8_t attackers[16];
        // Where White guards the square too, the black king could not take there, so the list
        // without the king is used.
        const bool whiteToo = b.IsSquareAttackedByWhite(int8_t(tf), int8_t(r));
        const uint8_t n = whiteToo ? b.ListUnpinnedBlackAttackersExceptKing(int8_t(tf), int8_t(r), attackers)
                                   : b.ListUnpinnedBlackAttackers(int8_t(tf), int8_t(r), attackers);
        for (uint8_t i = 0; i < n && fileOk; ++i) {
            const uint8_t a = attackers[i] & 63;
            // An attacker standing on `to` is excused, because the capture itself removes it. The
            // low six bits of a list entry are its square.
            fileOk = c.m_aSeaSnakeIgnoredBlackPieces.Contains(a) || a == to;
        }
    }
    if (!fileOk) {
        // A blocked file is forgiven if the pawn would have a target for its next capture: for e5,
        // a black piece on d6 or f6 that stands on a trigger square, or a knight or rook there
        // that has no move.
        for (int side = -1; side <= 1 && !fileOk; side += 2) {
            if (!IsOnBoard(tf + side, tr + 1)) continue;
            const uint8_t s = SquareOf(tf + side, tr + 1);
            const uint8_t code = b.m_aSquares[s];
            if (!IsBlackPiece(code)) continue;
            fileOk = c.m_aSeaSnakeTriggerSquares.Contains(s) ||
                     (code == BN && !b.CanBlackKnightMove(int8_t(tf + side), int8_t(tr + 1))) ||
                     (code == BR && !b.CanBlackRookMove(int8_t(tf + side), int8_t(tr + 1)));
        }
    }
    if (!fileOk) return false;
    // Attacker test.
    uint8_t attackers[16];
    // Looks for pieces that could retake on `to`. An ignored piece is passed over, any other piece
    // that is not a pawn fails the capture, and each pawn must meet the condition below.
    const uint8_t n = b.ListUnpinnedBlackAttackers(int8_t(tf), int8_t(tr), attackers);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t a = attackers[i] & 63;
        if (c.m_aSeaSnakeIgnoredBlackPieces.Contains(a)) continue;
        if (!IsBlackPawnKind(b.m_aSquares[a])) return false;
        const int af = FileOf(a), ar = RankOf(a);
        // A retaking black pawn leaves its file, which may open the way for a white pawn below it.
        // With a black pawn on f6 attacking e5, a white pawn on f5 counts, or one on f4 when f5 is
        // empty. The path of that pawn must also be uncontested.
        int whitePawnRank = -1;
        if (ar >= 1 && b.m_aSquares[SquareOf(af, ar - 1)] == WP) whitePawnRank = ar - 1;
        else if (ar >= 3 && b.m_aSquares[SquareOf(af, ar - 1)] == 0 && b.m_aSquares[SquareOf(af, ar - 2)] == WP)
            whitePawnRank = ar - 2;
        if (whitePawnRank < 0 || b.IsPawnPathContested(int8_t(af), int8_t(whitePawnRank), to)) return false;
    }
    return true;
}

// Follows every black bishop, rook, queen and knight that Black moved from
// the reply that led to `from` up to Black's last move in `b` (a piece a later
// white move captured is forgotten). When exactly one of them stands off its
// starting square, its present and starting squares; else both stay 0xFF.
void FindSingleDisplacedBlackOfficer(const TChessboard& b, const TChessboard* from, uint8_t& present,
                                     uint8_t& start) {
    // The chain is gathered from the newest position back to `from`, then replayed oldest first so
    // that each piece can be followed from square to square. If `from` is not among the first
    // eight positions, the outputs are left untouched.
    const TChessboard* chain[8];
    int n = 0;
    for (const TChessboard* x = &b; x && n < 8; x = x->m_pParent) {
        chain[n++] = x;
        if (x == from) break;
    }
    if (n == 0 || chain[n - 1] != from) return;
    uint8_t starts[8], currents[8];
    int tracked = 0;
    for (int i = n - 1; i >= 0; --i) {
        const TChessboard* x = chain[i];
        const TChessMove& m = x->m_move;
        if (!x->m_pParent || m.IsNull()) continue;
        // The mover is read from the parent, where it still stands on its departure square. A pawn
        // that promotes is therefore seen as a pawn on that move, and the new piece is tracked
        // only from its next move, with the promotion square as its start.
        const uint8_t mover = x->m_pParent->m_aSquares[m.m_nFrom];
        if (IsBlackPiece(mover)) {
            int k = 0;
            while (k < tracked && currents[k] != m.m_nFrom) ++k;
            if (k < tracked) currents[k] = m.m_nTo;
            else if ((mover & 0x1F) >= PK_BISHOP && tracked < 8) {
                starts[tracked] = m.m_nFrom;
                currents[tracked++] = m.m_nTo;
            }
        } else {
            for (int k = 0; k < tracked; ++k)
                if (currents[k] == m.m_nTo) {
                    // Removes the captured piece by moving the last entry into its place. The
                    // count drops in the second statement, so both arrays are filled from the same
                    // entry.
                    starts[k] = starts[tracked - 1];
                    currents[k] = currents[--tracked];
                    break;
                }
        }
    }
    // A piece that went out and came back, such as a knight b8-c6-b8, has equal squares and does
    // not count. With two or more pieces away from their starts no single one can be named, and
    // the outputs stay as they were.
    int displaced = -1, count = 0;
    for (int k = 0; k < tracked; ++k)
        if (currents[k] != starts[k]) {
            displaced = k;
            ++count;
        }
    if (count == 1) {
        present = currents[displaced];
        start = starts[displaced];
    }
}

} // namespace

// Expects the position after the capture, with Black to move. The cheap way to keep the capture is
// that the replies other than the exempt one are mated. Failing that, and only if the parameter
// allows it, each playable reply must leave White a quick answer.
bool sea_snake::IsOfficerCaptureKept(TChessboard& child) {
    const TSeaSnakeParameters& sp = child.m_pContext->m_seaSnakeParams;
    // The block's first two bytes, the pendulum squares, name the exempt piece.
    const TChessMove exempt{sp.m_nPendulumSquare2, sp.m_nPendulumSquare1, 0, 0};
    if (child.AreOtherBlackRepliesMated(&exempt)) return true;
    if (!sp.m_bCheckRepliesOfCaptures) return false;
    // In check the evasions are the replies; a check with no evasion left
    // keeps the capture.
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(child, replies);
    if (n < 0) return false;
    bool played = false;
    for (int k = 0; k < n; ++k) {
        TChessboard& reply = trial_moves::ChildSlot(child);
        // A result of 0 means the reply is skipped and does not count as played, while 255 rejects
        // the capture at once, as does a reply without a quick white answer.
        const uint8_t made = reply.MakeBlackMove(replies[k], false);
        if (made == 0) continue;
        if (made == 255 || !reply.HasWhiteQuickAnswer()) return false;
        played = true;
    }
    // With no reply played, the capture is kept only if Black is in check, which is mate. Without
    // check it would be stalemate, and the capture is rejected.
    return played || child.m_nBlackChecker != kNoSquare;
}

// The second pendulum square is tried before the first, and values of 64 or more are treated as
// unset, so each is range-checked before it indexes the board. Only when the piece stands on
// neither square, and the second one is set, is it searched for through the record.
uint8_t TChessboard::SeaSnakeTrackedSquare() const {
    const TSeaSnakeParameters& sp = m_pContext->m_seaSnakeParams;
    if (sp.m_nPendulumSquare2 < 64 && m_aSquares[sp.m_nPendulumSquare2] == sp.m_nPendulumPieceCode)
        return sp.m_nPendulumSquare2;
    if (sp.m_nPendulumSquare1 < 64 && m_aSquares[sp.m_nPendulumSquare1] == sp.m_nPendulumPieceCode)
        return sp.m_nPendulumSquare1;
    if (sp.m_nPendulumSquare2 >= 64) return kNoSquare;
    TTrackedPieceRecord record{};
    record.m_nFirstSquare = int8_t(sp.m_nPendulumSquare2);
    record.m_nSecondSquare = sp.m_nPendulumSquare1;
    record.m_nKingTarget = sp.m_nApproachSquare;
    record.m_nRouteStep = sp.m_nTurnBackSquare;
    record.m_nPieceCode = sp.m_nPendulumPieceCode;
    return FindTrackedPieceSquare(record);
}

// The stages below run in order of priority and the first that returns decides the node, so moving
// one changes which moves are searched. The end-of-line test comes first: with one extra final
// move and level 2 it applies at 2 * (1 + 2) + 5 = 11 plies or fewer. Stages that only collect
// moves keep them in separate arrays, because `moves` is reused from its start.
TChessboard::TCandidateResult& TChessboard::GenerateHeuristicWhiteCandidates(TCandidateResult& out,
                                                                              TChessMove* moves) {
    TSearchContext& c = *m_pContext;
    const TSeaSnakeParameters& sp = c.m_seaSnakeParams;
    const TChessboard* parent = m_pParent;
    const TChessMove last = m_move; // Black's last move (when there is a parent)
    const bool inCheck = m_nWhiteChecker != kNoSquare;

    // End of the line.
    if (m_shPliesLeft <= 2 * (sp.m_nExtraFinalMoves + c.m_nSeaSnakeLevel) + 5)
        return Return(out, WithoutSeaSnake(*this, [&] { return FullWhiteMoveList(*this, moves); }), 0);

    // Released pawn.
    if ((m_shSearchFlags & kReleaseBit) && IsBlackPawnCapture(*this)) {
        // A black pawn that captures leaves its file, so a white pawn directly below its old
        // square is no longer blocked. From square 36 the square below is 28. For a departure
        // below 8 the subtraction would wrap, hence the range test before the board is read.
        const uint8_t below = uint8_t(last.m_nFrom - 8);
        if (last.m_nFrom >= 8 && m_aSquares[below] == WP) AddReleasedPiece(c, below);
    }

    // The pendulum piece's square; the capture mark starts clear.
    m_shSearchFlags &= uint16_t(~kCaptureMark);
    // Read once here and shared by the stages below, which test it against 64 before using it as a
    // square.
    const uint8_t tracked = SeaSnakeTrackedSquare();

    // Pendulum piece gone.
    if (tracked == kNoSquare && parent && !last.IsNull() && m_aSquares[last.m_nTo] == sp.m_nPendulumPieceCode) {
        // `half` is the middle of a two-square move: from 28 to 12 it is 20. This catches a piece
        // that started next to the first pendulum square and passed over a pendulum square without
        // having stood on one.
        const uint8_t from = last.m_nFrom, half = uint8_t((last.m_nFrom + last.m_nTo) / 2);
        const bool onPendulum = from == sp.m_nPendulumSquare2 || from == sp.m_nPendulumSquare1;
        const bool viaPendulum = sp.m_nPendulumSquare1 < 64 && KingDistance(from, sp.m_nPendulumSquare1) == 1 &&
                                 (half == sp.m_nPendulumSquare2 || half == sp.m_nPendulumSquare1);
        if ((onPendulum || viaPendulum) && HasBlackMoveAvoidingQuickMate()) {
            if (FindWhiteMateByChecks()) return ReturnMate(out, moves, c.m_foundMateMove);
            if (sp.m_bProbeSurroundedKingMate) {
                // The probe runs with another heuristic set, and the state word has to be computed
                // again to match it. Both are put back before the result is looked at, so that
                // neither outcome leaves the probe's settings on this node.
                const uint32_t set = m_nSpecialHeuristics, word = m_nHeuristicStateWord;
                m_nSpecialHeuristics = (set & ~uint32_t(SH_SEASNAKE | SH_KEEPKINGONTHEEDGE)) | SH_ASSERTBLACKKINGSURROUNDED;
                m_nHeuristicStateWord = ComputeHeuristicStateWord();
                const bool mate = IsMateResult(FindQuickerMateAuto());
                m_nSpecialHeuristics = set;
                m_nHeuristicStateWord = word;
                if (mate) return Return(out, 1, 1);
            }
            const uint8_t n = ListWhiteMovesForcingQuickMate(moves);
            if (n) return Return(out, n, 0);
            DropSeaSnake(*this);
            return Return(out, MovesOntoSquare(*this, last.m_nTo, moves), 0);
        }
    }

    // Promotion on a pendulum square.
    const bool p2OnTop = sp.m_nPendulumSquare2 < 64 && RankOf(sp.m_nPendulumSquare2) == 7;
    const bool p1OnTop = sp.m_nPendulumSquare1 < 64 && RankOf(sp.m_nPendulumSquare1) == 7;
    if ((p2OnTop || p1OnTop) && !inCheck &&
        (sp.m_nPendulumSquare2 >= 64 || m_aSquares[sp.m_nPendulumSquare2] != sp.m_nPendulumPieceCode) &&
        (sp.m_nPendulumSquare1 >= 64 || m_aSquares[sp.m_nPendulumSquare1] != sp.m_nPendulumPieceCode)) {
        uint8_t count = 0;
        for (uint8_t s : {sp.m_nPendulumSquare2, sp.m_nPendulumSquare1}) {
            // The range test must come first, as the later ones index the board with s and s - 8.
            // A square qualifies if it is empty, has a white pawn right below it, for example 52
            // below 60, and is not attacked by Black.
            if (s >= 64 || RankOf(s) != 7 || m_aSquares[s] != 0 || m_aSquares[s - 8] != WP) continue;
            if (IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)))) continue;
            moves[count++] = MakeMove(uint8_t(s - 8), s, PK_QUEEN);
            DropSeaSnake(*this);
        }
        if (count && (!parent || last.PromotionKind() == 0)) {
            // Captures of the tracked piece are appended after the promotions, so the promotions
            // stay first in the list.
            if (tracked < 64)
                count = uint8_t(count + GenerateLegalWhiteMovesToSquare(tracked, moves + count));
            DropSeaSnake(*this);
            // The mate search runs after the list is complete but before it is returned. A mate
            // found here makes the list unnecessary, so it is reported with no moves.
            if (FindMateIterative<13>()) return Return(out, 0, 1);
            return Return(out, count, 0);
        }
    }

    // Caged black king.
    if (parent && !last.IsNull() && m_aSquares[last.m_nTo] == BK && sp.m_bCheckRepliesOfCaptures &&
        parent->IsBlackKingCagedByWhitePawns()) {
        // Black's king has just moved out of a position where white pawns caged it. The full move
        // list is filtered, and a positive `decided` turns the result into a mate. The other two
        // values filled by the call are not read here.
        DropSeaSnake(*this);
        uint8_t n = FullWhiteMoveList(*this, moves);
        uint8_t decided = 0, level = 0, relaxation = 0;
        n = FilterNodeMoves(n, moves, decided, level, false, relaxation);
        return Return(out, n, decided > 0 ? 1 : 0);
    }

    // Black has just moved.
    if (parent) {
        // Each path of this block returns, so a black promotion never reaches the trigger-square
        // test or the stages after it.
        if (last.PromotionKind() != 0) {
            if (FindMoveLeavingOnlyMateInThree()) return ReturnMate(out, moves, c.m_foundMateMove);
            const uint8_t to = last.m_nTo;
            // An unprotected new piece next to the white king is simply taken, and that capture
            // becomes the only candidate.
            if (KingDistance(to, WhiteKingSquare()) == 1 && !IsSquareAttackedByBlack(int8_t(FileOf(to)), int8_t(RankOf(to)))) {
                moves[0] = MakeMove(WhiteKingSquare(), to);
                return Return(out, 1, 0);
            }
            // Without extra final moves the node is given up: no candidates and no mate.
            if (sp.m_nExtraFinalMoves == 0) return Return(out, 0, 0);
            return Return(out, MovesOntoSquare(*this, to, moves), 0);
        }
        if (!last.IsNull() && c.m_aSeaSnakeTriggerSquares.Contains(last.m_nFrom)) {
            // The loose piece is followed to where it went. If nothing can capture it there, the
            // heuristic is dropped and the full list is searched.
            const uint8_t n = MovesOntoSquare(*this, last.m_nTo, moves);
            if (n == 0) {
                DropSeaSnake(*this);
                return Return(out, FullWhiteMoveList(*this, moves), 0);
            }
            // This loop only decides whether the release is recorded; the whole list is returned
            // either way. One qualifying capture is enough: a king capture never qualifies, a
            // piece or a promoting pawn does so at once, and a plain pawn capture must pass
            // DoesPawnCaptureQualify.
            for (uint8_t i = 0; i < n; ++i) {
                const uint8_t mover = m_aSquares[moves[i].m_nFrom] & 0x1F;
                bool qualifies = false;
                if (mover == PK_KING) qualifies = false;
                else if (mover != PK_PAWN || moves[i].PromotionKind() != 0) qualifies = true;
                else qualifies = DoesPawnCaptureQualify(*this, moves[i]);
                if (qualifies) {
                    // The list outlives this node, so it may still hold squares from another line.
                    // It is emptied when the release bit is not yet set, and extended when it is.
                    // The bit must be tested before it is set on the next line.
                    if (!(m_shSearchFlags & kReleaseBit)) c.m_aSeaSnakeReleasedPieces.Clear();
                    m_shSearchFlags |= kReleaseBit;
                    AddReleasedPiece(c, last.m_nTo);
                    break;
                }
            }
            return Return(out, n, 0);
        }
    }

    // Pawn captures and advances.
    TChessMove deferredCaptures[kMaxMoves];
    uint8_t deferredCaptureCount = 0;
    TChessMove deferredAdvances[kMaxMoves];
    uint8_t deferredAdvanceCount = 0;
    if (c.m_aSeaSnakeRootPawnSquares.m_nCount != 0) {
        // The region may be missing, and then a null table is handed on to the capture and advance
        // generators.
        const TKingRegion* region =
            m_pProblem ? TChessProblem::FindKingRegion(m_pProblem->m_kingRegionCache, *this, sp.m_nPendulumSquare2, sp.m_nPendulumSquare1) : nullptr;
        const int8_t* table = region ? region->m_aSquareTable : nullptr;
        TPawnCaptureStage stage = RunPawnCaptureStage(*this, tracked, moves, table);
        if (stage.m_bMate) return ReturnMate(out, moves, moves[0]);
        uint8_t count = stage.m_nCount;
        bool advances = true;
        // Captures found here normally end the node, after a look for mate by checks. If the stage
        // marks them as to be kept or some as weak, pawn advances and king moves join them, so
        // that White is not held to the captures alone.
        if (count) {
            if (FindWhiteMateByChecks()) return ReturnMate(out, moves, c.m_foundMateMove);
            if (count >= 2) SortPawnCaptures(moves, count);
            const uint8_t captures = count;
            if (stage.m_bKeep || stage.m_nWeak) {
                count = uint8_t(count + GenerateSeaSnakePawnAdvances(stage.m_set, tracked, moves + count, table,
                                                                     sp.m_nPendulumSquare1));
                count = uint8_t(count + GenerateWhiteKingMoves(m_nWhiteKingFile, m_nWhiteKingRank, moves + count));
            }
            // Because `count` now includes the added moves, this holds only when weak captures
            // make up the entire list. Two weak captures and one king move give 2 >= 3, so the
            // list is returned; two weak captures alone give 2 >= 2 and are set aside for the king
            // march.
            if (stage.m_nWeak >= count) {
                std::memcpy(deferredCaptures, moves, sizeof(TChessMove) * count);
                deferredCaptureCount = count;
                count = 0;
            } else {
                (void)captures;
                if (!stage.m_bKeep && !stage.m_nWeak)
                    count = uint8_t(count + GenerateWhiteKingCaptures(m_nWhiteKingFile, m_nWhiteKingRank, moves + count));
                return Return(out, count, 0);
            }
        } else {
            const uint8_t n = GenerateAllowedCapturesOfTrackedPiece(moves);
            if (n) {
                // The captured piece is looked up in the parent, since on this board the capturing
                // piece already covers it.
                const bool tookOfficer = parent && !last.IsNull() && (parent->m_aSquares[last.m_nTo] & 0x40) &&
                                         (parent->m_aSquares[last.m_nTo] & 0x1F) >= PK_BISHOP;
                // The region is built if necessary only after Black took an officer; otherwise
                // just a cached one is used, and its absence means that no capture is filtered
                // out.
                const TKingRegion* r2 =
                    !m_pProblem ? nullptr
                    : tookOfficer ? TChessProblem::FindOrBuildKingRegion(m_pProblem->m_kingRegionCache, *this, sp.m_nPendulumSquare2, sp.m_nPendulumSquare1)
                                  : TChessProblem::FindKingRegion(m_pProblem->m_kingRegionCache, *this, sp.m_nPendulumSquare2, sp.m_nPendulumSquare1);
                uint8_t kept = n;
                if (r2) {
                    kept = 0;
                    // Drops king captures onto squares without a positive table entry and keeps
                    // captures by other pieces. The list is compacted in place, and if nothing is
                    // left the pawn advances get their turn.
                    for (uint8_t i = 0; i < n; ++i)
                        if (m_aSquares[moves[i].m_nFrom] != WK || r2->m_aSquareTable[moves[i].m_nTo] > 0)
                            moves[kept++] = moves[i];
                }
                if (kept) {
                    if (FindWhiteMateByChecks()) return ReturnMate(out, moves, c.m_foundMateMove);
                    return Return(out, kept, 0);
                }
            }
        }
        if (advances) {
            // Pawn advances.
            const uint8_t n = GenerateSeaSnakePawnAdvances(stage.m_set, tracked, deferredAdvances, table,
                                                           sp.m_nPendulumSquare1);
            if (n) {
                if (FindWhiteMateByChecks()) return ReturnMate(out, moves, c.m_foundMateMove);
                if (m_aPieceCounts[PC_BP] != 0) {
                    // Looks for an advance that an unpinned black pawn can take, such as a pawn
                    // arriving on e5 with a black pawn on d6 or f6. If White cannot retake with a
                    // pawn and the black pawn could then run unopposed, all the advances are
                    // returned at once instead of waiting for the king march.
                    for (uint8_t i = 0; i < n; ++i) {
                        const uint8_t a = deferredAdvances[i].m_nTo;
                        const int af = FileOf(a), ar = RankOf(a);
                        // From the seventh rank on, the squares diagonally ahead lie on the last
                        // rank or off the board, where no black pawn can stand.
                        if (ar >= 6) continue;
                        for (int side = -1; side <= 1; side += 2) {
                            if (!IsOnBoard(af + side, ar + 1)) continue;
                            const uint8_t bp = SquareOf(af + side, ar + 1);
                            if (!IsBlackPawnKind(m_aSquares[bp]) || IsBlackPiecePinned(*this, bp))
                                continue;
                            if (!CanWhitePawnCaptureOnSquare(int8_t(af), int8_t(ar)) &&
                                CanBlackPawnRunUnopposed(int8_t(af), int8_t(ar))) {
                                std::memcpy(moves, deferredAdvances, sizeof(TChessMove) * n);
                                return Return(out, n, 0);
                            }
                        }
                    }
                }
                deferredAdvanceCount = n;
            }
        }
    }

    // Captures of the pendulum piece.
    if (tracked < 64) {
        const uint8_t n = CollectAllowedCapturesOfSquare(*this, tracked, moves, true);
        if (n) return Return(out, n, 0);
    }

    // Retreat after a capture with check.
    if (parent && parent->m_pParent && !last.IsNull()) {
        // `g` is the position before White's previous move. If a white piece other than king or
        // pawn captured with check from there, and the black king then moved without taking it,
        // the piece goes straight back: a rook that took on a7 from a1 returns to a1 as the single
        // candidate.
        const TChessboard* g = parent->m_pParent;
        const TChessMove w1 = parent->m_move;
        const uint8_t piece = m_aSquares[w1.m_nTo];
        const bool w1Checked = parent->m_nBlackChecker != kNoSquare;
        if (!w1.IsNull() && piece != WK && piece != WP && IsWhitePiece(piece) && w1Checked &&
            g->m_aSquares[w1.m_nTo] != 0 && g->HasSpecialHeuristic(SH_SEASNAKE) && last.m_nTo != w1.m_nTo &&
            m_aSquares[last.m_nTo] == BK) {
            moves[0] = TChessMove{w1.m_nTo, w1.m_nFrom, 0, 1};
            m_shSearchFlags |= kCaptureMark;
            if (HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && c.m_bStrictKingOnEdge) {
                m_shStateFlags |= kStrictEdgeBit;
                m_nHeuristicStateWord = ComputeHeuristicStateWord();
            }
            return Return(out, 1, 0);
        }
    }

    // Captures of a black officer.
    TChessMove officerCaptures[kMaxMoves];
    uint8_t officerCaptureCount = 0;
    if (parent && !last.IsNull()) {
        const uint8_t kind = m_aSquares[last.m_nTo] & 0x1F;
        if (IsBlackPiece(m_aSquares[last.m_nTo]) && kind >= PK_BISHOP) {
            TChessMove onto[kMaxMoves];
            const uint8_t n = GenerateLegalWhiteMovesToSquare(last.m_nTo, onto);
            for (uint8_t i = 0; i < n; ++i) {
                // Each capture of the officer that has just moved is tried on a child board, and
                // illegal ones are skipped. The survivors do not end the node; they are handed to
                // the king march.
                TChessboard& child = trial_moves::ChildSlot(*this);
                TChessMove m = onto[i];
                if (!child.MakeWhiteMove(m)) continue;
                if (IsOfficerCaptureKept(child)) officerCaptures[officerCaptureCount++] = onto[i];
            }
        }
    }

    // Tempo bishop of the route.
    if (sp.m_nBlackRookSquare < 64 && m_aSquares[sp.m_nBlackRookSquare] == BR && !inCheck) {
        const std::vector<TSeaSnakeRouteStep>& route = c.m_seaSnakeRoute;
        const uint8_t king = WhiteKingSquare();
        // The route's size stands for "king not on the route", so the stage is skipped unless the
        // loop finds the king's square.
        size_t index = route.size();
        for (size_t i = 0; i < route.size(); ++i)
            if (route[i].m_nSquare == king) {
                index = i;
                break;
            }
        if (index < route.size()) {
            TChessMove bishopMove{};
            bool kept = false;
            // When the next step of the route allows exactly one bishop square, an unpinned bishop
            // that can go there does so now. A square already held by a white piece needs no move.
            if (index + 1 < route.size() && route[index + 1].m_bishopSquares.m_nCount == 1) {
                const uint8_t s = route[index + 1].m_bishopSquares.m_aSquares[0];
                if (s < 64 && !IsWhitePiece(m_aSquares[s])) {
                    TChessMove onto[kMaxMoves];
                    const uint8_t n = GenerateWhiteMovesToSquareRespectingCheck(s, onto);
                    for (uint8_t i = 0; i < n && !kept; ++i) {
                        if (m_aSquares[onto[i].m_nFrom] != WB || IsWhitePiecePinned(*this, onto[i].m_nFrom, s)) continue;
                        bishopMove = onto[i];
                        kept = true;
                    }
                }
            }
            // Near the end of the route a mate is looked for before the bishop move is returned.
            // With eight steps this applies at indexes 5, 6 and 7; the start of the route is
            // excluded even when the route is short.
            if (index != 0 && index + 3 >= route.size()) {
                const bool mate = WithoutSeaSnake(*this, [&] {
                    return m_shPliesLeft >= 13 ? FindMateIterative<13>() : IsMateResult(FindQuickerMateAuto());
                });
                if (mate) return Return(out, 0, 1);
            }
            if (kept) {
                moves[0] = bishopMove;
                return Return(out, 1, 0);
            }
        }
    }

    // Fresh promotions.
    if (sp.m_nExtraFinalMoves && !inCheck && parent) {
        // `w1` is White's previous move and `gg` the position after the white move before that
        // one, called W2 below. Either ancestor may be missing, which TookFreshPromotion accepts.
        const TChessboard* g = parent->m_pParent;
        const TChessboard* gg = g ? g->m_pParent : nullptr;
        const TChessMove w1 = parent->m_move;
        const bool freshW1 = TookFreshPromotion(parent);
        const bool w2Fresh = TookFreshPromotion(gg);
        // Kept as a lambda so that these searches run only after one of the patterns below has
        // matched.
        auto testsA = [&]() -> bool {
            if (WithoutSeaSnake(*this, [&] { return FindMateIterative<11>(); })) return true;
            return RankOf(WhiteKingSquare()) == 0 &&
                   CountMobileBlackPawnsOnSecondRank(m_aSquares) != 0 &&
                   CanWhiteKingStepForceQuickMate();
        };
        const uint8_t onW1 = w1.IsNull() ? 0 : m_aSquares[w1.m_nTo];
        // A piece of the configured kind that has finished with a fresh promotion heads for its
        // target square, provided that it is not there yet and can reach it.
        if (sp.m_nRookTargetSquare < 64 && w1.m_nTo != sp.m_nRookTargetSquare &&
            (freshW1 || w2Fresh) && onW1 == sp.m_nRookTargetPieceCode &&
            CanWhitePieceMoveTo(w1.m_nTo, sp.m_nRookTargetSquare)) {
            if (testsA()) return Return(out, 0, 1);
            moves[0] = MakeMove(w1.m_nTo, sp.m_nRookTargetSquare);
            return Return(out, 1, 0);
        }
        if (freshW1 && IsWhitePiece(onW1) && (onW1 & 0x1F) >= PK_BISHOP) {
            if (testsA()) return Return(out, 0, 1);
            if (IsLineBetweenEmptyOrAdjacent(*this, w1.m_nFrom, w1.m_nTo)) {
                // Normally the piece returns to where it captured from. If it had taken another
                // fresh promotion just before, it skips that stop: after h1xb1 and b1xc1 it goes
                // from c1 straight to h1, provided that the squares between are empty.
                uint8_t back = w1.m_nFrom;
                const TChessMove w2 = gg ? gg->m_move : TChessMove{};
                if (w2Fresh && w2.m_nTo == w1.m_nFrom && w2.m_nFrom != w1.m_nTo &&
                    IsLineBetweenEmptyOrAdjacent(*this, w2.m_nFrom, w1.m_nTo))
                    back = w2.m_nFrom;
                moves[0] = MakeMove(w1.m_nTo, back);
                return Return(out, 1, 0);
            }
        } else if (!freshW1 && gg) {
            // The fresh-promotion capture: W2, or failing that the white move
            // before it. Q is the position where White answered its reply.
            const TChessboard* q = nullptr;
            TChessMove capture{};
            if (w2Fresh) {
                q = g;
                capture = gg->m_move;
            } else if (gg->m_pParent && TookFreshPromotion(gg->m_pParent->m_pParent)) {
                q = gg->m_pParent;
                capture = q->m_pParent->m_move;
            }
            // Black's reply to the capture gave check, so White had to deal with that first. The
            // capturing piece, if it still stands there, now makes its way back.
            if (q && q->m_nWhiteChecker != kNoSquare) {
                const uint8_t onCapture = m_aSquares[capture.m_nTo];
                if (IsWhitePiece(onCapture) && (onCapture & 0x1F) >= PK_BISHOP &&
                    IsLineBetweenEmptyOrAdjacent(*this, capture.m_nFrom, capture.m_nTo)) {
                    moves[0] = MakeMove(capture.m_nTo, capture.m_nFrom);
                    return Return(out, 1, 0);
                }
            } else if (q) {
                const uint8_t king = WhiteKingSquare();
                if (RankOf(king) == 0 && CountMobileBlackPawnsOnSecondRank(m_aSquares) != 0 &&
                    CanWhiteKingStepForceQuickMate())
                    return Return(out, 0, 1);
                const uint8_t rookTarget = sp.m_nRookTargetSquare;
                // The king stands on the second rank, one file beside the rook's target, and the
                // rook's piece is in place. The mate search also receives the squares of the one
                // displaced black officer; both stay kNoSquare when there is not exactly one.
                if (RankOf(king) == 1 && rookTarget < 64 &&
                    std::abs(FileOf(king) - FileOf(rookTarget)) == 1 &&
                    CountMobileBlackPawnsOnSecondRank(m_aSquares) != 0 &&
                    m_aSquares[rookTarget] == sp.m_nRookTargetPieceCode) {
                    uint8_t present = kNoSquare, start = kNoSquare;
                    FindSingleDisplacedBlackOfficer(*this, q, present, start);
                    if (WithoutSeaSnake(*this, [&] { return FindSeaSnakeMate(present, start); }))
                        return Return(out, 0, 1);
                }
            }
        }
    }

    // King march.
    return GenerateSeaSnakeKingMarch(out, moves, tracked, deferredCaptures, deferredCaptureCount, deferredAdvances,
                                     deferredAdvanceCount, officerCaptures, officerCaptureCount);
}

// Each flag is cleared only if set, and the state word is computed again after each change, so
// that the two stay in step. With neither flag set the node is left unchanged.
void TChessboard::DropKeyWhiteFigureAndFindForcedMate() {
    if (m_nSpecialHeuristics & SH_KEYWHITEFIGURE) {
        m_nSpecialHeuristics &= ~uint32_t(SH_KEYWHITEFIGURE);
        m_nHeuristicStateWord = ComputeHeuristicStateWord();
    }
    if (m_nSpecialHeuristics & SH_FINDFORCEDMATE) {
        m_nSpecialHeuristics &= ~uint32_t(SH_FINDFORCEDMATE);
        m_nHeuristicStateWord = ComputeHeuristicStateWord();
    }
}
