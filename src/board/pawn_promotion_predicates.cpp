// Static pawn and promotion tests that the node move filter uses to classify
// a node and score White's candidates. None makes a move; pieces lifted for
// one test are put back before returning.
#include <algorithm>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"

namespace {

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

bool IsBlackPawnCode(uint8_t code) { return IsBlackPiece(code) && (code & 0x1F) == PK_PAWN; }

} // namespace

// Lists undefended black pawns that stop a white pawn which would be passed without them. The
// white pawn is directly below or two below with an empty square between: for e5, on e4 or on e3
// with e4 empty. Starting at 16 keeps s - 16 on the board.
void TChessboard::CollectWeakBlockingBlackPawns(TSquareList& list) {
    list.Clear();
    for (int s = 16; s < 64; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s])) continue;
        uint8_t white;
        if (m_aSquares[s - 8] == WP)
            white = uint8_t(s - 8);
        else if (m_aSquares[s - 8] == 0 && m_aSquares[s - 16] == WP)
            white = uint8_t(s - 16);
        else
            continue;
        if (!IsSquareAttackedByBlack(Fi(s), Ra(s)) && IsWhitePawnPassedWithoutPawn(white, uint8_t(s)))
            list.Insert(uint8_t(s));
    }
}

// Finds the one black piece, king aside, that guards an empty promotion square and is itself
// poorly protected. When several pawns qualify, the guard found for the highest file is returned.
uint8_t TChessboard::FindLoneGuardOfPromotionSquare() {
    uint8_t result = kNoSquare;
    const uint8_t king = BlackKingSquare();
    for (int s = 48; s < 56; ++s) {
        if (m_aSquares[s] != WP) continue;
        const uint8_t x = uint8_t(s + 8);
        if (m_aSquares[x] != 0 || DoesWhiteMoveBreakPin(uint8_t(s), x)) continue;
        uint8_t guards[64];
        const uint8_t n = ListUnpinnedBlackAttackersWithXRaysExceptKing(Fi(x), Ra(x), guards);
        // A promotion square that no black piece but the king guards ends the
        // search with no guard found.
        if (n == 0) return kNoSquare;
        if (n > 1) continue;
        const uint8_t g = guards[0] & 63;
        // The king is a second guard when it stands next to the promotion square and White does
        // not attack that square, so the piece is not alone.
        if (KingDistance(x, king) == 1 && !IsSquareAttackedByWhite(Fi(x), Ra(x))) continue;
        if (IsSquareAttackedByBlackExceptKing(Fi(g), Ra(g))) continue;
        // The king's protection of the guard counts only while White does not attack the guard's
        // square.
        if (KingDistance(g, king) != 1 || IsSquareAttackedByWhite(Fi(g), Ra(g))) result = g;
    }
    return result;
}

bool TChessboard::CanBlackPieceTakeSeventhRankPawn(uint8_t square) {
    if (square >= 64) return false;
    const uint8_t code = m_aSquares[square];
    if (!IsBlackPiece(code) || IsBlackPawnCode(code)) return false;
    const uint8_t kind = code & 0x1F;
    for (int p = 48; p < 56; ++p) {
        if (m_aSquares[p] != WP) continue;
        bool takes = false;
        switch (kind) {
        case PK_KING:
            if (KingDistance(square, p) == 1) {
                // The king is lifted so that white lines run through its square. With the king on
                // c7 and a rook on a7, the pawn on d7 is still protected along the rank.
                trial_moves::TLiftedSquare lifted(*this, square);
                takes = !IsSquareAttackedByWhiteScanning(Fi(p), Ra(p));
            }
            break;
        case PK_BISHOP:
        case PK_ROOK:
        case PK_QUEEN: {
            const bool line = kind == PK_BISHOP ? AreOnDiagonal(square, p)
                              : kind == PK_ROOK ? AreOnFileOrRank(square, p)
                                                : AreAligned(square, p);
            // A slider may capture along its pin line, so the particular move is tested for
            // breaking the pin.
            takes = line && IsBetweenEmpty(m_aSquares, square, p) && !DoesBlackMoveBreakPin(square, uint8_t(p));
            break;
        }
        case PK_KNIGHT:
            // A pinned knight can never stay on the pin line, so being pinned at all rules the
            // capture out.
            takes = IsKnightJump(square, p) && !IsBlackPieceImmobilisedByPin(Fi(square), Ra(square));
            break;
        default:
            break;
        }
        if (takes) return true;
    }
    return false;
}

