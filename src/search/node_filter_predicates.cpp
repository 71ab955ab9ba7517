// Small board tests of the node move filter's first pass: the black king's
// surroundings, line pieces, immured and blocked black pieces, and the
// recent history of a black piece.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "problem/chess_problem.h"
#include "search/node_filter_predicates.h"

namespace {

// Answers small questions about a position for the move filter, mostly by walking m_aSquares from
// the black king, from a given piece or along a file. Piece codes are tested by bits: the top two
// give the colour, rook and queen share 0x08, and bishop and queen share 0x04. Questions about the
// past follow m_pParent instead, reading the move that led to each board. Some tests lift or move
// pieces on the live board while they ask for attacks and put them back afterwards, so a new early
// return must not skip the restoring lines.
bool IsBlackOfficer(uint8_t code) { return IsBlackPiece(code) && (code & 0x1F) >= PK_BISHOP; }
bool IsPawn(uint8_t code) { return (code & 0x1F) == PK_PAWN; }
// A black pawn, also one the set-up marked as blocked.
bool IsHeavy(uint8_t code) { return (code & 0x08) != 0; } // rook or queen
// Reads without a bounds check, so the caller must keep f and r on the board.
bool HoldsBlackPiece(const uint8_t* squares, int f, int r) { return IsBlackPiece(squares[SquareOf(f, r)]); }

// A root may itself have a parent, so equal ply counts also mark it.
bool IsRoot(const TChessboard& b) { return !b.m_pParent || b.m_shPliesLeft == b.m_shPliesAtRoot; }

} // namespace

// Sums attackers square by square, so one queen covering three of the king's neighbours adds
// three. In a corner only three squares are visited. The list is scratch space; only the returned
// lengths are used.
uint8_t TChessboard::CountWhiteAttacksAroundBlackKing() const {
    uint8_t list[32];
    uint8_t total = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((df || dr) && IsOnBoard(f, r)) total = uint8_t(total + ListWhiteAttackersWithXRays(int8_t(f), int8_t(r), list));
        }
    return total;
}

// Index 6 is the 7th rank. Only the king's file matters, not his rank: with the king on the
// a-file, the a- and b-files are searched.
bool TChessboard::HasWhitePawnReadyToPromoteNearBlackKing() const {
    for (int f = std::max(0, m_nBlackKingFile - 1); f <= std::min(7, m_nBlackKingFile + 1); ++f)
        if (m_aSquares[SquareOf(f, 6)] == WP && !m_aSquares[SquareOf(f, 7)]) return true;
    return false;
}

bool TChessboard::HasTwoWhiteLinePiecesOnRay(int8_t fileStep, int8_t rankStep) const {
    // A zero step would never leave the board, and the walk below would not end.
    if (!fileStep && !rankStep) return false;
    // The mask joins the white bit with the kind bit that moves along this ray, 0x04 on diagonals
    // and 0x08 on straight lines. A queen has both, since 12 is 4 + 8. The walk does not stop at
    // other pieces, so the two need not see each other.
    const uint8_t mask = fileStep && rankStep ? 0x44 : 0x48;
    int count = 0;
    for (int f = m_nBlackKingFile + fileStep, r = m_nBlackKingRank + rankStep; IsOnBoard(f, r); f += fileStep, r += rankStep) {
        const uint8_t c = m_aSquares[SquareOf(f, r)];
        if (IsWhitePiece(c) && (c & mask) == mask && ++count > 1) return true;
    }
    return false;
}

