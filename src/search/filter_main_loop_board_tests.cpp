// Position tests without search that the main scoring loop asks about the
// node and each child: the white king's walk to the black king, the black
// king's free region, reach and defence of squares, winnable white pieces.
// Whatever a test lifts or moves it puts back before returning.
#include <cstring>

#include "board/attack_tables.h"
#include "board/chessboard.h"
#include "search/filter_main_loop.h"
#include "search/search_context.h"

namespace {

using main_loop::EdgeDistance;

// The white king taken off the board for the attack tests (its file and rank
// bytes carry the king's attacks) and put back by the destructor.
struct TWhiteKingLift {
    TChessboard& b;
    uint8_t square;
    int8_t file, rank;
    explicit TWhiteKingLift(TChessboard& board)
        : b(board), square(board.WhiteKingSquare()), file(board.m_nWhiteKingFile), rank(board.m_nWhiteKingRank) {
        // The initialisers have already saved the square, file and rank, which Lift now
        // overwrites.
        Lift();
    }
    ~TWhiteKingLift() { PutBack(); }
    void Lift() {
        b.m_aSquares[square] = 0;
        b.m_nWhiteKingFile = -16;
        b.m_nWhiteKingRank = -16;
    }
    // Writes the same saved values each time, so it may run in mid-walk and again in the
    // destructor.
    void PutBack() {
        b.m_aSquares[square] = WK;
        b.m_nWhiteKingFile = file;
        b.m_nWhiteKingRank = rank;
    }
};

// With the king's square empty, a white line piece also covers the squares behind the king, which
// would otherwise be counted as flights.
uint8_t CountFlightsWithBlackKingLifted(TChessboard& b) {
    const uint8_t king = b.BlackKingSquare();
    const uint8_t code = b.m_aSquares[king];
    b.m_aSquares[king] = 0;
    const uint8_t n = b.CountBlackKingFlightSquares();
    b.m_aSquares[king] = code;
    return n;
}

// Flight test of the walk under one-colour play, with the white king lifted.
bool PassesFlightTest(TChessboard& b, uint8_t square, uint8_t kingSquare) {
    const uint8_t now = CountFlightsWithBlackKingLifted(b);
    // On the king's present square the lifted board is the whole test: Black must have no flight
    // even without the white king.
    if (square == kingSquare) return now == 0;
    // A flight that exists anyway lets the square pass. With none, the king placed here must not
    // open one, for instance by blocking a white line: counts of 0 and then 1 refuse the square.
    if (now != 0) return true;
    // The king is placed for the count and lifted again at once, so that the
    // rest of the walk sees it lifted as well.
    const uint8_t saved = b.m_aSquares[square];
    b.m_aSquares[square] = WK;
    b.m_nWhiteKingFile = int8_t(FileOf(square));
    b.m_nWhiteKingRank = int8_t(RankOf(square));
    const uint8_t placed = CountFlightsWithBlackKingLifted(b);
    b.m_aSquares[square] = saved;
    b.m_nWhiteKingFile = -16;
    b.m_nWhiteKingRank = -16;
    return placed == 0;
}

} // namespace

// Searches breadth first from the black king outwards until no square is left, then reads the
// distance at the white king's square. A result of 255 means that there is no route or that the
// kings are already adjacent.
uint8_t TChessboard::GetWhiteKingApproachDistance() {
    const uint8_t blackKing = BlackKingSquare();
    const uint8_t whiteKing = WhiteKingSquare();
    const uint8_t restriction = m_nMoveRestriction & MR_MODE;
    uint8_t distance[64];
    std::memset(distance, 255, sizeof(distance));
    // A square is queued only when its distance is first set, so 64 entries are enough.
    uint8_t queue[64];
    int head = 0, tail = 0;
    distance[blackKing] = 0;
    queue[tail++] = blackKing;

    // Must come before the walk: with the king still on the board, its square would be skipped as
    // a white piece and its distance would stay 255.
    TWhiteKingLift lift(*this);
    while (head < tail) {
        const uint8_t from = queue[head++];
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = FileOf(from) + df, r = RankOf(from) + dr;
                if ((!df && !dr) || !IsOnBoard(f, r)) continue;
                const uint8_t s = SquareOf(f, r);
                if (distance[s] != 255 || IsWhitePiece(m_aSquares[s])) continue;
                // Squares next to the black king and modes 0 and 3 need no further test. Mode 1
                // admits squares with an odd file and rank sum, mode 2 those with an even one, and
                // both then have to pass the flight and release tests.
                bool enter = KingDistance(s, blackKing) == 1 || restriction == 0 || restriction == 3;
                if (!enter && ((f + r) & 1) == (restriction & 1) && PassesFlightTest(*this, s, whiteKing)) {
                    // The release test moves the king itself: it sees the king in place.
                    lift.PutBack();
                    enter = !DoesWhiteKingMoveReleaseBlackPawn(s);
                    lift.Lift();
                }
                if (!enter) continue;
                distance[s] = uint8_t(distance[from] + 1);
                // A square attacked by a black piece gets a distance but is not expanded. The
                // route may start there, as the white king may be standing in check, but it cannot
                // pass through.
                if (!IsSquareAttackedByBlackExceptKing(int8_t(f), int8_t(r))) queue[tail++] = s;
            }
    }
    const uint8_t d = distance[whiteKing];
    // Two steps are taken off, so kings two steps apart give 0 and a walk of three gives 1.
    return d == 255 || d < 2 ? 255 : uint8_t(d - 2);
}

