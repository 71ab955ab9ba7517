// The scoring rules of the full reply ordering. P (primary, weight 4) and S
// (secondary) start at 0 for every reply; a lower score is searched earlier,
// so a rule that makes a reply look dangerous for White lowers it.
#include "search/reply_scoring.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "board/attack_tables.h"
#include "board/board_geometry.h"
#include "board/piece_counts.h"
#include "board/piece_scans.h"
#include "board/trial_moves.h"
#include "heuristics/forced_promotion.h"
#include "problem/chess_problem.h"
#include "search/board_scans.h"
#include "search/light_promotion_tests.h"
#include "search/reply_ordering_common.h"
#include "search/reply_services.h"
#include "search/search_context.h"

namespace reply_scoring {

namespace {

// Bits of the search flags that the scoring reads.
constexpr uint16_t kFlagHeavyPenalties = 0x0002; // search flag 2
constexpr uint16_t kFlagLeadingPawn = 0x0008;
constexpr uint16_t kFlagBishopCaptures = 0x0010;
constexpr uint16_t kFlagStrongBlack = 0x0100;
constexpr uint16_t kFlagLongDiagonal = 0x0200;
constexpr uint16_t kFlagLonePawn = 0x0400;

inline uint8_t KindOf(uint8_t code) { return code & 0x1F; }
inline int8_t F(int s) { return int8_t(FileOf(s)); }
inline int8_t R(int s) { return int8_t(RankOf(s)); }

bool NoHeavyPieces(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_WQ] + c[PC_WR] + c[PC_BQ] + c[PC_BR] == 0;
}

// Class with the minor-piece rule: a bishop or knight counts 3 when neither
// side has a queen or rook (and, with the pawn term, Black has no pawn about
// to promote).
int Class(const TChessboard& b, uint8_t kind, const TNodeFacts& facts, bool pawnTerm) {
    const int c = reply_ordering::ValueClassOfKind(kind);
    if (c == 2 && NoHeavyPieces(b) && !(pawnTerm && facts.m_nPromotableBlackPawn < 64)) return 3;
    return c;
}

bool BlackCoversWithWhiteKingLifted(TChessboard& b, uint8_t sq) {
    return b.IsSquareAttackedByBlackWithSquareEmptied(F(sq), R(sq), b.WhiteKingSquare());
}

// White can take on sq: the king (Black not covering sq), an unpinned piece,
// or en passant a black pawn that has just stepped two squares. With
// `kingPastCheck` a check from another square leaves only the king.
bool WhiteCanTake(TChessboard& b, uint8_t sq, bool kingPastCheck = false) {
    if (KingDistance(b.WhiteKingSquare(), sq) == 1 && !BlackCoversWithWhiteKingLifted(b, sq)) return true;
    if (kingPastCheck && b.m_nWhiteChecker != kNoSquare && b.m_nWhiteChecker != sq) return false;
    uint8_t out = kNoSquare;
    if (b.FindUnpinnedWhiteAttackerExceptKing(F(sq), R(sq), &out)) return true;
    // En passant of the plain pawn (0x82) needs the last move (a start
    // position has none).
    if (b.m_aSquares[sq] != BP || RankOf(sq) != 4 || !b.m_pParent) return false;
    if (b.m_move.m_nTo != sq || RankOf(b.m_move.m_nFrom) != 6) return false;
    for (int df : {-1, 1}) {
        const int pf = FileOf(sq) + df;
        if (!IsOnBoard(pf, 4) || b.m_aSquares[SquareOf(pf, 4)] != WP) continue;
        TChessMove ep = MakeMove(SquareOf(pf, 4), SquareOf(FileOf(sq), 5));
        if (!b.DoesWhiteMoveExposeOwnKing(ep)) return true;
    }
    return false;
}

// Black can take on sq at once (king next to it and White not covering, an
// unpinned piece, en passant).
bool BlackCanTake(TChessboard& b, uint8_t sq) {
    if (KingDistance(b.BlackKingSquare(), sq) == 1 &&
        !b.IsSquareAttackedByWhiteWithSquareEmptied(F(sq), R(sq), b.BlackKingSquare()))
        return true;
    uint8_t out = kNoSquare;
    return b.FindUnpinnedBlackAttackerExceptKing(F(sq), R(sq), &out) != 0;
}

// The black piece on sq is en prise; under SH_SWEEPINGWHITEROOK only White's
// rooks count as attackers, unless `rooksOnlyUnderSweep` is false.
bool IsBlackEnPrise(TChessboard& b, uint8_t sq, bool rooksOnlyUnderSweep = true) {
    // Most squares asked about are not attacked at all: the list would be empty.
    if (!b.IsSquareAttackedByWhiteScanning(F(sq), R(sq))) return false;
    uint8_t list[32];
    uint8_t n = b.ListWhiteAttackersWithXRays(F(sq), R(sq), list);
    if (rooksOnlyUnderSweep && b.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK))
        TChessboard::KeepWhiteRookEntries(b.m_aSquares, list, n);
    const uint8_t cheapest = b.FindCheapestListedPiece(n, list);
    if (cheapest >= 64) return false;
    const int attacker = g_aPieceValue[KindOf(b.m_aSquares[cheapest])];
    const int piece = g_aPieceValue[KindOf(b.m_aSquares[sq])];
    if (attacker < piece) return true;
    uint8_t out = kNoSquare;
    if (n == 1) {
        if (KingDistance(b.BlackKingSquare(), sq) == 1) return false;
        return b.FindUnpinnedBlackAttackerExceptKingWithSquareEmptied(F(sq), R(sq), &out, cheapest) == 0;
    }
    return b.FindUnpinnedBlackAttackerExceptKing(F(sq), R(sq), &out) == 0;
}

// The arrival square of a black promotion is safe.
bool IsBlackPromotionSquareSafe(TChessboard& b, uint8_t to) {
    const uint8_t whiteKing = b.WhiteKingSquare();
    const bool kingNear = KingDistance(whiteKing, to) == 1;
    uint8_t out = kNoSquare;
    if (b.m_nWhiteChecker == kNoSquare) {
        if (kingNear && !b.IsSquareAttackedByBlack(F(to), R(to))) return false;
        return b.FindUnpinnedWhiteAttackerExceptKing(F(to), R(to), &out) == 0;
    }
    if (!kingNear) return true;
    return b.IsSquareAttackedByBlackWithSquareEmptied(F(to), R(to), whiteKing);
}

// Whether a pin lets the black pawn go from `from` to `to`. A pawn on an
// edge file counts as free unless the king has reached the edge and shares
// its file or rank.
bool BlackPawnPinAllows(const TChessboard& b, uint8_t from, uint8_t to) {
    const int f = FileOf(from), r = RankOf(from), tf = FileOf(to), tr = RankOf(to);
    const uint8_t k = b.BlackKingSquare();
    const int kf = FileOf(k), kr = RankOf(k);
    if (f != kf && r != kr && std::abs(f - kf) != std::abs(r - kr)) return true;
    if ((f == 0 || f == 7 || r == 0 || r == 7) && (b.BlackKingEdgeDistance() != 0 || (f != kf && r != kr)))
        return true;
    if ((f - tf) * (r - kr) == (f - kf) * (r - tr)) return true;
    return !b.IsPinLineToBlackKing(int8_t(f), int8_t(r));
}

// Safe promotion of the black pawn on `square` (2nd rank): White's test with
// the colours swapped, without the backing-pawn exception.
bool CanBlackPawnPromoteSafely(TChessboard& b, uint8_t square, bool instanceRules) {
    const int f = FileOf(square);
    const int toRank = RankOf(square) - 1;
    if (toRank < 0) return false;
    const uint8_t pawn = b.m_aSquares[square];
    const bool inCheck = b.m_nBlackChecker != kNoSquare;
    const uint8_t checker = b.m_nBlackChecker;
    bool result = false;
    b.m_aSquares[square] = 0; // lifted for the test
    for (int df : {0, -1, 1}) {
        const int tf = f + df;
        if (tf < 0 || tf > 7) continue;
        const uint8_t to = SquareOf(tf, toRank);
        const uint8_t target = b.m_aSquares[to];
        if (df == 0 ? target != 0 : !IsWhitePiece(target)) continue;
        if (inCheck && (df == 0 || checker != to)) continue;
        // A pin holds the pawn unless the move stays on the pin line itself.
        const bool pinned =
            instanceRules ? !BlackPawnPinAllows(b, square, to) : b.DoesBlackMoveBreakPin(square, to);
        // The instances with their own rules ask the white capture test, in
        // which the king may take only where it would stand unattacked.
        const bool safe = instanceRules ? !WhiteCanTake(b, to) : IsBlackPromotionSquareSafe(b, to);
        if (!pinned && safe) {
            result = true;
            break;
        }
    }
    b.m_aSquares[square] = pawn;
    return result;
}

// The black pawn on s (3rd rank) steps to the 2nd rank, straight or taking
// a white piece, onto a square White does not attack, and leaves White with
// no move at all (and, for the instances with their own rules, the
// promotion square below unguarded).
bool DoesBlackPawnStepLeaveWhiteNoMove(TChessboard& b, uint8_t s, bool instanceRules) {
    // Outside a search there is no stack to play on.
    if (!b.m_pContext || !b.m_pContext->m_aBoardStack || b.m_shPliesLeft >= kBoardStackSize) return false;
    const int f = FileOf(s);
    for (int tf : {f - 1, f + 1, f}) {
        if (tf < 0 || tf > 7) continue;
        const uint8_t step = SquareOf(tf, 1), promotion = SquareOf(tf, 0);
        const uint8_t there = b.m_aSquares[step];
        if (b.m_aSquares[promotion] != 0) continue;
        if (tf == f ? there != 0 : !IsWhitePiece(there) || there == WK) continue;
        if (b.IsSquareAttackedByWhite(F(step), R(step))) continue;
        TChessboard& child = trial_moves::ChildSlot(b);
        TChessMove move{s, step, 0, 0};
        // The instances with their own rules count only an accepted step:
        // a decisive one (negative) ends the node before any promotion.
        const uint8_t made = child.MakeBlackMove(move, false);
        if (made == 0 || (instanceRules && int8_t(made) < 0)) continue;
        if ((!instanceRules || !child.IsSquareAttackedByWhite(F(promotion), R(promotion))) && !child.CanWhiteMove() &&
            !child.HasWhiteMoveExceptPiece(F(promotion), R(promotion)))
            return true;
    }
    return false;
}

uint8_t FindPromotableBlackPawn(TChessboard& b, const TNodeFacts& facts) {
    for (int f = 0; f < 8; ++f) {
        const uint8_t s = SquareOf(f, 1);
        if (IsBlackPawnKind(b.m_aSquares[s]) && CanBlackPawnPromoteSafely(b, s, facts.m_bInstanceRules)) return s;
    }
    if (b.m_nBlackChecker != kNoSquare) return b.FindUnstoppableBlackPawn();
    if (b.m_shPliesLeft <= 1) return kNoSquare;
    const uint8_t wk = b.WhiteKingSquare();
    for (int f = 0; f < 8; ++f) {
        const uint8_t s = SquareOf(f, 2);
        const uint8_t pawn = b.m_aSquares[s];
        if (!IsBlackPawnKind(pawn)) continue;
        // The white king on the 1st rank beside the pawn's file, both squares
        // below the pawn Black's and out of reach of other white pieces.
        const bool free = facts.m_bInstanceRules ? BlackPawnPinAllows(b, s, uint8_t(s - 8))
                                                 : !b.IsPinLineToBlackKing(int8_t(f), 2);
        if (RankOf(wk) == 0 && std::abs(FileOf(wk) - f) == 1 && free) {
            b.m_aSquares[s] = 0;
            const bool covered = b.IsSquareAttackedByBlack(int8_t(f), 1) && b.IsSquareAttackedByBlack(int8_t(f), 0);
            // The instances with their own rules also look for White's
            // attackers through the pawn's square.
            if (!facts.m_bInstanceRules) b.m_aSquares[s] = pawn;
            uint8_t out = kNoSquare;
            const bool unwatched = covered && !b.FindWhiteAttackerExceptKing(int8_t(f), 1, &out) &&
                                   !b.FindWhiteAttackerExceptKing(int8_t(f), 0, &out);
            b.m_aSquares[s] = pawn;
            if (unwatched) return s;
        }
        if (DoesBlackPawnStepLeaveWhiteNoMove(b, s, facts.m_bInstanceRules)) return s;
    }
    return kNoSquare;
}

void ComputeLoneOfficer(TChessboard& b, TNodeFacts& facts) {
    facts.m_nLoneOfficer = kNoSquare;
    facts.m_nLoneOfficerTakeKind = 0;
    // The instances with their own rules leave the officer analysis to the
    // deeper nodes.
    if (facts.m_bInstanceRules && facts.m_bShallow14) return;
    if (facts.m_nBlackOfficers != 1 || facts.m_nPromotableBlackPawn < 64) return;
    const uint8_t sq = FirstOfficerSquare(b, BLACK);
    if (sq == kNoSquare) return;
    facts.m_nLoneOfficer = sq;
    uint8_t out = kNoSquare;
    const bool blackDefender = b.FindUnpinnedBlackAttackerExceptKing(F(sq), R(sq), &out) != 0;
    const bool blackKingNear = KingDistance(b.BlackKingSquare(), sq) == 1;
    const bool whitePiece = b.FindUnpinnedWhiteAttackerExceptKing(F(sq), R(sq), &out) != 0;
    const bool whiteKing = KingDistance(b.WhiteKingSquare(), sq) == 1 && !blackDefender && !blackKingNear;
    if (!whitePiece && !whiteKing) return;
    uint8_t list[32];
    const bool takeBack =
        blackDefender || (blackKingNear && b.ListUnpinnedWhiteAttackersWithXRays(F(sq), R(sq), list) <= 1);
    facts.m_nLoneOfficerTakeKind = takeBack ? 1 : 2;
}

// White's only officer, safe from Black for now: can Black still win it (or
// as much) by force within three plies? The first such reply is kept.
void ComputeMaterialGainMove(TChessboard& b, TNodeFacts& facts) {
    facts.m_nGainMoves = 0;
    if (facts.m_bShallow14 || facts.m_nWhiteOfficers != 1) return;
    const uint8_t sq = FindFirstWhiteOfficer(b);
    if (sq == kNoSquare) return;
    uint8_t out = kNoSquare;
    const uint8_t bk = b.BlackKingSquare();
    if (facts.m_bInstanceRules && b.m_nBlackChecker != kNoSquare && b.m_nBlackChecker != sq) {
        // In check from elsewhere only the king can take the officer; the
        // checker's line may run on through the king's square.
        if (KingDistance(bk, sq) == 1 && !b.IsSquareAttackedByWhiteWithSquareEmptied(F(sq), R(sq), bk)) return;
    } else {
        if (KingDistance(bk, sq) == 1 && !b.IsSquareAttackedByWhite(F(sq), R(sq))) return;
        if (b.FindUnpinnedBlackAttackerExceptKing(F(sq), R(sq), &out) != 0) return;
    }
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_BQ] + c[PC_BR] == 0 && b.FindLeadingWhitePawn() != kNoSquare) return;
    const int16_t threshold = int16_t(g_aPieceValue[KindOf(b.m_aSquares[sq])] - 1);
    // A stalemated Black counts as a gain with no move written.
    facts.m_aGainMoves[0] = TChessMove{kNoSquare, kNoSquare, 0, 0};
    const uint16_t n = b.CanBlackForceMaterialGain(3, threshold, 0, facts.m_aGainMoves);
    facts.m_nGainMoves = facts.m_bInstanceRules ? std::min<uint16_t>(n, kMaxMoves) : std::min<uint16_t>(n, 1);
}

// The edge distance of a square: the smaller of its file and rank distances.
int EdgeDistance(int s) { return std::min(g_aEdgeDistance[FileOf(s)], g_aEdgeDistance[RankOf(s)]); }
bool IsCorner(int s) { return IsEdgeCoordinate(FileOf(s)) && IsEdgeCoordinate(RankOf(s)); }
int CentreDistance(int c) { return c < 4 ? 3 - c : c - 4; }

int NodeEdgeWeight(const TChessboard& b) {
    const int e = b.BlackKingEdgeDistance();
    const uint8_t k = b.BlackKingSquare();
    if (b.m_shSearchFlags & kFlagLeadingPawn) return e > 0 ? 1 - e : (IsCorner(k) ? 3 : 1);
    if (e > 0) return 1 - e;
    const bool heavy = (b.m_shSearchFlags & kFlagHeavyPenalties) != 0;
    return IsCorner(k) ? (heavy ? 20 : 8) : (heavy ? 12 : 4);
}