// Looks for a promotion square that Black does not yet control and that the piece could attack
// after one move.
bool TChessboard::CanBlackPieceStopPromotion(uint8_t square) {
    // Only a black piece other than a pawn can come to stop it.
    if (square >= 64 || !IsBlackPiece(m_aSquares[square]) || IsBlackPawnCode(m_aSquares[square])) return false;
    const uint8_t king = BlackKingSquare();
    for (int p = 48; p < 56; ++p) {
        if (m_aSquares[p] != WP) continue;
        const uint8_t x = uint8_t(p + 8);
        if (m_aSquares[x] != 0) continue;
        // The pawn stays lifted until the end of this pass, so lines along its file reach the
        // promotion square, as they would once it has advanced.
        trial_moves::TLiftedSquare pawn(*this, uint8_t(p));
        if (IsSquareAttackedByBlackExceptKing(Fi(x), Ra(x))) continue;
        if (KingDistance(king, x) == 1) {
            trial_moves::TLiftedSquare lifted(*this, king);
            // With no white attack on the promotion square the king can already take there, so
            // this pawn needs no other stopper.
            if (!IsSquareAttackedByWhiteScanning(Fi(x), Ra(x))) continue;
        }
        if (CanBlackPieceAttackSquareAfterMove(square, x)) return true;
    }
    return false;
}

// True means the pawn is stuck; false means some route reaches the first rank, or the start is not
// an acceptable pawn. The recursion follows empty squares ahead and captures of white pieces,
// leaving the other pieces where they are. A pawn on e2 with e1 empty reaches rank 0 and gives
// false. The inner calls pass requirePawn as false because the squares ahead do not hold the pawn.
// Each call goes one rank down, so the recursion ends.
bool TChessboard::TestBlackPawnAdvancePath(uint8_t square, bool requirePawn) {
    // a marked pawn may not advance
    if (square >= 64 || (requirePawn && m_aSquares[square] != BP) || RankOf(square) == 0) return false;
    const int f = FileOf(square);
    if (m_aSquares[square - 8] == 0 && !TestBlackPawnAdvancePath(uint8_t(square - 8), false)) return false;
    if (f > 0 && IsWhitePiece(m_aSquares[square - 9]) && !IsWhitePiece(m_aSquares[square - 1]) &&
        !TestBlackPawnAdvancePath(uint8_t(square - 9), false))
        return false;
    if (f < 7 && IsWhitePiece(m_aSquares[square - 7]) && !IsWhitePiece(m_aSquares[square + 1]) &&
        !TestBlackPawnAdvancePath(uint8_t(square - 7), false))
        return false;
    return true;
}

// Scans upwards from the 2nd to the 4th rank and keeps the first pawn that qualifies. Several
// conditions give up the whole search, even after a pawn has been found.
uint8_t TChessboard::FindUnguardedPassedBlackPawn() {
    uint8_t result = kNoSquare;
    const uint8_t whiteKing = WhiteKingSquare();
    for (int s = 8; s < 64; ++s) {
        if (m_aSquares[s] != BP) continue; // a marked pawn may not advance
        const int f = FileOf(s), r = RankOf(s);
        if (r > 3) break;
        const uint8_t below = m_aSquares[s - 8];
        if (IsWhitePiece(below)) {
            if (below == WQ) return kNoSquare;
            continue;
        }
        // After a find, the rest of its rank is still scanned, since a pawn there can cancel the
        // result; higher ranks are not.
        if (result != kNoSquare && r > RankOf(result)) break;
        if (!IsWhitePawnInRectangle(int8_t(std::max(f - 1, 0)), 0, int8_t(std::min(f + 1, 7)), int8_t(r - 1))) {
            // The white king must be more than r + 1 steps away: for a pawn on b3, r is 2, so at
            // least 4.
            if (KingDistance(whiteKing, s) <= r + 1) continue;
            if (IsSquareAttackedByBlack(int8_t(f), int8_t(r - 1))) return kNoSquare;
            if (result == kNoSquare) result = uint8_t(s);
            continue;
        }
        if ((f > 0 && m_aSquares[s - 9] == WP) || (f < 7 && m_aSquares[s - 7] == WP)) return kNoSquare;
    }
    return result;
}

