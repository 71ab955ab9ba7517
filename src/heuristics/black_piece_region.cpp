// Whether a black piece moving along ranks and files can be kept in a small
// region: the walk grows the squares it could stand on safely, notes which
// white pieces cover the escape lines, and fails as soon as the piece could
// reach a safe square farther along a line, take a white rook or queen, or
// win a white piece next to the region.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

// The attacker lists keep a square in the low six bits of an entry and these flags above it, so an
// entry must be masked with 63 before it indexes the board.
constexpr uint8_t kPinned = 64;
constexpr uint8_t kXRay = 128;

// The values serve to find the cheapest attacker, so only their order matters; the king stands
// above the queen and is chosen last.
uint8_t ValueOfCode(uint8_t code) {
    switch (code & 0x1F) {
    case PK_KING: return 10;
    case PK_PAWN: return 1;
    case PK_BISHOP:
    case PK_KNIGHT: return 3;
    case PK_ROOK: return 5;
    case PK_QUEEN: return 9;
    default: return 0;
    }
}

// The caller's lists hold at most 23 squares.
void InsertBounded(TSquareList& list, uint8_t square) {
    // A full list drops the square without any sign to the caller.
    if (list.Contains(square) || list.m_nCount >= sizeof(list.m_aSquares)) return;
    list.Insert(square);
}

// Black's attackers with x-rays, the king included: none, or only the piece
// on the origin (which cannot defend the square it would stand on).
bool BlackCannotDefend(const TChessboard& b, int file, int rank, uint8_t origin) {
    uint8_t list[64];
    const uint8_t m = b.ListBlackAttackersWithXRays(int8_t(file), int8_t(rank), list);
    return m == 0 || (m == 1 && (list[0] & 63) == origin);
}

// Black to move after the pass when White is to move; the short mate test by plies left.
bool IsQuickMateForWhite(TChessboard& b);

// Expects White to move. With more than three plies left the test is held to a mate in two on a
// copy: 7 plies left gives a copy in slot 7 with 3 plies, while the position itself keeps its 7.
bool IsShortMate(TChessboard& w) {
    if (w.m_shPliesLeft <= 1) return w.HasMateInOne();
    if (w.m_shPliesLeft <= 3) return w.IsMateInTwo();
    // The ply count is the index into the stack on the next line, so a count past its end has to
    // be turned away first.
    if (w.m_shPliesLeft >= kBoardStackSize) return false;
    TChessboard& capped = w.m_pContext->m_aBoardStack[w.m_shPliesLeft];
    capped = w;
    capped.m_shPliesLeft = 3;
    return capped.IsMateInTwo();
}

bool IsQuickMateForWhite(TChessboard& b) {
    if (b.IsWhiteToMove()) return IsShortMate(b);
    // Black cannot pass while in check, and White's move after the pass needs a ply of its own.
    if (b.m_nBlackChecker != kNoSquare || b.m_shPliesLeft < 2) return false;
    TChessboard& pass = trial_moves::ChildSlot(b);
    return pass.MakeBlackNullMoveIfNotInCheck() && IsShortMate(pass);
}

} // namespace

// Compares two products, so files, ranks and diagonals need no separate cases. With the king on
// file 4, rank 0 and the piece on file 4, rank 3, a target on file 4, rank 6 gives 0 == 0 and
// passes; file 3, rank 4 gives 3 against 0 and fails. Pieces in between and the way the piece
// moves are not looked at.
bool TChessboard::CanPinnedPieceReachSquare(uint8_t pieceSquare, uint8_t target) const {
    if (pieceSquare >= 64 || target >= 64) return false;
    const bool white = IsWhitePiece(m_aSquares[pieceSquare]);
    const int kf = white ? m_nWhiteKingFile : m_nBlackKingFile, kr = white ? m_nWhiteKingRank : m_nBlackKingRank;
    const int sf = FileOf(pieceSquare), sr = RankOf(pieceSquare);
    // The move keeps to the line through the own king.
    return (sf - FileOf(target)) * (sr - kr) == (sr - RankOf(target)) * (sf - kf);
}

