// Small position questions of the searches and root drivers, and the quick
// ordering of White's moves in the single-queen target search.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// Ascending by the signed score byte; equal scores keep their order.
void SortBySignedScore(TChessMove* moves, uint8_t count) {
    SortMovesByScore(moves, moves + count);
}

// Counts king moves between two squares, the larger of the file and rank gaps: (0,0) to (2,5)
// gives 5.
int Chebyshev(int f1, int r1, int f2, int r2) { return std::max(std::abs(f1 - f2), std::abs(r1 - r2)); }

// Black can use the square: the king reaches it unopposed, a black piece can
// take there, or a white pawn on it can be taken en passant.
bool IsOpenToBlack(TChessboard& b, int f, int r) {
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    // A distance of 0 passes too, so the square the king already stands on counts as open unless
    // White attacks it.
    if (Chebyshev(f, r, kf, kr) <= 1 && !b.IsSquareAttackedByWhite(int8_t(f), int8_t(r))) return true;
    uint8_t attacker = 0;
    if (b.FindUnpinnedBlackAttackerExceptKing(int8_t(f), int8_t(r), &attacker)) return true;
    const uint8_t s = SquareOf(f, r);
    const TChessMove& last = b.m_move;
    // En passant is possible only straight after the double step, so the last move must have
    // brought this very pawn up two ranks. For e2-e4, s is 28 and the from square 12.
    if (r == 3 && b.m_aSquares[s] == WP && last.m_nTo == s && last.m_nFrom == s - 16) {
        for (int side = -1; side <= 1; side += 2) {
            if (f + side < 0 || f + side > 7 ||
                !IsBlackPawnKind(b.m_aSquares[SquareOf(f + side, r)]))
                continue;
            // The capturing pawn lands behind the white pawn, on s - 8 (20 for a pawn on 28), so
            // the exposure test has to be made with that square and not with s.
            const TChessMove take{SquareOf(f + side, r), uint8_t(s - 8), 0, 0};
            if (!b.DoesBlackMoveExposeOwnKing(take)) return true;
        }
    }
    return false;
}

// The corner of the board the black king is to be driven into: the nearest
// corner whose 5 x 5 box Black cannot use. 255 when there is none.
uint8_t ChooseTargetCorner(TChessboard& b) {
    static constexpr uint8_t kCorners[4] = {0, 56, 63, 7}; // a1, a8, h8, h1
    uint8_t best = kNoSquare;
    // Larger than any distance on the board, which is at most 7, so the first closed corner is
    // always accepted.
    int bestDistance = 99;
    for (uint8_t corner : kCorners) {
        const int cf = FileOf(corner), cr = RankOf(corner);
        bool closed = true;
        // The box is centred on the corner and squares off the board are skipped. For a1 this
        // leaves files 0 to 2 and ranks 0 to 2, nine squares. One open square rules the corner out
        // and ends both loops.
        for (int f = cf - 2; f <= cf + 2 && closed; ++f)
            for (int r = cr - 2; r <= cr + 2 && closed; ++r)
                if (IsOnBoard(f, r) && IsOpenToBlack(b, f, r)) closed = false;
        if (!closed) continue;
        const int d = Chebyshev(cf, cr, b.m_nBlackKingFile, b.m_nBlackKingRank);
        // The strict comparison keeps the earlier corner of the table when two are equally near.
        if (d < bestDistance) {
            bestDistance = d;
            best = corner;
        }
    }
    return best;
}

} // namespace

// A pawn is mobile when it can step one square or capture without breaking a pin. The double step
// needs no test of its own, as it passes over the single-step square. En passant is not
// considered.
uint8_t TChessboard::CountMobileWhitePawns() {
    if (m_aPieceCounts[PC_WP] == 0) return 0;
    uint8_t count = 0;
    // Only ranks 1 to 7 are scanned, so s + 8 is at most 63 and stays inside the array.
    for (int s = 8; s < 56; ++s) {
        if (m_aSquares[s] != WP) continue;
        const int f = FileOf(s);
        bool mobile = m_aSquares[s + 8] == 0 && !DoesWhiteMoveBreakPin(uint8_t(s), uint8_t(s + 8));
        for (int side = -1; side <= 1 && !mobile; side += 2) {
            if (f + side < 0 || f + side > 7) continue;
            const int to = s + 8 + side;
            const uint8_t target = m_aSquares[to];
            // The black king is no capture target, so a pawn that merely attacks it does not
            // become mobile through this.
            mobile = IsBlackPiece(target) && (target & 0x1F) != PK_KING && !DoesWhiteMoveBreakPin(uint8_t(s), uint8_t(to));
        }
        if (mobile) ++count;
    }
    return count;
}

