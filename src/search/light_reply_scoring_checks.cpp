// Light reply scoring, first group: the node facts of a pass, checking
// replies, pins, a freed promotion square, the special-heuristic terms and
// captures.
#include <algorithm>

#include "search/light_promotion_tests.h"
#include "search/light_reply_scoring.h"
#include "problem/chess_problem.h"
#include "search/board_scans.h"
#include "search/search_context.h"
#include "search/reply_ordering_common.h"
#include "search/reply_services.h"

namespace light_reply {

using namespace reply_ordering;
using namespace light_promotion;

namespace {

bool IsAttackedByBlack(const TChessboard& b, uint8_t s) {
    return b.IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)));
}

// Black king's flight squares with the king lifted off its square.
uint8_t CountFlightsKingLifted(TChessboard& b) {
    // On a line attack the king would shield the squares behind it, so it is taken off the board
    // for the count. The square is refilled before returning because later terms read the same
    // board.
    const uint8_t king = b.BlackKingSquare();
    b.m_aSquares[king] = 0;
    const uint8_t n = b.CountBlackKingFlightSquares();
    b.m_aSquares[king] = BK;
    return n;
}

// The first piece from `from` (excluded) toward `target` (excluded); 255 none.
uint8_t FirstPieceBetween(const TChessboard& b, uint8_t from, uint8_t target) {
    const int sf = Sign(FileOf(target) - FileOf(from)), sr = Sign(RankOf(target) - RankOf(from));
    // The squares must be aligned, or the walk can step past the target and off the board. From 0
    // to 27 both signs are 1, so the step is 9 and squares 9 and 18 are looked at.
    for (int s = from + 8 * sr + sf; s != target; s += 8 * sr + sf)
        if (b.m_aSquares[s] != 0) return uint8_t(s);
    return kNoSquare;
}

// Terms in a weigh four times those in b once ScoreReply joins them, and a lower sum is searched
// earlier, so subtracting moves the check forward.
void ScoreCheck(TReply& r) {
    TChessboard& node = r.node;
    TChessboard& child = r.child;
    // On the second pass each check gets the same 60 points (15 in a) and none of the finer
    // distinctions below.
    if (r.facts.m_bSecondPass) {
        r.a -= 15;
        return;
    }
    if (r.promotion == PK_KNIGHT) {
        r.b -= 2;
    } else if (node.m_shSearchFlags & 0x2) {
        r.a -= 3;
        if (r.piece == BQ) r.b -= 1;
    } else if (node.m_shPliesLeft <= 19 || !child.CanLastMovedPieceBeWon()) {
        r.b -= 6;
    } else {
        // A cheaper checking piece comes earlier: class 3 gives 3 - 5 = -2, or -1 when White has
        // an answer on its square.
        const bool checkOnTo = WhiteCanAnswerOn(r, r.to);
        if (node.m_nBlackChecker != kNoSquare && r.facts.m_nBlackTotal > r.facts.m_nWhiteTotal && checkOnTo)
            r.b += 1;
        else
            r.b += ValueClass(node, r.piece) - 5 + (checkOnTo ? 1 : 0);
    }
    // A discovered or double check.
    if (child.m_nWhiteChecker == r.to) return;
    // A moved piece standing next to the white king without a black guard earns no
    // discovered-check bonus.
    if (KingDistance(node.WhiteKingSquare(), r.to) <= 1 && !IsAttackedByBlack(child, r.to)) return;
    if (r.facts.m_nWhiteOfficers > 2) return;
    // This comes on top of what ScoreCapture takes off a: a captured class 3 piece brings 4 * 3 +
    // 3 = 15 points in all.
    if (r.captured) r.b -= ValueClass(node, r.captured);
    const uint8_t q = GetWhiteQueenOrRookSquare(child);
    // The node's board can be read here because a black reply moves no white piece, so q holds the
    // same piece before and after it.
    if (q != kNoSquare && child.DoesPieceAttackSquare(q, r.to)) r.a -= ValueClass(node, node.m_aSquares[q]);
}