// Moves the piece on this very position, rebuilds the rest from the squares and asks for the mate.
// False also stands for a test that could not be made: no stack, a square off the board, or a
// placement that fails the set-up or leaves the black king in check. The square tests below take
// such a false as no objection.
bool TChessboard::HasQuickMateAfterRelocation(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) {
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft >= kBoardStackSize ||
        !IsOnBoard(fromFile, fromRank) || !IsOnBoard(toFile, toRank))
        return false;
    // Taken before the first change and written back at the end; a return added in between would
    // leave the piece on its trial square.
    const TChessboard saved = *this;
    const uint8_t from = SquareOf(fromFile, fromRank), to = SquareOf(toFile, toRank);
    bool result = false;
    bool valid = true;
    // With equal squares the second assignment would erase the piece, so the position is then
    // tested as it stands.
    if (from != to) {
        m_aSquares[to] = m_aSquares[from];
        m_aSquares[from] = 0;
        valid = TrySetUpFromSquares(false) && m_nBlackChecker == kNoSquare;
        if (valid) m_nHeuristicStateWord = ComputeHeuristicStateWord();
    }
    if (valid) {
        if (m_nWhiteChecker == to && CanWhiteReachSquareLegally(toFile, toRank)) {
            // White takes the piece that checks: a longer mate test.
            if (IsWhiteToMove()) {
                result = IsMateInThree();
            } else if (m_nBlackChecker == kNoSquare && m_shPliesLeft >= 2) {
                TChessboard& pass = trial_moves::ChildSlot(*this);
                result = pass.MakeBlackNullMoveIfNotInCheck() && pass.IsMateInThree();
            }
        } else {
            result = IsQuickMateForWhite(*this);
        }
    }
    *this = saved;
    return result;
}

// Attackers in either list are not counted. Two or more others win the piece whatever defends it,
// a single one only if no usable defender is found. A defender that holds the piece goes into the
// cover, since the answer depends on it.
bool TChessboard::CanBlackWinWhitePieceNextToRegion(uint8_t square, const TSquareList& used, TSquareList& cover,
                                                    const TSquareList64& extra) {
    if (square >= 64 || !IsWhitePiece(m_aSquares[square])) return false;
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    uint8_t list[64];
    const uint8_t m = ListUnpinnedBlackAttackers(f, r, list);
    int attackers = 0;
    for (int i = 0; i < m; ++i) {
        const uint8_t s = list[i] & 63;
        if (!used.Contains(s) && !extra.Contains(s)) ++attackers;
    }
    if (attackers == 0) return false;
    if (attackers >= 2) return true;
    uint8_t defenders[64];
    const uint8_t n = ListWhiteAttackersWithXRaysExceptKing(f, r, defenders);
    // The piece's own square is the target, so a pinned defender counts only if recapturing keeps
    // it on the line through its king.
    const uint8_t defender = PickCheapestUsableWhiteAttacker(n, defenders, square);
    if (defender == kNoSquare) return true;
    InsertBounded(cover, defender);
    return false;
}

// Gives kNoSquare when no entry is usable. X-ray entries are passed over because they bear on the
// square only through another piece; among equal values the first one listed stays.
uint8_t TChessboard::PickCheapestUsableWhiteAttacker(uint8_t count, const uint8_t* list, uint8_t target) const {
    uint8_t best = kNoSquare, bestValue = 255;
    for (int i = 0; i < count; ++i) {
        const uint8_t entry = list[i];
        if (entry & kXRay) continue;
        if ((entry & kPinned) && (target >= 64 || !CanPinnedPieceReachSquare(entry & 63, target))) continue;
        const uint8_t s = entry & 63;
        const uint8_t value = ValueOfCode(m_aSquares[s]);
        if (value < bestValue) {
            best = s;
            bestValue = value;
        }
    }
    return best;
}

