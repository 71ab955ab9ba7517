// The first pass over the moves: the decided bytes (refused, repetition,
// stalemate, sort indications, known key moves) and the ordinary score, a
// cost: lower bytes are searched first.
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/move_notation.h"
#include "search/board_scans.h"
#include "search/filter_first_pass.h"
#include "search/node_filter_predicates.h"
#include "search/quicker_mate.h"
#include "search/search_context.h"

namespace {

// The mark shares the m_nPromotion byte with the promotion piece in the low five bits. Code that
// plays a move or hands it to the analysis strips the mark first with & 0x1F; a new caller must do
// the same.
constexpr uint8_t kMarked = 0x80;

// The node is the root when no ply has been used up since the search began, so the two counters
// are still equal.
bool IsRootNode(const TChessboard& node) { return node.m_shPliesLeft == node.m_shPliesAtRoot; }

// Plays the move on the board-stack slot indexed by the node's plies left, and returns that slot,
// or null when there is no stack, the index is outside 1 to kBoardStackSize - 1, or the move
// cannot be made. The stack owns the board: the pointer holds its position until something else
// writes the same slot, so a second call for the same node replaces the first child.
TChessboard* PlayOnNextSlot(TChessboard& node, const TChessMove& move) {
    TSearchContext* ctx = node.m_pContext;
    if (!ctx || !ctx->m_aBoardStack || node.m_shPliesLeft < 1 || node.m_shPliesLeft >= kBoardStackSize) return nullptr;
    TChessboard* child = &ctx->m_aBoardStack[node.m_shPliesLeft];
    *child = node;
    child->m_pParent = &node;
    TChessMove copy = move;
    // The mark bit is removed from a copy, so the caller's move in the list keeps its mark.
    copy.m_nPromotion &= 0x1F;
    return child->MakeWhiteMove(copy) ? child : nullptr;
}

// The mask keeps the table index within 0 to 31 whatever colour or mark bits the piece code
// carries.
uint8_t MovedPieceValue(uint8_t code) {
    return g_aPieceValue[code & 0x1F];
}

// Ranks a piece on a scale from 0 (empty square) to 5 (king). A bishop or knight counts 2, but 3
// like a rook once neither side has a queen or rook left. The material-loss rule also calls this
// with the moving piece's own code, so that mover and captured piece can be compared on one scale.
uint8_t CaptureClass(const TChessboard& node, uint8_t code) {
    if (!code) return 0;
    switch (code & 0x1F) {
    case PK_PAWN: return 1;
    case PK_BISHOP:
    case PK_KNIGHT: {
        const uint8_t* c = node.m_aPieceCounts;
        return (c[PC_WQ] + c[PC_BQ] + c[PC_WR] + c[PC_BR]) == 0 ? 3 : 2;
    }
    case PK_ROOK: return 3;
    case PK_QUEEN: return 4;
    case PK_KING: return 5;
    default: return 0;
    }
}

int WhiteOfficersAndHeavy(const TChessboard& b) { return WhiteOfficers(b); }

} // namespace

// Finds the first indication whose conditions all fit the move. The child must be the position
// after the move, with m_pParent still pointing at the position before it; without a parent or
// problem the answer is null. Entries listed under the given move number are tried before those
// under number 0. The result points into the problem's own list, so the caller must not free it.
const TSortIndication* MatchNodeIndication(TChessboard& child, const TChessMove& move, int16_t moveNumber) {
    const TChessboard* parent = child.m_pParent;
    const TChessProblem* problem = child.m_pProblem;
    if (!parent || !problem) return nullptr;
    const TSortIndications& rules = problem->m_activeSortIndications;
    // A capture normally shows as an occupied arrival square in the parent. En passant leaves that
    // square empty, so a pawn that changed its file counts as a capture as well.
    const bool took = parent->m_aSquares[move.m_nTo] != 0 ||
                      ((child.m_aSquares[move.m_nTo] & 0x1F) == PK_PAWN && FileOf(move.m_nFrom) != FileOf(move.m_nTo));
    // Turns the checker field into a grade: 0xFF gives 0, an ordinary square gives 1, and 64,
    // which is no square of the board, gives 2. An entry's m_nCheck is a minimum, so an entry
    // asking for 1 also accepts a child graded 2.
    const uint8_t checks = child.m_nBlackChecker == 0xFF ? 0 : child.m_nBlackChecker == 64 ? 2 : 1;
    for (int16_t number : {moveNumber, int16_t(0)}) {
        const std::vector<TSortIndication>* entries = problem->FindMoveIndications(number);
        if (entries)
            for (const TSortIndication& e : *entries) {
                // The value 255 in m_nFrom or m_nCapture and 0 in m_nPiece or m_nPromotion mean
                // that the entry does not care. The arrival square has no such wildcard and must
                // match.
                if (e.m_nTo != move.m_nTo || (e.m_nFrom != 255 && e.m_nFrom != move.m_nFrom)) continue;
                if (e.m_nCapture != 255 && (e.m_nCapture == 1) != took) continue;
                if (e.m_nPiece != 0 && e.m_nPiece != parent->m_aSquares[move.m_nFrom]) continue;
                if (checks < e.m_nCheck) continue;
                if (e.m_nPromotion != 0 && e.m_nPromotion != move.PromotionKind()) continue;
                if (e.m_nFromText && !TChessboard::MatchPredefinedLineRules(rules, number, child)) continue;
                // A line recorded for move n is compared with the 2n - 2 half-moves before it, so
                // move 3 needs a history of 4. Move 1 has no history, and for that reason numbers
                // below 2 skip the test.
                if (e.m_pSourceVariant && e.m_shMoveNumber >= 2 &&
                    !TChessboard::DoesHistoryMatchMoveLine(rules, *e.m_pSourceVariant, *parent,
                                                          int16_t(2 * e.m_shMoveNumber - 2)))
                    continue;
                // The pattern is held against the parent, so an indication's position text
                // describes the board before the move, not after it.
                if (!e.m_sPositionText.empty() && !TChessboard::MatchesFenRowPattern(parent->m_aSquares, e.m_sPositionText))
                    continue;
                if (e.m_bStarred && child.CanBlackTakeOnSquare(int8_t(FileOf(move.m_nTo)), int8_t(RankOf(move.m_nTo))))
                    continue;
                return &e;
            }
        // When the caller passed 0, both numbers in the loop are 0; stopping here avoids searching
        // the same list twice.
        if (number == 0) break;
    }
    return nullptr;
}

namespace {

// The key white figure may not leave its line to the black king.
bool LeavesKeyLine(TChessboard& node, TNodeFilterFrame& f, const TChessMove& m) {
    // A key figure square of 64 or more means there is no key figure, and moves of other pieces
    // are not restricted here. The context is needed to know which kind of line the figure holds.
    if (f.nKeyFigureSquare >= 64 || m.m_nFrom != f.nKeyFigureSquare || !node.m_pContext) return false;
    const int kf = FileOf(f.nKeyFigureSquare), kr = RankOf(f.nKeyFigureSquare);
    const int dx = node.m_nBlackKingFile - kf, dy = node.m_nBlackKingRank - kr;
    // The figure must stand on a line of its own kind with the king, a rank or file for a rook and
    // a diagonal otherwise. If it does not, it has no line to leave and the move is free.
    if (node.m_pContext->m_bKeyWhiteFigureIsRook ? (dx != 0 && dy != 0) : std::abs(dx) != std::abs(dy)) return false;
    const int sx = Sign(dx), sy = Sign(dy);
    const int tx = Sign(FileOf(m.m_nTo) - kf), ty = Sign(RankOf(m.m_nTo) - kr);
    // The move stays on the line when its direction is parallel to the direction to the king,
    // either way along it. With the king at (1,1), a move in direction (1,0) gives 1*0 against
    // 1*1, which differ, so it leaves; direction (-1,-1) gives -1 on both sides and stays. The two
    // tests for a zero component catch steps off a file or rank.
    const bool leaves = (sx == 0 && tx != 0) || (sy == 0 && ty != 0) || sx * ty != tx * sy;
    if (!leaves) return false;
    // The negated direction points from the king back to the figure. If two white line pieces
    // stand on that ray, the figure may go, because the line is still held by another piece.
    return !node.HasTwoWhiteLinePiecesOnRay(int8_t(-sx), int8_t(-sy));
}

// The counter goes up even when setBit is false. Callers pass false for a move that registers a
// mate, which is therefore counted without carrying the mark. A null counter means the caller
// keeps no count.
void Mark(TFirstPassMove& m, TNodeFilterFrame& f, bool setBit) {
    if (setBit) m.pMove->m_nPromotion |= kMarked;
    if (f.pMarkedCount) ++*f.pMarkedCount;
}

// Black to move: after the reply White mates by checks within three plies.
// A reply that cannot be played leaves the survivor unpunished.
bool CanMateByChecksAfterReply(TChessboard& child, const TChessMove& reply) {
    // True is the answer without a penalty, so it is also returned when the stack or the remaining
    // depth does not allow the test. A false answer later makes the late terms multiply the score
    // by two and a half.
    if (!child.m_pContext || !child.m_pContext->m_aBoardStack || child.m_shPliesLeft < 2 ||
        child.m_shPliesLeft >= kBoardStackSize)
        return true;
    TChessboard& after = trial_moves::ChildSlot(child);
    TChessMove move = reply;
    if (after.MakeBlackMove(move, false) != 1) return true;
    return after.CanMateByChecksWithin(std::min<uint16_t>(3, after.m_shPliesLeft));
}

// Byte 255 alone does not identify a refused move, since an ordinary score of -1 has the same low
// byte. The flag array, indexed in parallel with the move list, is what tells them apart.
void Refuse(TNodeFilterFrame& f, uint8_t i) {
    f.pMoves[i].m_nScore = int8_t(255);
    f.aRefusedMove[i] = true;
    ++f.nRefusedMoves;
}

} // namespace

// Turns the 16-bit cost into the sort byte. With tablebase ranks the cost is multiplied by a
// quarter of rank + 1, rounded down: s = 40, offset 1 and rank 11 give 41 * 3 = 123. Ranks 0 to 2
// give factor 0, and rank 255 means no rank, so the factor is left out. The product is formed in
// 32 bits, so it cannot overflow before the cap.
uint8_t FirstPassScoreByte(int16_t s, uint8_t indicationOffset, bool bTablebaseRanks, uint8_t rank) {
    int32_t value = int16_t(s + indicationOffset);
    if (bTablebaseRanks && rank != 255) value *= (rank + 1) >> 2;
    // The cap of 253 leaves 254 for stalemates and repetitions and 255 for refused moves, so a
    // very costly ordinary move still sorts ahead of them.
    if (value >= 0) return uint8_t(std::min<int32_t>(value, 253));
    // A negative score keeps its low byte; the sort tells refused moves by their flag.
    return uint8_t(value & 0xFF);
}

// ---- Base score ----

