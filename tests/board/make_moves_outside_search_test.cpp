// The make-moves of the GUI side: the same positions as the search's
// make-moves wherever these do not prune, and none of the search's pruning.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Copies `from` into its child slot and makes the move there with the
// outside make-move of the side to move; nullptr when refused.
TChessboard* PlayOutside(const TChessboard& from, TChessMove& move) {
    // The slot is chosen by the plies left, so two moves from the same position share a slot, and
    // a pointer from an earlier call then shows the later child.
    TChessboard* child = &from.m_pContext->m_aBoardStack[from.m_shPliesLeft];
    *child = from;
    child->m_pParent = &from;
    // White's make-move reports success as the number 1 and Black's as a truth value, so the two
    // are brought to one bool here.
    const bool made = from.IsWhiteToMove() ? child->MakeWhiteMoveOutsideSearch(move) == 1
                                           : child->MakeBlackMoveOutsideSearch(move, 0);
    return made ? child : nullptr;
}

// Lets a temporary move be passed. What the make-move writes back into it is lost, so tests that
// read the score byte use a named move instead.
TChessboard* PlayOutside(const TChessboard& from, TChessMove&& move) {
    return PlayOutside(from, move);
}

// The same with the search's make-move, into the same slot.
bool PlaySearch(const TChessboard& from, TChessMove move) {
    // Reuses the slot of the outside make-move, so a child from that one must be read before this
    // call. For Black, the verdict 255 counts as made just like 1.
    TChessboard* child = &from.m_pContext->m_aBoardStack[from.m_shPliesLeft];
    *child = from;
    child->m_pParent = &from;
    return from.IsWhiteToMove() ? child->MakeWhiteMove(move)
                                : child->MakeBlackMove(move, false) != 0;
}

// A line of moves played with the outside make-moves, each position kept in
// its own stack slot; returns the last one (nullptr when one was refused).
const TChessboard* PlayLine(const TChessboard& start, std::initializer_list<TChessMove> moves) {
    const TChessboard* at = &start;
    // The loop variable is a copy, because the make-move writes into its argument and the list
    // elements are const. Each move has one ply less and so lands one slot lower, which keeps all
    // earlier positions and their parent links alive for the castling history.
    for (TChessMove m : moves) {
        at = PlayOutside(*at, m);
        if (!at) return nullptr;
    }
    return at;
}

// Lists the occupied squares from the eighth rank down as piece code, "@" and square name, so that
// a failure message can be turned back into a position.
std::string Describe(const TChessboard& b) {
    std::string s;
    for (int r = 7; r >= 0; --r)
        for (int f = 0; f < 8; ++f) {
            const uint8_t code = b.m_aSquares[SquareOf(f, r)];
            s += code ? std::to_string(code) + "@" + SquareName(SquareOf(f, r)) + " " : "";
        }
    return s;
}

// ---- The walk: both make-moves on every move of a few rich positions ----

struct WalkResult {
    // Counts the lines that reach full depth. An empty mismatch text means agreement so far, and
    // the first entry stops the walk.
    uint64_t paths = 0;
    std::string firstMismatch;
};

// What the two make-moves must agree on for every move; `whole` asks for the
// entire position when the search's make-move made the move plainly.
std::string CompareChildren(const TChessboard& search, const TChessboard& outside, bool whole) {
    // Squares, counts, kings, checkers, recorded move and plies are compared one by one first, so
    // that a failure names the part that differs before the bytewise check could only say "other
    // fields".
    if (std::memcmp(search.m_aSquares, outside.m_aSquares, 64) != 0) return "squares";
    if (std::memcmp(search.m_aPieceCounts, outside.m_aPieceCounts, 10) != 0) return "piece counts";
    if (search.WhiteKingSquare() != outside.WhiteKingSquare()) return "white king";
    if (search.BlackKingSquare() != outside.BlackKingSquare()) return "black king";
    if (search.m_nWhiteChecker != outside.m_nWhiteChecker) return "white checker";
    if (search.m_nBlackChecker != outside.m_nBlackChecker) return "black checker";
    if (std::memcmp(&search.m_move, &outside.m_move, sizeof(TChessMove)) != 0)
        return "recorded move";
    if (search.m_shPliesLeft != outside.m_shPliesLeft) return "plies left";
    if (!whole) return "";
    // Works on raw bytes, parent pointer included, so both children must have been copied from the
    // same position and linked to the same parent.
    if (std::memcmp(static_cast<const void*>(&search), static_cast<const void*>(&outside),
                    sizeof(TChessboard)) != 0)
        return "other fields";
    return "";
}

void Walk(const TChessboard& pos, int depth, WalkResult& result) {
    if (depth == 0) {
        ++result.paths;
        return;
    }
    TChessMove moves[kMaxMoves];
    // The generators are not const, hence the cast; the position passed in is itself used as their
    // working board.
    TChessboard& scratch = const_cast<TChessboard&>(pos);
    const bool white = pos.IsWhiteToMove();
    int count = 0;
    // Three generators share the work: one for Black, one for White in check, and otherwise one
    // call per white piece that appends behind the moves already found. Illegal moves among them
    // do no harm, since both make-moves must refuse them and a refused move adds no path.
    if (!white) {
        count = scratch.GenerateLegalBlackMoves(moves);
    } else if (pos.m_nWhiteChecker != kNoSquare) {
        count = scratch.GenerateWhiteCheckEvasions(moves);
    } else {
        for (int sq = 0; sq < 64; ++sq)
            if (IsWhitePiece(pos.m_aSquares[sq]))
                count += scratch.GenerateWhitePieceMoves(uint8_t(sq), moves + count);
    }
    TSearchContext& ctx = *pos.m_pContext;
    for (int i = 0; i < count && result.firstMismatch.empty(); ++i) {
        // The search's child lies in the shared stack and the outside child in a local variable,
        // so both exist at once and can be compared.
        TChessboard& searchChild = ctx.m_aBoardStack[pos.m_shPliesLeft];
        searchChild = pos;
        searchChild.m_pParent = &pos;
        TChessMove searchMove = moves[i];
        const uint8_t searchResult = white ? uint8_t(searchChild.MakeWhiteMove(searchMove))
                                           : searchChild.MakeBlackMove(searchMove, false);

        TChessboard outsideChild = pos;
        outsideChild.m_pParent = &pos;
        TChessMove outsideMove = moves[i];
        const bool made = white ? outsideChild.MakeWhiteMoveOutsideSearch(outsideMove) == 1
                                : outsideChild.MakeBlackMoveOutsideSearch(outsideMove);

        std::string mismatch;
        // Any nonzero search result counts as made. The bytewise comparison is asked for only when
        // that result is exactly 1, because a child with the verdict 255 need not be filled in
        // alike.
        if (made != (searchResult != 0))
            mismatch = "result";
        else if (made)
            mismatch = CompareChildren(searchChild, outsideChild, searchResult == 1);
        // Also reached when both refuse the move, so the two must agree on the score byte even
        // then.
        if (mismatch.empty() && outsideMove.m_nScore != searchMove.m_nScore)
            mismatch = "score byte";
        if (!mismatch.empty()) {
            result.firstMismatch =
                mismatch + " after " + MoveText(moves[i]) + " in " + Describe(pos);
            return;
        }
        // Goes on from the outside child, which stays in this frame as the parent for the deeper
        // levels, while the search's slot may be overwritten.
        if (made) Walk(outsideChild, depth - 1, result);
    }
}

