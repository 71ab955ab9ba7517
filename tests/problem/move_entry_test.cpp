/*
 * Checks how typed text becomes a played move: MakeMove for one move in short or long notation,
 * PlayMoveList for a numbered line, ParseMoveDescription for long notation with a named error, and
 * the helpers beside them. A test builds a TestPosition from a placement and a ply count, and an
 * odd count means that White is to move. A successful MakeMove leaves its starting position alone
 * and writes the child into the context's board stack at the index of the parent's plies left. Two
 * moves made from the same position therefore share one slot, and the later one overwrites the
 * earlier. Refusals come back as nullptr, false or a thrown error, depending on the function, and
 * the tests pin down which.
 */
#include "problem/move_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "problem/chess_exception.h"
#include "problem/tags_variants.h"
#include "support/test_position.h"

namespace {

using testing_support::Mv;
using testing_support::Sq;
using testing_support::TestPosition;

// Holds the placement field alone; the side to move comes from the ply count given to
// TestPosition.
const char* const kInitial = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

// One typed text and the move it must produce. With a null origin the text must be refused, and
// the target and promotion are not read.
struct ExpectedMove {
    const char* text;
    const char* from; // nullptr: refused
    const char* to;
    uint8_t promotion;
};

// Runs a whole table from one unchanged position, so the order of the rows does not matter. A
// failed ASSERT leaves this function and skips the remaining rows, while the calling test goes on.
void CheckMoves(TestPosition& tp, const std::vector<ExpectedMove>& cases) {
    for (const ExpectedMove& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint32_t> reported;
        // The callback must run exactly once for an accepted move and not at all for a refused
        // one. Its second argument is -1 for a move typed by hand here.
        TChessboard* next = MakeMove(*tp, c.text, [&](uint32_t move, int32_t arg) {
            EXPECT_EQ(arg, -1);
            reported.push_back(move);
        });
        if (!c.from) {
            EXPECT_EQ(next, nullptr);
            EXPECT_TRUE(reported.empty());
            continue;
        }
        ASSERT_NE(next, nullptr);
        // From a position with 5 plies left the child is stack slot 5 and has 4 plies left itself.
        EXPECT_EQ(next, &tp.m_pContext->m_aBoardStack[tp->m_shPliesLeft]);
        EXPECT_EQ(next->m_pParent, &*tp);
        EXPECT_EQ(next->m_shPliesLeft, tp->m_shPliesLeft - 1);
        EXPECT_EQ(next->m_move.m_nFrom, Sq(c.from));
        EXPECT_EQ(next->m_move.m_nTo, Sq(c.to));
        // The mask keeps the low five bits, so the table can give the plain piece code whatever
        // higher bits the stored promotion carries.
        EXPECT_EQ(next->m_move.m_nPromotion & 0x1F, c.promotion);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0], MoveToUint32(Mv(c.from, c.to, c.promotion)));
    }
}

TEST(MoveEntryTest, MakeMoveFromTheInitialArray) {
    TestPosition tp(kInitial, 5);
    const TChessboard before = *tp;
    // S is read as a knight just like N, leading blanks are skipped, and the two squares may be
    // joined by a dash, a colon or nothing. "e4" finds the pawn on e2 through its double step,
    // while "e5" finds no pawn that can reach it. Castling is refused because f1 and g1, or b1 to
    // d1, are still occupied.
    CheckMoves(tp, {
                       {"e2-e4", "e2", "e4", 0},
                       {"  e2-e4", "e2", "e4", 0},
                       {"e4", "e2", "e4", 0},
                       {"e3", "e2", "e3", 0},
                       {"Nf3", "g1", "f3", 0},
                       {"Sf3", "g1", "f3", 0},
                       {"Ng1-f3", "g1", "f3", 0},
                       {"Ng1:f3", "g1", "f3", 0},
                       {"e2e4", "e2", "e4", 0},
                       {"Ng1-g3", nullptr, nullptr, 0},
                       {"e2-e5", nullptr, nullptr, 0},
                       {"0-0", nullptr, nullptr, 0},
                       {"0-0-0", nullptr, nullptr, 0},
                       {"0-0+", nullptr, nullptr, 0},
                       {"e5", nullptr, nullptr, 0},
                       {"Bb1-c2", nullptr, nullptr, 0}, // no bishop on b1
                       {"Ra1-a3", nullptr, nullptr, 0}, // the a-pawn blocks
                       {"e7-e5", nullptr, nullptr, 0},  // Black's pawn
                       {"Xg1-f3", nullptr, nullptr, 0},
                       {"i2-i4", nullptr, nullptr, 0},
                       {"e2-e9", nullptr, nullptr, 0},
                       {"e2", nullptr, nullptr, 0},
                       {"", nullptr, nullptr, 0},
                       {"   ", nullptr, nullptr, 0},
                   });
    EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << "the position itself never changes";
}

