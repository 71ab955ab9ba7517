// Moves after which a square comes under attack: by the moved piece itself,
// or by a rook, bishop or queen of the same colour whose line the move
// uncovers. White's form runs over all its pieces; Black's over one piece.
// Both share the geometry; only the pin and attack tests and the direction of
// the pawns differ. A move may be listed twice (own and discovered attack).
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/board_scans.h"

namespace {

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

// x lies on the line through a and b (a != b).
inline bool IsCollinear(int a, int b, int x) {
    // Cross-multiplied slopes, so a vertical line needs no division by zero. For a1, c3 and e5
    // both products are 4 * 2 = 8. With a equal to b every square would pass.
    return (FileOf(x) - FileOf(a)) * (RankOf(b) - RankOf(a)) == (RankOf(x) - RankOf(a)) * (FileOf(b) - FileOf(a));
}

// The square itself is excluded because its two zero distances would otherwise pass as a diagonal.
inline bool IsOnDiagonalWith(int x, int t) {
    return x != t && std::abs(FileOf(x) - FileOf(t)) == std::abs(RankOf(x) - RankOf(t));
}

// Collects the moves of one piece at a time: OwnAttacks and DiscoveredAttacks append to the same
// array, and Count() tells how much was written. The template flag picks the side at compile time.
// Nothing checks the array's size, so the caller must provide room for both lists.
template <bool W>
class TAttackMoves {
public:
    // `anyMove`: only whether some move qualifies is asked.
    TAttackMoves(TChessboard& b, int t, TChessMove* moves, bool anyMove = false)
        : m_b(b), m_sq(b.m_aSquares), m_t(t), m_moves(moves), m_bAnyMove(anyMove) {}

    int Count() const { return m_n; }

    bool BreaksPin(int from, int to) const {
        return W ? m_b.DoesWhiteMoveBreakPin(uint8_t(from), uint8_t(to))
                 : m_b.DoesBlackMoveBreakPin(uint8_t(from), uint8_t(to));
    }
    bool IsOwn(uint8_t c) const { return (c & (W ? WHITE : BLACK)) != 0; }
    bool IsEnemy(uint8_t c) const { return (c & (W ? BLACK : WHITE)) != 0; }
    int OwnKing() const { return W ? m_b.WhiteKingSquare() : m_b.BlackKingSquare(); }
    bool IsPinned(int s) const {
        const int k = OwnKing();
        // A piece off every line through its king cannot be pinned, so the line scan is needed
        // only for aligned squares.
        if (!AreAligned(s, k)) return false;
        return W ? m_b.IsPinLineToWhiteKing(Fi(s), Ra(s)) : m_b.IsPinLineToBlackKing(Fi(s), Ra(s));
    }
    bool EnemyAttacks(int x) const {
        return W ? m_b.IsSquareAttackedByBlack(Fi(x), Ra(x)) : m_b.IsSquareAttackedByWhite(Fi(x), Ra(x));
    }
    // Callers pass White's index even for Black; this relies on each black counter lying directly
    // behind the white one.
    uint8_t Count(int pieceCount) const { return m_b.m_aPieceCounts[pieceCount + (W ? 0 : 1)]; }

    void Add(int from, int to, uint8_t promotion = 0) { PutMove(&m_moves[m_n++], from, to, promotion); }

    // ---- Own attacks ----

    void King(int s) {
        const int t = m_t;
        // From distance 2 the king comes to attack t by stepping on a square next to both. King e1
        // and target e3 give d2, e2 and f2, less those held by own men or attacked by the enemy.
        if (KingDistance(s, t) == 2) {
            TSquareList common;
            ListCommonNeighbourSquares(uint8_t(s), uint8_t(t), common);
            for (int i = 0; i < common.m_nCount; ++i)
                if (!IsOwn(m_sq[common.m_aSquares[i]]) && !EnemyAttacks(common.m_aSquares[i]))
                    Add(s, common.m_aSquares[i]);
        }
        const int home = W ? 4 : 60, homeRank = W ? 0 : 7;
        if (s != home) return;
        // Only Black needs this test: White in check never gets here, as WhiteMovesAttackingSquare
        // handles that case by itself.
        if (!W && m_b.m_nBlackChecker != kNoSquare) return;
        const bool onRank = RankOf(t) == homeRank;
        // In castling it is the rook that gives the attack. It lands on file 5 or 3 of the home
        // rank, so a target elsewhere than on that rank or those two files is out of reach.
        if (!onRank && FileOf(t) != 3 && FileOf(t) != 5) return;
        const uint8_t rook = W ? WR : BR;
        const int base = homeRank * 8;
        if (onRank || FileOf(t) == 5) {
            if (m_sq[base + 7] == rook && !m_sq[base + 5] && !m_sq[base + 6] &&
                m_b.IsSquareUntouchedSinceRoot(uint8_t(base + 7)) && m_b.IsSquareUntouchedSinceRoot(uint8_t(home)) &&
                !EnemyAttacks(base + 5) && !EnemyAttacks(base + 6) && RookWalkReaches(home, base + 5))
                Add(home, base + 6);
        }
        if (onRank || FileOf(t) == 3) {
            // The square next to the rook, base + 1, must be empty but may be attacked, because
            // the king crosses only base + 3 and base + 2.
            if (m_sq[base] == rook && !m_sq[base + 1] && !m_sq[base + 2] && !m_sq[base + 3] && !EnemyAttacks(base + 3) &&
                !EnemyAttacks(base + 2) && m_b.IsSquareUntouchedSinceRoot(uint8_t(base)) &&
                m_b.IsSquareUntouchedSinceRoot(uint8_t(home)) && RookWalkReaches(home, base + 3))
                Add(home, base + 2);
        }
    }

