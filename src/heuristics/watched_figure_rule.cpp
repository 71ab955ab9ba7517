// The SH_DONTLETFIGUREUNBLOCK rule of the cut-off test. A black reply that
// moves a watched figure defeats White under the heuristic unless the
// release does no harm: White still mates quickly, the figure only shuffles
// near its listed square, or White can simply take it.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "heuristics/cut_off_rules.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

constexpr uint8_t kReleaseMark = 0x80; // reply mark: the released figure can be taken at once

// What the rule decided for one watched figure.
enum class EFigure : uint8_t { Next, Fire, Harmless };

// Answers of the mate probes: no mate, mate, or mate except against replies
// of the examined figure that the test leaves open.
enum EProbeResult : uint8_t { kNoMate = 0, kMate = 1, kOpen = 2 };
enum class EProbe : uint8_t { MateInTwo, MateInTwoByCheck, MateInThreeByChecks };

bool IsCornerSquare(int s) { return IsEdgeCoordinate(FileOf(s)) && IsEdgeCoordinate(RankOf(s)); }

// Distance to a listed square; a figure without one is never near it.
int DistanceToListed(int square, uint8_t listed) { return listed < 64 ? KingDistance(square, listed) : 8; }

// The figure being judged and what the rule knows about the reply.
struct TFigureCheck {
    TChessboard& p;
    TCutOffCall& call;
    TSearchContext& ctx;
    bool fewFlights;
    uint8_t i;     // index of the watched figure
    uint8_t x;     // its square, the reply's destination
    uint8_t l;     // its listed square
    uint8_t k;     // kind of the piece the reply took (0 none)
    int n;         // plies left
    int flights;   // lifted-king flight count, -1 until asked

    int F() {
        if (flights < 0) flights = trial_moves::CountBlackKingFlightsKingLifted(p);
        return flights;
    }
    int8_t F8(int s) const { return int8_t(FileOf(s)); }
    int8_t R8(int s) const { return int8_t(RankOf(s)); }

    EFigure MarkAndNext() {
        if (call.m_pReply) call.m_pReply->m_nPromotion |= kReleaseMark;
        return EFigure::Next;
    }
    EFigure HarmlessUnlessDoubtful() const { return call.m_bDoubtful ? EFigure::Next : EFigure::Harmless; }
    EFigure Doubtful() {
        call.m_bDoubtful = true;
        return EFigure::Next;
    }
};

// Another watched figure has left the neighbourhood of its listed square.
bool HasAnotherFigureStrayed(const TFigureCheck& c) {
    const uint8_t count = std::min<uint8_t>(c.ctx.m_nWatchedFigureCount, 8);
    if (count < 2) return false;
    for (uint8_t j = 0; j < count; ++j) {
        const uint8_t s = c.p.m_aWatchedFigures[j];
        if (j != c.i && s < 64 && DistanceToListed(s, c.ctx.m_aWatchedFigureSquares[j]) >= 2) return true;
    }
    return false;
}

// Black's officers lost since the start minus White's (8 bits).
uint8_t OfficerBalanceGain(const TChessboard& p) {
    const uint8_t startWhite = p.m_pProblem ? p.m_pProblem->m_startMaterial[2] : 0;
    const uint8_t startBlack = p.m_pProblem ? p.m_pProblem->m_startMaterial[4] : 0;
    return uint8_t(startBlack - startWhite + Officers(p, 0) - Officers(p, 1));
}

int MaterialScore(TChessboard& p) {
    const uint8_t g = OfficerBalanceGain(p);
    if (g <= 1) return g + (p.CanWhiteForcePromotion() ? 1 : 0);
    return int8_t(g);
}

