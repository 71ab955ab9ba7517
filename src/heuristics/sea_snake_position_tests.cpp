// Position tests of the sea-snake analysis: the entry gate, the white king's
// triangle square, a mate once one piece is gone, and the target squares two
// pieces share.
#include <map>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

// The tests run roughly from cheap to costly, and the first that fails ends the gate. The board is
// changed only while the black king is lifted, and its code is put back before a return can
// happen, so the position leaves as it came.
bool TChessboard::IsSeaSnakeCandidatePosition() {
    if (m_shPliesLeft <= 14) return false;
    const uint8_t* n = m_aPieceCounts;
    if (n[PC_WB] + n[PC_BB] + n[PC_WN] + n[PC_BN] + n[PC_WP] + n[PC_BP] == 0) return false;
    if (CountWhiteKingFlightSquaresKingLifted() == 0) return false;
    if (!IsWhiteToMove()) {
        const uint8_t king = BlackKingSquare();
        const uint8_t code = m_aSquares[king];
        // The king's own code is off the board only while its flights are listed, so it cannot
        // stand in the way of lines that run through its square.
        m_aSquares[king] = 0;
        const uint8_t flights = ListBlackKingFlightSquares();
        m_aSquares[king] = code;
        uint8_t squares[8];
        // The list lives in the shared search context. The copy keeps this loop independent of
        // what the counting calls may write there.
        for (uint8_t i = 0; i < flights && i < 8; ++i) squares[i] = m_pContext->m_aBlackKingFlightSquares[i];
        const bool inCheck = m_nBlackChecker != kNoSquare;
        for (uint8_t i = 0; i < flights && i < 8; ++i) {
            const uint8_t g = squares[i];
            const uint8_t count = IsWhitePiece(m_aSquares[g])
                                      ? CountBlackKingFlightSquaresAtWithoutPiece(int8_t(FileOf(g)), int8_t(RankOf(g)), g)
                                      : CountBlackKingFlightSquaresAt(int8_t(FileOf(g)), int8_t(RankOf(g)));
            // The limit is stricter when Black is in check: a flight square with one further
            // flight then refuses the position, while without check it takes two.
            if (count >= (inCheck ? 1 : 2)) return false;
        }
    }
    if (HasRunningBlackPawn()) return false;
    const uint8_t officers = CountMobileBlackOfficersAndKeepSquare();
    if (officers == 0) return false;
    // A lone mobile officer with three or more sound moves has too much freedom, except when White
    // is to move and in check. The count above has to run first, since this test reads the
    // officer's square from the context.
    if (officers == 1 && !(IsWhiteToMove() && m_nWhiteChecker != kNoSquare) &&
        CountSoundMovesOfBlackPiece(m_pContext->m_nMobileBlackOfficerSquare) >= 3)
        return false;
    if (IsWhiteKingTrapped()) return false;
    return CountBlackDefensiveOfficerMoves() < 4;
}

uint8_t TChessboard::FindWhiteKingTriangleSquare() {
    const uint8_t blackKing = BlackKingSquare();
    // Candidates further down must lie at least 4 from the black king. As the white king is at
    // most 3 away here, its present square can never be returned.
    if (KingDistance(WhiteKingSquare(), blackKing) > 3) return kNoSquare;
    bool safe[64];
    for (int s = 0; s < 64; ++s) safe[s] = !IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)));
    uint8_t fallback = kNoSquare;
    for (int file = 0; file < 8; ++file)
        for (int rank = 0; rank < 8; ++rank) {
            const int x = SquareOf(file, rank);
            if (!safe[x] || m_aSquares[x] != 0 || KingDistance(x, blackKing) < 4) continue;
            uint8_t around[8];
            int count = 0;
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    if ((df | dr) == 0 || !IsOnBoard(file + df, rank + dr)) continue;
                    const int s = SquareOf(file + df, rank + dr);
                    // A neighbour only has to be unattacked; it may be occupied. The candidate
                    // square itself must be empty as well.
                    if (safe[s]) around[count++] = uint8_t(s);
                }
            bool pair = false;
            // The candidate and two safe neighbours that touch each other form the triangle. For
            // a1 the neighbours a2 and b2 will do, being one king step apart.
            for (int i = 0; i < count && !pair; ++i)
                for (int j = i + 1; j < count && !pair; ++j) pair = KingDistance(around[i], around[j]) == 1;
            if (!pair) continue;
            // The first square no black piece can move to wins at once. Otherwise the first
            // reachable one is kept, in the order a1, a2 up to a8, then b1.
            if (!CanAnyBlackPieceMoveToSquare(int8_t(file), int8_t(rank))) return uint8_t(x);
            if (fallback == kNoSquare) fallback = uint8_t(x);
        }
    return fallback;
}