struct WalkCase {
    const char* name;
    const char* fen;
    int depth;
    uint64_t paths; // the standard move-path count of the position
};

// The strings hold the placement only. Castling and en passant have to follow from the piece
// positions and the recorded moves.
const WalkCase kWalks[] = {
    {"Start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 3, 8902},
    {"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", 3, 97862},
    {"RookEndgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8", 4, 43238},
    {"Promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1", 3, 9467},
    {"Checks", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R", 3, 62379},
};

TEST(MakeMovesOutsideSearch, WalkAgreesWithTheSearchAndCountsEveryLegalMove) {
    for (const WalkCase& c : kWalks) {
        // An odd number of plies puts White on move, as the even numbers elsewhere put Black on
        // move.
        TestPosition tp(c.fen, 101);
        WalkResult result;
        Walk(*tp, c.depth, result);
        EXPECT_EQ(result.firstMismatch, "") << c.name;
        // Agreement alone would not show a legal move that both make-moves refuse or the generator
        // leaves out; the known path count does.
        EXPECT_EQ(result.paths, c.paths) << c.name;
    }
}

TEST(MakeMovesOutsideSearch, WalkAgreesUnderActiveHeuristics) {
    // Watched black figures, a key square beside Black's rooks, the
    // king-surrounding rule with automatic relaxation and the queen-saving rule.
    TestPosition tp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", 101);
    const char* watched[] = {"a8", "h8", "e7", "b6", "f6", "g7", "a6", "b4"};
    // The eight entries name black men of this position, so moves and captures of them exercise
    // the tracking in both make-moves.
    for (int i = 0; i < 8; ++i) tp->m_aWatchedFigures[i] = Sq(watched[i]);
    tp->m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK | SH_KEYSQUARE |
                               SH_ASSERTBLACKKINGSURROUNDED | SH_SAVEQUEEN_ROOK |
                               SH_KEEPKINGONTHEEDGE;
    tp.m_pContext->m_nKeySquare = Sq("g8");
    tp.m_pContext->m_bAutoRelaxEdgeHeuristics = 1;
    tp.m_pContext->m_nMobileBlackOfficersAtRoot = 5;
    // The heuristics were set directly, so the word derived from them has to be brought up to date
    // before the first move.
    tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
    WalkResult result;
    Walk(*tp, 3, result);
    EXPECT_EQ(result.firstMismatch, "");
    // The same count as without heuristics: the active rules may change fields but must not make
    // or refuse a different set of moves.
    EXPECT_EQ(result.paths, 97862u);
}

// ---- White ----

TEST(MakeWhiteMoveOutsideSearch, OneColourModes) {
    // Mode 1 accepts arrivals on light squares, mode 2 on dark ones, and mode 0 sets no limit. In
    // mode 1 the step e2-e4 ends on a light square but passes over the dark e3 and is refused,
    // while d2-d3 lands on light and is made.
    const struct {
        uint8_t mode;
        const char *from, *to;
        bool made;
    } cases[] = {
        {1, "e2", "e4", false},                         // light arrival, but a double step
        {1, "e2", "e3", false},                         // dark
        {1, "d2", "d3", true},  {1, "b1", "c3", false}, // knight to a dark square
        {1, "g1", "f3", true},  {2, "g1", "h3", false},
        {2, "a1", "a3", true}, // rook to a dark square
        {2, "a1", "a2", false}, {0, "e2", "e4", true},
    };
    for (const auto& c : cases) {
        TestPosition tp("4k3/8/8/8/8/8/3PP3/RN2K1N1", 5);
        // The mode shares its byte with the loss counts; values from 0 to 3 stay below the white
        // count, which starts at bit 2.
        tp->m_nMoveRestriction = c.mode;
        EXPECT_EQ(PlayOutside(*tp, Mv(c.from, c.to)) != nullptr, c.made)
            << int(c.mode) << " " << c.from << c.to;
    }
}

TEST(MakeWhiteMoveOutsideSearch, CagedBishopModeKeepsTheBishopAtTheRoot) {
    TestPosition tp("b3k3/8/8/8/8/8/8/R3K1N1", 5);
    tp->m_nMoveRestriction = 3;
    // a4 and d2 are cage squares and h3 is a wall. Sliding over a cage square is refused just as
    // landing on one is, so Ra1 may go to a3 but not to a4 or a6.
    tp.m_pContext->m_aBishopCageSquares.Insert(Sq("a4"));
    tp.m_pContext->m_aBishopCageSquares.Insert(Sq("d2"));
    tp.m_pContext->m_aBishopCageWalls.Insert(Sq("h3"));
    EXPECT_EQ(PlayOutside(*tp, Mv("a1", "a6")), nullptr) << "crosses a4";
    EXPECT_EQ(PlayOutside(*tp, Mv("g1", "h3")), nullptr) << "lands on a wall square";
    EXPECT_EQ(PlayOutside(*tp, Mv("a1", "a4")), nullptr) << "lands on a4";
    EXPECT_EQ(PlayOutside(*tp, Mv("e1", "d2")), nullptr) << "king steps onto d2";
    EXPECT_NE(PlayOutside(*tp, Mv("a1", "a3")), nullptr);
    const TChessboard* jump = PlayOutside(*tp, Mv("g1", "e2"));
    ASSERT_NE(jump, nullptr) << "knight jumps over nothing it cannot";
    // The knight move touches neither set, so it is made, and the bishop has to remain both on its
    // square and in the count.
    EXPECT_EQ(jump->m_aSquares[Sq("a8")], BB) << "the search would lift the caged bishop here";
    EXPECT_EQ(jump->m_aPieceCounts[PC_BB], 1);

    // Black's last move came from a wall square: White may not move at all.
    TestPosition after("4k3/1b6/8/8/8/8/8/R3K1N1", 5);
    after->m_nMoveRestriction = 3;
    after.m_pContext->m_aBishopCageWalls.Insert(Sq("b7"));
    // The squares are edited to show the position after b7-c6, in step with the last move recorded
    // below.
    after->m_aSquares[Sq("b7")] = 0;
    after->m_aSquares[Sq("c6")] = BB;
    after.SetLastMove("b7", "c6");
    EXPECT_EQ(PlayOutside(*after, Mv("a1", "a3")), nullptr);
    EXPECT_EQ(PlayOutside(*after, Mv("g1", "f3")), nullptr);
}

TEST(MakeWhiteMoveOutsideSearch, CastlingHistoryAndSafety) {
    TestPosition tp("5k2/8/8/8/8/8/8/R3K2R", 9);
    TChessMove shortCastle = Mv("e1", "g1");
    const TChessboard* castled = PlayOutside(*tp, shortCastle);
    ASSERT_NE(castled, nullptr);
    EXPECT_EQ(castled->m_aSquares[Sq("f1")], WR);
    EXPECT_EQ(castled->m_aSquares[Sq("h1")], 0);
    EXPECT_EQ(castled->WhiteKingSquare(), Sq("g1"));
    EXPECT_EQ(castled->m_nBlackChecker, Sq("f1"));
    // Either of the two rook entries may have held h1, so the test accepts f1 in whichever one it
    // is.
    EXPECT_TRUE(castled->m_aWhitePieceSquares[WPS_ROOK1] == Sq("f1") ||
                castled->m_aWhitePieceSquares[WPS_ROOK2] == Sq("f1"));

    // Rh1-h4, Kf8-e8, Rh4-h1, Ke8-f8: the rook is home again but has moved.
    const TChessboard* back =
        PlayLine(*tp, {Mv("h1", "h4"), Mv("f8", "e8"), Mv("h4", "h1"), Mv("e8", "f8")});
    // From 9 plies the four moves fill slots 9 to 6 and leave 5 plies, so the castling tries below
    // go to slot 5 and do not disturb the history they depend on.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(PlayOutside(*back, Mv("e1", "g1")), nullptr);
    EXPECT_NE(PlayOutside(*back, Mv("e1", "c1")), nullptr) << "the a1 rook is untouched";

    // The rook g8 covers g1, where the king would arrive, while e1 and f1 are free.
    TestPosition attacked("6rk/8/8/8/8/8/8/4K2R", 9);
    EXPECT_EQ(PlayOutside(*attacked, Mv("e1", "g1")), nullptr);
}

TEST(MakeWhiteMoveOutsideSearch, MakesTheCapturesTheSearchPrunes) {
    // The last black piece taken by a lone bishop, and a knight ending
    // without pawns: the search refuses both as hopeless.
    const char* fens[] = {"k7/8/8/8/8/8/2r5/KB6", "k7/8/8/8/8/8/r7/K1N5"};
    const TChessMove takes[] = {Mv("b1", "c2"), Mv("c1", "a2")};
    for (int i = 0; i < 2; ++i) {
        TestPosition tp(fens[i], 5);
        // The search's refusal comes first; the outside make-move then copies the parent afresh
        // into the same slot, so nothing of the refused attempt remains.
        EXPECT_FALSE(PlaySearch(*tp, takes[i])) << fens[i];
        const TChessboard* child = PlayOutside(*tp, TChessMove(takes[i]));
        ASSERT_NE(child, nullptr) << fens[i];
        EXPECT_TRUE(child->m_shSearchFlags & SF_BARE_BLACK_KING) << fens[i];
        EXPECT_EQ(child->m_shPliesLeft, 4);
        // In the second position the rook a2 was giving check, so taking it must also clear the
        // checker.
        EXPECT_EQ(child->m_nWhiteChecker, kNoSquare);
    }
}

TEST(MakeWhiteMoveOutsideSearch, KnightCaptureRelaxationInAKnightEnding) {
    TestPosition tp("k7/8/8/8/8/8/n7/K1N5", 5);
    tp->m_nSpecialHeuristics = SH_CAPTUREKNIGHT | SH_KEEPKINGWITHINEXTEDGE;
    tp.m_pContext->m_bAutoRelaxEdgeHeuristics = 1;
    EXPECT_FALSE(PlaySearch(*tp, Mv("c1", "a2")));
    const TChessboard* child = PlayOutside(*tp, Mv("c1", "a2"));
    ASSERT_NE(child, nullptr);
    // Both bits go with the capture of the knight: the goal of taking it is reached, and the edge
    // rule is relaxed along with it.
    EXPECT_EQ(child->m_nSpecialHeuristics & (SH_CAPTUREKNIGHT | SH_KEEPKINGWITHINEXTEDGE), 0u);
    // The stored word must equal a fresh computation, so a change of the heuristics has to be
    // followed by an update of the word.
    EXPECT_EQ(child->m_nHeuristicStateWord, child->ComputeHeuristicStateWord());
}

TEST(MakeWhiteMoveOutsideSearch, TakingAPromotedPieceLowersThePromotionCount) {
    const struct {
        uint16_t before, afterPromotion, afterCapture;
    } cases[] = {{0, 1, 0}, {1, 2, 1}, {2, 3, 3}};
    // Black promotes and White takes the queen at once. From 0 the count goes to 1 and back to 0,
    // but from 2 it goes to 3 and stays there, since 3 is where counting stops and may stand for
    // more promotions.
    for (const auto& c : cases) {
        TestPosition tp("4k3/8/8/8/8/8/1p6/K6R", 6);
        tp->m_shStateFlags = uint16_t(tp->m_shStateFlags | c.before);
        const TChessboard* promoted = PlayOutside(*tp, Mv("b2", "b1", PK_QUEEN));
        ASSERT_NE(promoted, nullptr);
        EXPECT_EQ(promoted->m_shStateFlags & STF_BLACK_PROMOTIONS, c.afterPromotion);
        const TChessboard* taken = PlayOutside(*promoted, Mv("h1", "b1"));
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->m_shStateFlags & STF_BLACK_PROMOTIONS, c.afterCapture) << c.before;
        EXPECT_EQ(taken->m_aPieceCounts[PC_BQ], 0);
    }
}

TEST(MakeWhiteMoveOutsideSearch, WrongBishopFlagSetByBishopCaptureClearedByPawnCapture) {
    TestPosition tp("7k/8/7n/1p6/P7/8/3B4/K7", 5);
    const TChessboard* taken = PlayOutside(*tp, Mv("d2", "h6"));
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(taken->m_shStateFlags & STF_WRONG_BISHOP) << "dark bishop, light a8";
    // A quiet black move in between shows that the flag is carried from parent to child.
    const TChessboard* waited = PlayOutside(*taken, Mv("h8", "g8"));
    ASSERT_NE(waited, nullptr);
    EXPECT_TRUE(waited->m_shStateFlags & STF_WRONG_BISHOP);
    // The capture takes the pawn from the a-file to the b-file, where it promotes on b8, a dark
    // square like the bishop's.
    const TChessboard* pawnTakes = PlayOutside(*waited, Mv("a4", "b5"));
    ASSERT_NE(pawnTakes, nullptr);
    EXPECT_FALSE(pawnTakes->m_shStateFlags & STF_WRONG_BISHOP);
}

TEST(MakeWhiteMoveOutsideSearch, FourthCaptureIsMadeButNotRecorded) {
    TestPosition tp("4k3/8/8/8/8/8/3r4/K2R4", 5);
    // All count bits set means that three losses are already recorded, so there is no entry left
    // for this rook. 0xEE is a filler that shows any write to the arrays.
    tp->m_nMoveRestriction = MR_BLACK_LOSSES;
    std::memset(tp.m_pContext->m_aCapturedPieces, 0xEE, 3);
    std::memset(tp.m_pContext->m_aCaptureSquares, 0xEE, 3);
    const TChessboard* child = PlayOutside(*tp, Mv("d1", "d2"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_nMoveRestriction, MR_BLACK_LOSSES);
    EXPECT_EQ(child->m_aPieceCounts[PC_BR], 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tp.m_pContext->m_aCapturedPieces[i], 0xEE);
        EXPECT_EQ(tp.m_pContext->m_aCaptureSquares[i], 0xEE);
    }

    // The same capture with the count at zero shows that the arrays are written when there is
    // room, so the first half does not pass merely because nothing is ever recorded.
    tp->m_nMoveRestriction = 0;
    child = PlayOutside(*tp, Mv("d1", "d2"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(tp.m_pContext->m_aCapturedPieces[0], BR);
    EXPECT_EQ(tp.m_pContext->m_aCaptureSquares[0], Sq("d2"));
}

TEST(MakeWhiteMoveOutsideSearch, EdgeRuleRelaxedWhenBlacksLastOfficerFalls) {
    const struct {
        const char* fen;
        bool relaxed;
    } cases[] = {
        {"k7/8/8/8/3r4/8/8/K2Q4", true},
        {"k7/8/8/8/3r4/8/7p/K2Q4", false}, // a black pawn on the 2nd rank
        {"k7/7r/8/8/3r4/8/8/K2Q4", false}, // Black keeps a rook
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 13);
        tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
        tp.m_pContext->m_bAutoRelaxEdgeHeuristics = 1;
        tp.m_pContext->m_bStrictKingOnEdge = 0;
        tp.m_pContext->m_nMobileBlackOfficersAtRoot = 1;
        const TChessboard* child = PlayOutside(*tp, Mv("d1", "d4"));
        ASSERT_NE(child, nullptr) << c.fen;
        // Compares the complete mask: when relaxed, the strict edge rule is gone and both
        // replacements are set; otherwise the mask is exactly what it was.
        const uint32_t expected = c.relaxed ? SH_KEEPKINGWITHINEXTEDGE | SH_SAVEQUEEN_ROOK
                                            : uint32_t(SH_KEEPKINGONTHEEDGE);
        EXPECT_EQ(child->m_nSpecialHeuristics, expected) << c.fen;
        EXPECT_EQ(child->m_nHeuristicStateWord, child->ComputeHeuristicStateWord()) << c.fen;
    }
}

TEST(MakeWhiteMoveOutsideSearch, QueenPromotionCheckingAlongARankClearsTheEdgeRules) {
    // The queen appears on b8 with check in both cases, to h8 along the rank and to h2 along the
    // diagonal, so the direction of the check alone decides whether the rules are dropped.
    const struct {
        const char* fen;
        bool cleared;
    } cases[] = {
        {"7k/1P6/8/8/8/8/8/KR6", true},  // b8=Q checks along the 8th rank
        {"8/1P6/8/8/8/8/7k/KR6", false}, // b8=Q checks along the diagonal
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 9);
        tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED;
        tp.m_pContext->m_bStrictKingOnEdge = 0;
        TChessMove promote = Mv("b7", "b8", PK_QUEEN);
        const TChessboard* child = PlayOutside(*tp, promote);
        ASSERT_NE(child, nullptr) << c.fen;
        EXPECT_EQ(child->m_nBlackChecker, Sq("b8")) << c.fen;
        EXPECT_TRUE(child->m_shStateFlags & STF_WHITE_QUEEN_PROMOTED);
        // Works in both directions: the rank check must leave no heuristic at all, and the
        // diagonal check must leave at least one.
        EXPECT_EQ(child->m_nSpecialHeuristics == 0, c.cleared) << c.fen;
    }
}

TEST(MakeWhiteMoveOutsideSearch, WritesScoreByteAndResetsPerPlyState) {
    TestPosition tp("4k3/8/8/3pP3/8/8/8/4K3", 5);
    tp.SetLastMove("d7", "d5");
    // The child will have 4 plies left, which makes 4 the entry that has to be reset.
    tp.m_pContext->m_aStopPly[4] = 7;
    tp->m_shStateFlags |= STF_ROOT_MARK;
    TChessMove ep = Mv("e5", "d6");
    // A value the make-move does not write, so the 1 below must come from the en passant. The move
    // is passed as a named variable so that the write can be read back.
    ep.m_nScore = 99;
    const TChessboard* child = PlayOutside(*tp, ep);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(ep.m_nScore, 1);
    EXPECT_EQ(child->m_move.m_nScore, 1);
    EXPECT_EQ(child->m_aSquares[Sq("d5")], 0);
    EXPECT_EQ(child->m_aPieceCounts[PC_BP], 0);
    // The recorded square is d5, where the taken pawn stood, and not the arrival square d6.
    EXPECT_EQ(tp.m_pContext->m_aCaptureSquares[0], Sq("d5"));
    EXPECT_EQ(tp.m_pContext->m_aStopPly[4], 0);
    EXPECT_FALSE(child->m_shStateFlags & STF_ROOT_MARK);

    // A root-filter mark on the move keeps the root mark.
    TChessMove marked = Mv("e1", "d2", kRootFilterMark);
    child = PlayOutside(*tp, marked);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->m_shStateFlags & STF_ROOT_MARK);
    EXPECT_EQ(marked.m_nScore, 0);
}