// An attacker other than a pawn, whatever its value, is tolerated as long as another black piece
// defends the square. The trial placement then has the last word.
bool TChessboard::IsRegionSquareSafeForBlackPiece(int8_t file, int8_t rank, int8_t file0, int8_t rank0,
                                                  const TSquareList& used) {
    const uint8_t square = SquareOf(file, rank), origin = SquareOf(file0, rank0);
    uint8_t list[64];
    const uint8_t n = ListWhiteAttackersWithXRaysExceptKing(file, rank, list);
    uint8_t cheapest = kNoSquare, bestValue = 255;
    for (int i = 0; i < n; ++i) {
        // A number of 64 or more carries a flag, so pinned and x-ray attackers drop out here along
        // with the used ones. They still count in n.
        if (list[i] >= 64 || used.Contains(list[i])) continue;
        const uint8_t value = ValueOfCode(m_aSquares[list[i]]);
        if (value < bestValue) {
            cheapest = list[i];
            bestValue = value;
        }
    }
    if (cheapest != kNoSquare) {
        // A pawn's attack is tolerated only if it is the sole entry listed and the black king is
        // next to the square; even then the defence test below must pass.
        if (m_aSquares[cheapest] == WP && (n > 1 || KingDistance(square, BlackKingSquare()) > 1)) return false;
        if (BlackCannotDefend(*this, file, rank, origin)) return false;
    }
    return !HasQuickMateAfterRelocation(file0, rank0, file, rank);
}

bool TChessboard::IsEscapeSquareSafeForBlackPiece(int8_t file, int8_t rank, int8_t file0, int8_t rank0,
                                                  uint8_t& outFlag, TSquareList& cover) {
    const uint8_t origin = SquareOf(file0, rank0);
    uint8_t list[64];
    const uint8_t n = ListWhiteAttackersWithXRaysExceptKing(file, rank, list);
    // The origin is the target here: a pinned attacker counts if the origin lies on the line
    // through it and its king, as when the departing black piece is the one that pins it.
    const uint8_t attacker = n ? PickCheapestUsableWhiteAttacker(n, list, origin) : kNoSquare;
    if (attacker != kNoSquare) {
        if (m_aSquares[attacker] == WP) {
            InsertBounded(cover, attacker);
            outFlag = 0;
            return false;
        }
        uint8_t black[64];
        const uint8_t m = ListBlackAttackersWithXRays(file, rank, black);
        outFlag = n == 1 ? 1 : 0;
        if (m == 0) {
            InsertBounded(cover, attacker);
            return false;
        }
        // The only black piece bearing on the square is the one that would move there, so nothing
        // could recapture. The cover is left alone in this case.
        if (m == 1 && (black[0] & 63) == origin) return false;
    }
    return !HasQuickMateAfterRelocation(file0, rank0, file, rank);
}

// The walks start from (file, rank), while (file0, rank0) is where the piece really stands. On
// success the cover goes back to its state at entry; on failure it keeps what was noted along all
// four lines.
bool TChessboard::CanBlackRookEscapeAlongLines(int8_t file, int8_t rank, int8_t file0, int8_t rank0,
                                               uint8_t& outFlag, TSquareList& cover) {
    const TSquareList atEntry = cover;
    const uint8_t origin = SquareOf(file0, rank0);
    static constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& step : kSteps) {
        for (int f = file + step[0], r = rank + step[1]; IsOnBoard(f, r); f += step[0], r += step[1]) {
            const uint8_t s = SquareOf(f, r);
            const uint8_t code = m_aSquares[s];
            // The piece itself is still on the origin, so a walk begun on a neighbouring square
            // ends there when it heads back.
            if (IsBlackPiece(code)) break;
            // Empty squares next to the origin are no escape, but they do not block either: the
            // walk goes on behind them.
            if (code == 0 && KingDistance(s, origin) <= 1) continue;
            if (IsWhiteStraightSlider(code)) {
                cover = atEntry;
                return true;
            }
            if (IsEscapeSquareSafeForBlackPiece(int8_t(f), int8_t(r), file0, rank0, outFlag, cover)) {
                cover = atEntry;
                return true;
            }
            if (code) break;
        }
    }
    return false;
}