struct TReply {
    TChessboard& node;
    TChessboard& child;
    const TChessMove& move;
    TNodeFacts& facts;
    uint8_t from, to;
    uint8_t piece;    // kind of the moved black piece
    uint8_t code;     // its code: the rules that give a code ask it, so a blocked-marked pawn (0xA2) is above 130
    uint8_t captured; // kind of the taken piece, 0 none
    bool checks;
    // The checker is not the moved piece; the check rules clear it for the
    // piece rules when the moved piece stands unguarded beside the king.
    bool discovered;
    uint8_t childFlights;
    int P = 0, S = 0;
    int watched = 0; // value of the watched-figure rule, negative when it punished the reply
    bool centreScored = false; // the centre-distance rule scored the reply; king rules skip it
    int endCode = 0;
};

// A black bishop, rook, queen or knight. The instances with their own rules
// ask the code (above 130, so a blocked-marked pawn 0xA2 counts); the others
// ask the kind, where a marked pawn is a pawn.
bool IsBlackOfficerCode(const TNodeFacts& f, uint8_t code) {
    if (f.m_bInstanceRules) return code > BP;
    const uint8_t kind = KindOf(code);
    return IsBlackPiece(code) && kind != PK_PAWN && kind != PK_KING && kind != 0;
}

// The moved piece is the black king or a pawn: by its code (130 or lower) in
// the instances with their own rules, by its kind in the others.
bool IsKingOrPawnMove(const TReply& r) {
    return r.facts.m_bInstanceRules ? r.code <= BP : r.piece == PK_PAWN || r.piece == PK_KING;
}

// Rules defined further down and used before.
void ScoreQueenWinnableByCheck(TReply& r);
int SliderZoneDifference(TReply& r);

// ---- Checks, pins, promotion square ----

// A white king on the edge with little room: a reply that brings a piece
// near it, cannot be taken there and leaves Black a safe check (while White
// has none) threatens more than it shows.
void ScoreCorneredWhiteKing(TReply& r) {
    TChessboard& c = r.child;
    if (r.facts.m_bShallow || r.facts.m_bShallow14) return;
    const uint8_t wk = c.WhiteKingSquare();
    if (!IsEdgeCoordinate(FileOf(wk)) && !IsEdgeCoordinate(RankOf(wk))) return;
    if (!c.CanBlackPieceApproachWhiteKing(F(r.to), R(r.to))) return;
    if (c.CountWhiteKingFlightSquares() >= 2) return;
    // The instances with their own rules do not ask for an unguarded neighbour.
    if (!r.facts.m_bInstanceRules && c.HasWhiteKingUnguardedNeighbour()) return;
    if (r.discovered) {
        if (KingDistance(wk, r.to) == 1 && !BlackCoversWithWhiteKingLifted(c, r.to)) return;
    } else if (WhiteCanTake(c, r.to)) {
        return;
    }
    if ((r.checks || c.HasBlackSafeCheck()) && !c.HasWhiteSafeCheckStatic()) r.S -= 1;
}

void ScoreChecksAndQuietReplies(TReply& r) {
    TNodeFacts& f = r.facts;
    TChessboard& c = r.child;
    if (!r.checks) {
        // A free black army with a safe check in hand threatens more than the
        // quiet reply shows.
        if (!f.m_bShallow && !f.m_bBlackSafeCheck) {
            int m = c.CountBlackFreeMaterial();
            if (m - r.node.m_aPieceCounts[PC_BP] >= 11 && r.childFlights > 2) m += r.childFlights;
            if (Material(c, 0) < m && r.childFlights != 0 && c.HasBlackSafeCheck()) r.S -= 1;
        }
        ScoreQueenWinnableByCheck(r);
        return;
    }
    if (f.m_bOnePiecePass) {
        r.P -= 15;
        // The instances with their own rules skip the discovered-check rule
        // here, so the later piece rules see no discovered check.
        if (f.m_bInstanceRules) r.discovered = false;
        return;
    }
    if (r.move.PromotionKind() == PK_KNIGHT) {
        r.S -= 2;
    } else if (r.node.m_shSearchFlags & kFlagHeavyPenalties) {
        r.P -= 3;
        if (r.piece == PK_QUEEN) r.S -= 1;
    } else if (r.node.m_shPliesLeft > 19 && c.CanLastMovedPieceBeWon()) {
        const bool playTo = c.CanWhitePlayToSquare(r.to, 0);
        // The instances with their own rules weigh the material before the
        // reply and the raised class of the piece.
        const TChessboard& weighed = f.m_bInstanceRules ? r.node : c;
        if (r.node.m_nBlackChecker != kNoSquare && Material(weighed, 0) < Material(weighed, 1) && playTo) {
            r.S += 1;
        } else {
            r.S += (f.m_bInstanceRules ? Class(r.node, r.piece, f, true) : reply_ordering::ValueClassOfKind(r.piece)) - 5;
            if (playTo) r.S += 1;
        }
    } else {
        r.S -= 6;
    }
    const uint8_t wk = r.node.WhiteKingSquare();
    if (r.discovered) {
        const bool besideKing = KingDistance(r.to, wk) == 1;
        if (besideKing && !c.IsSquareAttackedByBlack(F(r.to), R(r.to))) {
            r.discovered = false;
        } else if (f.m_nWhiteOfficers <= 2) {
            // The instances with their own rules raise by the node's heavy pieces.
            const TChessboard& raiseBy = f.m_bInstanceRules ? r.node : c;
            if (r.captured) r.S -= Class(raiseBy, r.captured, f, false);
            // White's queen (or rook) and the moved piece meet: the instances
            // with their own rules ask whether the piece hits her, the others
            // whether she bears on the piece.
            const uint8_t q = GetWhiteQueenOrRookSquare(c);
            if (q < 64 && (f.m_bInstanceRules ? c.DoesPieceAttackSquare(q, r.to) : c.DoesPieceAttackSquare(r.to, q)))
                r.P -= Class(raiseBy, KindOf(c.m_aSquares[q]), f, false);
        }
    }
    uint8_t skewered = kNoSquare;
    if (!f.m_bShallow) {
        const uint8_t k = c.FindSkeweredWhitePiece();
        if (k < 64 && !c.CanBlockCheckOnWhiteKing()) {
            const uint8_t checker = c.m_nWhiteChecker < 64 ? c.m_nWhiteChecker : r.to;
            const uint8_t cwk = c.WhiteKingSquare();
            // The instances with their own rules count White's officers after
            // the reply, which may have taken one.
            const bool fewOfficers = (f.m_bInstanceRules ? Officers(c, 0) : f.m_nWhiteOfficers) <= 2;
            if (KingDistance(checker, cwk) == 1) {
                uint8_t list[32];
                const uint8_t n = c.ListWhiteAttackers(F(checker), R(checker), list);
                int unpinned = 0;
                for (int i = 0; i < n; ++i) unpinned += list[i] < 64;
                const bool blackCovers = c.IsSquareAttackedByBlack(F(checker), R(checker));
                if (unpinned == 0 || (unpinned == 1 && blackCovers)) {
                    r.P -= fewOfficers ? 2 : 1;
                } else if (unpinned == 1 && r.node.m_aPieceCounts[PC_BN] != 0 && c.m_pContext &&
                           c.m_shPliesLeft < kBoardStackSize) {
                    // (played on the context's stack, within its bound)
                    // The king takes the checker, and a black knight then
                    // wins the skewered piece with check.
                    const uint8_t skewered = KindOf(c.m_aSquares[k]);
                    if (skewered == PK_ROOK || skewered == PK_QUEEN || f.m_nWhiteOfficers <= 2) {
                        TChessboard& copy = c.m_pContext->m_aBoardStack[c.m_shPliesLeft];
                        copy = c;
                        copy.m_pParent = &c;
                        TChessMove take{cwk, checker, 0, 0};
                        if (copy.MakeWhiteMove(take) && copy.IsSquareCoveredBySafeBlackKnight(k)) {
                            r.P -= fewOfficers ? 2 : 1;
                            r.P -= Class(r.node, KindOf(c.m_aSquares[checker]), f, f.m_bInstanceRules);
                        }
                    }
                }
            } else if (!c.IsSquareAttackedByWhite(F(checker), R(checker))) {
                r.P -= fewOfficers ? 2 : 1;
            }
        }
        skewered = k;
    }
    // A check by the strong side on a skewer, or hitting a white officer, on
    // a square White cannot simply take. The instances with their own rules
    // skip it in shallow nodes.
    if (f.m_bStrongBlack && !(f.m_bInstanceRules && f.m_bShallow) &&
        (skewered < 64 || reply_services::DoesBlackPieceHitWhiteOfficer(c, r.to)) &&
        !c.CanWhitePawnCaptureOnSquare(F(r.to), R(r.to)) &&
        (!c.IsSquareAttackedByWhite(F(r.to), R(r.to)) || c.IsSquareAttackedByBlackExceptKing(F(r.to), R(r.to))))
        r.P -= 5;
    // A check that lets the white king fork two officers costs Black.
    if (!f.m_bShallow14 && c.CanWhiteKingForkBlackOfficers()) r.P += 2;
}

// The pieces strictly between two aligned squares: their count, and the
// square of the first one.
int PiecesBetween(const TChessboard& b, uint8_t a, uint8_t c, uint8_t& first) {
    first = kNoSquare;
    if (a == c || !AreAligned(a, c)) return -1;
    int n = 0;
    const int step = LineStep(a, c);
    for (int q = a + step; q != c; q += step)
        if (b.m_aSquares[q]) {
            if (n++ == 0) first = uint8_t(q);
        }
    return n;
}

// A white piece that can move along the line between a and b.
bool MovesAlongLine(uint8_t code, uint8_t a, uint8_t b) {
    const uint8_t kind = KindOf(code);
    if (AreOnDiagonal(a, b)) return kind == PK_BISHOP || kind == PK_QUEEN;
    return kind == PK_ROOK || kind == PK_QUEEN;
}

// The slider left a square from which it pinned a white piece to the white
// king, while White could not take it there: releasing that pin is scored
// by the rules it would have met anyway, so the pin rules stay silent.
bool ReleasesPin(TReply& r, uint8_t piece) {
    const uint8_t wk = r.node.WhiteKingSquare();
    const bool diagonal = AreOnDiagonal(r.from, wk);
    const bool straight = AreOnFileOrRank(r.from, wk);
    const bool slides = (diagonal && (piece == PK_BISHOP || piece == PK_QUEEN)) ||
                        (straight && (piece == PK_ROOK || piece == PK_QUEEN));
    if (!slides) return false;
    uint8_t x = kNoSquare;
    if (PiecesBetween(r.node, r.from, wk, x) != 1) return false;
    const uint8_t code = r.node.m_aSquares[x];
    if (!IsWhitePiece(code) || KindOf(code) == PK_PAWN || MovesAlongLine(code, r.from, wk)) return false;
    return !WhiteCanTake(r.node, r.from);
}

void ScorePins(TReply& r) {
    // The instances with their own rules take the piece that arrived, so a
    // promoted pawn pins as its new kind.
    const bool promoted = r.facts.m_bInstanceRules && r.move.PromotionKind() != 0;
    const uint8_t piece = promoted ? KindOf(r.child.m_aSquares[r.to]) : r.piece;
    if (piece != PK_ROOK && piece != PK_BISHOP && piece != PK_QUEEN) return;
    // The node and the square tell: once for all the replies of one piece
    // (a promotion's kind varies with the reply).
    if (promoted) {
        if (ReleasesPin(r, piece)) return;
    } else {
        uint8_t& releases = r.facts.m_aReleasesPin[r.from];
        if (releases == 0xFF) releases = ReleasesPin(r, piece) ? 1 : 0;
        if (releases) return;
    }
    TChessboard& c = r.child;
    TNodeFacts& f = r.facts;
    if (f.m_bStrongBlack) {
        const uint8_t v = c.EvaluatePinByLastBlackMove();
        if (v == 0) return;
        uint8_t x = kNoSquare;
        const bool single = PiecesBetween(c, r.to, c.WhiteKingSquare(), x) == 1;
        const bool pawn = single && c.m_aSquares[x] == WP;
        if (pawn && !r.node.CanWhitePawnAdvanceSafely(F(x), R(x))) return;
        if (c.IsSquareAttackedByWhite(F(r.to), R(r.to)) && !c.IsSquareAttackedByBlackExceptKing(F(r.to), R(r.to)))
            return;
        if (pawn) r.P -= v > 1 ? 2 : 1;
        else r.P -= v > 1 ? 5 : 2;
        return;
    }
    if (f.m_bShallow) return;
    const uint8_t v = c.EvaluatePinOfWhiteOfficer();
    if (v != 0 && !WhiteCanTake(c, r.to, f.m_bInstanceRules)) r.S -= v;
}

// A lone black queen that White could win by a check: the reply invites it.
void ScoreQueenWinnableByCheck(TReply& r) {
    TChessboard& c = r.child;
    if (r.facts.m_bShallow14 || c.m_aPieceCounts[PC_BQ] != 1 || r.childFlights < 3) return;
    const uint8_t q = FirstSquareHolding(c, BQ);
    if (q == kNoSquare) return;
    // Not attacked, or only by pieces worth at least as much while she is
    // defended. The common rules weigh every white attacker; the instances
    // with their own rules keep only the rooks under the sweeping-rook mark,
    // as their other en-prise tests do.
    if (!IsBlackEnPrise(c, q, r.facts.m_bInstanceRules) && c.CanWhiteWinPieceByCheck(q)) r.S += 1;
}

void ScorePromotionSquareUnmasked(TReply& r) {
    if (RankOf(r.from) != 0 || !IsBlackPawnKind(r.node.m_aSquares[r.from + 8])) return;
    if (RankOf(r.to) == 0 && IsBlackPawnKind(r.node.m_aSquares[r.to + 8])) return;
    const bool lost = !r.facts.m_bShallow14 && int8_t(r.child.AnalyseBlackPromotionOnFile(F(r.from), 1)) <= 0;
    r.S -= lost ? 8 : 7;
}

// ---- The promotable black pawn ----

// A checking capture away from the promotable pawn, safe itself, while White
// cannot stop the pawn: neither its king nor another piece watches the
// promotion square, and White could take the pawn on every square where it
// could capture its way down.
void ScoreCheckingCaptureFreeingPromotion(TReply& r, uint8_t q) {
    if (!r.checks || !r.captured || RankOf(q) < 1) return; // q - 8 must be a square
    TChessboard& n = r.node;
    TChessboard& c = r.child;
    const int8_t pf = F(q);
    const uint8_t promotion = SquareOf(pf, 0);
    uint8_t out = kNoSquare;
    // The instances with rules of their own want the square in front of the
    // pawn empty, the others the promotion square.
    const uint8_t mustBeEmpty = r.facts.m_bInstanceRules ? uint8_t(q - 8) : promotion;
    if (KingDistance(n.WhiteKingSquare(), promotion) < 3 || n.m_aSquares[mustBeEmpty] != 0 ||
        c.FindUnpinnedWhiteAttackerExceptKing(pf, 0, &out) != 0 || c.IsLastMovedPieceEnPrise())
        return;
    for (int df : {-1, 1}) {
        const int tf = pf + df;
        if (tf < 0 || tf > 7) continue;
        const uint8_t d = SquareOf(tf, RankOf(q) - 1);
        if (!IsWhitePiece(n.m_aSquares[d]) || n.DoesBlackMoveBreakPin(q, d)) continue;
        if (!n.CanWhiteTakeArrivingBlackPiece(int8_t(tf), R(d), q)) return;
    }
    // No unpinned white piece watches the square here, so whether White can
    // guard it is whether a piece can be brought to it in one move.
    if (!c.IsSquareGuardedByOtherWhitePiece(pf, 0)) r.P -= 1;
}

void ScorePromotableBlackPawn(TReply& r) {
    const uint8_t q = r.facts.m_nPromotableBlackPawn;
    if (q >= 64 || r.from == q) return;
    TChessboard& c = r.child;
    if (IsBlackPawnKind(c.m_aSquares[q])) {
        if (!r.checks) {
            if (WhiteCanTake(c, q)) {
                const bool held = !c.CanWhitePawnCaptureOnSquare(F(q), R(q)) && c.IsSquareAttackedByBlack(F(q), R(q));
                r.P += held ? 1 : 4;
            }
        } else {
            const auto kingTakes = [q](TChessboard& b) {
                return KingDistance(b.WhiteKingSquare(), q) == 1 && !BlackCoversWithWhiteKingLifted(b, q);
            };
            if (kingTakes(c) && kingTakes(r.node)) r.P += 4;
        }
    }
    if (!r.facts.m_bShallow14 && r.facts.m_nNodeFlights > 1 && !c.HasWhiteSafeCheckEx(255, 0)) {
        r.facts.m_bNoSecondPass = true;
        r.P -= 1;
    }
    if (RankOf(q) >= 1 && r.to == q - 8) { // q - 8 must be a square
        bool guarded = false;
        for (int df : {-1, 1}) {
            const int tf = FileOf(q) + df;
            if (IsOnBoard(tf, RankOf(q) - 1) && IsWhitePiece(r.node.m_aSquares[SquareOf(tf, RankOf(q) - 1)]))
                guarded = true;
        }
        if (!guarded) r.P += 1;
    }
    ScoreCheckingCaptureFreeingPromotion(r, q);
}