TEST(MakeWhiteMoveOutsideSearch, RefusesOnlyIllegalMovesAndBadInput) {
    TestPosition tp("7k/8/8/8/8/8/4R3/r3K3", 5); // White in check along the 1st rank
    EXPECT_EQ(PlayOutside(*tp, Mv("e2", "e7")), nullptr) << "ignores the check";
    EXPECT_NE(PlayOutside(*tp, Mv("e1", "d2")), nullptr);
    // The king steps from e1 to f1 but stays in line with the rook a1, which is seen only if the
    // attack test treats e1 as empty.
    EXPECT_EQ(PlayOutside(*tp, Mv("e1", "f1")), nullptr) << "still on the rank";
    // Moves that fit no white piece: off the board, from an empty or a black
    // square, a pass, onto a white piece or a king.
    const TChessMove bad[] = {
        {64, 3, 0, 0},  Mv("d4", "d5"), Mv("a1", "a2"),           Mv("e1", "e1"),
        Mv("e2", "e1"), Mv("e2", "h2"), Mv("e2", "e3", PK_QUEEN), Mv("f2", "f3", PK_KING)};
    // The same list meets other contents here: f2 holds a white pawn that blocks e2-h2 and h2
    // holds the black king, so moves that fail for one reason in the first position fail for
    // another in this one.
    TestPosition kings("8/8/8/8/8/8/4RP1k/4K3", 5);
    for (const TChessMove& m : bad) {
        EXPECT_EQ(PlayOutside(*tp, TChessMove(m)), nullptr) << MoveText(m);
        EXPECT_EQ(PlayOutside(*kings, TChessMove(m)), nullptr) << MoveText(m);
    }

    // e1-d2 was made just above, so the refusals that follow can come only from the missing parent
    // and from the plies.
    TChessboard orphan = *tp;
    orphan.m_pParent = nullptr;
    TChessMove move = Mv("e1", "d2");
    EXPECT_EQ(orphan.MakeWhiteMoveOutsideSearch(move), 0) << "no position before the move";
    TChessboard last = *tp;
    last.m_shPliesLeft = 0;
    last.m_pParent = &*tp;
    EXPECT_EQ(last.MakeWhiteMoveOutsideSearch(move), 0) << "no ply left";
}

