// Position set-up from the 64 squares and the incremental updates of the
// derived fields.
#include <cstring>

#include "board/attacker_scan.h"
#include "board/chessboard.h"
#include "problem/chess_exception.h"

namespace {

// Only the throwing form of SetUp delivers these texts; the other form drops them and returns
// false.
constexpr const char* kPawnOnEdgeRank = "Pawns cannot occupy 1st nor 8th line of the chessboard.";
constexpr const char* kIllegalKings = "Illegal number of kings.";
constexpr const char* kBothKingsAttacked = "Both kings attacked.";

// Officer-table index of the first entry of a white kind; -1 when unlisted.
int FirstEntryOfWhiteKind(uint8_t code) {
    switch (code) {
    case WR: return WPS_ROOK1;
    case WB: return WPS_BISHOP1;
    case WN: return WPS_KNIGHT1;
    // The queen has a single entry and no second one that could move up, so it counts as unlisted
    // here.
    default: return -1;
    }
}

// Lowers the count of `code` lifted from `square`; when a listed white rook,
// bishop or knight leaves the first entry, the second moves up.
void RemoveFromDerivedFields(TChessboard& b, uint8_t square, uint8_t code) {
    int idx = CountIndexOfCode(code);
    // Codes without a count end here. TTemporaryMove relies on this, as it passes the captured
    // code without first checking for an empty square.
    if (idx < 0) return;
    int entry = FirstEntryOfWhiteKind(code);
    // The count must still include the lifted piece here. With rooks on 0 and 7, lifting 0 moves 7
    // into the first entry before the count drops to 1. Lifting the second piece needs no move,
    // because the lower count already hides its entry.
    if (entry >= 0 && b.m_aPieceCounts[idx] >= 2 && b.m_bPieceSquaresValid &&
        b.m_aWhitePieceSquares[entry] == square)
        b.m_aWhitePieceSquares[entry] = b.m_aWhitePieceSquares[entry + 1];
    --b.m_aPieceCounts[idx];
}

// Rebuilds counts, king squares, the officer table, checker codes and edge distance from
// m_aSquares alone. Nothing is rolled back on failure: fields written before the failing test keep
// their new values, so the position must not be used then.
template <bool Throw>
bool SetUp(TChessboard& b, bool bClearHeuristics) {
    auto fail = [](const char* message) -> bool {
        if constexpr (Throw) throw ChessException(message);
        return false;
    };
    // The counts must start at zero because they also choose the next free officer entry during
    // the scan.
    std::memset(b.m_aPieceCounts, 0, sizeof(b.m_aPieceCounts));
    b.m_bPieceSquaresValid = 1;
    int whiteKings = 0, blackKings = 0;
    for (int sq = 0; sq < 64; ++sq) {
        uint8_t c = b.m_aSquares[sq];
        if (!c) continue;
        int file = FileOf(sq), rank = RankOf(sq);
        switch (c) {
        case WK:
            b.m_nWhiteKingFile = int8_t(file);
            b.m_nWhiteKingRank = int8_t(rank);
            ++whiteKings;
            break;
        case BK:
            b.m_nBlackKingFile = int8_t(file);
            b.m_nBlackKingRank = int8_t(rank);
            ++blackKings;
            break;
        case WP:
        case BP:
            if (rank == 0 || rank == 7) return fail(kPawnOnEdgeRank);
            ++b.m_aPieceCounts[c == WP ? PC_WP : PC_BP];
            break;
        case BB:
        case BR:
        case BQ:
        case BN: ++b.m_aPieceCounts[CountIndexOfCode(c)]; break;
        case WQ:
            // The table has one queen entry, so a second queen makes the whole table invalid. Once
            // cleared, the flag stays 0 for the rest of the scan, while the counts go on.
            if (b.m_bPieceSquaresValid && b.m_aPieceCounts[PC_WQ] > 0)
                b.m_bPieceSquaresValid = 0;
            else if (b.m_bPieceSquaresValid)
                b.m_aWhitePieceSquares[WPS_QUEEN] = uint8_t(sq);
            ++b.m_aPieceCounts[PC_WQ];
            break;
        case WR:
        case WN: {
            int idx = CountIndexOfCode(c);
            int entry = FirstEntryOfWhiteKind(c);
            // Two entries per kind: knights on 1 and 6 fill WPS_KNIGHT1 and the entry after it,
            // and a third knight invalidates the table.
            if (b.m_bPieceSquaresValid && b.m_aPieceCounts[idx] >= 2)
                b.m_bPieceSquaresValid = 0;
            else if (b.m_bPieceSquaresValid)
                b.m_aWhitePieceSquares[entry + b.m_aPieceCounts[idx]] = uint8_t(sq);
            ++b.m_aPieceCounts[idx];
            break;
        }
        case WB: {
            uint8_t n = b.m_aPieceCounts[PC_WB];
            // A valid table also promises that two listed bishops stand on different colours.
            // Bishops on c1 and f1 are both listed; c1 and e3 share a colour and invalidate the
            // table.
            if (b.m_bPieceSquaresValid &&
                (n >= 2 || (n == 1 && SquareColour(b.m_aWhitePieceSquares[WPS_BISHOP1]) == SquareColour(sq))))
                b.m_bPieceSquaresValid = 0;
            else if (b.m_bPieceSquaresValid)
                b.m_aWhitePieceSquares[WPS_BISHOP1 + n] = uint8_t(sq);
            ++b.m_aPieceCounts[PC_WB];
            break;
        }
        default: break; // marked pieces and codes without colour are not counted
        }
    }
    // This must come before the checker codes, which start from the king coordinates: with a king
    // absent, those would still hold older values.
    if (whiteKings != 1 || blackKings != 1) return fail(kIllegalKings);
    b.m_nWhiteChecker = b.ComputeBlackCheckerCode(b.m_nWhiteKingFile, b.m_nWhiteKingRank);
    b.m_nBlackChecker = b.ComputeWhiteCheckerCode(b.m_nBlackKingFile, b.m_nBlackKingRank);
    b.SetBlackKingEdgeDistance();
    b.m_nMoveRestriction &= uint8_t(~(MR_WHITE_LOSSES | MR_BLACK_LOSSES));
    // A checker code is a square (0 to 63) or 64 for several checkers, and 255 for none, so below
    // 128 means in check.
    if (b.m_nWhiteChecker < 128 && b.m_nBlackChecker < 128) return fail(kBothKingsAttacked);
    // With false the caller's heuristic and search flags survive the set-up.
    if (bClearHeuristics) {
        b.m_nSpecialHeuristics = 0;
        b.m_shSearchFlags = 0;
    }
    return true;
}

// The checker code of (f, r) for the pieces of one colour: the attacker's
// square, 64 for a second one, 255 for none.
template <bool White>
uint8_t CheckerCode(const TChessboard& b, int f, int r, uint8_t* pPairs, uint64_t* pCount) {
    uint8_t code = 255;
    attacker_scan::ScanAttackers<White>(b, f, r, [&](int file, int rank, bool listed) {
        // The first attacker replaces 255 by its square, and any further one gives 64. Attackers
        // on 12 and 30 lead from 255 to 12 to 64.
        code = code == 255 ? SquareOf(file, rank) : 64;
        // Pairs are appended at *pCount, which is not reset here: the caller sets its start value
        // and provides two bytes for each listed attacker.
        if (listed && pPairs && pCount) {
            pPairs[2 * *pCount] = uint8_t(file);
            pPairs[2 * *pCount + 1] = uint8_t(rank);
            ++*pCount;
        }
        return false;
    });
    return code;
}

// Walks from `from` (excluded) by the steps; true when every square up to
// `to` (excluded) is empty.
bool IsWalkEmpty(const TChessboard& b, int from, int to, int stepF, int stepR) {
    // `to` must lie on the line given by the steps, otherwise the walk never meets it and leaves
    // the board. For neighbouring squares the loop does not run and the answer is true.
    int f = FileOf(from) + stepF, r = RankOf(from) + stepR;
    while (SquareOf(f, r) != to) {
        if (b.m_aSquares[SquareOf(f, r)]) return false;
        f += stepF;
        r += stepR;
    }
    return true;
}

} // namespace

