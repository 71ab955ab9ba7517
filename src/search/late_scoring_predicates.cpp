// Board predicates that the late scoring stages of the node move filter ask
// about the position after a candidate move. All are pure: what they lift
// they put back.
#include <algorithm>
#include <cstdlib>

#include "board/trial_moves.h"
#include "search/board_scans.h"
#include "search/filter_late_terms.h"
#include "search/node_filter_predicates.h"
#include "search/search_results.h"

namespace {

bool IsWhiteOfficer(uint8_t code) { return IsWhitePiece(code) && (code & 0x1F) >= PK_BISHOP; }
bool IsBlackOfficer(uint8_t code) { return IsBlackPiece(code) && (code & 0x1F) >= PK_BISHOP; }

// Packs two distances into one byte so that codes compare by king distance first and by the sum of
// the file and rank distances second. From a1 to d2 the parts are 3 and 1, giving 16 * 3 + 4 = 52.
// On the board the sum is at most 14, so it does not spill into the upper part, and the largest
// code is 126.
uint8_t ListSquareCode(int8_t file, int8_t rank, uint8_t square) {
    const int df = std::abs(FileOf(square) - file), dr = std::abs(RankOf(square) - rank);
    return uint8_t(16 * std::max(df, dr) + df + dr);
}

// Attacker-list entries carry these bits above the square.
constexpr uint8_t kPinnedAttacker = 64;
constexpr uint8_t kXRayAttacker = 128;
constexpr int kAttackerRoom = 32;

} // namespace

// A missing operand gives a fixed score instead of a difference: 6 when only a is missing, -6 when
// only b is, 0 when both are. With a = 3 and b = 5 the result is -2. The difference has to fit a
// signed byte, so this suits small counts and distances, not arbitrary bytes.
int8_t DiffOrNone(uint8_t a, uint8_t b) {
    if (a == kNoSquare) return b == kNoSquare ? 0 : 6;
    if (b == kNoSquare) return -6;
    return int8_t(int(a) - int(b));
}

namespace {

// Both read at most the list's capacity: a count above it would read past
// the squares.
template <class TList>
uint8_t NearestCode(int8_t file, int8_t rank, const TList& list) {
    // 127 lies just above the largest real code, 126, so an empty list answers farther than any
    // square on the board.
    uint8_t best = 127;
    const int n = std::min<int>(list.m_nCount, int(sizeof(list.m_aSquares)));
    for (int i = 0; i < n; ++i) best = std::min(best, ListSquareCode(file, rank, list.m_aSquares[i]));
    return best;
}

// An empty list answers 255, which no real code reaches. A caller comparing the two searches must
// allow for their different empty answers, 127 for the nearest and 255 here.
template <class TList>
uint8_t FarthestCode(int8_t file, int8_t rank, const TList& list) {
    if (list.m_nCount == 0) return 255;
    uint8_t best = 0;
    const int n = std::min<int>(list.m_nCount, int(sizeof(list.m_aSquares)));
    for (int i = 0; i < n; ++i) best = std::max(best, ListSquareCode(file, rank, list.m_aSquares[i]));
    return best;
}

} // namespace

uint8_t NearestListSquareCode(int8_t file, int8_t rank, const TSquareList64& list) { return NearestCode(file, rank, list); }
uint8_t NearestListSquareCode(int8_t file, int8_t rank, const TSquareList& list) { return NearestCode(file, rank, list); }
uint8_t FarthestListSquareCode(int8_t file, int8_t rank, const TSquareList64& list) { return FarthestCode(file, rank, list); }
uint8_t FarthestListSquareCode(int8_t file, int8_t rank, const TSquareList& list) { return FarthestCode(file, rank, list); }

// The box reaches two files and two ranks each way and is cut at the board's edges: around a1 it
// is the nine squares a1 to c3. The centre square itself is counted too.
uint8_t CountBlackPawnsInBox(const uint8_t* squares, uint8_t square) {
    uint8_t n = 0;
    for (int f = std::max(0, FileOf(square) - 2); f <= std::min(7, FileOf(square) + 2); ++f)
        for (int r = std::max(0, RankOf(square) - 2); r <= std::min(7, RankOf(square) + 2); ++r)
            if (IsBlackPawnKind(squares[SquareOf(f, r)])) ++n;
    return n;
}