namespace {

// Walks from the square away from `from`; true when every square between the
// two is empty and the first piece beyond the square passes the test.
template <class Test>
bool IsShieldBetween(const TChessboard& b, uint8_t from, uint8_t square, Test test) {
    // Past this test the two squares differ and share a line, so the step below is never zero in
    // both directions.
    if (!AreAligned(from, square) || from == square || !b.IsLineBetweenEmpty(from, square)) return false;
    const int df = Sign(FileOf(square) - FileOf(from)), dr = Sign(RankOf(square) - RankOf(from));
    const uint8_t beyond = b.FirstPieceOnRay(int8_t(FileOf(square)), int8_t(RankOf(square)), int8_t(df), int8_t(dr));
    return beyond != kNoSquare && test(b.m_aSquares[beyond], df != 0 && dr != 0, df, dr);
}

} // namespace

// Returns 1 when White mates with the piece gone, 0 when it does not or the white king would be
// exposed, and 255 when Black is in check already or would be once the piece is lifted.
uint8_t TChessboard::DoesWhiteMateWithoutPiece(uint8_t square) {
    if (m_nBlackChecker != kNoSquare) return 255;
    // With the black king on e8, the piece on e5 and a white rook on e1, lifting the piece
    // uncovers a check. A bishop on e1 would not, as the line is straight.
    const bool givesCheck = IsShieldBetween(*this, BlackKingSquare(), square, [](uint8_t code, bool diagonal, int, int) {
        return diagonal ? IsWhiteDiagonalSlider(code) : IsWhiteStraightSlider(code);
    });
    if (givesCheck) return 255;
    const uint8_t whiteKing = WhiteKingSquare();
    const bool exposes = IsShieldBetween(*this, whiteKing, square, [&](uint8_t, bool diagonal, int df, int dr) {
        const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
        return diagonal ? IsBlackBishopOrQueenFirstOnRay(f, r, int8_t(df), int8_t(dr))
                        : IsBlackRookOrQueenFirstOnRay(f, r, int8_t(df), int8_t(dr));
    });
    if (exposes) return 0;
    const uint8_t code = LiftPiece(square);
    const uint32_t heuristics = m_nSpecialHeuristics, state = m_nHeuristicStateWord;
    // The mate tests run with the heuristics and their state word cleared; both are written back
    // before the piece returns.
    m_nSpecialHeuristics = 0;
    m_nHeuristicStateWord = 0;
    bool mate;
    if (m_shPliesLeft <= 1) {
        mate = HasMateInOne();
    } else if (m_shPliesLeft <= 3) {
        mate = IsMateInTwo();
    } else {
        // With more than 3 plies left the test runs on a copy limited to 3, so this position keeps
        // its own depth. The stack slot at the current ply count is overwritten.
        TChessboard& capped = m_pContext->m_aBoardStack[m_shPliesLeft];
        capped = *this;
        capped.m_shPliesLeft = 3;
        mate = capped.IsMateInTwo();
    }
    m_nSpecialHeuristics = heuristics;
    m_nHeuristicStateWord = state;
    PutPiece(square, code);
    return mate ? 1 : 0;
}

// True has two meanings: squares were added, or one of the pieces can go to the square of a
// itself. In the second case the map is empty, so a caller can tell them apart.
bool TChessboard::CollectSharedTargetSquares(uint8_t a, const TSquareList& pieces,
                                             std::map<uint8_t, TSquareList>& map) {
    if (pieces.m_nCount == 0) return false;
    TSquareList targetsA{};
    ListPieceTargetSquares(a, targetsA);
    const bool white = IsWhitePiece(m_aSquares[a]);
    bool added = false;
    for (uint8_t i = 0; i < pieces.m_nCount; ++i) {
        const uint8_t h = pieces.m_aSquares[i];
        TSquareList targetsB{};
        ListPieceTargetSquares(h, targetsB);
        if (targetsB.Contains(a)) {
            // This also drops entries gathered from earlier pieces and those the caller passed in.
            map.clear();
            return true;
        }
        for (uint8_t j = 0; j < targetsB.m_nCount; ++j) {
            const uint8_t o = targetsB.m_aSquares[j];
            if (!targetsA.Contains(o)) continue;
            uint8_t attackers[32];
            const int8_t f = int8_t(FileOf(o)), r = int8_t(RankOf(o));
            const uint8_t n = white ? ListWhiteAttackersWithXRays(f, r, attackers) : ListBlackAttackersWithXRays(f, r, attackers);
            // Attackers are counted for the colour of a, x-rays included. A square backed by a
            // second piece of that colour gives 2 and is passed over.
            if (n != 1) continue;
            // The entry is created only once a square qualifies, so no piece is left with an empty
            // list by this call.
            TSquareList& entry = map[h];
            if (!entry.Contains(o)) entry.Insert(o);
            added = true;
        }
    }
    return added;
}