void TChessboard::SetBlackKingEdgeDistance() {
    // The mask keeps the table index within 0 to 7 whatever the coordinates hold.
    uint8_t ef = g_aEdgeDistance[m_nBlackKingFile & 7], er = g_aEdgeDistance[m_nBlackKingRank & 7];
    uint16_t d = ef < er ? ef : er;
    // Only the edge-distance bits are replaced; the other state flags share the word and must
    // survive.
    m_shStateFlags = uint16_t((m_shStateFlags & ~STF_EDGE_DISTANCE) | (d << kEdgeDistanceShift));
}

// Every failure leaves as a ChessException, so a normal return is always true.
bool TChessboard::SetUpFromSquares(bool bClearHeuristics) { return SetUp<true>(*this, bClearHeuristics); }

bool TChessboard::TrySetUpFromSquares(bool bClearHeuristics) { return SetUp<false>(*this, bClearHeuristics); }

uint8_t TChessboard::ComputeWhiteCheckerCode(int8_t file, int8_t rank, uint8_t* pPairs, uint64_t* pCount) const {
    return CheckerCode<true>(*this, file, rank, pPairs, pCount);
}

uint8_t TChessboard::ComputeBlackCheckerCode(int8_t file, int8_t rank, uint8_t* pPairs, uint64_t* pCount) const {
    return CheckerCode<false>(*this, file, rank, pPairs, pCount);
}

