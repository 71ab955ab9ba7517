// Attack tests: the most frequent questions of the search. Absent piece kinds
// are skipped by the counts before any square is read.
#include <cstdlib>

#include <bit>

#include "board/attack_tables.h"
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// Code of the first occupied square from (f, r) (excluded) by the steps; 0
// when the ray leaves the board first.
inline uint8_t FirstCodeOnRay(const uint8_t* sq, int f, int r, int df, int dr) {
    f += df;
    r += dr;
    while (IsOnBoard(f, r)) {
        uint8_t c = sq[SquareOf(f, r)];
        if (c) return c;
        f += df;
        r += dr;
    }
    return 0;
}

inline bool KnightAttacks(const uint8_t* sq, int target, uint8_t knight) {
    for (uint64_t jumps = attack_tables::kKnightZone[target]; jumps; jumps &= jumps - 1)
        if (sq[std::countr_zero(jumps)] == knight) return true;
    return false;
}

// Whether one of the line pieces has nothing between it and the target.
inline bool HasClearWay(uint64_t pieces, int target, uint64_t occupied) {
    for (; pieces; pieces &= pieces - 1)
        if ((attack_tables::kLines.between[target][std::countr_zero(pieces)] & occupied) == 0)
            return true;
    return false;
}

#if defined(__SSE2__)
// The line pieces on the square's lines, each tested for a clear way: a
// piece reaches the square exactly when it is the first man met from the
// square along that line. Reads the board once instead of walking eight rays.
template <bool White>
bool SlidersAttackOnLoadedBoard(const TChessboard& b, const __m128i (&q)[4], int target) {
    constexpr int kSide = White ? 0 : 1;
    constexpr uint8_t kDiagonalMask = White ? 0x44 : 0x84;
    constexpr uint8_t kStraightMask = White ? 0x48 : 0x88;
    const bool diagonal = b.m_aPieceCounts[PC_WB + kSide] + b.m_aPieceCounts[PC_WQ + kSide] != 0;
    const bool straight = b.m_aPieceCounts[PC_WR + kSide] + b.m_aPieceCounts[PC_WQ + kSide] != 0;
    if (!diagonal && !straight) return false;
    const uint64_t occupied = ~attack_tables::EqualMask(q, _mm_setzero_si128());
    uint64_t pieces = 0;
    if (diagonal)
        pieces |=
            attack_tables::MaskedSet(q, kDiagonalMask) & attack_tables::kLineSets.diagonal[target];
    if (straight)
        pieces |=
            attack_tables::MaskedSet(q, kStraightMask) & attack_tables::kLineSets.straight[target];
    return HasClearWay(pieces, target, occupied);
}
#endif

template <bool White>
bool SlidersAttack(const TChessboard& b, int f, int r) {
    constexpr int kSide = White ? 0 : 1;
    constexpr uint8_t kDiagonalMask = White ? 0x44 : 0x84;
    constexpr uint8_t kStraightMask = White ? 0x48 : 0x88;
    const uint8_t* sq = b.m_aSquares;
#if defined(__SSE2__)
    {
        const int diagonal = b.m_aPieceCounts[PC_WB + kSide] + b.m_aPieceCounts[PC_WQ + kSide];
        const int straight = b.m_aPieceCounts[PC_WR + kSide] + b.m_aPieceCounts[PC_WQ + kSide];
        if (!diagonal && !straight) return false;
        __m128i q[4];
        attack_tables::LoadSquares(sq, q);
        return SlidersAttackOnLoadedBoard<White>(b, q, SquareOf(f, r));
    }
#endif
    if (b.m_aPieceCounts[PC_WB + kSide] + b.m_aPieceCounts[PC_WQ + kSide]) {
        if ((FirstCodeOnRay(sq, f, r, 1, 1) & kDiagonalMask) == kDiagonalMask) return true;
        if ((FirstCodeOnRay(sq, f, r, -1, 1) & kDiagonalMask) == kDiagonalMask) return true;
        if ((FirstCodeOnRay(sq, f, r, 1, -1) & kDiagonalMask) == kDiagonalMask) return true;
        if ((FirstCodeOnRay(sq, f, r, -1, -1) & kDiagonalMask) == kDiagonalMask) return true;
    }
    if (b.m_aPieceCounts[PC_WR + kSide] + b.m_aPieceCounts[PC_WQ + kSide]) {
        if ((FirstCodeOnRay(sq, f, r, 0, -1) & kStraightMask) == kStraightMask) return true;
        if ((FirstCodeOnRay(sq, f, r, 0, 1) & kStraightMask) == kStraightMask) return true;
        if ((FirstCodeOnRay(sq, f, r, -1, 0) & kStraightMask) == kStraightMask) return true;
        if ((FirstCodeOnRay(sq, f, r, 1, 0) & kStraightMask) == kStraightMask) return true;
    }
    return false;
}

