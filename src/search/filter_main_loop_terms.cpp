// Capture, material and common terms of a move in the main scoring loop.
// Lower scores are searched first: a bonus is a negative term.
#include <algorithm>
#include <cstdlib>

#include "board/piece_scans.h"
#include "search/filter_main_loop.h"
#include "search/filter_piece_terms_shared.h"
#include "search/light_promotion_tests.h"
#include "search/search_context.h"

namespace main_loop {

namespace {

// Adds up the ordering scores of one move: a weighted score and a fine score in which lower means
// searched earlier. ScoreCaptureTerms must run first, because it resets both scores and fills the
// capture value, Black's best immediate reply and the risk flag that ScoreMaterialAndCommonTerms
// then reads. ScoreCheckerCaptureTerm is called from within the latter. The terms compare the node
// before the move with the child after it, and several lift a piece off a board for a test and
// must put it back.
void AddWeighted(TMainLoopMove& m, int v) { m.nWeightedScore = int8_t(uint8_t(int(m.nWeightedScore) + v)); }
// The fine score is an unsigned byte that wraps, so a bonus of -2 on 0 is stored as 254. Later
// additions still come out right modulo 256, but a reader must convert the byte to signed to see
// the bonus.
void AddFine(TMainLoopMove& m, int v) { m.nFineScore = uint8_t(int(m.nFineScore) + v); }

uint8_t Kind(uint8_t code) { return code & 0x1F; }
bool IsSquare(uint8_t s) { return s < 64; }
int Manhattan(int a, int b) { return std::abs(FileOf(a) - FileOf(b)) + std::abs(RankOf(a) - RankOf(b)); }
// Counts queens, rooks, bishops and knights; the king and pawns are left out, so 0 can still mean
// a side with pawns.
uint8_t BlackOfficers(const TChessboard& b) {
    return uint8_t(b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BB] +
                   b.m_aPieceCounts[PC_BN]);
}
uint8_t WhiteOfficers(const TChessboard& b) {
    return uint8_t(b.m_aPieceCounts[PC_WQ] + b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WB] +
                   b.m_aPieceCounts[PC_WN]);
}

// The king is lifted so that it does not block lines running through its own square to the squares
// behind it. The board is changed during the call and restored before returning, and the king's
// square must be a real board index.
uint8_t CountFlightsNearBlackKing(TChessboard& b) {
    const uint8_t king = b.BlackKingSquare();
    b.m_aSquares[king] = 0;
    const uint8_t n = b.CountBlackKingFlightSquares();
    b.m_aSquares[king] = BK;
    return n;
}

bool CanBlackTakeOnSquare(TChessboard& b, uint8_t s) { return b.CanBlackTakeOnSquare(int8_t(FileOf(s)), int8_t(RankOf(s))); }

// The ray from `from` to `to` along a file or rank holds only empty squares between.
bool IsOpenLineBetween(const TChessboard& b, uint8_t from, uint8_t to) {
    // Equal squares are refused here, so a piece never counts as having an open line to itself.
    if (!AreOnFileOrRank(from, to) || from == to) return false;
    return b.IsLineBetweenEmpty(from, to);
}

} // namespace

// Taking a checking rook or queen that stood next to the black king: the
// term asks whether White still guards the checker's square once the
// capturing piece has left its own.
void ScoreCheckerCaptureTerm(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    const uint8_t from = m.pMove->m_nFrom & 63, to = m.pMove->m_nTo & 63;
    const uint8_t k = node.BlackKingSquare();
    // Both kNoSquare and 64 are turned away because neither names one square to capture on. The
    // rest demands that the move lands exactly on the checker, that the checker is no knight, and
    // that the square touches the black king.
    if (node.m_nWhiteChecker == kNoSquare || node.m_nWhiteChecker == 64 || !(f.nWhiteCheckerPiece & 0x08) ||
        Kind(f.nWhiteCheckerPiece) == PK_KNIGHT || m.nToFile != f.nWhiteCheckerFile ||
        m.nToRank != f.nWhiteCheckerRank || KingDistance(to, k) >= 2)
        return;
    if (node.IsSquareAttackedByWhiteWithSquareEmptied(int8_t(m.nToFile), int8_t(m.nToRank), from)) {
        // Example: a checker on the edge (0) beside a king one step inside (1) adds -1, a small
        // bonus; the reverse adds +1.
        const int checkerEdge = std::min(EdgeDistance(m.nToFile), EdgeDistance(m.nToRank));
        const int kingEdge = std::min(EdgeDistance(FileOf(k)), EdgeDistance(RankOf(k)));
        AddFine(m, checkerEdge - kingEdge);
    } else {
        // Without such a guard the checker's whole value goes into the weighted score as a bonus,
        // not just a difference of edge distances.
        AddWeighted(m, -int(PieceValue(f.nWhiteCheckerPiece)));
    }
}

