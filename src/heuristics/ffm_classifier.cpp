// The FindForcedMate classifier: from the material and the black king's
// surroundings it decides whether a FindForcedMate set-up is worth it, with
// which start kind and how many relaxation steps, and writes that set-up
// into the search context.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "board/piece_scans.h"
#include "heuristics/ffm_classification.h"
#include "search/search_context.h"

namespace ffm_class {

bool IsBlackKingInCorner(const TChessboard& b) {
    return IsEdgeCoordinate(b.m_nBlackKingFile) && IsEdgeCoordinate(b.m_nBlackKingRank);
}

// The centre square is counted too, and the test also receives the code of empty squares, so it
// must reject 0 itself if they are not to count. For a centre in the corner, radius 2 leaves 9 of
// the 25 squares.
uint8_t CountInBox(const TChessboard& b, uint8_t centre, int radius, bool (*test)(uint8_t)) {
    uint8_t count = 0;
    for (int f = FileOf(centre) - radius; f <= FileOf(centre) + radius; ++f)
        for (int r = RankOf(centre) - radius; r <= RankOf(centre) + radius; ++r)
            if (IsOnBoard(f, r) && test(b.m_aSquares[SquareOf(f, r)])) ++count;
    return count;
}

// The subtraction relies on the black king standing on BlackKingSquare(). If the box held no black
// piece at all, 0 - 1 would wrap to 255 and read as a crowded king.
uint8_t CountBlackPiecesAroundLiftedKing(const TChessboard& b, int radius) {
    // The king's own square counts as empty: it is lifted for the count.
    return uint8_t(CountInBox(b, b.BlackKingSquare(), radius, [](uint8_t c) { return IsBlackPiece(c); }) - 1);
}

// Entries of out beyond the returned count are left unset, so callers must check the result before
// they read rooks[0] or rooks[1].
int FindWhiteRookSquares(const TChessboard& b, uint8_t out[2]) {
    const int wanted = b.m_aPieceCounts[PC_WR] < 2 ? b.m_aPieceCounts[PC_WR] : 2;
    int found = 0;
    if (b.m_bPieceSquaresValid) {
        for (int i = 0; i < wanted; ++i) {
            const uint8_t s = b.m_aWhitePieceSquares[WPS_ROOK1 + i];
            // A table entry that is off the board or no longer holds a plain white rook is
            // dropped, and no scan replaces it. The result can therefore be smaller than the piece
            // count even though the table is marked valid.
            if (s < 64 && b.m_aSquares[s] == WR) out[found++] = s;
        }
        return found;
    }
    for (uint8_t s = 0; s < 64 && found < wanted; ++s)
        if (b.m_aSquares[s] == WR) out[found++] = s;
    return found;
}

} // namespace ffm_class

using namespace ffm_class;