// A line piece that pins a white piece to its king (only when Black is strong).
void ScorePin(TReply& r) {
    TChessboard& node = r.node;
    TChessboard& child = r.child;
    // Read from the child, so a promoted pawn is judged as its new piece. Bit 8 stands for
    // movement along files and ranks, bit 4 along diagonals; a piece with neither cannot pin.
    const uint8_t piece = child.m_aSquares[r.to];
    if (!r.facts.m_bStrongBlack || (piece & 0x0C) == 0 || !IsBlackPiece(piece)) return;
    const uint8_t king = node.WhiteKingSquare();
    // The piece leaves a pin that already held: the pinned piece stays put.
    const bool straight = AreOnFileOrRank(r.from, king) && (piece & 8);
    const bool diagonal = AreOnDiagonal(r.from, king) && (piece & 4);
    if (straight || diagonal) {
        const uint8_t x = FirstPieceBetween(node, r.from, king);
        // Exactly one piece may stand between the mover and the king, or there was no pin to give
        // up.
        if (x != kNoSquare && FirstPieceBetween(node, x, king) == kNoSquare) {
            const uint8_t code = node.m_aSquares[x];
            // A piece that moves along the pinning line still has moves there, so only one that
            // cannot counts as held. Leaving such a pin gives no bonus, unless White could have
            // taken the pinning piece.
            const bool alongLine = straight ? (code & 8) != 0 : (code & 4) != 0;
            if (IsWhitePiece(code) && code != WP && !alongLine && !CanWhiteTakeOn(node, r.from)) return;
        }
    }
    const int p = child.EvaluatePinByLastBlackMove();
    // The alignment test has to come before FirstPieceBetween, whose walk relies on it.
    if (p <= 0 || !AreAligned(r.to, king)) return;
    const uint8_t x = FirstPieceBetween(child, r.to, king);
    if (x == kNoSquare) return;
    const bool pawn = child.m_aSquares[x] == WP;
    // A pinned pawn matters only if it could have advanced safely before the reply, since
    // otherwise the pin takes nothing from it.
    if (pawn && !node.CanWhitePawnAdvanceSafely(int8_t(FileOf(x)), int8_t(RankOf(x)))) return;
    const int8_t tf = int8_t(FileOf(r.to)), tr = int8_t(RankOf(r.to));
    // A pinning piece that White attacks and at most the black king guards earns nothing.
    if (child.IsSquareAttackedByWhite(tf, tr) && !child.IsSquareAttackedByBlackExceptKing(tf, tr)) return;
    r.a -= pawn ? (p == 1 ? 1 : 2) : (p == 1 ? 2 : 5);
}

void ScoreHeuristics(TReply& r) {
    TChessboard& node = r.node;
    TChessboard& child = r.child;
    const TSpecialHeuristics set = node.m_nSpecialHeuristics;
    constexpr uint32_t kSurroundAndKeep = SH_DONTLOSEANYFIGURES | SH_ASSERTBLACKKINGSURROUNDED;
    // Both flags must be set; either one alone does not enter this block.
    if ((set & kSurroundAndKeep) == kSurroundAndKeep) {
        if (r.piece != BK) {
            if (reply_services::DoesBlackPieceHitWhiteOfficer(child, r.to)) r.b -= 2;
            if (reply_services::DoesBlackPieceHitWhiteNearBlackKing(child, r.to)) r.b -= 2;
        } else {
            // The king's flights are compared before and after its move: more of them give 2
            // points, an equal number 1, fewer nothing.
            const int before = CountFlightsKingLifted(node), after = CountFlightsKingLifted(child);
            if (after > before) r.b -= 2;
            else if (after == before) r.b -= 1;
        }
        // When the king itself captures, the distance is 0, so that capture always qualifies.
        if (r.captured && KingDistance(r.to, child.BlackKingSquare()) <= 2) r.a -= 2;
    }
    if (set & SH_SEASNAKE) {
        if (r.check) r.a -= 12;
        // The king-region lookup of a step down beside the white king may
        // route the king on the stack slot that holds the reply position.
        if (KingDistance(r.from, node.WhiteKingSquare()) == 1 && r.to + 8 == r.from) {
            const TChessboard saved = child;
            r.a += SeaSnakeSwingTerm(node, r.from, r.to);
            child = saved;
        } else {
            r.a += SeaSnakeSwingTerm(node, r.from, r.to);
        }
        // Together with the 12 for a check this makes -32 in a, which times 4 is already the
        // score's floor of -128.
        if (r.captured >= PK_BISHOP) r.a -= 20;
    }
    if (set & SH_SWEEPINGWHITEROOK) {
        if (IsBlackPawnKind(r.piece)) {
            if (!r.check && !r.captured) {
                // A double step such as 52 to 36 is put back furthest, by 7. Checks and captures
                // by pawns are left alone here.
                if (r.from - r.to == 16) {
                    r.a += 7;
                } else if (RankOf(r.to) == 0) {
                    uint8_t attackers[32];
                    uint8_t n = child.ListUnpinnedWhiteAttackersExceptKing(int8_t(FileOf(r.to)), 0, attackers);
                    // Only rooks are to count as attackers of the promotion square. The promotion
                    // is put back when a rook attacks the new piece and Black has no guard other
                    // than the king.
                    TChessboard::KeepWhiteRookEntries(node.m_aSquares, attackers, n);
                    uint8_t defender[2];
                    if (n != 0 && child.FindBlackAttackerExceptKing(int8_t(FileOf(r.to)), 0, defender) == 0)
                        r.a += 5;
                    else
                        r.a -= r.promotion == PK_QUEEN ? 2 : 1;
                } else {
                    r.a += 5;
                }
            }
        } else if (r.piece != BK) {
            const uint8_t king = node.BlackKingSquare();
            // The node still has the piece on its old square. With the king on 60, a move from 52
            // to 44 finds 52 occupied and gets no penalty, while arriving from off the line does.
            if (AreOnFileOrRank(r.to, king) && r.to != king && node.IsLineBetweenEmpty(r.to, king)) r.a += 3;
        }
    }
}

