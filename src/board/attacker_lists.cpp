// Attacker lists: which pieces of one colour attack a square. One search in
// every shape the callers need; the shapes differ only in compile-time
// settings, so each variant is as lean as a hand-written loop.
#include <cstdlib>

#include "board/attack_tables.h"
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// The low six bits of an entry hold the square and the two flags sit above them, so a direct,
// unpinned attacker is exactly an entry below 64. A man on e4 (square 28) is listed as 28, pinned
// as 92, behind another attacker as 156, and both as 220. Code that wants the square of a flagged
// entry has to mask with 63 first.
constexpr uint8_t kPinnedBit = 64;
constexpr uint8_t kXRayBit = 128;

// Mark keeps a pinned man in the list with its flag set; LeaveOut drops it, so it adds nothing to
// the count either.
enum class PinnedAttackers { Mark, LeaveOut };

// An attacker on s that would expose its own king by taking on (tf, tr).
template <bool White>
bool IsPinnedAttacker(const TChessboard& b, int s, int tf, int tr) {
    const int kf = White ? b.m_nWhiteKingFile : b.m_nBlackKingFile;
    const int kr = White ? b.m_nWhiteKingRank : b.m_nBlackKingRank;
    const int sf = FileOf(s), sr = RankOf(s);
    // Both tests below use the vector from the king to the piece. With the king on e1 and a piece
    // on e4 it is (0, 3). Taking on e8 gives 0 * 3 == -4 * 0, a move along the line, so no pin;
    // taking on h4 gives -3 * 3 against 0 * 0, so the search for a pinner goes on.
    const int dkf = sf - kf, dkr = sr - kr;
    if (dkf != 0 && dkr != 0 && dkf != dkr && dkf != -dkr) return false;
    // Taking along the pin line (the pinner included) keeps the king covered.
    if ((sf - tf) * dkr == (sr - tr) * dkf) return false;
    // Nothing stands beyond an edge square except along the edge itself.
    const bool edgeFile = IsEdgeCoordinate(sf), edgeRank = IsEdgeCoordinate(sr);
    // A pinner must stand beyond the piece as seen from the king. With the king on e1 and the
    // piece on h4 the line leaves the board at h4, so nothing can pin it. With the piece on h1 the
    // line runs along the first rank, and only such a shared edge goes on to the full test.
    if (edgeFile || edgeRank) {
        const bool kingOnEdge =
            White ? (IsEdgeCoordinate(kf) || IsEdgeCoordinate(kr)) : b.BlackKingEdgeDistance() == 0;
        if (!kingOnEdge) return false;
        if (!((edgeFile && sf == kf) || (edgeRank && sr == kr))) return false;
    }
    return White ? b.IsPinLineToWhiteKing(int8_t(sf), int8_t(sr))
                 : b.IsPinLineToBlackKing(int8_t(sf), int8_t(sr));
}