// A zone square is a neighbour of the black king without a black piece on it; one held by a white
// piece still counts. A queen goes through both the straight and the diagonal part, and a failure
// in the first leads on to the second.
bool TChessboard::DoesBlackPieceGuardKingZone(int8_t file, int8_t rank) const {
    const uint8_t code = m_aSquares[SquareOf(file, rank)];
    if (!IsBlackPiece(code)) return false;
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const int df = std::abs(file - kf), dr = std::abs(rank - kr);
    auto openZoneSquare = [&](int f, int r) {
        return IsOnBoard(f, r) && std::max(std::abs(f - kf), std::abs(r - kr)) == 1 && !HoldsBlackPiece(m_aSquares, f, r);
    };
    if (code == BN) {
        // Spares the eight jumps when none can arrive. From three files and three ranks away a
        // jump leaves distances of 1 and 2 at best, still outside the zone.
        if (std::max(df, dr) > 3 || (df > 2 && dr > 2)) return false;
        for (const auto& j : kKnightJumpsClockwise)
            if (openZoneSquare(file + j[0], rank + j[1])) return true;
        return false;
    }
    if ((code & 0x88) == 0x88) {
        // From the piece toward the king along one line: the first zone square
        // without a black piece is guarded; any piece ends the walk.
        auto walk = [&](int stepF, int stepR) {
            for (int f = file + stepF, r = rank + stepR; IsOnBoard(f, r); f += stepF, r += stepR) {
                if (openZoneSquare(f, r)) return true;
                if (m_aSquares[SquareOf(f, r)]) return false;
            }
            return false;
        };
        // A straight walk can enter the zone only along a file or rank within one of the king's,
        // hence the separate limits on df and dr.
        if (df <= 1) {
            if (std::max(df, dr) == 1 &&
                (df == 0 || dr == 0 || !HoldsBlackPiece(m_aSquares, file, kr) || !HoldsBlackPiece(m_aSquares, kf, rank)))
                return true;
            if (rank != kr && walk(0, Sign(kr - rank))) return true;
        }
        if (dr <= 1 && file != kf && walk(Sign(kf - file), 0)) return true;
    }
    if ((code & 0x84) == 0x84) {
        if (df == 0) {
            // From three ranks up the king's file, the diagonals pass squares offset by (1, 2) and
            // (2, 1) from him, both outside the zone, so only one or two ranks can succeed.
            if (dr > 2 || dr == 0) return false;
            const int r = rank + Sign(kr - rank);
            return file > 0 ? !HoldsBlackPiece(m_aSquares, file - 1, r) : !HoldsBlackPiece(m_aSquares, file + 1, r);
        }
        if (dr == 0) {
            if (df > 2) return false;
            const int f = file + Sign(kf - file);
            return rank > 0 ? !HoldsBlackPiece(m_aSquares, f, rank - 1) : !HoldsBlackPiece(m_aSquares, f, rank + 1);
        }
        const int stepF = Sign(kf - file), stepR = Sign(kr - rank);
        for (int f = file + stepF, r = rank + stepR; IsOnBoard(f, r); f += stepF, r += stepR) {
            if (openZoneSquare(f, r)) return true;
            if (m_aSquares[SquareOf(f, r)]) return false;
        }
    }
    return false;
}

// Traces the piece backwards over at most six plies, both sides' moves included. If a queen went
// e1-e5 after a pawn promoted on e1, the square changes from e5 to e1, and the earlier move is
// then seen to start from a pawn. The square should hold a piece other than a pawn, because an
// ordinary pawn push also answers true.
bool TChessboard::IsRecentlyPromotedBlackPiece(uint8_t square) const {
    if (!m_pParent) return false;
    // At the root the earlier boards are consulted only when the problem has
    // m_bReachedPositionSearch set.
    if (m_shPliesLeft == m_shPliesAtRoot && !(m_pProblem && m_pProblem->m_bReachedPositionSearch)) return false;
    uint8_t current = square;
    const TChessboard* x = this;
    for (int step = 0; step < 6 && x && x->m_pParent; ++step, x = x->m_pParent) {
        const TChessMove& m = x->m_move;
        if (m.m_nTo != current || m.m_nFrom >= 64) continue;
        if (IsBlackPawnKind(x->m_pParent->m_aSquares[m.m_nFrom])) return true;
        current = m.m_nFrom;
    }
    return false;
}

