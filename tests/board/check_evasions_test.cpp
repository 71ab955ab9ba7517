// Check evasions, the onto-square lists and the legality filters; and a
// cross-check of generators plus filters against a plain reference that
// plays every candidate on a bare board and looks at the own king.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/fen_letters.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

using Strings = std::vector<std::string>;

// Keeps the generator's order, so comparing the result checks the order of the moves as well as
// their presence.
Strings Texts(const TChessMove* moves, int count) {
    Strings out;
    for (int i = 0; i < count; ++i) out.push_back(MoveText(moves[i]));
    return out;
}

// The onto-square generators write file then rank for each entry, and count is in entries, not
// bytes. A 32-byte buffer therefore holds 16 source squares.
Strings PairTexts(const uint8_t* pairs, int count) {
    Strings out;
    for (int i = 0; i < count; ++i) out.push_back(SquareName(SquareOf(pairs[2 * i], pairs[2 * i + 1])));
    return out;
}

int Parse(TChessMove* moves, const Strings& texts) {
    int n = 0;
    for (const std::string& t : texts) {
        uint8_t promotion = 0;
        // A four-letter text leaves promotion at 0. With five letters, d7d8r gives PK_ROOK, and a
        // fifth letter other than q, r or b gives a knight.
        if (t.size() == 5) promotion = t[4] == 'q' ? PK_QUEEN : t[4] == 'r' ? PK_ROOK : t[4] == 'b' ? PK_BISHOP : PK_KNIGHT;
        moves[n++] = Mv(t.substr(0, 2).c_str(), t.substr(2, 2).c_str(), promotion);
    }
    return n;
}

// Hands any list of moves to a filter, so a test can also try moves the generators would not offer
// in that position.
Strings Filtered(TChessboard& b, const Strings& texts, bool white) {
    TChessMove moves[kMaxMoves];
    int n = Parse(moves, texts);
    // The filter shortens the list in place and returns the new length, so just the first n
    // entries count afterwards. The count travels as a uint8_t, which limits a list to 255 moves.
    n = white ? b.RemoveIllegalWhiteMoves(moves, uint8_t(n)) : b.RemoveIllegalBlackMoves(moves, uint8_t(n));
    return Texts(moves, n);
}