TEST(MoveEntryTest, NoMoveWithoutPliesLeft) {
    TestPosition tp(kInitial, 1);
    // The move is legal in this position with plies left, so the refusal can come from the ply
    // count alone.
    tp->m_shPliesLeft = 0;
    EXPECT_EQ(MakeMove(*tp, "e2-e4"), nullptr);
}

TEST(MoveEntryTest, CastlingBothSidesAndColours) {
    TestPosition white("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R", 5);
    // The castling text must match as a whole: "0-0-0-0" is not taken as "0-0-0" with something
    // behind it.
    CheckMoves(white, {{"0-0", "e1", "g1", 0}, {"0-0-0", "e1", "c1", 0}, {"0-0-0-0", nullptr, nullptr, 0}});
    TChessboard* castled = MakeMove(*white, "0-0");
    ASSERT_NE(castled, nullptr);
    // The recorded move holds the king's two squares, so the rook's jump from h1 to f1 has to be
    // checked on the board.
    EXPECT_EQ(castled->m_aSquares[Sq("f1")], WR);
    EXPECT_EQ(castled->m_aSquares[Sq("h1")], 0);

    // Same placement with an even ply count: the same castling texts now mean Black's king, and
    // "e5" means the pawn from e7.
    TestPosition black("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R", 4);
    CheckMoves(black, {{"0-0", "e8", "g8", 0}, {"0-0-0", "e8", "c8", 0}, {"e7-e5", "e7", "e5", 0}, {"e5", "e7", "e5", 0}});

    // The king side rook has moved away and back: no castling there.
    TestPosition moved("4k3/8/8/8/8/8/8/4K2R", 5);
    // King and rook stand at home with f1 and g1 empty, so the recorded rook move is the one thing
    // that can forbid castling.
    moved.SetLastMove("h2", "h1");
    EXPECT_EQ(MakeMove(*moved, "0-0"), nullptr);
}

TEST(MoveEntryTest, DisambiguationOfShortNotation) {
    // Knights on b1 and f3 both reach d2.
    TestPosition files("4k3/8/8/8/8/5N2/8/1N2K3", 5);
    // The "x" is not checked against the target: "Nb1xd2" is accepted although d2 is empty.
    // "Nbxd2" is refused, while the same text without the "x" is read. "Nd4" needs no hint, since
    // the knight on b1 cannot reach d4.
    CheckMoves(files, {{"Nd2", nullptr, nullptr, 0}, {"Nbd2", "b1", "d2", 0}, {"Nfd2", "f3", "d2", 0},
                       {"Nb1xd2", "b1", "d2", 0}, {"Nbxd2", nullptr, nullptr, 0},
                       {"Nb1-d2", "b1", "d2", 0}, {"Nd4", "f3", "d4", 0}});
    // Knights on b1 and b3 (same file) both reach d2.
    TestPosition ranks("4k3/8/8/8/8/1N6/8/1N2K3", 5);
    // The file letter "b" fits both knights and settles nothing, so it is refused like the bare
    // "Nd2"; the rank digit tells them apart.
    CheckMoves(ranks, {{"Nd2", nullptr, nullptr, 0}, {"N1d2", "b1", "d2", 0}, {"N3d2", "b3", "d2", 0},
                       {"Nbd2", nullptr, nullptr, 0}});
    // Rooks on a1 and f1: Rad1; a queen seen through its lines.
    TestPosition rooks("4k3/8/8/8/8/8/8/R4RK1", 5);
    // Both rooks see d1 along the empty first rank, but a4 is open to the rook on a1 alone.
    CheckMoves(rooks, {{"Rd1", nullptr, nullptr, 0}, {"Rad1", "a1", "d1", 0}, {"Rfd1", "f1", "d1", 0},
                       {"Ra4", "a1", "a4", 0}});
}