bool BlackAttacks(const TChessboard& b, int f, int r, bool withKing) {
    const uint8_t* sq = b.m_aSquares;
    if (withKing && std::abs(b.m_nBlackKingFile - f) <= 1 && std::abs(b.m_nBlackKingRank - r) <= 1) return true;
    if (r <= 5) {
        if (f > 0 && (sq[SquareOf(f - 1, r + 1)] & 0x82) == 0x82) return true;
        if (f < 7 && (sq[SquareOf(f + 1, r + 1)] & 0x82) == 0x82) return true;
    }
#if defined(__SSE2__)
    // The board read once serves the knights and the line pieces.
    if (b.m_aPieceCounts[PC_BN]) {
        __m128i q[4];
        attack_tables::LoadSquares(sq, q);
        const int target = SquareOf(f, r);
        if (attack_tables::EqualMask(q, _mm_set1_epi8(char(BN))) & attack_tables::kKnightZone[target]) return true;
        return SlidersAttackOnLoadedBoard<false>(b, q, target);
    }
#else
    if (b.m_aPieceCounts[PC_BN] && KnightAttacks(sq, SquareOf(f, r), BN)) return true;
#endif
    return SlidersAttack<false>(b, f, r);
}

// King, pawns and knights of White.
[[gnu::always_inline]] inline bool WhiteShortRangeAttacks(const TChessboard& b, int f, int r) {
    const uint8_t* sq = b.m_aSquares;
    if (std::abs(b.m_nWhiteKingFile - f) <= 1 && std::abs(b.m_nWhiteKingRank - r) <= 1) return true;
    if (r >= 2) {
        if (f > 0 && sq[SquareOf(f - 1, r - 1)] == WP) return true;
        if (f < 7 && sq[SquareOf(f + 1, r - 1)] == WP) return true;
    }
    if (!b.m_aPieceCounts[PC_WN]) return false;
#if defined(__SSE2__)
    // One read of the board as a set instead of a walk over the jump squares.
    __m128i q[4];
    attack_tables::LoadSquares(sq, q);
    return (attack_tables::EqualMask(q, _mm_set1_epi8(char(WN))) & attack_tables::kKnightZone[SquareOf(f, r)]) != 0;
#else
    return KnightAttacks(sq, SquareOf(f, r), WN);
#endif
}

// Whether the listed white line piece on `piece` reaches `target`. With
// `xray`, one white piece other than a pawn may stand between.
bool ListedPieceReaches(const TChessboard& b, int target, int piece, bool straight, bool diagonal, bool xray) {
    if (piece == target) return false;
    int df = FileOf(piece) - FileOf(target), dr = RankOf(piece) - RankOf(target);
    bool onStraight = df == 0 || dr == 0;
    bool onDiagonal = df == dr || df == -dr;
    if (!((straight && onStraight) || (diagonal && onDiagonal))) return false;
    // Aligned squares: walk by square index from the target to the piece.
    const int step = LineStep(target, piece);
    int passed = 0;
    for (int s = target + step; s != piece; s += step) {
        const uint8_t c = b.m_aSquares[s];
        if (c) {
            if (!xray || IsBlackPiece(c) || c == WP || ++passed > 1) return false;
        }
    }
    return true;
}