// ---- Black ----

TEST(MakeBlackMoveOutsideSearch, PassChangesOnlyPliesSlotAndWhiteChecker) {
    // Black is in check from e1 and the pass is made all the same, with that checker kept, because
    // the king does not move.
    TestPosition tp("4k3/8/8/8/8/8/8/K3R3", 4);
    ASSERT_EQ(tp->m_nBlackChecker, Sq("e1"));
    tp->m_nWhiteChecker = 20;
    tp.m_pContext->m_aStopPly[3] = 7;
    TChessMove pass = Mv("e8", "e8");
    const TChessboard* child = PlayOutside(*tp, pass);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_shPliesLeft, 3);
    EXPECT_EQ(child->m_nWhiteChecker, kNoSquare);
    EXPECT_EQ(child->m_nBlackChecker, Sq("e1"));
    EXPECT_EQ(std::memcmp(child->m_aSquares, tp->m_aSquares, 64), 0);
    // A pass clears the stop-ply entry of the new ply, unlike an ordinary black move here, for
    // which a later test expects the entry to stay.
    EXPECT_EQ(tp.m_pContext->m_aStopPly[3], 0);
    EXPECT_EQ(child->m_move.m_nFrom, Sq("e8"));
}

TEST(MakeBlackMoveOutsideSearch, MarkedPawnAndBlockedPawnLevel) {
    TestPosition tp("4k3/8/8/8/8/8/3P4/K7", 6);
    // Set by hand, since the mark is an extra bit in the square's code. The pawn may not push, but
    // it may capture and takes the mark along to d2.
    tp->m_aSquares[Sq("c3")] = BP | MARK;
    EXPECT_EQ(PlayOutside(*tp, Mv("c3", "c2")), nullptr);
    const TChessboard* took = PlayOutside(*tp, Mv("c3", "d2"));
    ASSERT_NE(took, nullptr);
    EXPECT_EQ(took->m_aSquares[Sq("d2")], BP | MARK);

    TestPosition level("4k3/4p3/8/8/8/8/8/K7", 6);
    level->m_nSpecialHeuristics = SH_USEBLOCKBLACKPAWNSLEVEL;
    level.m_pContext->m_shBlockBlackPawnsPly = 6;
    EXPECT_EQ(PlayOutside(*level, Mv("e7", "e6")), nullptr);
    EXPECT_EQ(PlayOutside(*level, Mv("e7", "e5")), nullptr);
    EXPECT_NE(PlayOutside(*level, Mv("e8", "d8")), nullptr);
    // A level below the plies left does not block either, so the rule holds at the named ply and
    // not from there on.
    level.m_pContext->m_shBlockBlackPawnsPly = 4;
    EXPECT_NE(PlayOutside(*level, Mv("e7", "e6")), nullptr);
}