// The search. A list variant writes every accepted entry and returns their
// number; a first-only variant writes its first entry to *out and returns 1
// (0 and *out untouched when there is none).
template <bool White, bool WithKing, PinnedAttackers Pinned, bool XRays, bool FirstOnly>
uint8_t SearchAttackers(const TChessboard& b, int tf, int tr, uint8_t* out) {
    // The stages below run king, pawns, knights, diagonals, then files and ranks. A first-only
    // search stops at its first hit in that order, so it tells that an attacker exists, not which
    // one is cheapest.
    static_assert(!(FirstOnly && XRays), "a first-attacker search never follows batteries");
    // The count of each black kind directly follows the white one, so adding kSide to a PC_W index
    // selects the colour.
    constexpr int kSide = White ? 0 : 1;
    constexpr uint8_t kPawn = White ? WP : BP;
    constexpr uint8_t kKnight = White ? WN : BN;
    // Each mask joins a colour bit (0x40 white, 0x80 black) with a movement bit: 0x04 for
    // diagonals, 0x08 for files and ranks. A queen carries both movement bits, so it passes either
    // mask.
    constexpr uint8_t kDiagonalMask = White ? 0x44 : 0x84;
    constexpr uint8_t kStraightMask = White ? 0x48 : 0x88;
    const uint8_t* sq = b.m_aSquares;
    const uint8_t* counts = b.m_aPieceCounts;
    const int target = SquareOf(tf, tr);
    uint8_t n = 0;

    // Each returns true when a first-only search is done.
    auto emit = [&](uint8_t entry) -> bool {
        // The true returned here passes up through take and ray to the `return 1` lines. List
        // variants get false every time and therefore run through all stages. There is no bound on
        // n: the caller's array must have room for every entry.
        if constexpr (FirstOnly) {
            *out = entry;
            return true;
        } else {
            out[n++] = entry;
            return false;
        }
    };
    auto take = [&](int s, uint8_t bits) -> bool {
        // The pin test depends on the target as well as the piece, so the same man can be pinned
        // for one target and free for another.
        if (IsPinnedAttacker<White>(b, s, tf, tr)) {
            if constexpr (Pinned == PinnedAttackers::LeaveOut) return false;
            else return emit(uint8_t(s | bits | kPinnedBit));
        }
        return emit(uint8_t(s | bits));
    };
    // Goes from (f, r) by the steps: the first matching line piece is the
    // front attacker, the ones behind it (x-ray variants only) its battery.
    // Each next man on the ray comes from the occupied squares at once.
    const bool lines = counts[PC_WB + kSide] + counts[PC_WR + kSide] + counts[PC_WQ + kSide] != 0;
    // The zero set is never searched, since every ray call sits behind a count test for a bishop,
    // rook or queen.
    const uint64_t occupied = lines ? attack_tables::ReadOccupied(sq) : 0;
    auto ray = [&](int f, int r, int df, int dr, uint8_t mask, bool front) -> bool {
        const int direction = attack_tables::RayDirection(df, dr);
        for (int s = SquareOf(f, r);;) {
            // The ray table leaves out its start square, so passing the last man found continues
            // with the one behind it.
            s = attack_tables::FirstOnRay(direction, s, occupied);
            if (s < 0) return false;
            if ((sq[s] & mask) != mask) return false;
            if (take(s, front ? 0 : kXRayBit)) return true;
            // In x-ray variants the walk goes on even when take left the front man out as pinned.
            // The man behind is then listed with kXRayBit although its front piece is absent from
            // the list.
            if constexpr (!XRays) return false;
            front = false;
        }
    };

    if constexpr (WithKing) {
        const int kf = White ? b.m_nWhiteKingFile : b.m_nBlackKingFile;
        const int kr = White ? b.m_nWhiteKingRank : b.m_nBlackKingRank;
        // The king goes straight to emit because the pin test measures from the king itself.
        // Whether the other side guards the target is not looked at here.
        if (std::abs(kf - tf) <= 1 && std::abs(kr - tr) <= 1 && emit(SquareOf(kf, kr))) return 1;
    }

    // Pawns never stand on the first or last rank, so a white one attacks from rank index 1 up and
    // its targets start at 2; black mirrors this with 5. The limits also keep tr + dr on the
    // board.
    if (counts[PC_WP + kSide] && (White ? tr >= 2 : tr <= 5)) {
        constexpr int dr = White ? -1 : 1;
        const bool diagonalBehind = counts[PC_WB + kSide] + counts[PC_WQ + kSide] != 0;
        for (int df = -1; df <= 1; df += 2) {
            const int pf = tf + df;
            // Without this test a file of -1 or 8 would wrap to a square on a neighbouring rank.
            if (pf < 0 || pf > 7) continue;
            const int s = SquareOf(pf, tr + dr);
            if (sq[s] != kPawn) continue;
            if (take(s, 0)) return 1;
            // A bishop or queen behind the pawn joins the capture sequence.
            if constexpr (XRays) {
                // The walk starts on the pawn and leads away from the target. The diagonal stage
                // stops at the pawn, so the men behind it are picked up only here and are not
                // listed twice.
                if (diagonalBehind) ray(pf, tr + dr, df, dr, kDiagonalMask, false);
            }
        }
    }

    if (counts[PC_WN + kSide]) {
        // While the flag is set, white knights come from their slots and the board is not read, so
        // slots and board must agree.
        if (White && b.m_bPieceSquaresValid) {
            const int listed = counts[PC_WN] >= 2 ? 2 : 1;
            for (int i = 0; i < listed; ++i) {
                const int s = b.m_aWhitePieceSquares[WPS_KNIGHT1 + i];
                if (s >= 64) continue;
                // A product of 2 arises only from distances 1 and 2, which is the knight's jump.
                if (std::abs(FileOf(s) - tf) * std::abs(RankOf(s) - tr) == 2 && take(s, 0)) return 1;
            }
        } else {
            // No edge test follows, so the row picked for the target must hold only jumps that
            // stay on the board.
            const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[target]];
            for (int i = 0; i < 8; ++i) {
                if (i > 0 && jumps[i] == jumps[i - 1]) break; // the row's padding
                const int s = target + jumps[i];
                if (sq[s] == kKnight && take(s, 0)) return 1;
            }
        }
    }

    if (counts[PC_WB + kSide] + counts[PC_WQ + kSide]) {
        if (ray(tf, tr, 1, 1, kDiagonalMask, true)) return 1;
        // The two colours try the middle diagonals in opposite order. This shows in the order of
        // list entries, in the man a first-only search reports, and in ties between equally valued
        // pieces.
        if constexpr (White) {
            if (ray(tf, tr, 1, -1, kDiagonalMask, true)) return 1;
            if (ray(tf, tr, -1, 1, kDiagonalMask, true)) return 1;
        } else {
            if (ray(tf, tr, -1, 1, kDiagonalMask, true)) return 1;
            if (ray(tf, tr, 1, -1, kDiagonalMask, true)) return 1;
        }
        if (ray(tf, tr, -1, -1, kDiagonalMask, true)) return 1;
    }

    // A queen is counted in both line stages but is listed once, because it cannot share a
    // diagonal and a file or rank with the same target.
    if (counts[PC_WR + kSide] + counts[PC_WQ + kSide]) {
        if (ray(tf, tr, 0, -1, kStraightMask, true)) return 1;
        if (ray(tf, tr, 0, 1, kStraightMask, true)) return 1;
        if (ray(tf, tr, -1, 0, kStraightMask, true)) return 1;
        if (ray(tf, tr, 1, 0, kStraightMask, true)) return 1;
    }

    return FirstOnly ? 0 : n;
}