bool WhiteListedSlidersAttack(const TChessboard& b, int f, int r, bool xray) {
    const int target = SquareOf(f, r);
    const uint8_t* ps = b.m_aWhitePieceSquares;
    if (b.m_aPieceCounts[PC_WQ] && ListedPieceReaches(b, target, ps[WPS_QUEEN], true, true, xray)) return true;
    if (b.m_aPieceCounts[PC_WR]) {
        if (ListedPieceReaches(b, target, ps[WPS_ROOK1], true, false, xray)) return true;
        if (b.m_aPieceCounts[PC_WR] >= 2 && ListedPieceReaches(b, target, ps[WPS_ROOK2], true, false, xray))
            return true;
    }
    if (b.m_aPieceCounts[PC_WB]) {
        if (ListedPieceReaches(b, target, ps[WPS_BISHOP1], false, true, xray)) return true;
        if (b.m_aPieceCounts[PC_WB] >= 2 && ListedPieceReaches(b, target, ps[WPS_BISHOP2], false, true, xray))
            return true;
    }
    return false;
}

// ListedPieceReaches without x-ray, by the line tables: only the squares
// between are read. `lines` holds kOnFileOrRank and/or kOnDiagonal. An entry
// off the board takes the walk.
inline bool ListedPieceReachesByTable(const TChessboard& b, int target, int piece, uint8_t lines) {
    using namespace attack_tables;
    if (piece >= 64) return ListedPieceReaches(b, target, piece, lines & kOnFileOrRank, lines & kOnDiagonal, false);
    if (!(kLines.relation[target][piece] & lines)) return false;
    for (uint64_t between = kLines.between[target][piece]; between; between &= between - 1)
        if (b.m_aSquares[std::countr_zero(between)]) return false;
    return true;
}

[[gnu::always_inline]] inline bool WhiteListedSlidersAttackByTable(const TChessboard& b,
                                                                   int target) {
    using namespace attack_tables;
    const uint8_t* ps = b.m_aWhitePieceSquares;
    const uint8_t* counts = b.m_aPieceCounts;
    if (counts[PC_WQ] && ListedPieceReachesByTable(b, target, ps[WPS_QUEEN], kOnFileOrRank | kOnDiagonal))
        return true;
    if (counts[PC_WR]) {
        if (ListedPieceReachesByTable(b, target, ps[WPS_ROOK1], kOnFileOrRank)) return true;
        if (counts[PC_WR] >= 2 && ListedPieceReachesByTable(b, target, ps[WPS_ROOK2], kOnFileOrRank)) return true;
    }
    if (counts[PC_WB]) {
        if (ListedPieceReachesByTable(b, target, ps[WPS_BISHOP1], kOnDiagonal)) return true;
        if (counts[PC_WB] >= 2 && ListedPieceReachesByTable(b, target, ps[WPS_BISHOP2], kOnDiagonal)) return true;
    }
    return false;
}

[[gnu::always_inline]] inline bool WhiteAttacks(const TChessboard& b, int f, int r) {
    if (WhiteShortRangeAttacks(b, f, r)) return true;
    if (!b.m_bPieceSquaresValid) return SlidersAttack<true>(b, f, r);
    if (!IsOnBoard(f, r)) return WhiteListedSlidersAttack(b, f, r, false);
    return WhiteListedSlidersAttackByTable(b, SquareOf(f, r));
}

// Scanning x-ray ray: matching white slider hits; black pieces and white
// pawns end the ray; other white pieces are passed over.
bool XRayRayHits(const uint8_t* sq, int f, int r, int df, int dr, uint8_t mask) {
    f += df;
    r += dr;
    while (IsOnBoard(f, r)) {
        uint8_t c = sq[SquareOf(f, r)];
        if (c) {
            if ((c & mask) == mask) return true;
            if (IsBlackPiece(c) || c == WP) return false;
        }
        f += df;
        r += dr;
    }
    return false;
}

// Runs a test with one square emptied; only the square changes, the counts
// and the officer table keep their values.
template <typename Test>
bool WithSquareEmptied(TChessboard& b, uint8_t square, Test test) {
    const uint8_t saved = b.m_aSquares[square];
    b.m_aSquares[square] = 0;
    const bool result = test();
    b.m_aSquares[square] = saved;
    return result;
}

} // namespace