// Looks outwards from the arrival square in eight directions for black line pieces and notes, for
// each, the square just beyond the arrival square on the far side. Two attackers facing each other
// along one line count as one line. The squares are read as they stand: the moving piece is not
// lifted, and only m_nTo of the move is used.
bool TChessboard::DoesArrivalSquareCrossTwoBlackLines(TChessMove move) const {
    static constexpr int8_t kSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    const int b = move.m_nTo;
    if (b >= 64 || IsBlackPiece(m_aSquares[b])) return false;
    const int bf = FileOf(b), br = RankOf(b);
    int records[8];
    int n = 0;
    for (int d = 0; d < 8; ++d) {
        const int df = kSteps[d][0], dr = kSteps[d][1];
        const uint8_t s = FirstOccupiedSquare(m_aSquares, bf, br, df, dr);
        if (s >= 64) continue;
        const uint8_t code = m_aSquares[s];
        const bool diagonal = df != 0 && dr != 0;
        const bool lineAttacker = IsBlackPiece(code) && (code & (diagonal ? 0x04 : 0x08)) != 0 &&
                                  (code & 0x1F) != PK_KNIGHT && (code & 0x1F) != PK_KING;
        // A line that ends at the arrival square has nothing beyond it to record. For a rook
        // attacking along the rank towards the h-file, file 8 is off the board and the line is
        // skipped.
        if (!lineAttacker || !IsOnBoard(bf - df, br - dr)) continue;
        records[n++] = SquareOf(bf - df, br - dr);
    }
    if (n <= 1) return false;
    // At most two attackers can share one line through the square, so three of them always mean at
    // least two lines.
    if (n >= 3) return true;
    const int r1 = records[0], r2 = records[1];
    // Attackers above and below e4 give the records e3 and e5, both on the e-file: one line, so
    // the answer is false.
    if (FileOf(r1) == bf && FileOf(r2) == bf) return false;
    if (RankOf(r1) == br && RankOf(r2) == br) return false;
    const bool diag1 = std::abs(FileOf(r1) - bf) == std::abs(RankOf(r1) - br);
    const bool diag2 = std::abs(FileOf(r2) - bf) == std::abs(RankOf(r2) - br);
    const bool diag12 = std::abs(FileOf(r1) - FileOf(r2)) == std::abs(RankOf(r1) - RankOf(r2));
    // Both records lie diagonally next to the square; they share a diagonal with each other only
    // when they are on opposite sides of it. Offsets (-1,-1) and (1,1) differ by 2 and 2, one
    // line; (-1,-1) and (1,-1) differ by 2 and 0, two lines.
    return !(diag1 && diag2 && diag12);
}

const TChessboard* TChessboard::GetTopmostAncestor() const {
    // A position without a parent is its own topmost ancestor, so the result is never null.
    const TChessboard* p = this;
    while (p->m_pParent) p = p->m_pParent;
    return p;
}