TEST(MakeBlackMoveOutsideSearch, CastlingMovesTheRookAndItsWatchedEntry) {
    const struct {
        const char *to, *rookFrom, *rookTo;
    } cases[] = {{"g8", "h8", "f8"}, {"c8", "a8", "d8"}};
    for (const auto& c : cases) {
        TestPosition tp("r3k2r/8/8/8/8/8/8/K7", 6);
        tp->m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
        // A watched rook is followed by its square, so castling has to rewrite the entry for the
        // rook although the move itself names only the king's squares.
        tp->m_aWatchedFigures[0] = Sq(c.rookFrom);
        const TChessboard* child = PlayOutside(*tp, Mv("e8", c.to));
        ASSERT_NE(child, nullptr) << c.to;
        EXPECT_EQ(child->m_aSquares[Sq(c.rookTo)], BR);
        EXPECT_EQ(child->m_aSquares[Sq(c.rookFrom)], 0);
        EXPECT_EQ(child->m_aWatchedFigures[0], Sq(c.rookTo));
        EXPECT_EQ(child->BlackKingSquare(), Sq(c.to));
    }
    // The h8 rook went away and came back: no short castling.
    TestPosition moved("r3k2r/8/8/8/8/8/8/3K4", 6);
    const TChessboard* back =
        PlayLine(*moved, {Mv("h8", "h5"), Mv("d1", "c2"), Mv("h5", "h8"), Mv("c2", "d1")});
    ASSERT_NE(back, nullptr);
    // The rook is back on h8, so the squares look as before; the refusal comes from the recorded
    // moves, and the a8 side keeps its right.
    EXPECT_EQ(PlayOutside(*back, Mv("e8", "g8")), nullptr);
    EXPECT_NE(PlayOutside(*back, Mv("e8", "c8")), nullptr);
}