// ---- Material ----

// The moved piece stood en prise in the node; worked out only for a rule
// that reads it, once for all the replies of one piece.
bool WasEnPrise(TReply& r) {
    TNodeFacts& f = r.facts;
    if (f.m_nEnPriseCacheFrom != r.from) {
        f.m_nEnPriseCacheFrom = r.from;
        f.m_bEnPriseCache = IsBlackEnPrise(r.node, r.from);
    }
    return f.m_bEnPriseCache;
}

void ScoreMovedOfficer(TReply& r) {
    if (!IsBlackOfficerCode(r.facts, r.code)) return;
    if (r.checks && r.discovered) return;
    TNodeFacts& f = r.facts;
    // The instances with their own rules leave it to the deep nodes, and
    // raise a minor's class by the node's material.
    if (f.m_bInstanceRules && f.m_bShallow) return;
    TChessboard& classBoard = f.m_bInstanceRules ? r.node : r.child;
    // Another officer White could win: a reply that saves it scores by its
    // class, unless this piece was en prise and is worth as much.
    const uint8_t w = f.m_nWinnableOfficer;
    TChessboard& c = r.child;
    if (w < 64 && w != r.from) {
        const uint8_t wKind = KindOf((f.m_bInstanceRules ? r.node : c).m_aSquares[w]);
        const bool escapes = g_aPieceValue[r.piece] >= g_aPieceValue[wKind] && WasEnPrise(r);
        if (!escapes) {
            if (!IsBlackPiece(c.m_aSquares[w]) || IsBlackEnPrise(c, w)) return;
            uint8_t out = kNoSquare;
            const bool defended =
                (KingDistance(c.BlackKingSquare(), w) == 1 && !c.IsSquareAttackedByWhite(F(w), R(w))) ||
                c.FindUnpinnedBlackAttackerExceptKing(F(w), R(w), &out) != 0;
            const int b = !c.CanWhitePawnCaptureOnSquare(F(w), R(w)) && defended ? 1 : 0;
            const int cls = Class(classBoard, wKind, f, true);
            if (r.node.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED)) r.P += b - cls;
            else r.S += b - cls;
            return;
        }
    }
    // A retreat from an en prise square to safety, unless it opened a line
    // for a white slider onto a black piece.
    if (f.m_bOnePiecePass || r.node.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED) || !WasEnPrise(r)) return;
    if (!IsBlackEnPrise(r.child, r.to) && r.child.FindWhiteSliderUnmaskedByLastMove() == kNoSquare)
        r.S -= Class(classBoard, r.piece, f, true);
}

// A white pawn of the 7th rank diagonally in front of `square` (6th rank)
// stands next to the black king.
bool IsPawnChainAtBlackKing(const TChessboard& b, uint8_t square) {
    for (int df : {-1, 1}) {
        const int f = FileOf(square) + df;
        if (f < 0 || f > 7) continue;
        const uint8_t s = SquareOf(f, RankOf(square) + 1);
        if (b.m_aSquares[s] == WP && KingDistance(s, b.BlackKingSquare()) == 1) return true;
    }
    return false;
}

// White's queen or rook taken, as the instances with their own rules weigh
// it: the node's counts decide (the piece taken was White's only heavy one),
// and under the forced-mate heuristic a lost queen, or a lost last rook,
// without a safe promotion costs its whole weight at once.
// Black stays ahead even after White's best promotion.
void ScoreBlackAheadAfterPromotion(TReply& r) {
    TChessboard& c = r.child;
    if (Material(c, 0) >= Material(c, 1) - c.BestWhitePromotionValue()) return;
    r.P -= 2;
    if (!r.facts.m_bShallow && c.CanBlackPawnAdvanceToPromotion()) r.P -= 1;
}

void ScoreHeavyCaptureOfInstance(TReply& r, bool ffm) {
    const uint8_t* k = r.node.m_aPieceCounts;
    const bool onlyHeavy = k[PC_WQ] + k[PC_WR] == 1;
    if (ffm && r.captured == PK_QUEEN) {
        if (light_promotion::FindSafeCheckingWhitePromotion(r.child) == 0) {
            r.P -= 11;
            return;
        }
    } else if (ffm && onlyHeavy) {
        if (light_promotion::FindSafeWhitePromotion(r.child, false) == 0) {
            r.P -= (k[PC_WP] != 0 || k[PC_WB] + k[PC_WN] > 1) ? 7 : 11;
            return;
        }
    }
    if (onlyHeavy) {
        r.S -= ffm ? 6 : 2;
        if (k[PC_WP] == 0 && k[PC_WB] + k[PC_WN] <= 1) r.P -= 11;
    } else if (k[PC_BQ] + k[PC_BR] != 0) {
        r.S -= 2;
        ScoreBlackAheadAfterPromotion(r);
    }
}

void ScoreCapture(TReply& r) {
    if (!r.captured) return;
    TChessboard& c = r.child;
    TNodeFacts& f = r.facts;
    int cls = reply_ordering::ValueClassOfKind(r.captured);
    if (cls == 2 && NoHeavyPieces(r.node)) cls = 3;
    r.P -= cls;
    const bool ffm = r.node.HasSpecialHeuristic(SH_FINDFORCEDMATE);
    // The taken piece threatened to win a black piece that is now safe. Under
    // the forced-mate heuristic only the wider kinds, or those that add the
    // captures near the black king (then for pieces near it), weigh it.
    const TSearchContext& ctx = *r.node.m_pContext;
    const bool ffmNarrow = ctx.m_nFFMKind < 5;
    const bool reliefOff = ffm && (ctx.m_bFFMPreliminaryPass != 0 || ctx.m_bFFMCycleTwice != 0 ||
                                   (ctx.m_bFFMAddCapturesNearKing == 0 && ffmNarrow));
    if (!f.m_bShallow && !reliefOff) {
        const uint8_t t = r.node.FindWhitePieceMaterialThreat(r.to);
        if (t < 64 && t != r.from && !(ffm && ffmNarrow && KingDistance(t, r.node.BlackKingSquare()) > 3)) {
            const uint8_t code = c.m_aSquares[t];
            if (IsBlackOfficerCode(f, code) && !IsBlackEnPrise(c, t))
                r.P -= Class(f.m_bInstanceRules ? r.node : c, KindOf(code), f, true);
        }
    }
    const bool heavy = (r.node.m_shSearchFlags & kFlagHeavyPenalties) != 0;
    if (cls == 1) {
        // The taken pawn could have gone on to promote safely.
        const bool advancing = !f.m_bShallow && r.node.CanWhitePawnAdvanceSafely(F(r.to), R(r.to));
        if (RankOf(r.to) == 6) {
            if (light_promotion::HasSafeWhitePromotionFrom(r.node, r.to, !f.m_bInstanceRules)) {
                const uint8_t* k = c.m_aPieceCounts;
                if (k[PC_WQ] + k[PC_WR] == 0) r.S -= 10;
                else if (r.node.m_aPieceCounts[PC_WQ] == 0) r.S -= 6;
            }
        } else {
            if (!heavy && (f.m_bShallow || !advancing)) r.S += 3;
            if (RankOf(r.to) == 5 && !f.m_bShallow && f.m_nNodeFlights == 0 && r.childFlights > 0 &&
                IsPawnChainAtBlackKing(r.node, r.to) && r.node.DoesWhitePieceBearOnBlackKing(F(r.to), R(r.to))) {
                r.P -= 1;
                if (ffm) r.P -= 1;
                if (f.m_nWhiteMaterial < f.m_nBlackMaterial) r.P -= 1;
            }
        }
        if (f.m_nWhiteOfficers == 0) {
            // White's last pawn taken leaves a bare king: never skipped.
            const bool skip = !f.m_bShallow && r.node.m_aPieceCounts[PC_WP] != 1 &&
                              WhiteCanTake(c, r.to, f.m_bInstanceRules);
            const uint8_t lead = f.m_nLeadingPawn;
            if (!skip) {
                if (lead < 64 && RankOf(lead) == RankOf(r.to)) r.P -= 1;
                else r.S -= 1;
            }
        }
        if (advancing)
            r.S -= (IsKingOrPawnMove(r) || !WhiteCanTake(c, r.to, f.m_bInstanceRules)) ? 2 : 1;
    } else if (cls >= 3 && (r.captured == PK_ROOK || r.captured == PK_QUEEN)) {
        if (f.m_bInstanceRules) {
            ScoreHeavyCaptureOfInstance(r, ffm);
        } else if (ffm && r.captured == PK_QUEEN) {
            if (light_promotion::FindSafeWhitePromotion(c, true) == 0) {
                const uint8_t* k = c.m_aPieceCounts;
                r.P -= (k[PC_WP] != 0 || k[PC_WB] + k[PC_WN] > 1) ? 7 : 11;
            }
        } else {
            const uint8_t* k = c.m_aPieceCounts;
            if (k[PC_WQ] + k[PC_WR] == 1) {
                r.S -= ffm ? 6 : 2;
                if (k[PC_WP] == 0 && k[PC_WQ] + k[PC_WR] >= k[PC_WB] + k[PC_WN]) r.P -= 11;
            } else if (k[PC_BQ] + k[PC_BR] != 0) {
                r.S -= 2;
                ScoreBlackAheadAfterPromotion(r);
            }
        }
    }
    // Promotion compensation.
    const bool compensation =
        (r.node.m_shSearchFlags & kFlagStrongBlack) != 0 ||
        ((r.node.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED) || ffm) && f.m_nBlackOfficers >= 4 &&
         r.node.WhiteMaterialValue() < r.node.BlackMaterialValue());
    // The instances with their own rules leave a taken pawn out.
    if (!f.m_bInstanceRules || cls >= 2) {
        int promotes = -1; // not asked
        if (compensation) {
            promotes = light_promotion::FindSafeWhitePromotion(c, !f.m_bInstanceRules) != 0;
            if (!promotes) r.P -= cls;
        }
        if (r.node.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED) && f.m_nWhiteOfficers <= 3 &&
            KingDistance(r.node.BlackKingSquare(), r.to) <= 2) {
            if (promotes < 0) promotes = light_promotion::FindSafeWhitePromotion(c, !f.m_bInstanceRules) != 0;
            if (!promotes) r.P -= 5;
        }
    }
    // A capture White cannot answer on that square, by a king that stays on
    // the edge with room to run.
    const uint8_t* k = c.m_aPieceCounts;
    if (!f.m_bShallow14 && heavy && r.node.BlackKingEdgeDistance() == 0 && c.BlackKingEdgeDistance() == 0 &&
        (k[PC_WQ] + k[PC_WR] == 0 || cls >= 3) && r.childFlights > 2 && !c.CanWhiteReachSquareLegally(F(r.to), R(r.to)))
        r.P -= 3;
}

// ---- Closing in, promotions ----

void ScoreClosingIn(TReply& r) {
    if (r.piece == PK_KING || r.captured) return;
    const uint8_t bk = r.node.BlackKingSquare();
    if (KingDistance(r.to, bk) != 1 || KingDistance(r.from, bk) == 1) return;
    // The instances with their own rules reward the approach when White keeps
    // a safe check, the others when White has none.
    if (r.facts.m_bShallow14 || Material(r.child, 1) < Material(r.child, 0) || r.childFlights < 2 ||
        (r.facts.m_bInstanceRules ? r.child.HasWhiteSafeCheckStatic(255, 0) : !r.child.HasWhiteSafeCheckStatic()))
        r.S += 1;
}

void ScorePromotion(TReply& r) {
    const uint8_t kind = r.move.PromotionKind();
    if (kind == 0) return;
    TChessboard& c = r.child;
    TNodeFacts& f = r.facts;
    r.S -= 2;
    bool attacked = false;
    if (!f.m_bShallow14) {
        attacked = c.IsSquareAttackedByWhite(F(r.to), R(r.to));
        if (attacked && !c.IsSquareAttackedByBlack(F(r.to), R(r.to))) {
            uint8_t out = kNoSquare;
            const bool kingTakes = KingDistance(r.node.WhiteKingSquare(), r.from) == 1 &&
                                   !BlackCoversWithWhiteKingLifted(r.node, r.from);
            const bool pieceTakes = r.node.FindUnpinnedWhiteAttackerExceptKing(F(r.from), R(r.from), &out) != 0;
            if (!kingTakes && !pieceTakes && c.CanWhiteCoverSquare(F(r.to), R(r.to))) r.S += 2;
            if (kind == PK_QUEEN) r.S -= 1;
            // A promotion square White wins is all the instances with their
            // own rules weigh.
            if (f.m_bInstanceRules) return;
        }
    }
    const bool strict = attacked == false || f.m_bShallow14;
    if (kind == PK_QUEEN) {
        r.P -= ((r.node.m_shSearchFlags & kFlagHeavyPenalties) || f.m_nWhiteOfficers < 2) ? 6 : 4;
        if (r.node.m_shPliesLeft > 18) r.S -= 2;
        if (r.node.HasSpecialHeuristic(SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE) && strict) {
            r.P -= 1;
            if (f.m_nWhiteOfficers < 3) r.P -= 2;
        }
        if (r.node.HasSpecialHeuristic(SH_SAVEQUEEN_ROOK)) r.P -= 7;
    } else {
        // The instances with their own rules raise the class by the node's material.
        r.P -= Class(f.m_bInstanceRules ? r.node : c, kind, f, true);
        if (r.node.HasSpecialHeuristic(SH_DONTLETPROMOTEDFIGUREMOVE) && strict) r.S -= 2;
    }
    // A promoting check against a boxed-in king: a short search may settle
    // the node at once (the ordering decides what the code does).
    if (r.checks && r.node.m_shPliesLeft >= 13 && c.CountWhiteKingFlightSquares() <= 2) {
        // Only the instances with the full cut-off test search here.
        if (f.m_bFullCutOff && r.node.m_nRootKind <= 1)
            r.endCode = reply_services::FindShortestMateInRange(c, 2, 2, true);
        r.S -= 2;
    }
}

// ---- Special heuristics ----

// The square is on the watch list: the position's own entries when the
// figures are followed, else the squares the set-up recorded.
bool IsOnWatchList(const TChessboard& n, uint8_t square) {
    const TSearchContext& context = *n.m_pContext;
    const uint8_t count = std::min<uint8_t>(context.m_nWatchedFigureCount, 8);
    const uint8_t* list = context.m_bFollowWatchedFigures ? n.m_aWatchedFigures : context.m_aWatchedFigureSquares;
    for (uint8_t i = 0; i < count; ++i)
        if (list[i] == square) return true;
    return false;
}

// Watched black figures: a reply that frees one of them, or moves it into
// play, helps Black.
void ScoreWatchedFigures(TReply& r) {
    TChessboard& n = r.node;
    TChessboard& c = r.child;
    // The reduced instances keep the rule for a forced-mate node narrowed
    // from a set that watched figures, and move the figure's entry first.
    const bool narrowed = r.facts.m_bWatchedBeforeNarrowing && n.HasSpecialHeuristic(SH_FINDFORCEDMATE);
    if ((!n.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) && !narrowed) || n.m_shPliesLeft < 3 || !n.m_pContext)
        return;
    if (narrowed && !n.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK))
        for (uint8_t& entry : c.m_aWatchedFigures)
            if (entry == r.from) {
                entry = r.to;
                break;
            }
    int value = 0;
    const int v = n.DoesMoveUnblockWatchedFigure(r.from, r.to);
    if (v != 0) {
        const uint8_t promoted = r.move.PromotionKind();
        const int weighted = (promoted == 0 || promoted == PK_QUEEN) ? 2 * v : promoted == PK_ROOK ? v : v / 2;
        value = -weighted;
    }
    if (n.m_shPliesAtRoot - n.m_shPliesLeft < 9) value -= n.TestNonWatchedBlockedFigures(r.from, r.to);
    // The reduced instances move the reply position's entry along with the figure.
    const bool unblocked = r.facts.m_bFullCutOff ? c.IsWatchedFigureUnblocked(r.from, r.to)
                                                 : c.UpdateAndTestWatchedFigures(r.from, r.to);
    value += unblocked ? 1 : 0;
    if (IsOnWatchList(n, r.from) &&
        c.TestBlackFigureActivity(uint32_t(r.move.m_nFrom) | uint32_t(r.move.m_nTo) << 8)) {
        value -= 2;
        if (r.captured && !c.IsSquareAttackedByWhite(F(r.to), R(r.to))) value -= 1;
    }
    if ((n.m_shStateFlags & STF_KEY_SQUARE) && !r.facts.m_bShallow14) {
        // The white king has lost its way to the black king.
        if (c.GetWhiteKingRouteStepToBlackKing() == kNoSquare) r.P -= 4;
        if (c.HasBlackPawnLostProtectionNearKing(3)) r.P += 2;
        if (n.HasSpecialHeuristic(SH_KEYSQUARE) &&
            (r.piece == PK_KING || n.IsWatchedFigureSquare(r.from) ||
             (r.piece == PK_PAWN && KingDistance(r.from, n.BlackKingSquare()) <= 3)))
            r.S -= 6;
    }
    r.watched = value;
    r.P += value;
}