namespace {

// The checks Black could give, counted as White's on the flipped board.
uint8_t CountBlackChecksOnFlippedBoard(TChessboard& b) {
    const TChessboard saved = b;
    b.FlipBoardAndSwapColours();
    uint8_t count = 0;
    // A refused set-up leaves no king squares to generate from.
    if (b.TrySetUpFromSquares(true)) {
        TChessMove moves[kMaxMoves];
        count = b.GenerateWhiteCheckingMoves(moves);
        count = b.RemoveIllegalWhiteMoves(moves, count);
    }
    b = saved;
    return count;
}

// Black's mate by checks, asked as White's on the flipped board.
bool HasBlackMateByChecksOnFlippedBoard(TChessboard& b) {
    const TChessboard saved = b;
    b.FlipBoardAndSwapColours();
    // An even ply count is raised by one, so 4 becomes 5 while 5 stays. With an odd number of
    // plies, a line that White starts also ends with a white move. Restoring the saved board
    // undoes the change.
    if (!(b.m_shPliesLeft & 1)) ++b.m_shPliesLeft;
    const bool mate = b.TrySetUpFromSquares(true) && b.HasWhiteMateByChecks();
    b = saved;
    return mate;
}

// Queens and pawns fall to 0. The caller passes squares listed by
// CollectUnpinnedWhiteRooksBishopsKnights, so it meets just the values 5 and 3.
int PieceValue(uint8_t code) {
    switch (code & 0x1F) {
    case PK_ROOK: return 5;
    case PK_BISHOP:
    case PK_KNIGHT: return 3;
    default: return 0;
    }
}

// The classifier's queen verdict and counterplay checks.
uint16_t ClassifyByCounterplay(TChessboard& b, int16_t whiteAdjusted, int16_t blackAdjusted, uint8_t flights,
                               uint8_t idleRooks, bool bCounterplayChecks) {
    const uint8_t* n = b.m_aPieceCounts;
    const TSearchContext& c = *b.m_pContext;
    const int16_t O = whiteAdjusted, N = blackAdjusted;
    // The flag comes in true when White's edge survived the deductions in
    // ClassifyForFindForcedMate. The two tests below can only clear it, and a cleared flag leads
    // to the material verdict at the end of the function.
    if (bCounterplayChecks) {
        // Black's counterplay: a free queen with two free rooks, two free
        // bishops and two free knights beside it, or a mate by checks.
        const bool freeArmy = n[PC_BQ] >= c.m_nBlockedBlackQueens + 1 && n[PC_BR] >= c.m_nBlockedBlackRooks + 2 &&
                              n[PC_BB] >= c.m_nBlockedBlackBishops + 2 && n[PC_BN] >= c.m_nBlockedBlackKnights + 2;
        const bool whiteInCheck = b.m_nWhiteChecker != kNoSquare;
        if (freeArmy) {
            if (whiteInCheck || CountBlackChecksOnFlippedBoard(b) >= 2) bCounterplayChecks = false;
        }
        // This mate search on the flipped board is asked last, and is skipped when the flag has
        // already fallen or White stands in check.
        if (bCounterplayChecks && !whiteInCheck && HasBlackMateByChecksOnFlippedBoard(b)) bCounterplayChecks = false;
    }
    if (bCounterplayChecks) {
        if (flights == 0 && n[PC_WQ] == 0 && n[PC_WR] <= 1) {
            if (N < O) return 0;
            const int blackHeavy = n[PC_BQ] + n[PC_BR];
            bool rookIdle = false;
            uint8_t rooks[2];
            if (n[PC_WR] == 1 && FindWhiteRookSquares(b, rooks) == 1) rookIdle = b.IsWhiteRookIdle(rooks[0]);
            // The quarter margin uses integer division: with O = 10 the limit is 50 / 4 = 12, so N
            // = 12 is enough. If none of these conditions holds, control falls to the queen test
            // below, which returns 0 because there is no white queen.
            if (b.CountUnblockedWhitePawns() <= 2 || N >= (5 * O) / 4 || blackHeavy >= 2 ||
                (blackHeavy == 1 && n[PC_BN] + n[PC_BB] >= 3) || rookIdle)
                return 2;
        }
        if (N <= O || n[PC_WQ] != 1) return 0;
        const uint8_t queen = WhiteQueenSquare(b);
        uint8_t lostToChecker = 0;
        const uint16_t trapped = b.IsWhiteQueenTrapped(&lostToChecker) ? 1 : 0;
        // A queen exactly two king steps away without a safe check gives 2, or 3 when it is also
        // trapped. In any other place only a trapped queen gives a result, again 3.
        if (queen < 64 && KingDistance(queen, b.BlackKingSquare()) == 2 && !b.HasWhitePieceSafeCheck(queen))
            return uint16_t(2 + trapped);
        return trapped ? 3 : 0;
    }
    if (n[PC_WB] == 0) return 0;
    return uint16_t(1 + b.EvaluateFFMClassByMaterial(O, N, idleRooks));
}

// Flood fill over neighbouring squares that hold no black piece and that White does not attack; an
// unprotected white piece does not stop it. The starting square is not inserted up front, but can
// enter the list later as the neighbour of a reached square.
void CollectRegionFrom(TChessboard& b, uint8_t square, TSquareList64& list) {
    uint8_t reached[8];
    int count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(square) + df, r = RankOf(square) + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
            const uint8_t s = SquareOf(f, r);
            if (IsBlackPiece(b.m_aSquares[s]) || list.Contains(s)) continue;
            if (b.IsSquareAttackedByWhiteScanning(int8_t(f), int8_t(r))) continue;
            list.Insert(s);
            reached[count++] = s;
        }
    // The recursion starts after all new neighbours are in the list. The Contains test then turns
    // away squares already reached, which is what ends the fill.
    for (int i = 0; i < count; ++i) CollectRegionFrom(b, reached[i], list);
}

} // namespace