bool TChessboard::IsSquareAttackedByBlack(int8_t file, int8_t rank) const {
    return BlackAttacks(*this, file, rank, true);
}

bool TChessboard::IsSquareAttackedByBlackExceptKing(int8_t file, int8_t rank) const {
    return BlackAttacks(*this, file, rank, false);
}

bool TChessboard::IsSquareAttackedByWhiteScanning(int8_t file, int8_t rank) const {
    return WhiteShortRangeAttacks(*this, file, rank) || SlidersAttack<true>(*this, file, rank);
}

bool TChessboard::IsSquareAttackedByWhite(int8_t file, int8_t rank) const {
    return WhiteAttacks(*this, file, rank);
}

namespace {

// Square by square the same answers as IsSquareAttackedByWhite, with the board
// read once as square sets: the king, pawn and knight tests become set
// look-ups and a listed line piece one table look-up. With Any, only whether
// some square is open counts.
template <bool Any> uint64_t OpenSquares(const TChessboard& b, uint64_t squares) {
    using namespace attack_tables;
    const TSquareSets sets = ReadSquareSets(b.m_aSquares);
    squares &= ~sets.black;
    if (!b.m_bPieceSquaresValid || !IsOnBoard(b.m_nWhiteKingFile, b.m_nWhiteKingRank)) {
        uint64_t open = 0;
        for (; squares; squares &= squares - 1) {
            const int s = std::countr_zero(squares);
            if (!WhiteAttacks(b, FileOf(s), RankOf(s))) {
                if constexpr (Any) return 1;
                open |= Bit(s);
            }
        }
        return open;
    }
    squares &= ~(kKingZone[b.WhiteKingSquare()] | Bit(b.WhiteKingSquare()));
    const uint8_t* counts = b.m_aPieceCounts;
    const uint8_t* ps = b.m_aWhitePieceSquares;
    if constexpr (Any) {
        // Square by square: the first open square usually comes early, before
        // every piece has been read.
        const uint64_t knights = counts[PC_WN] ? sets.whiteKnights : 0;
        const auto reaches = [&](int target, int piece, uint8_t lines) {
            if (piece >= 64)
                return ListedPieceReaches(b, target, piece, lines & kOnFileOrRank,
                                          lines & kOnDiagonal, false);
            return (kLines.relation[target][piece] & lines) &&
                   !(kLines.between[target][piece] & sets.occupied);
        };
        for (; squares; squares &= squares - 1) {
            const int s = std::countr_zero(squares);
            if ((kWhitePawnAttackers[s] & sets.whitePawns) || (kKnightZone[s] & knights)) continue;
            if (counts[PC_WQ] && reaches(s, ps[WPS_QUEEN], kOnFileOrRank | kOnDiagonal)) continue;
            if (counts[PC_WR] && (reaches(s, ps[WPS_ROOK1], kOnFileOrRank) ||
                                  (counts[PC_WR] >= 2 && reaches(s, ps[WPS_ROOK2], kOnFileOrRank))))
                continue;
            if (counts[PC_WB] && (reaches(s, ps[WPS_BISHOP1], kOnDiagonal) ||
                                  (counts[PC_WB] >= 2 && reaches(s, ps[WPS_BISHOP2], kOnDiagonal))))
                continue;
            return 1;
        }
        return 0;
    }
    // The whole set: each man takes its squares at once.
    // Pawns take squares from the third rank up, as kWhitePawnAttackers reads them.
    squares &= ~(WhitePawnTakes(sets.whitePawns) & ~uint64_t(0xFFFF));
    if (counts[PC_WN])
        for (uint64_t knights = sets.whiteKnights; knights != 0 && squares != 0;
             knights &= knights - 1)
            squares &= ~kKnightZone[std::countr_zero(knights)];
    // A listed line piece takes the squares of its lines with nothing between.
    const auto strike = [&](int piece, bool straight, bool diagonal) {
        if (piece >= 64) {
            for (uint64_t left = squares; left != 0; left &= left - 1) {
                const int s = std::countr_zero(left);
                if (ListedPieceReaches(b, s, piece, straight, diagonal, false)) squares &= ~Bit(s);
            }
            return;
        }
        const uint64_t lines =
            (straight ? kLineSets.straight[piece] : 0) | (diagonal ? kLineSets.diagonal[piece] : 0);
        for (uint64_t reached = squares & lines; reached != 0; reached &= reached - 1) {
            const int s = std::countr_zero(reached);
            if (!(kLines.between[s][piece] & sets.occupied)) squares &= ~Bit(s);
        }
    };
    if (counts[PC_WQ] && squares) strike(ps[WPS_QUEEN], true, true);
    if (counts[PC_WR] && squares) {
        strike(ps[WPS_ROOK1], true, false);
        if (counts[PC_WR] >= 2 && squares) strike(ps[WPS_ROOK2], true, false);
    }
    if (counts[PC_WB] && squares) {
        strike(ps[WPS_BISHOP1], false, true);
        if (counts[PC_WB] >= 2 && squares) strike(ps[WPS_BISHOP2], false, true);
    }
    return squares;
}

} // namespace

