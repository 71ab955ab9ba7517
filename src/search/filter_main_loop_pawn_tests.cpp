// Pawn and piece tests of the main scoring loop: which black pawns White can
// win, how well a white knight stands against them, a black bishop's way to
// its king's zone, and whether a white move opened a pawn's path.
#include <cstdlib>

#include "board/chessboard.h"
#include "search/filter_main_loop.h"

namespace main_loop {

// Ranks count from 0 and the black pawn moves towards 0. The answer is 1 or 0, chosen by the file
// distance and then by how far the knight stands above or below the pawn; more than two files away
// is always 0.
uint8_t IsKnightInPawnPathReach(uint8_t knight, uint8_t pawn) {
    const int fd = std::abs(FileOf(knight) - FileOf(pawn));
    const int kr = RankOf(knight), pr = RankOf(pawn);
    // Covers a knight one or two ranks above the pawn, and serves the two-file case as well as the
    // same file. One rank above needs the pawn on rank 2 or higher, two ranks above needs rank 1
    // or higher.
    auto sameFile = [&]() -> uint8_t {
        if (kr == pr + 1) return pr > 1 ? 1 : 0;
        if (kr == pr + 2) return pr > 0 ? 1 : 0;
        return 0;
    };
    if (fd > 2) return 0;
    if (fd == 1) {
        // For a pawn on rank 3, a knight on rank 0 passes here, one on rank 1 fails at the next
        // test, ranks 2 to 4 pass at the last one, and rank 5 fails because 5 - 2 is not below 3.
        if (kr + 2 < pr) return 1;
        if (kr <= 1) return 0;
        return kr - 2 < pr ? 1 : 0;
    }
    if (fd == 2) {
        if (kr + 1 < pr || (kr > 0 && kr - 1 < pr)) return 1;
        return sameFile();
    }
    return kr < pr ? 1 : sameFile();
}

} // namespace main_loop

namespace {

constexpr int kMaxBoard = 64;


} // namespace

bool TChessboard::IsBlackPawnDefendedByPawn(uint8_t s) const {
    const int f = FileOf(s), r = RankOf(s);
    if (r >= 7) return false;
    for (int side = -1; side <= 1; side += 2) {
        const int df = f + side;
        if (df < 0 || df > 7) continue;
        const uint8_t d = SquareOf(df, r + 1);
        // A neighbour that would break a pin by capturing on s gives no protection.
        if (IsBlackPawnKind(m_aSquares[d]) && !DoesBlackMoveBreakPin(d, s)) return true;
    }
    return false;
}

// Plays the capture on the board, then looks at each black pawn one step from promotion. The
// capture fails if such a pawn can promote on a square White does not hold, unless White then
// attacks the black king.
bool TChessboard::IsPawnCaptureSafeFromPromotion(uint8_t attacker, uint8_t pawn) {
    TTemporaryMove capture(this, attacker, pawn, 0);
    const uint8_t king = BlackKingSquare();
    for (int s = 8; s < 16; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s])) continue;
        const int f = FileOf(s);
        const int targets[3] = {s - 8, f > 0 ? s - 9 : -1, f < 7 ? s - 7 : -1};
        for (int i = 0; i < 3; ++i) {
            const int t = targets[i];
            if (t < 0) continue;
            // The straight step needs an empty square, the two diagonal ones a white piece to
            // take.
            if (i == 0 ? m_aSquares[t] != 0 : !IsWhitePiece(m_aSquares[t])) continue;
            const uint8_t code = m_aSquares[s];
            // The pawn is lifted so that a white line piece behind it is seen to hold the
            // promotion square. It must be back before the king test and the next pawn.
            m_aSquares[s] = 0;
            const bool held = IsSquareAttackedByWhiteScanning(int8_t(FileOf(t)), int8_t(RankOf(t)));
            m_aSquares[s] = code;
            if (!held && !IsSquareAttackedByWhite(int8_t(FileOf(king)), int8_t(RankOf(king)))) return false;
        }
    }
    return true;
}