EFirstPassScore ScoreFirstPassBase(TChessboard& node, TNodeFilterFrame& f, TFirstPassMove& m) {
    // Starts the score from the analysis result r. FPS_DECIDED means the byte is already written,
    // FPS_LATE means r is 0 or less and the capture and piece stages are skipped, and FPS_GO_ON
    // means nAnalysisScore and nSurvivorTerm are ready for them. The pawn-reply count in the
    // record is also rewritten here, and later stages read the new value.
    TWhiteMoveAnalysis& A = m.record;
    const TChessMove& M = *m.pMove;
    TChessboard* child = A.m_pChild;
    int16_t r = m.r;
    // Answering a check with a piece other than the king, without landing on the checker, counts
    // one survivor more. A result of 1 becomes 2, and such a move is then no longer treated as
    // having a single survivor.
    if (r >= 1 && node.m_nWhiteChecker != 0xFF && m.nPiece != WK && M.m_nTo != node.m_nWhiteChecker) ++r;
    // Black has no reply and is not in check: a stalemate, which gets byte 254. Under one-colour
    // play with move restriction 1 or 2 the lack of replies does not end the game, so the move
    // goes on to be scored.
    if (r <= 0 && A.m_nReplies == 0 && child && child->m_nBlackChecker == 0xFF &&
        !(node.HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE) && ((node.m_nMoveRestriction & 3) == 1 ||
                                                                (node.m_nMoveRestriction & 3) == 2))) {
        m.pMove->m_nScore = int8_t(254);
        return FPS_DECIDED;
    }
    m.r = r;
    m.bQueenCheckSettles = m.bSingleSurvivor = false;
    m.bSingleSurvivorKingFree = true;
    const uint8_t* c = node.m_aPieceCounts;
    if (A.m_bForcingCheckLine) {
        m.pMove->m_nPromotion |= kMarked;
        m.bMarked = true;
        // With r at 1 or less the next block raises the counter itself. Counting here only from 2
        // upwards keeps one move from being counted twice.
        if (r >= 2 && f.pMarkedCount) ++*f.pMarkedCount;
    }
    if (r <= 1) {
        m.bMarked = true;
        if (!A.m_bRegisterMate) m.pMove->m_nPromotion |= kMarked;
        if (!(A.m_bForcingCheckLine && r >= 2) && f.pMarkedCount) ++*f.pMarkedCount;
        // Remembers a queen check that leaves no survivor or can be followed by another check
        // after the surviving reply. The piece stage takes one point off for it.
        if (A.m_bGivesCheck && m.nPiece == WQ && child &&
            (r == 0 || child->CanPieceCheckAgainAfterReply(M.m_nTo, A.m_survivingReply)))
            m.bQueenCheckSettles = true;
        // A single survivor goes through the full scoring, while r of 0 or less leaves for the
        // late terms at once. The test for a mate by checks is run only under the forced-mate
        // heuristic, below the root and with more than one white rook; otherwise the flag stays
        // true and costs nothing.
        if (r == 1) {
            m.bSingleSurvivor = true;
            if (node.HasSpecialHeuristic(SH_FINDFORCEDMATE) && node.m_pContext && node.m_pContext->m_nFFMKind <= 3 &&
                !IsRootNode(node) && c[PC_WR] > 1 && child)
                m.bSingleSurvivorKingFree = CanMateByChecksAfterReply(*child, A.m_survivingReply);
        } else {
            return FPS_LATE;
        }
    }

    int s = r + A.m_nSweepingRookMates;
    // A lone survivor looks too cheap when an officer can take back and White is short of heavy
    // pieces and of an officer lead. The score 1 is then raised to 3, or to 2 if the move
    // promoted.
    if (s == 1 && A.m_nOfficerCaptureReplies && !(node.m_shSearchFlags & 0x20) && c[PC_WR] + c[PC_WQ] <= 1 &&
        f.nWhiteOfficers < f.nBlackOfficers + 2)
        s = (child && child->m_move.PromotionKind()) ? 2 : 3;
    // The two outcomes for the promoting pawn exclude each other, with the taken case tested
    // first, so the factors do not stack. With s = 2 and at most one white officer, taking gives
    // 32 and stopping gives 12; with more officers they give 8 and 4. A score of 0 stays 0.
    if (f.nPromotingPawnSquare != 255) {
        const bool few = WhiteOfficersAndHeavy(node) <= 1;
        if (A.m_bPromotingPawnTaken)
            s *= few ? 16 : 4;
        else if (A.m_bPromotingPawnStopped)
            s *= few ? 6 : 2;
    }
    if (A.m_nSweepingRookTargets) s = std::max(0, s - A.m_nSweepingRookTargets);

    // The survivor term b is the score with pawn replies removed, and pawn replies are weighed
    // separately and more lightly below. Whether b ends at zero also matters later: the piece
    // stage adds 8 for a non-zero b.
    int b = s - A.m_nPawnReplies;
    int pawnReplies = A.m_nPawnReplies;
    if (A.m_nPromotionReplies) {
        // Promotions that are not safe for Black leave b and return as pawn replies at a quarter
        // of their number, rounded up. Five of them take 5 from b and add (5 + 3) / 4 = 2 pawn
        // replies.
        b += A.m_nSafePromotionReplies - A.m_nPromotionReplies;
        pawnReplies += (A.m_nPromotionReplies - A.m_nSafePromotionReplies + 3) / 4;
    }
    // If b exceeds the king replies and no strong officer can reply, the excess is moved to the
    // lighter pawn count, which is capped at 3. With b = 5, two king replies and one pawn reply,
    // the excess is 3: b becomes 2 and the pawn count min(1 + 3, 3) = 3. The cap also lowers a
    // count that was already above 3.
    if (!node.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK) && b > A.m_nKingReplies && A.m_nStrongOfficerReplies == 0 &&
        !(c[PC_WP] == 0 && c[PC_WR] == 1 && f.nWhiteOfficers == 1)) {
        const int cc = uint8_t(b - A.m_nKingReplies);
        b -= cc;
        pawnReplies = std::min(pawnReplies + cc, 3);
    }
    A.m_nPawnReplies = uint8_t(pawnReplies);
    m.nSurvivorTerm = int16_t(b);

    // In this mode the score is four times s, without the weighting of the replies and without the
    // queen rule, since the function returns here.
    if (node.m_shSearchFlags & 0x4000) {
        m.nAnalysisScore = int16_t(4 * s);
        return FPS_GO_ON;
    }
    // The one remaining reply is a king step to the edge, after which the king has no flight
    // square. The score stays unscaled, and the flag stops the piece stage from adding its 8 for
    // the non-zero survivor term.
    if (A.m_nPawnReplies == 0 && A.m_nKingToEdgeReplies == 1 && b == 1 && (node.m_shStateFlags & STF_EDGE_DISTANCE) &&
        child && child->MaxBlackKingFlightsAfterReply() == 0) {
        m.nAnalysisScore = int16_t(s);
        m.bNoKingFlightsAfterReplies = true;
        return FPS_GO_ON;
    }
    // These positions charge four points for every unit of b and guarded pawn replies. For u up to
    // 4 the lighter formula below gives the same number; the two part only above that. With b plus
    // guarded replies at 7, one edge reply and two pawn replies, this one gives 28 + 2 - 1 = 29.
    const bool heavy = (A.m_bGivesCheck && m.nCaptured) || f.nKingZonePressure >= 8 || f.nLiftedKingFlights == 0 ||
                       (f.nWhiteMaterial + 1 >= 2 * f.nBlackMaterial && WhiteOfficers(node) >= 5);
    if (heavy) {
        m.nAnalysisScore = int16_t(4 * (b + A.m_nGuardedPawnReplies) + A.m_nPawnReplies - A.m_nKingToEdgeReplies);
        return FPS_GO_ON;
    }
    // Only the first four units of u cost 4 points, and each further unit costs 1. For the same 7,
    // 1 and 2, u is 6 and the score is 2 + 16 + 3 + 2 = 23. Large reply counts therefore no longer
    // drown the other terms.
    const int u = b + A.m_nGuardedPawnReplies - A.m_nKingToEdgeReplies;
    const int mm = std::min(u, 4);
    m.nAnalysisScore = int16_t((u - mm) + 4 * mm + 3 * A.m_nKingToEdgeReplies + A.m_nPawnReplies);

    // Queen rule: a quiet queen move that pins a black piece but leaves the
    // king a way out costs a third more.
    if (m.nPiece != WQ || m.nCaptured || A.m_bGivesCheck || !child) return FPS_GO_ON;
    const uint8_t F = M.m_nFrom, T = M.m_nTo;
    // Walks from a square along its file and rank toward the king: true when
    // a square next to the king or on the stop line is reached while the
    // queen cannot be taken.
    auto reachesKing = [](const TChessboard& b, uint8_t from, bool takeable) {
        // The lambda tries the file first, if it is next to the king's, and then the rank. A
        // square is tested before its occupant stops the walk, so an occupied square beside the
        // king still counts as reached. With takeable set the walk cannot succeed at all.
        const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
        const int ff = FileOf(from), fr = RankOf(from);
        bool reached = false;
        if (std::abs(ff - kf) == 1) {
            const int d = Sign(kr - fr);
            const int stop = IsOnBoard(0, kr + d) ? kr + d : kr;
            for (int rk = fr + d; d && rk >= 0 && rk <= 7 && !reached; rk += d) {
                if ((std::max(std::abs(ff - kf), std::abs(rk - kr)) == 1 || rk == stop) && !takeable) reached = true;
                if (b.m_aSquares[SquareOf(ff, rk)]) break;
            }
        }
        if (!reached && std::abs(fr - kr) == 1) {
            const int d = Sign(kf - ff);
            const int stop = IsOnBoard(kf + d, 0) ? kf + d : kf;
            for (int fl = ff + d; d && fl >= 0 && fl <= 7 && !reached; fl += d) {
                if ((std::max(std::abs(fl - kf), std::abs(fr - kr)) == 1 || fl == stop) && !takeable) reached = true;
                if (b.m_aSquares[SquareOf(fl, fr)]) break;
            }
        }
        return reached;
    };
    const uint8_t K = node.BlackKingSquare();
    // A queen already next to the king on his file or rank needs no walk. In other cases she must
    // have borne on the king from her old square, because the surcharge is for giving up that
    // hold.
    const bool nextOnLine = KingDistance(F, K) == 1 && (FileOf(F) == FileOf(K) || RankOf(F) == RankOf(K));
    if (!nextOnLine) {
        const bool a = node.CanBlackTakeOnSquare(int8_t(FileOf(F)), int8_t(RankOf(F)));
        if (!reachesKing(node, F, a)) return FPS_GO_ON;
    }
    // Zero stands for no pinned piece, and without a pin the surcharge does not apply.
    const uint8_t p = child->GetBlackPiecePinnedBy(T);
    if (p == 0) return FPS_GO_ON;
    const uint8_t Kc = child->BlackKingSquare();
    const bool B = child->CanBlackTakeOnSquare(int8_t(FileOf(T)), int8_t(RankOf(T)));
    // A queen beside the king that can be taken goes straight on to the last test. Otherwise the
    // surcharge is dropped if she still shares a file or rank with the king or still reaches the
    // squares around him from T.
    if (!(KingDistance(T, Kc) == 1 && B)) {
        if (FileOf(T) == FileOf(Kc) || RankOf(T) == RankOf(Kc)) return FPS_GO_ON;
        if (reachesKing(*child, T, B)) return FPS_GO_ON;
    }
    // If the pinned piece's square has become reachable for White through this move, the pin gains
    // something, and the surcharge is dropped as well.
    if (p < 64 && child->CanWhiteReachSquareLegally(int8_t(FileOf(p)), int8_t(RankOf(p))) &&
        !node.CanWhiteReachSquareLegally(int8_t(FileOf(p)), int8_t(RankOf(p))))
        return FPS_GO_ON;
    // Integer division rounds down, so 20 becomes 80 / 3 = 26.
    m.nAnalysisScore = int16_t((4 * m.nAnalysisScore) / 3);
    return FPS_GO_ON;
}

// ---- Captures, checks, losses and promotions ----

