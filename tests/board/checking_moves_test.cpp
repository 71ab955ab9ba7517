// Checking-move generators: exact lists for the rules with a fixed order, and
// cross-checks against "every move, made, that attacks the enemy king" on
// named and random positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "problem/chess_exception.h"
#include "support/fen_letters.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Coordinate text such as e2e4, with a suffix when the move promotes, for example g7g8=N. Castling
// appears as the king's two-square move (e1g1) and en passant as a plain diagonal move, so neither
// is marked as special in the expected lists.
std::string Name(const TChessMove& m) {
    auto sq = [](int s) { return std::string{char('a' + FileOf(s)), char('1' + RankOf(s))}; };
    std::string text = sq(m.m_nFrom) + sq(m.m_nTo);
    switch (m.PromotionKind()) {
    case PK_QUEEN: text += "=Q"; break;
    case PK_ROOK: text += "=R"; break;
    case PK_BISHOP: text += "=B"; break;
    case PK_KNIGHT: text += "=N"; break;
    default: break;
    }
    return text;
}

std::vector<std::string> Names(const TChessMove* moves, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(Name(moves[i]));
    return out;
}

// The list comes back as the generator wrote it, with order, duplicates and illegal entries kept,
// so the exact tests can pin the order and Black's repeated moves.
std::vector<std::string> Checks(TChessboard& board) {
    TChessMove moves[kMaxMoves];
    int n = board.IsWhiteToMove() ? board.GenerateWhiteCheckingMoves(moves) : board.GenerateBlackCheckingMoves(moves);
    return Names(moves, n);
}

// Packs a move into one integer so that it can live in a set: from in bits 0-7, to in bits 8-15,
// promotion kind from bit 16 up. For e2e4, squares 12 and 28, that is 12 + 28 * 256 = 7180.
// SetText unpacks the same layout, so the two must change together.
uint32_t Key(const TChessMove& m) { return m.m_nFrom | (m.m_nTo << 8) | (m.PromotionKind() << 16); }

// ---- A tiny independent referee working on the 64 squares only ----

bool IsAttacked(const uint8_t* s, int target, bool byWhite, bool withKing) {
    const int tf = FileOf(target), tr = RankOf(target);
    const uint8_t pawn = byWhite ? WP : BP, knight = byWhite ? WN : BN, king = byWhite ? WK : BK;
    // Each mask joins a colour bit (0x40 or 0x80) with a line bit (0x08 for ranks and files, 0x04
    // for diagonals). A piece matches when both bits are set, so a queen passes the straight and
    // the diagonal test without a case of her own.
    const uint8_t straight = byWhite ? 0x48 : 0x88, diagonal = byWhite ? 0x44 : 0x84;
    // The search runs backwards from the target: a white pawn attacks upwards, so it must stand
    // one rank below the target, and a black pawn one rank above.
    const int pawnRank = byWhite ? tr - 1 : tr + 1;
    for (int df = -1; df <= 1; df += 2)
        if (IsOnBoard(tf + df, pawnRank) && s[SquareOf(tf + df, pawnRank)] == pawn) return true;
    // Jumps are file and rank pairs checked with IsOnBoard before indexing, so a jump from the
    // h-file cannot wrap round to the a-file of another rank.
    static const int kKnight[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
    for (auto& j : kKnight)
        if (IsOnBoard(tf + j[0], tr + j[1]) && s[SquareOf(tf + j[0], tr + j[1])] == knight) return true;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            // The king test looks at the neighbouring square alone and comes before the ray walk.
            // Referee switches it on for the mover's own king, so stepping next to the enemy king
            // counts as illegal, and off when it asks whether a move gives check.
            if (withKing && IsOnBoard(tf + df, tr + dr) && s[SquareOf(tf + df, tr + dr)] == king) return true;
            const uint8_t mask = (df && dr) ? diagonal : straight;
            // Walks outwards from the target to the first occupied square. With a rook on e1, a
            // pawn on e5 and the target on e8, the walk meets the pawn, the mask test fails and
            // the ray ends, so the rook does not attack.
            for (int f = tf + df, r = tr + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t c = s[SquareOf(f, r)];
                if (!c) continue;
                if ((c & mask) == mask) return true;
                // Whatever stands here blocks the rest of this ray; the break leaves the ray loop
                // and the search goes on in the next direction.
                break;
            }
        }
    return false;
}

struct Outcome {
    bool legal;  // the mover's king is not attacked afterwards
    bool check;  // the enemy king is attacked by a piece other than the king
};

// Plays the move on a copy of the squares and then asks IsAttacked about both kings. It uses none
// of the engine's check or pin data, which is what makes its verdict independent of the
// generators. The mover must have a king on the board; a missing enemy king simply yields no
// check.
Outcome Referee(const TChessboard& b, const TChessMove& m) {
    uint8_t s[64];
    std::memcpy(s, b.m_aSquares, 64);
    const uint8_t piece = s[m.m_nFrom];
    const bool white = IsWhitePiece(piece);
    const int from = m.m_nFrom, to = m.m_nTo;
    // An ordinary king step changes the square index by 1, 7, 8 or 9, so a difference of 2 can
    // only be castling. For e1g1 (4 to 6) the rook goes from 7 to 5, for e1c1 (4 to 2) from 0 to
    // 3.
    if ((piece & 0x1F) == PK_KING && std::abs(to - from) == 2) {
        const int rookFrom = to > from ? from + 3 : from - 4, rookTo = to > from ? from + 1 : from - 1;
        s[rookTo] = s[rookFrom];
        s[rookFrom] = 0;
    }
    // A pawn changing file onto an empty square is en passant. The victim stands on the target's
    // file and the mover's rank: e5d6 clears d5. This has to run before the target is written,
    // since afterwards the square is occupied and the test would fail.
    if ((piece & 0x1F) == PK_PAWN && FileOf(from) != FileOf(to) && !s[to]) s[SquareOf(FileOf(to), RankOf(from))] = 0;
    s[to] = m.PromotionKind() ? uint8_t((white ? WHITE : BLACK) | m.PromotionKind()) : piece;
    s[from] = 0;
    // The kings are looked up after the move has been played, so king steps and castling are
    // judged from the king's new square.
    int ownKing = -1, enemyKing = -1;
    for (int q = 0; q < 64; ++q) {
        if (s[q] == (white ? WK : BK)) ownKing = q;
        if (s[q] == (white ? BK : WK)) enemyKing = q;
    }
    return {!IsAttacked(s, ownKing, !white, true), enemyKing >= 0 && IsAttacked(s, enemyKing, white, false)};
}