TEST(MoveEntryTest, PromotionsAndPawnCaptures) {
    TestPosition tp("3r3k/4P3/8/3p4/4P3/8/8/4K3", 5);
    // A pawn reaching the last rank needs a promotion letter: "e7-e8" is refused and does not
    // default to a queen, and neither K nor X will do. The letter h also means a queen. "ed" gives
    // e4-d5 even though the pawn on e7 could take the rook on d8. A promotion letter on a move
    // that ends short of the last rank is refused too.
    CheckMoves(tp, {
                       {"e8Q", "e7", "e8", PK_QUEEN},
                       {"e8N+", "e7", "e8", PK_KNIGHT},
                       {"e7-e8Q", "e7", "e8", PK_QUEEN},
                       {"e7-e8h", "e7", "e8", PK_QUEEN},
                       {"e7-e8", nullptr, nullptr, 0},
                       {"e7-e8X", nullptr, nullptr, 0},
                       {"e7-e8K", nullptr, nullptr, 0},
                       {"e7xd8R", "e7", "d8", PK_ROOK},
                       {"e7:d8Q", "e7", "d8", PK_QUEEN},
                       {"ed", "e4", "d5", 0},
                       {"exd5", "e4", "d5", 0},
                       {"e4-e5Q", nullptr, nullptr, 0},
                   });
    TestPosition early("4k3/8/4P3/8/8/8/8/4K3", 5);
    // The same step is accepted without the letter, so it is the letter that makes the first text
    // fail.
    CheckMoves(early, {{"e6-e7Q", nullptr, nullptr, 0}, {"e6-e7", "e6", "e7", 0}});
}

TEST(MoveEntryTest, EnPassantInShortAndLongNotation) {
    TestPosition tp("4k3/8/8/3pP3/8/8/8/4K3", 5);
    // En passant depends on the recorded last move, not on the placement; the board without it
    // below refuses the same texts.
    tp.SetLastMove("d7", "d5");
    CheckMoves(tp, {{"ed", "e5", "d6", 0}, {"ed6", "e5", "d6", 0}, {"e5-d6", "e5", "d6", 0}, {"e5:d6", "e5", "d6", 0}});
    TChessboard* next = MakeMove(*tp, "ed");
    ASSERT_NE(next, nullptr);
    // The capturing pawn lands on d6, so the captured one must be removed from a square that is
    // not the move's target.
    EXPECT_EQ(next->m_aSquares[Sq("d5")], 0);

    // Without the double step the pawn on d5 cannot be taken en passant.
    TestPosition noStep("4k3/8/8/3pP3/8/8/8/4K3", 5);
    CheckMoves(noStep, {{"ed", nullptr, nullptr, 0}, {"e5-d6", nullptr, nullptr, 0}});
}

// "ed" names the capturing pawn's file even when another pawn could take the
// same pawn; a long text with "x" between its squares reads as long notation
// when its short reading is ambiguous.
TEST(MoveEntryTest, CaptureTextsThatNameTheirPiece) {
    TestPosition pawns("4k3/8/8/3p4/2P1P3/8/8/4K3", 5);
    CheckMoves(pawns, {{"ed", "e4", "d5", 0}, {"cd", "c4", "d5", 0}, {"e4xd5", "e4", "d5", 0}});
    TestPosition knights("4k3/8/8/3p4/8/5N2/8/1N2K3", 5);
    CheckMoves(knights, {{"Nb1xd2", "b1", "d2", 0}, {"Nf3xd4", "f3", "d4", 0}, {"Nd2", nullptr, nullptr, 0}});
}