// Looks for a lift up the file followed by an attack along the rank. From a1 with the black king
// on g8 and a bishop on f8, a8 works if the a-file and b8 to e8 are clear and no unpinned black
// piece covers a8.
bool TChessboard::CanRookAttackOfficerBesideBlackKing(uint8_t square) const {
    const int tf = FileOf(square), kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    // With at least two files between them the king cannot take on this file, which is why the
    // attacker search below may leave him out.
    if (std::abs(tf - kf) <= 1) return false;
    const int stepF = Sign(kf - tf);
    uint8_t found = 0;
    for (int r = RankOf(square) + 1; r < 8; ++r) {
        const uint8_t s = SquareOf(tf, r);
        const uint8_t code = m_aSquares[s];
        if (std::abs(r - kr) <= 1 && !IsWhitePiece(code) &&
            !FindUnpinnedBlackAttackerExceptKing(int8_t(tf), int8_t(r), &found)) {
            for (int f = tf + stepF; IsOnBoard(f, r); f += stepF) {
                const uint8_t c = m_aSquares[SquareOf(f, r)];
                // Checked before the blocker test, since the officer sought is itself the piece
                // that ends the walk.
                if (std::abs(f - kf) <= 1 && IsBlackOfficer(c)) return true;
                if (c) break;
            }
        }
        if (code) break;
    }
    return false;
}

// The end squares are not examined. Empty squares and rooks or queens may lie between them, with
// at most one differing in colour from the piece on the first square. Two equal squares give true.
bool TChessboard::IsLineOfHeavyPiecesBetween(int8_t file1, int8_t rank1, int8_t file2, int8_t rank2) const {
    if (file1 != file2 && rank1 != rank2) return false;
    const int stepF = Sign(file2 - file1), stepR = Sign(rank2 - rank1);
    const uint8_t colour = m_aSquares[SquareOf(file1, rank1)] & 0xC0;
    int others = 0;
    for (int f = file1 + stepF, r = rank1 + stepR; f != file2 || r != rank2; f += stepF, r += stepR) {
        const uint8_t c = m_aSquares[SquareOf(f, r)];
        if (!c) continue;
        if (!IsHeavy(c)) return false;
        if ((c & 0xC0) != colour && ++others > 1) return false;
    }
    return true;
}

// Returns 0 for a piece that is not shut in and 1 for one that is. A bishop gets 2 when it and the
// white king share the 1st rank, pawns fill the squares in front of and beside it on the 2nd, and
// a black pawn stands there on its file or farther from that king.
uint8_t TChessboard::IsBlackPieceImmured(uint8_t square) {
    const uint8_t code = m_aSquares[square];
    const int f0 = FileOf(square), r0 = RankOf(square);
    if (code == BB) {
        if (!m_aPieceCounts[PC_BR] && !m_aPieceCounts[PC_BQ]) return 0;
        bool walled = IsEdgeCoordinate(f0) || IsEdgeCoordinate(r0);
        for (int df = -1; df <= 1 && walled; df += 2)
            for (int dr = -1; dr <= 1 && walled; dr += 2)
                if (IsOnBoard(f0 + df, r0 + dr) && !IsPawn(m_aSquares[SquareOf(f0 + df, r0 + dr)])) walled = false;
        const uint8_t r = walled ? 1 : 0;
        if (r0 != 0 || m_nWhiteKingRank != 0) return r;
        for (int f = f0 - 1; f <= f0 + 1; ++f)
            if (IsOnBoard(f, 1) && !IsPawn(m_aSquares[SquareOf(f, 1)])) return r;
        const int away = Sign(f0 - m_nWhiteKingFile);
        // With no direction the walk below would stay on one square for ever.
        if (away == 0) return r;
        for (int f = f0; IsOnBoard(f, 1); f += away)
            if (IsBlackPawnKind(m_aSquares[SquareOf(f, 1)])) return 2;
        return r;
    }
    if (code != BR) return 0;
    // Every neighbour on the rook's lines is a stuck black pawn or a walled-in
    // black bishop that Black still defends once the rook is gone.
    auto stuck = [&](int f, int r) {
        const uint8_t c = m_aSquares[SquareOf(f, r)];
        if (IsBlackPawnKind(c)) {
            if (r == 0 || !m_aSquares[SquareOf(f, r - 1)]) return false;
            for (int df = -1; df <= 1; df += 2)
                if (IsOnBoard(f + df, r - 1) && IsWhitePiece(m_aSquares[SquareOf(f + df, r - 1)])) return false;
            return true;
        }
        if (c == BB) {
            for (int df = -1; df <= 1; df += 2)
                for (int dr = -1; dr <= 1; dr += 2)
                    if (IsOnBoard(f + df, r + dr) && !IsBlackPawnKind(m_aSquares[SquareOf(f + df, r + dr)])) return false;
            return true;
        }
        return false;
    };
    static constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& st : kSteps) {
        const int f = f0 + st[0], r = r0 + st[1];
        // Squares off the board count as walls, so a rook on a8 needs only a7 and b8 to be stuck.
        // An empty neighbour is a way out and ends the test.
        if (IsOnBoard(f, r) && !stuck(f, r)) return 0;
    }
    // Lifted so that the rook's own protection of its neighbours does not count. The result is
    // gathered in a flag instead of returned at once, because the rook must go back first.
    m_aSquares[square] = 0;
    bool defended = true;
    for (const auto& st : kSteps) {
        const int f = f0 + st[0], r = r0 + st[1];
        if (IsOnBoard(f, r) && !IsSquareAttackedByBlack(int8_t(f), int8_t(r))) defended = false;
    }
    m_aSquares[square] = code;
    return defended ? 1 : 0;
}