// Every pseudo-legal move of the side to move, by the per-piece generators.
int AllMoves(TChessboard& b, TChessMove* moves) {
    const bool white = b.IsWhiteToMove();
    int n = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t c = b.m_aSquares[sq];
        // Writing at moves + n appends each piece's moves behind those already collected. The
        // squares run from a1 to h8, but the callers put the result into sets or filter it, so the
        // order does not matter to them.
        if (white && IsWhitePiece(c)) n += b.GenerateWhitePieceMoves(uint8_t(sq), moves + n);
        if (!white && IsBlackPiece(c)) n += b.GenerateBlackPieceMoves(uint8_t(sq), moves + n);
    }
    return n;
}

// Turns a set of keys into readable move names for failure messages. A set iterates in ascending
// key order, so equal sets give equal strings and the texts can be compared directly.
std::string SetText(const std::set<uint32_t>& keys) {
    std::string out;
    for (uint32_t k : keys) out += Name(TChessMove{uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16), 0}) + " ";
    return out;
}

struct Tally {
    // A move is counted under every heading that fits, so a capturing promotion that leaves a line
    // adds to promotions and discovered as well as to checks.
    int checks = 0, castlings = 0, enPassants = 0, promotions = 0, discovered = 0;
};

// The generator's list against the referee's verdicts on all moves.
void CrossCheck(TChessboard& b, const std::string& label, Tally* tally = nullptr) {
    SCOPED_TRACE(label);
    const bool white = b.IsWhiteToMove();
    TChessMove all[kMaxMoves], gen[kMaxMoves];
    const int allCount = AllMoves(b, all);
    const int genCount = white ? b.GenerateWhiteCheckingMoves(gen) : b.GenerateBlackCheckingMoves(gen);
    const int enemyKing = white ? b.BlackKingSquare() : b.WhiteKingSquare();
    // 255 in the checker field stands for no checker. The flag decides further down whether the
    // pseudo-legal sets can be compared.
    const bool moverInCheck = (white ? b.m_nWhiteChecker : b.m_nBlackChecker) != 255;

    // Two pairs of sets: the expected ones hold the referee's checking moves, the got ones hold
    // the generator's list. The legal pair must agree in every position; the pseudo-legal pair
    // also covers moves that leave the mover's own king attacked.
    std::set<uint32_t> legalExpected, legalGot, pseudoExpected, pseudoGot;
    for (int i = 0; i < allCount; ++i) {
        const Outcome o = Referee(b, all[i]);
        if (!o.check) continue;
        if (o.legal) legalExpected.insert(Key(all[i]));
        // A king step next to the enemy king is never legal; whether the
        // generator lists it depends on the line, so both sides drop it.
        const bool kingStepNextToKing =
            (b.m_aSquares[all[i].m_nFrom] & 0x1F) == PK_KING && KingDistance(all[i].m_nTo, enemyKing) == 1;
        if (!kingStepNextToKing) pseudoExpected.insert(Key(all[i]));
    }
    std::set<uint32_t> seen;
    for (int i = 0; i < genCount; ++i) {
        const Outcome o = Referee(b, gen[i]);
        // There is deliberately no test of o.check on this side. A listed move that gives no check
        // lands in the got set, is absent from the expected one and so shows up as a difference.
        if (o.legal) legalGot.insert(Key(gen[i]));
        const bool kingStepNextToKing =
            (b.m_aSquares[gen[i].m_nFrom] & 0x1F) == PK_KING && KingDistance(gen[i].m_nTo, enemyKing) == 1;
        if (!kingStepNextToKing) pseudoGot.insert(Key(gen[i]));
        // Sets swallow duplicates, so repetition needs its own test. It applies to White only,
        // because Black's generator lists a move twice when a screening piece checks directly and
        // by discovery at once, as d2f3 in BlackKnightScreeningBishopTwice.
        if (white) {
            EXPECT_TRUE(seen.insert(Key(gen[i])).second) << "listed twice: " << Name(gen[i]);
        }
        if (tally && o.legal && o.check) {
            // (the counts only show that the random boards reach every rule)
            ++tally->checks;
            const uint8_t piece = b.m_aSquares[gen[i].m_nFrom] & 0x1F;
            if (piece == PK_KING && std::abs(gen[i].m_nTo - gen[i].m_nFrom) == 2) ++tally->castlings;
            if (piece == PK_PAWN && FileOf(gen[i].m_nFrom) != FileOf(gen[i].m_nTo) && !b.m_aSquares[gen[i].m_nTo])
                ++tally->enPassants;
            if (gen[i].PromotionKind()) ++tally->promotions;
            // Goes by squares alone: the piece stood on a line with the enemy king and its target
            // is off such lines. The piece behind it is not looked up, so this is a rough measure
            // of coverage and not a verdict.
            if (AreAligned(gen[i].m_nFrom, enemyKing) && !AreAligned(gen[i].m_nTo, enemyKing)) ++tally->discovered;
        }
    }
    EXPECT_EQ(SetText(legalExpected), SetText(legalGot)) << "legal checking moves";
    // White's pawn switches to its evasions in check, so the pseudo-legal
    // sets agree only when White is not in check.
    if (!white || !moverInCheck) {
        EXPECT_EQ(SetText(pseudoExpected), SetText(pseudoGot)) << "pseudo-legal checks";
    }
}