TEST(MakeBlackMoveOutsideSearch, EnPassantRecordsTheTakenPawnsSquare) {
    TestPosition tp("4k3/8/8/8/3pP3/8/8/4K3", 4);
    tp.SetLastMove("e2", "e4");
    tp->m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
    TChessMove ep = Mv("d4", "e3");
    const TChessboard* child = PlayOutside(*tp, ep);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(ep.m_nScore, 1);
    EXPECT_EQ(child->m_aSquares[Sq("e4")], 0);
    EXPECT_EQ(child->m_aPieceCounts[PC_WP], 0);
    EXPECT_EQ(tp.m_pContext->m_aBlackCapturedPieces[0], WP);
    EXPECT_EQ(tp.m_pContext->m_aBlackCaptureSquares[0], Sq("e4"));
    // The count starts at bit 2, so one loss reads as 4.
    EXPECT_EQ(child->m_nMoveRestriction & MR_WHITE_LOSSES, 4);
}

TEST(MakeBlackMoveOutsideSearch, TakingTheFirstTableBishopPromotesTheSecondEntry) {
    TestPosition tp("4k3/8/8/8/8/8/8/r1B1KB2", 6);
    ASSERT_TRUE(tp->m_bPieceSquaresValid);
    // Confirms that the bishop about to be taken holds the first entry, without which the
    // expectation of f1 below would prove nothing.
    ASSERT_EQ(tp->m_aWhitePieceSquares[WPS_BISHOP1], Sq("c1"));
    const TChessboard* child = PlayOutside(*tp, Mv("a1", "c1"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_aWhitePieceSquares[WPS_BISHOP1], Sq("f1"));
    EXPECT_EQ(child->m_aPieceCounts[PC_WB], 1);
    EXPECT_EQ(child->m_nWhiteChecker, Sq("c1"));
}

TEST(MakeBlackMoveOutsideSearch, KingMovesWriteTheEdgeDistance) {
    // The distance is to the nearest edge: 1 on e2, 0 on a1, and 3 on e4, which is three ranks
    // from the first and farther from the eighth.
    const struct {
        const char *fen, *from, *to;
        int distance;
    } cases[] = {
        {"8/8/8/8/8/4k3/8/K7", "e3", "e2", 1},
        {"8/8/8/8/8/8/1k6/7K", "b2", "a1", 0},
        {"8/8/8/8/8/4k3/8/K7", "e3", "e4", 3},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 4);
        const TChessboard* child = PlayOutside(*tp, Mv(c.from, c.to));
        ASSERT_NE(child, nullptr) << c.to;
        EXPECT_EQ(child->BlackKingEdgeDistance(), c.distance) << c.to;
        EXPECT_EQ(child->BlackKingSquare(), Sq(c.to));
    }
    // The rook d1 covers d4 along the file, so the king may not step there.
    TestPosition attacked("8/8/8/8/8/4k3/8/K2R4", 4);
    EXPECT_EQ(PlayOutside(*attacked, Mv("e3", "d4")), nullptr);
}