// Fills seven bytes of out, in the order of the enum, and returns the number of white attacks on
// the examined pawns. A null list means every black pawn on the board; listed squares that hold no
// black pawn are dropped.
uint8_t TChessboard::AnalyseBlackPawnTargets(const TSquareList* pawns, uint8_t* out) {
    enum { ATTACKED, WINNABLE, UNDEFENDED, UNPROTECTED, ATTACKED_LOW, WINNABLE_LOW, STUCK };
    out[ATTACKED] = out[WINNABLE] = out[ATTACKED_LOW] = out[WINNABLE_LOW] = out[STUCK] = 0;
    // 8 stands for no such pawn, since a king distance is at most 7.
    out[UNDEFENDED] = out[UNPROTECTED] = 8;
    uint8_t list[kMaxBoard];
    int n = 0;
    if (pawns) {
        for (int i = 0; i < pawns->m_nCount; ++i)
            if (IsBlackPawnKind(m_aSquares[pawns->m_aSquares[i] & 63])) list[n++] = pawns->m_aSquares[i] & 63;
    }
    else
        for (int s = 0; s < 64; ++s)
            if (IsBlackPawnKind(m_aSquares[s])) list[n++] = uint8_t(s);

    const uint8_t whiteKing = WhiteKingSquare(), blackKing = BlackKingSquare();
    unsigned sum = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t s = list[i];
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        uint8_t attackers[64];
        int a = ListUnpinnedWhiteAttackersExceptKing(f, r, attackers);
        const bool kingAttacks = KingDistance(whiteKing, s) == 1;
        // The king is counted in a but has no entry in attackers, so the loop over the entries
        // must stop one short when he attacks. With two listed pieces and the king, a is 3 and
        // only entries 0 and 1 are read.
        if (kingAttacks) ++a;
        sum += unsigned(a);
        const bool defended = s < 48 && IsBlackPawnDefendedByPawn(s);
        if (a > 0) {
            ++out[ATTACKED];
            if (s <= 23) ++out[ATTACKED_LOW];
            bool whitePawnAttacks = false;
            for (int k = 0; k < a - (kingAttacks ? 1 : 0); ++k)
                if (m_aSquares[attackers[k] & 63] == WP) whitePawnAttacks = true;
            const uint8_t single = kingAttacks && a == 1 ? whiteKing : uint8_t(attackers[0] & 63);
            // A pawn is held by another pawn, or, against a single attacker, by its king or by a
            // promotion that the capture would allow. Guards by other black pieces are not
            // considered here.
            const bool held = defended || (a == 1 && (KingDistance(blackKing, s) == 1 ||
                                                      !IsPawnCaptureSafeFromPromotion(single, s)));
            // A held pawn still counts as winnable when a white pawn attacks it: on 28, guarded by
            // a pawn, it is not winnable for a rook alone but is once a white pawn joins.
            const bool winnable = !((s < 16 || !whitePawnAttacks) && held);
            if (winnable) {
                ++out[WINNABLE];
                if (s <= 23) {
                    ++out[WINNABLE_LOW];
                    bool canTake = false;
                    for (int side = -1; side <= 1 && r > 0; side += 2) {
                        const int tf = f + side;
                        if (tf < 0 || tf > 7) continue;
                        const uint8_t t = SquareOf(tf, r - 1);
                        if (IsWhitePiece(m_aSquares[t]) && !DoesBlackMoveBreakPin(s, t)) canTake = true;
                    }
                    bool canAdvance = false;
                    if (r > 0) {
                        const uint8_t below = uint8_t(s - 8);
                        if (m_aSquares[below] == 0 && !DoesBlackMoveBreakPin(s, below)) {
                            const uint8_t pawnCode = m_aSquares[s];
                            // The pawn would hide the square below it from a white piece on its
                            // own file, so it is lifted for this test and put back before Black's
                            // guard is tested.
                            m_aSquares[s] = 0;
                            const bool white = IsSquareAttackedByWhiteScanning(f, int8_t(r - 1));
                            m_aSquares[s] = pawnCode;
                            canAdvance = !white || IsSquareAttackedByBlack(f, int8_t(r - 1));
                        }
                    }
                    const bool backed = CanAnyBlackPieceMoveToSquare(f, r);
                    if (!canTake && !canAdvance && !backed) ++out[STUCK];
                }
            }
        }
        const uint8_t d = uint8_t(KingDistance(whiteKing, s));
        const bool pawnDefended = m_aPieceCounts[PC_BP] != 0 && defended;
        // Both distances take in pawns that nobody attacks. This one also skips pawns beside the
        // black king, so it is never smaller than the next.
        if (d < out[UNDEFENDED] && !pawnDefended && KingDistance(blackKing, s) != 1) out[UNDEFENDED] = d;
        if (d < out[UNPROTECTED] && !pawnDefended) out[UNPROTECTED] = d;
    }
    return uint8_t(sum > 255 ? 255 : sum);
}