Strings Sorted(Strings v) {
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(CheckEvasions, WhiteOrderKingCapturesInterpositions) {
    // The queen on a5 checks e1 along a5-d2.
    TestPosition tp("4k3/8/8/q5B1/7R/1N6/2P5/4K3");
    // The field names the square of the piece that attacks the white king. Squares count from a1
    // along the ranks, so a5 is 4 * 8 + 0 = 32.
    ASSERT_EQ(tp->m_nWhiteChecker, Sq("a5"));
    // The order is king steps, then captures of the checker, then interpositions square by square
    // from the king outward: d2, c3, b4. Legality is not settled yet, so e1d2 is listed although
    // the queen covers d2.
    const Strings expected = {"e1e2", "e1d2", "e1f2", "e1d1", "e1f1", // king steps
                              "b3a5",                                 // capture
                              "b3d2", "g5d2", "c2c3", "h4b4"};        // d2, c3, b4
    TChessMove moves[kMaxMoves];
    EXPECT_EQ(Texts(moves, tp->GenerateWhiteCheckEvasions(moves)), expected);
    tp->m_bPieceSquaresValid = 0; // the scanning path finds the same pieces here
    EXPECT_EQ(Texts(moves, tp->GenerateWhiteCheckEvasions(moves)), expected);

    // One move goes: d2 lies on the a5-e1 diagonal, which the queen still covers after e1d2. The
    // other answers leave that line, close it or take the queen.
    EXPECT_EQ(Filtered(*tp, expected, true), (Strings{"e1e2", "e1f2", "e1d1", "e1f1", "b3a5", "b3d2", "g5d2", "c2c3", "h4b4"}));
}

// Black's list has the same shape as White's. Blocks are again counted from the king outward, so
// d1 comes before f1, and the single pawn step onto d1 spreads into four promotions. The 2 passed
// to TestPosition puts Black to move.
TEST(CheckEvasions, BlackOrderWithPromotionsOntoTheFirstRank) {
    // The rook on h1 checks a1 along the first rank.
    TestPosition tp("7K/8/8/8/8/6n1/3p4/k6R", 2);
    ASSERT_EQ(tp->m_nBlackChecker, Sq("h1"));
    TChessMove moves[kMaxMoves];
    EXPECT_EQ(Texts(moves, tp->GenerateBlackCheckEvasions(moves)),
              (Strings{"a1a2", "a1b2", "a1b1", "g3h1", "d2d1q", "d2d1r", "d2d1b", "d2d1n", "g3f1"}));
}

TEST(CheckEvasions, InterposingPawnPromotesQueenFirst) {
    TestPosition tp("K6r/3P4/8/8/8/8/8/7k");
    TChessMove moves[kMaxMoves];
    Strings all = Texts(moves, tp->GenerateWhiteCheckEvasions(moves));
    auto it = std::find(all.begin(), all.end(), "d7d8q");
    // This has to be a fatal assertion, because the next line reads four entries from the iterator
    // and must not start from the end of the list.
    ASSERT_NE(it, all.end());
    EXPECT_EQ(Strings(it, it + 4), (Strings{"d7d8q", "d7d8r", "d7d8b", "d7d8n"}));
    EXPECT_EQ(Filtered(*tp, all, true), (Strings{"a8a7", "a8b7", "d7d8q", "d7d8r", "d7d8b", "d7d8n"}));
}

TEST(CheckEvasions, DoubleCheckLeavesOnlyKingSteps) {
    // Rook e8 and knight d3 both check e1; the rook on a3 could take the knight.
    TestPosition tp("4r2k/8/8/8/8/R2n4/8/4K3");
    // 64 lies one past h8, which is 63, and stands for two checkers at once. No single capture or
    // block answers both, so the generator ends its list after the king steps.
    ASSERT_EQ(tp->m_nWhiteChecker, 64);
    TChessMove moves[kMaxMoves];
    EXPECT_EQ(Texts(moves, tp->GenerateWhiteCheckEvasions(moves)), (Strings{"e1e2", "e1d2", "e1f2", "e1d1", "e1f1"}));
    // The capture a3d3 is added by hand to show that the filter refuses it too, since the rook on
    // e8 still checks. Of the king steps, e2 stays on the rook's file and f2 is covered by the
    // knight.
    EXPECT_EQ(Filtered(*tp, {"a3d3", "e1d2", "e1e2", "e1d1", "e1f2"}, true), (Strings{"e1d2", "e1d1"}));
}

TEST(CheckEvasions, KingCannotStepAlongTheCheckingLine) {
    // The rook on a1 checks along the first rank: f1 is only safe while the
    // king still stands on e1, so the filter lifts it.
    TestPosition tp("4k3/8/8/8/8/8/8/r3K3");
    TChessMove moves[kMaxMoves];
    Strings evasions = Texts(moves, tp->GenerateWhiteCheckEvasions(moves));
    EXPECT_NE(std::find(evasions.begin(), evasions.end(), "e1f1"), evasions.end());
    EXPECT_EQ(Filtered(*tp, evasions, true), (Strings{"e1e2", "e1d2", "e1f2"}));
    // The filter works on the live board while the king is lifted, so the king has to be back on
    // e1 when it returns.
    EXPECT_EQ(tp->m_aSquares[Sq("e1")], WK);
}

TEST(CheckEvasions, EnPassantOfTheCheckingPawn) {
    TChessMove moves[kMaxMoves];
    TestPosition tp("k7/8/8/3PpP2/3K4/8/8/8");
    // The squares alone cannot tell whether the pawn on e5 came from e7 or e6. The recorded last
    // move does, and en passant depends on it.
    tp.SetLastMove("e7", "e5");
    Strings evasions = Texts(moves, tp->GenerateWhiteCheckEvasions(moves));
    // The en passant answers come last in the list. The size assertion keeps end() - 2 inside it.
    ASSERT_GE(evasions.size(), 2u);
    EXPECT_EQ(Strings(evasions.end() - 2, evasions.end()), (Strings{"d5e6", "f5e6"}));
    Strings legal = Filtered(*tp, evasions, true);
    EXPECT_NE(std::find(legal.begin(), legal.end(), "d5e6"), legal.end());
    EXPECT_NE(std::find(legal.begin(), legal.end(), "f5e6"), legal.end());

    // Pinned along its file: offered, then dropped.
    TestPosition pinned("k4r2/8/8/4pP2/5K2/8/8/8");
    // Here f5e6 removes the checking pawn but empties the f-file between the rook on f8 and the
    // king on f4. The generator does not weigh that; the filter does.
    pinned.SetLastMove("e7", "e5");
    evasions = Texts(moves, pinned->GenerateWhiteCheckEvasions(moves));
    EXPECT_EQ(evasions.back(), "f5e6");
    legal = Filtered(*pinned, evasions, true);
    EXPECT_EQ(std::find(legal.begin(), legal.end(), "f5e6"), legal.end());

    // Black's twin: the white pawn on d4 has just checked e5 by its double step.
    TestPosition black("7K/8/8/4k3/2pPp3/8/8/8", 2);
    black.SetLastMove("d2", "d4");
    evasions = Texts(moves, black->GenerateBlackCheckEvasions(moves));
    ASSERT_GE(evasions.size(), 2u);
    EXPECT_EQ(Strings(evasions.end() - 2, evasions.end()), (Strings{"c4d3", "e4d3"}));
    legal = Filtered(*black, evasions, false);
    EXPECT_NE(std::find(legal.begin(), legal.end(), "c4d3"), legal.end());
    EXPECT_NE(std::find(legal.begin(), legal.end(), "e4d3"), legal.end());

    // A pawn with the set-up mark (0xA2) may still take en passant.
    black->m_aSquares[Sq("c4")] = uint8_t(BP | MARK);
    // The mark is part of the square's code, so a comparison with plain BP would miss this pawn.
    // The list must stay the same as without the mark.
    evasions = Texts(moves, black->GenerateBlackCheckEvasions(moves));
    ASSERT_GE(evasions.size(), 2u);
    EXPECT_EQ(Strings(evasions.end() - 2, evasions.end()), (Strings{"c4d3", "e4d3"}));
}

TEST(CheckEvasions, PinnedCapturerOfferedThenDropped) {
    // Knight d2 is pinned by the bishop on a5; the knight on f3 checks e1.
    TestPosition tp("7k/8/8/b7/8/5n2/3N4/4K3");
    ASSERT_EQ(tp->m_nWhiteChecker, Sq("f3"));
    TChessMove moves[kMaxMoves];
    Strings evasions = Texts(moves, tp->GenerateWhiteCheckEvasions(moves));
    // With d2 empty the bishop runs a5-b4-c3-d2-e1, so taking the checker uncovers another check.
    // The generator leaves pins to the filter.
    EXPECT_NE(std::find(evasions.begin(), evasions.end(), "d2f3"), evasions.end());
    Strings legal = Filtered(*tp, evasions, true);
    EXPECT_EQ(std::find(legal.begin(), legal.end(), "d2f3"), legal.end());
}

TEST(CheckEvasions, MovesOntoEmptySquareInTheirOrder) {
    uint8_t pairs[32];
    // White with a valid officer table: pawn, knights by table, queen, rooks, bishops.
    TestPosition tp("8/6B1/4k3/5N2/Q6R/1N1P4/7K/1B1R4");
    ASSERT_TRUE(tp->m_bPieceSquaresValid);
    // File 3 and rank 3 count from zero and mean d4. The results are source squares; the rook on
    // d1 is absent because the pawn on d3 stands in its way.
    EXPECT_EQ(PairTexts(pairs, tp->GenerateWhiteMovesOntoEmptySquare(3, 3, pairs)),
              (Strings{"d3", "b3", "f5", "a4", "h4", "g7"}));
    // Swapping the two table entries swaps b3 and f5 in the output, so the knights come out in
    // table order and not in board order.
    std::swap(tp->m_aWhitePieceSquares[WPS_KNIGHT1], tp->m_aWhitePieceSquares[WPS_KNIGHT2]);
    EXPECT_EQ(PairTexts(pairs, tp->GenerateWhiteMovesOntoEmptySquare(3, 3, pairs)),
              (Strings{"d3", "f5", "b3", "a4", "h4", "g7"}));
    // Scanning: knights by offset, diagonals NE SE NW SW, lines S N W E.
    tp->m_bPieceSquaresValid = 0;
    EXPECT_EQ(PairTexts(pairs, tp->GenerateWhiteMovesOntoEmptySquare(3, 3, pairs)),
              (Strings{"d3", "b3", "f5", "g7", "a4", "h4"}));

    struct Case {
        const char* fen;
        const char* target;
        bool white;
        Strings expected;
    };
    // In the d5 row the target is index 35 and the knights stand on f4 = 29 and b6 = 41, hence the
    // offsets -6 and +6. In the last row the rook on d1 is shut in behind its king on d2, so
    // nothing is left to list.
    const Case cases[] = {
        // Double step only over an empty square, only onto the 4th (5th) rank.
        {"7k/8/8/8/8/8/4P3/K7", "e4", true, {"e2"}},
        {"7k/8/8/8/8/4n3/4P3/K7", "e4", true, {}},
        {"7k/8/8/8/8/8/4P3/K7", "e3", true, {"e2"}},
        {"k7/4p3/8/8/8/8/8/7K", "e5", false, {"e7"}},
        {"k7/4p3/4N3/8/8/8/8/7K", "e5", false, {}},
        // Black: pawn, knights by offset (-6 before +6), NE SE NW SW, then S N W E.
        {"1K4b1/8/1n1p4/q6r/5n2/8/8/3r3k", "d5", false, {"d6", "f4", "b6", "g8", "d1", "a5", "h5"}},
        // The king is never listed, nor a piece behind another.
        {"8/8/8/8/1k6/8/3K4/3R2r1", "d3", true, {}},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, c.white ? 1 : 2);
        uint8_t s = Sq(c.target);
        int n = c.white ? p->GenerateWhiteMovesOntoEmptySquare(int8_t(FileOf(s)), int8_t(RankOf(s)), pairs)
                        : p->GenerateBlackMovesOntoEmptySquare(int8_t(FileOf(s)), int8_t(RankOf(s)), pairs);
        EXPECT_EQ(PairTexts(pairs, n), c.expected) << c.fen << " " << c.target;
    }
}