// Covers pawns from the 3rd rank up. A pawn that can take a white piece diagonally is passed over
// and the search continues above it.
bool TChessboard::HasBlockedBlackPawnOnFile(int8_t file) const {
    for (int r = 2; r < 8; ++r) {
        const uint8_t pawn = m_aSquares[SquareOf(file, r)];
        // A blocked-marked pawn (0xA2) does not push: an empty square in front frees only 0x82.
        if (!IsBlackPawnKind(pawn) || (pawn == BP && !m_aSquares[SquareOf(file, r - 1)])) continue;
        bool canTake = false;
        for (int df = -1; df <= 1; df += 2)
            if (IsOnBoard(file + df, r - 1) && IsWhitePiece(m_aSquares[SquareOf(file + df, r - 1)])) canTake = true;
        if (!canTake) return true;
    }
    return false;
}

// Finds the nearest pawn of either colour below the given rank; 0 also stands for none.
// passedPiece is only ever raised here, so the caller must clear it first, and it may be raised
// even when no pawn is found.
uint8_t TChessboard::FindPawnBelowOnFile(int8_t file, int8_t rank, bool& passedPiece) const {
    for (int r = rank - 1; r >= 0; --r) {
        const uint8_t c = m_aSquares[SquareOf(file, r)];
        if (IsPawn(c)) return uint8_t(r);
        if (c) passedPiece = true;
    }
    return 0;
}

// Expects a board reached by a black move, since it steps back two plies at a time. It examines up
// to n + 1 black moves, so n = 0 means just the latest. The first officer move found decides: if
// that piece no longer stands on its arrival square in the current position, the answer is
// kNoSquare and older moves are not tried.
uint8_t TChessboard::FindLastMovedBlackPiece(uint8_t n) const {
    const TChessboard* x = this;
    for (int step = 0; step <= n && x && !IsRoot(*x); ++step) {
        const uint8_t to = x->m_move.m_nTo;
        if (to < 64 && IsBlackOfficer(x->m_aSquares[to])) return m_aSquares[to] == x->m_aSquares[to] ? to : kNoSquare;
        const TChessboard* black = x->m_pParent;
        // Stops before the root's own incoming move is read, and ensures that the board taken next
        // exists.
        if (IsRoot(*black)) break;
        x = black->m_pParent;
    }
    return kNoSquare;
}