    // With the king's square emptied: the castled rook on `from` sees t over
    // empty squares (along the home rank, or along its file).
    bool RookWalkReaches(int king, int from) {
        const int t = m_t;
        if (from == t) return true;
        const uint8_t code = m_sq[king];
        // The board is changed in place, so the loop leaves by break and not by return: the king's
        // code has to be written back on every path.
        m_sq[king] = 0;
        // Off the home rank the rook looks up its file towards the other side. A white rook on f1
        // (5) with target f4 (29) walks over 13 and 21.
        const int step = RankOf(t) == RankOf(from) ? (t > from ? 1 : -1) : (W ? 8 : -8);
        bool reaches = false;
        for (int x = from + step; x >= 0 && x < 64; x += step) {
            if (x == t) {
                reaches = true;
                break;
            }
            if (m_sq[x]) break;
        }
        m_sq[king] = code;
        return reaches;
    }

    void Pawn(int s) {
        const int f = FileOf(s), r = RankOf(s), tf = FileOf(m_t), tr = RankOf(m_t);
        const int fwd = W ? 1 : -1;
        const int ahead = (tr - r) * fwd; // ranks from the pawn to t, forwards
        // A pawn's first move ends on rank index 2 at the lowest for White, so it can attack index
        // 3 or higher; for Black the mirrored bound is index 4 or lower.
        const bool near = W ? tr > 2 : tr < 5;
        auto at = [&](int file, int rank) { return SquareOf(file, rank); };
        if (near && std::abs(f - tf) <= 2) {
            // Two files aside, only a capture towards the target helps: a pawn on d2 takes on e3
            // and then attacks f4.
            if (std::abs(f - tf) == 2 && ahead == 2) {
                const int x = at((f + tf) / 2, r + fwd);
                if (IsEnemy(m_sq[x]) && !BreaksPin(s, x)) Add(s, x);
            }
            // One file aside, a push is enough: from e2, the single step to e3 attacks d4 and the
            // double step to e4 attacks d5. The double step needs both squares empty and the pawn
            // on its starting rank.
            if (std::abs(f - tf) == 1) {
                const int one = at(f, r + fwd);
                if (ahead == 2 && !m_sq[one] && !BreaksPin(s, one)) Add(s, one);
                if (r == (W ? 1 : 6) && ahead == 3) {
                    const int two = at(f, r + 2 * fwd);
                    if (!m_sq[one] && !m_sq[two] && !BreaksPin(s, two)) Add(s, two);
                }
            }
            // Straight ahead, a capture to either side makes the pawn attack back across: from e2,
            // taking on d3 or f3 attacks e4.
            if (f == tf && ahead == 2) {
                for (int side = -1; side <= 1; side += 2) {
                    if (!IsOnBoard(f + side, r + fwd)) continue;
                    const int x = at(f + side, r + fwd);
                    if (IsEnemy(m_sq[x]) && !BreaksPin(s, x)) Add(s, x);
                }
            }
        }
        if (r != (W ? 6 : 1)) return;
        const int last = W ? 7 : 0;
        // Promoting on the target itself occupies it instead of attacking it, so that square is
        // dropped.
        auto promote = [&](int x) {
            if (x == m_t || BreaksPin(s, x)) return;
            PromotionsAttacking(s, x);
        };
        if (!m_sq[at(f, last)]) promote(at(f, last));
        if (f != 0 && IsEnemy(m_sq[at(f - 1, last)])) promote(at(f - 1, last));
        if (f != 7 && IsEnemy(m_sq[at(f + 1, last)])) promote(at(f + 1, last));
    }

