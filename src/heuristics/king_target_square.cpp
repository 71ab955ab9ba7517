// The square the white king should head for while the king-region
// heuristics follow a black piece between two squares A and B: a square next
// to A or B that the king can reach and from which it covers the piece's
// area, the nearest to the king preferred.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/king_placement.h"
#include "heuristics/king_routes.h"

namespace {

// Neighbours of a square in the fixed order: file offset outer, rank inner.
template <class F> bool ForEachNeighbour(uint8_t centre, F&& visit) {
    const int cf = FileOf(centre), cr = RankOf(centre);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df == 0 && dr == 0) || !IsOnBoard(cf + df, cr + dr)) continue;
            if (visit(SquareOf(cf + df, cr + dr))) return true;
        }
    return false;
}

bool IsBoardSquare(uint8_t square) {
    return square < 64;
}

// Puts the square's byte aside and restores it when the object ends.
class TSavedSquare {
public:
    TSavedSquare(TChessboard& b, uint8_t square)
        : m_b(b), m_nSquare(square), m_nCode(b.m_aSquares[square]) {}
    ~TSavedSquare() { m_b.m_aSquares[m_nSquare] = m_nCode; }
    TSavedSquare(const TSavedSquare&) = delete;
    TSavedSquare& operator=(const TSavedSquare&) = delete;

private:
    TChessboard& m_b;
    uint8_t m_nSquare;
    uint8_t m_nCode;
};

bool AttackedByBlack(const TChessboard& b, uint8_t square) {
    return b.IsSquareAttackedByBlack(int8_t(FileOf(square)), int8_t(RankOf(square)));
}

bool HasRoute(const TChessboard& b, uint8_t to, const uint8_t* grades) {
    uint8_t route[64];
    return b.FindKingRoute(b.m_nWhiteKingFile, b.m_nWhiteKingRank, int8_t(FileOf(to)),
                           int8_t(RankOf(to)), grades, route, 0, nullptr, 255) != 255;
}

} // namespace

uint8_t TChessboard::FindWhiteKingTargetSquare(uint8_t squareA, uint8_t squareB,
                                               const TTrackedPieceRecord& record) {
    const TTrackedPieceRecord copy = record;
    uint8_t grades[64];
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) {
            const uint8_t s = SquareOf(f, r);
            TSquareList list{};
            grades[s] = !IsSquareAttackedByBlack(int8_t(f), int8_t(r)) &&
                                TestWhiteKingSquare<1>(*this, int8_t(f), int8_t(r), copy, &list,
                                                       nullptr) != 0
                            ? 1
                            : 0;
        }
    if (IsBoardSquare(squareA)) grades[squareA] = 0;
    if (IsBoardSquare(squareB)) grades[squareB] = 0;

    const uint8_t first = copy.m_nFirstSquare >= 0 ? uint8_t(copy.m_nFirstSquare) : kNoSquare;
    const uint8_t second = copy.m_nSecondSquare;
    const uint8_t code = copy.m_nPieceCode;
    const bool bothOnBoard = IsBoardSquare(first) && IsBoardSquare(second);
    const uint8_t king = WhiteKingSquare();
    uint8_t result = kNoSquare;

    for (const uint8_t centre : {squareA, squareB}) {
        if (!IsBoardSquare(centre)) continue;
        ForEachNeighbour(centre, [&](uint8_t n) {
            const uint8_t c = m_aSquares[n];
            if (IsWhitePiece(c) && c != WK) return false;
            if (AttackedByBlack(*this, n)) {
                // Where the piece stands now, and the other square of its two.
                uint8_t place = kNoSquare, other = kNoSquare;
                if (IsBoardSquare(first) && m_aSquares[first] == code) {
                    place = first;
                    other = second;
                } else if (IsBoardSquare(second) && m_aSquares[second] == code) {
                    place = second;
                    other = first;
                }
                if (place != kNoSquare && n == other) return false;
                if (bothOnBoard && place != kNoSquare) {
                    // With the piece on its other square, is N still attacked?
                    // (With both squares the same the piece stays where it is.)
                    TSavedSquare savedOther(*this, other);
                    TSavedSquare savedPlace(*this, place);
                    if (other != place) {
                        m_aSquares[other] = m_aSquares[place];
                        m_aSquares[place] = 0;
                    }
                    if (AttackedByBlack(*this, n)) return false;
                }
                if (c == 0 || c == WK || c == BP) {
                    const TChessboard saved = *this;
                    if (place == first && bothOnBoard && second != first) {
                        m_aSquares[second] = m_aSquares[first];
                        m_aSquares[first] = 0;
                        if (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK)
                            for (uint8_t& entry : m_aWatchedFigures)
                                if (entry == first) entry = second;
                    }
                    TSquareList list{};
                    grades[n] = EvaluateWhiteKingPlacement<1>(*this, int8_t(FileOf(n)),
                                                              int8_t(RankOf(n)), copy, &list)
                                    ? 1
                                    : 0;
                    *this = saved;
                }
            }
            // Route test: the king must reach a graded square next to N, the
            // first one found. The route search never enters a square graded
            // 0, and N itself is often 0 (a defended black piece there): a
            // route to N would refuse every such neighbour, a wrong target
            // where only that piece's square controls the tracked one.
            uint8_t reachable = kNoSquare;
            ForEachNeighbour(n, [&](uint8_t q) {
                if (grades[q] == 0) return false;
                reachable = q;
                return true;
            });
            if (reachable == kNoSquare || !HasRoute(*this, reachable, grades)) return false;
            // Cover test: no black piece but the one on N guards the centre.
            uint8_t attacker = kNoSquare;
            uint8_t count;
            {
                TSavedSquare savedFirst(*this, IsBoardSquare(first) ? first : n);
                if (IsBoardSquare(first)) m_aSquares[first] = 0;
                count =
                    FindBlackAttacker(int8_t(FileOf(centre)), int8_t(RankOf(centre)), &attacker);
            }
            if (count != 0 && attacker != n) return false;
            if (result == kNoSquare || KingDistance(n, king) < KingDistance(result, king))
                result = n;
            return false;
        });
    }
    if (result != kNoSquare) return result;

    // Fallback: a square beside a black piece that stands next to the black
    // king and is attacked by White.
    const uint8_t pieceSquare =
        IsBoardSquare(squareA) && m_aSquares[squareA] != 0 ? squareA : squareB;
    if (IsBoardSquare(pieceSquare) && m_aSquares[pieceSquare] == BN) return kNoSquare;
    const uint8_t blackKing = BlackKingSquare();
    for (const uint8_t centre : {squareA, squareB}) {
        if (!IsBoardSquare(centre)) continue;
        ForEachNeighbour(centre, [&](uint8_t m) {
            if (!IsBlackPiece(m_aSquares[m]) || KingDistance(m, blackKing) != 1) return false;
            if (!IsSquareAttackedByWhite(int8_t(FileOf(m)), int8_t(RankOf(m)))) return false;
            return ForEachNeighbour(m, [&](uint8_t q) {
                const uint8_t c = m_aSquares[q];
                if (c != 0 && c != WK) return false;
                if (AttackedByBlack(*this, q)) return false;
                if (q != king && !HasRoute(*this, q, grades)) return false;
                result = q;
                return true;
            });
        });
        if (result != kNoSquare) return result;
    }
    return kNoSquare;
}