// The answer is 1 or 255, not 1 or 0, so it cannot be used directly as a truth value: "none" is
// non-zero as well.
uint8_t HasBlackOfficerAround(const uint8_t* squares, int8_t file, int8_t rank) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && IsOnBoard(file + df, rank + dr) && IsBlackOfficer(squares[SquareOf(file + df, rank + dr)]))
                return 1;
    return 255;
}

uint8_t CountBlackPiecesAround(const uint8_t* squares, int8_t file, int8_t rank) {
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && IsOnBoard(file + df, rank + dr) && IsBlackPiece(squares[SquareOf(file + df, rank + dr)]))
                ++n;
    return n;
}

// Stepping by 8 stays on the file and moves one rank down. The given square itself is not looked
// at, and a square on the first rank answers true because nothing lies below it.
bool IsFileEmptyBelow(const uint8_t* squares, uint8_t square) {
    for (int s = square - 8; s >= 0; s -= 8)
        if (squares[s]) return false;
    return true;
}

// The piece on the square is lifted first so that it does not block a white line coming down the
// file from behind it. The lift lasts until the function returns, the early return included.
bool IsFileAttackedBelow(TChessboard& board, uint8_t square) {
    trial_moves::TLiftedSquare lifted(board, square);
    for (int r = RankOf(square) - 1; r >= 0; --r)
        if (board.IsSquareAttackedByWhiteScanning(int8_t(FileOf(square)), int8_t(r))) return true;
    return false;
}

// The value 64 is no square; it sends the caller to the target of the last move. Everything else
// passes through unchanged, kNoSquare included, so the caller still has to test for "no check"
// before using the result as an index.
uint8_t TChessboard::GetCheckingSquare() const {
    return m_nBlackChecker == 64 ? m_move.m_nTo : m_nBlackChecker;
}

// Looks at white pawns one step from promotion, squares 48 to 55. The pawn must have an empty
// square ahead, must not be attacked where it stands, and Black must neither attack nor be able to
// reach the promotion square.
bool TChessboard::HasWhitePawnSafePush() {
    for (uint8_t s = 48; s < 56; ++s) {
        if (m_aSquares[s] != WP || m_aSquares[s + 8]) continue;
        const int8_t f = int8_t(FileOf(s));
        if (IsSquareAttackedByBlack(f, 6) || IsSquareAttackedByBlack(f, 7) || CanBlackReachSquareLegally(f, 7)) continue;
        return true;
    }
    return false;
}

// Tries captures in the order checker, officers beside the king, then officers anywhere. For a
// piece or pawn the capture itself is enough and a recapture is not weighed; the king may take
// only what White does not guard.
bool TChessboard::CanBlackWinWhiteOfficer() {
    const uint8_t king = BlackKingSquare();
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    uint8_t found = 0;
    auto takenByPiece = [&](uint8_t s) {
        return FindUnpinnedBlackAttackerExceptKing(int8_t(FileOf(s)), int8_t(RankOf(s)), &found) != 0;
    };
    // The king takes next to itself; in check its own square must not shield the line.
    auto takenByKing = [&](uint8_t s, bool inCheck) {
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        // Outside check no white line runs into the king's square, so nothing can be hidden behind
        // the king and the plain test is enough.
        return inCheck ? !IsSquareAttackedByWhiteWithSquareEmptied(f, r, king) : !IsSquareAttackedByWhite(f, r);
    };
    const bool inCheck = m_nBlackChecker != kNoSquare;
    // The bound is needed because the checker field can hold values that are not squares. In that
    // case only the officers next to the king are tried.
    if (inCheck && m_nBlackChecker < 64 && IsWhiteOfficer(m_aSquares[m_nBlackChecker])) {
        const uint8_t c = m_nBlackChecker;
        if ((KingDistance(c, king) == 1 && takenByKing(c, true)) || takenByPiece(c)) return true;
    }
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((!df && !dr) || !IsOnBoard(kf + df, kr + dr)) continue;
            const uint8_t s = SquareOf(kf + df, kr + dr);
            if (IsWhiteOfficer(m_aSquares[s]) && takenByKing(s, inCheck)) return true;
        }
    // In check, a piece taking an officer other than the checker would leave the check standing,
    // so the scan of the whole board is for quiet positions only.
    if (inCheck) return false;
    for (uint8_t s = 0; s < 64; ++s)
        if (IsWhiteOfficer(m_aSquares[s]) && takenByPiece(s)) return true;
    return false;
}