// A white rook takes the new piece on the 1st rank and no black piece but
// the king covers it.
bool IsPromotionSweptByRook(const TChessboard& c, uint8_t to) {
    uint8_t attackers[32], out[32];
    const uint8_t n = c.ListUnpinnedWhiteAttackersExceptKing(F(to), 0, attackers);
    bool rook = false;
    for (uint8_t i = 0; i < n && !rook; ++i) rook = c.m_aSquares[attackers[i] & 0x3F] == WR;
    return rook && c.FindBlackAttackerExceptKing(F(to), R(to), out) == 0;
}

void ScoreSpecialHeuristics(TReply& r) {
    TChessboard& n = r.node;
    TChessboard& c = r.child;
    TNodeFacts& f = r.facts;
    ScoreWatchedFigures(r);
    if (n.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED) && n.HasSpecialHeuristic(SH_DONTLOSEANYFIGURES)) {
        if (r.piece == PK_KING) {
            const int before = f.m_bShallow ? trial_moves::CountBlackKingFlightsKingLifted(n) : f.m_nNodeFlights;
            const int after = f.m_bShallow ? trial_moves::CountBlackKingFlightsKingLifted(c) : r.childFlights;
            if (after > before) r.S -= 2;
            else if (after == before) r.S -= 1;
        } else {
            if (reply_services::DoesBlackPieceHitWhiteOfficer(c, r.to)) r.S -= 2;
            if (reply_services::DoesBlackPieceHitWhiteNearBlackKing(c, r.to)) r.S -= 2;
        }
        if (r.captured && KingDistance(r.to, c.BlackKingSquare()) <= 2) r.P -= 2;
    }
    if (n.HasSpecialHeuristic(SH_SEASNAKE)) {
        if (r.checks) r.P -= 12;
        // The king-region lookup of a step down beside the white king may
        // build the region on the stack slot that holds the reply position.
        if (KingDistance(r.from, n.WhiteKingSquare()) == 1 && r.to + 8 == r.from) {
            const TChessboard saved = c;
            r.P += reply_ordering::SeaSnakeSwingTerm(n, r.from, r.to);
            c = saved;
        } else {
            r.P += reply_ordering::SeaSnakeSwingTerm(n, r.from, r.to);
        }
        if (r.captured && r.captured != PK_PAWN) r.P -= 20;
    }
    // The instances with rules of their own count White's heavy pieces after the reply.
    const uint8_t* heavyCounts = f.m_bInstanceRules ? c.m_aPieceCounts : n.m_aPieceCounts;
    if (n.HasSpecialHeuristic(SH_KEEPKINGWITHINEXTEDGE) && !f.m_bShallow14 &&
        heavyCounts[PC_WQ] + heavyCounts[PC_WR] == 0 && !(n.m_shStateFlags & STF_WRONG_BISHOP)) {
        const int t = c.BlackKingDistanceToCentreNoCapture();
        int q = int(f.m_nCentreDistance) - t;
        if (q > 0 && r.piece != PK_KING) {
            uint8_t white[32], black[32];
            const uint8_t nw = c.ListWhiteAttackersWithXRays(F(r.to), R(r.to), white);
            const uint8_t nb = c.ListBlackAttackersWithXRays(F(r.to), R(r.to), black);
            int whiteUnpinned = 0, blackUnpinned = 0;
            bool onlyKing = true;
            for (int i = 0; i < nw; ++i) whiteUnpinned += white[i] < 64;
            for (int i = 0; i < nb; ++i)
                if (black[i] < 64) {
                    ++blackUnpinned;
                    if (c.m_aSquares[black[i]] != BK) onlyKing = false;
                }
            if (whiteUnpinned > 0 && (blackUnpinned == 0 || (blackUnpinned == 1 && onlyKing && nw >= 2))) {
                TChessboard* slot = &n.m_pContext->m_aBoardStack[c.m_shPliesLeft];
                for (int i = 0; i < nw && q != 0; ++i) {
                    if (white[i] >= 64) continue;
                    *slot = c;
                    slot->m_pParent = &c;
                    const bool promotes = slot->m_aSquares[white[i]] == WP && RankOf(r.to) == 7;
                    TChessMove take = MakeMove(white[i], r.to, promotes ? PK_QUEEN : 0);
                    if (slot->MakeWhiteMove(take) && slot->BlackKingDistanceToCentre() >= f.m_nCentreDistance) q = 0;
                }
            }
        }
        r.P -= (n.m_shSearchFlags & kFlagHeavyPenalties) ? 2 * q : q;
        r.centreScored = q != 0 || f.m_nCentreDistance != 6 || t != 6;
    }
    if (n.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK)) {
        if (r.piece == PK_PAWN && !r.checks && !r.captured) {
            if (int(r.from) - int(r.to) == 16) r.P += 7;
            else if (RankOf(r.to) > 0) r.P += 5;
            else if (IsPromotionSweptByRook(c, r.to)) r.P += 5;
            else {
                r.P -= 1;
                if (r.move.PromotionKind() == PK_QUEEN) r.P -= 1;
            }
        } else if (r.piece != PK_KING && r.piece != PK_PAWN) {
            // The instances with rules of their own look along the line in the node.
            const TChessboard& line = f.m_bInstanceRules ? n : c;
            const uint8_t bk = c.BlackKingSquare();
            if (AreOnFileOrRank(r.to, bk) && line.IsLineBetweenEmpty(r.to, bk)) r.P += 3;
        }
    }
}

void ScoreEdgeKeeping(TReply& r) {
    const TChessboard& n = r.node;
    const bool onEdge = n.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE);
    if (!onEdge && !n.HasSpecialHeuristic(SH_KEEPKINGWITHINEXTEDGE)) return;
    if (KingDistance(r.from, r.child.BlackKingSquare()) != 1) return;
    const int d = EdgeDistance(r.from);
    if (onEdge) {
        if (n.BlackKingEdgeDistance() == 0 && d == 1) r.P -= 1;
    } else if (n.BlackKingEdgeDistance() == 1 && d == 2) {
        r.P -= 1;
    }
}

// ---- Black pawn sets and the pawn race ----

// Black can still fight back: White short of officers, pawns about to queen
// under edge keeping, or enough free black material and room for the king.
// The instances with rules of their own halve White's weight with integer
// division; the common ones compare with the exact half.
bool HasCounterplay(TChessboard& b, bool instanceRules) {
    const uint8_t* c = b.m_aPieceCounts;
    const int white = Officers(b, 0), black = Officers(b, 1);
    if (white == 1) return true;
    if (white == 2) {
        if (c[PC_WQ] + c[PC_WR] == 0) return true;
        if (black - (c[PC_BQ] + c[PC_BR] < 2 ? 1 : 0) >= 3) return true;
    }
    if (b.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && black > 0 && b.CountBlackPawnsNearPromotion(true) >= 3)
        return true;
    if (3 * (c[PC_BB] + c[PC_BN]) + 9 * c[PC_BQ] + 5 * c[PC_BR] < 11) return false;
    const int free = b.CountBlackFreePieceMaterial();
    if (free < 11) return false;
    const int whiteWeight = 3 * (9 * c[PC_WQ] + 5 * c[PC_WR]) + 9 * (c[PC_WB] + c[PC_WN]);
    if (instanceRules ? free < whiteWeight / 2 : 2 * free < whiteWeight) return false;
    return trial_moves::CountBlackKingFlightsKingLifted(b) >= 3;
}

// Counterplay is read only together with a pawn of the sets, so it is
// worked out only when a set holds one (false otherwise).
void ComputePawnSets(TChessboard& node, TNodeFacts& f) {
    f.m_setOne.Clear();
    f.m_setTwo.Clear();
    f.m_bSetsClassified = false;
    f.m_bCounterplay = false;
    if (f.m_bShallow || node.HasSpecialHeuristic(SH_FINDFORCEDMATE)) return;
    const bool classify = !f.m_bShallow14 && f.m_nWhiteOfficers <= 2;
    if (classify) node.ClassifyBlackPawns(f.m_setOne, f.m_aSetOneMarks, f.m_setTwo);
    else node.CollectBlackPawnsByMobility(f.m_setOne, f.m_aSetOneMarks, f.m_setTwo);
    f.m_bSetsClassified = classify;
    if (f.m_setOne.m_nCount == 0 && f.m_setTwo.m_nCount == 0) return;
    f.m_bCounterplay = HasCounterplay(node, f.m_bInstanceRules);
    if (classify && f.m_bCounterplay)
        for (int i = 0; i < f.m_setOne.m_nCount; ++i)
            if (f.m_aSetOneMarks[i] == 1) f.m_aSetOneMarks[i] = 0;
}

// Black has pawns to play with and the pieces to back them.
bool HasPawnPlay(const TNodeFacts& f) {
    return (f.m_setOne.m_nCount > 0 || f.m_setTwo.m_nCount > 0) && f.m_bCounterplay;
}

// Distance, adjacency and escort sums of a pawn set seen from a king square;
// pawns nearer promotion weigh more.
struct TRaceSums {
    int D = 0, A = 0, B = 0;
};
// The instances with their own rules keep each sum in a byte (`byteSums`):
// several heavy pawns far from the king wrap it.
TRaceSums RaceSums(const TSquareList& set, int k, bool byteSums) {
    static constexpr int kWeight[8] = {0, 8, 4, 2, 2, 1, 1, 0};
    TRaceSums t;
    for (int i = 0; i < set.m_nCount; ++i) {
        const int p = set.m_aSquares[i];
        const int w = kWeight[RankOf(p)];
        t.D += (KingDistance(k, p) - 1) * w;
        if (KingDistance(k, p) != 1) continue;
        t.A += w;
        if (RankOf(p) > 0 && KingDistance(k, p - 8) == 1)
            t.B += (RankOf(p) > 1 && KingDistance(k, p - 16) == 1) ? 2 * w : w;
    }
    if (byteSums) {
        t.D = uint8_t(t.D);
        t.A = uint8_t(t.A);
        t.B = uint8_t(t.B);
    }
    return t;
}

void ScorePawnRace(TReply& r) {
    TChessboard& n = r.node;
    const TNodeFacts& f = r.facts;
    if (f.m_bShallow14 || !f.m_bCounterplay) return;
    const uint8_t* c = n.m_aPieceCounts;
    if (f.m_nBlackOfficers > 2 && c[PC_BQ] + c[PC_BR] > 0 && int(n.CountBlackFreeMaterial()) - c[PC_BP] > 10) return;
    const bool bytes = f.m_bInstanceRules;
    const TRaceSums two0 = RaceSums(f.m_setTwo, r.from, bytes), two1 = RaceSums(f.m_setTwo, r.to, bytes);
    r.S += -(two1.B - two0.B) / 2 + (two1.D - two0.D) / 4 - (two1.A - two0.A) / 2;
    if (f.m_setTwo.m_nCount > 1 && r.child.CountListedSquaresNearBlackKing(f.m_setTwo) > 1) r.P -= 2;
    const TRaceSums one0 = RaceSums(f.m_setOne, r.from, bytes), one1 = RaceSums(f.m_setOne, r.to, bytes);
    const bool heavy = c[PC_WQ] + c[PC_WR] > 0;
    r.S += (one1.D - one0.D) / (heavy ? 8 : 16) - (one1.B - one0.B) / (heavy ? 4 : 8) -
           (one1.A - one0.A) / (heavy ? 4 : 8);
}

// A piece move that newly covers the promotion square of a safe 2nd-rank
// pawn which White could take there before.
void ScoreGuardedPromotionSquare(TReply& r, uint8_t q) {
    TChessboard& n = r.node;
    const int8_t pf = F(q);
    const uint8_t promotion = uint8_t(q - 8);
    for (int df : {-1, 1})
        if (pf + df >= 0 && pf + df <= 7 && IsWhitePiece(n.m_aSquares[SquareOf(pf + df, 0)])) return;
    if (n.m_aSquares[promotion] != 0 || r.child.m_aSquares[promotion] != 0) return;
    if (!n.CanWhiteTakeArrivingBlackPiece(pf, 0, q) || n.CanBlackCaptureWithPieceRemoved(pf, 0, q)) return;
    if (r.child.CanBlackCaptureWithPieceRemoved(pf, 0, q)) r.S -= 2;
}

// Held pawns freed by a piece move, the winnable pawns of set one, and a
// piece landing right below a pawn of set one.
void ScorePawnSets(TReply& r) {
    TChessboard& n = r.node;
    TChessboard& c = r.child;
    const TNodeFacts& f = r.facts;
    if (r.piece != PK_KING && !f.m_bShallow14 && f.m_setTwo.m_nCount > 0 && c.HasListedBlackPawnFreeRun(f.m_setTwo) &&
        !c.CanLastMovedPieceBeWon())
        r.S -= 1;
    if (f.m_bSetsClassified) {
        for (int i = 0; i < f.m_setOne.m_nCount; ++i) {
            uint8_t q = f.m_setOne.m_aSquares[i];
            if (q == r.from) {
                if (RankOf(r.to) == 0) continue;
                q = r.to;
            }
            int t = 0;
            if (WhiteCanTake(c, q, f.m_bInstanceRules)) {
                const bool reach = c.CanWhiteReachSquareLegally(F(q), R(q));
                t = (!reach && f.m_bCounterplay) ? 0 : 1 + (reach ? 1 : 0);
            }
            r.S += 2 * (t - f.m_aSetOneMarks[i]);
            if (r.piece != PK_PAWN && RankOf(q) > 0)
                r.S += 2 * ((n.m_aSquares[q - 8] == 0 ? 1 : 0) - (c.m_aSquares[q - 8] == 0 ? 1 : 0));
            // The instances with their own rules count the plies after the reply.
            if (r.piece != PK_PAWN && t == 0 && RankOf(q) == 1 &&
                ((f.m_bInstanceRules ? c : n).m_shPliesLeft > 24 || Material(c, 1) < Material(c, 0)))
                ScoreGuardedPromotionSquare(r, q);
        }
    }
    // The instances with their own rules count the king's moves too, and
    // every reply their dispatch keeps from the pawn rules (a marked pawn's).
    const bool pawnRules = f.m_bInstanceRules ? r.code == BP : r.piece == PK_PAWN;
    if ((r.piece != PK_KING || f.m_bInstanceRules) && !pawnRules && RankOf(r.to) < 7 &&
        f.m_setOne.Contains(uint8_t(r.to + 8)))
        r.S += 1;
}

// A black pawn on (file, rank) stands pinned against the king of `b` along a
// rank or diagonal.
bool IsPawnPinnedSideways(const TChessboard& b, int8_t file, int8_t rank) {
    if (file == 0 || file == 7) return false;
    const uint8_t k = b.BlackKingSquare(), q = SquareOf(file, rank);
    if (FileOf(k) == file || !AreAligned(k, q)) return false;
    return b.IsPinLineToBlackKing(file, rank);
}

bool FewWhiteOfficers(const TChessboard& c) {
    const int officers = Officers(c, 0);
    return officers <= 1 || (officers == 2 && c.m_aPieceCounts[PC_WQ] + c.m_aPieceCounts[PC_WR] == 0);
}

// The neighbourhood and pawn-race rules are skipped under the forced-mate
// heuristic, in shallow nodes, and for a boxed-in king against White's heavy
// pieces.
bool AreKingSurroundingsSkipped(const TReply& r) {
    const TChessboard& n = r.node;
    const uint8_t* cnt = n.m_aPieceCounts;
    return n.HasSpecialHeuristic(SH_FINDFORCEDMATE) || r.facts.m_bShallow ||
           (r.facts.m_nNodeFlights < 2 &&
            (cnt[PC_WQ] > 0 || (cnt[PC_WR] > 0 && cnt[PC_WR] + cnt[PC_WB] + cnt[PC_WN] >= 2)));
}