namespace {

// The black king's zone seen from a white heavy supporter: next to the king,
// or an open walk toward it along a line within one of the king's.
bool DoesSupporterReachKingZone(const TChessboard& b, uint8_t supporter) {
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    const int sf = FileOf(supporter), sr = RankOf(supporter);
    if (KingDistance(supporter, b.BlackKingSquare()) == 1) return true;
    auto walk = [&](int stepF, int stepR) {
        for (int f = sf + stepF, r = sr + stepR; IsOnBoard(f, r); f += stepF, r += stepR) {
            // Tested before the blocker, so a zone square counts as reached whatever stands on it.
            if (std::max(std::abs(f - kf), std::abs(r - kr)) == 1) return true;
            if (b.m_aSquares[SquareOf(f, r)]) return false;
        }
        return false;
    };
    if (std::abs(sr - kr) <= 1 && sf != kf && walk(Sign(kf - sf), 0)) return true;
    return std::abs(sf - kf) <= 1 && sr != kr && walk(0, Sign(kr - sr));
}

bool IsWhiteHeavy(uint8_t code) { return IsWhitePiece(code) && IsHeavy(code); }

} // namespace

// Builds a bit set. The rank gives 1 when it is usable, 4 with a supporting white rook or queen,
// 16 if Black attacks the supporter and 64 if the supporter reaches the king's zone; the file
// gives 2, 8, 32 and 128 likewise. A rank with all four yields 85, and a usable file without a
// supporter raises that to 87.
uint8_t TChessboard::ClassifyRookSquare(int8_t file, int8_t rank) {
    const uint8_t rook = SquareOf(file, rank);
    const uint8_t king = BlackKingSquare();
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const bool inCheck = m_nBlackChecker != kNoSquare;
    const uint8_t rookCode = m_aSquares[rook];
    // Attacked by White without the rook's own help.
    auto attacked = [&](uint8_t s) {
        m_aSquares[rook] = 0;
        const bool hit = IsSquareAttackedByWhiteScanning(int8_t(FileOf(s)), int8_t(RankOf(s)));
        m_aSquares[rook] = rookCode;
        return hit;
    };
    // A black rook or queen on the scanned line must be attacked unless it
    // is pinned to its king (the pin is not trusted where the line could
    // leave the board's edge, or when the rook shares the scanned line with the king).
    auto mustBeAttacked = [&](uint8_t s, bool skipPin) {
        // While Black is in check, his rooks and queens on the line need not be attacked.
        if (inCheck) return false;
        if (skipPin || !AreAligned(s, king)) return true;
        const int sf = FileOf(s), sr = RankOf(s);
        const bool onEdge = IsEdgeCoordinate(sf) || IsEdgeCoordinate(sr) || BlackKingEdgeDistance() == 0;
        if (onEdge) {
            // On the edge a pin is considered only along the edge itself. With the king on h8, a
            // rook on h4 qualifies, while one on d4 must be attacked even though it shares his
            // diagonal.
            const bool alongEdge = (IsEdgeCoordinate(sf) && sf == kf) || (IsEdgeCoordinate(sr) && sr == kr);
            if ((m_shStateFlags & STF_EDGE_DISTANCE) || !alongEdge) return true;
        }
        return !IsPinLineToBlackKing(int8_t(sf), int8_t(sr));
    };
    auto supporterBits = [&](uint8_t supporter, uint8_t attackedBit, uint8_t zoneBit) {
        if (!IsLineOfHeavyPiecesBetween(file, rank, int8_t(FileOf(supporter)), int8_t(RankOf(supporter)))) return 0;
        int bits = 0;
        if (IsSquareAttackedByBlack(int8_t(FileOf(supporter)), int8_t(RankOf(supporter)))) bits |= attackedBit;
        if (DoesSupporterReachKingZone(*this, supporter)) bits |= zoneBit;
        return bits;
    };

    uint8_t result = 0;
    // The rank, b- to g-file.
    {
        bool through = true;
        int blacks = 0;
        uint8_t supporter = kNoSquare;
        for (int f = 1; f <= 6 && through; ++f) {
            if (f == file) continue;
            const uint8_t s = SquareOf(f, rank);
            const uint8_t c = m_aSquares[s];
            if (!c) continue;
            if (IsBlackPiece(c)) {
                // One black piece may stand on the rank, but a second closes it.
                if (++blacks == 2) through = false;
                else if (c == BR || c == BQ) through = !mustBeAttacked(s, rank == kr) || attacked(s);
                else if (IsSquareAttackedByBlackExceptKing(int8_t(f), rank)) through = false;
                else if (KingDistance(s, king) == 1 && !attacked(s)) through = false;
            } else if (IsHeavy(c)) {
                // A later find replaces an earlier one, so the supporter is the one nearest the
                // h-file.
                supporter = s;
            } else {
                through = false;
            }
        }
        if (through) {
            if (supporter == kNoSquare) {
                // The scan leaves out the edge files, and only the edge on the far side is
                // consulted for support: for a rook on the c-file that is the h-file.
                const uint8_t far = SquareOf(file < 4 ? 7 : 0, rank);
                if (far != rook && IsWhiteHeavy(m_aSquares[far])) supporter = far;
            }
            result = supporter == kNoSquare ? 1 : 5;
            if (supporter != kNoSquare) {
                const int bits = supporterBits(supporter, 16, 64);
                result = uint8_t(result | bits);
            }
        }
    }
    // The file, 2nd to 7th rank.
    {
        bool through = true, contested = false;
        uint8_t supporter = kNoSquare;
        uint8_t list[32];
        for (int r = 1; r <= 6 && through; ++r) {
            if (r == rank) continue;
            const uint8_t s = SquareOf(file, r);
            const uint8_t c = m_aSquares[s];
            if (!c) continue;
            if (IsBlackPiece(c)) {
                // One black piece with a single unpinned defender is tolerated; after it, another
                // black piece closes the file. Undefended pieces do not set this mark.
                if (contested) {
                    through = false;
                    continue;
                }
                if ((c == BR || c == BQ) && mustBeAttacked(s, file == kf) && !attacked(s)) {
                    through = false;
                    continue;
                }
                const uint8_t n = ListUnpinnedBlackAttackersWithXRays(file, int8_t(r), list);
                if (n >= 2) through = false;
                else if (n == 1) contested = true;
            } else if (IsHeavy(c)) {
                supporter = s;
            }
        }
        if (through) {
            if (supporter == kNoSquare)
                for (const int r : {0, 7}) {
                    const uint8_t s = SquareOf(file, r);
                    if (s != rook && IsWhiteHeavy(m_aSquares[s])) supporter = s;
                    if (supporter != kNoSquare) break;
                }
            // A defended piece on the file needs a second white heavy piece behind the attempt, so
            // a contested file without a supporter adds nothing.
            if (!contested || supporter != kNoSquare) {
                result = uint8_t(result + (supporter == kNoSquare ? 2 : 10));
                if (supporter != kNoSquare) result = uint8_t(result | supporterBits(supporter, 32, 128));
            }
        }
    }
    return result;
}