void ScoreFirstPassCaptureTerms(TChessboard& node, TNodeFilterFrame& f, TFirstPassMove& m) {
    // This stage takes over nAnalysisScore and nSurvivorTerm from the base stage, works on local
    // copies and stores both at the end. It must run before the piece terms, which read the
    // survivor term, the immured-capture value and the child that may be made again here.
    TWhiteMoveAnalysis& A = m.record;
    const TChessMove& M = *m.pMove;
    const uint8_t T = M.m_nTo;
    const int8_t tf = int8_t(FileOf(T)), tr = int8_t(RankOf(T));
    int s = m.nAnalysisScore;
    int b = m.nSurvivorTerm;
    const bool whiteInCheck = node.m_nWhiteChecker != 0xFF;
    const bool watch = node.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK);
    TSearchContext* ctx = node.m_pContext;

    if (f.bKingMarch) {
        TChessboard* child = A.m_pChild;
        // The bound of 48 keeps T + 8, the square one rank higher, on the board. The mark is
        // masked off, so a pawn marked as blocked is recognised too. The rule rewards a checker
        // that cannot be taken and stands directly below a black pawn next to a watched figure.
        if (watch && child && child->m_nBlackChecker == T && T < 48 && (node.m_aSquares[T + 8] & uint8_t(~MARK)) == BP &&
            !child->CanBlackTakeOnSquare(tf, tr) && node.IsNextToWatchedFigure(uint8_t(T + 8)))
            s = 3 * s / 4;
        if (f.nKingRouteStep == -1) {
            if (M.m_nFrom == f.kingRouteMove.m_nFrom && T == f.kingRouteMove.m_nTo) s /= 2;
            // Any capture that cannot be taken back and opens the king's route.
            if (m.nCaptured && A.m_nCapturesOfMovedPiece == 0 && child && child->GetWhiteKingRouteStepToBlackKing() != 255) {
                s /= 2;
                // Clearing the survivor term also switches off the capture discount below, which
                // needs b of at least 1, and the 8 points the piece stage would add.
                b = 0;
            }
        }
    }
    if (A.m_bSafeCheckReply && whiteInCheck) s = s + s / 2 + 1;
    const uint8_t cls = m.nCaptureClass;
    const bool checkingCaptureTest = cls >= 2;
    if (cls) {
        // A captured pawn is taken as mobile without asking the board; other pieces are asked.
        m.bCapturedPieceMobile = cls == 1 ? true : node.CanBlackPieceMove(tf, tr);
        if (b >= 1) {
            m.nImmuredCapture = int8_t(node.IsBlackPieceImmured(T));
            if (m.nImmuredCapture == 0) {
                // The discount is the capture class, at most 3, for a piece that could move, but
                // just 1 for one that could not. Taking a mobile queen turns 10 into 7, and taking
                // an immobile one gives 9.
                s = std::max(0, s - (m.bCapturedPieceMobile ? std::min<int>(cls, 3) : 1));
                if (cls >= 2) {
                    // Taking a mobile piece beside the king divides by the capture class, which is
                    // at least 2 here, so the division cannot fail. A pawn that captures on the
                    // sixth rank or higher with no black attack on the file above it halves the
                    // score again.
                    if (KingDistance(T, node.BlackKingSquare()) == 1 && node.IsBlackPieceMobile(tf, tr) &&
                        node.CountBlackOfficersNearBlackKing() < 2) {
                        s /= cls;
                        TChessboard* child = A.m_pChild;
                        if (m.nPiece == WP && T >= 40 && child && !child->IsFileAboveAttackedByBlack(tf, tr)) s /= 2;
                    }
                    // Black loses his last officer, and no black pawn stands on the two lowest
                    // ranks; -1 means there is no pawn. The score drops to a quarter.
                    if (f.nBlackOfficers == 1 && (f.nLowestBlackPawnSquare == -1 || f.nLowestBlackPawnSquare >= 16)) s /= 4;
                }
            } else if (m.nImmuredCapture >= 2) {
                s += 1;
            }
        }
    }
    // From here a safe-looking capture of a mobile officer or heavier piece may be cut to 1 or 2
    // under the watch heuristic. The exception below leaves the score alone for certain queen
    // captures.
    if (checkingCaptureTest && !A.m_nOfficerCaptureReplies && watch && !(ctx && ctx->m_bFigureUnblockFallback) &&
        m.bCapturedPieceMobile && node.IsBlackPieceImmured(T) == 0) {
        bool skip = false;
        TChessboard* child = A.m_pChild;
        if (m.nPiece == WQ && child && child->m_nBlackChecker == 0xFF && ctx) {
            // A watched figure that has stood still since the root, taken by the queen.
            const uint8_t n = std::min<uint8_t>(ctx->m_nWatchedFigureCount, 8);
            bool found = false;
            for (uint8_t i = 0; i < n && !found; ++i) found = node.m_aWatchedFigures[i] == T;
            const TChessboard* rootBoard = ctx->m_pRootBoard;
            if (found && rootBoard && rootBoard->m_aSquares[T] == node.m_aSquares[T]) {
                bool visited = false;
                // Equal codes at the root and now do not prove that the figure stood still, since
                // a piece may have arrived on the square in between. The walk over the parents
                // looks for a move that landed on T.
                for (const TChessboard* p = &node; p && p != rootBoard && !visited; p = p->m_pParent)
                    visited = p->m_move.m_nTo == T;
                skip = !visited && node.IsOnlyUnwatchedOfficerRookNextToKing();
            }
        }
        if (!skip) {
            if (A.m_bGivesCheck) {
                s = 1;
            } else if (s < 3 || (!whiteInCheck && (A.m_nPromotionReplies || A.m_bCheckReply))) {
                // no change
            } else if (whiteInCheck) {
                s = 2;
            } else {
                if (!node.HasSafeCheckingCaptureOn(int8_t(T), 0)) s = 2;
                // The test used the child's slot: make the child again.
                TChessboard* again = PlayOnNextSlot(node, M);
                A.m_pChild = again ? again : A.m_pChild;
            }
        }
    }
    if (f.bFigureWatchStarted && m.nPiece == WK) {
        s -= 1;
    } else if (m.nPiece == WP && node.HasSpecialHeuristic(SH_KEYSQUARE) && ctx && ctx->m_nKeySquare < 64 &&
               node.m_aSquares[ctx->m_nKeySquare] == BK && FileOf(M.m_nFrom) != FileOf(T)) {
        // A pawn capture, seen from the change of file, while the black king stands on the key
        // square, is made up to 6 points cheaper, but not below 0.
        s = std::max(s - 6, 0);
    }
    TChessboard* child = A.m_pChild;
    // An accepted sacrifice is quartered. If it also loses material, five times the moved piece's
    // value is added before the division: s = 8 with a value of 5 gives 33 / 4 = 8 instead of 2.
    if (A.m_bSacrificeAccepted) {
        s = A.m_bMaterialLoss ? (s + 5 * m.nMovedPieceValue) / 4 : s / 4;
    } else if (A.m_bMaterialLoss && child) {
        if (s != 1 || (WhiteOfficers(node) <= 3 && cls <= 1)) {
            // The result 9 or 5 is mapped to 4 or 3, the capture classes of queen and rook, so
            // that it can be compared directly with cls and w.
            const uint8_t v = child->CanBlackWinLoneWhiteHeavyPiece();
            const int j = v == 9 ? 4 : v == 5 ? 3 : 0;
            int w;
            if (M.PromotionKind())
                w = 4;
            else
                switch (m.nPiece & 0x1F) {
                case PK_KING: w = 5; break;
                case PK_QUEEN: w = 4; break;
                case PK_ROOK: w = 3; break;
                case PK_PAWN: w = 1; break;
                default: w = CaptureClass(node, m.nPiece); break;
                }
            // The loss is not charged when the captured piece ranks at least as high as what White
            // puts at risk. A rook taking a queen has 4 against 3 and pays nothing, if j is no
            // higher; a rook taking a pawn has 1 against 3 and pays four times the larger value. A
            // promoting pawn is valued at 9 and so pays at least 36.
            if (!(cls >= std::max(j, w) || (m.bMarked && child->IsEdgeSquareHeldByBlackKnight(T))))
                s += 4 * std::max<int>(v, M.PromotionKind() ? 9 : m.nMovedPieceValue);
        }
        // A quiet losing move whose worst capture reply lowers the control of the king by more
        // than 6 costs double.
        if (!m.nCaptured && A.m_shMinCaptureReplyControl < f.nKingControlScore - 6) s *= 2;
    }
    // The slider test of the recapture rule is the move-line test of the board.
    if (f.bBlackRecapturedLastWhiteMove &&
        !node.IsLineThroughSquareHeldByBlackSlider(M, node.m_move.m_nTo))
        s += 16;
    if (const uint8_t k = M.PromotionKind(); k && child) {
        // An under-promotion that can be taken costs one point more. If the new piece cannot be
        // taken and gives check or can give one, s = 12 becomes 4 for a queen, 9 for a rook and 10
        // for a minor piece. Small under-promotion scores get an extra point, so 6 becomes 2 for a
        // queen but 4 + 1 = 5 for a rook.
        if (child->CanBlackTakeOnSquare(tf, tr)) {
            if (k != PK_QUEEN) s += 1;
        } else if (child->m_nBlackChecker != 0xFF || first_pass::CanWhitePieceGiveCheck(*child, T)) {
            s = k == PK_ROOK ? 3 * s / 4 : k == PK_QUEEN ? s / 3 : 7 * s / 8;
            if (s < 8 && k != PK_QUEEN) s += 1;
        } else if (k != PK_QUEEN) {
            s += 1;
        }
    }
    m.nAnalysisScore = int16_t(s);
    m.nSurvivorTerm = int16_t(b);
}

// ---- Terms by piece, line and material ----

namespace {

// The walk of the rook-shift rule: from F toward the king along one line it
// reaches a square next to the king before any piece.
bool RookWalkReachesKingZone(const TChessboard& node, uint8_t F) {
    const int kf = node.m_nBlackKingFile, kr = node.m_nBlackKingRank;
    const int ff = FileOf(F), fr = RankOf(F);
    // A rook already touching the king's zone needs no walk. This also ensures that the direction
    // chosen below is not zero: a rook within one file of the king is then at least two ranks
    // away.
    if (std::max(std::abs(ff - kf), std::abs(fr - kr)) <= 1) return true;
    int df = 0, dr = 0;
    if (std::abs(ff - kf) >= 2 && std::abs(fr - kr) <= 1)
        df = Sign(kf - ff);
    else if (std::abs(ff - kf) <= 1)
        dr = Sign(kr - fr);
    else
        return false;
    for (int f = ff + df, r = fr + dr; IsOnBoard(f, r); f += df, r += dr) {
        // The zone test comes before the test for a piece, so an occupied square beside the king
        // still counts as reached.
        if ((df && std::abs(f - kf) <= 1) || (dr && std::abs(r - kr) <= 1)) return true;
        if (node.m_aSquares[SquareOf(f, r)]) return false;
    }
    return false;
}

// By kind: a pawn the set-up marked as blocked is a pawn too.
bool PawnTaken(const TFirstPassMove& m) { return (m.nCaptured & 0x1F) == PK_PAWN; }
// The negation rests on PawnTaken comparing the kind alone; a comparison with the full code would
// let a marked pawn pass as an officer.
bool OfficerTaken(const TFirstPassMove& m) { return m.nCaptured && !PawnTaken(m); }

// This is pure geometry: pieces in between are ignored, and a square lies on one line with itself.
// The key-square rule relies on the latter to handle T == Q.
bool OnOneLine(uint8_t a, uint8_t b) {
    return FileOf(a) == FileOf(b) || RankOf(a) == RankOf(b) ||
           std::abs(FileOf(a) - FileOf(b)) == std::abs(RankOf(a) - RankOf(b));
}

} // namespace

