// Is a black officer blocked: no way within about two moves to a square where
// it is safe, and nothing worth taking on its lines? The line record collects
// the white pieces that refute the squares tried.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/pin_safe_step.h"
#include "search/search_context.h"

namespace {

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

// These flags lie above the six bits that hold a square, so an attacker entry masked with 63 gives
// the square back.
constexpr uint8_t kXRay = 0x80;
constexpr uint8_t kPinned = 64;

// A white bishop, rook, queen or knight (codes above the white pawn's 0x42;
// 0x43 is no piece).
inline bool IsWhiteOfficerCode(uint8_t code) { return IsWhitePiece(code) && code > 0x43; }

// A white piece counts as free because it can be taken. The black king counts as free too unless
// allowKing is set; then he closes the square like other black pieces.
inline bool IsFreeNeighbour(uint8_t code, bool allowKing) {
    return !IsBlackPiece(code) || (code == BK && !allowKing);
}

// A white pawn next to a bishop is worth taking: Black has more than two
// attackers on it, a black pawn attacks it, or it has no pawn below it and
// at most one white defender standing on a square Black attacks.
bool IsWhitePawnTakeable(const TChessboard& b, int square) {
    const int f = FileOf(square), r = RankOf(square);
    uint8_t list[32];
    if (b.ListBlackAttackersWithXRays(int8_t(f), int8_t(r), list) > 2) return true;
    for (int side : {-1, 1})
        if (r < 7 && IsOnBoard(f + side, r + 1) &&
            IsBlackPawnKind(b.m_aSquares[SquareOf(f + side, r + 1)]))
            return true;
    for (int side : {-1, 1})
        if (r > 0 && IsOnBoard(f + side, r - 1) && b.m_aSquares[SquareOf(f + side, r - 1)] == WP) return false;
    // The buffer is reused, so from here on it holds White's attackers. No defender makes the pawn
    // takeable at once, because the bishop next to it already attacks it.
    const uint8_t w = b.ListWhiteAttackersWithXRays(int8_t(f), int8_t(r), list);
    if (w == 0) return true;
    if (w > 1) return false;
    const int defender = list[0] & 63;
    return b.IsSquareAttackedByBlack(Fi(defender), Ra(defender));
}

} // namespace

// Walks the four diagonals from the given square. The reference square is where the bishop really
// stands, which differs from the start when a second move is being tried. On success the line
// record is put back; on failure it keeps what the attacker checks added.
bool TChessboard::HasBlackBishopFarEscape(int8_t file, int8_t rank, int8_t refFile, int8_t refRank,
                                          uint8_t captureFlag, TSquareList& lineRecord) {
    const TSquareList saved = lineRecord;
    const int ref = SquareOf(refFile, refRank);
    int singles = 0;
    for (int df : {-1, 1})
        for (int dr : {-1, 1})
            for (int f = file + df, r = rank + dr; IsOnBoard(f, r); f += df, r += dr) {
                const int s = SquareOf(f, r);
                const uint8_t code = m_aSquares[s];
                if (IsBlackPiece(code)) break;
                // Empty squares next to the bishop's real place do not count as far, but the walk
                // goes on past them. From c1 with c1 as reference, d2 is passed over and e3 is
                // tested.
                if (code == 0 && KingDistance(s, ref) <= 1) continue;
                // With captureFlag set, a white officer on the line is worth taking; without it,
                // only a piece whose code has bit 0x08. A profitable capture skips the attacker
                // check, so it counts even if the piece is defended.
                const bool profit = IsWhitePiece(code) && (captureFlag ? code > 0x43 : (code & 0x08) != 0);
                uint8_t single = 0;
                if (profit || CheckWhiteAttackerOfSquare(int8_t(f), int8_t(r), refFile, refRank, single, lineRecord)) {
                    lineRecord = saved;
                    return true;
                }
                // A square that fails may still report a single. One or two of these prove
                // nothing, but a total of three over the four diagonals is accepted as an escape.
                singles += single;
                if (code) break;
            }
    if (singles >= 3) {
        lineRecord = saved;
        return true;
    }
    return false;
}