TEST(MoveEntryTest, PinnedPieceAndKingSafety) {
    TestPosition tp("4r2k/8/8/8/8/8/4N3/4K3", 5); // knight pinned on e2
    // The rook on e8 pins the knight along the e-file. Both notations must refuse the knight move,
    // while the king may step off the file.
    CheckMoves(tp, {{"Nc3", nullptr, nullptr, 0}, {"Ne2-c3", nullptr, nullptr, 0}, {"Kd1", "e1", "d1", 0},
                    {"Ke1-f1", "e1", "f1", 0}});
    EXPECT_FALSE(TryMove(*tp, Mv("e2", "c3")));
    EXPECT_TRUE(TryMove(*tp, Mv("e1", "d2")));
    // A king cannot go two squares up the file, and in the next line origin 64 lies just past the
    // last square, 63. TryMove answers false to both.
    EXPECT_FALSE(TryMove(*tp, Mv("e1", "e3")));
    EXPECT_FALSE(TryMove(*tp, TChessMove{64, 3, 0, 0}));
}

TEST(MoveEntryTest, FindPosFromCandidates) {
    TestPosition tp("4k3/8/8/3p4/2P1P3/8/4P3/4K3", 5);
    struct Case {
        uint8_t piece;
        const char* target;
        char disambiguation;
        const char* expected; // nullptr: error
    };
    // A plain code such as PK_KING looks for the side to move, while a coloured code such as BK
    // finds Black's king although White is to move. For kings the distance does not matter: e1 is
    // returned for a8. On d5 the pawns on c4 and e4 compete, so a file letter decides, but the
    // digit 4 fits both and fails. Codes 3 and 0 end in the error.
    const Case cases[] = {
        {PK_PAWN, "e3", ' ', "e2"},     {PK_PAWN, "c5", ' ', "c4"},  {PK_PAWN, "d5", ' ', nullptr},
        {PK_PAWN, "d5", 'c', "c4"},     {PK_PAWN, "d5", 'e', "e4"},  {PK_PAWN, "d5", '4', nullptr},
        {PK_PAWN, "d4", ' ', nullptr},  {PK_KING, "a8", ' ', "e1"},  {BK, "a1", ' ', "e8"},
        {PK_KNIGHT, "f3", ' ', nullptr}, {3, "e3", ' ', nullptr},    {0, "e3", ' ', nullptr},
        {PK_PAWN, "h8", ' ', nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.piece));
        if (!c.expected) {
            try {
                FindPosFrom(*tp, c.piece, Sq(c.target), c.disambiguation);
                ADD_FAILURE() << "no error";
            } catch (const std::string& e) {
                // The error is a bare std::string, so a handler for std::exception would not catch
                // it.
                EXPECT_EQ(e, "Error in FindPosFrom()");
            }
        } else {
            EXPECT_EQ(FindPosFrom(*tp, c.piece, Sq(c.target), c.disambiguation), Sq(c.expected));
        }
    }
    EXPECT_THROW(FindPosFrom(*tp, PK_PAWN, 64, ' '), std::string);

    TestPosition black("4k3/4p3/8/8/8/8/8/4K3", 4);
    // The double step is searched as well as the single one, here down the board because Black is
    // to move.
    EXPECT_EQ(FindPosFrom(*black, PK_PAWN, Sq("e5"), ' '), Sq("e7"));
    EXPECT_EQ(FindPosFrom(*black, PK_PAWN, Sq("e6"), ' '), Sq("e7"));
}

// Counts the calls PlayMoveList makes, to show that it saves once, removes the found move for what
// it plays, and restores only after a failure.
class RecordingFoundMoves : public TFoundMovesState {
public:
    int saves = 0, restores = 0;
    std::vector<uint32_t> removed;
    void Save() override { ++saves; }
    void Restore() override { ++restores; }
    void RemoveFoundMove(uint32_t move, int32_t arg) override {
        EXPECT_EQ(arg, -1);
        removed.push_back(move);
    }
};