// Lower scores come first after sorting. True is returned only when the black king already stands
// on the target and White has a mate in one; the moves are then left unscored and unsorted. Every
// other path returns false.
bool TChessboard::RankWhiteMovesByQuickTests(uint8_t count, TChessMove* moves, uint8_t target) {
    // Not a lone queen: pawn moves first, single steps before double steps.
    if (m_aPieceCounts[PC_WQ] != 1) {
        // Without pawns there is nothing to prefer, so the list keeps its order and its old
        // scores.
        if (m_aPieceCounts[PC_WP] == 0) return false;
        for (uint8_t i = 0; i < count; ++i) {
            const bool pawn = m_aSquares[moves[i].m_nFrom] == WP;
            moves[i].m_nScore = int8_t(pawn ? (moves[i].m_nTo - moves[i].m_nFrom < 15 ? 1 : 0) : 32);
        }
        SortBySignedScore(moves, count);
        return false;
    }
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;

    // Without targets: towards the nearest closed corner.
    if (m_pContext->m_nSingleQueenMateKind != 0) {
        const uint8_t corner = ChooseTargetCorner(*this);
        // With no closed corner, distances are measured from file 7, rank -1, a point just below
        // h1.
        const int cf = corner == kNoSquare ? 7 : FileOf(corner);
        const int cr = corner == kNoSquare ? -1 : RankOf(corner);
        TChessboard& child = m_pContext->m_aBoardStack[m_shPliesLeft];
        for (uint8_t i = 0; i < count; ++i) {
            // The stack slot for this depth is overwritten for every move, so nothing of the
            // previous trial carries over into the next one.
            child = *this;
            child.m_pParent = this;
            TChessMove played = moves[i];
            if (!child.MakeWhiteMove(played)) {
                // A move that cannot be played gets the largest signed byte and sorts behind all
                // others.
                moves[i].m_nScore = 127;
                continue;
            }
            const int to = moves[i].m_nTo;
            if (Chebyshev(FileOf(to), RankOf(to), kf, kr) == 1) {
                // The piece must not be taken by the king.
                const uint8_t piece = child.m_aSquares[to];
                child.m_aSquares[to] = 0;
                const bool guarded = child.IsSquareAttackedByWhiteScanning(int8_t(FileOf(to)), int8_t(RankOf(to)));
                child.m_aSquares[to] = piece;
                if (!guarded) {
                    // An unguarded piece next to the king ranks just ahead of the unplayable
                    // moves.
                    moves[i].m_nScore = 126;
                    continue;
                }
            }
            // The score is the largest file-plus-rank distance from the corner among the king's
            // unattacked neighbour squares. With corner a1 and free squares b2 and d4 it is max(2,
            // 6) = 6. If no square is free it stays -128 and the move sorts first.
            int widest = -128;
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int f = kf + df, r = kr + dr;
                    if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
                    if (child.IsSquareAttackedByWhite(int8_t(f), int8_t(r))) continue;
                    widest = std::max(widest, std::abs(f - cf) + std::abs(r - cr));
                }
            moves[i].m_nScore = int8_t(widest);
        }
        SortBySignedScore(moves, count);
        return false;
    }

    // Towards the target square T.
    const int tf = target == kNoSquare ? 7 : FileOf(target);
    // Without a target, rank 31 lies beyond the board, so sy is always -1 and the mate-in-one exit
    // below cannot be reached.
    const int tr = target == kNoSquare ? 31 : RankOf(target);
    const int sx = Sign(kf - tf), sy = Sign(kr - tr);
    if (sx == 0 && sy == 0 && HasMateInOne()) return true;
    // Q is the square next to the king on the side away from T. With T on h8 and the king on e5,
    // both signs are -1 and Q is d4. At the edge Q is clamped onto the king's own file or rank.
    int qf = kf + sx, qr = kr + sy;
    const bool fileClamped = qf < 0 || qf > 7, rankClamped = qr < 0 || qr > 7;
    qf = std::clamp(qf, 0, 7);
    qr = std::clamp(qr, 0, 7);
    bool othersAttackQ;
    {
        // Works on a copy, so the position itself keeps its queen while the other pieces are
        // tested.
        TChessboard lifted = *this;
        const uint8_t queen = lifted.m_aWhitePieceSquares[WPS_QUEEN];
        // Once the piece-square table is marked invalid its queen entry may be
        // stale: lifting that square would leave the queen attacking Q.
        if (queen < 64 && lifted.m_aSquares[queen] == WQ) {
            lifted.m_aSquares[queen] = 0;
        } else {
            for (uint8_t& code : lifted.m_aSquares)
                if (code == WQ) code = 0;
        }
        lifted.m_aPieceCounts[PC_WQ] = 0;
        othersAttackQ = lifted.IsSquareAttackedByWhiteScanning(int8_t(qf), int8_t(qr));
    }
    const int kx = std::abs(kf - tf), ky = std::abs(kr - tr);
    // The axis on which the king is further from T weighs double; a tie favours the file.
    const int wy = ky > kx ? 2 : 1, wx = ky > kx ? 1 : 2;
    for (uint8_t i = 0; i < count; ++i) {
        const int af = FileOf(moves[i].m_nTo), ar = RankOf(moves[i].m_nTo);
        const int dx = std::abs(af - qf), dy = std::abs(ar - qr);
        int score = 4 * std::max(dx, dy) + wx * dx + wy * dy;
        // Landing exactly on Q is the best result only if another white piece guards it; otherwise
        // the king may take there.
        if (score == 0 && !othersAttackQ) score = 30;
        if (Sign(af - kf) != sx && !(fileClamped && af == kf)) score += sx == 0 ? 1 : 15;
        if (Sign(ar - kr) != sy && !(rankClamped && ar == kr)) score += sy == 0 ? 1 : 15;
        // Sharing the king's file or rank costs extra, unless clamping put Q there. With T on h8,
        // the king on e5 and a move to e4, the base is 4 + 2 = 6, the wrong file side adds 15 and
        // the shared file another 15: 36.
        if ((af == kf && !fileClamped) || (ar == kr && !rankClamped)) score += 15;
        // The worst case is 28 + 14 + 7 + 45 = 94, so the score fits a signed byte.
        moves[i].m_nScore = int8_t(uint8_t(score));
    }
    SortBySignedScore(moves, count);
    return false;
}

bool TChessboard::IsWhitePawnNextToBlackKing() const {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((df || dr) && IsOnBoard(f, r) && m_aSquares[SquareOf(f, r)] == WP) return true;
        }
    return false;
}