// Nothing here empties the list first; GetBlackKingRegionWidth hands in a fresh one.
void TChessboard::CollectBlackKingRegion(TSquareList64& list) {
    const uint8_t king = BlackKingSquare();
    // Asked of the board as it stands (the move tests play moves without
    // updating the checker byte).
    if (!list.Contains(king) && !IsSquareAttackedByWhite(int8_t(FileOf(king)), int8_t(RankOf(king))))
        list.Insert(king);
    CollectBlackKingRegion(king, list);
}

uint8_t TChessboard::GetBlackKingRegionWidth() {
    TSquareList64 region{};
    CollectBlackKingRegion(region);
    if (region.m_nCount == 0) return 0;
    // One bit per file and per rank, so the width counts distinct lines and not their span. A
    // region on files 5, 6 and 7 of a single rank has width 1.
    uint8_t files = 0, ranks = 0;
    for (int i = 0; i < region.m_nCount; ++i) {
        files |= uint8_t(1u << FileOf(region.m_aSquares[i]));
        ranks |= uint8_t(1u << RankOf(region.m_aSquares[i]));
    }
    const int nf = attack_tables::CountSquares(files), nr = attack_tables::CountSquares(ranks);
    return uint8_t(nf < nr ? nf : nr);
}

uint8_t TChessboard::GetBlackKingRegionWidthAfterMove(uint8_t from, uint8_t to) {
    if (from >= 64 || to >= 64 || from == to) return GetBlackKingRegionWidth();
    // The temporary move stays in force until the return value has been computed, so the width is
    // that of the changed board. Invalid or equal squares measure the board as it stands.
    TTemporaryMove move(this, from, to, 0);
    return GetBlackKingRegionWidth();
}

uint8_t TChessboard::MeasureBlackKingRegion() { return GetBlackKingRegionWidth(); }

uint8_t TChessboard::MeasureBlackKingRegionAfterMove(uint8_t from, uint8_t to) {
    return GetBlackKingRegionWidthAfterMove(from, to);
}

bool TChessboard::HasBishopInnerStep(uint8_t square) {
    const uint8_t code = m_aSquares[square];
    if ((code & 0x1F) != PK_BISHOP) return false;
    const bool white = IsWhitePiece(code);
    static constexpr int kSteps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (const auto& step : kSteps) {
        const int f = FileOf(square) + step[0], r = RankOf(square) + step[1];
        // Only targets on files and ranks 1 to 6 count. They must be empty or hold an enemy piece,
        // and the step must not break a pin; whether the target is attacked is not asked.
        if (f < 1 || f > 6 || r < 1 || r > 6) continue;
        const uint8_t t = SquareOf(f, r);
        const uint8_t there = m_aSquares[t];
        if (there != 0 && (white ? IsWhitePiece(there) : IsBlackPiece(there))) continue;
        if (white ? DoesWhiteMoveBreakPin(square, t) : DoesBlackMoveBreakPin(square, t)) continue;
        return true;
    }
    return false;
}

bool TChessboard::IsSquareDefendedByOtherWhitePiece(uint8_t square, uint8_t pieceSquare) const {
    uint8_t attackers[64];
    const uint8_t n = ListWhiteAttackersWithXRays(int8_t(FileOf(square)), int8_t(RankOf(square)), attackers);
    if (n == 0) return false;
    // At most one entry can be the piece itself, so two or more always include another defender. A
    // single entry counts only if it stands elsewhere; the mask reduces it to its square.
    if (n >= 2) return true;
    return (attackers[0] & 63) != pieceSquare;
}

bool TChessboard::HasBlackKingInnerFlight() {
    const uint8_t king = BlackKingSquare();
    const int state = BlackKingEdgeDistance();
    // Lifted so that white lines reach through the king's square. The loops stop through `found`
    // instead of returning, so that the king is put back below.
    m_aSquares[king] = 0;
    bool found = false;
    for (int df = -1; df <= 1 && !found; ++df)
        for (int dr = -1; dr <= 1 && !found; ++dr) {
            const int f = FileOf(king) + df, r = RankOf(king) + dr;
            if ((!df && !dr) || !IsOnBoard(f, r)) continue;
            const uint8_t code = m_aSquares[SquareOf(f, r)];
            if (IsBlackPiece(code) || IsSquareAttackedByWhiteScanning(int8_t(f), int8_t(r))) continue;
            // An unguarded white piece is a flight wherever it stands. An empty square must lie
            // further from the edge than the king does: from edge distance 0, a square on file 4
            // and rank 6 has distance 1 and counts.
            if (IsWhitePiece(code)) found = true;
            else {
                const int e = EdgeDistance(f) < EdgeDistance(r) ? EdgeDistance(f) : EdgeDistance(r);
                found = e > state;
            }
        }
    m_aSquares[king] = BK;
    return found;
}