// Asks whether White attacks at least one square of the rectangle between the two files, given in
// either order, from the first rank up to rankTo. Files 4 and 2 with rankTo 3 cover files 2 to 4
// and ranks 0 to 3, twelve squares.
bool TChessboard::IsPawnPathControlledByWhite(int8_t fileFrom, int8_t, int8_t fileTo, int8_t rankTo, uint8_t lifted) {
    const int lo = std::max(0, std::min<int>(fileFrom, fileTo)), hi = std::min(7, std::max<int>(fileFrom, fileTo));
    // 255 lifts nothing: its index would lie off the board.
    const uint8_t code = lifted < 64 ? m_aSquares[lifted] : 0;
    if (lifted < 64) m_aSquares[lifted] = 0;
    // The flag ends both loops instead of a return inside them, so the lifted piece is put back on
    // every path.
    bool controlled = false;
    for (int f = lo; f <= hi && !controlled; ++f)
        for (int r = 0; r <= std::min<int>(rankTo, 7) && !controlled; ++r)
            controlled = IsSquareAttackedByWhiteScanning(int8_t(f), int8_t(r));
    if (lifted < 64) m_aSquares[lifted] = code;
    return controlled;
}

// One square of the same rectangle is enough. It must be free of black attackers other than the
// king; what White then needs depends on which kings stand on or next to it. With neither king
// near, or only the white one, a single guard suffices.
bool TChessboard::CanWhiteControlPawnPath(int8_t fileFrom, int8_t, int8_t fileTo, int8_t rankTo) {
    const int lo = std::max(0, std::min<int>(fileFrom, fileTo)), hi = std::min(7, std::max<int>(fileFrom, fileTo));
    const uint8_t bk = BlackKingSquare(), wk = WhiteKingSquare();
    for (int f = lo; f <= hi; ++f)
        for (int r = 0; r <= std::min<int>(rankTo, 7); ++r) {
            const uint8_t s = SquareOf(f, r);
            const int8_t f8 = int8_t(f), r8 = int8_t(r);
            if (IsSquareAttackedByBlackExceptKing(f8, r8)) continue;
            const bool blackKingNear = KingDistance(s, bk) <= 1, whiteKingNear = KingDistance(s, wk) <= 1;
            if (blackKingNear && !whiteKingNear) {
                // Against the black king one clean attacker and a second one.
                uint8_t list[kAttackerRoom];
                const uint8_t n = ListWhiteAttackersWithXRays(f8, r8, list);
                // The black king can take a lone attacker, so a second one must back it up. Two
                // entries of which one carries the x-ray bit pass, since the other can go there
                // first; two marked entries do not, and the search moves on to the next square.
                if (n < 2) continue;
                for (uint8_t i = 0; i < n; ++i)
                    if (!(list[i] & (kPinnedAttacker | kXRayAttacker))) return true;
            } else if (blackKingNear) {
                // With both kings near, the white king does not count as the guard; another white
                // piece must attack the square.
                if (IsSquareAttackedByWhiteExceptKing(f8, r8)) return true;
            } else if (whiteKingNear || IsSquareAttackedByWhiteExceptKing(f8, r8)) {
                return true;
            }
        }
    return false;
}