// True when each listed queen, placed in front of the pawn, leaves the black king without a flight
// while Black has no officers and no other pawn able to move. One queen that leaves a flight makes
// the answer false.
bool TChessboard::DoesQueenBlockStalemate(int8_t pawnFile, int8_t pawnRank, const uint8_t* queens, uint8_t count) {
    // A pawn on the 1st rank has no square in front (the read would leave the
    // board); no caller passes an empty list, which has no first queen square.
    if (BlackOfficers(*this) || pawnRank == 0 || count == 0) return false;
    const uint8_t pawn = SquareOf(pawnFile, pawnRank), front = uint8_t(pawn - 8);
    if (m_aSquares[front]) return false;
    // Every other black pawn is stuck for good.
    for (uint8_t s = 8; s < 64; ++s) {
        if (s == pawn || !IsBlackPawnKind(m_aSquares[s])) continue; // a pawn the set-up marked too
        // Cannot go below 0 because the scan starts at square 8.
        const uint8_t ahead = uint8_t(s - 8);
        // Only a plain pawn (0x82) pushes onto the square in front.
        if ((m_aSquares[s] == BP && !m_aSquares[ahead]) || ahead == queens[0]) return false;
        for (int df = -1; df <= 1; df += 2) {
            const int f = FileOf(s) + df;
            if (!IsOnBoard(f, RankOf(s) - 1)) continue;
            const uint8_t target = SquareOf(f, RankOf(s) - 1);
            // A lone queen will have left her square, so a pawn attacking it gains no capture.
            // With several queens the first may be the one that stays, and the capture counts.
            if (IsWhitePiece(m_aSquares[target]) && !(target == queens[0] && count == 1)) return false;
        }
    }
    const uint8_t pawnCode = m_aSquares[pawn];
    const uint8_t valid = m_bPieceSquaresValid;
    m_aSquares[pawn] = 0;
    bool blocks = true;
    for (uint8_t i = 0; i < count && blocks; ++i) {
        const uint8_t q = queens[i];
        // An empty entry moves no piece (a read off the board), nor does the
        // lifted pawn's own square.
        if (q >= 64 || q == pawn) continue;
        const uint8_t code = m_aSquares[q];
        m_aSquares[q] = 0;
        m_aSquares[front] = code;
        // Lowered while the queen stands on the trial square and put back together with the
        // squares.
        m_bPieceSquaresValid = 0;
        blocks = !HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank);
        m_aSquares[front] = 0;
        m_aSquares[q] = code;
        m_bPieceSquaresValid = valid;
    }
    m_aSquares[pawn] = pawnCode;
    return blocks;
}