// Looks for an escape in one move, then in two by way of each square the rook can reach. The count
// starts at 1 and grows with each usable square, so an early return leaves it partial. The line
// record is not put back here; the surrounding test does that for its callers.
bool TChessboard::IsBlackRookBlocked(int8_t file, int8_t rank, uint8_t& escapeCount, TSquareList& lineRecord) {
    escapeCount = 1;
    if (HasBlackRookFarEscape(file, rank, file, rank, true, lineRecord)) return false;
    const int rook = SquareOf(file, rank);
    static constexpr int kWalks[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const auto& w : kWalks) {
        // A direction that would expose the king is skipped as a whole, since every square along
        // it leaves the same line open.
        if (!pin_safe::IsStepSafe(*this, rook, w[0], w[1], false)) continue;
        for (int f = file + w[0], r = rank + w[1]; IsOnBoard(f, r); f += w[0], r += w[1]) {
            const uint8_t code = m_aSquares[SquareOf(f, r)];
            // A white officer in reach is enough, defended or not. This comes before the attacker
            // check for that reason.
            if (IsWhiteOfficerCode(code)) return false;
            if (IsBlackPiece(code)) break;
            uint8_t single = 0;
            if (CheckWhiteAttackerOfSquare(int8_t(f), int8_t(r), file, rank, single, lineRecord)) {
                ++escapeCount;
                // The second move starts from the new square but is still measured against the
                // rook's real place, so moving back beside it is not taken for an escape.
                if (HasBlackRookFarEscape(int8_t(f), int8_t(r), file, rank, false, lineRecord)) return false;
            }
            if (code) break; // a white king or pawn
        }
    }
    return true;
}

// Same plan as the rook's test on the diagonals, with captureFlag passed on to say which captures
// pay.
bool TChessboard::IsBlackBishopBlocked(int8_t file, int8_t rank, uint8_t& escapeCount, TSquareList& lineRecord,
                                       uint8_t captureFlag) {
    escapeCount = 1;
    if (HasBlackBishopFarEscape(file, rank, file, rank, captureFlag, lineRecord)) return false;
    const int bishop = SquareOf(file, rank);
    for (int df : {-1, 1})
        for (int dr : {-1, 1}) {
            if (!pin_safe::IsStepSafe(*this, bishop, df, dr, false)) continue;
            for (int f = file + df, r = rank + dr; IsOnBoard(f, r); f += df, r += dr) {
                const int s = SquareOf(f, r);
                const uint8_t code = m_aSquares[s];
                if (IsWhiteOfficerCode(code)) return false;
                if (IsBlackPiece(code)) break;
                uint8_t single = 0;
                if (CheckWhiteAttackerOfSquare(int8_t(f), int8_t(r), file, rank, single, lineRecord)) {
                    ++escapeCount;
                    // A usable square two or more steps away settles it. One right next to the
                    // bishop must lead on to a far escape, because a single step may leave it as
                    // shut in as before.
                    if (KingDistance(s, bishop) > 1) return false;
                    if (HasBlackBishopFarEscape(int8_t(f), int8_t(r), file, rank, captureFlag, lineRecord))
                        return false;
                }
                if (code) break;
            }
        }
    return true;
}

// Besides the answer it collects squares in visited: the queen's own and the usable ones she
// tried. These stay there whatever the result, while the line record is put back when she is not
// blocked.
bool TChessboard::IsBlackQueenBlocked(int8_t file, int8_t rank, TSquareList& visited, TSquareList& lineRecord) {
    const TSquareList saved = lineRecord;
    const int queen = SquareOf(file, rank);
    visited.Insert(uint8_t(queen));
    const bool nextToKing = KingDistance(queen, BlackKingSquare()) == 1;
    auto notBlocked = [&] {
        lineRecord = saved;
        return false;
    };
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            if (!pin_safe::IsStepSafe(*this, queen, df, dr, false)) continue;
            int passed = 0;
            for (int f = file + df, r = rank + dr; IsOnBoard(f, r); f += df, r += dr, ++passed) {
                const int t = SquareOf(f, r);
                const uint8_t code = m_aSquares[t];
                // A white piece whose code has bit 0x08 is worth the queen's attention even if
                // defended.
                if (IsWhitePiece(code) && (code & 0x08)) return notBlocked();
                if (IsWhitePiece(code)) {
                    uint8_t list[32];
                    const uint8_t n = ListBlackAttackersWithXRays(int8_t(f), int8_t(r), list);
                    // For other white pieces it matters whether a cheaper black figure attacks
                    // them too. X-rayed and pinned attackers are left out because they cannot take
                    // at once. If none remain, the value stays 255 and the test fails.
                    uint8_t cheapest = 255;
                    for (uint8_t i = 0; i < n; ++i) {
                        if (list[i] & (kXRay | kPinned)) continue;
                        const uint8_t v = g_aPieceValue[m_aSquares[list[i] & 63] & 0x1F];
                        if (v < cheapest) cheapest = v;
                    }
                    if (cheapest < 9) return notBlocked();
                }
                if (IsBlackPiece(code)) break;
                uint8_t single = 0;
                if (CheckWhiteAttackerOfSquare(int8_t(f), int8_t(r), file, rank, single, lineRecord)) {
                    bool passOver = false;
                    // The trial matters when the queen stands next to her king and White, not in
                    // check, is to move: stepping away may open the mate.
                    if (code == 0 && IsWhiteToMove() && m_nWhiteChecker == kNoSquare && nextToKing) {
                        // The queen there would leave White a quiet mate in one.
                        m_aSquares[queen] = 0;
                        m_aSquares[t] = BQ;
                        const uint8_t wk = WhiteKingSquare();
                        // If the moved queen gives check, White must answer it first and the mate
                        // search is skipped. The board is edited in place, so both squares must be
                        // restored before anything returns; the target was empty, so 0 is its old
                        // value.
                        if (!IsSquareAttackedByBlackExceptKing(Fi(wk), Ra(wk))) passOver = HasMateInOne();
                        m_aSquares[t] = 0;
                        m_aSquares[queen] = BQ;
                    }
                    if (!passOver) {
                        visited.Insert(uint8_t(t));
                        // A usable square beyond the first one ends the search. The nearest
                        // square, with passed still 0, needs a further escape along a line or a
                        // diagonal.
                        if (passed > 0) return notBlocked();
                        const bool rookLine = HasBlackRookFarEscape(int8_t(f), int8_t(r), file, rank, false, lineRecord);
                        // The diagonal search runs only when rookLine is false, so its captureFlag
                        // is 0 and a capture pays only for pieces with bit 0x08.
                        if (rookLine ||
                            HasBlackBishopFarEscape(int8_t(f), int8_t(r), file, rank, uint8_t(rookLine), lineRecord))
                            return notBlocked();
                    }
                }
                if (code) break;
            }
        }
    return true;
}