// Black king in a corner, a white rook diagonally next to it on a line of
// White's heavy pieces, and a white bishop or queen behind the rook.
bool IsCornerBattery(TChessboard& p) {
    const int kf = p.m_nBlackKingFile, kr = p.m_nBlackKingRank;
    if (!IsEdgeCoordinate(kf) || !IsEdgeCoordinate(kr)) return false;
    if (p.m_aPieceCounts[PC_WQ] + p.m_aPieceCounts[PC_WR] < 2) return false;
    const int df = kf == 0 ? 1 : -1, dr = kr == 0 ? 1 : -1;
    const int rf = kf + df, rr = kr + dr;
    if (p.m_aSquares[SquareOf(rf, rr)] != WR || !p.IsSquareOnWhiteRookOrQueenLine(int8_t(rf), int8_t(rr)))
        return false;
    const uint8_t behind = FirstOccupiedSquare(p.m_aSquares, rf, rr, df, dr);
    return behind != kNoSquare && (p.m_aSquares[behind] & 0x44) == 0x44;
}

// The mate probes, on a copy capped at 3 or 5 plies when more are left; the
// tests that tolerate harmless replies of the figure only far from the end.
uint8_t Probe(TFigureCheck& c, EProbe kind) {
    TChessboard& p = c.p;
    const int n = c.n;
    if (n <= 1) return p.HasMateInOne() ? kMate : kNoMate;
    if (n <= 3) {
        const bool mate = kind == EProbe::MateInTwoByCheck ? p.ShortMateSearchThreePlies() : p.IsMateInTwo();
        return mate ? kMate : kNoMate;
    }
    if (kind == EProbe::MateInThreeByChecks && n <= 5) return p.IsMateInThreeByChecks() ? kMate : kNoMate;
    // The capped copy needs the stack slot of its plies left.
    if (!c.ctx.m_aBoardStack || n >= kBoardStackSize) return kNoMate;
    const bool tolerant = !HasAnotherFigureStrayed(c) && n > 7;
    TChessboard& capped = c.ctx.m_aBoardStack[n];
    capped = p;
    capped.m_pParent = p.m_pParent;
    capped.m_shPliesLeft = kind == EProbe::MateInThreeByChecks ? 5 : 3;
    switch (kind) {
    case EProbe::MateInTwo:
        return tolerant ? capped.IsMateInTwoForWatchedFigure()
                        : uint8_t(capped.IsMateInTwo() ? kMate : kNoMate);
    case EProbe::MateInTwoByCheck:
        return tolerant ? capped.ShortMateSearchThreePliesForWatchedFigure()
                        : uint8_t(capped.ShortMateSearchThreePlies() ? kMate : kNoMate);
    case EProbe::MateInThreeByChecks:
        return tolerant ? capped.IsMateInThreeByChecksForWatchedFigure()
                        : uint8_t(capped.IsMateInThreeByChecks() ? kMate : kNoMate);
    }
    return kNoMate;
}

// After a probe found no mate: a figure that came back from an extra watch
// and left the king zone is excused when White keeps the king in a net and
// mates within four moves; otherwise the quiet mating net decides.
EFigure AfterNoMate(TFigureCheck& c) {
    TChessboard& p = c.p;
    const TChessboard* parent = p.m_pParent;
    if (c.n >= 7 && parent && c.ctx.IsExtraWatchedFigure(p.TraceSquareBackToRoot(c.x)) &&
        parent->DoesWhitePieceReachBlackKingZone(p.m_move.m_nFrom) && !p.DoesWhitePieceReachBlackKingZone(c.x) &&
        c.F() <= 1 && p.CountWhiteOfficerGuardsOfBlackKingZone() >= 2 && p.HasWhiteSafeCheckStatic() &&
        p.FindMateInMovesRecursive(4))
        return EFigure::Next;
    return p.HasQuietMateThreatSequence() ? EFigure::Next : EFigure::Fire;
}

// A probe's answer: open sets the doubtful mark; a mate is harmless (or only
// passes the figure over); no mate goes to the closing checks.
EFigure Judge(TFigureCheck& c, uint8_t result, bool bMatePassesOver = false) {
    if (result == kOpen) return c.Doubtful();
    if (result == kMate) return bMatePassesOver ? EFigure::Next : c.HarmlessUnlessDoubtful();
    return AfterNoMate(c);
}