    // The promotions on x whose new piece attacks t, the pawn's square
    // counted as empty; when only some move is asked, one stands for them.
    void PromotionsAttacking(int pawn, int x) {
        const int t = m_t;
        if (m_bAnyMove) {
            if (m_b.IsPathClearWithSquareEmptied(Fi(pawn), Ra(pawn), Fi(x), Ra(x), Fi(t), Ra(t))) Add(pawn, x, PK_QUEEN);
            return;
        }
        // The callee writes behind the moves already collected and returns how many it added.
        m_n += m_b.GetPromotionMovesAttackingSquare(Fi(pawn), Ra(pawn), Fi(x), Ra(x), Fi(t), Ra(t), m_moves + m_n);
    }

    // A walked square x (not t) from which a piece of the kind would attack t.
    bool SeesTarget(int x, bool diagonal, bool straight) const {
        const int t = m_t;
        if (x == t) return false;
        if (straight && AreOnFileOrRank(x, t) && IsBetweenEmpty(m_sq, x, t)) return true;
        return diagonal && IsOnDiagonalWith(x, t) && IsBetweenEmpty(m_sq, x, t);
    }

    // Bishop (-1,-1), (-1,+1), (+1,-1), (+1,+1); queen all eight, file step
    // outer; rook along its rank, then its file.
    void Slider(int s, bool diagonal, bool straight, bool everyMove) {
        for (int fs = -1; fs <= 1; ++fs)
            for (int rs = -1; rs <= 1; ++rs) {
                // The null step is passed over; a step that changes both file and rank needs the
                // diagonal flag, any other step the straight one.
                if ((!fs && !rs) || ((fs && rs) ? !diagonal : !straight)) continue;
                Walk(s, fs, rs, diagonal, straight, everyMove);
            }
    }

    void Walk(int s, int fs, int rs, bool diagonal, bool straight, bool everyMove) {
        int f = FileOf(s) + fs, r = RankOf(s) + rs;
        // Testing the first square settles the pin for the whole ray, since all its squares lie on
        // one line through the piece.
        if (!IsOnBoard(f, r) || BreaksPin(s, SquareOf(f, r))) return;
        for (; IsOnBoard(f, r); f += fs, r += rs) {
            const int x = SquareOf(f, r);
            if (IsOwn(m_sq[x])) return;
            // Comes before the stop on an occupied square, so that a capture is still listed. With
            // everyMove set the target is not looked at, which is what a discovered attack needs.
            if (everyMove || SeesTarget(x, diagonal, straight)) Add(s, x);
            if (m_sq[x]) return;
        }
    }

    void Rook(int s) {
        const int t = m_t, f = FileOf(s), r = RankOf(s), tf = FileOf(t), tr = RankOf(t);
        // On a line with the target, the rook gains an attack only by taking a single enemy piece
        // in between: rook a1, enemy a4, target a8 gives the capture on a4. An open line is
        // attacked already, and two pieces would leave one in the way.
        if (AreOnFileOrRank(s, t)) {
            const int step = LineStep(s, t);
            int occupied = 0, between = -1;
            for (int x = s + step; x != t; x += step)
                if (m_sq[x]) {
                    ++occupied;
                    between = x;
                }
            if (occupied == 1 && IsEnemy(m_sq[between]) && !BreaksPin(s, between)) Add(s, between);
            return;
        }
        // Off the line, just two squares can work, where the rook's lines cross those of the
        // target: for a1 and d5 they are d1 and a5. Both legs must be empty, while the corner
        // itself may hold an enemy piece.
        const int corners[2] = {SquareOf(tf, r), SquareOf(f, tr)};
        for (int c : corners)
            if (!IsOwn(m_sq[c]) && !BreaksPin(s, c) && IsBetweenEmpty(m_sq, s, c) && IsBetweenEmpty(m_sq, c, t)) Add(s, c);
    }

    void Knight(int s) {
        // A pinned knight has no move at all, since no jump stays on the pin line.
        if (IsPinned(s)) return;
        const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[s]];
        for (int i = 0; i < 8; ++i) {
            // Two equal neighbouring entries mark the end of a row that has fewer than eight
            // jumps; going on would list the last move again.
            if (i > 0 && jumps[i] == jumps[i - 1]) break;
            const int x = s + jumps[i];
            if (IsKnightJump(x, m_t) && !IsOwn(m_sq[x])) Add(s, x);
        }
    }