void TChessboard::SetUpFindForcedMateFromClass(uint16_t classWord) {
    TSearchContext& c = *m_pContext;
    // The low byte sets the relaxation steps and the high byte raises the start kind. For 0x0102,
    // lo = 2 and hi = 1 give two steps and kind 3, or kind 4 with an exposed king.
    const int lo = classWord & 0xFF, hi = classWord >> 8;
    c.m_bFFMAddCapturesNearKing = 1;
    StoreVerifyHeuristics(c, -1);
    c.m_nFFMKind = 2;
    int steps, kind;
    if (lo <= 1) {
        steps = 0;
        kind = 2 + hi;
    } else {
        // The plain word 2 is the one case shortened here, to a single step.
        steps = (lo == 2 && hi == 0) ? lo - 1 : lo;
        kind = (IsBlackKingExposedToWhiteAttack() ? 3 : 2) + hi;
    }
    if (kind == 3 && steps == 4) steps = 3;
    // Kind and steps together may not pass 9: kind 4 with 7 steps is cut to 5 steps.
    if (kind + steps > 9) steps = 9 - kind;
    // A kind above 9 would leave a negative count that the byte wraps round.
    if (steps < 0) steps = 0;
    c.m_nFFMKind = c.m_nFFMStartKind = uint8_t(kind);
    c.m_nFFMRelaxSteps = uint8_t(steps);
}

bool TChessboard::IsBlackKingExposedToWhiteAttack() {
    if (m_aPieceCounts[PC_WQ] && CountBlackPiecesAroundLiftedKing(*this, 2) == 0) return true;
    if (CountWhiteOfficersNearBlackKing() < 4) return false;
    return CountInBox(*this, BlackKingSquare(), 2, [](uint8_t c) { return (c & 0x48) == 0x48; }) != 0;
}