// Refills the officer table from the squares, lowest square first. It trusts m_aPieceCounts, so
// the counts must be right beforehand. Entries of a kind with count 0 keep their old content, and
// readers must look at the count first.
void TChessboard::UpdateWhitePieceSquares() {
    if (m_aPieceCounts[PC_WQ]) {
        m_aWhitePieceSquares[WPS_QUEEN] = kNoSquare;
        for (int sq = 0; sq < 64; ++sq)
            if (m_aSquares[sq] == WQ) {
                m_aWhitePieceSquares[WPS_QUEEN] = uint8_t(sq);
                break;
            }
    }
    const struct {
        uint8_t code;
        int entry;
        int count;
    } kinds[3] = {{WR, WPS_ROOK1, PC_WR}, {WB, WPS_BISHOP1, PC_WB}, {WN, WPS_KNIGHT1, PC_WN}};
    for (const auto& k : kinds) {
        if (m_aPieceCounts[k.count] == 0) continue;
        int sq = 0;
        while (sq < 64 && m_aSquares[sq] != k.code) ++sq;
        m_aWhitePieceSquares[k.entry] = sq < 64 ? uint8_t(sq) : kNoSquare;
        if (m_aPieceCounts[k.count] >= 2) {
            // If not even the first piece was found, sq is 64, the search starts at 65 and ends at
            // once, and both entries become kNoSquare.
            int next = sq + 1;
            while (next < 64 && m_aSquares[next] != k.code) ++next;
            m_aWhitePieceSquares[k.entry + 1] = next < 64 ? uint8_t(next) : kNoSquare;
        }
    }
    m_bPieceSquaresValid = 1;
}

// Whatever stood on the square is overwritten without being uncounted, so callers first take a
// captured piece out of the counts. The checker codes are not recomputed.
void TChessboard::PutPiece(uint8_t square, uint8_t code) {
    m_aSquares[square] = code;
    switch (code) {
    case WK:
        m_nWhiteKingFile = int8_t(FileOf(square));
        m_nWhiteKingRank = int8_t(RankOf(square));
        break;
    case BK:
        m_nBlackKingFile = int8_t(FileOf(square));
        m_nBlackKingRank = int8_t(RankOf(square));
        SetBlackKingEdgeDistance();
        break;
    case WP:
    case BP:
    case BB:
    case BR:
    case BQ:
    case BN: ++m_aPieceCounts[CountIndexOfCode(code)]; break;
    case WR:
    case WB:
    case WN: {
        int idx = CountIndexOfCode(code);
        // The count before the increment selects the entry: 0 the first, 1 the second.
        if (m_bPieceSquaresValid && m_aPieceCounts[idx] < 2)
            m_aWhitePieceSquares[FirstEntryOfWhiteKind(code) + m_aPieceCounts[idx]] = square;
        ++m_aPieceCounts[idx];
        break;
    }
    case WQ:
        if (m_bPieceSquaresValid && m_aPieceCounts[PC_WQ] == 0) m_aWhitePieceSquares[WPS_QUEEN] = square;
        ++m_aPieceCounts[PC_WQ];
        break;
    default: break;
    }
}

// The lifted code is kept in m_nCode, since the square no longer shows it. King coordinates and
// checker codes are left alone.
TPieceRemoval::TPieceRemoval(TChessboard* pBoard, uint8_t square)
    : m_pBoard(pBoard), m_nSquare(square), m_nCode(pBoard->m_aSquares[square]) {
    pBoard->m_aSquares[square] = 0;
    RemoveFromDerivedFields(*pBoard, square, m_nCode);
}