bool TChessboard::CanWhiteControlPawnPathWithout(int8_t fileFrom, int8_t unused, int8_t fileTo, int8_t rankTo,
                                                 uint8_t square) {
    // Nothing to lift off the board or on an empty square; a king is never
    // lifted: the test places the kings by their own fields, which would still
    // name the lifted square.
    if (square >= 64 || !m_aSquares[square] || (m_aSquares[square] & 0x1F) == PK_KING)
        return CanWhiteControlPawnPath(fileFrom, unused, fileTo, rankTo);
    TPieceRemoval removal(this, square);
    const bool controlled = CanWhiteControlPawnPath(fileFrom, unused, fileTo, rankTo);
    // The answer is kept in a local so that the piece is back on its square, with its old code,
    // before the function returns.
    PutPiece(square, removal.m_nCode);
    return controlled;
}

// Pins are trusted only off the board's edges or along the edge the king shares.
bool IsBlackPawnMoveLegal(const TChessboard& b, uint8_t h, uint8_t to) {
    const uint8_t king = b.BlackKingSquare();
    if (!AreAligned(h, king)) return true;
    const int hf = FileOf(h), hr = RankOf(h);
    if (IsEdgeCoordinate(hf) || IsEdgeCoordinate(hr)) {
        const bool alongEdge =
            (IsEdgeCoordinate(hf) && hf == b.m_nBlackKingFile) || (IsEdgeCoordinate(hr) && hr == b.m_nBlackKingRank);
        if (b.BlackKingEdgeDistance() != 0 || !alongEdge) return true;
    }
    // Equal cross products mean that the target lies on the line through king and pawn. With the
    // king on e8 and a pawn on e5, the step to e4 gives 0 * -4 == -3 * 0 and is allowed, while
    // taking on d4 gives 0 against 3, so the pin test decides.
    const int df = FileOf(h) - FileOf(king), dr = RankOf(h) - RankOf(king);
    const int tf = FileOf(to) - FileOf(king), tr = RankOf(to) - RankOf(king);
    if (df * tr == dr * tf) return true; // stays on the line through the king
    return !b.IsPinLineToBlackKing(int8_t(hf), int8_t(hr));
}

bool TChessboard::HasBlackPawnSafeAdvanceOrCapture() {
    // Starting at square 8 keeps the square in front of each pawn on the board.
    for (uint8_t s = 8; s < 64; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s])) continue;
        const int f = FileOf(s), r = RankOf(s);
        // The step counts when White does not attack the front square, judged with the pawn's old
        // square emptied so that a line through it is seen, or when Black guards it. A capture
        // below needs only to be legal, because it already wins a piece.
        const uint8_t front = uint8_t(s - 8);
        // Only a plain pawn (0x82) steps; a blocked-marked one may still take.
        if (m_aSquares[s] == BP && !m_aSquares[front] && IsBlackPawnMoveLegal(*this, s, front) &&
            (!IsSquareAttackedByWhiteWithSquareEmptied(int8_t(f), int8_t(r - 1), s) ||
             IsSquareAttackedByBlack(int8_t(f), int8_t(r - 1))))
            return true;
        for (int df = -1; df <= 1; df += 2) {
            if (!IsOnBoard(f + df, r - 1)) continue;
            const uint8_t t = SquareOf(f + df, r - 1);
            if (IsWhitePiece(m_aSquares[t]) && IsBlackPawnMoveLegal(*this, s, t)) return true;
        }
    }
    return false;
}

namespace {

// A white piece's move from h to a under the filter's pin rule.
bool IsWhiteMoveAllowedByPin(const TChessboard& b, uint8_t h, uint8_t a) {
    // The tests run in the same order as in IsBlackPawnMoveLegal, against the white king: not in
    // line with the king, on an edge the king does not share, or staying on the king's line all
    // allow the move before a pin is looked for.
    const uint8_t king = b.WhiteKingSquare();
    if (!AreAligned(h, king)) return true;
    const int hf = FileOf(h), hr = RankOf(h);
    if (IsEdgeCoordinate(hf) || IsEdgeCoordinate(hr)) {
        const bool alongEdge =
            (IsEdgeCoordinate(hf) && hf == b.m_nWhiteKingFile) || (IsEdgeCoordinate(hr) && hr == b.m_nWhiteKingRank);
        if (!alongEdge) return true;
    }
    const int df = hf - FileOf(king), dr = hr - RankOf(king);
    const int af = FileOf(a) - FileOf(king), ar = RankOf(a) - RankOf(king);
    if (df * ar == dr * af) return true;
    return !b.IsPinLineToWhiteKing(int8_t(hf), int8_t(hr));
}

// The two squares must share a rank, file or diagonal; otherwise the walk would miss b and run off
// the board. Both ends are left out: from a1 to d4 only b2 and c3 are read, and neighbouring
// squares answer true.
bool AreSquaresBetweenEmpty(const uint8_t* squares, int a, int b) {
    const int sf = Sign(FileOf(b) - FileOf(a)), sr = Sign(RankOf(b) - RankOf(a));
    for (int f = FileOf(a) + sf, r = RankOf(a) + sr; f != FileOf(b) || r != RankOf(b); f += sf, r += sr)
        if (squares[SquareOf(f, r)]) return false;
    return true;
}

} // namespace