// Gives 0 when the knight can be taken or when some examined pawn is out of its reach, 1 when all
// are within reach, and 2 when none of the given squares holds a black pawn.
uint8_t TChessboard::RateWhiteKnightAgainstPawns(uint8_t knight, uint8_t pawn, const TSquareList& a,
                                                 const TSquareList& b) {
    const int8_t f = int8_t(FileOf(knight)), r = int8_t(RankOf(knight));
    for (int side = -1; side <= 1 && r < 7; side += 2) {
        const int pf = f + side;
        if (pf < 0 || pf > 7) continue;
        const uint8_t p = SquareOf(pf, r + 1);
        if (IsBlackPawnKind(m_aSquares[p]) && !DoesBlackMoveBreakPin(p, knight)) return 0;
    }
    // White's protection helps only against the king; an attack by another black piece rejects the
    // knight even if it is defended.
    if (KingDistance(BlackKingSquare(), knight) == 1 && !IsSquareAttackedByWhite(f, r)) return 0;
    if (IsSquareAttackedByBlackExceptKing(f, r)) return 0;
    uint8_t rating = 2;
    auto rate = [&](uint8_t s) {
        // Squares of 64 and above, and squares without a black pawn, pass without changing the
        // rating.
        if (s >= 64 || !IsBlackPawnKind(m_aSquares[s])) return true;
        const uint8_t q = main_loop::IsKnightInPawnPathReach(knight, s);
        if (q == 0) return false;
        if (q < rating) rating = q;
        return true;
    };
    if (!rate(pawn)) return 0;
    for (int i = 0; i < a.m_nCount; ++i)
        if (!rate(a.m_aSquares[i])) return 0;
    for (int i = 0; i < b.m_nCount; ++i)
        if (!rate(b.m_aSquares[i])) return 0;
    return rating;
}

// Breadth-first search in bishop moves, with 255 for squares not reached. It stops once the target
// has a distance, so other entries may still be 255 although a way exists.
void TChessboard::SpreadBishopDistances(uint8_t* distance, uint8_t start, uint8_t target) const {
    for (int s = 0; s < 64; ++s) distance[s] = 255;
    uint8_t queue[64];
    int head = 0, tail = 0;
    distance[start] = 0;
    queue[tail++] = start;
    static constexpr int kSteps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    while (head < tail && distance[target] == 255) {
        const uint8_t from = queue[head++];
        for (const auto& step : kSteps)
            for (int f = FileOf(from) + step[0], r = RankOf(from) + step[1]; IsOnBoard(f, r);
                 f += step[0], r += step[1]) {
                const uint8_t s = SquareOf(f, r);
                const bool empty = m_aSquares[s] == 0;
                // An occupied target gets a distance but is not queued, as a bishop cannot pass
                // through it. Each empty square is queued at most once, so 64 entries suffice.
                if (distance[s] == 255 && (empty || s == target)) {
                    distance[s] = uint8_t(distance[from] + 1);
                    if (empty) queue[tail++] = s;
                }
                if (!empty) break;
            }
    }
}