// A watched rook or queen got out.
EFigure JudgeReleasedHeavyPiece(TFigureCheck& c) {
    TChessboard& p = c.p;
    if (IsCornerSquare(c.x) && c.k < 4) return EFigure::Next;
    if (DistanceToListed(c.x, c.l) <= 1) return EFigure::Next;
    if (c.ctx.m_bExtraWatchedWithPawnMove && c.l < 64 && c.ctx.IsExtraWatchedFigure(c.l)) {
        const TChessboard* before = p.m_pParent ? p.m_pParent->m_pParent : nullptr;
        const uint8_t earlier = before ? before->m_aWatchedFigures[c.i] : kNoSquare;
        if (earlier < 64 && DistanceToListed(earlier, c.l) <= 1) return EFigure::Next;
    }
    if (IsCornerBattery(p)) return EFigure::Next;
    if (c.k < 4) {
        if (p.CanWhitePawnCaptureOnSquare(c.F8(c.x), c.R8(c.x))) return c.MarkAndNext();
        if (p.IsSquareAttackedByWhite(c.F8(c.x), c.R8(c.x)) &&
            (!p.IsSquareAttackedByBlack(c.F8(c.x), c.R8(c.x)) || p.CanWhiteKeepPromotionThreat(c.x)))
            return c.MarkAndNext();
    }
    const int v = MaterialScore(p);
    bool weak = v <= 0;
    if (!weak) {
        const uint8_t a = p.CountBlackOfficersNearBlackKingWithSquare(c.x);
        if (v == 1) {
            weak = c.F() >= 2;
        } else if (p.HasSpecialHeuristic(SH_SEASNAKE)) {
            return c.MarkAndNext();
        }
        if (!weak) {
            if (a == 0 && p.CountWhiteOfficersNextToBlackKing() >= 2 && p.CountWhiteOfficersNearBlackKing() >= 3)
                return EFigure::Next;
            if (p.HasCheckingSacrificeNextToBlackKing()) return EFigure::Next;
            const uint8_t r = Probe(c, EProbe::MateInTwo);
            if (r == kOpen) return c.Doubtful();
            if (r == kMate) return c.HarmlessUnlessDoubtful();
            if (c.n < 5 || p.m_aPieceCounts[PC_WQ] < 2 || p.IsWhiteQueenNearBlackKing() < 2 || !p.IsMateInThree())
                return EFigure::Fire;
            return EFigure::Next;
        }
    }
    if (p.HasCheckingSequenceToMate()) return EFigure::Next;
    const uint8_t r = Probe(c, EProbe::MateInTwoByCheck);
    if (r == kOpen) return c.Doubtful();
    if (r == kMate) return c.HarmlessUnlessDoubtful();
    return p.HasQuietMateThreatSequence() ? EFigure::Next : EFigure::Fire;
}

// White's last move (the parent's) took a piece and was no pass.
bool WasLastWhiteMoveCapture(const TChessboard& p) {
    const TChessboard* parent = p.m_pParent;
    const TChessboard* before = parent ? parent->m_pParent : nullptr;
    if (!before) return false;
    const TChessMove& m = parent->m_move;
    return m.m_nFrom != m.m_nTo && before->m_aSquares[m.m_nTo] != 0;
}

// Squares next to the lifted black king inside the b-g files and 2nd-7th
// ranks that hold no black piece and that White does not attack.
int CountInnerFlights(TChessboard& p) {
    const uint8_t king = p.BlackKingSquare();
    const trial_moves::TLiftedSquare lifted(p, king);
    int count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = p.m_nBlackKingFile + df, r = p.m_nBlackKingRank + dr;
            if ((df == 0 && dr == 0) || f < 1 || f > 6 || r < 1 || r > 6) continue;
            if (IsBlackPiece(p.m_aSquares[SquareOf(f, r)])) continue;
            if (!p.IsSquareAttackedByWhite(int8_t(f), int8_t(r))) ++count;
        }
    return count;
}