EMainLoopStage ScoreCaptureTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    TChessboard& c = *m.pChild;
    const TChessMove move = *m.pMove;
    const uint8_t from = move.m_nFrom & 63, to = move.m_nTo & 63;
    const uint16_t plies = node.m_shPliesLeft;
    const uint8_t piece = Kind(m.nPiece);

    // The distance is measured only with 17 or more plies left; 255 stands for "not measured".
    m.nKingWalkAfter = plies >= 17 ? c.GetWhiteKingApproachDistance() : 255;
    m.nBishopZoneDistanceAfter = 255;
    if (plies >= 17 && f.nLoneQueenMode != 0 && IsSquare(f.nBlackMinorSquare) &&
        node.m_aSquares[f.nBlackMinorSquare] == BB && to != f.nBlackMinorSquare)
        m.nBishopZoneDistanceAfter = c.GetBlackBishopDistanceToKingZone(f.nBlackMinorSquare, WhiteQueenSquare(c));
    m.nCaptureValue = 0;
    // This is computed before the early return for quiet moves, since the material term needs it
    // for them too.
    m.nBlackImmediateCapture = c.EvaluateBlackImmediateCapture(1);
    m.bCaptureRisk = false;
    m.nQueenPromotionFlag = move.PromotionKind() == PK_QUEEN ? -1 : 0;
    // A queen promotion starts the fine score at -1, stored as 255. This assignment and the next
    // overwrite the scores, so terms added earlier would be lost.
    m.nFineScore = uint8_t(m.nQueenPromotionFlag);
    m.nWeightedScore = 0;
    const uint8_t target = node.m_aSquares[to];
    m.nCapturedPiece = IsBlackPiece(target) ? target : 0;
    // Quiet moves stop here with capture value 0 and no capture risk, which are the defaults the
    // material term relies on.
    if (!m.nCapturedPiece) return MLS_GO_ON;

    const uint8_t L = m.nBlackImmediateCapture;
    int V = PieceValue(target);
    // When Black has no immediate gain and White has at most one pawn or officer in total, the
    // capture counts threefold: a value of 3 becomes 9.
    if (L == 0 && node.m_aPieceCounts[PC_WP] + WhiteOfficers(node) <= 1) V *= 3;
    const bool pawnTaken = Kind(target) == PK_PAWN;

    if (!pawnTaken) {
        // Removing the promotion defender earns the bonus unless the black king stands next to the
        // square and no other white piece covers it.
        if (to == f.nPromotionDefenderSquare &&
            (KingDistance(to, node.BlackKingSquare()) != 1 || node.IsSquareDefendedByOtherWhitePiece(to, from)))
            m.nWeightedScore = -3;
        if (!f.bPromotionDecisive && (c.HasWhitePromotionThreat() || c.DoesEveryReplyAllowWhiteGain())) AddWeighted(m, -2);
        if (f.nLoneQueenMode != 0) {
            // An officer that takes the lone minor piece where Black can take back forfeits the
            // bonus below.
            const bool minorTaken = to == f.nBlackMinorSquare && piece != PK_PAWN && piece != PK_KING &&
                                    CanBlackTakeOnSquare(c, to);
            if (!minorTaken) {
                // The queen is looked up on the child, after the move. If some other piece moved
                // and left her capturable, the bonus is withheld; a move by the queen herself is
                // not tested here.
                const uint8_t queen = WhiteQueenSquare(c);
                const bool queenHit = m.nPiece != WQ && IsSquare(queen) && CanBlackTakeOnSquare(c, queen);
                if (!queenHit) AddFine(m, -2);
            }
        }
        if (f.nMainPromotingPawnSquare != 0 && move.PromotionKind() == 0 && c.DoesPromotionSurviveEveryReply())
            AddWeighted(m, -2);
        // The captured piece is itself an officer, so a count of 1 before the move means Black's
        // last officer has just gone.
        if (BlackOfficers(node) == 1) AddFine(m, -2);
    } else {
        // The pawn stands one rank above its stop square, so a stop square of 20 gives a pawn on
        // 28. The value -1 matches no destination.
        const int runawayPawn = IsSquare(f.nRunawayPawnStopSquare) ? f.nRunawayPawnStopSquare + 8 : -1;
        // A pawn capture is a risk only while White has a queen and the pawn stands on the lower
        // four ranks. The flag also steers the capture balance into the fine score later instead
        // of the weighted one.
        m.bCaptureRisk = node.m_aPieceCounts[PC_WQ] != 0 && to < 32 &&
                         (f.bPromotionDecisive || f.bPromotionAtStake ||
                          (f.nLoneQueenMode != 0 && int(to) != runawayPawn && f.nRegionWidthBefore == 1 &&
                           f.nKingWalkBefore <= 5 && c.GetBlackKingRegionWidth() >= 2));
        if (f.blockingBlackPawns.Contains(to) && !m.bCaptureRisk) {
            if (f.nLoneQueenMode != 0 && IsSquare(f.nBlackMinorSquare) && f.bWhiteCheckCapture) {
                AddFine(m, -2);
            } else {
                m.nWeightedScore = -2;
                // A blocking pawn on the a- or h-file can earn 3 instead of 2. These are
                // assignments, which is harmless only because nothing has been added to the
                // weighted score yet in this branch.
                if ((FileOf(to) == 0 || FileOf(to) == 7) && !f.bPromotionDecisive && !f.bWhiteCheckCapture &&
                    f.nLoneQueenMode != 0 && (f.nBlackMinorSquare == 0 || m.nBishopZoneDistanceAfter == 255))
                    m.nWeightedScore = -3;
            }
        }
        if (m.bCaptureRisk) AddFine(m, 1);
        if (piece != PK_PAWN) {
            bool run = node.CanBlackPawnRunUnopposed(int8_t(m.nToFile), int8_t(m.nToRank));
            if (run) {
                // The officer test plays on the child's slot.
                const TChessboard saved = c;
                // The test overwrites the child, so the copy has to be put back before the child
                // is used again below.
                run = !node.CanWhiteWinLastBlackOfficer(move);
                c = saved;
            }
            if (run) {
                // The captured pawn could have run through, so it counts for more. A value of 1
                // becomes 2, then 3 on rank index 2 or lower, and 5 if the further conditions
                // hold.
                ++V;
                if (m.nToRank <= 2) {
                    ++V;
                    if (WhiteOfficers(node) != 0 && L == 0 && !c.IsSquareAttackedByBlack(int8_t(m.nToFile), int8_t(m.nToRank)) &&
                        c.CanBlackReachSquareLegally(int8_t(m.nToFile), int8_t(m.nToRank)))
                        V += 2;
                }
            }
            if ((node.m_nMoveRestriction & MR_MODE) != 0) AddFine(m, -10);
        } else if (m.nToRank >= 1 && (node.CanBlackPawnRunUnopposed(int8_t(m.nToFile), int8_t(m.nToRank - 1)) ||
                                      node.CanBlackPawnRunUnopposed(int8_t(m.nFromFile), int8_t(m.nToRank - 1)))) {
            // For a pawn taking a pawn, the run is tested one rank below the landing square on
            // both the old and the new file. The rank check in the condition keeps that rank from
            // going below 0.
            V += m.nToRank < 3 ? 2 : 1;
            if (!IsBlackPawnKind(node.m_aSquares[SquareOf(m.nFromFile, m.nToRank)]) && f.bPawnEndingPromotion) AddWeighted(m, -4);
        }
    }

    if (f.bPromotionNow) {
        if (BlackOfficers(c) == 0 && c.HasWhitePromotionThreat() &&
            !(pawnTaken && (to >= 16 || node.IsSquareAttackedByWhite(int8_t(m.nToFile), int8_t(m.nToRank)))))
            AddWeighted(m, -6);
    } else if (f.nLoneQueenMode != 0 && !f.bPromotionDecisive && plies >= 17 && c.DoesEveryReplyAllowWhiteGain()) {
        AddFine(m, -6);
    }
    // The child must have fewer trapped white pieces than the node. A pawn or king move qualifies
    // at once, while an officer must also not be capturable on its new square.
    if (f.nTrappedWhitePieces != 0 && c.CountTrappedWhitePieces(nullptr) < f.nTrappedWhitePieces &&
        (piece == PK_PAWN || piece == PK_KING || !CanBlackTakeOnSquare(c, to)))
        AddWeighted(m, -3);
    // Captures of a blocking pawn are excluded because the pawn branch above has its own terms for
    // them.
    if (!f.blockingBlackPawns.Contains(to) && c.DoesMoveFreeWhitePawnPath()) AddWeighted(m, -3);
    // The cap keeps a large value from wrapping in the byte, where 260 would turn into 4.
    m.nCaptureValue = uint8_t(V > 255 ? 255 : V);
    return MLS_GO_ON;
}

EMainLoopStage ScoreMaterialAndCommonTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    TChessboard& c = *m.pChild;
    const TChessMove move = *m.pMove;
    const uint8_t from = move.m_nFrom & 63, to = move.m_nTo & 63;
    const uint8_t piece = Kind(m.nPiece);
    const bool heavyMover = (m.nPiece & 0x08) != 0 && piece != PK_KNIGHT;
    const int L = m.nBlackImmediateCapture;
    int V = m.nCaptureValue;

    // Material term.
    if (L >= 2 && V != 0) {
        // When Black's reply wins at least as much, the capture shrinks to 1: with L = 5 and V = 3
        // the balance becomes 4. With an immediate promotion, V = 3 grows to 5 instead and the
        // balance is 0, while V = 2 stays as it is.
        if (V <= L && !(f.bPromotionNow && V >= 2)) V = 1;
        else if (V >= 3 && f.bPromotionNow) V += 2;
    }
    if (BlackOfficers(c) == 0 && c.m_aPieceCounts[PC_BP] == 0) {
        const int heavy = c.m_aPieceCounts[PC_WR] + c.m_aPieceCounts[PC_WQ] - (heavyMover ? 1 : 0);
        const int minor = c.m_aPieceCounts[PC_WB] + c.m_aPieceCounts[PC_WN] - (heavyMover ? 0 : 1);
        bool wins = heavy != 0;
        if (!wins) wins = minor > 1 && node.m_aPieceCounts[PC_WB] != (piece == PK_BISHOP ? 1 : 0);
        if (!wins) wins = node.CanWhitePawnOfNodePromote(c);
        // Against a bare king, a winning remainder fixes the balance at -1 whatever Black can
        // take: L = 5 gives V = 6.
        if (wins) V = L + 1;
    }
    m.nCaptureValue = uint8_t(V < 0 ? 0 : V > 255 ? 255 : V);
    // A positive balance means that Black gains more than White, which sorts the move later. L = 3
    // and V = 5 give -2.
    m.nCaptureBalance = int8_t(L - V);
    if (m.bCaptureRisk) AddFine(m, m.nCaptureBalance);
    else AddWeighted(m, m.nCaptureBalance);

    // Fork of the promotion defender and a blocking pawn.
    if (IsSquare(f.nPromotionDefenderSquare) && f.nPromotionDefenderSquare != to &&
        c.DoesPieceAttackSquare(f.nPromotionDefenderSquare, to)) {
        // The moved piece already attacks the defender, so one blocking pawn under attack
        // completes the fork. The loop stops there, so further pawns do not add to the bonus.
        for (int i = 0; i < f.blockingBlackPawns.m_nCount; ++i) {
            const uint8_t s = f.blockingBlackPawns.m_aSquares[i];
            if (s != to && c.DoesPieceAttackSquare(s, to)) {
                AddFine(m, -7);
                break;
            }
        }
    }

    const uint8_t blackKing = c.BlackKingSquare();
    if (c.m_nBlackChecker != kNoSquare) {
        const uint8_t hp = f.nHeavyPieceEnPriseSquare;
        // A check gains time for the threatened heavy piece, so its value is credited. If the
        // black king stands beside it, White must also guard it; the king's square is emptied for
        // that test so that the king does not shield it.
        if (f.nHeavyPieceEnPriseValue != 0 && IsSquare(hp) &&
            (KingDistance(hp, blackKing) != 1 ||
             c.IsSquareAttackedByWhiteWithSquareEmptied(int8_t(FileOf(hp)), int8_t(RankOf(hp)), blackKing)))
            AddWeighted(m, -int(f.nHeavyPieceEnPriseValue));
        if (L < 2) {
            uint8_t squares[64], gains[64];
            // With the king lifted, the list is made as if the king neither defended its pieces
            // nor blocked lines. It must be back before the calls in the loop.
            c.m_aSquares[blackKing] = 0;
            const uint8_t n = c.ListWinnableBlackPieces(squares, gains);
            c.m_aSquares[blackKing] = BK;
            int best = 0;
            uint8_t bestSquare = 255;
            for (int i = 0; i < n; ++i) {
                const uint8_t s = squares[i] & 63;
                const int value = PieceValue(node.m_aSquares[s]);
                // Only the most valuable target counts, so pieces not above the current best are
                // dropped before the costlier tests.
                if (value <= best || c.IsWatchedFigureStillOnSquare(s)) continue;
                const int8_t sf = int8_t(FileOf(s)), sr = int8_t(RankOf(s));
                // On a quiet move, a piece that the mover already attacked from its old square,
                // and that no black piece guarded, is no new gain. It is skipped if the king also
                // has an inner flight.
                if (!m.nCapturedPiece && node.DoesPieceAttackSquare(s, from) &&
                    !node.IsSquareAttackedByBlackWithSquareEmptied(sf, sr, from) && c.HasBlackKingInnerFlight())
                    continue;
                if (c.CanBlackSavePieceOnSquare(s)) continue;
                best = value;
                bestSquare = s;
            }
            if (IsSquare(bestSquare)) {
                const int8_t bf = int8_t(FileOf(bestSquare)), br = int8_t(RankOf(bestSquare));
                // A newly created win goes into the weighted score, one that existed before the
                // move into the fine score at double size: a target worth 3 gives -3 or -6.
                if (m.nCapturedPiece || !node.DoesPieceAttackSquare(bestSquare, from) ||
                    node.IsSquareAttackedByBlackWithSquareEmptied(bf, br, from))
                    AddWeighted(m, -best);
                else
                    AddFine(m, -2 * best);
            }
        }
        if (f.bRescored) AddWeighted(m, -3);
    } else {
        const uint8_t s = c.FindWinnableWhitePiece();
        // A loss on the destination square is not counted in this term; 255 means that no winnable
        // white piece was found.
        const int a = (s == 255 || s == to) ? 0 : PieceValue(c.m_aSquares[s]);
        // Only the change matters: a piece worth 5 rescued gives -5, and one still hanging gives
        // 0.
        AddWeighted(m, a - int(f.nHeavyPieceEnPriseValue));
        // A promotion that shields the piece en prise against its one attacker.
        const uint8_t hp = f.nHeavyPieceEnPriseSquare;
        uint8_t attackers[64];
        if (move.PromotionKind() != 0 && f.nHeavyPieceEnPriseValue >= 2 && IsSquare(hp) && BlackOfficers(c) == 1 &&
            c.ListUnpinnedBlackAttackers(int8_t(FileOf(hp)), int8_t(RankOf(hp)), attackers) == 1) {
            const uint8_t attacker = attackers[0] & 63;
            // The attacker's square is treated as empty because the attacker leaves it when it
            // captures; the promoted piece may cover the threatened piece through that square.
            if (node.m_aSquares[attacker] >= 132 && c.DoesPieceAttackSquareWithSquareEmptied(hp, to, attacker)) {
                uint8_t takers[64];
                const uint8_t n = c.ListUnpinnedBlackAttackersExceptKing(int8_t(m.nToFile), int8_t(m.nToRank), takers);
                // Any count other than 1 leaves 255 here, and the condition below indexes the
                // board with it only when the count is exactly 1.
                const uint8_t taker = n == 1 ? uint8_t(takers[0] & 63) : 255;
                // The promoted piece must be untouchable, or have a single taker whose capture
                // White can answer. The credit is capped at the loss charged above: a loss of 5
                // and a promoted piece worth 9 give -5.
                if (n == 0 || (n == 1 && node.m_aSquares[taker] >= 132 &&
                               c.IsSquareAttackedByWhiteWithSquareEmptied(int8_t(m.nToFile), int8_t(m.nToRank), taker)))
                    AddWeighted(m, -std::min<int>(PieceValue(c.m_aSquares[to]), a));
            }
        }
    }

    if (f.bQueenApproachMode && f.blockingBlackPawns.m_nCount != 0 && !f.bBlockingPawnCapture) {
        const uint8_t k = c.RateWhiteReachOfSquares(f.blockingBlackPawns);
        AddWeighted(m, -k);
        AddFine(m, -k);
    }

    // With no material changing hands, the capture balance says nothing, so pressure on the target
    // decides.
    if (f.bOfficerTargetValid && V == 0 && L == 0 && IsSquare(f.nOfficerTargetSquare)) {
        const uint8_t t = f.nOfficerTargetSquare;
        const int8_t tf = int8_t(FileOf(t)), tr = int8_t(RankOf(t));
        const int gain = f.bOfficerTargetCovered ? -1 : -7;
        // The checker byte is asked against 0, not against "no check": the
        // attack on the target is judged for quiet moves too, and the line
        // through the target onto the king only for a checker on a1.
        if (c.m_nBlackChecker != 0) {
            // White's attack is tested through the king's square, but the king returns before
            // Black's defence is asked, so that it can count as a defender.
            c.m_aSquares[blackKing] = 0;
            const bool white = c.IsSquareAttackedByWhite(tf, tr);
            c.m_aSquares[blackKing] = BK;
            if (white && !c.IsSquareAttackedByBlack(tf, tr)) AddWeighted(m, gain);
        } else if (f.nOfficerTargetKingDistance >= 3) {
            const uint8_t code = c.m_aSquares[t];
            // With the target removed, an attack on the king shows that the target stands on a
            // white line to its king. The saved code must be restored for the terms below.
            c.m_aSquares[t] = 0;
            const bool hits =
                c.IsSquareAttackedByWhite(int8_t(FileOf(blackKing)), int8_t(RankOf(blackKing)));
            c.m_aSquares[t] = code;
            if (hits) AddWeighted(m, gain);
        }
    }

    // The promotion kind is compared as well, because different promotions of one pawn share the
    // same two squares.
    if (f.bProofFound && f.provenMove.m_nFrom == move.m_nFrom && f.provenMove.m_nTo == move.m_nTo &&
        f.provenMove.PromotionKind() == move.PromotionKind())
        AddWeighted(m, -7);

    // Two knights: whether the edge king's net holds after the move.
    if (f.bTwoKnightsEnding && f.nBlackKingEdgeState <= 1) {
        const bool net = f.nBlackKingEdgeState == 0 ? c.IsTwoKnightsNetOnEdge() : c.IsTwoKnightsNetNearEdge();
        AddWeighted(m, net ? 2 : -2);
    }

    if (heavyMover) {
        bool knightTerm = false;
        const TSearchContext* ctx = node.m_pContext;
        // The context pointer may be null, so it is tested before its field is read.
        if (node.HasSpecialHeuristic(SH_CAPTUREKNIGHT) && node.m_aPieceCounts[PC_BN] != 0 && ctx &&
            ctx->m_bCaptureKnightOnly == 0 && !f.bKnightDefended && IsSquare(f.nKnightSquare)) {
            if (to == f.nKnightSquare) {
                AddWeighted(m, -3);
                knightTerm = true;
            } else if (IsOpenLineBetween(c, to, f.nKnightSquare)) {
                // Lining up on the knight over empty squares earns 2 with check and 1 without.
                // Either this or the capture sets the flag that switches off the king approach
                // term below.
                AddWeighted(m, c.m_nBlackChecker != kNoSquare ? -2 : -1);
                knightTerm = true;
            }
            if (to == f.nRookTargetSquare) AddWeighted(m, -1);
        }
        const uint8_t k = node.BlackKingSquare();
        if (!f.bPromotionDecisive && !f.bRookAgainstPawnsPattern && !f.bBlackPawnRace && !knightTerm) {
            // Positive when the move brings the piece nearer to the black king: from distance 7 to
            // 4 gives 3.
            int d = Manhattan(k, from) - Manhattan(k, to);
            if (piece == PK_ROOK) {
                bool push = true;
                if (IsSquare(f.nBlackPassedPawn)) {
                    const bool checks = c.m_nBlackChecker == to || (c.m_nBlackChecker == 64 && AreOnFileOrRank(to, blackKing));
                    // While Black has a passed pawn, the rook's extra weight requires that it
                    // gives check and leaves the king at most one flight.
                    push = checks && CountFlightsNearBlackKing(c) <= 1;
                }
                // The extra weight doubles the change but adds at most 4: 3 becomes 6, 6 becomes
                // 10, and -6 becomes -10.
                if (push) d += d > 0 ? std::min(d, 4) : -std::min(-d, 4);
            }
            AddFine(m, -d);
        }
        if (f.bPromotionDecisive && V == 0 && f.nHeavyPieceEnPriseValue != 0 &&
            ((KingDistance(to, blackKing) <= 2 && !c.IsSquareAttackedByWhite(int8_t(m.nToFile), int8_t(m.nToRank))) ||
             node.IsRunningWhitePawnBelow(int8_t(m.nToFile), int8_t(m.nToRank))))
            AddFine(m, 1);
        ScoreCheckerCaptureTerm(node, f, m);
    }

    // Leading pawn escort: Black would win the leader's square soon.
    if ((node.m_shSearchFlags & 0x08) && IsSquare(f.nLeadingWhitePawn)) {
        // If the leader itself moves, its new square is the one to test on the child.
        const uint8_t s = from == f.nLeadingWhitePawn ? to : f.nLeadingWhitePawn;
        // The penalty applies only if no white pawn could recapture there and Black can win the
        // piece within three plies, or within one when fewer than three remain.
        if (!c.CanWhitePawnCaptureOnSquare(int8_t(FileOf(s)), int8_t(RankOf(s))) && IsWhitePiece(c.m_aSquares[s]) &&
            c.CanBlackWinPieceWithin(s, c.m_shPliesLeft >= 3 ? 3 : 1)) {
            if (f.bLeadingPawnRivalMove) {
                AddWeighted(m, 1);
            } else {
                AddWeighted(m, 2);
                m.bLeaderPushBonus = true;
            }
        }
    }

    // Kings-near distance of one-colour play.
    if (node.HasSpecialHeuristic(SH_AREKINGSNEAR) && node.HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE) &&
        !((node.m_nMoveRestriction & MR_MODE) && f.bOneColourTarget)) {
        int8_t route[2] = {-1, -1};
        c.FindWhiteKingRouteToBlackKing(route);
        const int n = f.nKingsNearValue;
        // A negative first entry means that no route was found. If the node had a distance n of at
        // least 1, the loss costs 8 * (12 - n), so n = 4 adds 64.
        if (route[0] < 0) {
            if (n >= 1) AddFine(m, 8 * (12 - n));
        } else {
            // Each step gained or lost counts 8, with 12 standing in for an unknown earlier
            // distance: a route of 5 after 7 adds -16.
            AddFine(m, 8 * (route[1] - (n < 0 ? 12 : n)));
        }
    }
    m.nCaptureValue = uint8_t(V < 0 ? 0 : V > 255 ? 255 : V);
    return MLS_GO_ON;
}

} // namespace main_loop