TEST(LegalityFilters, OutsideCheck) {
    // Castling through an attacked square is dropped; b1 may be attacked.
    TestPosition tp("1r2kr2/8/8/8/8/8/8/R3K2R");
    // The rook on f8 covers f1, which costs both e1f1 and e1g1. The rook on b8 covers b1, but on
    // the long side just the castling rook crosses that square, so e1c1 stays.
    EXPECT_EQ(Filtered(*tp, {"e1g1", "e1c1", "e1f1", "e1d1", "e1d2", "a1a8"}, true),
              (Strings{"e1c1", "e1d1", "e1d2", "a1a8"}));
    // The rook came to h1 with the last move (the root had it on h2).
    TestPosition moved("4k3/8/8/8/8/8/8/R3K2R");
    // The squares look as if the rook had never left h1, so the filter has to learn of its move
    // from the parent position. The long side keeps its right.
    moved.SetLastMove("h2", "h1");
    EXPECT_EQ(Filtered(*moved, {"e1g1", "e1c1"}, true), (Strings{"e1c1"}));

    // Pinned pieces, including the en passant capture that opens the 5th rank.
    TestPosition rank("4k3/8/8/KPp4r/8/8/8/8");
    rank.SetLastMove("c7", "c5");
    // b5c6 lifts the pawns from b5 and c5 at once, and the rook on h5 then sees a5. After b5b6 the
    // pawn on c5 still closes the rank.
    EXPECT_EQ(Filtered(*rank, {"b5c6", "b5b6", "a5a4"}, true), (Strings{"b5b6", "a5a4"}));
    TestPosition blocked("4k3/8/8/KPp2N1r/8/8/8/8");
    blocked.SetLastMove("c7", "c5");
    // With a knight on f5 the rank stays closed after both pawns are gone, so the filter has to
    // look along the rank and may not refuse the capture outright.
    EXPECT_EQ(Filtered(*blocked, {"b5c6", "b5b6"}, true), (Strings{"b5c6", "b5b6"}));
    TestPosition diagonal("4k3/8/8/7b/8/8/4B3/3K4");
    EXPECT_EQ(Filtered(*diagonal, {"e2d3", "e2f3", "e2g4", "e2h5", "d1c2"}, true), (Strings{"e2f3", "e2g4", "e2h5", "d1c2"}));

    // Black: the king may not step into an attacked square; castling likewise.
    TestPosition black("r3k2r/8/8/8/8/8/8/3RK3", 2);
    EXPECT_EQ(Filtered(*black, {"e8d8", "e8d7", "e8f8", "e8g8", "e8c8"}, false), (Strings{"e8f8", "e8g8"}));
}