    void OwnAttacks(int s) {
        switch (m_sq[s] & 0x1F) {
        case PK_KING: King(s); break;
        case PK_PAWN:
            if (W || m_sq[s] == BP) Pawn(s); // a marked black pawn does not move
            break;
        case PK_BISHOP: Slider(s, true, false, false); break;
        case PK_ROOK: Rook(s); break;
        case PK_QUEEN: Slider(s, true, true, false); break;
        case PK_KNIGHT: Knight(s); break;
        default: break;
        }
    }

    // ---- Discovered attacks ----

    // The first piece beyond s, away from t, is an own slider of the kind.
    bool SliderBehind(int s, bool diagonal) const {
        // The step leads from the target through s and onwards: with the target on e8 and s on e4
        // it is (0, -1), and the search looks at e3, e2 and e1.
        const int fs = Sign(FileOf(s) - FileOf(m_t)), rs = Sign(RankOf(s) - RankOf(m_t));
        const uint8_t x = FirstOccupiedSquare(m_sq, FileOf(s), RankOf(s), fs, rs);
        if (x == kNoSquare) return false;
        // A piece passes when it has the colour bit and every bit of the wanted kind, so a kind
        // whose code includes those bits passes as well.
        const uint8_t mask = uint8_t(int(W ? WHITE : BLACK) | int(diagonal ? PK_BISHOP : PK_ROOK));
        return (m_sq[x] & mask) == mask;
    }