bool TChessboard::IsAnySquareOpenToBlackKing(uint64_t squares) const {
    return OpenSquares<true>(*this, squares) != 0;
}

uint64_t TChessboard::SquaresOpenToBlackKing(uint64_t squares) const {
    return OpenSquares<false>(*this, squares);
}

bool TChessboard::IsSquareAttackedByWhiteWithXRay(int8_t file, int8_t rank) const {
    if (WhiteShortRangeAttacks(*this, file, rank)) return true;
    if (m_bPieceSquaresValid) return WhiteListedSlidersAttack(*this, file, rank, true);
    if (m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_WQ]) {
        if (XRayRayHits(m_aSquares, file, rank, 1, 1, 0x44)) return true;
        if (XRayRayHits(m_aSquares, file, rank, 1, -1, 0x44)) return true;
        if (XRayRayHits(m_aSquares, file, rank, -1, 1, 0x44)) return true;
        if (XRayRayHits(m_aSquares, file, rank, -1, -1, 0x44)) return true;
    }
    if (m_aPieceCounts[PC_WR] + m_aPieceCounts[PC_WQ]) {
        if (XRayRayHits(m_aSquares, file, rank, 0, -1, 0x48)) return true;
        if (XRayRayHits(m_aSquares, file, rank, 0, 1, 0x48)) return true;
        if (XRayRayHits(m_aSquares, file, rank, -1, 0, 0x48)) return true;
        if (XRayRayHits(m_aSquares, file, rank, 1, 0, 0x48)) return true;
    }
    return false;
}

uint64_t TChessboard::WhiteXRayAttackedSquares(uint64_t squares) const {
    using namespace attack_tables;
    const uint8_t* ps = m_aWhitePieceSquares;
    const uint8_t* counts = m_aPieceCounts;
    // The listed line pieces this test reads; an entry off the board takes the square-by-square test.
    const bool listed = m_bPieceSquaresValid && IsOnBoard(m_nWhiteKingFile, m_nWhiteKingRank) &&
                        !(counts[PC_WQ] && ps[WPS_QUEEN] >= 64) &&
                        !(counts[PC_WR] && (ps[WPS_ROOK1] >= 64 || (counts[PC_WR] >= 2 && ps[WPS_ROOK2] >= 64))) &&
                        !(counts[PC_WB] && (ps[WPS_BISHOP1] >= 64 || (counts[PC_WB] >= 2 && ps[WPS_BISHOP2] >= 64)));
    uint64_t attacked = 0;
    if (!listed) {
        for (; squares; squares &= squares - 1) {
            const int s = std::countr_zero(squares);
            if (IsSquareAttackedByWhiteWithXRay(int8_t(FileOf(s)), int8_t(RankOf(s)))) attacked |= Bit(s);
        }
        return attacked;
    }
    const TSquareSets sets = ReadSquareSets(m_aSquares);
    attacked = squares & (kKingZone[WhiteKingSquare()] | Bit(WhiteKingSquare()));
    squares &= ~attacked;
    const uint64_t knights = counts[PC_WN] ? sets.whiteKnights : 0;
    // A way is open when no black man or white pawn stands between and at
    // most one other white man does.
    const uint64_t stoppers = sets.black | sets.whitePawns;
    const auto reaches = [&](int target, int piece, uint8_t lines) {
        if (!(kLines.relation[target][piece] & lines)) return false;
        const uint64_t between = kLines.between[target][piece];
        const uint64_t passed = between & sets.occupied;
        return !(between & stoppers) && (passed & (passed - 1)) == 0;
    };
    for (; squares; squares &= squares - 1) {
        const int s = std::countr_zero(squares);
        const bool hit =
            (kWhitePawnAttackers[s] & sets.whitePawns) || (kKnightZone[s] & knights) ||
            (counts[PC_WQ] && reaches(s, ps[WPS_QUEEN], kOnFileOrRank | kOnDiagonal)) ||
            (counts[PC_WR] &&
             (reaches(s, ps[WPS_ROOK1], kOnFileOrRank) || (counts[PC_WR] >= 2 && reaches(s, ps[WPS_ROOK2], kOnFileOrRank)))) ||
            (counts[PC_WB] &&
             (reaches(s, ps[WPS_BISHOP1], kOnDiagonal) || (counts[PC_WB] >= 2 && reaches(s, ps[WPS_BISHOP2], kOnDiagonal))));
        if (hit) attacked |= Bit(s);
    }
    return attacked;
}