// The verdict on a released bishop, knight or pawn that passed the
// admission tests; `officerTaken` says the reply took a white officer.
EFigure JudgeReleasedMinorPiece(TFigureCheck& c, bool officerTaken) {
    TChessboard& p = c.p;
    const int v = MaterialScore(p);
    int a = -1;
    if (v > 0) {
        a = p.CountBlackOfficersNearBlackKingWithSquare(c.x);
        if (v >= 2 && p.HasSpecialHeuristic(SH_SEASNAKE)) return EFigure::Next;
    }
    const int d = std::max(std::abs(p.m_nWhiteKingFile - p.m_nBlackKingFile),
                           std::abs(p.m_nWhiteKingRank - p.m_nBlackKingRank));
    auto attackers = [&] { return p.CountWhiteAttackersOfBlackKingNeighbours() + (d <= 3 ? 1 : 0); };
    auto unwatched = [&] { return int(int8_t(Officers(p, 1) - c.ctx.m_nWatchedFigureCount)); };
    auto longProbe = [&] { return attackers() >= 4 && unwatched() <= 1; };

    if (v - a >= 1 && v - a - c.F() >= 1) {
        if (a == 0 && p.CountWhiteOfficersNextToBlackKing() >= 2 && p.CountWhiteOfficersNearBlackKing() >= 3)
            return EFigure::Next;
        if (p.HasCheckingSacrificeNextToBlackKing()) return c.HarmlessUnlessDoubtful();
        return Judge(c, Probe(c, longProbe() ? EProbe::MateInThreeByChecks : EProbe::MateInTwo));
    }
    const int e = p.BlackKingEdgeDistance();
    if (p.m_aPieceCounts[PC_WQ] > 0) {
        if (v > 0 && Officers(p, 0) >= 2 && CountInnerFlights(p) <= 1) {
            if (c.n <= 1 || p.HasWhiteSafeCheckStatic()) return EFigure::Next;
        }
        if (e != 0 || officerTaken) {
            if (p.HasCheckingSacrificeNextToBlackKing()) return EFigure::Next;
            return Judge(c, Probe(c, EProbe::MateInTwoByCheck));
        }
        if (p.HasCheckingSacrificeNextToBlackKing()) return EFigure::Next;
        return Judge(c, Probe(c, longProbe() ? EProbe::MateInThreeByChecks : EProbe::MateInTwo), true);
    }
    if (p.HasCheckingSacrificeNextToBlackKing()) return EFigure::Next;
    const bool afterCapture = e == 0 && WasLastWhiteMoveCapture(p);
    return Judge(c, Probe(c, afterCapture ? EProbe::MateInTwo : EProbe::MateInTwoByCheck));
}

// The moved figure was the only defender of the black piece on the key
// white figure's line and now stands alone on that line, out of the key
// figure's reach.
bool HasFigureOnlyShiftedOnKeyLine(TFigureCheck& c) {
    TChessboard& p = c.p;
    const uint8_t kf = p.FindKeyWhiteFigureSquare().m_nSquare;
    const int8_t ks = int8_t(c.ctx.m_nKeyFigureBlockerSquare);
    if (kf >= 64 || ks < 0 || ks >= 64 || !IsBlackPiece(p.m_aSquares[ks]) || !p.m_pParent) return false;
    TChessboard before = *p.m_pParent;
    uint8_t defenders[64];
    uint8_t count = before.ListUnpinnedBlackAttackersWithXRaysExceptKing(int8_t(FileOf(ks)), int8_t(RankOf(ks)), defenders);
    const uint8_t beforeKing = before.BlackKingSquare();
    if (KingDistance(beforeKing, ks) == 1 &&
        !before.IsSquareAttackedByWhiteWithSquareEmptied(int8_t(FileOf(ks)), int8_t(RankOf(ks)), p.m_move.m_nFrom))
        defenders[count++] = beforeKing;
    if (count != 1 || defenders[0] != p.m_move.m_nFrom) return false;
    const uint8_t king = p.BlackKingSquare();
    if (!IsSquareBetween(c.x, kf, king)) return false;
    // Off a common line the walk would never reach the king: not passed over.
    if (!AreAligned(ks, king)) return false;
    const int step = LineStep(ks, king);
    int occupied = 0;
    bool onlyFigure = false;
    for (int q = ks + step; q != king; q += step) {
        if (!p.m_aSquares[q]) continue;
        ++occupied;
        onlyFigure = q == c.x;
    }
    return occupied == 1 && onlyFigure && !p.DoesPieceAttackSquare(kf, c.x);
}