// With no free neighbour the rook is shut in and the answer is true. With a free one, deep
// decides: zero gives false at once, nonzero asks the full test. The line record survives only a
// true answer.
bool TChessboard::IsBlackRookSurroundedByOwnPieces(int8_t file, int8_t rank, uint8_t& escapeCount,
                                                   TSquareList& lineRecord, uint8_t allowKing, uint8_t deep) {
    const TSquareList saved = lineRecord;
    escapeCount = 1;
    static constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    int blocked = -1; // the deep test, asked once
    for (const auto& s : kSteps) {
        const int f = file + s[0], r = rank + s[1];
        if (!IsOnBoard(f, r) || !IsFreeNeighbour(m_aSquares[SquareOf(f, r)], allowKing)) continue;
        if (deep && blocked < 0) blocked = IsBlackRookBlocked(file, rank, escapeCount, lineRecord) ? 1 : 0;
        // The value is still -1 when deep is zero, so this also catches the shallow case.
        if (blocked != 1) {
            lineRecord = saved;
            return false;
        }
    }
    return true;
}

// Works like the rook's version over eight neighbours. The full test runs at most once, since its
// answer concerns the queen's own square, and visited keeps its entries even when the line record
// is put back.
bool TChessboard::IsBlackQueenSurroundedByOwnPieces(int8_t file, int8_t rank, TSquareList& visited,
                                                    TSquareList& lineRecord, uint8_t allowKing, uint8_t deep) {
    const TSquareList saved = lineRecord;
    visited.Insert(SquareOf(file, rank));
    int blocked = -1;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((!df && !dr) || !IsOnBoard(f, r) || !IsFreeNeighbour(m_aSquares[SquareOf(f, r)], allowKing)) continue;
            if (deep && blocked < 0) blocked = IsBlackQueenBlocked(file, rank, visited, lineRecord) ? 1 : 0;
            if (blocked != 1) {
                lineRecord = saved;
                return false;
            }
        }
    return true;
}

bool TChessboard::IsBlackBishopSurroundedByOwnPieces(int8_t file, int8_t rank, uint8_t& escapeCount,
                                                     TSquareList& lineRecord, uint8_t allowKing, uint8_t pawnFlag,
                                                     uint8_t deep, uint8_t captureFlag) {
    const TSquareList saved = lineRecord;
    escapeCount = 1;
    int blocked = -1;
    for (int df : {-1, 1})
        for (int dr : {-1, 1}) {
            const int f = file + df, r = rank + dr;
            if (!IsOnBoard(f, r)) continue;
            const int s = SquareOf(f, r);
            const uint8_t code = m_aSquares[s];
            if (!IsFreeNeighbour(code, allowKing)) continue;
            // With pawnFlag zero, a white pawn that is not worth taking closes the diagonal. With
            // pawnFlag set, a white pawn counts as a free neighbour without that test.
            if (code == WP && !pawnFlag && !IsWhitePawnTakeable(*this, s)) continue;
            if (deep && blocked < 0)
                blocked = IsBlackBishopBlocked(file, rank, escapeCount, lineRecord, captureFlag) ? 1 : 0;
            if (blocked != 1) {
                escapeCount = 1;
                lineRecord = saved;
                return false;
            }
        }
    // The count found by the full test is dropped on both ways out, so the caller reads 1.
    escapeCount = 1;
    return true;
}