TEST(MoveEntryTest, PlayMoveListToTheEnd) {
    TestPosition tp(kInitial, 7);
    RecordingFoundMoves found;
    const TChessboard* last = PlayMoveList(*tp, "1. e2-e4 e7-e5 2. Ng1-f3", &found);
    ASSERT_NE(last, nullptr);
    // Three moves out of seven plies leave four.
    EXPECT_EQ(last->m_shPliesLeft, 4);
    EXPECT_EQ(last->m_aSquares[Sq("f3")], WN);
    EXPECT_EQ(last->m_aSquares[Sq("e5")], BP);
    EXPECT_EQ(found.saves, 1);
    EXPECT_EQ(found.restores, 0);
    EXPECT_EQ(found.removed.size(), 3u);

    // Tabs, numbers glued to moves and short notation.
    const TChessboard* again = PlayMoveList(*tp, "1.e4\te5\t2.Nf3 Nc6");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_shPliesLeft, 3);
    EXPECT_EQ(again->m_aSquares[Sq("c6")], BN);

    // An empty list plays nothing and gives nullptr, not the starting position.
    EXPECT_EQ(PlayMoveList(*tp, "", &found), nullptr);
    EXPECT_EQ(PlayMoveList(*tp, "1. e2-e4 2. e7-e5"), nullptr); // the number comes before White's move only
    EXPECT_EQ(PlayMoveList(*tp, "1. e2-e4 e7-e5 2. Ng1-f3 Nb8-c6 3. Bf1-c4 d7-d6 4. a2-a3 a7-a6"), nullptr); // 8 moves, 7 plies
    EXPECT_EQ(PlayMoveList(*tp, "1. e2-e4 e7-e5AAAAAAAAAAAA"), nullptr); // token too long
}

TEST(MoveEntryTest, PlayMoveListRestoresOnFailure) {
    TestPosition tp(kInitial, 7);
    TChessboard* stack = tp.m_pContext->m_aBoardStack;
    // Gives each slot a value of its own, 1004 to 1007, so a slot overwritten and not put back
    // shows up. With seven plies left the first move goes into slot 7, and the next ones go
    // downwards.
    for (int i = 4; i <= 7; ++i) stack[i].m_shPliesAtRoot = uint16_t(1000 + i);
    RecordingFoundMoves found;
    // In both lists e2-e4 is played before the second move fails, once on a square that does not
    // exist and once on a king move that is not possible. The first move must therefore be undone.
    EXPECT_EQ(PlayMoveList(*tp, "1. e2-e4 e7-e9 2. Ng1-f3", &found), nullptr);
    EXPECT_EQ(PlayMoveList(*tp, "1. e2-e4 Ke8-e6 2. Ng1-f3", &found), nullptr);
    EXPECT_EQ(found.restores, 2);
    for (int i = 4; i <= 7; ++i) EXPECT_EQ(stack[i].m_shPliesAtRoot, 1000 + i) << i;
}

// Returns the message of either error type the parser throws, or an empty text when the move is
// accepted. An error of another type is not caught here and fails the calling test.
std::string ParseError(const TChessboard& p, const char* text) {
    TChessMove m{0, 0, 0, 0};
    try {
        ParseMoveDescription(p, m, text);
    } catch (const ChessException& e) {
        return e.Message();
    } catch (const std::string& s) {
        return s;
    }
    return "";
}

TEST(MoveEntryTest, ParseMoveDescriptionReportsEachFault) {
    TestPosition tp(kInitial, 5);
    // The messages are compared word for word. Unlike MakeMove, this parser refuses short notation
    // such as "Nf3" with a message of its own. "Illegal move" covers a pawn that stands on the
    // origin but cannot go there (e2-e5); "Improper move description" covers a wrong piece or
    // side, as with "Ke2-e3" or "e7-e5".
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "Empty string"},
        {":e2-e4", "Improper move description"},
        {"xe2-e4", "Improper move description"},
        {"Nf3", "Short notation not supported."},
        {"Nxf3", "Short notation not supported."},
        {"e4", "Short notation not supported."},
        {"e2-e5", "Illegal move"},
        {"e2-d3", "Illegal move"},
        {"Ke1-e2", "Improper move description"}, // own pawn on e2
        {"Ke2-e3", "Improper move description"},
        {"Ng1-e2", "Improper move description"},
        {"e7-e5", "Improper move description"},
        {"0-0", "Improper move description"},
        {"e2-e44", "Improper full description of move"},
        {"e2-e4-e5", "Improper string length"},
        {"i2-i4", "Improper full description of move"},
        {"Ng1-f3Q", "Illegal move"},
        {"Xg1-f3", "Unknown figure letter: X"},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseError(*tp, c.text), c.error) << c.text;

    const TChessboard before = *tp;
    TChessMove m{0, 0, 0, 0};
    // Blanks around the text are ignored, and the move comes back both as the return value and
    // through the second argument.
    EXPECT_TRUE(IsSameMove(ParseMoveDescription(*tp, m, " e2-e4 "), Mv("e2", "e4")));
    EXPECT_TRUE(IsSameMove(m, Mv("e2", "e4")));
    EXPECT_TRUE(IsSameMove(ParseMoveDescription(*tp, m, "Ng1:f3"), Mv("g1", "f3")));
    EXPECT_TRUE(IsSameMove(ParseMoveDescription(*tp, m, "Ng1-f3"), Mv("g1", "f3")));
    EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
}