bool TChessboard::IsSquareAttackedByBlackWithSquareEmptied(int8_t file, int8_t rank, uint8_t square) {
    return WithSquareEmptied(*this, square, [&] { return IsSquareAttackedByBlack(file, rank); });
}

bool TChessboard::IsSquareAttackedByBlackExceptKingWithSquareEmptied(int8_t file, int8_t rank, uint8_t square) {
    return WithSquareEmptied(*this, square, [&] { return IsSquareAttackedByBlackExceptKing(file, rank); });
}

// The scanning test: the officer table would still list a piece lifted this way.
bool TChessboard::IsSquareAttackedByWhiteWithSquareEmptied(int8_t file, int8_t rank, uint8_t square) {
    return WithSquareEmptied(*this, square, [&] { return IsSquareAttackedByWhiteScanning(file, rank); });
}

bool TChessboard::DoesPieceAttackSquare(uint8_t target, uint8_t pieceSquare) const {
    const uint8_t code = m_aSquares[pieceSquare];
    const int df = FileOf(target) - FileOf(pieceSquare), dr = RankOf(target) - RankOf(pieceSquare);
    const int adf = std::abs(df), adr = std::abs(dr);
    switch (code & 0x1F) {
    case PK_KING: return (adf > adr ? adf : adr) <= 1;
    case PK_PAWN: return adf == 1 && dr == ((code & WHITE) ? 1 : -1);
    case PK_KNIGHT: return adf * adr == 2;
    case PK_BISHOP: return adf == adr && IsLineBetweenEmpty(pieceSquare, target);
    case PK_ROOK: return (adf == 0 || adr == 0) && IsLineBetweenEmpty(pieceSquare, target);
    case PK_QUEEN: return (adf == adr || adf == 0 || adr == 0) && IsLineBetweenEmpty(pieceSquare, target);
    default: return false;
    }
}

bool TChessboard::DoesPieceAttackSquareWithSquareEmptied(uint8_t target, uint8_t pieceSquare, uint8_t square) {
    return WithSquareEmptied(*this, square, [&] { return DoesPieceAttackSquare(target, pieceSquare); });
}

bool TChessboard::IsWhiteRookOrQueenFirstOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const {
    return IsWhiteStraightSlider(FirstCodeOnRay(m_aSquares, file, rank, fileStep, rankStep));
}

bool TChessboard::IsWhiteBishopOrQueenFirstOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const {
    return IsWhiteDiagonalSlider(FirstCodeOnRay(m_aSquares, file, rank, fileStep, rankStep));
}

uint8_t TChessboard::FindWhiteBishopOrQueenOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const {
    uint8_t sq = FirstPieceOnRay(file, rank, fileStep, rankStep);
    return sq != kNoSquare && IsWhiteDiagonalSlider(m_aSquares[sq]) ? sq : kNoSquare;
}