// With White to move, a pawn one or two steps from promotion is decided by direct tests of the
// promotion square. Otherwise the bishop's moves to a square of the pawn's path are counted
// against the pawn's own moves.
bool TChessboard::CanBlackBishopStopPawn(uint8_t bishop, int8_t pawnFile, int8_t pawnRank) {
    const uint8_t pawn = SquareOf(pawnFile, pawnRank);
    const uint8_t king = BlackKingSquare();
    // A pawn on the last rank has no squares in front of it to read.
    if (IsWhiteToMove() && pawnRank < 7) {
        // A pawn that can take an undefended black piece diagonally ahead leaves its file, so
        // guarding that file no longer stops it.
        for (int df : {-1, 1}) {
            const int f = pawnFile + df;
            if (!IsOnBoard(f, pawnRank + 1)) continue;
            const uint8_t t = SquareOf(f, pawnRank + 1);
            if (IsBlackPiece(m_aSquares[t]) && !IsSquareAttackedByBlack(int8_t(f), int8_t(pawnRank + 1)) &&
                IsWhiteMoveAllowedByPin(*this, pawn, t))
                return false;
        }
        const uint8_t promotion = SquareOf(pawnFile, 7);
        if (pawnRank == 6) {
            if (m_aSquares[promotion] || IsSquareAttackedByBlack(pawnFile, 7)) return true;
            if (!AreOnDiagonal(bishop, promotion) || !AreSquaresBetweenEmpty(m_aSquares, bishop, promotion)) return false;
            const int bf = FileOf(bishop), br = RankOf(bishop);
            const bool onEdge = IsEdgeCoordinate(bf) || IsEdgeCoordinate(br);
            const bool sharesEdgeLine =
                (IsEdgeCoordinate(bf) && bf == m_nBlackKingFile) || (IsEdgeCoordinate(br) && br == m_nBlackKingRank);
            const bool testPin = !onEdge || (!(m_shStateFlags & STF_EDGE_DISTANCE) && sharesEdgeLine);
            // A pinned bishop still holds the promotion square if that square lies on the pin
            // line; the cross products below test this.
            if (testPin && AreAligned(bishop, king) && IsPinLineToBlackKing(int8_t(bf), int8_t(br))) {
                const int kf = bf - m_nBlackKingFile, kr = br - m_nBlackKingRank;
                const int pf = FileOf(promotion) - m_nBlackKingFile, pr = RankOf(promotion) - m_nBlackKingRank;
                if (kf * pr != kr * pf) return false;
            }
            return true;
        }
        // Two steps from promotion, Black still has a move after the pawn's next step. So a
        // blocked path, a guard other than the king, a king able to step onto the square, or any
        // legal way of getting there in time is enough.
        if (pawnRank == 5) {
            if (m_aSquares[promotion] || m_aSquares[promotion - 8] || king == promotion ||
                IsSquareAttackedByBlackExceptKing(pawnFile, 7))
                return true;
            if (KingDistance(king, promotion) == 1 && !IsSquareAttackedByWhite(pawnFile, 7)) return true;
            return CanBlackReachSquareLegally(pawnFile, 7);
        }
    }
    if (FileOf(bishop) == pawnFile && RankOf(bishop) > pawnRank) return true;
    // The square of the pawn's path on the 7th or 8th rank of the bishop's colour.
    const uint8_t seventh = SquareOf(pawnFile, 6);
    const bool onSeventh = SquareColour(seventh) == SquareColour(bishop);
    const uint8_t target = onSeventh ? seventh : SquareOf(pawnFile, 7);
    if (bishop == target) return true;
    // The limit is the number of pawn moves to the target, plus one if Black moves first. For a
    // pawn on rank index 3 with White to move it is 3 for the seventh rank and 4 for the eighth;
    // with Black to move, 4 and 5. The bishop's last counted move may thus take the pawn just
    // after it arrives.
    const int limit = (onSeventh ? 0 : 1) - pawnRank + (IsWhiteToMove() ? 6 : 7);
    int8_t map[64];
    std::fill(map, map + 64, int8_t(-1));
    map[target] = 0;
    TSquareList64 frontier{};
    frontier.Insert(target);
    SpreadBishopMovesFromTarget(map, frontier, bishop);
    // The distances spread outwards from the target, so the entry at the bishop's square is its
    // number of moves. The initial -1 marks a square not reached and must be ruled out before the
    // comparison.
    return map[bishop] >= 0 && map[bishop] <= limit;
}