// ---- Random positions rich in lines, batteries and special moves ----

struct RandomPosition {
    uint8_t squares[64];
    bool whiteToMove;
    // The enemy pawn's double step that allows en passant, or -1 in both when there is none. The
    // test passes it on through SetLastMove, since the squares alone do not show that a pawn has
    // just moved.
    int lastFrom = -1, lastTo = -1;
};

std::string SquareText(int sq) { return std::string{char('a' + FileOf(sq)), char('1' + RankOf(sq))}; }

// Builds boards from a seeded random stream, so a failing run can be repeated. Make returns false
// for a board that cannot be used, and the caller simply asks for the next one.
class Generator {
public:
    explicit Generator(uint32_t seed) : m_rng(seed) {}

    // The order of the steps matters: both kings go down first because AddBattery aims at one and
    // may move the other, the special set-ups follow while the board is still empty enough, and
    // random pieces fill up last. Every step respects occupied squares, and IsSound judges the
    // finished board.
    bool Make(RandomPosition& p) {
        std::memset(p.squares, 0, 64);
        uint8_t* s = p.squares;
        p.whiteToMove = Chance(2);
        p.lastFrom = p.lastTo = -1;
        const uint8_t own = p.whiteToMove ? WHITE : BLACK, enemy = p.whiteToMove ? BLACK : WHITE;
        // Home corners now and then, for castling.
        if (Chance(3)) {
            // Index 4 is e1, 7 is h1 and 0 is a1. Each rook is left out one time in four, so
            // boards with one castling side or none also occur.
            s[4] = WK;
            s[7] = Chance(4) ? 0 : WR;
            s[0] = Chance(4) ? 0 : WR;
        }
        if (Chance(3)) {
            s[60] = BK;
            s[63] = Chance(4) ? 0 : BR;
            s[56] = Chance(4) ? 0 : BR;
        }
        // A colour that did not get its home set-up still needs exactly one king, which goes on a
        // random free square.
        if (!HasCode(s, WK)) Place(s, WK);
        if (!HasCode(s, BK)) Place(s, BK);
        // En passant chance for the mover.
        if (Chance(3)) {
            // Ranks count from 0, so a white capturing pawn stands on index 4 (the fifth rank) and
            // a black one on index 3. With White to move, f = 4 and side = -1, the pawns go to e5
            // and d5 and the last move becomes d7 to d5.
            const int moverRank = p.whiteToMove ? 4 : 3, fwd = p.whiteToMove ? 1 : -1;
            const int f = Uniform(8), side = Chance(2) ? 1 : -1;
            const int vf = f + side;
            // The file test must come first: with f = 0 and side = -1 the neighbour file is -1,
            // and the short circuit keeps it from being used as an index. The two squares behind
            // the victim must be empty because the double step crossed one and started from the
            // other.
            if (IsOnBoard(vf, 0) && !s[SquareOf(f, moverRank)] && !s[SquareOf(vf, moverRank)] &&
                !s[SquareOf(vf, moverRank + fwd)] && !s[SquareOf(vf, moverRank + 2 * fwd)]) {
                s[SquareOf(f, moverRank)] = own | PK_PAWN;
                s[SquareOf(vf, moverRank)] = enemy | PK_PAWN;
                p.lastFrom = SquareOf(vf, moverRank + 2 * fwd);
                p.lastTo = SquareOf(vf, moverRank);
            }
        }
        // Promotion candidates.
        for (int i = Uniform(3); i > 0; --i) PlaceOnRank(s, own | PK_PAWN, p.whiteToMove ? 6 : 1);
        // Batteries aimed at the enemy king.
        for (int i = Uniform(3); i > 0; --i) AddBattery(s, own, p.whiteToMove ? BK : WK);
        // Two to fifteen further pieces of random colour. The table sets the mix: three pawns in
        // ten, two each of knight, bishop and rook, one queen.
        for (int i = 2 + Uniform(14); i > 0; --i) {
            static const uint8_t kinds[10] = {PK_PAWN, PK_PAWN, PK_PAWN, PK_KNIGHT, PK_KNIGHT,
                                              PK_BISHOP, PK_BISHOP, PK_ROOK, PK_ROOK, PK_QUEEN};
            Place(s, uint8_t((Chance(2) ? WHITE : BLACK) | kinds[Uniform(10)]));
        }
        // The double step passed over empty squares.
        if (p.lastFrom >= 0 && (s[p.lastFrom] || s[(p.lastFrom + p.lastTo) / 2])) p.lastFrom = p.lastTo = -1;
        return IsSound(p);
    }

private:
    std::mt19937 m_rng;

    // Yields 0 to n - 1. Taking the remainder avoids the standard distributions, whose output for
    // a given seed is left to the library.
    int Uniform(int n) { return int(m_rng() % uint32_t(n)); }
    bool Chance(int n) { return Uniform(n) == 0; }
    static bool HasCode(const uint8_t* s, uint8_t code) { return std::find(s, s + 64, code) != s + 64; }