// Passing a list of one means that a pawn attacking the queen's present square does not spoil the
// result.
bool TChessboard::DoesQueenBlockStalemateFrom(int8_t pawnFile, int8_t pawnRank, uint8_t queen) {
    return DoesQueenBlockStalemate(pawnFile, pawnRank, &queen, 1);
}

namespace {

// Odd edges are the a- and h-files: the distance along them is the rank's.
uint8_t IsFartherAlongBlackKingEdge(const TChessboard& b, uint8_t square, int limit) {
    const uint8_t edge = b.GetBlackKingEdge();
    // This is a third answer beside 0 and 1, so callers cannot treat the result as a plain truth
    // value.
    if (edge == kNoSquare) return kNoSquare;
    // With the king on e8 and the 8th rank as his edge, a square on the g-file is 2 away: more
    // than one, but not more than two.
    const int d = (edge & 1) ? std::abs(RankOf(square) - b.m_nBlackKingRank) : std::abs(FileOf(square) - b.m_nBlackKingFile);
    return d > limit ? 1 : 0;
}

} // namespace

uint8_t TChessboard::IsMoreThanOneAlongBlackKingEdge(uint8_t square) const {
    return IsFartherAlongBlackKingEdge(*this, square, 1);
}

uint8_t TChessboard::IsMoreThanTwoAlongBlackKingEdge(uint8_t square) const {
    return IsFartherAlongBlackKingEdge(*this, square, 2);
}

// Compares the move with the key stored for its from square, and only at nodes whose search flags
// carry the bit below. The piece now on that square must be the stored one, so a different piece
// making the same journey does not match.
bool MatchesKnownKeyMove(const TChessboard& node, const TChessMove& move) {
    constexpr uint16_t kKnownKeyMove = 0x8000;
    const TChessProblem* problem = node.m_pProblem;
    if (!problem || !(node.m_shSearchFlags & kKnownKeyMove)) return false;
    const uint8_t from = move.m_nFrom & 63;
    const uint8_t piece = problem->m_aKnownKeyPieces[from];
    // A zero entry means that no key is stored; without this test an empty from square would equal
    // it.
    if (piece == 0 || piece != node.m_aSquares[from] || problem->m_aKnownKeyTargets[from] != (move.m_nTo & 63))
        return false;
    const uint8_t king = problem->m_nKnownKeyBlackKing;
    // The value 255 accepts any black king square; otherwise he must stand where the stored key
    // expects him.
    return king == 255 || king == node.BlackKingSquare();
}