// All codes are read in the initialisers, before the body empties a square. Only a piece standing
// on `to` is captured, so a pawn taken en passant stays on the board.
TTemporaryMove::TTemporaryMove(TChessboard* pBoard, uint8_t from, uint8_t to, uint8_t promotionKind)
    : m_pBoard(pBoard), m_nCaptured(pBoard->m_aSquares[to]), m_nMoving(pBoard->m_aSquares[from]),
      m_nPlaced(pBoard->m_aSquares[from]), m_nFrom(from), m_nTo(to) {
    TChessboard& b = *pBoard;
    b.m_aSquares[from] = 0;
    // Kings have no count and no officer entry, so only the squares and the king coordinates
    // follow the move. Edge distance and checker codes keep their values from before it.
    if (m_nMoving & PK_KING) {
        b.m_aSquares[to] = 0;
        RemoveFromDerivedFields(b, to, m_nCaptured);
        b.m_aSquares[to] = m_nMoving;
        if (m_nMoving & WHITE) {
            b.m_nWhiteKingFile = int8_t(FileOf(to));
            b.m_nWhiteKingRank = int8_t(RankOf(to));
        } else {
            b.m_nBlackKingFile = int8_t(FileOf(to));
            b.m_nBlackKingRank = int8_t(RankOf(to));
        }
        return;
    }
    // Taking the mover out and putting it back on `to` through PutPiece is what brings its count
    // and officer entry up to date.
    RemoveFromDerivedFields(b, from, m_nMoving);
    b.m_aSquares[to] = 0;
    RemoveFromDerivedFields(b, to, m_nCaptured);
    // A pawn reaching the last rank becomes the requested kind, or a queen when promotionKind is
    // 0.
    if (m_nMoving == WP && RankOf(to) == 7)
        m_nPlaced = promotionKind ? uint8_t(promotionKind | WHITE) : uint8_t(WQ);
    else if (IsBlackPawnKind(m_nMoving) && RankOf(to) == 0)
        m_nPlaced = promotionKind ? uint8_t(promotionKind | BLACK) : uint8_t(BQ);
    b.PutPiece(to, m_nPlaced);
}

// Undoes the constructor in reverse, which requires the board to be as the constructor left it;
// later temporary changes must be undone first.
TTemporaryMove::~TTemporaryMove() {
    TChessboard& b = *m_pBoard;
    if (m_nMoving & PK_KING) {
        b.m_aSquares[m_nTo] = 0;
        if (m_nCaptured) b.PutPiece(m_nTo, m_nCaptured);
        b.m_aSquares[m_nFrom] = m_nMoving;
        if (m_nMoving & WHITE) {
            b.m_nWhiteKingFile = int8_t(FileOf(m_nFrom));
            b.m_nWhiteKingRank = int8_t(RankOf(m_nFrom));
        } else {
            b.m_nBlackKingFile = int8_t(FileOf(m_nFrom));
            b.m_nBlackKingRank = int8_t(RankOf(m_nFrom));
        }
        return;
    }
    b.m_aSquares[m_nTo] = 0;
    // Uncounts the placed piece, not the moving one: after a promotion the queen leaves the counts
    // here and the pawn returns through PutPiece below.
    RemoveFromDerivedFields(b, m_nTo, m_nPlaced);
    if (m_nCaptured) b.PutPiece(m_nTo, m_nCaptured);
    // The piece comes back behind its twin in the table: rooks listed as 0, 7 are listed as 7, 0
    // after the rook from 0 has moved and returned. The order of the two entries must therefore
    // carry no meaning.
    b.PutPiece(m_nFrom, m_nMoving);
}

// Adjusts counts and officer table only; the squares are not written here.
void TChessboard::UpdateCountsAfterWhitePromotion(const TChessMove& move) {
    --m_aPieceCounts[PC_WP];
    uint8_t s = move.m_nTo;
    switch (move.PromotionKind()) {
    case PK_BISHOP: {
        uint8_t n = m_aPieceCounts[PC_WB];
        if (m_bPieceSquaresValid) {
            // Keeps the same rule as SetUp. With a bishop on c1, a promotion on c8 fills the
            // second entry, while one on d8 has the same colour and invalidates the table.
            if (n == 0 || (n == 1 && SquareColour(s) != SquareColour(m_aWhitePieceSquares[WPS_BISHOP1])))
                m_aWhitePieceSquares[WPS_BISHOP1 + n] = s;
            else
                m_bPieceSquaresValid = 0;
        }
        ++m_aPieceCounts[PC_WB];
        break;
    }
    case PK_ROOK:
    case PK_KNIGHT: {
        int idx = move.PromotionKind() == PK_ROOK ? PC_WR : PC_WN;
        int entry = move.PromotionKind() == PK_ROOK ? WPS_ROOK1 : WPS_KNIGHT1;
        if (m_bPieceSquaresValid) {
            if (m_aPieceCounts[idx] >= 2)
                m_bPieceSquaresValid = 0;
            else
                m_aWhitePieceSquares[entry + m_aPieceCounts[idx]] = s;
        }
        ++m_aPieceCounts[idx];
        break;
    }
    case PK_QUEEN:
        if (m_bPieceSquaresValid) {
            if (m_aPieceCounts[PC_WQ] > 0)
                m_bPieceSquaresValid = 0;
            else
                m_aWhitePieceSquares[WPS_QUEEN] = s;
        }
        ++m_aPieceCounts[PC_WQ];
        break;
    default: break;
    }
}