// The king's new neighbourhood: lone white pieces it now attacks, black
// pawns it now escorts or leaves, and black pieces it leaves en prise.
// `stepAdded` is the edge-weight value already added to S; a lost pawn race
// may take it back.
void ScoreKingNeighbourhood(TReply& r, int& stepAdded) {
    TChessboard& n = r.node;
    TChessboard& c = r.child;
    const TNodeFacts& f = r.facts;
    if (AreKingSurroundingsSkipped(r)) return;
    const uint8_t* cnt = n.m_aPieceCounts;
    const bool setsEmpty = f.m_setOne.m_nCount == 0 && f.m_setTwo.m_nCount == 0;
    const bool whiteHeavy = c.m_aPieceCounts[PC_WQ] + c.m_aPieceCounts[PC_WR] > 0;
    int counterplay = -1; // evaluated on the child when first needed
    const auto childCounterplay = [&] {
        if (counterplay < 0) counterplay = HasCounterplay(c, f.m_bInstanceRules) ? 1 : 0;
        return counterplay == 1;
    };
    const auto promotionLost = [&](int8_t file) {
        return !f.m_bShallow14 && int8_t(c.AnalyseBlackPromotionOnFile(file, 1)) <= 0;
    };
    const auto takeBackStep = [&] {
        if (stepAdded > 0) {
            r.S -= stepAdded;
            stepAdded = 0;
        }
    };
    for (const auto& d : kKingStepsByFile) {
        const int qf = FileOf(r.to) + d[0], qr = RankOf(r.to) + d[1];
        if (IsOnBoard(qf, qr)) {
            const uint8_t q = SquareOf(qf, qr);
            const uint8_t code = n.m_aSquares[q];
            const bool wasNear = KingDistance(q, r.from) <= 1;
            if (IsWhitePiece(code) && !wasNear && !c.IsSquareAttackedByWhite(F(q), R(q)) &&
                (f.m_bShallow14 || !n.CanWhitePieceTakeBlackOfficer(q))) {
                const bool blackHeavy = cnt[PC_BQ] + cnt[PC_BR] > 0;
                if (code == WP && (f.m_nBlackOfficers >= 2 || blackHeavy || !setsEmpty)) {
                    bool pawnAbove = false;
                    for (int s = q + 8; s < 56 && !pawnAbove; s += 8) pawnAbove = n.m_aSquares[s] == WP;
                    if (!n.HasPawnOrKingAheadOnAdjacentFiles(F(q), R(q)) && !pawnAbove &&
                        f.m_nBlackMaterial < f.m_nWhiteMaterial + 9 && !n.CanBlackCaptureWithPieceRemoved(F(q), 7, q))
                        r.P -= 1;
                    else
                        r.S -= 1;
                } else {
                    r.P -= 1;
                }
            } else if (IsBlackPawnKind(code)) {
                const int8_t pf = F(q), pr = R(q);
                const bool inSetOne = f.m_setOne.Contains(q);
                const bool threat = c.IsBlackPawnThreatening(pf, pr) != 0;
                if (inSetOne && !threat) {
                    r.S += whiteHeavy ? 1 : 4;
                } else if (inSetOne) {
                    const bool pinnedNode = IsPawnPinnedSideways(n, pf, pr);
                    const bool pinnedChild = IsPawnPinnedSideways(c, pf, pr);
                    if (pinnedNode && !pinnedChild) {
                        int v = 0;
                        if (KingDistance(r.to, q - 8) == 1) {
                            v = 2;
                            for (int s = q - 8; s >= 0; s -= 8)
                                if (KingDistance(r.to, s) != 1) v = 1;
                        }
                        r.S -= v + 2;
                        if (pr == 1 && promotionLost(pf)) {
                            r.P -= 1;
                            if (FewWhiteOfficers(c)) {
                                r.P -= 1;
                                takeBackStep();
                            }
                        }
                    } else if (!pinnedNode && pr == 1 && !pinnedChild && promotionLost(pf)) {
                        r.P -= 1;
                    }
                } else if (threat) {
                    bool lowerSetOne = false;
                    for (int i = 0; i < f.m_setOne.m_nCount; ++i)
                        lowerSetOne |= RankOf(f.m_setOne.m_aSquares[i]) < pr;
                    r.S -= (whiteHeavy && (!childCounterplay() || lowerSetOne)) ? 1 : 4;
                    if (pr == 1 && promotionLost(pf)) {
                        r.P -= 2;
                        if (FewWhiteOfficers(c)) {
                            r.P -= 1;
                            takeBackStep();
                        }
                    }
                } else if (q == r.to + 8 && n.m_aSquares[r.to] == 0) {
                    if (childCounterplay() && !c.IsKingOrPawnNearFileBelowRank(pf, pr)) r.S += 2;
                } else if (!wasNear && childCounterplay() && !c.IsKingOrPawnNearFileBelowRank(pf, pr)) {
                    const uint8_t b = uint8_t(q - 8);
                    const uint8_t bc = c.m_aSquares[b];
                    if (c.IsSquareAttackedByWhite(pf, pr) &&
                        !c.IsSquareAttackedByBlackExceptKingWithSquareEmptied(pf, pr, r.from)) {
                        r.P -= 1;
                    } else if ((c.IsSquareAttackedByWhite(pf, int8_t(pr - 1)) ||
                                (IsWhitePiece(bc) && bc != WK && bc != WQ)) &&
                               !c.IsSquareAttackedByBlackExceptKingWithSquareEmptied(pf, int8_t(pr - 1), r.from)) {
                        r.S -= 3;
                    }
                }
            }
        }
        // The piece the king leaves behind.
        const int sf = FileOf(r.from) + d[0], sr = RankOf(r.from) + d[1];
        if (!IsOnBoard(sf, sr) || reply_ordering::ValueClassOfKind(r.captured) > 1) continue;
        const uint8_t s = SquareOf(sf, sr);
        const uint8_t code = n.m_aSquares[s];
        const uint8_t kind = KindOf(code);
        if (!IsBlackOfficerCode(f, code) || KingDistance(s, r.to) <= 1) continue;
        uint8_t white[32], black[32];
        const int nw = c.ListWhiteAttackersWithXRays(F(s), R(s), white);
        if (nw == 0) continue;
        const int nb = c.ListBlackAttackersWithXRays(F(s), R(s), black);
        const auto count = f.m_bInstanceRules ? reply_ordering::AdjustedAttackerCount
                                               : reply_ordering::CountActiveAttackers;
        const int w = count(white, nw), b = count(black, nb);
        if (w > b) r.P += Class(n, kind, f, true);
    }
}

// ---- King, pawn and piece moves ----

// The forced-mate search after a king move: few safe checks left for White
// make the move dangerous, many make it harmless.
void ScoreKingMoveUnderForcedMate(TReply& r) {
    TChessboard& n = r.node;
    TChessboard& c = r.child;
    TSearchContext& ctx = *c.m_pContext;
    int base = r.P;
    if (c.CountUndefendedWhitePiecesNextToBlackKing() > 513) --base;
    if (c.m_nWhiteChecker == kNoSquare) {
        TChessMove checks[kMaxMoves];
        uint8_t count = c.GenerateWhiteCheckingMoves(checks);
        if (count) count = c.RemoveIllegalWhiteMoves(checks, count);
        // The safe-check services read White's checks from the context; the
        // caller's list is given back afterwards (ours is about to go).
        TChessMove* const savedList = ctx.m_pCurrentMoveList;
        const uint8_t savedCount = ctx.m_nCurrentMoveCount;
        ctx.m_nCurrentMoveCount = count;
        ctx.m_pCurrentMoveList = checks;
        const uint8_t safeCount = c.CollectSafeWhiteChecks(255, checks);
        if (safeCount == 0 || (safeCount == 1 && n.m_aPieceCounts[PC_WQ] == 0 &&
                               c.CountBlackKingFlightSquaresAfterMove(checks[0]) >= 4)) {
            r.P = base - (c.TestBlackKingShelterBelow() ? 1 : 3);
        } else {
            const bool halved = c.m_aPieceCounts[PC_WQ] + c.m_aPieceCounts[PC_WR] == 0 &&
                                r.childFlights > r.facts.m_nNodeFlights;
            r.P = base + (halved ? safeCount / 2 : safeCount);
            ctx.m_nCurrentMoveCount = safeCount;
            r.P += c.BestWhiteCaptureClass(255, r.facts.m_nPromotableBlackPawn < 64 ? 1 : 0);
        }
        ctx.m_nCurrentMoveCount = savedCount;
        ctx.m_pCurrentMoveList = savedList;
    } else {
        r.P = base + c.CountSafeWhiteChecks(255, 0);
    }
    TChessMove pawnMoves[kMaxMoves];
    if (c.AppendWhiteSixthRankPawnMoves(0, pawnMoves) != 0) r.P += 1;
}

void ScoreKingMove(TReply& r) {
    TChessboard& n = r.node;
    TChessboard& c = r.child;
    TNodeFacts& f = r.facts;
    ++f.m_nKingReplies;
    if (r.centreScored) return;
    if (n.m_shStateFlags & STF_WRONG_BISHOP)
        r.P += reply_ordering::PawnDistanceTerm(c, f.m_nPawnMeasureFile, f.m_nPawnMeasureRank,
                                                f.m_nPawnMeasureDistance);
    const uint8_t k0 = r.from, k1 = r.to;
    if (n.HasSpecialHeuristic(SH_KEEPKINGWITHINEXTEDGE) && !n.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE)) {
        if (EdgeDistance(k0) < EdgeDistance(k1))
            r.S -= g_aEdgeDistance[FileOf(k0)] + g_aEdgeDistance[RankOf(k0)] + 2;
    } else if (n.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && c.BlackKingEdgeDistance() != 0) {
        r.S -= g_aEdgeDistance[FileOf(k0)] + g_aEdgeDistance[RankOf(k0)] + 4;
    }
    if (n.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED) && !f.m_bShallow) {
        if (r.childFlights >= f.m_nNodeFlights || (!r.captured && !r.checks))
            r.S += 2 * (int(f.m_nNodeFlights) - int(r.childFlights));
    }
    const uint8_t* cnt = n.m_aPieceCounts;
    if ((n.m_shSearchFlags & kFlagLonePawn) && cnt[PC_WP] == 1 && cnt[PC_WQ] + cnt[PC_WR] == 0) {
        uint8_t pawn = kNoSquare;
        for (int s = 0; s < 64; ++s)
            if (n.m_aSquares[s] == WP) pawn = uint8_t(s);
        if (pawn < 56) {
            if (r.to == pawn) {
                r.P -= 1;
                if (cnt[PC_WB] + cnt[PC_WN] < 2) r.P -= 2;
            } else {
                const int front = pawn + 8;
                const int dr1 = std::abs(RankOf(k1) - RankOf(front)), df1 = std::abs(FileOf(k1) - FileOf(front));
                const int dr0 = std::abs(RankOf(k0) - RankOf(front)), df0 = std::abs(FileOf(k0) - FileOf(front));
                r.S += std::max(dr1, df1) + df1 + dr1 - (2 * std::max(dr0, df0) + std::min(dr0, df0));
            }
        }
    } else {
        // The edge weight step: towards the edge is good for White.
        const int e1 = c.BlackKingEdgeDistance();
        int step;
        const bool heavy = (n.m_shSearchFlags & kFlagHeavyPenalties) != 0;
        // With pawn play a king that keeps enough room is judged by the pawns.
        // The instances with their own rules count White's officers after the move.
        const int officers = f.m_bInstanceRules ? Officers(c, 0) : f.m_nWhiteOfficers;
        const int room = (KingDistance(c.WhiteKingSquare(), k1) > 3 || officers <= 1) ? 1 : 2;
        if (n.m_shSearchFlags & kFlagLeadingPawn) {
            step = (e1 > 0 ? 1 - e1 : (IsCorner(k1) ? 3 : 1)) - NodeEdgeWeight(n);
        } else if (HasPawnPlay(f) && (f.m_bShallow || room < r.childFlights)) {
            step = 0;
        } else if (heavy) {
            int v = (e1 > 0 ? 1 - e1 : (IsCorner(k1) ? 20 : 12)) - NodeEdgeWeight(n);
            if (v == 0) {
                if (e1 == 0 && cnt[PC_WQ] + cnt[PC_WR] < 2) r.P -= 2;
            } else {
                if (std::abs(v) >= 4) v += v > 0 ? 8 : -8;
                if (v > 0 && reply_ordering::ValueClassOfKind(r.captured) >= 2) v = 0;
            }
            step = v;
        } else {
            step = (e1 > 0 ? 1 - e1 : (IsCorner(k1) ? 8 : 4)) - NodeEdgeWeight(n);
        }
        const bool inner = FileOf(r.to) != 0 && FileOf(r.to) != 7 && r.to >= 9 && r.to <= 54;
        int added = 0;
        if (!(n.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED) && step > 0 && inner)) added = step;
        r.S += added;
        ScoreKingNeighbourhood(r, added);
        // The instances with their own rules skip the race where they skip the neighbourhood.
        if (!(f.m_bInstanceRules && AreKingSurroundingsSkipped(r))) ScorePawnRace(r);
    }
    if (!f.m_bShallow14) {
        if (n.HasSpecialHeuristic(SH_SAVEQUEEN_ROOK) && !c.HasWhiteSafeCheck()) {
            if (n.m_aPieceCounts[PC_BQ] == 0) r.S -= 3;
            else r.P -= 2;
        }
        if (n.HasSpecialHeuristic(SH_FINDFORCEDMATE)) ScoreKingMoveUnderForcedMate(r);
        if (f.m_nNodeFlights > 2 && r.childFlights > 2 && !f.m_bOfficerFork && c.CanWhiteTakeOfficerNextToBlackKing())
            r.S -= 1;
        if (n.m_nRootKind == 2) r.S += (int(r.childFlights) - int(f.m_nNodeFlights)) / -2;
    }
}

// The fork test is worth it only with White's 1st-rank capture squares of
// the queening square empty and White not bound to keep the king at the edge.
bool CanWhiteAnswerPromotionWithFork(const TReply& r, uint8_t queening) {
    const TChessboard& n = r.node;
    const TChessboard& c = r.child;
    if (r.facts.m_bShallow14) return false;
    const int qf = FileOf(queening);
    if ((qf > 0 && IsWhitePiece(c.m_aSquares[queening - 1])) || (qf < 7 && IsWhitePiece(c.m_aSquares[queening + 1])))
        return false;
    // The instances with their own rules count White's officers after the
    // reply (a capture on the 2nd rank may have taken one).
    return (r.facts.m_bInstanceRules ? Officers(c, 0) : r.facts.m_nWhiteOfficers) > 1 ||
           !n.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE);
}

// Saving the queen or rook: a pawn left en prise that draws a guard of its
// queening square away from safety costs White the piece to be saved.
void ScorePawnLeavingQueenUnsaved(TReply& r) {
    TChessboard& n = r.node;
    TChessboard& c = r.child;
    if (!n.HasSpecialHeuristic(SH_SAVEQUEEN_ROOK) || r.facts.m_bShallow14) return;
    const int8_t tf = F(r.to), tr = R(r.to);
    if (!IsBlackEnPrise(c, r.to)) return;
    if (n.IsSquareAttackedByBlack(tf, tr) || c.CanWhiteQueenReachCheckLine(tf, tr)) return;
    uint8_t guards[32];
    const uint8_t count = c.ListBlackAttackersExceptKing(tf, 0, guards);
    for (uint8_t i = 0; i < count && i < 32; ++i) {
        const uint8_t g = guards[i] & 0x3F; // the list marks pinned and x-ray entries
        if (c.IsSquareAttackedByWhite(F(g), R(g))) {
            r.P -= 7;
            return;
        }
    }
}

// The instances with rules of their own ask it only on the 2nd rank with an
// empty queening square, and the other way round: a pawn that stays there
// safely while a guard of its queening square is itself covered.
void ScoreSafePawnBeforeQueening(TReply& r) {
    TChessboard& c = r.child;
    if (!r.node.HasSpecialHeuristic(SH_SAVEQUEEN_ROOK) || r.facts.m_bShallow14) return;
    const int8_t tf = F(r.to), tr = R(r.to);
    if (IsBlackEnPrise(c, r.to)) return;
    if (!c.IsSquareAttackedByBlack(tf, tr) && c.CanWhiteQueenReachCheckLine(tf, tr)) return;
    uint8_t guards[32];
    const uint8_t count = c.ListBlackAttackersExceptKing(tf, 0, guards);
    for (uint8_t i = 0; i < count && i < 32; ++i) {
        const uint8_t g = guards[i] & 0x3F; // the list marks pinned and x-ray entries
        if (c.IsSquareAttackedByBlack(F(g), R(g))) {
            r.P -= 7;
            return;
        }
    }
}