void ScoreCapture(TReply& r) {
    TChessboard& node = r.node;
    TChessboard& child = r.child;
    TPassFacts& f = r.facts;
    const uint8_t* pc = node.m_aPieceCounts;
    const int v = ValueClass(node, r.captured);
    r.a -= v;
    if (v == 1) {
        if (RankOf(r.to) == 6) {
            // The node is asked, not the child, because the test needs the white pawn still
            // standing on the square. With no white queen or rook left, such a capture gives 4 *
            // -1 - 10 = -14.
            if (HasSafeWhitePromotionFrom(node, r.to, false, PromotionBacking(f))) {
                if (child.m_aPieceCounts[PC_WR] == 0 && child.m_aPieceCounts[PC_WQ] == 0) r.b -= 10;
                else if (pc[PC_WQ] == 0) r.b -= 6;
            }
        } else if (!(node.m_shSearchFlags & 0x2)) {
            r.b += 3;
        }
        if (f.m_nWhiteOfficers == 0) {
            // Ranks are compared, not squares, so taking a pawn level with the leading one also
            // earns the larger bonus.
            if (f.m_nLeadingPawn == kNoSquare || RankOf(r.to) != RankOf(f.m_nLeadingPawn)) r.b -= 1;
            else r.a -= 1;
        }
        return;
    }
    const bool ffm = node.HasSpecialHeuristic(SH_FINDFORCEDMATE);
    const bool fewWhiteMen = pc[PC_WP] == 0 && pc[PC_WB] + pc[PC_WN] <= 1;
    if (v >= 3) {
        bool material = true;
        if (ffm && r.captured == PK_QUEEN) {
            if (FindSafeCheckingWhitePromotion(child, PromotionBacking(f)) == 0) {
                r.a -= 11;
                material = false;
            }
        } else if (ffm && r.captured == PK_ROOK && pc[PC_WR] + pc[PC_WQ] == 1) {
            // The last heavy piece falls here, as counts from the node still include it. If White
            // has no safe promotion to replace it, this bonus stands in for the material terms
            // below.
            if (FindSafeWhitePromotion(child, false, PromotionBacking(f)) == 0) {
                r.a -= fewWhiteMen ? 11 : 7;
                material = false;
            }
        }
        if (material) {
            if (pc[PC_WR] + pc[PC_WQ] == 1) {
                r.b -= ffm ? 6 : 2;
                if (fewWhiteMen) r.a -= 11;
            } else if (pc[PC_BQ] != 0 || pc[PC_BR] != 0) {
                r.b -= 2;
                // The gain White can expect next is deducted first. In the reduced instance that
                // is 9 or 0: black 20 against white 10 leaves 11 and earns the bonus, 19 does not.
                if (r.facts.m_bFullCutOff ? BlackTotal(child) - child.BestImmediateGainValue() >
                                                WhiteTotal(child)
                                          : BlackTotal(child) - child.BestWhitePromotionValue() > WhiteTotal(child))
                    r.a -= 2;
            }
        }
    }
    // The promotion race once Black has won a piece.
    bool ran = false, found = false;
    if ((node.m_shSearchFlags & 0x100) ||
        ((node.m_nSpecialHeuristics & (SH_ASSERTBLACKKINGSURROUNDED | SH_FINDFORCEDMATE)) && f.m_nBlackOfficers > 3 &&
         node.BlackMaterialValue() > node.WhiteMaterialValue())) {
        ran = true;
        found = FindSafeWhitePromotion(child, false, PromotionBacking(f)) != 0;
        // The captured class is counted a second time when White has no safe promotion in reply.
        if (!found) r.a -= v;
    }
    if (node.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED) && f.m_nWhiteOfficers <= 3 &&
        KingDistance(r.to, node.BlackKingSquare()) <= 2) {
        // The scan is repeated only if the block above did not run; otherwise its result is
        // reused.
        if (!ran) found = FindSafeWhitePromotion(child, false, PromotionBacking(f)) != 0;
        if (!found) r.a -= 5;
    }
}

} // namespace