// Applies its rules one after another to a running score. Additions, factors and floors are mixed,
// so moving a rule changes the results of those after it. It ends by calling the rook-and-minor
// stage, from which FPS_RESTART can come back, while lone queen mode can leave earlier with
// FPS_DECIDED.
EFirstPassScore ScoreFirstPassPieceTerms(TChessboard& node, TNodeFilterFrame& f, TFirstPassMove& m) {
    TWhiteMoveAnalysis& A = m.record;
    const TChessMove& M = *m.pMove;
    TChessboard* child = A.m_pChild;
    const uint8_t F = M.m_nFrom, T = M.m_nTo, K = node.BlackKingSquare();
    const int8_t tf = int8_t(FileOf(T)), tr = int8_t(RankOf(T));
    const uint8_t* c = node.m_aPieceCounts;
    const uint8_t kind = m.nPiece & 0x1F;
    const bool edgeBits = (node.m_shStateFlags & STF_EDGE_DISTANCE) != 0;
    TSearchContext* ctx = node.m_pContext;
    int s = m.nAnalysisScore;
    const int b = m.nSurvivorTerm;

    // The key white figure.
    if (f.nKeyFigureSquare < 64 && F == f.nKeyFigureSquare) {
        // Moving a key figure that is not attacked costs 4 points, or 22 if it can be taken on its
        // new square. An attacked one that escapes from capture becomes up to 4 points cheaper.
        if (!f.bKeyFigureAttacked)
            s += 4 + (A.m_nCapturesOfMovedPiece ? 18 : 0);
        else if (A.m_nCapturesOfMovedPiece == 0)
            s = std::max(s - 4, 0);
    }
    // King steps and one-colour play.
    if (m.nPiece == WK) {
        // The node's own move is Black's last one, so the parent's move is White's. The rule finds
        // a king that moved on the previous turn and now steps to a square next to the one he came
        // from. The grandparent must exist, or the parent's move would not belong to this line.
        const TChessboard* p1 = node.m_pParent;
        if (s >= 2 && p1 && p1->m_pParent && p1->m_move.m_nTo == F && KingDistance(T, p1->m_move.m_nFrom) == 1)
            s = std::max(s - 1, 1);
    } else if ((node.m_nMoveRestriction & 3) && !m.nCaptured) {
        s += 10;
    }
    // Discovered check of a marked move.
    if ((M.m_nPromotion & kMarked) && A.m_bIndirectCheck) {
        if (kind == PK_KNIGHT) {
            // A knight that opens a check and lands far from the king pays for the distance:
            // nothing up to 3, one point at 4 or 5, two points at 6 or 7.
            const int d = KingDistance(T, K);
            if (d >= 4) s += (d - 2) / 2;
        } else if (kind == PK_BISHOP && node.m_pParent && node.m_pParent->m_nBlackChecker == F) {
            const TChessboard* p1 = node.m_pParent;
            const TChessboard* p2 = p1->m_pParent;
            // The bishop rule wants White's previous move to have been quiet, judged by an empty
            // arrival square two boards up. The discount is one point, and a second one if the
            // bishop lands three or more squares from the king or captures; the score does not
            // fall below 0.
            const bool quietBefore = p1->m_move.IsNull() || (p2 && p1->m_move.m_nTo < 64 && !p2->m_aSquares[p1->m_move.m_nTo]);
            const uint8_t pk = p1->BlackKingSquare();
            if (quietBefore && (std::abs(FileOf(T) - FileOf(pk)) == std::abs(RankOf(T) - RankOf(pk)) || m.nCaptured)) {
                s -= 1;
                if (KingDistance(T, K) >= 3 || m.nCaptured) s -= 1;
                s = std::max(s, 0);
            }
        }
    }
    // The queen under the key-square play.
    if (f.bKeySquareRookPlay && m.nPiece == WQ && ctx && ctx->m_nKeySquare < 64 && child) {
        const uint8_t Q = ctx->m_nKeySquare;
        if (!A.m_bGivesCheck) {
            if (T == Q && child->GetBlackPiecePinnedBy(T) != 0) s -= 5;
            // If Black keeps a safe check, the score doubles, with at least 3 points added: 2
            // becomes 5 and 8 becomes 16.
            if (child->HasBlackSafeCheck()) s += std::max(s, 3);
        } else if (!edgeBits && A.m_nKingReplies &&
                   ((FileOf(T) == FileOf(K) && FileOf(K) >= 1 && FileOf(K) <= 6) ||
                    (RankOf(T) == RankOf(K) && RankOf(K) >= 1 && RankOf(K) <= 6))) {
            s *= 4;
        }
        // On a line with the key square the net change without check is -1. With check it is +1 on
        // the key square itself, -2 from at least four squares away from the king and -3 from
        // nearer.
        if (OnOneLine(T, Q)) {
            s -= 1;
            if (A.m_bGivesCheck) s += T == Q ? 2 : KingDistance(T, K) >= 4 ? -1 : -2;
        }
        // The return of the queen is the two-step route via the king's diagonal.
        if (F == Q && !OfficerTaken(m) && KingDistance(F, K) < KingDistance(T, K) &&
            !node.CanQueenReturnViaKingDiagonal(T, Q))
            s += 1;
        s = std::max(s, 1);
    }
    // The survivor term; free black officers switch on the repetition test.
    if (b != 0) {
        if (!m.bNoKingFlightsAfterReplies) s += 8;
    } else if (c[PC_WP] == 0 && c[PC_WR] == 1 && f.nWhiteOfficers == 1 && !A.m_bGivesCheck && !f.bTestRepetitions &&
               A.m_nPawnReplies && f.nBlackOfficers && node.m_pProblem) {
        // The repetition test is switched on only if the start position already had a white rook,
        // so a rook that came from a promotion does not trigger it.
        const TChessboard* start = node.m_pProblem->GetStartPosition();
        bool startRook = false;
        for (int q = 0; start && q < 64 && !startRook; ++q) startRook = start->m_aSquares[q] == WR;
        if (startRook) {
            const int free = (c[PC_BQ] - node.CountBlockedBlackQueens()) + (c[PC_BR] - node.CountBlockedBlackRooks()) +
                             (c[PC_BB] - node.CountBlockedBlackBishops()) + (c[PC_BN] - node.CountBlockedBlackKnights());
            const bool takesOfficer = OfficerTaken(m);
            // Two free black officers are enough, or a single one if this move does not take an
            // officer. The flag goes to the node and to the whole problem; the frame's own
            // bTestRepetitions is unchanged, so the rest of this pass still runs without the test.
            // The relaxed store is sufficient for a plain switch that publishes no other data.
            if (free >= 2 || (free == 1 && !takesOfficer)) {
                node.m_shSearchFlags |= 0x200;
                node.m_pProblem->m_bTestRepetitions.store(1, std::memory_order_relaxed);
            }
        }
    }
    // A knight check on the edge.
    if (s >= 2 && kind == PK_KNIGHT && (FileOf(T) % 7 == 0 || RankOf(T) % 7 == 0) && A.m_bGivesCheck && !A.m_bIndirectCheck)
        s += 1;
    // The key-square move.
    if (f.bKeySquareRookPlay) {
        // The stored key-square move takes precedence over the stored winning move, and a depth of
        // 0 marks an entry as empty. A move equal to the chosen one costs an eighth.
        const TChessMove* ref = f.nKeySquareMoveDepth ? &f.keySquareMove : f.nKeySquareWinDepth ? &f.keySquareWinMove : nullptr;
        if (ref && IsSameMove(*ref, M)) s /= 8;
    }
    // A rook against pawns.
    if (c[PC_WP] == 0 && c[PC_BP] && A.m_nPawnReplies && c[PC_WR] == 1 && f.nWhiteOfficers == 1 &&
        RankOf(T) >= f.nLowestBlackPawnRank && T != uint8_t(f.nLowestBlackPawnSquare))
        s += 4;
    // The answer to an undefended arrival.
    if (f.bUndefendedBlackArrival) {
        // Taking the piece that has just arrived, with the same white piece that moved last, gets
        // the low score 1. Other moves pay one point for leaving the arrival unanswered.
        if (T == node.m_move.m_nTo && node.m_pParent && F == node.m_pParent->m_move.m_nTo)
            s = 1;
        else
            s += 1;
    }
    // Pinned white pieces; a queen check that settles.
    if (f.nUnpinnedWhitePieces && A.m_nUnpinnedWhitePieces < f.nUnpinnedWhitePieces)
        s = std::max(s - (f.nUnpinnedWhitePieces - A.m_nUnpinnedWhitePieces), 0);
    if (m.bQueenCheckSettles && s >= 1) s -= 1;
    // Captures.
    if (m.nCaptured) {
        const bool pawnTaken = PawnTaken(m);
        bool toOfficerRule = !pawnTaken;
        if ((node.m_shSearchFlags & 0x2) && edgeBits && !pawnTaken && f.nWhiteOfficers == 1 &&
            !node.IsSquareAttackedByBlack(tf, tr)) {
            if (!(c[PC_WP] >= 2 && node.CountWhitePawnsInWideBlackKingZone() >= 2)) {
                // The flights are counted on a local copy with the king lifted off, so his own
                // body does not block lines there. The capture scores 0 if at least three flights
                // remain and White's last pawn is missing, stands below the fifth rank or cannot
                // promote.
                TChessboard lifted = node;
                lifted.m_aSquares[K] = 0;
                const uint8_t last = node.FindLastWhitePawnSquare();
                if (lifted.CountBlackKingFlightSquares() >= 3 &&
                    (last == 255 || last < 32 || !node.HasPromotableWhitePawn(nullptr))) {
                    s = 0;
                    toOfficerRule = false;
                }
            }
        }
        if (pawnTaken) {
            if (f.bLoneWhiteBishop && node.IsFileBelowEmptyAndUnguarded(T)) s /= 4;
            if (node.m_nBlackKingRank >= 6 && !A.m_bMaterialLoss && std::abs(FileOf(T) - node.m_nBlackKingFile) <= 1 &&
                RankOf(T) >= 5)
                s -= s / 4;
        } else if (toOfficerRule && m.nCaptureClass >= 2 && node.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) && ctx &&
                   node.m_pParent && T == node.m_move.m_nTo) {
            // The halving is for taking a watched figure just after it moved: it guards the king's
            // zone from T, did not do so from its old square, and Black cannot take back.
            const uint8_t n = std::min<uint8_t>(ctx->m_nWatchedFigureCount, 8);
            bool watched = false;
            for (uint8_t i = 0; i < n && !watched; ++i) watched = node.m_aWatchedFigures[i] == T;
            const uint8_t from = node.m_move.m_nFrom;
            if (watched && from < 64 && node.DoesBlackPieceGuardKingZone(tf, tr) &&
                !node.m_pParent->DoesBlackPieceGuardKingZone(int8_t(FileOf(from)), int8_t(RankOf(from))) && child &&
                !child->CanBlackTakeOnSquare(tf, tr))
                s /= 2;
        }
    }
    // The only reply unblocks.
    if (A.m_bOnlyReplyUnblocks) s *= 4;
    // Zugzwang recapture.
    if (PawnTaken(m) && node.m_pProblem && node.m_pProblem->m_pZugzwangMoves &&
        !node.m_pProblem->m_pZugzwangMoves->empty() && node.m_pParent && T == node.m_pParent->m_move.m_nTo &&
        (m.nPiece == WP || (child && !child->IsSquareAttackedByBlackExceptKing(tf, tr))))
        s /= 4;
    // Target figures.
    if (ctx && ctx->m_nTargetFigureCount && A.m_nCapturesOfMovedPiece == 0) {
        // A quiet move profits only as a queen check near an undefended target figure. Captures
        // profit if they take a target or a recently promoted piece, and more so with check: 9
        // becomes 6 with check and 27 / 4 = 6 without, while 12 becomes 8 and 9.
        if (!m.nCaptured) {
            if (A.m_bGivesCheck && m.nPiece == WQ && node.IsUndefendedTargetFigureNear(T))
                s = s >= 5 ? 3 * s / 4 : std::max(s - 1, 0);
        } else if (node.IsWatchedFigureTargeted(T) ||
                   (OfficerTaken(m) && node.HasSpecialHeuristic(SH_DONTLETPROMOTEDFIGUREMOVE) &&
                    node.IsRecentlyPromotedBlackPiece(T))) {
            if (A.m_bGivesCheck)
                s = s >= 4 ? 2 * s / 3 : std::max(s - 2, 0);
            else
                s = s >= 5 ? 3 * s / 4 : std::max(s - 1, 0);
        }
    }
    // Two rooks against the edge king.
    if (node.HasSpecialHeuristic(SH_KEEPKINGWITHINEXTEDGE) && c[PC_WR] == 2 && c[PC_WQ] == 0 && c[PC_WB] + c[PC_WN] < 2 &&
        kind == PK_ROOK && child && node.m_bPieceSquaresValid && child->m_bPieceSquaresValid) {
        // The rook squares come from the piece-square table; an overflowed
        // (invalid) table holds stale squares, so the rule is skipped then.
        const uint8_t a = node.IsMoreThanOneAlongBlackKingEdge(F);
        const uint8_t cc = child->IsMoreThanTwoAlongBlackKingEdge(T);
        auto shareLine = [](const TChessboard& bd) {
            const uint8_t r1 = bd.m_aWhitePieceSquares[WPS_ROOK1], r2 = bd.m_aWhitePieceSquares[WPS_ROOK2];
            return r1 < 64 && r2 < 64 && (FileOf(r1) == FileOf(r2) || RankOf(r1) == RankOf(r2));
        };
        if (a != 255 && cc != 255) {
            // The counts x and y decide between doubling and halving, and equal counts change
            // nothing. If the rooks share a line before the move but not after it, and both edge
            // tests are non-zero, x is 1 and y is 0, so the score doubles. Gaining a shared line
            // under the same conditions halves it.
            const int x = (shareLine(node) ? 1 : 0) + (cc == 0 ? 1 : 0);
            const int y = (shareLine(*child) ? 1 : 0) + (a == 0 ? 1 : 0);
            if (x != y) s = y < x ? 2 * s : s / 2;
        }
    }
    // The sweeping rook: its checks and its captures of officers on the edge.
    if (node.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK) && m.nPiece == WR && child) {
        // A quiet rook check that leaves the king replies costs double. Without king replies the
        // frame's sweep value decides: from 1 upwards the score is divided by 6, otherwise it is
        // multiplied by 4.
        if (A.m_bGivesCheck && !m.nCaptured) {
            if (A.m_nKingReplies == 0)
                s = f.nRookSweepValue >= 1 ? s / 6 : 4 * s;
            else
                s *= 2;
        } else if (OfficerTaken(m)) {
            if (RankOf(T) == 0 && A.m_nCapturesOfMovedPiece == 0)
                s /= 12;
            else if (((m.nCaptured & 0x1F) == PK_BISHOP || (m.nCaptured & 0x1F) == PK_KNIGHT) &&
                     !child->CanBlackTakeOnSquare(tf, tr))
                s *= 12;
        } else {
            if (PawnTaken(m)) {
                if (node.IsLoneWhitePawnBelow(tf, tr) && c[PC_BP] >= 2) {
                    s *= 2;
                } else {
                    // Squares are scanned rank by rank from the bottom, so the first black pawn
                    // met has the lowest rank; 8 means there is none. The discount is withheld
                    // when such a pawn is within two ranks of the bottom, the king is not in check
                    // and no mate in one follows a black pass.
                    int lowest = 8;
                    for (int q = 0; q < 64 && lowest == 8; ++q)
                        if ((child->m_aSquares[q] & uint8_t(~MARK)) == BP) lowest = RankOf(q);
                    const bool quiet = lowest <= 1 && child->m_nBlackChecker == 0xFF && !child->HasMateInOneAfterBlackPass();
                    if (!quiet && !child->IsMovedWhitePieceEnPrise())
                        s = (RankOf(T) >= 4 && child->HasBlackPawnAboveOnFile(tf, tr)) ? s / 6 : s / 10;
                }
            }
            // A defended black officer alone between the rook and the king on its file.
            if (FileOf(T) == FileOf(K) && !A.m_bGivesCheck && f.nRookSweepValue >= 1) {
                const int d = Sign(RankOf(K) - RankOf(T));
                int occupied = 0;
                uint8_t between = 255;
                for (int r = RankOf(T) + d; d && r != RankOf(K); r += d)
                    if (child->m_aSquares[SquareOf(FileOf(T), r)]) {
                        ++occupied;
                        between = SquareOf(FileOf(T), r);
                    }
                if (occupied == 1) {
                    const uint8_t code = node.m_aSquares[between];
                    const uint8_t k = code & 0x1F;
                    if (IsBlackPiece(code) && k != PK_KING && k != PK_PAWN &&
                        node.IsSquareAttackedByBlack(int8_t(FileOf(between)), int8_t(RankOf(between))))
                        s *= 4;
                }
            }
            // The black officer that moved last, now under the rook's fire.
            const uint8_t p = node.FindLastMovedBlackPiece(8);
            if (p < 64 && p != T && child->DoesPieceAttackSquare(p, T) &&
                !child->IsBlackPieceImmobilisedByPin(int8_t(FileOf(p)), int8_t(RankOf(p))))
                s += child->CountBlackPawnMoves() - A.m_nPawnReplies + 1;
            if (RankOf(K) != 0) {
                if (!A.m_bMaterialLoss && RankOf(T) == 0 && child->CanRookAttackOfficerBesideBlackKing(T)) s /= 2;
                if (RankOf(T) != RankOf(K) && FileOf(T) != FileOf(K) && FileOf(T) != FileOf(F) && f.nRookSweepValue >= 0 &&
                    child->FindRookWinnablePawnAhead(T))
                    s /= 3;
                // The rook gives up the king's file or rank by a move of length two to a square
                // off both lines. That costs one point, and four more if the survivor term is
                // below 2.
                if ((FileOf(F) == FileOf(K) || RankOf(F) == RankOf(K)) && FileOf(T) != FileOf(K) &&
                    RankOf(T) != RankOf(K) && KingDistance(F, T) == 2) {
                    s += 1;
                    if (b < 2) s += 4;
                }
            }
            if (!f.bWinnableBlackOfficer && RankOf(K) != 0 && RankOf(F) < RankOf(K) - 1) {
                // Standing on the king's file counts as blocked, so the rule applies only to a
                // rook at least two ranks below the king with an empty rank up to the king's file.
                // Going further down then costs a point, and a winnable pawn ahead saves one.
                bool blocked = FileOf(F) == FileOf(K);
                const int d = Sign(FileOf(K) - FileOf(F));
                for (int fl = FileOf(F) + d; !blocked && d && fl != FileOf(K); fl += d)
                    blocked = node.m_aSquares[SquareOf(fl, RankOf(F))] != 0;
                if (!blocked) {
                    if (s >= 1 && child->FindRookWinnablePawnAhead(T)) s -= 1;
                    if (RankOf(T) < RankOf(F)) s += 1;
                }
            }
        }
    }
    // Blocked black pawns: under-promotions, and rooks beside a blocked pawn.
    if (node.m_shSearchFlags & 0x4000) {
        if (M.PromotionKind() && M.PromotionKind() != PK_QUEEN) {
            s /= 2;
        } else if (kind == PK_ROOK) {
            const int fl = tf, rk = tr;
            const bool blockedBeside = (fl >= 1 && node.HasBlockedBlackPawnOnFile(int8_t(fl - 1))) ||
                                       (fl <= 6 && node.HasBlockedBlackPawnOnFile(int8_t(fl + 1)));
            if (blockedBeside) {
                s /= 2;
                bool passed = false;
                // The result k sets how often the score is halved. Together with the halving
                // above, k = 0 divides by 2, 3 or more by 4, 2 by 8 and 1 by 16, so 32 with k = 1
                // becomes 2. For a passed pawn one point is added before the last two halvings.
                const uint8_t k = node.FindPawnBelowOnFile(tf, tr, passed);
                if (k != 0) {
                    s /= 2;
                    if (passed) s += 1;
                    if (k < 3) s /= 2;
                    if (k == 1) s /= 2;
                }
                // This block asks whether a black pawn diagonally above the rook could really take
                // it. A pawn off the king's lines can; one on such a line can only if it is not
                // pinned or if the capture runs along that line. The bound on rk keeps the pawn's
                // rank below the last one.
                if (rk < 6 && c[PC_BP]) {
                    const int kf = node.m_nBlackKingFile, kr = node.m_nBlackKingRank;
                    auto onLine = [&](int pf, int pr) {
                        return pf == kf || pr == kr || std::abs(pf - kf) == std::abs(pr - kr);
                    };
                    bool add = false, decided = false;
                    if (fl >= 1 && (node.m_aSquares[SquareOf(fl - 1, rk + 1)] & uint8_t(~MARK)) == BP) {
                        const int pf = fl - 1, pr = rk + 1;
                        decided = true;
                        // The left pawn captures down to the right, so a pin along the diagonal
                        // from upper left to lower right does not hold it. On the a-file only a
                        // pin along the file is considered, when the edge-distance flag is clear.
                        // A pinned left pawn leaves the question to the right one.
                        if (!onLine(pf, pr))
                            add = true;
                        else if (fl == 1)
                            add = !(!edgeBits && pf == kf);
                        else if (pf - kf == -(pr - kr)) // the diagonal from upper left to lower right
                            add = true;
                        else if (!node.IsPinLineToBlackKing(int8_t(pf), int8_t(pr)))
                            add = true;
                        else
                            decided = false; // pinned: the right pawn decides
                    }
                    // The mirror case captures down to the left, so here the diagonal from lower
                    // left to upper right is the harmless one, and the h-file takes the place of
                    // the a-file.
                    if (!decided && fl != 7 && (node.m_aSquares[SquareOf(fl + 1, rk + 1)] & uint8_t(~MARK)) == BP) {
                        const int pf = fl + 1, pr = rk + 1;
                        if (!onLine(pf, pr))
                            add = true;
                        else if (fl == 6)
                            add = !(!edgeBits && pf == kf);
                        else if (pf - kf == pr - kr) // the diagonal from lower left to upper right
                            add = true;
                        else
                            add = !node.IsPinLineToBlackKing(int8_t(pf), int8_t(pr));
                    }
                    if (add) {
                        s += 1;
                        if (rk >= 1 && ((fl >= 1 && IsWhitePiece(node.m_aSquares[SquareOf(fl - 1, rk - 1)])) ||
                                        (fl <= 6 && IsWhitePiece(node.m_aSquares[SquareOf(fl + 1, rk - 1)]))))
                            s += 1;
                    }
                }
            }
        }
    }
    // The main diagonal.
    if (f.nDiagonalPieceSquare >= 0 && child) {
        const uint8_t D = uint8_t(f.nDiagonalPieceSquare);
        if (T == D) {
            s /= 2;
        } else {
            // The change in free squares replaces the score built up so far. From 2 free squares
            // to 4 the score is 244 + 2 = 246, nearly last; from 4 to 1 it is simply 1. An
            // unchanged count adds 9 but stops at 244, so such moves stay ahead of those that open
            // the line.
            const int n = child->CountFreeSquaresOnKingLine(D);
            const int d = n - f.nDiagonalFreeSquares;
            if (d >= 1)
                s = d + 244;
            else if (d < 0)
                s = n;
            else if (kind == PK_ROOK && std::abs(FileOf(T) - FileOf(D)) == 1) {
                if (Sign(FileOf(T) - FileOf(D)) == Sign(node.m_nBlackKingFile - FileOf(D))) s = 8;
            } else {
                s = s >= 236 ? 244 : s + 9;
            }
        }
    }
    // Lone queen mode: a capture is decided at once.
    if (f.nLoneQueenMode != 0 && m.nCaptured &&
        (node.HasSpecialHeuristic(SH_SAVEQUEEN_ROOK) ||
         (node.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && ctx && ctx->m_bStrictKingOnEdge))) {
        // The score is lowered to at most 2 for a pawn and 1 for an officer. The byte is written
        // here directly, so the late terms, the indication offset and the tablebase rank do not
        // touch it.
        const int v = PawnTaken(m) ? 2 : 1;
        if (v < s) s = v;
        // The byte is s itself: a negative s keeps its low byte and sorts last.
        m.pMove->m_nScore = int8_t(uint8_t(s & 0xFF));
        return FPS_DECIDED;
    }
    m.nAnalysisScore = int16_t(s);
    return ScoreFirstPassRookMinorTerms(node, f, m);
}