// Names for the template arguments, given in the order colour, king, pinned, x-rays, extent. Four
// of them are plain bools, so swapping two still compiles and silently selects another search.
constexpr auto kMark = PinnedAttackers::Mark;
constexpr auto kLeaveOut = PinnedAttackers::LeaveOut;
constexpr bool kWhite = true, kBlack = false;
constexpr bool kKing = true, kNoKing = false;
constexpr bool kXRays = true, kDirect = false;
constexpr bool kFirst = true, kAll = false;

} // namespace

// ---- White ----

uint8_t TChessboard::ListWhiteAttackersWithXRays(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kWhite, kKing, kMark, kXRays, kAll>(*this, file, rank, out);
}
uint8_t TChessboard::ListWhiteAttackers(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kWhite, kKing, kMark, kDirect, kAll>(*this, file, rank, out);
}
uint8_t TChessboard::ListWhiteAttackersExceptKing(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kWhite, kNoKing, kMark, kDirect, kAll>(*this, file, rank, out);
}
uint8_t TChessboard::ListWhiteAttackersWithXRaysExceptKing(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kWhite, kNoKing, kMark, kXRays, kAll>(*this, file, rank, out);
}
uint8_t TChessboard::ListUnpinnedWhiteAttackers(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kWhite, kKing, kLeaveOut, kDirect, kAll>(*this, file, rank, out);
}
uint8_t TChessboard::ListUnpinnedWhiteAttackersExceptKing(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kWhite, kNoKing, kLeaveOut, kDirect, kAll>(*this, file, rank, out);
}
uint8_t TChessboard::ListUnpinnedWhiteAttackersWithXRays(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kWhite, kKing, kLeaveOut, kXRays, kAll>(*this, file, rank, out);
}
// The entry may carry kPinnedBit, so *out is not a plain square until masked; the unpinned variant
// below always gives one under 64.
uint8_t TChessboard::FindWhiteAttacker(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kWhite, kKing, kMark, kDirect, kFirst>(*this, file, rank, out);
}
uint8_t TChessboard::FindUnpinnedWhiteAttacker(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kWhite, kKing, kLeaveOut, kDirect, kFirst>(*this, file, rank, out);
}
uint8_t TChessboard::FindWhiteAttackerExceptKing(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kWhite, kNoKing, kMark, kDirect, kFirst>(*this, file, rank, out);
}
uint8_t TChessboard::FindUnpinnedWhiteAttackerExceptKing(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kWhite, kNoKing, kLeaveOut, kDirect, kFirst>(*this, file, rank, out);
}

// ---- Black ----

uint8_t TChessboard::ListBlackAttackersWithXRays(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kBlack, kKing, kMark, kXRays, kAll>(*this, file, rank, out);
}
uint8_t TChessboard::ListBlackAttackers(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kBlack, kKing, kMark, kDirect, kAll>(*this, file, rank, out);
}
uint8_t TChessboard::ListBlackAttackersExceptKing(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kBlack, kNoKing, kMark, kDirect, kAll>(*this, file, rank, out);
}
uint8_t TChessboard::ListBlackAttackersWithXRaysExceptKing(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kBlack, kNoKing, kMark, kXRays, kAll>(*this, file, rank, out);
}
uint8_t TChessboard::ListUnpinnedBlackAttackers(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kBlack, kKing, kLeaveOut, kDirect, kAll>(*this, file, rank, out);
}
uint8_t TChessboard::ListUnpinnedBlackAttackersExceptKing(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kBlack, kNoKing, kLeaveOut, kDirect, kAll>(*this, file, rank, out);
}
uint8_t TChessboard::ListUnpinnedBlackAttackersWithXRays(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kBlack, kKing, kLeaveOut, kXRays, kAll>(*this, file, rank, out);
}
uint8_t TChessboard::ListUnpinnedWhiteAttackersWithXRaysExceptKing(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kWhite, kNoKing, kLeaveOut, kXRays, kAll>(*this, file, rank, out);
}