TEST(MoveEntryTest, ParseMoveDescriptionPromotionsPinsAndEnPassant) {
    TestPosition tp("3r3k/4P3/8/3pP3/8/8/8/4K3", 5);
    // Makes "e5:d6" a legal en passant capture. "e5-f6" stays illegal, as no pawn has just passed
    // f6.
    tp.SetLastMove("d7", "d5");
    TChessMove m{0, 0, 0, 0};
    EXPECT_TRUE(IsSameMove(ParseMoveDescription(*tp, m, "e7-e8Q"), Mv("e7", "e8", PK_QUEEN)));
    EXPECT_TRUE(IsSameMove(ParseMoveDescription(*tp, m, "e7:d8N"), Mv("e7", "d8", PK_KNIGHT)));
    EXPECT_TRUE(IsSameMove(ParseMoveDescription(*tp, m, "e5:d6"), Mv("e5", "d6")));
    EXPECT_EQ(ParseError(*tp, "e7-e8"), "Illegal move");
    EXPECT_EQ(ParseError(*tp, "e7-e8K"), "Improper full description of move") << "no pawn becomes a king";
    EXPECT_EQ(ParseError(*tp, "e5-e6Q"), "Illegal move");
    EXPECT_EQ(ParseError(*tp, "e5-f6"), "Illegal move");

    TestPosition pinned("4r2k/8/8/8/8/8/4N3/4K3", 5);
    // The text is well formed and names the right knight, so the pin is what makes it illegal.
    EXPECT_EQ(ParseError(*pinned, "Ne2-c3"), "Illegal move");
    EXPECT_EQ(ParseError(*pinned, "Ke1-f1"), "");
}