// Searches backwards from each square beside the black king to the bishop and keeps the shortest
// way, or 255 if there is none. Squares holding black pieces are no goals, so a bishop already
// beside its king is measured to another square.
uint8_t TChessboard::GetBlackBishopDistanceToKingZone(uint8_t bishop, uint8_t lifted) {
    if (bishop >= 64) return 255;
    const uint8_t liftedCode = lifted < 64 ? LiftPiece(lifted) : 0;
    const uint8_t king = BlackKingSquare();
    const int colour = SquareColour(bishop);
    uint8_t distance[64];
    uint8_t best = 255;
    for (int s = 0; s < 64; ++s) {
        if (KingDistance(s, king) != 1 || SquareColour(s) != colour || IsBlackPiece(m_aSquares[s])) continue;
        SpreadBishopDistances(distance, uint8_t(s), bishop);
        if (distance[bishop] < best) best = distance[bishop];
    }
    if (lifted < 64) PutPiece(lifted, liftedCode);
    return best;
}

bool TChessboard::CanWhitePawnOfNodePromote(TChessboard& child) {
    // Trial moves from this node may use the stack slot in which child lives, so child is copied
    // first and written back afterwards.
    const TChessboard saved = child;
    bool promotes = false;
    for (uint8_t s = 8; s < 56 && !promotes; ++s)
        if (m_aSquares[s] == WP) promotes = CanWhitePawnPromoteInTime(s);
    child = saved;
    return promotes;
}

// Compares the board after White's move with its parent. A pawn's path counts as freed when,
// before the move, the landing square was the only obstacle on the way to the last rank.
bool TChessboard::DoesMoveFreeWhitePawnPath() {
    const TChessboard* node = m_pParent;
    if (!node) return false;
    const uint8_t from = m_move.m_nFrom & 63, to = m_move.m_nTo & 63;
    const bool pawnMoved = node->m_aSquares[from] == WP;
    for (int p = 8; p < 56; ++p) {
        if (m_aSquares[p] != WP) continue;
        const bool moved = pawnMoved && p == to;
        // The path is scanned from where the pawn stood in the parent, which for the pawn that
        // just moved is its starting square.
        const int e = moved ? from : p;
        bool noted = false, blocked = false;
        for (int x = e + 8; x < 64 && !blocked; x += 8) {
            const uint8_t code = node->m_aSquares[x];
            const int xf = FileOf(x);
            bool obstacle = IsBlackPiece(code) || code == WP;
            if (!obstacle && xf > 0 && IsBlackPawnKind(node->m_aSquares[x - 1])) obstacle = true;
            if (!obstacle && xf < 7 && IsBlackPawnKind(node->m_aSquares[x + 1])) obstacle = true;
            if (!obstacle) {
                uint8_t attackers[64];
                const uint8_t n = node->ListUnpinnedBlackAttackers(int8_t(xf), int8_t(RankOf(x)), attackers);
                // A single attacker standing on the landing square was captured by the move, so it
                // no longer guards the path.
                obstacle = n >= 2 || (n == 1 && (attackers[0] & 63) != to);
            }
            if (!obstacle) continue;
            // With a pawn on 28 and a knight taking a blocker on 44, square 44 is noted; an
            // obstacle on 36, 52 or 60 would still block.
            if (x == to) noted = true;
            else blocked = true;
        }
        if (blocked || !noted) continue;
        if (!moved) return true;
        // When the pawn itself moved, the squares ahead of it are tested again on the current
        // board, and here a single black attack is enough to refuse.
        bool clear = true;
        for (int x = to + 8; x < 64 && clear; x += 8) {
            const uint8_t code = m_aSquares[x];
            const int xf = FileOf(x);
            if (IsBlackPiece(code) || code == WP) clear = false;
            else if ((xf > 0 && IsBlackPawnKind(m_aSquares[x - 1])) || (xf < 7 && IsBlackPawnKind(m_aSquares[x + 1]))) clear = false;
            else if (IsSquareAttackedByBlack(int8_t(xf), int8_t(RankOf(x)))) clear = false;
        }
        if (clear) return true;
    }
    return false;
}