    // Tries up to 50 random squares and gives up silently, so a crowded board may end with fewer
    // pieces than asked for. Pawns are kept off the first and last ranks. If a king should fail to
    // find a square, IsSound rejects the board by its king count.
    void Place(uint8_t* s, uint8_t code) {
        for (int tries = 0; tries < 50; ++tries) {
            const int sq = Uniform(64);
            if (s[sq] || ((code & 0x1F) == PK_PAWN && (RankOf(sq) == 0 || RankOf(sq) == 7))) continue;
            s[sq] = code;
            return;
        }
    }
    // One attempt only: if the chosen square is taken, the pawn is left out.
    void PlaceOnRank(uint8_t* s, uint8_t code, int rank) {
        const int sq = SquareOf(Uniform(8), rank);
        if (!s[sq]) s[sq] = code;
    }
    // A screening piece and, behind it on the same line, an own line piece.
    void AddBattery(uint8_t* s, uint8_t own, uint8_t enemyKing) {
        // Relies on the enemy king being on the board already, as the whole line is measured from
        // its square.
        const int k = int(std::find(s, s + 64, enemyKing) - s);
        const int df = Uniform(3) - 1, dr = Uniform(3) - 1;
        if (!df && !dr) return;
        // Distances from the enemy king: the screen at 1 to 4, the line piece 1 to 3 squares
        // behind it. With the king on e8, direction down the file, near = 3 and far = 6, the
        // screen lands on e5 and the line piece on e2.
        const int near = 1 + Uniform(4), far = near + 1 + Uniform(3);
        const int ff = FileOf(k) + far * df, fr = RankOf(k) + far * dr;
        // Testing the far end is enough, since every nearer square on the line lies between it and
        // the king.
        if (!IsOnBoard(ff, fr)) return;
        for (int d = 1; d <= far; ++d)
            if (s[SquareOf(FileOf(k) + d * df, RankOf(k) + d * dr)]) return;
        static const uint8_t screens[6] = {PK_PAWN, PK_KNIGHT, PK_BISHOP, PK_ROOK, PK_KING, PK_PAWN};
        uint8_t screen = screens[Uniform(6)];
        const int sf = FileOf(k) + near * df, sr = RankOf(k) + near * dr;
        // The old king must be lifted before the new one is written below, or the colour would
        // have two. With near = 1 the kings end up adjacent, and IsSound throws such a board out.
        if (screen == PK_KING) {
            // Move the own king onto the line.
            uint8_t* old = std::find(s, s + 64, uint8_t(own | PK_KING));
            *old = 0;
        }
        // A pawn cannot stand on the first or last rank, so a knight takes its place as the
        // screen.
        if (screen == PK_PAWN && (sr == 0 || sr == 7)) screen = PK_KNIGHT;
        s[SquareOf(sf, sr)] = own | screen;
        // The piece behind must move along the chosen line: bishop or queen on a diagonal, rook or
        // queen on a rank or file.
        s[SquareOf(ff, fr)] = own | ((df && dr) ? (Chance(2) ? PK_BISHOP : PK_QUEEN) : (Chance(2) ? PK_ROOK : PK_QUEEN));
    }
    static bool IsSound(const RandomPosition& p) {
        const uint8_t* s = p.squares;
        int wk = -1, bk = -1, wk2 = 0, bk2 = 0;
        for (int q = 0; q < 64; ++q) {
            if (s[q] == WK) wk = q, ++wk2;
            if (s[q] == BK) bk = q, ++bk2;
        }
        // A distance below 2 means the kings touch. The counts are tested first, so KingDistance
        // is not called with -1 for a missing king.
        if (wk2 != 1 || bk2 != 1 || KingDistance(wk, bk) < 2) return false;
        // The side not to move is not in check.
        return p.whiteToMove ? !IsAttacked(s, bk, true, false) : !IsAttacked(s, wk, false, false);
    }
};

} // namespace

// ---- Exact lists ----

struct ExactCase {
    // Also serves as the suffix of the test name, so it must be unique and consist of characters
    // GoogleTest accepts there.
    const char* name;
    const char* fen;
    int plies;         // odd: White to move
    const char* last;  // "d7d5" or nullptr
    // Compared as a vector, so order and repetition count, and an empty list means that no
    // checking move may be produced.
    std::vector<std::string> expected;
};

class CheckingMovesExact : public ::testing::TestWithParam<ExactCase> {};

TEST_P(CheckingMovesExact, ListsTheChecksInOrder) {
    const ExactCase& c = GetParam();
    TestPosition tp(c.fen, c.plies);
    // Splits the four characters into two squares: "d7d5" becomes "d7" and "d5". The last move is
    // set before the generator runs because en passant depends on it.
    if (c.last) tp.SetLastMove(std::string(c.last, 2).c_str(), std::string(c.last + 2, 2).c_str());
    EXPECT_EQ(c.expected, Checks(*tp));
}