TEST(MakeBlackMoveOutsideSearch, KeyWhiteFigureTest) {
    const struct {
        const char* to;
        bool kept;
    } cases[] = {{"d3", true}, {"b4", false}};
    for (const auto& c : cases) {
        TestPosition tp("8/8/8/8/8/2k5/8/K2B4", 2);
        tp->m_nSpecialHeuristics = SH_KEYWHITEFIGURE;
        tp.m_pContext->m_nKeyWhiteFigureSquare = Sq("d1");
        // The piece on d1 is a bishop, but the flag says rook, and the flag decides: d3 shares the
        // file with d1 and keeps the heuristic, while b4 shares neither file nor rank and loses
        // it.
        tp.m_pContext->m_bKeyWhiteFigureIsRook = 1;
        const TChessboard* child = PlayOutside(*tp, Mv("c3", c.to));
        ASSERT_NE(child, nullptr) << c.to;
        EXPECT_EQ(child->HasSpecialHeuristic(SH_KEYWHITEFIGURE), c.kept) << c.to;
        EXPECT_EQ(child->m_shPliesLeft, 1);
        EXPECT_EQ(tp.m_pContext->m_bKeyFigureTrialRunning, 0);
        EXPECT_EQ(child->m_nBlackChecker, kNoSquare);
    }
}

TEST(MakeBlackMoveOutsideSearch, MarkedReplyTakingTheQueenUnderSaveQueenRook) {
    const struct {
        // A nonzero bound selects flag A and a zero bound flag B, and an unmarked capture sets
        // neither.
        uint16_t bound;
        uint8_t mark;
        uint16_t bits;
    } cases[] = {{0, kCutOffMark, STF_SAVE_QUEEN_ROOK_B},
                 {5, kCutOffMark, STF_SAVE_QUEEN_ROOK_A},
                 {0, 0, 0}};
    for (const auto& c : cases) {
        TestPosition tp("4k3/8/8/8/8/8/3q4/K2Q4", 6);
        tp->m_nSpecialHeuristics = SH_SAVEQUEEN_ROOK;
        tp.m_pContext->m_shSaveQueenRookMarker = c.bound;
        const TChessboard* child = PlayOutside(*tp, Mv("d2", "d1", c.mark));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->m_shStateFlags & (STF_SAVE_QUEEN_ROOK_A | STF_SAVE_QUEEN_ROOK_B), c.bits);
        EXPECT_EQ(child->m_nWhiteChecker, Sq("d1"));
    }
}

TEST(MakeBlackMoveOutsideSearch, NoQuickRefutationAndNoPerPlyResetAfterAMove) {
    // Black's rook takes White's last pawn: the search answers at once that
    // White can no longer mate; here the move is simply made.
    TestPosition tp("4k3/8/8/8/8/7r/7P/K7", 6);
    uint8_t searchResult;
    {
        // Calls the make-move directly because the helper returns a bool and would hide the
        // difference between 1 and 255.
        TChessboard& child = tp.m_pContext->m_aBoardStack[6];
        child = *tp;
        child.m_pParent = &*tp;
        TChessMove take = Mv("h3", "h2");
        searchResult = child.MakeBlackMove(take, false);
    }
    EXPECT_EQ(searchResult, 255);
    // Set after the search's call, so only the outside make-move could have changed it.
    tp.m_pContext->m_aStopPly[5] = 7;
    const TChessboard* child = PlayOutside(*tp, Mv("h3", "h2"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_aPieceCounts[PC_WP], 0);
    EXPECT_FALSE(child->m_shStateFlags & STF_MATERIAL_EXAMINED);
    EXPECT_EQ(tp.m_pContext->m_aStopPly[5], 7);
}

TEST(MakeBlackMoveOutsideSearch, WrongBishopFlagAfterBlacksCapture) {
    // Rxg3 leaves White king, dark bishop and an a-pawn; a8 is light.
    TestPosition tp("4k3/8/8/8/P6K/6N1/3B4/6r1", 6);
    const TChessboard* child = PlayOutside(*tp, Mv("g1", "g3"));
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->m_shStateFlags & STF_WRONG_BISHOP);
    // The search's make-move must set the same flag. It writes into the slot the child pointer
    // refers to, so that child is checked beforehand.
    ASSERT_TRUE(PlaySearch(*tp, Mv("g1", "g3")));
    EXPECT_TRUE(tp.m_pContext->m_aBoardStack[6].m_shStateFlags & STF_WRONG_BISHOP);

    // With a light bishop the a-pawn promotes on its colour.
    TestPosition right("4k3/8/8/8/P6K/6N1/4B3/6r1", 6);
    child = PlayOutside(*right, Mv("g1", "g3"));
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->m_shStateFlags & STF_WRONG_BISHOP);
}

TEST(MakeBlackMoveOutsideSearch, SingleQueenLookPutsTheLiftedMinorPieceBack) {
    TestPosition tp("4k3/8/8/8/8/4p3/3P4/K2Q2N1", 12);
    tp->m_nRootKind = 1;
    const TChessboard* child = PlayOutside(*tp, Mv("e3", "d2"));
    ASSERT_NE(child, nullptr);
    // After the capture White has queen and knight. The knight must be present in the squares and
    // in the count alike, since restoring only one of them would leave the position inconsistent.
    EXPECT_EQ(child->m_aSquares[Sq("g1")], WN);
    EXPECT_EQ(child->m_aPieceCounts[PC_WN], 1);
    EXPECT_FALSE(child->HasSpecialHeuristic(SH_SINGLEQUEENMATE));
    EXPECT_FALSE(child->m_shStateFlags & STF_SINGLE_QUEEN_PATTERN);
}

TEST(MakeBlackMoveOutsideSearch, RefusesMovesThatLeaveTheKingInCheck) {
    TestPosition tp("4k3/4r3/8/8/8/8/8/K3R3", 4); // the rook e7 is pinned
    // Leaving the file opens it for the rook e1, while e7-e2 stays between that rook and the king.
    EXPECT_EQ(PlayOutside(*tp, Mv("e7", "a7")), nullptr);
    EXPECT_NE(PlayOutside(*tp, Mv("e7", "e2")), nullptr);
    // In order: an empty square, a white piece, Black's own king as target, a target no rook can
    // reach, and a promotion by a rook.
    for (const TChessMove& m :
         {Mv("d4", "d5"), Mv("e1", "e2"), Mv("e7", "e8"), Mv("e7", "a1"), Mv("e7", "e6", PK_QUEEN)})
        EXPECT_EQ(PlayOutside(*tp, TChessMove(m)), nullptr) << MoveText(m);
    TChessMove move = Mv("e7", "e2");
    TChessboard orphan = *tp;
    orphan.m_pParent = nullptr;
    EXPECT_FALSE(orphan.MakeBlackMoveOutsideSearch(move));
}