uint8_t TChessboard::ListUnpinnedBlackAttackersWithXRaysExceptKing(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kBlack, kNoKing, kLeaveOut, kXRays, kAll>(*this, file, rank, out);
}
uint8_t TChessboard::FindBlackAttacker(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kBlack, kKing, kMark, kDirect, kFirst>(*this, file, rank, out);
}
uint8_t TChessboard::FindUnpinnedBlackAttacker(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kBlack, kKing, kLeaveOut, kDirect, kFirst>(*this, file, rank, out);
}
uint8_t TChessboard::FindBlackAttackerExceptKing(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kBlack, kNoKing, kMark, kDirect, kFirst>(*this, file, rank, out);
}
uint8_t TChessboard::FindUnpinnedBlackAttackerExceptKing(int8_t file, int8_t rank, uint8_t* out) const {
    return SearchAttackers<kBlack, kNoKing, kLeaveOut, kDirect, kFirst>(*this, file, rank, out);
}

// ---- Valuation of a list ----

uint8_t TChessboard::FindCheapestListedPiece(uint8_t count, const uint8_t* list) const {
    // The result is 255 when no entry qualifies. The comparison is strict, so the earliest of
    // equally cheap pieces wins, and a piece valued 99 or more is never chosen.
    uint8_t best = 255;
    uint8_t bestValue = 99;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t entry = list[i];
        if (entry >= 64) continue; // pinned or behind another attacker
        // Masking with 0x1F strips the colour bits, so both sides share one value table: 0x82, a
        // black pawn, reads index 2. The value comes from the board as it is now, so the list must
        // belong to the current position.
        const uint8_t value = g_aPieceValue[m_aSquares[entry] & 0x1F];
        if (value < bestValue) {
            bestValue = value;
            best = entry;
        }
    }
    return best;
}

bool TChessboard::IsAnyListedPieceCheaperThan(uint8_t count, const uint8_t* list, uint8_t value) const {
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t entry = list[i];
        // A piece of equal value does not count as cheaper.
        if (entry < 64 && g_aPieceValue[m_aSquares[entry] & 0x1F] < value) return true;
    }
    return false;
}

uint8_t TChessboard::FindLoneUndefendedBlackPawnAttacker(uint8_t square) const {
    uint8_t list[16];
    // Any second entry ends the test, including the king or a bishop or queen lined up behind the
    // pawn. Pinned attackers are left out, so they do not spoil the count.
    if (ListUnpinnedBlackAttackersWithXRays(int8_t(FileOf(square)), int8_t(RankOf(square)), list) != 1) return 0;
    // A lone x-ray entry (its front piece left out as pinned) is never a pawn.
    const uint8_t pawn = list[0];
    // exact code 0x82
    if (pawn >= 64 || m_aSquares[pawn] != BP) return 0;
    // Zero can mean "none" because square 0 is a1, where no pawn stands.
    return IsSquareAttackedByBlack(int8_t(FileOf(pawn)), int8_t(RankOf(pawn))) ? 0 : pawn;
}

// ---- Searches with one square emptied ----

uint8_t TChessboard::FindUnpinnedBlackAttackerExceptKingWithSquareEmptied(int8_t file, int8_t rank, uint8_t* out,
                                                                          uint8_t square) {
    // The board is changed for the length of the search and then put back, which is why this
    // method is not const. Piece counts keep including the lifted man; they only decide which
    // stages run, so at worst a stage finds nothing.
    const uint8_t code = m_aSquares[square];
    m_aSquares[square] = 0;
    const uint8_t found = FindUnpinnedBlackAttackerExceptKing(file, rank, out);
    m_aSquares[square] = code;
    return found;
}

uint8_t TChessboard::FindBlackAttackerWithSquareEmptied(int8_t file, int8_t rank, uint8_t* out, uint8_t square) {
    const uint8_t code = m_aSquares[square];
    m_aSquares[square] = 0;
    // The king is located by its stored file and rank, not from the board, so emptying the black
    // king's own square does not remove it as an attacker.
    const uint8_t found = FindBlackAttacker(file, rank, out);
    m_aSquares[square] = code;
    return found;
}