// Takes in the origin and at most its four straight neighbours. After a failure the region and the
// cover may hold only part of the squares.
bool TChessboard::ExtendSquareRegion(int8_t file0, int8_t rank0, TSquareList& region, const TSquareList& used,
                                     TSquareList& cover, const TSquareList64& extra) {
    InsertBounded(region, SquareOf(file0, rank0));
    uint8_t flag = 0;
    if (CanBlackRookEscapeAlongLines(file0, rank0, file0, rank0, flag, cover)) return false;
    static constexpr int kSteps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const auto& step : kSteps) {
        const int f = file0 + step[0], r = rank0 + step[1];
        if (!IsOnBoard(f, r)) continue;
        const uint8_t s = SquareOf(f, r);
        const uint8_t code = m_aSquares[s];
        if (IsWhitePiece(code)) {
            if (CanBlackWinWhitePieceNextToRegion(s, used, cover, extra)) return false;
        } else if (code == 0 && IsRegionSquareSafeForBlackPiece(int8_t(f), int8_t(r), file0, rank0, used)) {
            InsertBounded(region, s);
            if (CanBlackRookEscapeAlongLines(int8_t(f), int8_t(r), file0, rank0, flag, cover)) return false;
        }
    }
    return true;
}

// Spreads from the origin: each safe square found is queued so that its own file and rank are
// walked in turn, until nothing new turns up or the room proves too large. The origin itself is
// not added to the region here.
bool TChessboard::IsSquareRegionCoverable(int8_t file0, int8_t rank0, TSquareList& region, const TSquareList& used) {
    const uint8_t origin = SquareOf(file0, rank0);
    const int s0 = IsRegionSquareSafeForBlackPiece(file0, rank0, file0, rank0, used) ? 1 : 0;
    TSquareList64 queue;
    queue.Clear();
    queue.Insert(origin);
    TSquareList walkedFiles, walkedRanks, foundFiles, foundRanks;
    walkedFiles.Clear();
    walkedRanks.Clear();
    foundFiles.Clear();
    foundRanks.Clear();
    for (int qi = 0; qi < queue.m_nCount; ++qi) {
        const uint8_t q = queue.m_aSquares[qi];
        for (int vertical = 1; vertical >= 0; --vertical) {
            TSquareList& walked = vertical ? walkedFiles : walkedRanks;
            TSquareList& found = vertical ? foundFiles : foundRanks;
            const uint8_t line = uint8_t(vertical ? FileOf(q) : RankOf(q));
            // Walking each file and rank once is what ends the spread, since a square may be
            // queued more than once.
            if (walked.Contains(line)) continue;
            walked.Insert(line);
            int n = 0;
            for (int direction = -1; direction <= 1; direction += 2) {
                const int df = vertical ? 0 : direction, dr = vertical ? direction : 0;
                for (int f = FileOf(q) + df, r = RankOf(q) + dr; IsOnBoard(f, r); f += df, r += dr) {
                    const uint8_t s = SquareOf(f, r);
                    const uint8_t code = m_aSquares[s];
                    if (!IsBlackPiece(code) && IsRegionSquareSafeForBlackPiece(int8_t(f), int8_t(r), file0, rank0, used)) {
                        InsertBounded(region, s);
                        if (queue.m_nCount < 64) queue.Insert(s);
                        found.Insert(uint8_t(vertical ? f : r));
                        // Safe squares on walks along a second file, or along a second rank,
                        // already make the room too large.
                        if (found.m_nCount > 1) return false;
                        // With s0 = 1 the first safe square on a line gives 2 and passes, the
                        // second gives 3 and fails. n starts afresh on each line, while s0 is
                        // added on every one.
                        if (++n + s0 > 2) return false;
                    }
                    if (code) break;
                }
            }
        }
    }
    return true;
}