uint8_t TChessboard::RateWhiteReachOfSquares(const TSquareList& squares) {
    uint8_t rating = 0;
    for (int i = 0; i < squares.m_nCount; ++i) {
        const uint8_t s = squares.m_aSquares[i];
        if (!CanWhiteReachSquareLegally(int8_t(FileOf(s)), int8_t(RankOf(s)))) continue;
        // The bounds and the two file tests together cover the outer ring of the board. One
        // reachable square there gives the top rating, so the rest need not be tried; reachable
        // inner squares alone give 1.
        if (s < 9 || s > 54 || FileOf(s) == 0 || FileOf(s) == 7) return 2;
        rating = 1;
    }
    return rating;
}

bool TChessboard::IsRunningWhitePawnBelow(int8_t file, int8_t rank) {
    for (int r = rank - 1; r >= 0; --r) {
        const uint8_t code = m_aSquares[SquareOf(file, r)];
        if (code == 0) continue;
        // The nearest piece below decides, whatever stands beyond it. An empty file below, or rank
        // 0, gives false.
        return code == WP && IsWhitePawnPassedAndFree(file, int8_t(r));
    }
    return false;
}

bool TChessboard::CanWhiteCaptureBlackPiece() {
    const uint8_t restriction = m_nMoveRestriction & MR_MODE;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsBlackPiece(code) || (code & 0x1F) == PK_KING) continue;
        // Under modes 1 and 2 a capture must land on a square of the allowed colour: odd file and
        // rank sum for 1, even for 2.
        if ((restriction == 1 || restriction == 2) && ((FileOf(s) + RankOf(s)) & 1) != (restriction & 1)) continue;
        if (CanWhiteReachSquareLegally(int8_t(FileOf(s)), int8_t(RankOf(s)))) return true;
    }
    return false;
}

bool TChessboard::IsWatchedFigureStillOnSquare(uint8_t square) const {
    if (!HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) || !m_pContext) return false;
    // The position and the context must name the square in the same slot; a match across different
    // slots does not count.
    for (int i = 0; i < 8; ++i)
        if (m_aWatchedFigures[i] == square && m_pContext->m_aWatchedFigureSquares[i] == square) return true;
    return false;
}

uint8_t TChessboard::FindWinnableWhitePiece() const {
    auto winnable = [&](uint8_t s, uint8_t kind) {
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        uint8_t attackers[64], defenders[64];
        const uint8_t na = ListUnpinnedBlackAttackers(f, r, attackers);
        if (na == 0) return false;
        const uint8_t nd = ListUnpinnedWhiteAttackers(f, r, defenders);
        bool defendedOnlyByKing = nd == 1 && (m_aSquares[defenders[0] & 63] & 0x1F) == PK_KING;
        // A king as sole defender cannot retake while a second attacker covers the square, so two
        // attackers make the piece undefended.
        const bool undefended = nd == 0 || (defendedOnlyByKing && na >= 2);
        // A minor piece is let go while the lone black queen has a threat of
        // its own, unless the queen itself is the attacker.
        const bool minor = kind == PK_BISHOP || kind == PK_KNIGHT;
        const bool queenMatters = minor && m_aPieceCounts[PC_BQ] == 1 && (m_shPliesLeft & 1) == 0;
        // -1 means not asked yet. The counter-threat is looked up when first needed and then
        // reused for this piece's other attackers.
        int counterThreat = -1;
        auto report = [&](uint8_t a) {
            if (!queenMatters || a == PK_QUEEN) return true;
            if (counterThreat < 0) counterThreat = HasBlackQueenCounterThreat() ? 1 : 0;
            return counterThreat == 0;
        };
        for (int i = 0; i < na; ++i) {
            const uint8_t a = m_aSquares[attackers[i] & 63] & 0x1F;
            bool qualifies;
            if (a == PK_PAWN)
                qualifies = true;
            else if (a == PK_KING)
                qualifies = !IsSquareAttackedByWhite(f, r);
            else {
                // A cheaper attacker wins the piece even if it is defended: a knight qualifies
                // against a guarded rook, a queen does not. Bishops and knights have no such case
                // and, pawn and king attackers aside, must be undefended.
                const bool lesser = kind == PK_QUEEN   ? a != PK_QUEEN
                                    : kind == PK_ROOK ? (a == PK_BISHOP || a == PK_KNIGHT)
                                                      : false;
                qualifies = lesser || undefended;
            }
            if (qualifies && report(a)) return true;
        }
        return false;
    };
    // The order fixes the answer when several pieces can be won: the queen before rooks, bishops
    // and knights, and within a kind the lowest square. 255 means none.
    static constexpr uint8_t kOrder[4] = {WQ, WR, WB, WN};
    for (uint8_t code : kOrder)
        for (int s = 0; s < 64; ++s)
            if (m_aSquares[s] == code && winnable(uint8_t(s), code & 0x1F)) return uint8_t(s);
    return 255;
}