// A watched bishop, knight or pawn got out: the admission tests, then the
// verdict.
EFigure JudgeReleasedMinorFigure(TFigureCheck& c) {
    TChessboard& p = c.p;
    const int8_t xf = c.F8(c.x), xr = c.R8(c.x);
    if (p.m_aSquares[c.x] == BP && c.fewFlights) return EFigure::Next;
    bool officerTaken = c.k >= 4;
    const TChessboard* parent = p.m_pParent;
    const TChessboard* before = parent ? parent->m_pParent : nullptr;
    if (p.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && c.ctx.m_bStrictKingOnEdge) {
        if (p.m_aPieceCounts[PC_BR] + p.m_aPieceCounts[PC_BQ] > p.CountWatchedBlackRooksAndQueens())
            return EFigure::Next;
        if (before && (before->m_aSquares[parent->m_move.m_nTo] & 8)) return EFigure::Next;
    }
    if (officerTaken && parent) {
        TChessboard beforeReply = *parent;
        if (p.HasWhitePawnPromotionThreat(c.x) || beforeReply.IsBlackMoveForced(p.m_move)) officerTaken = false;
    }
    const bool onEdge = FileOf(c.x) == 0 || FileOf(c.x) == 7 || c.x <= 8 || c.x >= 55;
    if (!officerTaken && onEdge && !p.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK)) return EFigure::Next;
    if (DistanceToListed(c.x, c.l) <= 1) return EFigure::Next;
    if (p.HasSpecialHeuristic(SH_KEYWHITEFIGURE) && p.m_nWhiteChecker == kNoSquare && HasFigureOnlyShiftedOnKeyLine(c))
        return EFigure::Next;
    if (p.m_aPieceCounts[PC_WQ] >= 1 && p.BlackKingEdgeDistance() == 0 && Officers(p, 0) >= 2) {
        const int heavy = p.m_aPieceCounts[PC_BQ] - p.CountBlockedBlackQueens() + p.m_aPieceCounts[PC_BR];
        if (heavy == p.CountBlockedBlackRooks() && int8_t(OfficerBalanceGain(p)) >= 1) {
            // After a quiet white move the figure stays free for the other
            // replies of this node.
            if (before) {
                const TChessMove& m = parent->m_move;
                if (before->m_aSquares[m.m_nTo] == 0 || m.m_nFrom == m.m_nTo)
                    const_cast<TChessboard*>(parent)->m_aWatchedFigures[c.i] = kNoSquare;
            }
            return EFigure::Next;
        }
    }
    const bool capturable = p.CanWhitePawnCaptureOnSquare(xf, xr) ||
                            (p.IsSquareAttackedByWhite(xf, xr) && !p.IsSquareAttackedByBlack(xf, xr));
    if (capturable && !officerTaken) return c.MarkAndNext();
    if (capturable && c.n > 1 && p.HasMateInTwoWithMoveToSquare(c.x)) return EFigure::Next;
    if (IsCornerBattery(p)) return EFigure::Next;
    return JudgeReleasedMinorPiece(c, officerTaken);
}