// A black pawn the set-up marked blocked (0xA2) is a pawn wherever a pawn is
// asked for: its moves are found, and a pawn taken en passant may be one. The
// two-letter capture asks for the plain code 0x82 on the target and does not
// take a marked pawn.
TEST(MoveEntryTest, MarkedBlackPawnIsAPawnButNotThePlainCode) {
    enum Op { Find, Make, Parse };
    struct Case {
        const char* fen;
        int plies;       // odd: White to move
        bool doubleStep; // the last move was d7-d5
        Op op;
        const char* text;     // Find: the target square
        const char* expected; // Find: origin; Make: "from-to", nullptr none; Parse: the error
    };
    const char* const blackToMove = "4k3/8/8/3p4/2P1P3/8/8/4K3";
    const char* const whiteToMove = "4k3/8/8/3pP3/2P5/8/8/4K3";
    const Case cases[] = {
        {blackToMove, 4, false, Find, "d4", "d5"},
        {blackToMove, 4, false, Find, "c4", "d5"},
        // The pawn of the side to move is read; the make-move refuses a blocked pawn's push.
        {blackToMove, 4, false, Parse, "d5-d4", "Illegal move"},
        {whiteToMove, 5, true, Find, "d6", "e5"},
        {whiteToMove, 5, true, Parse, "e5:d6", ""},
        {whiteToMove, 5, true, Make, "cd", nullptr},
        {whiteToMove, 5, true, Make, "c4:d5", "c4-d5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.text);
        TestPosition tp(c.fen, c.plies);
        if (c.doubleStep) tp.SetLastMove("d7", "d5");
        // The mark is written straight to the square because a placement uses the same letter for
        // a marked and an unmarked pawn.
        tp->m_aSquares[Sq("d5")] = BP | MARK;
        switch (c.op) {
        case Find: {
            // 255 is no square, so a thrown error shows up below as a mismatch with the expected
            // origin.
            uint8_t found = 255;
            try {
                found = FindPosFrom(*tp, PK_PAWN, Sq(c.text), ' ');
            } catch (const std::string&) {
            }
            EXPECT_EQ(found, Sq(c.expected));
            break;
        }
        case Make: {
            const TChessboard* next = MakeMove(*tp, c.text);
            if (!c.expected) {
                EXPECT_EQ(next, nullptr);
            } else {
                ASSERT_NE(next, nullptr);
                EXPECT_EQ(next->m_move.m_nFrom, Sq(c.expected));
                // Skips "c4-" in "c4-d5" to reach the target; the origin is read from the first
                // two characters.
                EXPECT_EQ(next->m_move.m_nTo, Sq(c.expected + 3));
            }
            break;
        }
        case Parse:
            EXPECT_EQ(ParseError(*tp, c.text), c.expected);
            break;
        }
    }
}

TEST(MoveEntryTest, PlausibleVariantMoves) {
    TestPosition tp("4r2k/8/8/8/8/8/4N3/Q3K2B", 5);
    struct Case {
        const char* from;
        const char* to;
        const char* text;
        bool plausible;
    };
    // The letter has to fit the way the piece on the square moves, not name it exactly: the queen
    // on a1 passes as B on a diagonal and as R on a file, but the bishop on h1 does not pass as N.
    // Also refused are a blocked path (a1 to f1 past the king), the pinned knight, a piece of the
    // side not to move, a target held by an own man, an unknown letter, an empty text and a move
    // that goes nowhere.
    const Case cases[] = {
        {"a1", "a8", "Qa1-a8", true},  {"a1", "h8", "Qa1:h8", true},  {"a1", "d4", "Ba1-d4", true},
        {"a1", "a5", "Ra1-a5", true},  {"a1", "b3", "Qa1-b3", false}, {"e2", "c3", "Ne2-c3", false},
        {"e1", "d1", "Ke1-d1", true},  {"a1", "f1", "Qa1-f1", false}, {"h1", "d5", "Bh1-d5", true},
        {"h1", "d5", "Nh1-d5", false}, {"e8", "e7", "Re8-e7", false}, {"e1", "e2", "Ke1-e2", false},
        {"h1", "d5", "Zh1-d5", false}, {"h1", "d5", "", false},       {"e1", "e1", "Ke1-e1", false},
    };
    for (const Case& c : cases) {
        TVariantMove v;
        // Move and text are filled in separately, so a row can make them disagree.
        v.m_move = Mv(c.from, c.to);
        v.m_sText = c.text;
        EXPECT_EQ(IsPlausibleMove(*tp, v), c.plausible) << c.text;
    }
    TVariantMove off;
    off.m_move = TChessMove{70, 3, 0, 0};
    off.m_sText = "Qa1-a8";
    EXPECT_FALSE(IsPlausibleMove(*tp, off));
}

TEST(MoveEntryTest, InitialArrayAndSmallHelpers) {
    TChessboard b{};
    // The knight on d5 must survive: this function fills the two outer ranks on both sides and
    // leaves the middle alone, whereas SetUpInitialGamePosition replaces the whole board.
    testing_support::FillSquares(b, "8/8/8/3N4/8/8/8/8");
    SetUpInitialArray(b);
    uint8_t expected[64];
    TChessboard reference{};
    testing_support::FillSquares(reference, "rnbqkbnr/pppppppp/8/3N4/8/8/PPPPPPPP/RNBQKBNR");
    std::memcpy(expected, reference.m_aSquares, 64);
    EXPECT_EQ(0, std::memcmp(b.m_aSquares, expected, 64));
    EXPECT_EQ(b.WhiteKingSquare(), Sq("e1"));
    EXPECT_EQ(b.BlackKingSquare(), Sq("e8"));
    EXPECT_EQ(b.m_nWhiteChecker, 255);
    // The result has three meanings: 255 for no such pawn, a square for exactly one, and 64 for
    // more than one. Below, white c8 alone gives c8, adding black h1 gives 64, and turning c8
    // black leaves h1.
    EXPECT_EQ(FindUnpromotedPawn(b.m_aSquares), 255);

    uint8_t squares[64] = {};
    squares[Sq("c8")] = WP;
    EXPECT_EQ(FindUnpromotedPawn(squares), Sq("c8"));
    squares[Sq("h1")] = BP;
    EXPECT_EQ(FindUnpromotedPawn(squares), 64);
    squares[Sq("c8")] = BP; // a black pawn on rank 8 is not stuck
    EXPECT_EQ(FindUnpromotedPawn(squares), Sq("h1"));

    const uint8_t columns[] = {PK_KING, PK_QUEEN, PK_ROOK, PK_BISHOP, PK_KNIGHT, PK_PAWN, PK_PAWN};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(ColumnToPiece(c), columns[c]);
    EXPECT_THROW(ColumnToPiece(7), std::string);
    EXPECT_THROW(ColumnToPiece(-1), std::string);
    // Columns 5 and 6 both mean a pawn, so the way back is checked up to column 5, which is the
    // answer for a pawn.
    for (int c = 0; c < 6; ++c) EXPECT_EQ(PieceToColumn(columns[c]), c);
    // Code 0 has the answer 255, while an unknown code such as 3 throws.
    EXPECT_EQ(PieceToColumn(0), 255);
    EXPECT_THROW(PieceToColumn(3), std::string);
}

// A position the window shows may be no legal set-up: with a pawn on its
// promotion rank (White's on rank 8, Black's on rank 1) no move is made,
// neither of the pawn (the generators would look beyond the board) nor of
// another piece.
TEST(MoveEntryTest, NoMoveInAPositionWithAPawnOnItsPromotionRank) {
    struct TCase {
        int plies; // odd: White to move
        const char* pawnSquare;
        uint8_t pawn;
        const char* kingMove;
        TChessMove pawnMove;
    };
    const TCase cases[] = {
        {5, "c8", WP, "Ke1-d1", Mv("c8", "c7")},
        {4, "c1", BP, "Ke8-d8", Mv("c1", "c2")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.pawnSquare);
        TestPosition tp("4k3/8/8/8/8/8/8/4K3", c.plies);
        // Shows that the king move works before the pawn is added, so the later refusal is due to
        // the pawn.
        ASSERT_NE(MakeMove(*tp, c.kingMove), nullptr);
        tp->m_aSquares[Sq(c.pawnSquare)] = c.pawn;
        EXPECT_FALSE(IsPositionPlayable(*tp));
        EXPECT_EQ(MakeMove(*tp, c.kingMove), nullptr);
        EXPECT_FALSE(TryMove(*tp, c.pawnMove));
    }
    TestPosition legal(kInitial, 5);
    EXPECT_TRUE(IsPositionPlayable(*legal));
}

TEST(MoveEntryTest, SaneFieldsAndLineHelpers) {
    TestPosition tp(kInitial, 5);
    EXPECT_TRUE(HasSaneFields(*tp));
    TChessboard b = *tp;
    // 64 is still accepted as a checker value and 65 is not. A fresh copy is taken before each of
    // the later faults, so an earlier one cannot cause the result.
    b.m_nWhiteChecker = 64;
    EXPECT_TRUE(HasSaneFields(b));
    b.m_nWhiteChecker = 65;
    EXPECT_FALSE(HasSaneFields(b));
    b = *tp;
    b.m_nBlackKingRank = 8;
    EXPECT_FALSE(HasSaneFields(b));
    b = *tp;
    b.m_aPieceCounts[PC_BN] = 65;
    EXPECT_FALSE(HasSaneFields(b));
    b = *tp;
    b.m_bPieceSquaresValid = 2;
    EXPECT_FALSE(HasSaneFields(b));

    const TChessboard* after = PlayMoveList(*tp, "1. e2-e4 e7-e5");
    ASSERT_NE(after, nullptr);
    // The starting position counts too: two moves make three positions.
    EXPECT_EQ(CountPositionsInLine(after), 3);
    EXPECT_EQ(CountPositionsInLine(&*tp), 1);
    EXPECT_EQ(CountPositionsInLine(nullptr), 0);
    EXPECT_FALSE(IsShowingOtherPosition(false, &*tp, &*tp));
    // The flag alone is enough, even when both boards are the same; without it, the boards must
    // differ.
    EXPECT_TRUE(IsShowingOtherPosition(true, &*tp, &*tp));
    EXPECT_TRUE(IsShowingOtherPosition(false, after, &*tp));
}

} // namespace