// Works only against a bare king with pawns, or with one bishop that cannot stop the pawn; any
// other black officer makes it answer no. Then the king must be unable to interfere and the way
// ahead must be free.
bool TChessboard::IsWhitePawnPassedAndFree(int8_t file, int8_t rank) {
    const int officers = m_aPieceCounts[PC_BQ] + m_aPieceCounts[PC_BR] + m_aPieceCounts[PC_BB] + m_aPieceCounts[PC_BN];
    if (officers > 1 || (officers == 1 && m_aPieceCounts[PC_BB] != 1)) return false;
    if (officers == 1) {
        uint8_t bishop = kNoSquare;
        for (uint8_t s = 0; s < 64 && bishop == kNoSquare; ++s)
            if (m_aSquares[s] == BB) bishop = s;
        if (bishop == kNoSquare || CanBlackBishopStopPawn(bishop, file, rank)) return false;
    }
    const uint8_t promotion = SquareOf(file, 7);
    // The king matters only if it is as near to the promotion square as the pawn: from rank index
    // 4 the pawn needs 3 moves, so a king at distance 4 is ignored. A nearer king spoils the run
    // when it stands on the pawn's file or beside it, or when its region touches that file.
    if (KingDistance(BlackKingSquare(), promotion) <= 7 - rank) {
        if (std::abs(m_nBlackKingFile - file) < 2) return false;
        TSquareList64 region{};
        CollectBlackKingRegion(region);
        for (int i = 0; i < region.m_nCount; ++i)
            if (FileOf(region.m_aSquares[i]) == file) return false;
    }
    // Black pieces and white pawns ahead on the file block the run; other white pieces do not. On
    // the neighbouring files only black pawns ahead count, since those level with the pawn or
    // behind it cannot stop it.
    for (int r = rank + 1; r < 8; ++r) {
        const uint8_t c = m_aSquares[SquareOf(file, r)];
        if (IsBlackPiece(c) || c == WP) return false;
        for (int df : {-1, 1})
            if (IsOnBoard(file + df, r) && IsBlackPawnKind(m_aSquares[SquareOf(file + df, r)])) return false;
    }
    return true;
}

bool TChessboard::HasFartherPassedPawnOnRank(uint8_t square) {
    if (m_aPieceCounts[PC_WP] <= 1) return false;
    const int toEighth = 7 - m_nBlackKingRank;
    // This is the black king's distance to the promotion square of the pawn's file. With the king
    // on g5 the rank part is 3, so a pawn on the f-file scores 3 and one on the b-file 5, which
    // makes the latter the farther one.
    auto reach = [&](int s) { return std::max(std::abs(FileOf(s) - m_nBlackKingFile), toEighth); };
    const int own = reach(square);
    for (int f = 0; f < 8; ++f) {
        const uint8_t s = SquareOf(f, RankOf(square));
        if (s != square && m_aSquares[s] == WP && reach(s) > own &&
            IsWhitePawnPassedAndFree(int8_t(f), int8_t(RankOf(square))))
            return true;
    }
    return false;
}