// The fixed list: a reply from a listed square that no earlier move of the
// line reached.
EFigure RunFixedList(TChessboard& p, TCutOffCall&, TSearchContext& ctx) {
    const uint8_t count = std::min<uint8_t>(ctx.m_nWatchedFigureCount, 8);
    const uint8_t from = p.m_move.m_nFrom, to = p.m_move.m_nTo;
    for (uint8_t i = 0; i < count; ++i) {
        const int8_t listed = int8_t(ctx.m_aWatchedFigureSquares[i]);
        if (listed < 0 || from != uint8_t(listed)) continue;
        bool reachedBefore = false;
        for (const TChessboard* a = p.m_pParent; a && a->m_pParent && !reachedBefore; a = a->m_pParent)
            reachedBefore = a->m_move.m_nTo == uint8_t(listed);
        if (reachedBefore) continue;
        if (p.HasForcedMateBySafeChecks(7)) return EFigure::Harmless;
        const uint8_t taken = p.m_pParent ? p.m_pParent->m_aSquares[to] : 0;
        if ((taken & 0x1F) >= 4) return EFigure::Fire;
        const int8_t tf = int8_t(FileOf(to)), tr = int8_t(RankOf(to));
        if (p.IsSquareAttackedByBlack(tf, tr) || !p.IsSquareAttackedByWhite(tf, tr)) return EFigure::Fire;
    }
    return EFigure::Next;
}

// The tracked list: the figure the reply moved, by its kind.
EFigure RunTrackedList(TChessboard& p, TCutOffCall& call, TSearchContext& ctx, bool fewFlights) {
    const uint8_t count = std::min<uint8_t>(ctx.m_nWatchedFigureCount, 8);
    const uint8_t x = p.m_move.m_nTo;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t s = p.m_aWatchedFigures[i];
        if (s == kNoSquare || s != x) continue;
        ctx.m_nWatchedFigureUnderTest = i;
        const uint8_t taken = p.m_pParent ? uint8_t(p.m_pParent->m_aSquares[x] & 0x1F) : 0;
        TFigureCheck c{p, call, ctx, fewFlights, i, x, ctx.m_aWatchedFigureSquares[i], taken, p.m_shPliesLeft, -1};
        const EFigure verdict = (p.m_aSquares[s] & 0x08) ? JudgeReleasedHeavyPiece(c) : JudgeReleasedMinorFigure(c);
        if (verdict != EFigure::Next) return verdict;
    }
    return EFigure::Next;
}

} // namespace

namespace cut_off_rule {

ECutOffVerdict DontLetFigureUnblock(TChessboard& p, TCutOffCall& call) {
    if (!p.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) || !p.m_pContext) return ECutOffVerdict::Pass;
    TSearchContext& ctx = *p.m_pContext;
    const int blackOfficers = Officers(p, 1);
    if (ctx.m_bBlackPawnBarrier && blackOfficers <= 1 && trial_moves::CountBlackKingFlightsKingLifted(p) <= 1)
        return ECutOffVerdict::Pass;
    const bool fewFlights = ctx.m_bBlackPawnBarrier && p.m_aPieceCounts[PC_BP] < 5 &&
                            trial_moves::CountBlackKingFlightsKingLifted(p) <= 1;
    if (Officers(p, 0) == 0) {
        // White has only pawns: a last pawn far from promotion loses.
        const int8_t last = int8_t(p.FindLastWhitePawnSquare());
        if (last < 40 && (last < 32 || int8_t(p.HasBlackOfficerLegalMove()) > 0)) return ECutOffVerdict::Refutes;
    }
    const EFigure verdict =
        ctx.m_bFollowWatchedFigures ? RunTrackedList(p, call, ctx, fewFlights) : RunFixedList(p, call, ctx);
    switch (verdict) {
    case EFigure::Fire: return ECutOffVerdict::Refutes;
    case EFigure::Harmless: return ECutOffVerdict::Harmless;
    case EFigure::Next: break;
    }
    return ECutOffVerdict::Pass;
}

} // namespace cut_off_rule