TEST(LegalityFilters, SingleQueenMateFixesTheWhiteKing) {
    TestPosition tp("4k3/8/8/8/8/8/8/3QK3");
    tp->m_nSpecialHeuristics |= SH_SINGLEQUEENMATE;
    // The flag and the square set work together: with both in place a white king standing on a
    // listed square gets no steps, while other pieces such as the queen still move.
    tp.m_pContext->m_aSingleQueenFixedSquares.Clear().Insert(Sq("e1"));
    EXPECT_EQ(Filtered(*tp, {"e1e2", "e1f1", "d1d5"}, true), (Strings{"d1d5"}));
    TChessMove moves[kMaxMoves];
    int n = Parse(moves, {"e1e2", "e1f1", "d1d5"});
    EXPECT_EQ(Texts(moves, tp->RemovePinnedWhiteMoves(moves, uint8_t(n))), (Strings{"d1d5"}));

    // In check the king steps are judged by the attack test alone.
    TestPosition check("4k3/8/8/8/8/8/8/r3K3");
    // Holding the king on e1 here would throw away its way out of check, so e1e2 survives. e1f1
    // falls because f1 is still on the rook's rank.
    check->m_nSpecialHeuristics |= SH_SINGLEQUEENMATE;
    check.m_pContext->m_aSingleQueenFixedSquares.Clear().Insert(Sq("e1"));
    EXPECT_EQ(Filtered(*check, {"e1e2", "e1f1"}, true), (Strings{"e1e2"}));
}