void ScorePawnMove(TReply& r) {
    TChessboard& n = r.node;
    TChessboard& c = r.child;
    TNodeFacts& f = r.facts;
    const int rank = RankOf(r.to);
    const bool heavy = (n.m_shSearchFlags & kFlagHeavyPenalties) != 0;
    const bool doubleStep = std::abs(int(r.to) - int(r.from)) == 16;
    // The instances with their own rules measure the pawn's way by the
    // plies left after the reply.
    const int plies = f.m_bInstanceRules ? c.m_shPliesLeft : n.m_shPliesLeft;
    if (plies / 2 >= rank + 1 && rank > 0) {
        const uint8_t below = uint8_t(r.to - 8);
        const bool pawnPlay = HasPawnPlay(f);
        // A white piece or a black pawn anywhere further down the file stops the pawn.
        bool stopped = false;
        for (int s = below; s >= 0 && !stopped; s -= 8) stopped = IsWhitePiece(c.m_aSquares[s]) || IsBlackPawnKind(c.m_aSquares[s]);
        bool saveStep = true;
        if (!pawnPlay && stopped) {
            if (f.m_nWhiteOfficers + f.m_nBlackOfficers < 3) r.S += 4;
            saveStep = false;
        } else if (heavy) {
            // A pawn of the node's sets already ahead of this one makes the
            // step a lesser loss of time.
            const auto ahead = [&](const TSquareList& set) {
                for (int i = 0; i < set.m_nCount; ++i)
                    if (RankOf(set.m_aSquares[i]) < rank) return true;
                return false;
            };
            if (f.m_bShallow14 || !pawnPlay) r.P -= 1;
            else if (ahead(f.m_setTwo) || ahead(f.m_setOne)) r.S -= 3;
            else r.P -= 1;
            if (doubleStep) r.S -= 1;
            if (rank == 1) {
                r.S -= 2;
                if (!f.m_bShallow14 && n.m_aSquares[below] == 0 && c.IsSquareAttackedByBlack(F(r.to), R(r.to)) &&
                    c.IsSquareAttackedByBlack(F(below), R(below)))
                    r.P -= 4;
            }
        } else {
            r.S -= 1;
            if (rank < 3) r.S -= 1;
            if ((rank != 1 || c.m_aSquares[below] != 0) && !f.m_bShallow14 && c.IsBlackPawnThreatening(F(r.to), R(r.to)))
                r.S -= 1;
            if (rank == 1 && c.m_aSquares[below] == 0) {
                const bool a = c.IsSquareAttackedByWhite(F(r.to), R(r.to));
                if (!(a && !c.IsSquareAttackedByBlack(F(r.to), R(r.to)))) {
                    const bool g = c.IsSquareAttackedByWhiteWithSquareEmptied(F(below), R(below), r.to);
                    if (!g || c.IsSquareAttackedByBlackWithSquareEmptied(F(below), R(below), r.to)) {
                        // A knight fork on the queening square answers the promotion.
                        const int fork = CanWhiteAnswerPromotionWithFork(r, below) ? c.EvaluateWhiteKnightFork(below) : 0;
                        if (fork > 0) {
                            r.P += fork - 1;
                        } else {
                            r.S -= 3;
                            if (c.m_aPieceCounts[PC_BQ] == 0) r.S -= 3;
                            if (a || g) r.S += 1;
                        }
                    }
                }
                if (f.m_bInstanceRules) ScoreSafePawnBeforeQueening(r);
            }
        }
        if (saveStep && !f.m_bInstanceRules) ScorePawnLeavingQueenUnsaved(r);
    }
    const uint8_t bk = n.BlackKingSquare();
    if (KingDistance(r.from, bk) == 1 && KingDistance(r.to, bk) > 1 &&
        !c.IsSquareAttackedByWhite(F(r.from), R(r.from))) {
        if (!f.m_bShallow && Material(c, 1) > Material(c, 0) && f.m_nNodeFlights > 2) {
            r.S -= 1;
        } else {
            r.P -= 1;
            if (!n.HasFlightSquareFrom(int8_t(FileOf(bk)), int8_t(RankOf(bk)))) r.P -= 1;
        }
    }
    // The instances with their own rules give it only in quick mode.
    // A position outside a problem has none of its settings: the quick form.
    const bool quick = !n.m_pProblem || (f.m_bInstanceRules ? n.m_pProblem->m_bSafeMode : n.m_pProblem->m_bHeuristicTrialSearch).load() == 0;
    if (doubleStep && !HasPawnPlay(f) && n.m_nRootKind <= 1 && quick) r.S += 2;
    if ((n.m_shSearchFlags & kFlagLongDiagonal) && FileOf(r.to) == RankOf(r.to)) r.P -= 1;
    // (White's last move: a start position has none)
    if (n.m_pParent && (n.m_pParent->m_aSquares[n.m_move.m_nFrom] & 0x1F) == PK_KING && f.m_nWhiteOfficers > 2 &&
        f.m_nBlackOfficers > 2)
        r.S += 1;
}

void ScoreBishopMove(TReply& r) {
    TChessboard& n = r.node;
    TChessboard& c = r.child;
    bool hanging = false, exposed = false;
    if (!(n.m_shSearchFlags & kFlagHeavyPenalties) && !r.facts.m_bShallow && !r.discovered &&
        c.IsSquareAttackedByWhite(F(r.to), R(r.to)) && !c.IsSquareAttackedByBlack(F(r.to), R(r.to))) {
        exposed = true;
        if (r.watched < 0) {
            r.S += 1;
        } else {
            r.P += 2;
            hanging = true;
        }
    }
    // The instances with their own rules drop the key diagonal for any
    // exposed bishop, not only a hanging one.
    // The key diagonal is a setting of the problem (none outside one).
    if (n.HasSpecialHeuristic(SH_KEYDIAGONAL) && !(r.facts.m_bInstanceRules ? exposed : hanging) && n.m_pProblem &&
        AreSquaresOnSameDiagonal(r.to, n.m_pProblem->m_shKeyDiagonal))
        r.P -= 3;
    if (n.m_shSearchFlags & kFlagBishopCaptures) {
        if (r.captured) {
            r.P -= 2;
        } else if (const uint8_t w = FindWhitePieceOnDiagonals(c, r.to);
                   w != kNoSquare && FindWhitePieceOnDiagonals(n, r.from) == kNoSquare) {
            // New diagonal contact; a blocked white pawn cannot step away.
            r.P -= 1;
            if (n.m_aSquares[w] == WP && w < 56 && n.m_aSquares[w + 8] != 0) r.P -= 2;
        }
    }
    // White knights in a corner: the bishop squares that cover their exits.
    static constexpr uint8_t kCorner[4] = {0, 7, 56, 63};
    static constexpr uint8_t kExits[4][2] = {{3, 24}, {4, 31}, {32, 59}, {60, 39}};
    if (n.m_aPieceCounts[PC_WN] != 0)
        for (int k = 0; k < 4; ++k) {
            if (n.m_aSquares[kCorner[k]] != WN) continue;
            for (uint8_t s : kExits[k]) {
                if (r.to == s) r.P -= 2;
                if (r.from == s) r.P += 2;
            }
        }
    if (!r.facts.m_bShallow14 && Material(n, 0) < Material(n, 1)) r.S += SliderZoneDifference(r) / 2;
}

void ScoreKnightMove(TReply& r) {
    TChessboard& n = r.node;
    TNodeFacts& f = r.facts;
    // The instances with their own rules only read the verdict stage C left:
    // in light nodes that stage does not run, and the cache keeps its
    // pass-start "not en prise".
    const bool enPrise = f.m_bInstanceRules && f.m_bShallow ? f.m_bEnPriseCache : WasEnPrise(r);
    if (reply_ordering::ValueClassOfKind(r.captured) <= 1 && !r.checks && !enPrise) {
        const auto centre = [](int s) { return std::max(CentreDistance(FileOf(s)), CentreDistance(RankOf(s))); };
        r.S += centre(r.to) - centre(r.from);
        if (n.m_shSearchFlags & kFlagHeavyPenalties) {
            const uint8_t bk = n.BlackKingSquare();
            r.S += (KingDistance(r.to, bk) - KingDistance(r.from, bk)) / 2;
        }
        if (!f.m_bShallow14 && r.child.CanLastMovedPieceBeWon() && r.child.CanWhitePlayToSquare(r.to, 0)) r.S += 1;
    }
    if (f.m_nWhiteOfficers <= 2 && f.m_nBlackOfficers > 1) {
        for (uint64_t jumps = attack_tables::kKnightZone[r.to]; jumps != 0; jumps &= jumps - 1) {
            const uint8_t code = n.m_aSquares[std::countr_zero(jumps)];
            if (code == WB || code == WR || code == WQ) r.S -= 1;
        }
    }
    // A knight White can win is searched later, unless White's only officer
    // is itself lost while Black is not behind in material. The unanswerable
    // check test would need a white piece checking the black king, which no
    // white piece does after a black reply, so the lost-officer test is asked.
    TChessboard& c = r.child;
    if (!f.m_bShallow14 && f.m_nNodeFlights >= 3 && c.IsLastMovedPieceWinnable() &&
        !(Material(c, 1) >= Material(c, 0) &&
          (f.m_bInstanceRules ? c.IsWhitePieceLostWithoutCompensation(c.FindSingleWhiteOfficer())
                              : c.IsWhitePieceLost(c.FindSingleWhiteOfficer()))))
        r.S += 1 + (c.CanLastMovedPieceBeWon() ? 1 : 0);
}

// The slider's squares near the white king before (from, node) minus after
// (to, child), and near the black king too when White has more than two
// line pieces; the node's counts are cached per pass.
int SliderZoneDifference(TReply& r) {
    TNodeFacts& f = r.facts;
    if (f.m_aWhiteZone[r.from] == kNoSquare)
        f.m_aWhiteZone[r.from] = TChessboard::ListSliderSquaresNearKing(r.node, r.node.WhiteKingSquare(), r.from);
    int d = int(f.m_aWhiteZone[r.from]) - TChessboard::ListSliderSquaresNearKing(r.child, r.child.WhiteKingSquare(), r.to);
    const uint8_t* k = r.node.m_aPieceCounts;
    if (k[PC_WB] + k[PC_WR] + k[PC_WQ] > 2) {
        if (f.m_aBlackZone[r.from] == kNoSquare)
            f.m_aBlackZone[r.from] = TChessboard::ListSliderSquaresNearKing(r.node, r.node.BlackKingSquare(), r.from);
        d += int(f.m_aBlackZone[r.from]) - TChessboard::ListSliderSquaresNearKing(r.child, r.child.BlackKingSquare(), r.to);
    }
    return d;
}

// The node's counts from the mover's square, shared by the replies of one piece.
int NodeLineFree(TReply& r) {
    uint8_t& cached = r.facts.m_aNodeLineFree[r.from];
    if (cached == 0xFF) cached = CountFreeLineSquares(r.node, r.from);
    return cached;
}
int NodeDiagonalFree(TReply& r) {
    uint8_t& cached = r.facts.m_aNodeDiagonalFree[r.from];
    if (cached == 0xFF) cached = CountFreeDiagonalSquares(r.node, r.from);
    return cached;
}

void ScoreRookLines(TReply& r) {
    TChessboard& n = r.node;
    if (n.m_shSearchFlags & kFlagHeavyPenalties) {
        const uint8_t bk = n.BlackKingSquare();
        r.P += Sign(std::min(KingDistance(r.to, bk), 3) - std::min(KingDistance(r.from, bk), 3));
        return;
    }
    // The key line is a setting of the problem (none outside one).
    if (n.HasSpecialHeuristic(SH_KEYLINE) && n.m_pProblem && FileOf(r.to) == n.m_pProblem->m_nHeuristicParamByte) {
        r.P -= 3;
        return;
    }
    r.S -= (CountFreeLineSquares(r.child, r.to) - NodeLineFree(r)) / 4;
    const uint8_t wk = n.WhiteKingSquare();
    const auto onKingLine = [wk](uint8_t s) { return FileOf(s) == FileOf(wk) || RankOf(s) == RankOf(wk) ? 1 : 0; };
    r.S += onKingLine(r.from) - onKingLine(r.to);
    if (reply_services::DoesLineHitUndefendedWhiteMinor(r.child, r.to)) r.S -= 1;
    if (r.child.m_aPieceCounts[PC_BQ] != 0) r.S += SliderZoneDifference(r);
}

void ScoreRookMove(TReply& r) {
    TChessboard& c = r.child;
    TNodeFacts& f = r.facts;
    const int bm = Material(c, 1), wm = Material(c, 0);
    const bool heavyTaken = r.captured == PK_ROOK || r.captured == PK_QUEEN;
    bool safe = f.m_bShallow || r.discovered || (heavyTaken && bm >= wm + 5);
    if (!safe && r.captured && r.captured != PK_PAWN) {
        const uint8_t sq = c.TestLastBlackMoveSquareInParent();
        if (sq < 64 && c.m_aSquares[sq] >= WB) {
            safe = true;
        } else {
            int b = 0;
            const uint8_t wk = c.WhiteKingSquare();
            if (!f.m_bShallow14 && KingDistance(r.to, wk) == 1 && !c.IsSquareAttackedByBlackExceptKing(F(r.to), R(r.to)) &&
                !c.IsSquareCoveredByWhitePiece(F(r.to), R(r.to)) && c.TestSquareAfterHypotheticalMove(r.to, wk, r.to))
                b = 2;
            safe = bm - 5 + b >= wm && Officers(c, 1) >= 3;
        }
    }
    if (!safe) {
        uint8_t white[32], black[32];
        const uint8_t nw = c.ListWhiteAttackersWithXRays(F(r.to), R(r.to), white);
        if (nw != 0) {
            const uint8_t q = f.m_nPromotableBlackPawn;
            bool lines = false;
            if (r.captured && r.checks && q < 64 && nw == 1 && (white[0] & 63) == c.WhiteKingSquare() &&
                c.CanBlackPawnPromoteByCapture(q))
                lines = true;
            if (!lines) {
                const uint8_t nb = c.ListBlackAttackersWithXRays(F(r.to), R(r.to), black);
                if (nb < nw) {
                    r.P += (heavyTaken && bm >= wm && bm > 14) ? 2 : 3;
                    if (r.checks) r.P += r.node.m_shPliesLeft > 11 ? 3 : 2;
                    return;
                }
                const uint8_t cheapest = c.FindCheapestListedPiece(nw, white);
                const uint8_t kind = cheapest < 64 ? KindOf(c.m_aSquares[cheapest]) : 0;
                if (kind == PK_PAWN) {
                    r.P += 3;
                    return;
                }
                if (kind == PK_BISHOP || kind == PK_KNIGHT) {
                    if (!r.captured) r.S += 2;
                    // A capture beside the king comes earlier, unless it lands below a
                    // pawn of set one (the instances with rules of their own do not ask).
                    else if (KingDistance(r.to, r.node.BlackKingSquare()) == 1 &&
                             (f.m_bInstanceRules || RankOf(r.to) == 7 || !f.m_setOne.Contains(uint8_t(r.to + 8))))
                        r.S -= 1;
                    if (r.node.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) && r.node.IsWatchedFigureSquare(r.from))
                        r.P += 1;
                    return;
                }
            }
        }
    }
    ScoreRookLines(r);
}

// The queen is lost on her new square; true when the lost-queen rule scored.
// The instances with their own rules let a queen that took a piece stand
// when Black is far ahead: a pawn that can take back, a lone taker Black
// answers, or a clear lead in officers.
bool QueenCaptureCountsSafe(TReply& r, int bm, int wm) {
    TChessboard& c = r.child;
    if (r.captured == 0 || r.captured == PK_PAWN) return false;
    if (r.captured == PK_QUEEN) return wm < bm - 9;
    if (wm < bm - 9) {
        const int tf = FileOf(r.to), tr = RankOf(r.to);
        bool pawnRetakes = false;
        if (c.m_aPieceCounts[PC_BP] != 0 && tr < 6)
            for (int df : {-1, 1}) {
                if (tf + df < 0 || tf + df > 7) continue;
                const uint8_t p = SquareOf(tf + df, tr + 1);
                pawnRetakes |= IsBlackPawnKind(c.m_aSquares[p]) && !c.DoesBlackMoveBreakPin(p, r.to);
            }
        if (!pawnRetakes) {
            uint8_t list[32];
            if (c.ListWhiteAttackersWithXRays(F(r.to), R(r.to), list) == 1 &&
                c.IsSquareAttackedByBlackWithSquareEmptied(F(r.to), R(r.to), list[0] & 63))
                return true;
        }
    }
    return bm - 9 >= wm + 5 && Officers(c, 1) >= 3 && Officers(c, 0) <= 1;
}