// Runs at the end of the piece terms and also directly for moves without survivors. The analysis
// is either already on and adjusts the score, or is switched on by the first child that fits,
// which returns FPS_RESTART.
EFirstPassScore ScoreFirstPassRookMinorTerms(TChessboard& node, TNodeFilterFrame& f, TFirstPassMove& m) {
    TWhiteMoveAnalysis& A = m.record;
    const TChessMove& M = *m.pMove;
    TChessboard* child = A.m_pChild;
    const uint8_t F = M.m_nFrom, T = M.m_nTo;
    const int8_t tf = int8_t(FileOf(T)), tr = int8_t(RankOf(T));
    const uint8_t* c = node.m_aPieceCounts;
    const uint8_t kind = m.nPiece & 0x1F;
    int s = m.nAnalysisScore;
    if (!child) return FPS_GO_ON;
    // The rook-and-minor-piece analysis, or its switch-on (restart).
    if (f.bRookMinorAnalysis) {
        // The placement value of the child, 0 to 2, is compared with the value stored at the
        // switch-on. Argument order matters: the file value B comes first and the rank value A
        // second. If the stored value is 2, a child with 0 costs three times as much and one with
        // 1 half as much again.
        const int e = child->EvaluateRookMinorPlacement(f.nRookMinorB, f.nRookMinorA);
        const int v = f.nRookMinorValue;
        // A discount may not turn a positive score into 0: with s = 1 and a gain of two, 1 / 3 is
        // 0 and is lifted back to 1.
        auto floor1 = [](int x, int old) { return old >= 1 ? std::max(x, 1) : x; };
        if (e == v - 2)
            s = 3 * s;
        else if (e == v - 1)
            s = 3 * s / 2;
        else if (e == v + 1)
            s = floor1(2 * s / 3, s);
        else if (e == v + 2)
            s = floor1(s / 3, s);
        else if (e == v && e == 2 && A.m_bIndirectCheck && m.nPiece == WB &&
                 (FileOf(F) == f.nRookMinorB || RankOf(F) == f.nRookMinorA) &&
                 (FileOf(T) == f.nRookMinorB || RankOf(T) == f.nRookMinorA))
            s = floor1(2 * s / 3, s);
        if (A.m_bMaterialLoss) s *= 16;
    } else {
        auto edgeValue = [](int x) { return std::min(x, 7 - x); };
        // Both distances to the nearest edge must be below 2, which leaves the two-by-two blocks
        // in the corners. A king on b7 has 1 and 1 and passes; one on d8 has 3 and 0 and fails.
        if (!(node.m_shStateFlags & STF_EDGE_DISTANCE) &&
            std::max(edgeValue(node.m_nBlackKingFile), edgeValue(node.m_nBlackKingRank)) < 2 && c[PC_WR] == 2 &&
            c[PC_WQ] == 0 && c[PC_WB] + c[PC_WN] == 1 && c[PC_BB] + c[PC_BN] == 1 && c[PC_BR] == 0 && c[PC_BQ] == 0 &&
            child->IsRookMinorEnding()) {
            // The square starts at 255, no rook, and is passed on from the first call to the
            // second. A rook that the first call uses for its line is recorded there and skipped
            // by the second, so one rook is not counted as swinging to both edges. The two calls
            // must keep this order and share the variable.
            uint8_t shared = 255;
            const uint8_t a = child->RookMinorValueA(shared);
            const uint8_t b = child->RookMinorValueB(shared);
            if ((a == 0 || a == 7) && (b == 0 || b == 7)) {
                f.bRookMinorAnalysis = true;
                f.nRookMinorA = a;
                f.nRookMinorB = b;
                f.nRookMinorValue = child->EvaluateRookMinorPlacement(b, a);
                node.m_shStateFlags |= kRookMinorStateFlag;
                // Moves scored before this one did not have the analysis, so their costs are not
                // comparable and the pass starts again. In the next run bRookMinorAnalysis is
                // already set, this branch is not reached, and no further restart can follow.
                return FPS_RESTART;
            }
        }
    }
    // A rook shift against many pawns.
    if (s >= 2 && kind == PK_ROOK && (node.m_shSearchFlags & 0x20) && c[PC_BP] >= 5 && !A.m_bMaterialLoss && child) {
        const uint8_t r1 = child->ClassifyRookSquare(tf, tr);
        const uint8_t q1 = r1 & 3;
        bool go = q1 != 0;
        // A rook that already bears on the king's zone gains by the shift only if its new square
        // has the highest class, 3, and the move is not an immured capture.
        if (go && RookWalkReachesKingZone(node, F)) go = q1 == 3 && m.nImmuredCapture < 1;
        if (go) {
            const uint8_t r0 = node.ClassifyRookSquare(int8_t(FileOf(F)), int8_t(RankOf(F)));
            const uint8_t q0 = r0 & 3;
            // The class must rise, and a step from 1 to 2 does not count as a rise. What remains
            // are 0 to 1, 2 or 3, and 1 or 2 to 3.
            if (!(q0 >= q1 || (q1 == 2 && q0 == 1))) {
                // Keeps the bits that the new square has and the old one lacked. With s = 12 the
                // outcome is 2 if bits are gained in all three upper groups, 4 if the 0x0C group
                // gains without both others, and 6 if that group gains nothing; the floor is 1.
                const uint8_t g = uint8_t(r1 & ~r0);
                if ((r1 & 0x0C) & ~(r0 & 0x0C))
                    s = std::max((g & 0x30) && (g & 0xC0) ? s / 6 : s / 3, 1);
                else
                    s = std::max(s / 2, 1);
            }
        }
    }
    m.nAnalysisScore = int16_t(s);
    return FPS_GO_ON;
}