void TChessboard::UpdateCountsAfterBlackPromotion(const TChessMove& move) {
    --m_aPieceCounts[PC_BP];
    int idx = CountIndexOfKind(move.PromotionKind());
    // The black count of a kind sits directly after the white one, hence the + 1. Black pieces
    // have no officer table to maintain.
    if (idx >= 0 && idx != PC_WP) ++m_aPieceCounts[idx + 1];
}

// Takes the piece off only if it is White's sole bishop or knight and its removal opens no line to
// the black king. Returns its code, or 0 with outSquare untouched; the caller needs both values to
// put the piece back.
uint8_t TChessboard::RemoveSingleWhiteMinorPiece(uint8_t& outSquare) {
    if (m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_WN] != 1) return 0;
    int sq = 0;
    while (sq < 64 && m_aSquares[sq] != WB && m_aSquares[sq] != WN) ++sq;
    if (sq == 64) return 0; // counts out of step with the squares: nothing to take off
    const uint8_t code = m_aSquares[sq];
    const int king = BlackKingSquare();
    const int df = FileOf(king) - FileOf(sq), dr = RankOf(king) - RankOf(sq);
    // A line from the king through the piece along which a white slider could
    // give a discovered check once the piece is gone.
    bool onLine;
    // A bishop attacks along diagonals itself, so lifting it can only open a file or rank; a
    // knight can block any of the eight lines.
    if (code == WB) onLine = df == 0 || dr == 0;
    else onLine = df == 0 || dr == 0 || df == dr || df == -dr;
    // Example: king e8, knight e4, rook e1. The walk down e7, e6 and e5 is empty, the next piece
    // behind the knight is the rook, and the removal is refused.
    if (onLine && IsWalkEmpty(*this, king, sq, -Sign(df), -Sign(dr))) {
        uint8_t behind = FirstPieceOnRay(int8_t(FileOf(sq)), int8_t(RankOf(sq)), int8_t(-Sign(df)), int8_t(-Sign(dr)));
        if (behind != kNoSquare) {
            uint8_t c = m_aSquares[behind];
            bool straight = df == 0 || dr == 0;
            if (straight ? IsWhiteStraightSlider(c) : IsWhiteDiagonalSlider(c)) return 0;
        }
    }
    m_aSquares[sq] = 0;
    // The count falls to 0 here, so the officer entry left behind is no longer read as a piece.
    --m_aPieceCounts[code == WB ? PC_WB : PC_WN];
    outSquare = uint8_t(sq);
    return code;
}

bool TChessboard::HasWhiteBishopsOnBothColours() const {
    if (m_aPieceCounts[PC_WB] < 2) return false;
    // A valid table answers at once from its two entries; otherwise the scan compares each bishop
    // with the first one found.
    if (m_bPieceSquaresValid)
        return SquareColour(m_aWhitePieceSquares[WPS_BISHOP1]) != SquareColour(m_aWhitePieceSquares[WPS_BISHOP2]);
    int first = -1;
    for (int sq = 0; sq < 64; ++sq) {
        if (m_aSquares[sq] != WB) continue;
        if (first < 0) first = sq;
        else if (SquareColour(sq) != SquareColour(first)) return true;
    }
    return false;
}

// Compares the two bishops on the lowest squares, without the officer table. With fewer than two
// bishops this and HasWhiteBishopsOnBothColours are both false, so neither is simply the negation
// of the other.
bool TChessboard::AreWhiteBishopsOnSameColour() const {
    if (m_aPieceCounts[PC_WB] < 2) return false;
    int first = -1;
    for (int sq = 0; sq < 64; ++sq) {
        if (m_aSquares[sq] != WB) continue;
        if (first < 0) first = sq;
        else return SquareColour(sq) == SquareColour(first);
    }
    return false;
}