TEST(LegalityFilters, RemovePinnedWhiteMovesDropsOnlyPinBreakers) {
    // Bishop e2 pinned by the rook e8; the king may step anywhere, check or not.
    TestPosition tp("4r2k/8/8/8/8/8/4B3/r3K3");
    TChessMove moves[kMaxMoves];
    int n = Parse(moves, {"e2d3", "e1f1", "e1d1", "e1f2"});
    // This filter tests pins alone. e1f1 and e1d1 stay on the rank of the rook on a1 and are kept
    // all the same, so a list with king moves in it is not fully legal after this call.
    EXPECT_EQ(Texts(moves, tp->RemovePinnedWhiteMoves(moves, uint8_t(n))), (Strings{"e1f1", "e1d1", "e1f2"}));
    TestPosition rook("4r2k/8/8/8/8/8/4R3/4K3");
    n = Parse(moves, {"e2e5", "e2e8", "e2d2"});
    EXPECT_EQ(Texts(moves, rook->RemovePinnedWhiteMoves(moves, uint8_t(n))), (Strings{"e2e5", "e2e8"}));
}

// ---- Cross-check against a plain reference ----

namespace {

// Finds legal moves without pin tables or a checker byte: each candidate is played on a copy and
// kept if the own king is not attacked there. Castling rights are read from the placement alone,
// so a position where a king or rook has left home and come back does not fit this model.
struct Reference {
    uint8_t sq[64];
    bool white;
    int epTarget = -1; // square behind a pawn that has just made its double step