// ---- Late terms ----

namespace {

// Black passes on a copy of the child; then White mates quickly.
// -1: Black cannot pass (in check), 0 no mate, 1 a mate.
int ThreatAfterBlackPass(TChessboard& child) {
    TSearchContext* ctx = child.m_pContext;
    // A missing stack or too little depth also gives -1. Callers must therefore keep -1 apart from
    // 0: one of them treats 0 as a tested position without a mate and still grants a discount.
    if (!ctx || !ctx->m_aBoardStack || child.m_shPliesLeft < 2 || child.m_shPliesLeft >= kBoardStackSize) return -1;
    TChessboard& passed = ctx->m_aBoardStack[child.m_shPliesLeft];
    passed = child;
    passed.m_pParent = &child;
    if (!passed.MakeBlackNullMoveIfNotInCheck()) return -1;
    // The cheapest test comes first, and the longer searches run only if it fails.
    if (passed.HasMateInOne()) return 1;
    if (passed.m_shPliesLeft <= 1) return 0;
    bool mate;
    if (passed.m_shPliesLeft <= 3) {
        mate = passed.IsMateInTwo();
    } else {
        // The mate-in-two test runs on a further copy cut to three plies. The passed position
        // keeps its true remaining depth, which the mate-in-three and mate-in-four tests read
        // afterwards.
        TChessboard& capped = ctx->m_aBoardStack[passed.m_shPliesLeft];
        capped = passed;
        capped.m_shPliesLeft = 3;
        mate = capped.IsMateInTwo();
    }
    return (mate || passed.IsMateInThreeUnderHeuristics() || passed.IsMateInFourUnderHeuristics()) ? 1 : 0;
}

// The moved piece cannot be taken, or every black reply loses at once.
bool IsMovedPieceSafe(TChessboard& child, uint8_t T) {
    // The costly look at Black's replies is reached only if the piece can be taken.
    return !child.CanBlackTakeOnSquare(int8_t(FileOf(T)), int8_t(RankOf(T))) || child.DoAllBlackRepliesAllowQuickMate(T);
}

} // namespace

// Checks occupancy, a clear path, attacks on the king's arrival square and pins, but not whether
// the piece moves in that way. The move should therefore come from a position close to this board,
// as it does in the late terms, where the board two plies up is asked.
bool CouldWhiteMoveBePlayedOnBoard(const TChessboard& board, const TChessMove& move) {
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    if (from >= 64 || to >= 64 || from == to) return false;
    const uint8_t code = board.m_aSquares[from];
    if (!IsWhitePiece(code) || IsWhitePiece(board.m_aSquares[to])) return false;
    const bool aligned = FileOf(from) == FileOf(to) || RankOf(from) == RankOf(to) ||
                         std::abs(FileOf(from) - FileOf(to)) == std::abs(RankOf(from) - RankOf(to));
    // Only aligned moves are walked, since knights jump and other moves have no path. The walk
    // ends at the arrival square, because the squares are aligned and the equal-square case was
    // excluded above.
    if (aligned && (code & 0x1F) != PK_KNIGHT) {
        const int df = Sign(FileOf(to) - FileOf(from)), dr = Sign(RankOf(to) - RankOf(from));
        for (int f = FileOf(from) + df, r = RankOf(from) + dr; SquareOf(f, r) != to; f += df, r += dr)
            if (board.m_aSquares[SquareOf(f, r)]) return false;
    }
    if (code == WK) return !board.IsSquareAttackedByBlack(int8_t(FileOf(to)), int8_t(RankOf(to)));
    const uint8_t wk = board.WhiteKingSquare();
    const int kf = FileOf(wk), kr = RankOf(wk);
    const bool onKingLine = FileOf(from) == kf || RankOf(from) == kr ||
                            std::abs(FileOf(from) - kf) == std::abs(RankOf(from) - kr);
    // A piece that shares no file, rank or diagonal with its king cannot be pinned to him.
    if (!onKingLine) return true;
    // Moving along the line to the king keeps any pin harmless.
    const bool staysOnLine = Sign(FileOf(to) - kf) * (RankOf(from) - kr) == Sign(RankOf(to) - kr) * (FileOf(from) - kf) &&
                             Sign(FileOf(to) - kf) == Sign(FileOf(from) - kf) && Sign(RankOf(to) - kr) == Sign(RankOf(from) - kr);
    if (staysOnLine) return true;
    // A piece on the edge is only judged pinned along the edge line it shares with the king.
    const int ff = FileOf(from), fr = RankOf(from);
    const bool edgeFile = ff == 0 || ff == 7, edgeRank = fr == 0 || fr == 7;
    if ((edgeFile || edgeRank) && !(edgeFile && ff == kf) && !(edgeRank && fr == kr)) return true;
    return !board.IsPinLineToWhiteKing(int8_t(ff), int8_t(fr));
}

// Tells whether the white piece on the square reaches the king or a square beside him. In the line
// walks the zone test precedes the test for a blocker, so a blocker standing inside the zone does
// not hide it.
bool TChessboard::DoesPieceBearOnBlackKingZone(int8_t file, int8_t rank) const {
    const uint8_t code = m_aSquares[SquareOf(file, rank)];
    if (!IsWhitePiece(code)) return false;
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const int df = std::abs(file - kf), dr = std::abs(rank - kr);
    const uint8_t kind = code & 0x1F;
    // A knight step covers two and one squares, and a square beside the king adds at most one and
    // one, which gives the limits 3 and 5. Offsets 3 and 2 qualify, because the step leaves 1 and
    // 1; offsets 3 and 3 do not.
    if (kind == PK_KNIGHT) return std::max(df, dr) <= 3 && df + dr <= 5;
    if (kind == PK_ROOK || kind == PK_QUEEN) {
        if (df <= 1) {
            if (dr <= 1) return true;
            const int d = Sign(kr - rank);
            for (int r = rank + d; r >= 0 && r <= 7; r += d) {
                if (std::abs(r - kr) <= 1) return true;
                if (m_aSquares[SquareOf(file, r)]) break;
            }
        } else if (dr <= 1) {
            const int d = Sign(kf - file);
            for (int f = file + d; f >= 0 && f <= 7; f += d) {
                if (std::abs(f - kf) <= 1) return true;
                if (m_aSquares[SquareOf(f, rank)]) break;
            }
        }
        // The rook is finished here, while a queen without success on files and ranks goes on to
        // the diagonal test.
        if (kind == PK_ROOK) return false;
    }
    if (kind == PK_BISHOP || kind == PK_QUEEN) {
        if (file == kf) return dr <= 2;
        if (rank == kr) return df <= 2;
        // The diagonals through the nine squares around the king differ from his own by at most 2.
        // A larger difference between the two distances means that no diagonal of the piece
        // touches the zone.
        if (std::abs(df - dr) > 2) return false;
        if (std::max(df, dr) <= 2) return true;
        const int sf = Sign(kf - file), sr = Sign(kr - rank);
        for (int f = file + sf, r = rank + sr; IsOnBoard(f, r); f += sf, r += sr) {
            if (std::max(std::abs(f - kf), std::abs(r - kr)) == 1) return true;
            if (m_aSquares[SquareOf(f, r)]) return false;
        }
        return false;
    }
    return false;
}