// The caller must set m_bFullCutOff beforehand, since PromotionBacking reads it here. Neither that
// flag nor m_bSecondPass is written by this function.
void ComputePassFacts(TChessboard& node, TPassFacts& f) {
    const uint8_t* pc = node.m_aPieceCounts;
    f.m_nWhiteOfficers = WhiteOfficers(node);
    f.m_nBlackOfficers = BlackOfficers(node);
    f.m_nWhiteTotal = WhiteTotal(node);
    f.m_nBlackTotal = BlackTotal(node);
    f.m_nWhiteLinePieces = pc[PC_WQ] + pc[PC_WR] + pc[PC_WB];
    // Against a white total of 10, Black counts as strong from 18 upward.
    f.m_bStrongBlack = (node.m_shSearchFlags & 0x100) || f.m_nBlackTotal >= 2 * f.m_nWhiteTotal - 2;
    f.m_nLeadingPawn = kNoSquare;
    f.m_bLeadingPawnAttacked = f.m_bLeadingFrontAttacked = false;
    if ((node.m_shSearchFlags & 0x8) || f.m_nWhiteOfficers == 0) {
        f.m_nLeadingPawn = node.FindLeadingWhitePawn();
        // The bound keeps the square in front of the pawn on the board: 55 + 8 = 63.
        if (f.m_nLeadingPawn < 56) {
            f.m_bLeadingPawnAttacked = IsAttackedByBlack(node, f.m_nLeadingPawn);
            f.m_bLeadingFrontAttacked = IsAttackedByBlack(node, uint8_t(f.m_nLeadingPawn + 8));
        } else {
            f.m_nLeadingPawn = kNoSquare;
        }
    }
    f.m_nKingEdgeClass = KingEdgeClass(node, node.m_shSearchFlags);
    // Both tables must be reset for each pass, or counts from another node would pass for computed
    // ones.
    std::fill(std::begin(f.m_aWhiteKingZone), std::end(f.m_aWhiteKingZone), uint8_t(255));
    std::fill(std::begin(f.m_aBlackKingZone), std::end(f.m_aBlackKingZone), uint8_t(255));
    f.m_nPromotablePawn = FindSafeWhitePromotion(node, false, PromotionBacking(f));
    f.m_nDiagonalSquare = FindDiagonalFigure(node);
    f.m_nLastPawnFile = 7;
    f.m_nLastPawnRank = -1;
    f.m_nLastPawnDistance = 0;
    if (node.m_shStateFlags & 0x800) {
        const TPawnDistanceMeasure m = MeasurePawnDistance(node, true);
        f.m_nLastPawnFile = m.m_nFile;
        f.m_nLastPawnRank = m.m_nRank;
        f.m_nLastPawnDistance = m.m_nDistance;
    }
    f.m_bLoneHeavyEnPrise = node.m_nRootKind == 2 && node.IsLoneWhiteHeavyPieceEnPrise();
    f.m_nKingMoves = 0;
}

void ScoreChecksPinsCapturesAndHeuristics(TReply& r) {
    if (r.check) ScoreCheck(r);
    ScorePin(r);
    // Leaving the first rank in front of an own pawn frees its promotion square.
    const TChessboard& node = r.node;
    // Each rank test comes before its board read, so adding 8 stays in range. A piece going from 3
    // to 4 with own pawns on 11 and 12 only blocks another pawn and gets nothing.
    if (RankOf(r.from) == 0 && IsBlackPawnKind(node.m_aSquares[r.from + 8]) &&
        !(RankOf(r.to) == 0 && IsBlackPawnKind(node.m_aSquares[r.to + 8])))
        r.b -= 7;
    if (node.m_nSpecialHeuristics != 0) ScoreHeuristics(r);
    r.a += DiagonalFigureTerm(node, r.facts.m_nDiagonalSquare, r.from, r.to, r.captured);
    if (r.captured) ScoreCapture(r);
}

// Both terms begin at start, so -2 alone gives 4 * -2 - 2 = -10. Facts must already be computed
// for this node, and child must hold the position after the reply.
int ScoreReply(TChessboard& node, TChessboard& child, const TChessMove& reply, TPassFacts& facts, int start,
               int8_t* pScore) {
    const uint8_t from = reply.m_nFrom, to = reply.m_nTo;
    TReply r{node,
             child,
             facts,
             from,
             to,
             reply.PromotionKind(),
             node.m_aSquares[from],
             uint8_t(from != to ? node.m_aSquares[to] & 0x1F : 0),
             child.m_nWhiteChecker != kNoSquare,
             start,
             start};
    ScoreChecksPinsCapturesAndHeuristics(r);
    const int code = ScorePromotionsMoversAndPawns(r);
    // On this path *pScore is left unwritten, so the caller has to test the code before using the
    // score.
    if (code != 0) return code;
    // 16-bit terms; 127 stays the mark of a refused reply.
    *pScore = int8_t(std::clamp(int(int16_t(4 * r.a + r.b)), -128, 126));
    return 0;
}

} // namespace light_reply