uint16_t TChessboard::ClassifyForFindForcedMate(int16_t white, int16_t black, uint8_t flights) {
    const uint8_t* n = m_aPieceCounts;
    const TSearchContext& c = *m_pContext;
    const uint8_t king = BlackKingSquare();
    const int16_t first = int16_t(EvaluateFFMClassWithoutMaterialEdge(white, black, flights));
    // The adjustment goes to the byte that carries the value: 1 becomes 3, while 0x101 becomes
    // 0x301.
    if (first != 0) return uint16_t(first < 256 ? first + 2 : first + 0x200);

    // Idle rooks: every white rook stands out of the black king's play.
    uint8_t idleRooks = 0;
    uint8_t rooks[2];
    const int rookCount = FindWhiteRookSquares(*this, rooks);
    if (n[PC_WQ] == 0 && (n[PC_WR] == 1 || n[PC_WR] == 2) && rookCount == n[PC_WR]) {
        // rooks[1] is read only when two rooks were found. One rook that is not idle keeps the
        // flag at 0.
        idleRooks = IsWhiteRookIdle(rooks[0]) && (rookCount == 1 || IsWhiteRookIdle(rooks[1])) ? 1 : 0;
    }

    const int men = MenOnBoard(*this);
    // The idle flag counts as one unit towards the three pieces, so two minor pieces with idle
    // rooks qualify just as three minor pieces without them do.
    if (flights == 0 &&
        (n[PC_WQ] + n[PC_WR] == 0 || (idleRooks && black - SumWatchedFigureValuesAttackingSquare(king) >= white)) &&
        n[PC_WN] + n[PC_WB] + idleRooks >= 3 && men >= 10)
        return uint16_t(1 + EvaluateFFMClassByMaterial(white, AdjustBlackMaterialForPromotions(black), idleRooks));

    if (n[PC_WQ]) {
        const int officers = WhiteOfficers(*this);
        if (n[PC_WR] + n[PC_WN] + n[PC_WP] == 0 && n[PC_BB] && officers == 2 && black >= (3 * white) / 2) {
            TSquareList defenders;
            defenders.Clear();
            if (ListBlackDefendersOfKingZone(defenders) == 0 && CountBlackOfficersNearBlackKing() == 0) return 3;
        }
        const uint8_t neighbours = CountBlackPiecesAroundLiftedKing(*this, 1);
        // Inside this branch a queen exists, so a sum of 1 means exactly one queen and no rook.
        if (neighbours >= 5 && officers <= 3 && n[PC_WQ] + n[PC_WR] == 1 && !HasWhiteQueenSafeCheck()) {
            TSquareList reaching;
            reaching.Clear();
            if (ListBlackOfficersReachingKingZone(reaching) >= 3) {
                TSquareList64 region;
                region.Clear();
                CollectBlackKingRegion(king, region);
                if (region.m_nCount > 28) return 4;
            }
        }
        if (uint8_t(BlackOfficers(*this) - c.m_nBlockedFigureCount) < 3) return 0;
        if (men <= 12) return 0;
        if (CountBlackPiecesAroundLiftedKing(*this, 2) == 0 && officers <= 2) return 0;
        if (neighbours > 3 && white < (4 * black) / 3) {
            // The king is lifted so that its own body does not shield flight squares behind it. It
            // must be back before the defender and guard lists are built.
            m_aSquares[king] = 0;
            const uint8_t lifted = CountBlackKingFlightSquares();
            m_aSquares[king] = BK;
            TSquareList defenders;
            defenders.Clear();
            if (lifted <= 1 && ListBlackDefendersOfKingZone(defenders) > ListWhiteGuardsOfBlackKingZone(nullptr))
                return 2;
        }
    }

    const int16_t N = AdjustBlackMaterialForPromotions(black);
    int16_t O = AdjustWhiteMaterialForPromotionAndQueen(white);
    // In the corner White must be strictly ahead. Elsewhere it may trail a little: O = 15 gives 60
    // / 3 = 20, which still passes against N = 19.
    const bool ahead = IsBlackKingInCorner(*this) ? O > N : (4 * O) / 3 > N;
    if (!ahead) return ClassifyByCounterplay(*this, O, N, flights, idleRooks, false);

    // White's pieces that a pin does not hold count one point each.
    TSquareList free;
    free.Clear();
    CollectUnpinnedWhiteRooksBishopsKnights(free);
    // This takes 4 off for a rook and 2 for a bishop or knight, so one of each turns O = 20 into
    // 14. A piece held by a pin keeps its full value.
    for (int i = 0; i < free.m_nCount; ++i) O = int16_t(O + 1 - PieceValue(m_aSquares[free.m_aSquares[i]]));
    if (n[PC_WQ] == 0 && n[PC_WR] <= 1) {
        // A missing rook costs 2 points and a single rook 1. If that rook is idle, 2 more go, so O
        // = 10 ends at 7.
        O = int16_t(O + n[PC_WR] - 2);
        const bool idle = n[PC_WR] == 1 && rookCount == 1 && IsWhiteRookIdle(rooks[0]);
        if (idle) O = int16_t(O - 2);
        if (idle && O <= N) return ClassifyByCounterplay(*this, O, N, flights, idleRooks, false);
    }
    if ((4 * O) / 3 <= N) return ClassifyByCounterplay(*this, O, N, flights, idleRooks, false);
    return ClassifyByCounterplay(*this, O, N, flights, idleRooks, true);
}

// Each black pawn one step from promotion adds 2 at most once, whether it can advance, capture or
// both. A square ahead held by the black king counts as open.
int16_t TChessboard::AdjustBlackMaterialForPromotions(int16_t black) const {
    for (int f = 0; f < 8; ++f) {
        if (!IsBlackPawnKind(m_aSquares[SquareOf(f, 1)])) continue;
        const uint8_t ahead = m_aSquares[SquareOf(f, 0)];
        bool promotes = ahead == 0 || ahead == BK;
        for (int side : {-1, 1})
            if (IsOnBoard(f + side, 0) && IsWhitePiece(m_aSquares[SquareOf(f + side, 0)])) promotes = true;
        if (promotes) black = int16_t(black + 2);
    }
    return black;
}

// Both corrections can apply together, for a net gain of 1. The lostToChecker output is not used
// here.
int16_t TChessboard::AdjustWhiteMaterialForPromotionAndQueen(int16_t white) {
    if (CanWhiteForcePromotion()) white = int16_t(white + 8);
    uint8_t lostToChecker = 0;
    if (m_aPieceCounts[PC_WQ] == 1 && IsWhiteQueenTrapped(&lostToChecker)) white = int16_t(white - 7);
    return white;
}