// The cases come in contrasting pairs where a rule has a condition. In EnPassantOpensRank, e5d6
// removes the pawns on d5 and e5 together and opens the fifth rank from g5 to the king on a5; the
// same board without d7d5 as the last move must give an empty list.
INSTANTIATE_TEST_SUITE_P(
    Rules, CheckingMovesExact,
    ::testing::Values(
        // Pieces of the side to move in square order, each piece's moves together.
        ExactCase{"KnightScreeningBishopOnce", "4k3/3N4/8/1B6/8/8/8/K7", 1, nullptr,
                  {"d7f6", "d7c5", "d7b6", "d7b8", "d7e5", "d7f8"}},
        ExactCase{"KnightScreeningRookOnce", "R4N1k/8/8/8/8/8/8/K7", 1, nullptr, {"f8g6", "f8e6", "f8d7", "f8h7"}},
        ExactCase{"BlackKnightScreeningBishopTwice", "k7/8/8/8/1b6/8/3n4/4K3", 2, nullptr,
                  {"d2f3", "d2c4", "d2b1", "d2b3", "d2e4", "d2f1", "d2f3"}},
        ExactCase{"EnPassantOpensRank", "8/8/8/k2pP1RR/8/8/8/7K", 1, "d7d5", {"e5d6"}},
        ExactCase{"EnPassantNeedsTheDoubleStep", "8/8/8/k2pP1RR/8/8/8/7K", 1, nullptr, {}},
        ExactCase{"EnPassantOpensDiagonal", "k7/8/8/3pP3/8/8/6B1/7K", 1, "d7d5", {"g2d5", "e5d6"}},
        ExactCase{"BlackEnPassantOpensDiagonal", "7k/6b1/8/8/3Pp3/8/8/K7", 2, "d2d4", {"e4d3", "g7d4"}},
        ExactCase{"EnPassantOffTheFileLine", "4k3/8/8/3pP3/8/8/8/4R2K", 1, "d7d5", {"e5d6"}},
        ExactCase{"EnPassantPawnChecksKingOnItsFile", "8/4k3/8/3pP3/8/8/8/7K", 1, "d7d5", {"e5d6"}},
        ExactCase{"EnPassantPawnChecksTwoFilesAway", "8/2k5/8/3pP3/8/8/8/7K", 1, "d7d5", {"e5d6"}},
        ExactCase{"EnPassantOnTheOtherSide", "8/6k1/8/3pP3/8/8/8/7K", 1, "d7d5", {}},
        ExactCase{"CastlingAlongTheRankIsADiscovery", "8/8/8/8/8/8/8/1k2K2R", 1, nullptr,
                  {"e1e2", "e1d2", "e1f2", "e1g1"}},
        ExactCase{"CastlingAlongTheFileIsDirect", "8/8/8/5k2/8/8/8/4K2R", 1, nullptr, {"e1g1", "h1h5", "h1f1"}},
        ExactCase{"CastlingAfterTheRookMoved", "8/8/8/5k2/8/8/8/4K2R", 1, "h5h1", {"h1h5", "h1f1"}},
        ExactCase{"QueenSideCastlingAlongTheDFile", "8/3k4/8/8/8/8/8/R3K3", 1, nullptr, {"a1a7", "a1d1", "e1c1"}},
        ExactCase{"BlackCastlingChecksDownTheFile", "4k2r/8/8/8/8/8/8/5K2", 2, nullptr, {"e8g8", "h8h1", "h8f8"}},
        ExactCase{"BlackCastlingNotThroughAttackedSquare", "4k2r/8/8/8/8/8/B7/5K2", 2, nullptr, {"h8h1", "h8f8"}},
        ExactCase{"BlackCastlingAlongTheRank", "r3k1K1/8/8/8/8/8/8/8", 2, nullptr, {"e8e7", "e8d7", "e8f7", "e8c8"}},
        ExactCase{"KingStepOntoAttackedSquare", "R2K3k/8/8/8/8/8/8/2r5", 1, nullptr, {"d8d7", "d8c7", "d8e7"}},
        ExactCase{"KingLeavesDiagonal", "8/6k1/8/8/3K4/8/1B6/8", 1, nullptr,
                  {"d4d3", "d4e3", "d4d5", "d4c5", "d4c4", "d4e4"}},
        ExactCase{"PromotionCheckingAlongRank", "4k3/6P1/8/8/8/8/8/K7", 1, nullptr, {"g7g8=Q", "g7g8=R"}},
        ExactCase{"PromotionCheckingAlongDiagonal", "8/6P1/8/3k4/8/8/8/K7", 1, nullptr, {"g7g8=Q", "g7g8=B"}},
        ExactCase{"PromotionToKnightOnly", "8/4k1P1/8/8/8/8/8/K7", 1, nullptr, {"g7g8=N"}},
        ExactCase{"PromotionOverTheVacatedSquare", "8/6P1/8/8/8/8/8/K5k1", 1, nullptr, {"g7g8=Q", "g7g8=R"}},
        ExactCase{"CapturePromotionEastFirst", "5r1r/6P1/6k1/8/8/8/8/K7", 1, nullptr,
                  {"g7g8=Q", "g7g8=R", "g7h8=N", "g7f8=N"}},
        ExactCase{"PromotionsOfPushAndCapture", "5r1r/6P1/4k3/8/8/8/8/K7", 1, nullptr,
                  {"g7g8=Q", "g7g8=B", "g7f8=N"}},
        ExactCase{"CapturePromotionDiagonal", "5r1r/6P1/8/8/3k4/8/8/K7", 1, nullptr, {"g7h8=Q", "g7h8=B"}},
        ExactCase{"BlackPromotionAlongRank", "k7/8/8/8/8/8/6p1/4K3", 2, nullptr, {"g2g1=Q", "g2g1=R"}},
        ExactCase{"PawnPush", "8/8/3k4/8/4P3/8/8/K7", 1, nullptr, {"e4e5"}},
        ExactCase{"PawnCapturesWestThenEast", "8/8/4k3/3n1b2/4P3/8/8/K7", 1, nullptr, {"e4d5", "e4f5"}},
        ExactCase{"PawnCaptureTwoFilesAway", "8/8/6k1/5n2/4P3/8/8/K7", 1, nullptr, {"e4f5"}},
        ExactCase{"PawnDoublePush", "8/8/8/3k4/8/8/4P3/K7", 1, nullptr, {"e2e4"}},
        ExactCase{"PawnDoublePushBlocked", "8/8/8/3k4/8/4n3/4P3/K7", 1, nullptr, {}},
        ExactCase{"BlackPawnDoublePush", "k7/4p3/8/8/3K4/8/8/8", 2, nullptr, {"e7e5"}},
        ExactCase{"BishopRaysWestFirst", "4k3/8/8/8/8/8/8/K2B4", 1, nullptr, {"d1a4", "d1h5"}},
        ExactCase{"BishopRayEndsAtFirstDiagonalSquare", "4k3/8/8/1p6/8/8/8/K2B4", 1, nullptr, {"d1h5"}},
        ExactCase{"BishopOnDiagonalTakesScreen", "4k3/8/2n5/8/B7/8/8/K7", 1, nullptr, {"a4c6"}},
        ExactCase{"RookFileMoveThenRankMove", "4k3/8/8/8/8/8/8/R6K", 1, nullptr, {"a1a8", "a1e1"}},
        ExactCase{"RookRankMoveOnly", "2n1k3/8/8/8/8/8/8/R3n2K", 1, nullptr, {"a1e1"}},
        ExactCase{"RookTakesScreenOnFile", "4k3/8/8/4p3/8/8/8/4R2K", 1, nullptr, {"e1e5"}},
        ExactCase{"QueenRaysInOrder", "4k3/8/8/8/8/8/8/K2Q4", 1, nullptr,
                  {"d1a4", "d1d7", "d1d8", "d1e1", "d1e2", "d1h5"}},
        ExactCase{"KnightTwoRanksAway", "8/8/4k3/8/4N3/8/8/K7", 1, nullptr, {"e4g5", "e4c5"}},
        ExactCase{"KnightDiagonallyNext", "8/8/8/4k3/3N4/8/8/K7", 1, nullptr, {"d4f3", "d4c6"}},
        ExactCase{"KnightThreeThree", "8/8/8/8/4k3/8/8/KN6", 1, nullptr, {"b1c3", "b1d2"}},
        ExactCase{"PawnInCheckGivesEvasions", "1k6/8/8/b7/8/1PK5/8/1R6", 1, nullptr, {"b3b4"}},
        ExactCase{"PawnNotInCheckStaysOnItsFile", "1k6/8/8/8/8/1PK5/8/1R6", 1, nullptr, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckingMoves, NoCheckWritesNothing) {
    TestPosition tp("7k/8/8/8/8/8/P7/K7", 1);
    TChessMove moves[kMaxMoves];
    // Fills the array with a pattern that is no square number (0xAB is 171), so the loop below
    // notices if the generator stores a starting square anywhere, even while returning 0.
    std::memset(moves, 0xAB, sizeof(moves));
    EXPECT_EQ(0, tp->GenerateWhiteCheckingMoves(moves));
    for (const TChessMove& m : moves) ASSERT_EQ(0xAB, m.m_nFrom);
}

// A bishop that cannot check directly screens a rook: all its moves, in the
// order of its own generator.
TEST(CheckingMoves, BishopScreeningRookGivesAllItsMoves) {
    TestPosition tp("4k3/8/8/4B3/8/8/8/4R2K", 1);
    TChessMove moves[kMaxMoves], own[kMaxMoves];
    const int n = tp->GenerateWhiteCheckingMoves(moves);
    const int ownCount = tp->GenerateWhiteBishopMoves(Sq("e5"), own);
    // From e5 the bishop has 3 + 3 + 3 + 4 = 13 moves. It runs on dark squares and the king stands
    // on a light one, so every one of these checks comes from the rook on e1.
    EXPECT_EQ(13, n);
    EXPECT_EQ(Names(own, ownCount), Names(moves, n));
}

// A rook screening a bishop: its two direct checks first, then its other
// moves; Black keeps the two doubly checking moves a second time.
TEST(CheckingMoves, RookScreeningBishopDirectChecksFirst) {
    TestPosition white("8/6k1/8/8/3R4/8/1B6/7K", 1);
    TChessMove moves[kMaxMoves], own[kMaxMoves];
    int n = white->GenerateWhiteCheckingMoves(moves);
    int ownCount = white->GenerateWhiteRookMoves(Sq("d4"), own);
    // The rook stands on the diagonal from b2 to g7. From d7 it also attacks the king along the
    // seventh rank and from g4 up the g-file, so these two are double checks; the other twelve
    // moves of its fourteen check through the bishop alone.
    std::vector<std::string> expected{"d4d7", "d4g4"};
    for (int i = 0; i < ownCount; ++i)
        if (Name(own[i]) != "d4d7" && Name(own[i]) != "d4g4") expected.push_back(Name(own[i]));
    EXPECT_EQ(expected, Names(moves, n));
    EXPECT_EQ(14, n);

    TestPosition black("7k/1b6/8/3r4/8/8/6K1/8", 2);
    n = black->GenerateBlackCheckingMoves(moves);
    ownCount = black->GenerateBlackRookMoves(Sq("d5"), own);
    expected = {"d5d2", "d5g5"};
    // No filter here, unlike for White: the rook's full list of 14 follows the two direct checks,
    // which makes 16 entries with d5d2 and d5g5 in twice.
    for (int i = 0; i < ownCount; ++i) expected.push_back(Name(own[i]));
    EXPECT_EQ(expected, Names(moves, n));
    EXPECT_EQ(16, n);
}

// A pawn the set-up marked as blocked (0xA2) checks as a pawn by kind, but
// only by its captures: the mark forbids its push.
TEST(CheckingMoves, MarkedBlackPawnChecksByCapture) {
    // In the first board the pawn takes on e3 and attacks d2 from there, so the mark changes
    // nothing. In the second the check comes from the push to d3, which the mark takes away.
    const struct {
        const char* fen;
        std::vector<std::string> plain, marked;
    } cases[] = {
        {"4k3/8/8/8/3p4/4N3/3K4/8", {"d4e3"}, {"d4e3"}},
        {"4k3/8/8/8/3p4/8/4K3/8", {"d4d3"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 2);
        TChessMove moves[kMaxMoves];
        // The generator runs while the arguments are being evaluated, so the array is filled
        // before Names reads it.
        EXPECT_EQ(c.plain, Names(moves, tp->GenerateBlackCheckingMoves(moves)));
        // Writes straight into the square array of the same position, so the second call differs
        // from the first by the mark alone.
        tp->m_aSquares[Sq("d4")] = uint8_t(BP | MARK);
        EXPECT_EQ(c.marked, Names(moves, tp->GenerateBlackCheckingMoves(moves)));
    }
}

// ---- The two off-line generators on their own ----

TEST(CheckingMoves, PawnOffLineMoves) {
    // The generators under test take a pawn's file and rank and list its moves that leave the line
    // to the enemy king. The fixed order is checked too: push before double push before captures,
    // and promotions as queen, rook, bishop, knight.
    struct Case {
        const char* fen;
        int plies;
        const char* pawn;
        std::vector<std::string> expected;
    } cases[] = {
        // On the king's file: captures only.
        {"3k4/8/8/2p1n3/3P4/8/8/3R3K", 1, "d4", {"d4c5", "d4e5"}},
        // On the king's rank: push, double push and captures.
        {"K7/8/8/8/8/2n1b3/R2P3k/8", 1, "d2", {"d2d3", "d2d4", "d2c3", "d2e3"}},
        // On a diagonal: the capture along the same diagonal stays on it.
        {"8/7k/8/3n1b2/4P3/8/8/1B5K", 1, "e4", {"e4e5", "e4d5"}},
        // From the 7th rank: four promotions each.
        {"2n5/R2P3k/8/8/8/8/8/7K", 1, "d7", {"d7d8=Q", "d7d8=R", "d7d8=B", "d7d8=N", "d7c8=Q", "d7c8=R", "d7c8=B", "d7c8=N"}},
        // Black, in check, writes the same moves as out of check.
        {"k7/8/8/8/8/8/r2p3K/4N2B", 2, "d2",
         {"d2d1=Q", "d2d1=R", "d2d1=B", "d2d1=N", "d2e1=Q", "d2e1=R", "d2e1=B", "d2e1=N"}},
        {"k7/8/8/8/8/8/r2p3K/4N3", 2, "d2",
         {"d2d1=Q", "d2d1=R", "d2d1=B", "d2d1=N", "d2e1=Q", "d2e1=R", "d2e1=B", "d2e1=N"}},
        // Black on a diagonal: double step, and only the capture off the diagonal.
        {"2b4k/3p4/2N1R3/8/8/7K/8/8", 2, "d7", {"d7d6", "d7d5", "d7c6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, c.plies);
        TChessMove moves[kMaxMoves];
        const uint8_t sq = Sq(c.pawn);
        const int n = tp->IsWhiteToMove()
                          ? tp->GenerateWhitePawnMovesOffLineToBlackKing(int8_t(FileOf(sq)), int8_t(RankOf(sq)), moves)
                          : tp->GenerateBlackPawnMovesOffLineToWhiteKing(int8_t(FileOf(sq)), int8_t(RankOf(sq)), moves);
        EXPECT_EQ(c.expected, Names(moves, n));
    }
}

TEST(CheckingMoves, PawnOffLineEnPassant) {
    // White on the king's file: en passant leaves it.
    TestPosition white("4k3/8/8/3pP3/8/8/8/4R2K", 1);
    white.SetLastMove("d7", "d5");
    TChessMove moves[kMaxMoves];
    // The arguments 4, 4 are file and rank counted from 0, that is e5. The push to e6 would stay
    // on the king's file, so en passant is the one move left.
    EXPECT_EQ((std::vector<std::string>{"e5d6"}), Names(moves, white->GenerateWhitePawnMovesOffLineToBlackKing(4, 4, moves)));
    // Black on the king's file, after e2-e4.
    TestPosition black("3r3k/8/8/8/3pP3/8/8/3K4", 2);
    black.SetLastMove("e2", "e4");
    EXPECT_EQ((std::vector<std::string>{"d4e3"}), Names(moves, black->GenerateBlackPawnMovesOffLineToWhiteKing(3, 3, moves)));
    // Black on a diagonal to the king g1: en passant onto e3 stays on it and
    // gives no check, so only the push leaves the line.
    TestPosition diagonal("7k/b7/8/8/3pP3/8/8/6K1", 2);
    diagonal.SetLastMove("e2", "e4");
    EXPECT_EQ((std::vector<std::string>{"d4d3"}), Names(moves, diagonal->GenerateBlackPawnMovesOffLineToWhiteKing(3, 3, moves)));
    // Without the double step there is nothing to take.
    TestPosition plain("3r3k/8/8/8/3pP3/8/8/3K4", 2);
    // The push to d3 stays on the file of the king on d1, and with no last move set the pawn on e4
    // cannot be taken, so nothing remains.
    EXPECT_EQ(0, plain->GenerateBlackPawnMovesOffLineToWhiteKing(3, 3, moves));
}

TEST(CheckingMoves, KingOffLineMoves) {
    TChessMove moves[kMaxMoves];
    // Black castling along the 8th rank needs the rank free up to the white king.
    TestPosition blocked("r3knK1/8/8/8/8/8/8/8", 2);
    // Steps along the eighth rank are missing because the king would stay on the line. The step to
    // f7 is listed although it touches the white king on g8: legality is left to a later filter.
    // Castling is absent because the knight on f8 would shield the white king from the rook on d8.
    EXPECT_EQ((std::vector<std::string>{"e8e7", "e8d7", "e8f7"}),
              Names(moves, blocked->GenerateBlackKingMovesOffLineToWhiteKing(4, 7, moves)));
    TestPosition open("r3k1K1/8/8/8/8/8/8/8", 2);
    EXPECT_EQ((std::vector<std::string>{"e8e7", "e8d7", "e8f7", "e8c8"}),
              Names(moves, open->GenerateBlackKingMovesOffLineToWhiteKing(4, 7, moves)));
    // Not through an attacked square, and not out of check.
    TestPosition attacked("r3k1K1/8/8/8/8/8/8/3R4", 2);
    // The rook on d1 attacks d8, which rules out castling. It attacks d7 as well, yet e8d7 stays
    // in the list, because plain steps are not tested for attack here.
    EXPECT_EQ((std::vector<std::string>{"e8e7", "e8d7", "e8f7"}),
              Names(moves, attacked->GenerateBlackKingMovesOffLineToWhiteKing(4, 7, moves)));
    // White king on a file with the black king: steps on to its rank or file are left out.
    TestPosition white("4k3/8/8/8/8/8/8/R3K2R", 1);
    // Castling is not in this list although the king and both rooks stand on their home squares;
    // the four entries are plain steps off the e-file.
    EXPECT_EQ((std::vector<std::string>{"e1d2", "e1f2", "e1d1", "e1f1"}),
              Names(moves, white->GenerateWhiteKingMovesOffLineToBlackKing(4, 0, moves)));
}

// ---- Cross-checks ----

TEST(CheckingMoves, AgreeWithTheRefereeOnNamedPositions) {
    struct Named {
        const char* fen;
        int plies;
        const char* last;
    } positions[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", 1, nullptr},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", 2, nullptr},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/Pp2P3/2N2Q1p/1PPBBPPP/R3K2R", 2, "a2a4"},
        {"r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R", 1, nullptr},
        {"r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R", 2, nullptr},
        {"2r3k1/1q3ppp/p2p4/1p1Pb3/4P1Q1/1P2B2P/P4PP1/3R2K1", 1, nullptr},
        {"2kr3r/ppp2ppp/2n1b3/2b1P3/4n3/2N2N2/PPP2PPP/R1B1KB1R", 1, nullptr},
        {"2kr3r/ppp2ppp/2n1b3/2b1P3/4n3/2N2N2/PPP2PPP/R1B1KB1R", 2, nullptr},
        // Problem-like: batteries, promotions, en passant.
        {"B2b4/4P3/RN1k1N2/2pP4/2K2R2/8/8/1Q4B1", 1, "c7c5"},
        {"8/1P1k1P2/3p4/2QPp3/4K3/2B5/8/4R3", 1, "e7e5"},
        {"7R/2N2B2/1p1k1P2/1P1p4/3K4/2P5/Q7/8", 1, nullptr},
        {"n1R5/1P2k3/4N3/3PB3/8/2Q5/8/4K2R", 1, nullptr},
        {"4k2r/3p1p2/8/2K3b1/8/8/8/5q2", 2, nullptr},
        {"r3k3/1n6/4b3/8/8/8/2p5/4K3", 2, nullptr},
    };
    // The position text serves as the label, so a failure names the board it came from. Several
    // boards appear once for each side to move, which runs both generators over the same pieces.
    for (const Named& p : positions) {
        TestPosition tp(p.fen, p.plies);
        if (p.last) tp.SetLastMove(std::string(p.last, 2).c_str(), std::string(p.last + 2, 2).c_str());
        CrossCheck(*tp, p.fen);
    }
}

TEST(CheckingMoves, AgreeWithTheRefereeOnRandomPositions) {
    // A fixed seed repeats the same stream on each run, so a failure does not come and go.
    Generator generator(20240611);
    Tally tally;
    int tested = 0;
    // Aims at 3000 usable boards but stops after 20000 attempts, so a high rejection rate cannot
    // keep the test running without end.
    for (int attempt = 0; attempt < 20000 && tested < 3000; ++attempt) {
        RandomPosition p;
        if (!generator.Make(p)) continue;
        const std::string fen = testing_support::PlacementOf(p.squares);
        try {
            TestPosition tp(fen, p.whiteToMove ? 1 : 2);
            if (p.lastFrom >= 0) tp.SetLastMove(SquareText(p.lastFrom).c_str(), SquareText(p.lastTo).c_str());
            // Three checkers cannot arise in play; leave such boards out.
            if (tp->m_nWhiteChecker == 64 || tp->m_nBlackChecker == 64) continue;
            // The label carries placement, side to move and last move, which is all that is needed
            // to rebuild a failing board as a named case.
            CrossCheck(*tp, fen + (p.whiteToMove ? " w" : " b") +
                                (p.lastFrom >= 0 ? " last " + SquareText(p.lastFrom) + SquareText(p.lastTo) : ""),
                       &tally);
        } catch (const ChessException&) {
            // A ChessException drops the board before it is counted, so tested covers the boards
            // that were compared in full.
            continue;
        }
        ++tested;
        // Stops at the first board that disagrees, which keeps the output down to one position.
        if (HasFailure()) break;
    }
    // Guards against a pass by default: if most boards were rejected, the comparisons above would
    // hardly run and could not fail.
    EXPECT_GE(tested, 1000);
    // The random boards must reach the rare rules, or the check proves little.
    EXPECT_GT(tally.castlings, 10);
    EXPECT_GT(tally.enPassants, 10);
    EXPECT_GT(tally.promotions, 50);
    EXPECT_GT(tally.discovered, 200);
}

// With the engine's own make-move: the legal moves in the list are exactly
// the legal moves after which the black king is in check.
TEST(CheckingMoves, AgreeWithMakeWhiteMove) {
    // No last move is set for these boards, so en passant is left to the cross-checks above.
    const char* positions[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R",
        "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R",
        "2r3k1/1q3ppp/p2p4/1p1Pb3/4P1Q1/1P2B2P/P4PP1/3R2K1",
        "B2b4/4P3/RN1k1N2/2pP4/2K2R2/8/8/1Q4B1",
        "8/1P1k1P2/3p4/2QPp3/4K3/2B5/8/4R3",
        "7R/2N2B2/1p1k1P2/1P1p4/3K4/2P5/Q7/8",
        "n1R5/1P2k3/4N3/3PB3/8/2Q5/8/4K2R",
    };
    for (const char* fen : positions) {
        SCOPED_TRACE(fen);
        TestPosition tp(fen, 1);
        TChessMove all[kMaxMoves], gen[kMaxMoves];
        // The filter works in place on the array that AllMoves has just filled and returns the
        // number of moves kept. The count is passed as a uint8_t, so it has to stay below 256.
        const int allCount = tp->RemoveIllegalWhiteMoves(all, uint8_t(AllMoves(*tp, all)));
        const int genCount = tp->RemoveIllegalWhiteMoves(gen, tp->GenerateWhiteCheckingMoves(gen));
        std::set<uint32_t> expected, got;
        for (int i = 0; i < allCount; ++i) {
            TChessboard* child = tp.Play(*tp, all[i]);
            // The verdict comes from the position after the move: a checker field other than 255
            // means the black king is attacked. A null child is skipped.
            if (child && child->m_nBlackChecker != 255) expected.insert(Key(all[i]));
        }
        for (int i = 0; i < genCount; ++i) {
            TChessboard* child = tp.Play(*tp, gen[i]);
            // The check is not tested on this side, so a listed move that fails to give check
            // appears as a surplus entry in the comparison.
            if (child) got.insert(Key(gen[i]));
        }
        EXPECT_EQ(SetText(expected), SetText(got));
    }
}