    void DiscoveredAttacks(int s) {
        const int t = m_t;
        const uint8_t kind = m_sq[s] & 0x1F;
        // A queen with an open line to the target attacks it herself, so moving her away uncovers
        // nothing new.
        if (kind == PK_QUEEN) return;
        const bool straightLine = AreOnFileOrRank(s, t), diagonalLine = IsOnDiagonalWith(s, t);
        const bool haveStraight = Count(PC_WR) + Count(PC_WQ) != 0, haveDiagonal = Count(PC_WB) + Count(PC_WQ) != 0;
        if (kind == PK_ROOK) {
            // A rook can uncover only diagonals, as on a file or rank it would attack the target
            // itself. All its moves leave the diagonal, so each one counts; the bishop below is
            // the mirror case.
            if (diagonalLine && haveDiagonal && IsBetweenEmpty(m_sq, s, t) && SliderBehind(s, true)) {
                static constexpr int8_t kOrder[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                for (const auto& d : kOrder) Walk(s, d[0], d[1], false, true, true);
            }
            return;
        }
        if (kind == PK_BISHOP) {
            if (straightLine && haveStraight && IsBetweenEmpty(m_sq, s, t) && SliderBehind(s, false))
                Slider(s, true, false, true);
            return;
        }
        // What remains are kings, pawns and knights, which can uncover lines of both sorts. Their
        // moves are generated first and then filtered one by one.
        bool open = false;
        const int8_t fs = int8_t(Sign(FileOf(s) - FileOf(t))), rs = int8_t(Sign(RankOf(s) - RankOf(t)));
        if (straightLine) {
            open = haveStraight && IsBetweenEmpty(m_sq, s, t) &&
                   (W ? m_b.IsWhiteRookOrQueenFirstOnRay(Fi(s), Ra(s), fs, rs)
                      : m_b.IsBlackRookOrQueenFirstOnRay(Fi(s), Ra(s), fs, rs));
        } else if (diagonalLine) {
            open = haveDiagonal && IsBetweenEmpty(m_sq, s, t) &&
                   (W ? m_b.IsWhiteBishopOrQueenFirstOnRay(Fi(s), Ra(s), fs, rs)
                      : m_b.IsBlackBishopOrQueenFirstOnRay(Fi(s), Ra(s), fs, rs));
        }
        if (!open) return;
        TChessMove own[kMaxMoves];
        const uint8_t n = W ? m_b.GenerateWhitePieceMoves(uint8_t(s), own) : m_b.GenerateBlackPieceMoves(uint8_t(s), own);
        for (uint8_t i = 0; i < n; ++i) {
            const int to = own[i].m_nTo;
            // A move along the line keeps it closed: with a rook on e1 and the target on e8, a
            // pawn going from e4 to e5 still stands in between.
            if (IsCollinear(s, t, to)) continue;
            if (kind == PK_KING) {
                bool attacked;
                if constexpr (W) {
                    attacked = m_b.IsSquareAttackedByBlackWithSquareEmptied(Fi(to), Ra(to), uint8_t(s));
                } else {
                    const uint8_t code = m_sq[s];
                    // Without lifting the king, his old square would shield the new one from a
                    // slider behind him, and a step straight away from a checking rook would look
                    // possible. White's call gets the same effect from its parameter.
                    m_sq[s] = 0;
                    attacked = m_b.IsSquareAttackedByWhiteScanning(Fi(to), Ra(to));
                    m_sq[s] = code;
                }
                if (attacked) continue;
            } else if (BreaksPin(s, to)) {
                continue;
            }
            m_moves[m_n++] = own[i];
        }
    }

private:
    TChessboard& m_b;
    // Points into the live board, so a square emptied for a test is seen by every helper until it
    // is restored.
    uint8_t* m_sq;
    int m_t;
    TChessMove* m_moves;
    bool m_bAnyMove;
    int m_n = 0;
};

// White's pieces that cannot move for a pin are passed over, except the king
// and pawns that may still take along the pin line or push along it.
bool IsSkippedWhitePiece(TChessboard& b, int s) {
    const uint8_t code = b.m_aSquares[s];
    if (code == WK) return false;
    if (code == WP) {
        const int k = b.WhiteKingSquare(), kf = FileOf(k);
        // A pawn on its king's file with a free square ahead can still push along a pin on that
        // file. False only keeps the piece in play; its single moves are checked against the pin
        // later.
        if (FileOf(s) == kf && s + 8 < 64 && !b.m_aSquares[s + 8]) return false;
        // The pawn stands diagonally in front of the king, and the square beyond it must hold an
        // enemy to take: king e1 (4), pawn d2 (11), capture on c3 (18). The kf != 0 test stops k +
        // 7 from wrapping to the other edge, and with kf == 1 the pawn is on the edge file and
        // kept without looking.
        if (kf != 0 && s == k + 7 && (kf == 1 || IsBlackPiece(b.m_aSquares[s + 7]))) return false;
        if (kf != 7 && s == k + 9 && (kf == 6 || IsBlackPiece(b.m_aSquares[s + 9]))) return false;
    }
    return b.IsWhitePieceImmobilisedByPin(Fi(s), Ra(s));
}

// With StopAtFirst the scan ends after the first piece that yields a move. The result may then
// still exceed 1, so it only tells zero from nonzero.
template <bool StopAtFirst>
int WhiteMovesAttackingSquare(TChessboard& b, int t, TChessMove* moves) {
    int n = 0;
    for (int s = 0; s < 64; ++s) {
        if (s == t || !IsWhitePiece(b.m_aSquares[s]) || IsSkippedWhitePiece(b, s)) continue;
        if (b.m_nWhiteChecker != kNoSquare) {
            // In check only the moved piece's own attack counts.
            TChessMove own[kMaxMoves];
            uint8_t m = b.GenerateWhitePieceMoves(uint8_t(s), own);
            m = b.RemoveIllegalWhiteMoves(own, m);
            for (uint8_t i = 0; i < m; ++i)
                if (b.DoesMovedPieceAttackSquare(own[i], uint8_t(t))) moves[n++] = own[i];
        } else {
            // The piece writes directly behind the moves found so far, and n grows by its count
            // afterwards.
            TAttackMoves<true> piece(b, t, moves + n, StopAtFirst);
            piece.OwnAttacks(s);
            piece.DiscoveredAttacks(s);
            n += piece.Count();
        }
        if (StopAtFirst && n) return n;
    }
    return n;
}

} // namespace

uint8_t TChessboard::GenerateWhiteMovesAttackingSquare(int8_t file, int8_t rank, TChessMove* moves) {
    return uint8_t(WhiteMovesAttackingSquare<false>(*this, SquareOf(file, rank), moves));
}

bool TChessboard::HasWhiteMoveAttackingSquare(int8_t file, int8_t rank) {
    // Twice the usual size, because a move may stand in the list both as own and as discovered
    // attack.
    TChessMove moves[2 * kMaxMoves];
    return WhiteMovesAttackingSquare<true>(*this, SquareOf(file, rank), moves) != 0;
}

// Here only pins and attacked king squares are tested: with the black king in check, the list can
// hold moves that do not answer it. An empty square or a white piece on from gives 0.
uint8_t TChessboard::GenerateBlackPieceMovesAttackingSquare(uint8_t from, uint8_t target, TChessMove* moves) {
    // The piece standing on the target has no move onto it.
    if (!IsBlackPiece(m_aSquares[from]) || from == target) return 0;
    TAttackMoves<false> piece(*this, target, moves);
    piece.OwnAttacks(from);
    piece.DiscoveredAttacks(from);
    return uint8_t(piece.Count());
}