bool TChessboard::HasPassedWhitePawnAbove(uint8_t square) {
    // Begins on the a-file of the next rank, so pawns level with the square are left out. For a
    // square on one of the top two ranks the loop does not run and the answer is no.
    for (uint8_t s = uint8_t(SquareOf(0, RankOf(square) + 1)); s < 56; ++s)
        if (m_aSquares[s] == WP && IsWhitePawnPassedAndFree(int8_t(FileOf(s)), int8_t(RankOf(s)))) return true;
    return false;
}

// Raises the counter by one when each common neighbour of the two squares is occupied by White or
// attacked by Black. A single open neighbour leaves it unchanged, while having no common
// neighbours counts as closed.
void CountClosedCommonNeighbours(const TChessboard& board, uint8_t& counter, int8_t fileA, int8_t rankA,
                                 int8_t fileB, int8_t rankB) {
    TSquareList common;
    ListCommonNeighbourSquares(SquareOf(fileA, rankA), SquareOf(fileB, rankB), common);
    for (int i = 0; i < common.m_nCount; ++i) {
        const uint8_t s = common.m_aSquares[i];
        if (!IsWhitePiece(board.m_aSquares[s]) && !board.IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s))))
            return;
    }
    ++counter;
}

bool TChessboard::CanBlackKingReachSquareSoon(uint8_t square) {
    if (square >= 64) return false; // no square: its distance would be read off the board
    const uint8_t king = BlackKingSquare();
    // At distance 2 the king needs a step square: from e5 to e3 that is d4, e4 or f4, and one that
    // White does not attack is enough. White's control of the target itself is not asked. A king
    // already on the square answers false.
    const int d = KingDistance(king, square);
    if (d == 1) return true;
    if (d != 2) return false;
    TSquareList common;
    ListCommonNeighbourSquares(king, square, common);
    // The king's own square must not shield a line through the step.
    trial_moves::TLiftedSquare lifted(*this, king);
    for (int i = 0; i < common.m_nCount; ++i) {
        const uint8_t s = common.m_aSquares[i];
        if (!IsSquareAttackedByWhiteScanning(int8_t(FileOf(s)), int8_t(RankOf(s)))) return true;
    }
    return false;
}

// Makes two passes, the first to find the lowest rank holding an unmarked and unblocked winnable
// pawn, the second to add the pawns on it. Pawns on ranks 3, 5 and 3 yield both on rank 3. The
// list is appended to, not cleared, so callers pass it in empty.
void TChessboard::CollectLowestWinnableBlackPawns(TSquareList& out) {
    TSquareList winnable{}, blocked{};
    uint8_t marks[sizeof(winnable.m_aSquares)] = {};
    ClassifyBlackPawns(winnable, marks, blocked);
    int lowest = 8;
    auto counts = [&](int i) { return marks[i] == 0 && !blocked.Contains(winnable.m_aSquares[i]); };
    for (int i = 0; i < winnable.m_nCount; ++i)
        if (counts(i)) lowest = std::min(lowest, RankOf(winnable.m_aSquares[i]));
    for (int i = 0; i < winnable.m_nCount; ++i)
        // Never past the out list's room (a write past it otherwise).
        if (counts(i) && RankOf(winnable.m_aSquares[i]) == lowest && out.m_nCount < sizeof(out.m_aSquares))
            out.Insert(winnable.m_aSquares[i]);
}