// Chooses the test by piece and gives it lists of its own, so the caller gets the plain answer
// without the refuting pieces. A knight has no deep test, and squares off the board or without a
// black officer give false.
bool TChessboard::IsBlackFigureBlocked(uint8_t square, uint8_t allowKing, uint8_t deep) {
    if (square >= 64) return false;
    TSquareList lineRecord{}, visited{};
    uint8_t count = 0;
    const int8_t f = Fi(square), r = Ra(square);
    switch (m_aSquares[square]) {
    case BB: return IsBlackBishopSurroundedByOwnPieces(f, r, count, lineRecord, allowKing, 0, deep, 1);
    case BR: return IsBlackRookSurroundedByOwnPieces(f, r, count, lineRecord, allowKing, deep);
    case BQ: return IsBlackQueenSurroundedByOwnPieces(f, r, visited, lineRecord, allowKing, deep);
    case BN: return AreKnightSquaresHeldByBlack(f, r, allowKing);
    default: return false;
    }
}

// One step is enough to ask about: a sliding figure that can move at all can also stop on the
// first square of that line, and a pawn's double step needs its single step free.
bool TChessboard::CanBlackPieceStep(uint8_t square) {
    if (square >= 64) return false;
    const uint8_t code = m_aSquares[square];
    const int file = FileOf(square), rank = RankOf(square);
    if (code == BK) return HasFlightSquareFrom(int8_t(file), int8_t(rank));
    if (IsBlackPawnKind(code)) {
        if (rank == 0) return false;
        const int ahead = SquareOf(file, rank - 1);
        // a marked pawn may not advance
        if (code == BP && m_aSquares[ahead] == 0 && (file == m_nBlackKingFile || pin_safe::IsStepSafe(*this, square, 0, -1, false)))
            return true;
        for (int side : {-1, 1})
            if (IsOnBoard(file + side, rank - 1) && IsWhitePiece(m_aSquares[SquareOf(file + side, rank - 1)]) &&
                pin_safe::IsStepSafe(*this, square, side, -1, false))
                return true;
        return false;
    }
    // The step table has the four diagonals first and the four straight steps after them, so a
    // bishop takes 0 to 3, a rook 4 to 7 and a queen the whole range.
    int first = 0, last = 8;
    const int(*steps)[2] = kKingStepsDiagonalFirst;
    switch (code) {
    case BB: last = 4; break;
    case BR: first = 4; break;
    case BQ: break;
    case BN: steps = kKnightJumpsAscending; break;
    default: return false;
    }
    for (int i = first; i < last; ++i) {
        const int f = file + steps[i][0], r = rank + steps[i][1];
        if (!IsOnBoard(f, r) || IsBlackPiece(m_aSquares[SquareOf(f, r)])) continue;
        if (code == BN) {
            // A knight on a line with its king moves only when nothing pins it.
            if (!AreAligned(square, BlackKingSquare()) || !IsPinLineToBlackKing(int8_t(file), int8_t(rank)))
                return true;
            continue;
        }
        if (pin_safe::IsStepSafe(*this, square, steps[i][0], steps[i][1], false)) return true;
    }
    return false;
}

// Asks whether a black piece right next to the officer, or on a knight's target square, could step
// away and so give it room. Blockers further along a line are not looked at.
bool TChessboard::HasMovableBlackBlocker(uint8_t square) {
    if (square >= 64) return false;
    const uint8_t code = m_aSquares[square];
    const int file = FileOf(square), rank = RankOf(square);
    int first = 0, last = 8;
    const int(*steps)[2] = kKingStepsDiagonalFirst;
    switch (code) {
    case BB: last = 4; break;
    case BR: first = 4; break;
    case BQ: break;
    case BN: steps = kKnightJumpsAscending; break;
    default: return false;
    }
    for (int i = first; i < last; ++i) {
        const int f = file + steps[i][0], r = rank + steps[i][1];
        if (!IsOnBoard(f, r)) continue;
        const uint8_t s = SquareOf(f, r);
        if (!IsBlackPiece(m_aSquares[s])) continue;
        // For a line figure the blocker must have a square behind it. With a rook on g1, a piece
        // on h1 is skipped because the board ends there. A knight has no such line, so the check
        // does not apply to it.
        if (code != BN && !IsOnBoard(f + steps[i][0], r + steps[i][1])) continue;
        if (CanBlackPieceStep(s)) return true;
    }
    return false;
}