// ---- Black's move of the variant replay ----

namespace {

// The replay's make-move on the child slot; nullptr when refused.
TChessboard* PlayReplay(const TChessboard& from, TChessMove move) {
    TChessboard* child = &from.m_pContext->m_aBoardStack[from.m_shPliesLeft];
    *child = from;
    child->m_pParent = &from;
    const uint8_t made = child->MakeBlackMoveForVariantReplay(move);
    // Unlike the search's make-move, this one has no ending verdict: the result is 0 or 1.
    EXPECT_LE(made, 1);
    return made ? child : nullptr;
}

// The two fields that only the outside make-move's ending step writes.
TChessboard WithoutEndingFlags(TChessboard b) {
    // Works on its own copy, so the child in the stack slot keeps the flags for the checks that
    // read them.
    b.m_shStateFlags &= uint16_t(~STF_WRONG_BISHOP);
    b.m_shSearchFlags &= uint16_t(~SF_PRECALCULATED_DATA);
    return b;
}

} // namespace

TEST(MakeBlackMoveForVariantReplay, SamePositionAsTheOutsideMakeMoveButTheEndingFlags) {
    const struct {
        const char* fen;
        int plies;
        TChessMove move;
        bool made;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/K3R3", 4, Mv("e8", "e8"), true},               // pass
        {"r3k2r/8/8/8/8/8/8/K7", 6, Mv("e8", "g8"), true},               // castling
        {"4k3/8/8/8/8/8/1p6/K7", 6, Mv("b2", "b1", PK_QUEEN), true},     // promotion with check
        {"4k3/8/8/8/P6K/6N1/3B4/6r1", 6, Mv("g1", "g3"), true},          // capture into a wrong-bishop ending
        {"4k3/4r3/8/8/8/8/8/K3R3", 4, Mv("e7", "a7"), false},            // pinned rook
        {"4k3/8/8/8/8/8/3P4/K4q2", 12, Mv("f1", "d1"), true},            // quiet queen move, many plies
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        tp->m_nRootKind = 1;
        TChessMove outsideMove = c.move;
        const TChessboard* outside = PlayOutside(*tp, outsideMove);
        ASSERT_EQ(outside != nullptr, c.made) << c.fen;
        // Copied at once, because the replay below overwrites the slot the outside result points
        // to.
        const TChessboard expected = outside ? WithoutEndingFlags(*outside) : TChessboard{};
        const TChessboard* replay = PlayReplay(*tp, c.move);
        ASSERT_EQ(replay != nullptr, c.made) << c.fen;
        if (!replay) continue;
        // Compared with the parent and not with the outside child: the replay must hand on the
        // inherited value of these two flags.
        EXPECT_EQ(replay->m_shStateFlags & STF_WRONG_BISHOP, tp->m_shStateFlags & STF_WRONG_BISHOP) << c.fen;
        EXPECT_EQ(replay->m_shSearchFlags & SF_PRECALCULATED_DATA, tp->m_shSearchFlags & SF_PRECALCULATED_DATA)
            << c.fen;
        EXPECT_TRUE(SameBoard(WithoutEndingFlags(*replay), expected)) << c.fen << " " << Describe(*replay);
    }
}

TEST(MakeBlackMoveForVariantReplay, LeavesTheWrongBishopAndPrecalculatedDataFlagsAlone) {
    // Rxg3 leaves White king, dark bishop and an a-pawn: the outside make-move
    // sets the wrong-bishop flag, the replay keeps the former value, set or clear.
    for (const bool before : {false, true}) {
        TestPosition tp("4k3/8/8/8/P6K/6N1/3B4/6r1", 10);
        if (before) tp->m_shStateFlags |= STF_WRONG_BISHOP;
        const TChessboard* outside = PlayOutside(*tp, Mv("g1", "g3"));
        ASSERT_NE(outside, nullptr);
        EXPECT_TRUE(outside->m_shStateFlags & STF_WRONG_BISHOP);
        const TChessboard* replay = PlayReplay(*tp, Mv("g1", "g3"));
        ASSERT_NE(replay, nullptr);
        EXPECT_EQ((replay->m_shStateFlags & STF_WRONG_BISHOP) != 0, before);
    }
    // The precalculated-data flag outside the single-queen setting: untouched, set or clear.
    for (const bool before : {false, true}) {
        TestPosition tp("4k3/8/8/8/P6K/6N1/3B4/6r1", 9 + 1);
        if (before) tp->m_shSearchFlags |= SF_PRECALCULATED_DATA;
        else tp->m_shSearchFlags &= uint16_t(~SF_PRECALCULATED_DATA);
        const TChessboard* made = PlayReplay(*tp, Mv("g1", "g3"));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ((made->m_shSearchFlags & SF_PRECALCULATED_DATA) != 0, before);
    }
}

} // namespace

// Black's en passant is a capture for the single-queen section: taking
// White's last pawn that way leaves king and queen, and the pattern is looked
// for (the look writes the context's pattern kind).
TEST(MakeBlackMoveForVariantReplay, EnPassantOpensTheSingleQueenLook) {
    const struct {
        const char* why;
        TChessMove move;
        bool looked;
    } cases[] = {
        {"en passant takes the last pawn", Mv("d4", "e3"), true},
        {"a quiet pawn push takes nothing", Mv("d4", "d3"), false},
    };
    for (const auto& c : cases) {
        // Taking e4 leaves White with king and queen, while after d4-d3 the pawn is still there,
        // so the two moves differ in exactly the condition that starts the look.
        TestPosition tp("7k/8/8/8/3pP3/8/8/K2Q4", 12);
        tp.SetLastMove("e2", "e4");
        tp->m_nRootKind = 1;
        tp.m_pContext->m_nSingleQueenMateKind = 7; // no kind the look writes
        const TChessboard* replay = PlayReplay(*tp, c.move);
        ASSERT_NE(replay, nullptr) << c.why;
        EXPECT_EQ(tp.m_pContext->m_nSingleQueenMateKind != 7, c.looked) << c.why;
    }
}