bool TChessboard::DoesPawnFaceWinnableBlackPawn(uint8_t from, uint8_t to) {
    if (from >= 64 || to >= 64) return false; // squares off the board would be read outside it
    TSquareList lowest{};
    bool collected = false;
    auto isLowest = [&](uint8_t s) {
        // Classifying the pawns is put off until a black pawn is actually met, and is then done
        // once for both tests below.
        if (!collected) CollectLowestWinnableBlackPawns(lowest);
        collected = true;
        return lowest.Contains(s);
    };
    const int tf = FileOf(to), fr = RankOf(from);
    if (tf == 0 || tf == 7) {
        // For a move to an edge file the square opposite through the board's centre is tried as
        // well: from the second rank to the a-file that is h7.
        const uint8_t mirrored = SquareOf(7 - tf, 7 - fr);
        if (IsBlackPawnKind(m_aSquares[mirrored]) && isLowest(mirrored)) return true;
    }
    for (int r = fr - 1; r >= 0; --r) {
        const uint8_t s = SquareOf(tf, r);
        if (m_aSquares[s] == 0) continue;
        // The first piece met going down the target file decides; whatever stands behind it is not
        // considered.
        return IsBlackPawnKind(m_aSquares[s]) && isLowest(s);
    }
    return false;
}

namespace {

// Distance from the nearest edge.
int EdgeNearness(uint8_t s) {
    static constexpr int kFromEdge[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    return std::min(kFromEdge[FileOf(s)], kFromEdge[RankOf(s)]);
}

} // namespace

// Tries the king, then an unpinned piece or pawn, then an en passant capture. The king's lift is
// confined to its own block, so the later tests see the king back on its square.
bool CanBlackTakeChecker(TChessboard& b, uint8_t c) {
    const uint8_t king = b.BlackKingSquare();
    const int8_t cf = int8_t(FileOf(c)), cr = int8_t(RankOf(c));
    if (KingDistance(king, c) == 1) {
        // With the king lifted: a white line through the king's square still
        // covers the checker, and taking there would leave the king in check.
        trial_moves::TLiftedSquare lifted(b, king);
        if (!b.IsSquareAttackedByWhite(cf, cr)) return true;
    }
    uint8_t taker = kNoSquare;
    if (b.FindUnpinnedBlackAttackerExceptKing(cf, cr, &taker)) return true;
    // A pawn that has just advanced two squares may be taken en passant.
    if (b.m_aSquares[c] != WP || cr != 3 || !b.m_pParent || b.m_move.m_nTo != c || b.m_move.m_nFrom != c - 16)
        return false;
    for (int side : {-1, 1}) {
        const int f = cf + side;
        if (f < 0 || f > 7 || !IsBlackPawnKind(b.m_aSquares[SquareOf(f, 3)])) continue;
        const TChessMove ep{uint8_t(SquareOf(f, 3)), uint8_t(c - 8), 0, 0};
        if (!b.DoesBlackMoveExposeOwnKing(ep)) return true;
    }
    return false;
}

// Holds when the check can be answered by king moves alone and each of them either brings the king
// nearer an edge or runs into a short mate. With no legal reply both loops are empty and the
// answer is true.
bool TChessboard::DoesCheckDriveKingToEdge() {
    if (m_nBlackChecker == kNoSquare) return false;
    // A checker value that is no square skips this test; a capture by another piece still shows up
    // below as a reply not made by the king.
    if (m_nBlackChecker < 64 && CanBlackTakeChecker(*this, m_nBlackChecker)) return false;
    TChessMove replies[kMaxMoves];
    const uint8_t count = RemoveIllegalBlackMoves(replies, GenerateBlackCheckEvasions(replies));
    const uint8_t king = BlackKingSquare();
    for (int i = 0; i < count; ++i)
        if (replies[i].m_nFrom != king) return false;
    const int here = EdgeNearness(king);
    for (int i = 0; i < count; ++i) {
        // A king on e5 has edge distance 3. Going to f6 lowers it to 2 and needs no search, while
        // d4 keeps it at 3 and must be shown to lose.
        if (EdgeNearness(replies[i].m_nTo) < here) continue;
        // Without room for a child board the mate cannot be shown, so the answer is no.
        if (!CanSearchBelow(*this)) return false;
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove move = replies[i];
        const uint8_t made = child.MakeBlackMove(move, false);
        // A reply flagged with the high bit ends the test with no, whereas a zero means that the
        // move was not made and it is passed over.
        if (made & 0x80) return false;
        if (made == 0) continue;
        // The mate test also says no when it is in doubt, so an unproven mate counts here as an
        // escape for the king.
        if (!child.IsMateInFourUnderHeuristics()) return false;
    }
    return true;
}