bool ScoreQueenLoss(TReply& r) {
    TChessboard& c = r.child;
    if (r.facts.m_bShallow) return false;
    uint8_t white[32];
    const uint8_t a = c.ListUnpinnedWhiteAttackers(F(r.to), R(r.to), white);
    if (a == 0) return false;
    const int bm = Material(c, 1), wm = Material(c, 0);
    // A queen that took an officer while Black is far ahead counts as safe.
    if (r.facts.m_bInstanceRules) {
        if (QueenCaptureCountsSafe(r, bm, wm)) return false;
    } else if (wm < bm - 9 && r.captured != 0 && r.captured != PK_PAWN) {
        if (r.captured == PK_QUEEN) return false;
        const bool oneTakerCovered = a == 1 && c.IsSquareAttackedByBlackWithSquareEmptied(F(r.to), R(r.to), white[0] & 63);
        const int tf = FileOf(r.to), tr = RankOf(r.to);
        const bool pawnCover = tr < 6 && ((tf > 0 && IsBlackPawnKind(c.m_aSquares[SquareOf(tf - 1, tr + 1)])) ||
                                          (tf < 7 && IsBlackPawnKind(c.m_aSquares[SquareOf(tf + 1, tr + 1)])));
        const bool farAhead = (tr >= 6 || pawnCover) && Officers(c, 1) >= 3 && Officers(c, 0) <= 1 && bm - 9 >= wm + 5;
        if (oneTakerCovered || farAhead) return false;
    }
    uint8_t black[32];
    const bool cheaper = c.IsAnyListedPieceCheaperThan(a, white, 8);
    bool lostByCount;
    if (r.facts.m_bInstanceRules) {
        // Black's takers that are neither pinned nor behind another piece;
        // a lone king beside the queen cannot take a defended one.
        const uint8_t listed = c.ListBlackAttackersWithXRays(F(r.to), R(r.to), black);
        int d = 0;
        for (uint8_t i = 0; i < listed; ++i) d += black[i] < 64 ? 1 : 0;
        lostByCount = d == 0 || (d == 1 && a > 1 && KingDistance(r.node.BlackKingSquare(), r.to) == 1);
    } else {
        const uint8_t d = c.ListUnpinnedBlackAttackers(F(r.to), R(r.to), black);
        lostByCount = d == 0 ||
                      (d == 1 && a > 1 && c.m_aSquares[black[0] & 63] == BK && KingDistance(c.WhiteKingSquare(), r.to) == 1);
    }
    if (!lostByCount && !cheaper) return false;
    const uint8_t* k = c.m_aPieceCounts;
    if (r.node.m_nRootKind == 2 && c.DidLastMoveTakeMatingMaterial() && k[PC_BR] + k[PC_BQ] > 1 && Officers(c, 1) > 2)
        r.S += 6;
    else if (r.captured == PK_QUEEN)
        r.P += r.node.HasSpecialHeuristic(SH_FINDFORCEDMATE) ? 1 : 4;
    else
        r.P += 5;
    if ((r.facts.m_bInstanceRules ? lostByCount : !cheaper) && r.checks) {
        if (r.node.m_shSearchFlags & kFlagHeavyPenalties) r.P += 4;
        else r.S += 6;
    }
    return true;
}

// A quiet queen move scored by the squares she commands before and after.
void ScoreQueenMobility(TReply& r) {
    if (r.captured) return;
    const int m0 = NodeDiagonalFree(r) + NodeLineFree(r);
    const int m1 = CountFreeDiagonalSquares(r.child, r.to) + CountFreeLineSquares(r.child, r.to);
    const int k = (m1 - m0) / (m0 < 4 ? 4 : 6);
    if (k != 0) {
        if (m1 < 11 || m0 < 11) r.P -= k;
        else r.S -= k;
    } else if (m0 < 5 && 2 * m0 < m1) {
        r.P -= 1;
    }
    r.S += SliderZoneDifference(r);
}

void ScoreQueenMove(TReply& r) {
    if (!ScoreQueenLoss(r)) ScoreQueenMobility(r);
}

// ---- Promotable white pawn, lone white queen ----

void ScorePromotableWhitePawn(TReply& r) {
    TChessboard& c = r.child;
    TNodeFacts& f = r.facts;
    if (!f.m_bHasPromotableWhitePawn) {
        if (f.m_bShallow) return;
        const bool safe = light_promotion::FindSafeWhitePromotion(c, !f.m_bInstanceRules) != 0;
        // The instances with rules of their own count White's queens after the reply.
        const uint8_t queens = (f.m_bInstanceRules ? c : r.node).m_aPieceCounts[PC_WQ];
        if (safe) r.P += queens == 0 ? 2 : 1;
        if (safe && f.m_bInstanceRules) return;
        // A checker White can win costs Black the tempo that would stop the
        // pawn; the instances look past the check.
        if (!f.m_bShallow14 && c.m_nWhiteChecker == r.to && c.CanLastMovedPieceBeWon() &&
            c.CanWhitePlayToSquare(r.to, 0) &&
            (f.m_bInstanceRules ? light_promotion::FindSafeWhitePromotionPastCheck(c) : safe))
            r.P += 1;
        return;
    }
    if (light_promotion::FindSafeWhitePromotion(c, !f.m_bInstanceRules) != 0) return;
    const uint8_t w = f.m_nPromotableWhitePawn, checker = c.m_nWhiteChecker;
    // The promotion is still held when White answers the check and a pawn
    // then goes through; only the common rules let a second pawn back the
    // capture of the checker.
    if (r.to != w && c.m_aSquares[w + 8] == 0 && !light_promotion::IsPromotionPinned(c, w, uint8_t(w + 8)) &&
        checker < 64 && c.CanWhitePlayToSquare(checker, 0) &&
        light_promotion::FindSafeWhitePromotionPastCheck(c, light_promotion::TBacking::OnlyWhenTaken,
                                                          !f.m_bInstanceRules))
        return;
    // A lone guard of the promotion square that White can reach does not stop it.
    uint8_t guards[64];
    const int8_t file = F(w);
    const uint8_t n = KingDistance(c.WhiteKingSquare(), uint8_t(w + 8)) == 1
                          ? c.ListPinnedBlackGuardsOfPromotionSquare(file, guards, w)
                          : c.ListBlackGuardsOfPromotionSquare(file, guards, w);
    if (n == 1 && c.CanWhitePlayToSquare(guards[0] & 0x3F, 0)) return;
    r.P -= ((r.node.m_shSearchFlags & kFlagHeavyPenalties) || f.m_nWhiteOfficers < 2) ? 6 : 4;
    if (r.node.m_shPliesLeft > 18) r.S -= 2;
    if (r.node.HasSpecialHeuristic(SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE)) {
        r.P -= 1;
        if (f.m_nWhiteOfficers < 3) r.P -= 2;
    }
    if (r.node.HasSpecialHeuristic(SH_SAVEQUEEN_ROOK)) r.P -= 7;
    r.P -= 1;
    if (c.m_aPieceCounts[PC_WQ] == 0) r.P -= 1;
}

// A pawn makes up for the trapped queen. The instances with rules of their
// own ask the reply position's own test; the common ones take White to move
// with their sixth-rank rule and the backed capture of a checker.
bool HasQueenCompensation(TChessboard& c, bool instanceRules) {
    if (instanceRules) return c.CanWhiteReplaceQueen();
    return forced_promotion::CanWhiteToMoveForcePromotion(c, light_promotion::FindSafeWhitePromotion(c, true) != 0,
                                                          forced_promotion::kFullOrderingRule);
}

// The white queen on `q` takes the piece on `to` without leaving a pin line
// and without being taken back.
bool CanQueenTake(TChessboard& c, uint8_t q, uint8_t to) {
    const uint8_t wk = c.WhiteKingSquare();
    if (c.IsPinLineToWhiteKing(F(q), R(q)) && !(AreAligned(to, wk) && LineStep(q, wk) == LineStep(to, wk) &&
                                                  LineStep(to, wk) != 0))
        return false;
    return !c.CanBlackCaptureWithPieceRemoved(F(to), R(to), q);
}

// In the node Black could already take the queen; while Black is in check
// from elsewhere only the king can. Out of check the instances with their
// own rules ask White's cover of her square with the black king in place.
bool WasQueenExposed(TChessboard& n, uint8_t q, bool instanceRules) {
    const uint8_t bk = n.BlackKingSquare();
    if (n.m_nBlackChecker == kNoSquare || n.m_nBlackChecker == q) {
        if (!instanceRules) return BlackCanTake(n, q);
        if (KingDistance(bk, q) == 1 && !n.IsSquareAttackedByWhite(F(q), R(q))) return true;
        uint8_t out = kNoSquare;
        return n.FindUnpinnedBlackAttackerExceptKing(F(q), R(q), &out) != 0;
    }
    return KingDistance(bk, q) == 1 && !n.IsSquareAttackedByWhiteWithSquareEmptied(F(q), R(q), bk);
}

// A rook's move that kept to the queen's file or rank, or a bishop's that
// kept to the diagonal from its destination to the queen.
bool SameQueenLine(uint8_t piece, uint8_t from, uint8_t to, uint8_t q) {
    if (piece == PK_ROOK)
        return (FileOf(from) == FileOf(q) && FileOf(to) == FileOf(q)) ||
               (RankOf(from) == RankOf(q) && RankOf(to) == RankOf(q));
    const int moveSign = (FileOf(from) - FileOf(to)) * (RankOf(from) - RankOf(to));
    const int queenSign = (RankOf(q) - RankOf(to)) * (FileOf(q) - FileOf(to));
    return (moveSign > 0) == (queenSign > 0);
}

void ScoreLoneWhiteQueen(TReply& r) {
    TChessboard& c = r.child;
    const TNodeFacts& f = r.facts;
    // The instances with their own rules go by the queen count alone: a reply
    // that took one of two queens leaves a lone queen.
    if (c.m_aPieceCounts[PC_WQ] != 1 || (r.captured == PK_QUEEN && !f.m_bInstanceRules)) return;
    const uint8_t q = WhiteQueenSquare(c);
    if (q >= 64) return; // no white queen
    const bool heavy = (r.node.m_shSearchFlags & kFlagHeavyPenalties) != 0;
    const uint8_t* k = c.m_aPieceCounts;
    const bool fewHelpers = k[PC_WR] == 0 && k[PC_WB] + k[PC_WN] <= 1;
    // The instances with their own rules dispatch by the moved piece's code:
    // a blocked-marked pawn (0xA2) goes to the opened-line rule with the king
    // and the queen. The others go by its kind: a marked pawn attacks as a pawn.
    const uint8_t mover = f.m_bInstanceRules ? r.code : uint8_t(BLACK | r.piece);
    const bool slider = mover == BR || mover == BB;
    bool attacks = false;
    switch (mover) {
    case BR: attacks = AreOnFileOrRank(r.to, q) && c.IsLineBetweenEmpty(r.to, q); break;
    case BB: attacks = AreOnDiagonal(r.to, q) && c.IsLineBetweenEmpty(r.to, q); break;
    case BN: {
        const int df = std::abs(FileOf(r.to) - FileOf(q)), dr = std::abs(RankOf(r.to) - RankOf(q));
        attacks = (df == 1 && dr == 2) || (df == 2 && dr == 1);
        break;
    }
    case BP: attacks = RankOf(r.to) == RankOf(q) + 1 && std::abs(FileOf(r.to) - FileOf(q)) == 1; break;
    default: break;
    }
    if (attacks) {
        // A pin against the black king only holds the piece when the capture
        // leaves the pin line.
        const uint8_t bk = c.BlackKingSquare();
        const bool onPinLine = AreAligned(r.to, bk) && AreAligned(q, bk) && LineStep(q, bk) == LineStep(r.to, bk);
        attacks = onPinLine || !c.IsPinLineToBlackKing(F(r.to), R(r.to));
    }
    if (attacks) {
        const bool exposed = WasQueenExposed(r.node, q, f.m_bInstanceRules);
        bool applied = true, trapTest = true;
        if (slider && f.m_bShallow) {
            // The instances with their own rules call the attack old whenever
            // the move ran along the line to the queen.
            const bool already = f.m_bInstanceRules ? SameQueenLine(r.piece, r.from, r.to, q)
                                                    : AreAligned(r.from, q) && LineStep(r.from, q) == LineStep(r.to, q) &&
                                                          r.node.IsLineBetweenEmpty(r.from, q);
            const bool between = r.captured && IsSquareBetween(r.to, r.from, q);
            if (!already || between) r.S -= heavy ? 4 : 2;
            else if (r.captured) r.S -= heavy ? 2 : 1;
            else applied = false; // an old attack without a capture costs nothing, nor does its check
        } else if (slider) {
            if (CanQueenTake(c, q, r.to) || c.FindCheapestWhiteCapturer(F(r.to), R(r.to), q) != kNoSquare)
                applied = false;
            else if (!exposed) r.S -= heavy ? 4 : 2;
            else if (r.captured) r.S -= heavy ? 2 : 1;
            else applied = false;
        } else {
            // The instances let only the king take a knight that uncovered a check.
            const bool onlyKing = f.m_bInstanceRules && c.m_nWhiteChecker != kNoSquare && c.m_nWhiteChecker != r.to;
            const bool knightTaken = onlyKing ? KingDistance(c.WhiteKingSquare(), r.to) == 1 &&
                                                    !BlackCoversWithWhiteKingLifted(c, r.to)
                                              : WhiteCanTake(c, r.to);
            if (!f.m_bShallow && (r.piece == PK_PAWN ? CanQueenTake(c, q, r.to) : knightTaken))
                applied = false;
            else if (!exposed) {
                if (heavy) r.P -= 1;
                else r.S -= 2;
            } else {
                trapTest = false;
            }
        }
        if (applied && trapTest && !f.m_bShallow && fewHelpers && !c.CanWhiteQueenEscapeFromSquare(q) &&
            !HasQueenCompensation(c, f.m_bInstanceRules))
            r.P -= 7;
        // A check on top of the attack.
        if (applied && r.checks) {
            bool penalty;
            if (r.piece == PK_KNIGHT) {
                penalty = f.m_bShallow || !c.CanWhitePieceMove(q);
                if (penalty) r.P -= 3;
            } else if (f.m_bShallow) {
                penalty = true;
                r.P -= 2;
            } else {
                uint8_t out = kNoSquare;
                const bool defended = (KingDistance(c.BlackKingSquare(), r.to) == 1 &&
                                       !c.IsSquareAttackedByWhite(F(r.to), R(r.to))) ||
                                      c.FindUnpinnedBlackAttackerExceptKing(F(r.to), R(r.to), &out) != 0;
                const bool kingTakes = KingDistance(c.WhiteKingSquare(), r.to) == 1 && !defended;
                // The instances also ask whether a pin holds the queen.
                const bool queenTakes =
                    c.m_nWhiteChecker == r.to && (f.m_bInstanceRules ? CanQueenTake(c, q, r.to)
                                                                     : !c.CanBlackCaptureWithPieceRemoved(F(r.to), R(r.to), q));
                penalty = !kingTakes && !queenTakes && !c.CanWhitePieceMove(q);
                if (penalty) r.P -= 2;
            }
            if (penalty && Officers(c, 0) <= 2) r.P -= 1;
        }
    }
    // The reply opened a line onto her.
    if (AreAligned(r.from, q) && c.IsLineBetweenEmpty(r.from, q) &&
        c.TestLineOpenedByLastMove(F(q), R(q)) < 0x80 && fewHelpers &&
        !c.CanWhiteQueenEscapeFromSquare(q) && !HasQueenCompensation(c, f.m_bInstanceRules))
        r.P -= 7;
}