    // An index wraps at the board edge: file 8 on rank 0 would be index 8, which is a2. File and
    // rank must therefore be tested before they are joined into an index.
    static bool On(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

    bool Attacked(const uint8_t* b, int s, bool byWhite) const {
        const uint8_t col = byWhite ? WHITE : BLACK;
        const int f = FileOf(s), r = RankOf(s);
        // Pawn attacks are looked up backwards from the target: a white pawn that attacks e4
        // stands one rank lower, on d3 or f3, a black one on d5 or f5.
        const int pr = byWhite ? r - 1 : r + 1;
        for (int df : {-1, 1})
            if (On(f + df, pr) && b[pr * 8 + f + df] == (col | PK_PAWN)) return true;
        static const int kn[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
        for (auto& k : kn)
            if (On(f + k[0], r + k[1]) && b[(r + k[1]) * 8 + f + k[0]] == (col | PK_KNIGHT)) return true;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (!df && !dr) continue;
                if (On(f + df, r + dr) && b[(r + dr) * 8 + f + df] == (col | PK_KING)) return true;
                const uint8_t kind = (df && dr) ? PK_BISHOP : PK_ROOK;
                for (int x = f + df, y = r + dr; On(x, y); x += df, y += dr) {
                    uint8_t c = b[y * 8 + x];
                    if (!c) continue;
                    if ((c & 0xC0) == col && ((c & 0x1F) == kind || (c & 0x1F) == PK_QUEEN)) return true;
                    // The first piece met ends the ray, whichever side owns it, because nothing
                    // behind it can reach s.
                    break;
                }
            }
        return false;
    }

    // Gives -1 when there is no such king. Add passes the result on without a test, so positions
    // given to the reference need both kings.
    int King(const uint8_t* b, bool ofWhite) const {
        for (int s = 0; s < 64; ++s)
            if (b[s] == (int(ofWhite ? WHITE : BLACK) | PK_KING)) return s;
        return -1;
    }

    // The single king test at the end covers pins, answers to check and king steps alike.
    // captureSquare serves en passant, whose victim is not on the target square, and the rook
    // squares serve castling; -1 switches each of them off.
    void Add(Strings& out, int from, int to, uint8_t promotion, int captureSquare = -1, int rookFrom = -1,
             int rookTo = -1) const {
        uint8_t b[64];
        std::copy(sq, sq + 64, b);
        if (captureSquare >= 0) b[captureSquare] = 0;
        b[to] = promotion ? uint8_t((white ? WHITE : BLACK) | promotion) : b[from];
        b[from] = 0;
        if (rookFrom >= 0) {
            b[rookTo] = b[rookFrom];
            b[rookFrom] = 0;
        }
        // The king is searched on the board after the move, so a king step is judged on its new
        // square with the old one already empty.
        if (Attacked(b, King(b, white), !white)) return;
        out.push_back(MoveText(TChessMove{uint8_t(from), uint8_t(to), promotion, 0}));
    }

    Strings LegalMoves() const {
        Strings out;
        const uint8_t own = white ? WHITE : BLACK;
        for (int s = 0; s < 64; ++s) {
            const uint8_t c = sq[s];
            if ((c & 0xC0) != own) continue;
            const int f = FileOf(s), r = RankOf(s);
            auto free = [&](int t) { return (sq[t] & own) == 0; };
            switch (c & 0x1F) {
            case PK_PAWN: {
                const int dir = white ? 1 : -1, last = white ? 7 : 0, start = white ? 1 : 6;
                // The capture square is not passed on when promoting, since an en passant capture
                // lands on the sixth or third rank and cannot promote.
                auto push = [&](int t, int capture = -1) {
                    if (RankOf(t) == last)
                        for (uint8_t p : {PK_QUEEN, PK_ROOK, PK_BISHOP, PK_KNIGHT}) Add(out, s, t, p);
                    else
                        Add(out, s, t, 0, capture);
                };
                // There is no bound test here: a pawn on its last rank would index past the board,
                // so positions must not hold one there.
                const int ahead = s + 8 * dir;
                if (!sq[ahead]) {
                    push(ahead);
                    if (r == start && !sq[ahead + 8 * dir]) push(ahead + 8 * dir);
                }
                for (int df : {-1, 1}) {
                    if (!On(f + df, r + dir)) continue;
                    const int t = ahead + df;
                    if (sq[t] && !(sq[t] & own)) push(t);
                    // After c7c5 epTarget is 42, c6. For a white pawn on b5, 33, the step with df
                    // = 1 gives t = 33 + 8 + 1 = 42, and the victim is 42 - 8 = 34, c5.
                    if (t == epTarget) push(t, t - 8 * dir);
                }
                break;
            }
            case PK_KNIGHT: {
                static const int kn[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
                for (auto& k : kn)
                    if (On(f + k[0], r + k[1]) && free((r + k[1]) * 8 + f + k[0])) Add(out, s, (r + k[1]) * 8 + f + k[0], 0);
                break;
            }
            case PK_KING: {
                for (int df = -1; df <= 1; ++df)
                    for (int dr = -1; dr <= 1; ++dr)
                        if ((df || dr) && On(f + df, r + dr) && free((r + dr) * 8 + f + df)) Add(out, s, (r + dr) * 8 + f + df, 0);
                const int home = white ? 4 : 60;
                const uint8_t rook = own | PK_ROOK;
                // The king's square and the square it crosses are tested here; the landing square
                // is left to the king test in Add.
                if (s == home && !Attacked(sq, s, !white)) {
                    if (!sq[home + 1] && !sq[home + 2] && sq[home + 3] == rook && !Attacked(sq, home + 1, !white))
                        Add(out, s, home + 2, 0, -1, home + 3, home + 1);
                    if (!sq[home - 1] && !sq[home - 2] && !sq[home - 3] && sq[home - 4] == rook &&
                        !Attacked(sq, home - 1, !white))
                        Add(out, s, home - 2, 0, -1, home - 4, home - 1);
                }
                break;
            }
            default: {
                const uint8_t kind = c & 0x1F;
                for (int df = -1; df <= 1; ++df)
                    for (int dr = -1; dr <= 1; ++dr) {
                        if (!df && !dr) continue;
                        // The kind is read as a set of bits: the bishop's bit opens the diagonals,
                        // the rook's bit the straight lines. The queen relies on carrying both.
                        if ((df && dr) ? !(kind & PK_BISHOP) : !(kind & PK_ROOK)) continue;
                        for (int x = f + df, y = r + dr; On(x, y); x += df, y += dr) {
                            const int t = y * 8 + x;
                            if (sq[t] & own) break;
                            Add(out, s, t, 0);
                            if (sq[t]) break;
                        }
                    }
            }
            }
        }
        return Sorted(out);
    }
};

// The engine's legal list: White's piece moves (or evasions) through its
// filter; Black's own legal generator.
Strings EngineLegalMoves(TChessboard& b, bool white) {
    TChessMove moves[kMaxMoves];
    int n = 0;
    if (!white) return Sorted(Texts(moves, b.GenerateLegalBlackMoves(moves)));
    if (b.m_nWhiteChecker != 255) {
        n = b.GenerateWhiteCheckEvasions(moves);
    } else {
        for (int s = 0; s < 64; ++s)
            if (IsWhitePiece(b.m_aSquares[s])) n += b.GenerateWhitePieceMoves(uint8_t(s), moves + n);
    }
    return Sorted(Texts(moves, b.RemoveIllegalWhiteMoves(moves, uint8_t(n))));
}

// In check the full piece lists run through the filter give the same moves
// as the evasions.
Strings FilteredFullWhiteList(TChessboard& b) {
    TChessMove moves[kMaxMoves];
    int n = 0;
    // The copy alone loses its checker byte. The filter at the end runs on b, which still knows
    // that White is in check.
    TChessboard copy = b;
    copy.m_nWhiteChecker = 255; // let the pawn generator write its ordinary moves
    for (int s = 0; s < 64; ++s)
        if (IsWhitePiece(b.m_aSquares[s]) && b.m_aSquares[s] != WK) n += copy.GenerateWhitePieceMoves(uint8_t(s), moves + n);
    n += b.GenerateWhiteKingMoves(b.m_nWhiteKingFile, b.m_nWhiteKingRank, moves + n);
    return Sorted(Texts(moves, b.RemoveIllegalWhiteMoves(moves, uint8_t(n))));
}

void ExpectEngineMatchesReference(const std::string& fen, bool white, const char* lastFrom = nullptr,
                                  const char* lastTo = nullptr) {
    TestPosition tp(fen, white ? 1 : 2);
    Reference ref;
    std::copy(tp->m_aSquares, tp->m_aSquares + 64, ref.sq);
    ref.white = white;
    if (lastFrom) {
        tp.SetLastMove(lastFrom, lastTo);
        // The square passed over is the mean of the two: e7 = 52 and e5 = 36 give 44, e6.
        ref.epTarget = (Sq(lastFrom) + Sq(lastTo)) / 2;
    }
    EXPECT_EQ(EngineLegalMoves(*tp, white), ref.LegalMoves()) << fen << (white ? " w" : " b");
    if (white && tp->m_nWhiteChecker != 255) {
        EXPECT_EQ(FilteredFullWhiteList(*tp), ref.LegalMoves()) << fen << " full list in check";
    }
    // The filters and tests put every lifted piece back.
    EXPECT_TRUE(std::equal(ref.sq, ref.sq + 64, tp->m_aSquares)) << fen;
}

} // namespace

TEST(LegalityFilters, HandPickedPositionsMatchTheReference) {
    struct Case {
        const char* fen;
        bool white;
        const char* lastFrom;
        const char* lastTo;
    };
    // Several rows turn on en passant. With k2Pp2Q on the fourth rank, e4d3 would lift both pawns
    // between the king on a4 and the queen on h4, so it must be missing from Black's list.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", true, nullptr, nullptr},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", true, nullptr, nullptr},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", false, nullptr, nullptr},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8", true, nullptr, nullptr},
        {"8/8/3p4/KPp4r/1R3p1k/8/4P1P1/8", true, "c7", "c5"},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1", true, nullptr, nullptr},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1", false, nullptr, nullptr},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R", true, nullptr, nullptr},
        {"k7/8/8/3PpP2/3K4/8/8/8", true, "e7", "e5"},
        {"k4r2/8/8/4pP2/5K2/8/8/8", true, "e7", "e5"},
        {"7K/8/8/4k3/2pPp3/8/8/8", false, "d2", "d4"},
        {"8/8/8/8/k2Pp2Q/8/8/4K3", false, "d2", "d4"},
        {"8/8/8/1k6/2pP4/8/8/4K1B1", false, "d2", "d4"},
        {"4k3/8/8/2KPp2r/8/8/8/8", true, "e7", "e5"},
        {"4r2k/8/8/8/8/R2n4/8/4K3", true, nullptr, nullptr},
        {"7k/8/8/b7/8/5n2/3N4/4K3", true, nullptr, nullptr},
        {"K6r/3P4/8/8/8/8/8/7k", true, nullptr, nullptr},
        {"r3k2r/8/8/8/8/8/6p1/R3K2R", true, nullptr, nullptr},
        {"r3k2r/1P6/8/8/8/8/8/R3K2R", false, nullptr, nullptr},
    };
    for (const Case& c : cases) ExpectEngineMatchesReference(c.fen, c.white, c.lastFrom, c.lastTo);
}