// True when a white pawn on the seventh rank beside the king's file can count on promoting with
// his support. It returns at the first side that qualifies and writes nothing to the board.
bool TChessboard::CanPawnPromoteBesideWhiteKing() {
    if (m_nWhiteKingRank < 6) return false;
    const int kf = m_nWhiteKingFile;
    const TChessboard* before = m_pParent;
    TChessMove approach[kMaxMoves];
    uint8_t attackers[32];
    for (int df : {-1, 1}) {
        const int pf = kf + df;
        if (!IsOnBoard(pf, 6) || m_aSquares[SquareOf(pf, 6)] != WP) continue;
        const uint8_t p = SquareOf(pf, 7);
        if (IsWhitePiece(m_aSquares[p])) continue;
        // A black piece on the last rank next to the promotion square, on the outer side or on the
        // king's file, rules the side out. So does a king who was already within one step of that
        // square before the move, since then the move brought nothing new.
        if (IsOnBoard(pf + df, 7) && IsBlackPiece(m_aSquares[SquareOf(pf + df, 7)])) continue;
        if (IsBlackPiece(m_aSquares[SquareOf(kf, 7)])) continue;
        if (before && KingDistance(before->WhiteKingSquare(), p) <= 1) continue;
        // A black piece on the promotion square is acceptable only if Black neither attacks nor
        // can legally reach the square. With the square empty, the test wants exactly one black
        // attacker and no further black move that approaches it.
        if (IsBlackPiece(m_aSquares[p])) {
            if (!IsSquareAttackedByBlack(int8_t(pf), 7) && !CanBlackReachSquareLegally(int8_t(pf), 7)) return true;
        } else if (ListUnpinnedBlackAttackersWithXRays(int8_t(pf), 7, attackers) == 1 && attackers[0] < 64 &&
                   first_pass::ListBlackMovesApproachingSquare(*this, int8_t(pf), 7, approach, attackers[0]) == 0) {
            return true;
        }
    }
    return false;
}

// Last stage for moves on either path. On the path without survivors the score starts at 0 or
// less, so factors leave a 0 unchanged, while additions and the floors of 1 can raise it. The flag
// for the late path under the rook-and-minor analysis switches off the first two groups of rules.
void ScoreFirstPassLateTerms(TChessboard& node, TNodeFilterFrame& f, TFirstPassMove& m) {
    TWhiteMoveAnalysis& A = m.record;
    const TChessMove& M = *m.pMove;
    TChessboard* child = A.m_pChild;
    const uint8_t F = M.m_nFrom, T = M.m_nTo, K = node.BlackKingSquare();
    const int8_t tf = int8_t(FileOf(T)), tr = int8_t(RankOf(T));
    const uint8_t* c = node.m_aPieceCounts;
    // The score is 16 bits wide: every term's result wraps as it is stored.
    int16_t s = m.nAnalysisScore;

    // A quiet move newly possible that threatens mate after a black pass.
    const bool early = !m.bLateFromPinnedRookRule;
    // The position two plies above must exist: near the root there is no
    // earlier white turn, and its board would be read through a null parent.
    if (early && f.nRookShuffle && child && F != uint8_t(f.nRookShuffle & 0xFF) && F != uint8_t(f.nRookShuffle >> 8) &&
        node.m_pParent && node.m_pParent->m_pParent && !CouldWhiteMoveBePlayedOnBoard(*node.m_pParent->m_pParent, M)) {
        // The shuffle value holds two squares, one in each byte, and moves from either are
        // excluded above. A mate threat after the pass together with a moved piece that holds its
        // square divides the cost by 6, with 1 as the least.
        if (ThreatAfterBlackPass(*child) == 1 && IsMovedPieceSafe(*child, T)) s = std::max(1, s / 6);
    }
    // King and bishop moves.
    if (!early) {
    } else if (child && m.nPiece == WK && !A.m_bCheckReply && child->CanPawnPromoteBesideWhiteKing()) {
        s /= 2;
    } else if (child && m.nPiece == WB && IsOnLongDiagonal(T) &&
               ((FileOf(T) + RankOf(T)) & 1) == ((FileOf(K) + RankOf(K)) & 1) && child->DoesPieceBearOnBlackKingZone(tf, tr) &&
               !child->IsLineBackedByWhiteHeavyPiece(tf, tr)) {
        // A bishop that already stood on a long diagonal or bore on the king's zone gains nothing
        // by a quiet move. The capture of an officer is accepted in either case, provided the king
        // has no flight square.
        const bool j = IsOnLongDiagonal(F) || node.DoesPieceBearOnBlackKingZone(int8_t(FileOf(F)), int8_t(RankOf(F)));
        const bool officer = m.nCaptured && (m.nCaptured & 0x1F) != PK_PAWN;
        if ((!j || officer) && !node.HasBlackKingMoreFlightsThan(0)) {
            const int t = ThreatAfterBlackPass(*child);
            // The value -1, no result from the pass, changes nothing. A threat of mate cuts the
            // score to a third, and an officer capture without such a threat to a half.
            if (t >= 0 && (officer || t == 1) && IsMovedPieceSafe(*child, T))
                s = t == 1 ? std::max(1, s / 3) : std::max(1, s / 2);
        }
    }
    // A quiet move onto a line of the pinning queen's probe square that
    // threatens mate after a pass and keeps the edge king held.
    const TSearchContext* probeContext = node.m_pContext;
    if ((node.m_shSearchFlags & quicker_mate::kSearchFlagPinnedRookProbe) && probeContext && child && !A.m_bGivesCheck &&
        probeContext->m_nPinningQueenSquare >= 0 && probeContext->m_nPinningQueenSquare < 64 &&
        (node.m_shStateFlags & STF_EDGE_DISTANCE) == 0) {
        const uint8_t q = uint8_t(probeContext->m_nPinningQueenSquare);
        uint8_t taker = kNoSquare;
        if (AreAligned(T, q) && !child->FindUnpinnedBlackAttackerExceptKing(tf, tr, &taker) &&
            child->HasMateInOneAfterBlackPass() &&
            child->CanKeepBlackKingAtEdge(2, KingDistance(child->WhiteKingSquare(), child->BlackKingSquare()) == 2))
            s /= 2;
    }
    // The queen on the 8th rank in the pinned-bishop pattern.
    // The queen's square is kept only while the piece squares are valid; a
    // stale entry would aim the rule at a square that holds no queen.
    if (f.bPinnedBishopPattern && node.m_bPieceSquaresValid) {
        const uint8_t q = node.m_aWhitePieceSquares[WPS_QUEEN];
        bool applies = false;
        if (q < 64 && RankOf(q) == 7) {
            // With a black piece on the queen's long diagonal only a move to its square qualifies.
            // Without one, the queen herself must move one or two squares diagonally.
            const uint8_t x = FindBlackPieceOnLongDiagonal(node, q);
            if (x < 64)
                applies = T == x;
            else
                applies = F == q && std::abs(FileOf(T) - FileOf(F)) == std::abs(RankOf(T) - RankOf(F)) &&
                          KingDistance(F, T) <= 2;
        } else {
            // With the queen elsewhere, the rule applies to a move that ends on the last rank of
            // its own file.
            applies = T == SquareOf(FileOf(F), 7);
        }
        if (applies) s /= 16;
    }
    // One-colour play: the white king's route to the black king.
    if (node.HasSpecialHeuristic(SH_AREKINGSNEAR) && node.HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE)) {
        s *= 4;
        if (m.nCaptureClass != 0) {
            s /= 2;
        } else if (child) {
            // The stored length is read as a signed byte, so 255 becomes -1 and means that there
            // was no route before the move.
            const int n = int8_t(f.nKingRouteLength);
            int8_t route[2] = {-1, -1};
            child->FindWhiteKingRouteToBlackKing(route);
            const int x = route[0], y = route[1];
            // The first route entry is negative when no route exists, and the second is the
            // length. With an old length of 5, a new one of 3 divides by 3, one of 7 multiplies by
            // 3, and an equal one changes nothing. Losing the route costs a factor of 4 and
            // gaining one divides by 4.
            if (x < 0) {
                if (n >= 1) s *= 4;
            } else if (n < 0) {
                s /= 4;
            } else if (y < n) {
                s /= n - y + 1;
            } else {
                s *= y - n + 1;
            }
        }
    }
    // Bishops against rook pawns.
    if ((node.HasSpecialHeuristic(SH_KEEPKINGNEARCORNER) || node.m_shPliesLeft == node.m_shPliesAtRoot) &&
        node.IsBishopsAgainstRookPawnsOnly()) {
        int pawnFile = -1;
        for (int q = 0; q < 64 && pawnFile < 0; ++q)
            if (IsBlackPiece(node.m_aSquares[q]) && (node.m_aSquares[q] & 0x1F) == PK_PAWN)
                pawnFile = FileOf(q);
        uint8_t list[32];
        // On the lowest rank the square number equals the file, so this is the square where the
        // black pawn would promote. At least three white attackers besides the king must bear on
        // it.
        if (pawnFile >= 0 && T == pawnFile && m.nPiece == WB &&
            node.ListUnpinnedWhiteAttackersWithXRaysExceptKing(int8_t(pawnFile), 0, list) >= 3)
            s /= 2;
    }
    // Control around the black king.
    if (child && (!node.HasSpecialHeuristic(SH_FINDFORCEDMATE) || node.m_nWhiteChecker != 0xFF) &&
        child->m_nBlackChecker == 0xFF && f.nWhiteOfficers >= 4 && (c[PC_WR] || c[PC_WQ])) {
        // Counts the change in unpinned white attackers around the king caused by the move; an
        // unchanged count leaves the score alone.
        const int d = child->CountUnpinnedWhiteAttackersAroundBlackKing() - f.nUnpinnedAttacksAroundBlackKing;
        if (d != 0) {
            if (!child->IsSquareAttackedByBlackExceptKing(tf, tr) &&
                !(KingDistance(T, K) == 1 && !child->IsSquareAttackedByWhite(tf, tr))) {
                s = d < 1 ? 5 * s / 4 : std::max(1, 3 * s / 4);
                if (std::abs(s) >= 2) s = std::max(1, s + d - Sign(d));
            } else {
                // For an exposed arrival the score moves against the change, but a gain cannot
                // take it below half. With s = 10, a gain of 3 gives 7, a gain of 8 gives 5, and a
                // loss of 2 gives 12.
                s = std::max(std::max(1, s / 2), s - d);
            }
        }
    }
    // A single survivor the king escapes with.
    if (m.bSingleSurvivor && !m.bSingleSurvivorKingFree) s = 2 * s + s / 2;
    // Double steps of marked moves, and checks that fork Black's only officer.
    if (m.bMarked && m.nPiece == WP && T == F + 16 && !A.m_bGivesCheck) {
        const int r = A.m_survivingReply.m_nFrom;
        // The surviving reply starts right beside the pawn's arrival square, and shift points to
        // the other side. After e2-e4 (12 to 28) with a reply from d4 (27), shift is 1 and cs is
        // f2 (13). A white pawn there with f3 and f4 empty can advance two squares as well, which
        // halves the cost.
        const int shift = int(T) - r;
        if (std::abs(r - int(T)) == 1 && FileOf(F) + shift >= 0 && FileOf(F) + shift <= 7) {
            // A double step starts on the 2nd rank: cs + 16 stays on the board.
            const int cs = F + shift;
            if (node.m_aSquares[cs] == WP && !node.m_aSquares[cs + 8] && !node.m_aSquares[cs + 16]) s /= 2;
        }
    } else if (A.m_bGivesCheck && child && BlackOfficers(*child) == 1) {
        uint8_t O = 255;
        for (uint8_t q = 0; q < 64 && O == 255; ++q) {
            const uint8_t code = child->m_aSquares[q];
            const uint8_t kind = code & 0x1F;
            if (IsBlackPiece(code) && kind != PK_KING && kind != PK_PAWN) O = q;
        }
        bool fork = false;
        if (O < 64) {
            // These are distances only, so pieces standing between the checker and the officer are
            // not considered. For a knight, a sum of 3 with both parts non-zero leaves exactly the
            // one-and-two jump.
            const int fd = std::abs(FileOf(O) - FileOf(T)), rd = std::abs(RankOf(O) - RankOf(T));
            const bool straight = fd == 0 || rd == 0, diagonal = fd == rd;
            // The moving piece decides: a promoting pawn forks as a pawn.
            switch (m.nPiece & 0x1F) {
            case PK_QUEEN: fork = straight || diagonal; break;
            case PK_ROOK: fork = straight; break;
            case PK_BISHOP: fork = diagonal; break;
            case PK_KNIGHT: fork = fd + rd == 3 && fd && rd; break;
            case PK_PAWN: fork = child->CanWhitePawnCaptureOnSquare(int8_t(FileOf(O)), int8_t(RankOf(O))); break;
            default: break;
            }
        }
        uint8_t sq;
        // The fork counts if no black piece but the king can take the checker, the king cannot
        // take it either, and the officer has no defender.
        if (fork && !child->FindUnpinnedBlackAttackerExceptKing(tf, tr, &sq) &&
            (KingDistance(T, K) != 1 || child->FindWhiteAttacker(tf, tr, &sq)) &&
            !child->FindUnpinnedBlackAttacker(int8_t(FileOf(O)), int8_t(RankOf(O)), &sq)) {
            const uint8_t ck = child->BlackKingSquare();
            // The king must also be too far away to protect the officer: three squares or more, or
            // two if White covers the squares next to both.
            const int e = KingDistance(O, ck);
            if (e >= 3 || (e == 2 && AreCommonNeighboursCoveredByWhite(*child, int8_t(FileOf(O)), int8_t(RankOf(O)),
                                                                        int8_t(FileOf(ck)), int8_t(RankOf(ck)))))
                s /= 2;
        }
    }
    // Record terms.
    if (A.m_bCheckingQueenWon) s *= 2;
    // Each escape of a watched figure adds one more multiple of the score, so two escapes triple
    // it.
    if (A.m_nWatchedFigureEscapes && !node.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK)) s *= A.m_nWatchedFigureEscapes + 1;
    // The king march.
    if (f.bKingMarch) {
        if (child && child->IsMovedPieceSafeNearBlackKing(3)) {
            s /= 3;
        } else {
            // A black pawn beside the king that can give it room costs the march time.
            if (node.HasSpecialHeuristic(SH_KEYSQUARE) && child && child->IsBlackPawnNearKingMobile()) s *= 2;
            // Without a route to the king, quiet moves cost double. With one, a checking reply
            // costs four times as much, the king's own step along the route costs nothing, and
            // other moves pay one point.
            if (f.nKingRouteStep == -1) {
                if (!A.m_bGivesCheck) s *= 2;
            } else if (A.m_bCheckReply) {
                s *= 4;
            } else if (m.nPiece == WK && f.nKingRouteStep >= 0 && T == uint8_t(f.nKingRouteStep)) {
                s = 0;
            } else {
                s += 1;
            }
        }
    }
    // Quiet bishop and king steps against many black pawns.
    if (node.m_pContext && node.m_pContext->m_bBishopAgainstPawns) {
        // Black's last move: a start position has none (its m_move comes from
        // no move of this search and would name a wrong pawn).
        const uint8_t last = node.m_move.m_nTo;
        const uint8_t wk = node.WhiteKingSquare();
        const uint8_t taken = node.m_aSquares[T];
        if (m.nPiece == WB && node.m_pParent && T == last && IsBlackPiece(taken) && (taken & 0x1F) == PK_PAWN) {
            // The bishop takes the pawn that has just moved, which costs a quarter.
            s /= 4;
        } else if (m.nPiece == WK && AreOnFileOrRank(wk, K) && KingDistance(wk, K) == 2 && c[PC_WQ] == 0 &&
                   c[PC_WR] >= 1 && child && KingDistance(child->WhiteKingSquare(), child->BlackKingSquare()) == 2) {
            s /= 2;
        }
    }
    // A checking reply; a promotion kept.
    if (A.m_bCheckReply) s += 1;
    // Halves the cost if every reply lets White promote, or if this move promoted and the new
    // piece cannot be taken.
    if (A.m_bAllRepliesAllowPromotion || (child && child->m_move.PromotionKind() && !child->CanBlackTakeOnSquare(tf, tr)))
        s /= 2;
    m.nAnalysisScore = s;
}