uint8_t TChessboard::CountUnblockedWhitePawns() const {
    uint8_t count = 0;
    // The range leaves out the first and last rank, so s + 8 stays on the board.
    for (int s = 8; s < 56; ++s) {
        if (m_aSquares[s] != WP) continue;
        const uint8_t ahead = m_aSquares[s + 8];
        // Only a pawn ahead counts as a block; a piece of another kind does not. A pawn blocked
        // this way still counts, once, if it can capture a black man diagonally.
        if ((ahead & 0x1F) != PK_PAWN) {
            ++count;
            continue;
        }
        const int f = FileOf(s), r = RankOf(s) + 1;
        for (int side : {-1, 1})
            if (IsOnBoard(f + side, r) && IsBlackPiece(m_aSquares[SquareOf(f + side, r)])) {
                ++count;
                break;
            }
    }
    return count;
}

void TChessboard::CollectBlackKingRegion(uint8_t square, TSquareList64& list) {
    // The king is lifted for the whole fill: squares behind it count as attacked.
    const uint8_t king = BlackKingSquare();
    const uint8_t code = m_aSquares[king];
    m_aSquares[king] = 0;
    CollectRegionFrom(*this, square, list);
    m_aSquares[king] = code;
}

// Men of both colours count, with the black king itself subtracted.
uint8_t TChessboard::CountMenNearBlackKing(uint8_t radius) const {
    return uint8_t(CountInBox(*this, BlackKingSquare(), radius, [](uint8_t c) { return c != 0; }) - 1);
}

bool TChessboard::IsWhiteRookIdle(uint8_t square) {
    if (square >= 64) return false;
    if (IsWhiteRookAwayFromBlackKingLines(square)) return true;
    if ((m_shSearchFlags & 0x2) || MenOnBoard(*this) < 18) return false;
    // A rook that does reach the king's lines can still be idle when the king is crowded in. Three
    // men next to the king require 13 within two squares; four or more require 7, or 6 when the
    // king stands on the edge. The wider count includes the inner one.
    const uint8_t near1 = CountMenNearBlackKing(1);
    if (near1 < 3) return false;
    const uint8_t near2 = CountMenNearBlackKing(2);
    if (near1 == 3 && near2 < 13) return false;
    return near2 >= (BlackKingEdgeDistance() != 0 ? 7 : 6);
}

// Looks one rook move ahead: the rook is away if neither its present square nor a tenable square
// it can move to commands a line of the black king.
bool TChessboard::IsWhiteRookAwayFromBlackKingLines(uint8_t square) {
    if (square >= 64 || DoesRookSquareCommandBlackKingLine(square) != 0) return false;
    const uint8_t code = m_aSquares[square];
    m_aSquares[square] = 0;
    static constexpr int kRays[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    bool away = true;
    for (const auto& ray : kRays) {
        for (int f = FileOf(square) + ray[0], r = RankOf(square) + ray[1]; away && IsOnBoard(f, r);
             f += ray[0], r += ray[1]) {
            const uint8_t s = SquareOf(f, r);
            const uint8_t here = m_aSquares[s];
            if (IsWhitePiece(here)) break;
            uint8_t taker;
            // Next to the king the rook needs white cover, since the king could take it. The rook
            // is off its old square meanwhile, so it cannot pass for its own protector.
            const bool nextToKing = KingDistance(s, BlackKingSquare()) == 1;
            if (!FindUnpinnedBlackAttackerExceptKing(int8_t(f), int8_t(r), &taker) &&
                (!nextToKing || IsSquareAttackedByWhite(int8_t(f), int8_t(r))) &&
                DoesRookSquareCommandBlackKingLine(s) != 0)
                away = false;
            // The test comes after the square was judged, so capturing a black piece counts as a
            // possible rook move, while a white piece ends the ray before its square is looked at.
            if (IsBlackPiece(here)) break;
        }
        if (!away) break;
    }
    // The loops are left by break rather than return, so that the lifted rook is put back on both
    // outcomes.
    m_aSquares[square] = code;
    return away;
}

// The list is added to, not cleared, so the caller must clear it first.
TSquareList& TChessboard::CollectUnpinnedWhiteRooksBishopsKnights(TSquareList& list) const {
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (code != WR && code != WB && code != WN) continue;
        if (!IsWhitePieceImmobilisedByPin(int8_t(FileOf(s)), int8_t(RankOf(s)))) list.Insert(s);
    }
    return list;
}