// Returns the first pawn, lowest rank first, that the white king cannot catch. A white queen
// directly in front, or a white pawn it could capture, ends the search with kNoSquare instead of
// passing on to the next pawn.
uint8_t TChessboard::FindRunawayBlackPawn() const {
    const uint8_t wk = WhiteKingSquare();
    for (uint8_t s = 8; s < 32; ++s) {
        if ((m_aSquares[s] & uint8_t(~MARK)) != BP) continue; // a blocked-marked pawn is still a pawn
        const uint8_t front = uint8_t(s - 8);
        if (m_aSquares[front] == WQ) return kNoSquare;
        if (m_aSquares[front] != 0) continue;
        const int f = FileOf(s);
        if ((f > 0 && m_aSquares[s - 9] == WP) || (f < 7 && m_aSquares[s - 7] == WP)) return kNoSquare;
        // The rule of the square: the king needs more moves to the promotion
        // square than the pawn, a tempo less when White moves.
        const int kingMoves = KingDistance(wk, SquareOf(f, 0)) - (IsWhiteToMove() ? 1 : 0);
        // RankOf(s) is the number of single steps to promotion. For a pawn on a4 and a king on e1
        // the distance to a1 is 4: with Black to move 4 > 3 and the pawn runs, with White to move
        // 3 <= 3 and it is caught.
        if (kingMoves <= RankOf(s)) continue;
        bool stopped = false;
        // The index is a signed int so that stepping below the first rank ends the loop.
        for (int b = front; b >= 0 && !stopped; b -= 8) stopped = IsWhitePiece(m_aSquares[b]);
        if (stopped) continue;
        if (IsSquareAttackedByBlack(int8_t(f), int8_t(RankOf(front)))) return kNoSquare;
        return s;
    }
    return kNoSquare;
}

// The given square itself is not examined, neither its contents nor attacks on it. From the first
// rank there is nothing to walk and the answer is true.
bool TChessboard::IsBlackPawnPathFreeAndUnattacked(uint8_t square) const {
    if (square >= 64) return false;
    for (int s = square - 8; s >= 0; s -= 8)
        if (m_aSquares[s] != 0 || IsSquareAttackedByWhite(Fi(s), Ra(s))) return false;
    return true;
}

bool TChessboard::IsLoneWhitePawnBelowSquare(int8_t file, int8_t rank) const {
    if (!IsOnBoard(file, rank) || rank == 0 || m_aSquares[SquareOf(file, rank - 1)] != WP) return false;
    for (int side = -1; side <= 1; side += 2) {
        const int f = file + side;
        if (f < 0 || f > 7) continue;
        // Beside the pawn no white piece may stand, and beside the given square no black piece,
        // which the pawn could capture. For e5 with a pawn on e4, these are d4 and f4, then d5 and
        // f5. An edge file has just one neighbour.
        if (IsWhitePiece(m_aSquares[SquareOf(f, rank - 1)]) || IsBlackPiece(m_aSquares[SquareOf(f, rank)])) return false;
    }
    return true;
}

// Bounds are clamped, so a caller may pass a file of -1. The scan stops at the 7th rank, as no
// pawn stands on the 8th.
bool TChessboard::IsBlackPawnInFileBand(int8_t firstFile, int8_t firstRank, int8_t lastFile) const {
    for (int f = std::max<int>(firstFile, 0); f <= std::min<int>(lastFile, 7); ++f)
        for (int r = std::max<int>(firstRank, 0); r <= 6; ++r)
            if (IsBlackPawnKind(m_aSquares[SquareOf(f, r)])) return true;
    return false;
}

// All four bounds are inclusive and clamped to the board; a rectangle whose last rank lies below
// its first holds no pawn.
bool TChessboard::IsWhitePawnInRectangle(int8_t firstFile, int8_t firstRank, int8_t lastFile, int8_t lastRank) const {
    if (m_aPieceCounts[PC_WP] == 0) return false;
    for (int f = std::max<int>(firstFile, 0); f <= std::min<int>(lastFile, 7); ++f)
        for (int r = std::max<int>(firstRank, 0); r <= std::min<int>(lastRank, 7); ++r)
            if (m_aSquares[SquareOf(f, r)] == WP) return true;
    return false;
}