// ---- The pass ----

namespace {

// One run of the pass over the moves; true when the run asks for a restart.
bool RunFirstPassOnce(TChessboard& node, TNodeFilterFrame& f) {
    // Each move goes through the same gates: the key line, the analysis, the indications, the
    // known key move and repetition, and then the scoring stages. A gate that decides writes the
    // byte and continues with the next move. The others end in FirstPassScoreByte.
    TChessMove* moves = f.pMoves;
    const uint8_t count = f.nMoves;
    // These values are reset for each run. The marked count, the indication flag and the marks in
    // the moves are restored by the caller before a restart.
    f.nRefusedMoves = 0;
    f.bRememberedMove = false;
    std::fill(f.aRefusedMove, f.aRefusedMove + 256, false);
    const bool root = IsRootNode(node);
    const bool sweep = node.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK);
    const bool checkFlag = node.m_nWhiteChecker != 0xFF && !f.bCaptureEvasionExists;
    const TChessProblem* problem = node.m_pProblem;
    for (uint8_t i = 0; i < count; ++i) {
        TChessMove& mv = moves[i];
        if (LeavesKeyLine(node, f, mv)) {
            bool saved = false;
            if (f.bUseSortIndications)
                if (TChessboard* child = PlayOnNextSlot(node, mv)) {
                    const TSortIndication* e = MatchNodeIndication(*child, mv, int16_t(f.nMoveNumber));
                    // An indication that is not negated, and has no position text or one with at
                    // least one letter, saves the move from the line rule.
                    saved = e && !e->m_bNegated && (e->m_sPositionText.empty() || CountLetters(e->m_sPositionText) >= 1);
                }
            if (!saved) {
                // At the root the move is pushed back with 127 but not flagged as refused.
                if (root)
                    mv.m_nScore = 127;
                else
                    Refuse(f, i);
                continue;
            }
        }
        TFirstPassMove m;
        m.pMove = &mv;
        m.nPiece = node.m_aSquares[mv.m_nFrom];
        // For a null move the arrival square is not read.
        m.nCaptured = mv.IsNull() ? 0 : node.m_aSquares[mv.m_nTo];
        m.nMovedPieceValue = MovedPieceValue(m.nPiece);
        m.nCaptureClass = CaptureClass(node, m.nCaptured);
        // The stages below compare and play this copy, so a mark already set on the listed move
        // does not disturb them.
        TChessMove plain = mv;
        plain.m_nPromotion &= 0x1F;
        m.record.Prepare(plain, f.nPromotingPawnSquare, f.bSafeCheckExists ? 1 : 0, f.nKingControlScore);
        const uint16_t result =
            sweep ? node.AnalyseCandidateMoveRecording(m.record, f.bKingZoneOpen != 0, f.nUnpinnedWhitePieces != 0, checkFlag)
                  : node.AnalyseCandidateMove(m.record, f.bKingZoneOpen != 0, f.nUnpinnedWhitePieces != 0, checkFlag);
        // No child position: the later stages would read none.
        if (result == MA_UNPLAYABLE || !m.record.m_pChild) {
            Refuse(f, i);
            continue;
        }
        m.r = int16_t(result);
        if (f.nIndicationOffset != 0 && f.bUseSortIndications) {
            if (const TSortIndication* e = MatchNodeIndication(*m.record.m_pChild, plain, int16_t(f.nMoveNumber))) {
                if (e->m_bNegated) {
                    mv.m_nScore = int8_t(253);
                    f.bIndicationDecided = true;
                    continue;
                }
                const int k = e->m_sPositionText.empty() ? 1 : CountLetters(e->m_sPositionText);
                if (k >= 1) {
                    const int most = problem ? problem->m_activeSortIndications.m_nMaxLetters : 0;
                    // More letters in the position text mean an earlier place: with a maximum of
                    // 10, four letters give 10 + 1 - 4 = 7 and ten give 1. One letter, or no text
                    // at all, gives 0. An entry with text but no letters decides nothing, and the
                    // move is scored normally.
                    mv.m_nScore = int8_t(uint8_t(k == 1 ? 0 : std::clamp(most + 1 - k, 0, 253)));
                    f.bIndicationDecided = true;
                    // The base stage, which normally marks and counts moves with at most one
                    // survivor, is skipped for a decided move, so this is done here.
                    if (m.r <= 1) Mark(m, f, !m.record.m_bRegisterMate);
                    continue;
                }
            }
        }
        // Without an indication offset (a quicker-mate deepening) the known key
        // move decides nothing either: it is scored like any other move.
        if (f.nIndicationOffset != 0 && MatchesKnownKeyMove(node, plain)) {
            mv.m_nScore = 0;
            f.bIndicationDecided = true;
            if (m.r <= 1) Mark(m, f, !m.record.m_bRegisterMate);
            continue;
        }
        if (f.bTestRepetitions && m.record.m_bRepetition) {
            mv.m_nScore = int8_t(254);
            continue;
        }
        const EFirstPassScore base = ScoreFirstPassBase(node, f, m);
        if (base == FPS_DECIDED) continue;
        if (base == FPS_LATE) {
            if (m.record.m_bMates) {
                f.bRememberedMove = true;
                f.rememberedMove = plain;
            }
            // The skipped stages would have set these fields, so they get neutral values before
            // the shared terms read them. The score is simply the analysis result.
            m.nAnalysisScore = m.r;
            m.nImmuredCapture = -1;
            m.bSingleSurvivor = false;
            m.bSingleSurvivorKingFree = true;
            if (f.bRookMinorAnalysis)
                m.bLateFromPinnedRookRule = true;
            else if (ScoreFirstPassRookMinorTerms(node, f, m) == FPS_RESTART)
                return true;
        } else {
            // The order is fixed: the capture stage rewrites the survivor term and may replace the
            // child, and the piece stage reads both.
            ScoreFirstPassCaptureTerms(node, f, m);
            const EFirstPassScore piece = ScoreFirstPassPieceTerms(node, f, m);
            if (piece == FPS_DECIDED) continue;
            if (piece == FPS_RESTART) return true;
        }
        ScoreFirstPassLateTerms(node, f, m);
        const uint8_t rank = f.bTablebaseRanks ? f.aTablebaseRanks[i] : 255;
        mv.m_nScore = int8_t(FirstPassScoreByte(m.nAnalysisScore, f.nIndicationOffset, f.bTablebaseRanks, rank));
    }
    return false;
}

} // namespace

void ScoreFirstPassMoves(TChessboard& node, TNodeFilterFrame& f) {
    // A restart scores every move again from the state before the first run.
    const uint8_t markedAtStart = f.pMarkedCount ? *f.pMarkedCount : 0;
    const bool decidedAtStart = f.bIndicationDecided;
    uint8_t byte2[256];
    // The marks live in this byte, and a run sets them as it goes. Saving it for every move lets
    // the second run start with the marks the caller passed in.
    for (uint8_t i = 0; i < f.nMoves; ++i) byte2[i] = f.pMoves[i].m_nPromotion;
    // A second run happens only if the first one switched on the rook-and-minor analysis. The
    // frame's analysis values and the node's state flag are kept on purpose of that run, while
    // counts, marks and the indication flag go back; the score bytes are simply written again.
    for (int run = 0; run < 2 && RunFirstPassOnce(node, f); ++run) {
        if (f.pMarkedCount) *f.pMarkedCount = markedAtStart;
        f.bIndicationDecided = decidedAtStart;
        for (uint8_t i = 0; i < f.nMoves; ++i) f.pMoves[i].m_nPromotion = byte2[i];
    }
}