bool TChessboard::IsBlackRookOrQueenFirstOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const {
    return IsBlackStraightSlider(FirstCodeOnRay(m_aSquares, file, rank, fileStep, rankStep));
}

bool TChessboard::IsBlackBishopOrQueenFirstOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const {
    return IsBlackDiagonalSlider(FirstCodeOnRay(m_aSquares, file, rank, fileStep, rankStep));
}

uint8_t TChessboard::FirstPieceOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const {
    int f = file + fileStep, r = rank + rankStep;
    while (IsOnBoard(f, r)) {
        if (m_aSquares[SquareOf(f, r)]) return SquareOf(f, r);
        f += fileStep;
        r += rankStep;
    }
    return kNoSquare;
}

namespace {

// The king's neighbours one by one, the king lifted: the form for positions
// whose king fields lie off the board or whose king a reply has taken (set-up
// positions with White in check), which keep the answers they always had.
bool WhiteKingStepsOutByWalk(TChessboard& b) {
    const int f = b.m_nWhiteKingFile, r = b.m_nWhiteKingRank;
    const uint8_t kingSquare = SquareOf(f, r);
    b.m_aSquares[kingSquare] = 0;
    bool result = false;
    for (const auto& step : kKingStepsClockwise) {
        const int nf = f + step[0], nr = r + step[1];
        if (!IsOnBoard(nf, nr)) continue;
        if (!IsWhitePiece(b.m_aSquares[SquareOf(nf, nr)]) &&
            !b.IsSquareAttackedByBlack(int8_t(nf), int8_t(nr))) {
            result = true;
            break;
        }
    }
    b.m_aSquares[kingSquare] = WK;
    return result;
}

} // namespace

bool TChessboard::CanWhiteKingStepOut() {
    if (!IsOnBoard(m_nWhiteKingFile, m_nWhiteKingRank) ||
        !IsOnBoard(m_nBlackKingFile, m_nBlackKingRank) || m_aSquares[WhiteKingSquare()] != WK)
        return WhiteKingStepsOutByWalk(*this);
#if defined(__SSE2__)
    // The board read once as sets: asked after every check of White in the
    // heuristic passes, where the square-by-square test read it per square.
    using namespace attack_tables;
    const int king = WhiteKingSquare();
    const int blackKing = BlackKingSquare();
    __m128i q[4];
    LoadSquares(m_aSquares, q);
    const uint64_t occupied = ~EqualMask(q, _mm_setzero_si128()) & ~Bit(king);
    uint64_t squares = kKingZone[king] & ~ReadColourSet(m_aSquares, 6);
    squares &= ~(kKingZone[blackKing] | Bit(blackKing));
    // Black pawns take the squares diagonally below them, from the seventh rank
    // down; a pawn is matched by its mask, as the square-by-square test does.
    constexpr uint64_t kRank8 = 0xFFULL << 56;
    squares &= ~BlackPawnTakes(MaskedSet(q, 0x82) & ~kRank8);
    if (squares == 0) return false;
    const uint64_t knights = m_aPieceCounts[PC_BN] ? EqualMask(q, _mm_set1_epi8(char(BN))) : 0;
    const bool diagonal = m_aPieceCounts[PC_BB] + m_aPieceCounts[PC_BQ] != 0;
    const bool straight = m_aPieceCounts[PC_BR] + m_aPieceCounts[PC_BQ] != 0;
    const uint64_t diagonals = diagonal ? MaskedSet(q, 0x84) : 0;
    const uint64_t straights = straight ? MaskedSet(q, 0x88) : 0;
    for (; squares; squares &= squares - 1) {
        const int s = std::countr_zero(squares);
        if (kKnightZone[s] & knights) continue;
        const uint64_t lines =
            (diagonals & kLineSets.diagonal[s]) | (straights & kLineSets.straight[s]);
        if (!HasClearWay(lines, s, occupied)) return true;
    }
    return false;
#else
    return WhiteKingStepsOutByWalk(*this);
#endif
}