TEST(LegalityFilters, RandomPositionsMatchTheReference) {
    std::mt19937 rng(20240611);
    // Repeated entries act as weights: six of the fourteen are pawns.
    const uint8_t kinds[] = {WP, WP, WP, WN, WB, WR, WQ, BP, BP, BP, BN, BB, BR, BQ};
    int tested = 0;
    for (int attempt = 0; attempt < 6000; ++attempt) {
        uint8_t sq[64] = {};
        const bool white = rng() & 1;
        // Often kings and rooks at home, so that castling comes up.
        if (rng() % 3 == 0) {
            sq[4] = WK;
            sq[60] = BK;
            if (rng() & 1) sq[7] = WR;
            if (rng() & 1) sq[0] = WR;
            if (rng() & 1) sq[63] = BR;
            if (rng() & 1) sq[56] = BR;
        } else {
            sq[rng() % 64] = WK;
            int s;
            do s = rng() % 64;
            while (sq[s]);
            sq[s] = BK;
        }
        const int pieces = 2 + rng() % 12;
        for (int i = 0; i < pieces; ++i) {
            int s = rng() % 64;
            uint8_t code = kinds[rng() % sizeof(kinds)];
            // A draw that hits an occupied square is skipped, so fewer pieces may land than were
            // asked for. Pawns are kept off the end ranks, as the reference requires.
            if (sq[s] || ((code & 0x1F) == PK_PAWN && (RankOf(s) == 0 || RankOf(s) == 7))) continue;
            sq[s] = code;
        }
        Reference ref;
        std::copy(sq, sq + 64, ref.sq);
        ref.white = white;
        const int wk = ref.King(sq, true), bk = ref.King(sq, false);
        // Drops boards that cannot arise: kings side by side, or the side to move already
        // attacking the enemy king.
        if (KingDistance(wk, bk) < 2 || ref.Attacked(sq, white ? bk : wk, white)) continue;

        // Sometimes the last move was a double step of a pawn of the other side.
        const char* lastFrom = nullptr;
        const char* lastTo = nullptr;
        // These strings own the characters that lastFrom and lastTo point to, so they must live
        // until the comparison below has run.
        std::string from, to;
        const uint8_t enemyPawn = white ? BP : WP;
        const int pawnRank = white ? 4 : 3, dir = white ? 8 : -8;
        // The draw in the loop condition may stop the search before any file, so many boards keep
        // no last move even where a pawn would fit, and low files are favoured.
        for (int f = 0; f < 8 && rng() % 2 == 0; ++f) {
            const int s = pawnRank * 8 + f;
            if (sq[s] == enemyPawn && !sq[s + dir] && !sq[s + 2 * dir]) {
                from = SquareName(s + 2 * dir);
                to = SquareName(s);
                lastFrom = from.c_str();
                lastTo = to.c_str();
                break;
            }
        }
        ExpectEngineMatchesReference(testing_support::PlacementOf(sq), white, lastFrom, lastTo);
        if (::testing::Test::HasFailure()) return;
        ++tested;
    }
    // So many boards are rejected above that a floor is needed; without it the test could pass
    // after comparing next to nothing.
    EXPECT_GT(tested, 1000);
}