// White's leading pawn: a reply that leaves its path freer for White is
// searched later, one that takes it earlier.
void ScoreLeadingWhitePawn(TReply& r) {
    const TNodeFacts& f = r.facts;
    const uint8_t l = f.m_nLeadingPawn;
    if (l >= 56) return;
    // Without officers White's leading pawn is watched only by the common instances.
    if (f.m_bInstanceRules && !(r.node.m_shSearchFlags & kFlagLeadingPawn)) return;
    TChessboard& c = r.child;
    if (c.m_aSquares[l] != WP) {
        if (r.node.m_aPieceCounts[PC_WP] == 1) r.P -= 10;
        else if (RankOf(l) == 6 && !(r.from == l + 8 && c.IsSquareAttackedByWhite(F(l), R(l)))) r.P -= 5;
        return;
    }
    const uint8_t front = uint8_t(l + 8);
    int m = 0;
    if (r.piece == PK_KING || r.piece == PK_KNIGHT) m = KingDistance(r.to, front) - KingDistance(r.from, front);
    const int a = c.IsSquareAttackedByBlack(F(l), R(l)) ? 1 : 0;
    c.m_aSquares[l] = 0;
    bool cover = c.IsSquareAttackedByBlackExceptKing(F(front), R(front));
    c.m_aSquares[l] = WP;
    if (!cover && KingDistance(c.BlackKingSquare(), front) <= 1 &&
        ((f.m_bLeadingFrontAttacked && r.piece != PK_KING) || c.m_nWhiteChecker != kNoSquare ||
         !c.DoesWhiteKingEscortPawn(F(l), R(l)) || (!f.m_bShallow && c.HasBlackSafeCheck())))
        cover = true;
    m += 4 * (2 * (int(f.m_bLeadingFrontAttacked) - int(cover)) + int(f.m_bLeadingPawnAttacked) - a);
    bool counts = m >= 0;
    if (!counts) {
        uint8_t list[32];
        const uint8_t n = c.ListWhiteAttackersWithXRays(F(r.to), R(r.to), list);
        uint8_t out[32];
        counts = n == 0 || (n == 1 && c.FindBlackAttacker(F(r.to), R(r.to), out) != 0 &&
                             KingDistance(c.WhiteKingSquare(), r.to) == 1);
    }
    if (counts) r.S += m;
}

// Black pieces White may now win: the threats of the winnable list, or a
// worse one on a line the reply opened.
void ScoreCaptureThreats(TReply& r) {
    const TNodeFacts& f = r.facts;
    if (r.node.m_shPliesLeft <= 33 || f.m_bShallow) return;
    TChessboard& c = r.child;
    const int h = c.EvaluateCaptureThreats(f.m_nWinnableCount, f.m_aWinnableSquares, f.m_aWinnableGains,
                                           f.m_nPromotableBlackPawn < 64 ? 1 : 0);
    r.P += h;
    if (h >= 5) return;
    uint8_t targets[32], attackers[32];
    const uint8_t n = c.CollectLinesOpenedByLastMove(targets, attackers);
    const uint8_t wk = c.WhiteKingSquare();
    // The largest value of the examined squares, not bounded below by 0;
    // the instances with their own rules start from 0.
    int u = 0;
    bool examined = f.m_bInstanceRules;
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t s = targets[i];
        bool listed = false;
        for (uint8_t j = 0; j < f.m_nWinnableCount && !listed; ++j) listed = f.m_aWinnableSquares[j] == s;
        if (listed || !IsBlackPiece(c.m_aSquares[s])) continue;
        // The instances with their own rules look for heavy pieces before the reply.
        const int cls = Class(f.m_bInstanceRules ? r.node : c, KindOf(c.m_aSquares[s]), f, true);
        int v = 0;
        if (!r.checks) {
            v = c.IsSquareAttackedByBlack(F(s), R(s)) ? cls - 2 : cls;
        } else if (KingDistance(wk, s) == 1) {
            uint8_t out[32];
            if (c.FindBlackAttackerWithSquareEmptied(F(s), R(s), out, wk) != 0) continue;
            v = cls;
        } else {
            continue;
        }
        u = examined ? std::max(u, v) : v;
        examined = true;
    }
    if (u == 0) return;
    // The instances with their own rules add a line that does not outweigh
    // a negative threat value to it instead of putting it in its place.
    if (f.m_bInstanceRules && h < 0 && u <= -h) r.P += u;
    else if (h < 0 || h < u) r.P += u - h;
}

void ScoreLoneBlackOfficer(TReply& r) {
    TNodeFacts& f = r.facts;
    if (f.m_nLoneOfficerTakeKind != 2) {
        ScoreCaptureThreats(r);
        return;
    }
    TChessboard& c = r.child;
    const uint8_t q = r.from == f.m_nLoneOfficer ? r.to : f.m_nLoneOfficer;
    const uint8_t code = c.m_aSquares[q];
    if (!IsBlackPiece(code)) return;
    const int officerClass = Class(c, KindOf(code), f, true);
    uint8_t list[32], black[32];
    const uint8_t attackers = c.ListUnpinnedWhiteAttackersWithXRaysExceptKing(F(q), R(q), list);
    if (attackers > 0) {
        const uint8_t cheapest = c.FindCheapestListedPiece(attackers, list);
        if (cheapest < 64 && c.m_aSquares[cheapest] != WP && c.ListUnpinnedBlackAttackers(F(q), R(q), black) != 0)
            // The instances with their own rules raise the taker's class
            // without looking at a promoting pawn.
            r.P -= std::min(officerClass, Class(c, KindOf(c.m_aSquares[cheapest]), f, !f.m_bInstanceRules));
    } else {
        uint8_t out = kNoSquare;
        if (!(KingDistance(c.WhiteKingSquare(), q) == 1 && c.FindBlackAttacker(F(q), R(q), &out) == 0))
            r.P -= officerClass;
    }
}

// White pieces next to the black king that Black can win: the more valuable
// and the harder to shield, the more the reply threatens.
void ScoreClosingRules(TReply& r) {
    if (r.facts.m_bShallow14) return;
    TChessboard& c = r.child;
    TChessboard& n = r.node;
    const bool ffm = n.HasSpecialHeuristic(SH_FINDFORCEDMATE);
    if (ffm) {
        // White left without a move, a mate in one, or no forced-mate
        // candidate at all after the reply.
        TChessMove moves[kMaxMoves];
        if (!c.CanWhiteMove()) r.P -= 1;
        if (n.m_shPliesLeft > 15) {
            if (c.HasMateInOne())
                r.P += 6;
            else if (!c.HasWhiteMateThreatMove() &&
                     c.GenerateFFMCandidatesByLevel(moves, c.IsKnightCheckCycleRepetition(8) ? 1 : 0) == 0)
                r.P -= 3;
        }
    }
    if (c.MostValuableLosableWhitePieceNearKing() != 0) {
        const uint8_t v = c.MostValuableLosableWhitePieceNearKingBySlider();
        if (v == 0) r.S -= 2;
        else r.P -= v == 1 ? 1 : 2;
    }
    // A piece that White can neither check around nor reach.
    if (ffm && n.m_shPliesLeft > 19 && n.m_pContext->m_nFFMKind < 3 && r.piece != PK_KING &&
        !c.HasWhiteSafeCheckEx(255, 0) && !c.CanWhiteReachSquareLegally(F(r.to), R(r.to)))
        r.S -= 14;
}

// Black's forced material gain is the likeliest refutation: search it early.
void ScoreMaterialGainMove(TReply& r) {
    for (uint16_t i = 0; i < r.facts.m_nGainMoves; ++i) {
        if (IsSameMove(r.facts.m_aGainMoves[i], r.move)) {
            r.P -= 5;
            return;
        }
    }
}

void ScoreDefenceRoot(TReply& r) {
    if (r.node.m_nRootKind != 2) return;
    const uint8_t* k = r.child.m_aPieceCounts;
    if ((r.captured == PK_ROOK || r.captured == PK_QUEEN) && k[PC_WQ] + k[PC_WR] == 0) r.P -= 2;
    if (r.checks) {
        // The instances with their own rules count the men before the reply.
        // Square by square: the count table leaves a marked pawn (0xA2) out.
        const int men = CountMen(r.facts.m_bInstanceRules ? r.node : r.child);
        if (men >= 8) {
            TChessboard& c = r.child;
            // The check itself decides here, not the piece rules' reading of it.
            const bool takes = c.m_nWhiteChecker != r.to
                                   ? KingDistance(c.WhiteKingSquare(), r.to) == 1 &&
                                         !BlackCoversWithWhiteKingLifted(c, r.to)
                                   : WhiteCanTake(c, r.to);
            if (!takes) r.S -= 6;
        }
    }
    // A pawn reply: the plain pawn's code (130) in the instances with their
    // own rules, either kind in the others.
    const bool pawnMove = r.facts.m_bInstanceRules ? r.code == BP : r.piece == PK_PAWN;
    if (r.facts.m_bLoneHeavyEnPrise && pawnMove && RankOf(r.to) <= 1 && r.captured != PK_ROOK &&
        r.captured != PK_QUEEN)
        r.P += 1;
}

} // namespace

void ComputeNodeFacts(TChessboard& node, TNodeFacts& facts) {
    facts.m_nWhiteOfficers = Officers(node, 0);
    facts.m_nBlackOfficers = Officers(node, 1);
    facts.m_nWhiteMaterial = Material(node, 0);
    facts.m_nBlackMaterial = Material(node, 1);
    facts.m_nCentreDistance = 0;
    if (node.HasSpecialHeuristic(SH_KEEPKINGWITHINEXTEDGE) && !facts.m_bShallow14)
        facts.m_nCentreDistance = node.BlackKingDistanceToCentre();
    facts.m_nPromotableBlackPawn = facts.m_bShallow ? kNoSquare : FindPromotableBlackPawn(node, facts);
    facts.m_nNodeFlights = facts.m_bShallow ? 0 : trial_moves::CountBlackKingFlightsKingLifted(node);
    facts.m_nMaxChildFlights = 0;
    ComputeLoneOfficer(node, facts);
    ComputeMaterialGainMove(node, facts);
    facts.m_nWinnableOfficer = !(facts.m_bInstanceRules && facts.m_bShallow14) && facts.m_nBlackOfficers >= 2 &&
                                       facts.m_nPromotableBlackPawn >= 64 && facts.m_nNodeFlights >= 4
                                   ? node.FindWinnableBlackOfficer()
                                   : kNoSquare;
    facts.m_bStrongBlack = (node.m_shSearchFlags & kFlagStrongBlack) != 0 ||
                           facts.m_nBlackMaterial >= 2 * facts.m_nWhiteMaterial - 2;
    facts.m_bBlackSafeCheck = !facts.m_bShallow && node.HasBlackSafeCheck();
    facts.m_bLoneHeavyEnPrise = node.m_nRootKind == 2 && node.IsLoneWhiteHeavyPieceEnPrise();
    facts.m_bOfficerFork = !facts.m_bShallow14 && node.CanWhiteTakeOfficerNextToBlackKing();
    ComputePawnSets(node, facts);
    facts.m_nWinnableCount =
        node.m_shPliesLeft > 33 ? node.ListWinnableBlackPieces(facts.m_aWinnableSquares, facts.m_aWinnableGains) : 0;
}

void StartPass(TChessboard& node, TNodeFacts& facts) {
    facts.m_nPromotableWhitePawn = light_promotion::FindSafeWhitePromotion(node, !facts.m_bInstanceRules);
    facts.m_bHasPromotableWhitePawn = facts.m_nPromotableWhitePawn != 0;
    facts.m_nKingReplies = 0;
    facts.m_nEnPriseCacheFrom = kNoSquare;
    facts.m_bEnPriseCache = false;
    std::memset(facts.m_aWhiteZone, kNoSquare, sizeof facts.m_aWhiteZone);
    std::memset(facts.m_aBlackZone, kNoSquare, sizeof facts.m_aBlackZone);
    std::memset(facts.m_aNodeLineFree, 0xFF, sizeof facts.m_aNodeLineFree);
    std::memset(facts.m_aNodeDiagonalFree, 0xFF, sizeof facts.m_aNodeDiagonalFree);
    std::memset(facts.m_aReleasesPin, 0xFF, sizeof facts.m_aReleasesPin);
    facts.m_nDiagonalFigure = reply_ordering::FindDiagonalFigure(node);
    if (node.m_shStateFlags & STF_WRONG_BISHOP) {
        // The instances with their own rules measure against the last pawn.
        const reply_ordering::TPawnDistanceMeasure m =
            reply_ordering::MeasurePawnDistance(node, facts.m_bInstanceRules);
        facts.m_nPawnMeasureFile = m.m_nFile;
        facts.m_nPawnMeasureRank = m.m_nRank;
        facts.m_nPawnMeasureDistance = m.m_nDistance;
    }
    facts.m_nLeadingPawn = kNoSquare;
    facts.m_bLeadingPawnAttacked = facts.m_bLeadingFrontAttacked = false;
    if ((node.m_shSearchFlags & kFlagLeadingPawn) || facts.m_nWhiteOfficers == 0) {
        const uint8_t l = node.FindLeadingWhitePawn();
        if (l < 56) {
            facts.m_nLeadingPawn = l;
            facts.m_bLeadingPawnAttacked = node.IsSquareAttackedByBlack(F(l), R(l));
            facts.m_bLeadingFrontAttacked = node.IsSquareAttackedByBlack(F(l), int8_t(R(l) + 1));
        }
    }
}

int ScoreReply(TChessboard& node, TChessboard& child, const TChessMove& reply, uint8_t childFlights,
               TNodeFacts& facts, int& endCode, int start) {
    const uint8_t moving = node.m_aSquares[reply.m_nFrom];
    const uint8_t taken = node.m_aSquares[reply.m_nTo];
    TReply r{node,
             child,
             reply,
             facts,
             reply.m_nFrom,
             reply.m_nTo,
             KindOf(moving),
             moving,
             uint8_t(IsWhitePiece(taken) ? KindOf(taken) : 0),
             child.m_nWhiteChecker != kNoSquare,
             child.m_nWhiteChecker != kNoSquare && child.m_nWhiteChecker != reply.m_nTo,
             childFlights};
    r.P = r.S = start;

    // The rules' first tests, made here, spare most replies the calls.
    const bool slider = r.piece == PK_ROOK || r.piece == PK_BISHOP || r.piece == PK_QUEEN;
    ScoreCorneredWhiteKing(r);
    if (facts.m_nPromotableBlackPawn < 64 && r.from != facts.m_nPromotableBlackPawn) ScorePromotableBlackPawn(r);
    if (IsBlackOfficerCode(facts, moving)) ScoreMovedOfficer(r);
    ScoreChecksAndQuietReplies(r);
    if (slider || (facts.m_bInstanceRules && reply.PromotionKind() != 0)) ScorePins(r);
    ScorePromotionSquareUnmasked(r);
    if (node.m_nSpecialHeuristics != 0) ScoreSpecialHeuristics(r);
    r.P += reply_ordering::DiagonalFigureTerm(node, facts.m_nDiagonalFigure, r.from, r.to, r.captured);
    if (r.captured) ScoreCapture(r);
    ScoreClosingIn(r);
    if (reply.PromotionKind() != 0) ScorePromotion(r);
    // A short mate found for a promoting check ends the ordering at once:
    // the rules after it would only spend time on a reply no one scores.
    if (r.endCode != 0 && facts.m_bInstanceRules && facts.m_bFullCutOff) {
        endCode = r.endCode;
        return ClampScore(r.P, r.S);
    }
    switch (r.piece) {
    case PK_KING: ScoreKingMove(r); break;
    case PK_PAWN:
        // The instances with their own rules send only the plain pawn (130)
        // to the pawn rules; a marked pawn's reply gets the piece rules'.
        if (!facts.m_bInstanceRules || moving == BP) ScorePawnMove(r);
        break;
    case PK_BISHOP: ScoreBishopMove(r); break;
    case PK_KNIGHT: ScoreKnightMove(r); break;
    case PK_ROOK: ScoreRookMove(r); break;
    case PK_QUEEN: ScoreQueenMove(r); break;
    default: break;
    }
    if (facts.m_setOne.m_nCount != 0 || facts.m_setTwo.m_nCount != 0 || facts.m_bSetsClassified)
        ScorePawnSets(r);
    ScoreLoneWhiteQueen(r);
    ScoreLeadingWhitePawn(r);
    ScorePromotableWhitePawn(r);
    ScoreEdgeKeeping(r);
    ScoreLoneBlackOfficer(r);
    if (!facts.m_bShallow14) ScoreClosingRules(r);
    ScoreMaterialGainMove(r);
    ScoreDefenceRoot(r);
    endCode = r.endCode;
    return ClampScore(r.P, r.S);
}

} // namespace reply_scoring

bool TChessboard::CanWhiteReplaceQueen() {
    // White to move: a safe promotion now, else in check an unstoppable pawn,
    // else a 6th-rank pawn forced through.
    if (IsWhiteToMove())
        return forced_promotion::CanWhiteToMoveForcePromotion(
            *this, light_promotion::FindSafeWhitePromotion(*this) != 0, forced_promotion::kQueenCompensationRule);
    // Black to move: some answer is played and every one leaves White a
    // forced promotion.
    return CanWhiteForcePromotion();
}
