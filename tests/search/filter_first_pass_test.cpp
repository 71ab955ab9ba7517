// The first pass of the node move filter: its fixed bytes (refused,
// repetition, stalemate, the key figure at and below the root), the score
// byte, the sort with refused moves last, the head rules and the cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "heuristics/special_heuristics.h"
#include "search/filter_first_pass.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::MoveText;
using testing_support::SearchRoot;

namespace {

TChessMove Scored(const char* from, const char* to, uint8_t score) {
    TChessMove m = Mv(from, to);
    m.m_nScore = int8_t(score);
    return m;
}

uint8_t Byte(const TChessMove& m) { return uint8_t(m.m_nScore); }

// A root of `plies` plies with no cut-off test in the per-move analysis.
struct PassRoot : SearchRoot {
    PassRoot(const std::string& fen, int plies) : SearchRoot(fen, plies) { m_board.m_nRootKind = 2; }
};

struct PassRun {
    std::vector<TChessMove> moves;
    TNodeFilterFrame f;
    uint8_t marked = 0;
    int result = 0;
    bool toMainPass = false;

    PassRun(TChessboard& node, std::vector<TChessMove> list) : moves(std::move(list)) {
        f.nMoves = uint8_t(moves.size());
        f.pMoves = moves.data();
        f.pMarkedCount = &marked;
        result = RunFilterFirstPass(node, f, toMainPass);
    }
    const TChessMove* Find(const char* from, const char* to) const {
        for (const TChessMove& m : moves)
            if (IsSameMove(m, Mv(from, to))) return &m;
        return nullptr;
    }
    int IndexOf(const char* from, const char* to) const { return int(Find(from, to) - moves.data()); }
};

} // namespace

TEST(FilterFirstPass, ScoreByteConversions) {
    struct Case {
        int16_t s;
        uint8_t offset;
        bool ranks;
        uint8_t rank;
        uint8_t byte;
    };
    const Case cases[] = {
        {-200, 0, false, 255, 56},  // a negative score keeps its low byte
        {200, 0, false, 255, 200},
        {300, 0, false, 255, 253},  // clamped below the fixed bytes
        {10, 3, false, 255, 13},    // the indication offset is added
        {-1, 0, false, 255, 255},   // two's complement, like a refused byte
        {-2, 0, false, 255, 254},
        {200, 0, true, 0xFF, 200},  // no rank for the move
        {200, 0, true, 5, 200},     // (5 + 1) >> 2 = 1
        {200, 0, true, 0, 0},       // ranks 0 to 2 give 0
        {200, 0, true, 7, 253},     // 400 clamped
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstPassScoreByte(c.s, c.offset, c.ranks, c.rank), c.byte) << c.s << " rank " << int(c.rank);
}

TEST(FilterFirstPass, RefusedMovesGoLastAndAWrappedByteStaysSearchable) {
    // The second move scored 255 by a wrapped score, not refused; the fourth
    // was refused. The result keeps three moves, the wrapped one among them.
    testing_support::TestPosition pos("4k3/8/8/8/8/8/8/R3K3", 5);
    std::vector<TChessMove> moves = {Scored("a1", "a2", 9), Scored("a1", "a3", 255), Scored("a1", "a4", 0),
                                     Scored("a1", "a5", 255)};
    TNodeFilterFrame f;
    f.nMoves = 4;
    f.pMoves = moves.data();
    f.aRefusedMove[3] = true;
    bool toMain = true;
    EXPECT_EQ(FinishFirstPass(*pos, f, toMain), 3);
    EXPECT_FALSE(toMain);
    EXPECT_EQ(f.nRefusedMoves, 1);
    EXPECT_EQ(MoveText(moves[0]), "a1a4");
    EXPECT_EQ(MoveText(moves[1]), "a1a2");
    EXPECT_EQ(MoveText(moves[2]), "a1a3");
    EXPECT_EQ(MoveText(moves[3]), "a1a5");
    EXPECT_TRUE(f.aRefusedMove[3]);
    EXPECT_FALSE(f.aRefusedMove[2]);
}

TEST(FilterFirstPass, IndicationDecrementLowersEveryByteAndKeepsRefusedMovesLast) {
    testing_support::TestPosition pos("4k3/8/8/8/8/8/8/R3K3", 5);
    std::vector<TChessMove> moves = {Scored("a1", "a2", 1), Scored("a1", "a3", 255), Scored("a1", "a4", 5),
                                     Scored("a1", "a5", 0)};
    TNodeFilterFrame f;
    f.nMoves = 4;
    f.pMoves = moves.data();
    f.nIndicationOffset = 1;
    f.aRefusedMove[1] = true;
    bool toMain = false;
    EXPECT_EQ(FinishFirstPass(*pos, f, toMain), 3);
    EXPECT_EQ(MoveText(moves[0]), "a1a2");
    EXPECT_EQ(Byte(moves[0]), 0);
    EXPECT_EQ(Byte(moves[1]), 4);
    // A byte of 0 wraps like any negative score: last of the kept moves.
    EXPECT_EQ(MoveText(moves[2]), "a1a5");
    EXPECT_EQ(Byte(moves[2]), 255);
    EXPECT_EQ(MoveText(moves[3]), "a1a3");
    EXPECT_EQ(Byte(moves[3]), 254); // refused, still last
    // A decided indication leaves the bytes alone.
    std::vector<TChessMove> decided = {Scored("a1", "a2", 1), Scored("a1", "a5", 0)};
    TNodeFilterFrame g;
    g.nMoves = 2;
    g.pMoves = decided.data();
    g.nIndicationOffset = 1;
    g.bIndicationDecided = true;
    EXPECT_EQ(FinishFirstPass(*pos, g, toMain), 2);
    EXPECT_EQ(MoveText(decided[0]), "a1a5");
    EXPECT_EQ(Byte(decided[0]), 0);
}

TEST(FilterFirstPass, KeptMoveWithWrappedScoreStaysAheadOfRefusedMoves) {
    // A kept move whose negative score was stored as 255 shares its byte with
    // a refused move; the kept count must still cover the kept moves.
    testing_support::TestPosition pos("4k3/8/8/8/8/8/8/R3K3", 5);
    std::vector<TChessMove> moves = {Scored("a1", "a3", 255), Scored("a1", "a2", 255), Scored("a1", "a4", 3)};
    TNodeFilterFrame f;
    f.nMoves = 3;
    f.pMoves = moves.data();
    f.aRefusedMove[0] = true;
    bool toMain = false;
    EXPECT_EQ(FinishFirstPass(*pos, f, toMain), 2);
    EXPECT_EQ(MoveText(moves[0]), "a1a4");
    EXPECT_EQ(MoveText(moves[1]), "a1a2");
    EXPECT_EQ(MoveText(moves[2]), "a1a3");
    EXPECT_TRUE(f.aRefusedMove[2]);
}

TEST(FilterFirstPass, QueenPairWithTwoMovesReadsNoThirdEntry) {
    // Two equal queen moves from one square next to a king near the edge;
    // the list holds exactly these two (a third read would leave the array).
    testing_support::TestPosition pos("6k1/8/8/5Q2/8/8/8/B3K3", 5);
    pos->m_nSpecialHeuristics = SH_FINDFORCEDMATE;
    auto moves = std::make_unique<TChessMove[]>(2);
    moves[0] = Scored("f5", "f7", 7);
    moves[1] = Scored("f5", "g6", 7);
    TNodeFilterFrame f;
    f.nMoves = 2;
    f.pMoves = moves.get();
    bool toMain = false;
    EXPECT_EQ(FinishFirstPass(*pos, f, toMain), 2);
    // With a refused third entry scoring no higher the filter returns at once.
    std::vector<TChessMove> three = {Scored("f5", "f7", 7), Scored("f5", "g6", 7), Scored("a1", "b2", 7)};
    TNodeFilterFrame g;
    g.nMoves = 3;
    g.pMoves = three.data();
    g.aRefusedMove[2] = true;
    EXPECT_EQ(FinishFirstPass(*pos, g, toMain), 2);
}

TEST(FilterFirstPass, LongTieAtTheHeadIsOrderedByStrongOfficerReplies) {
    // Black's knight on b8 has a6, c6 and d7, none guarded by White; the
    // rook on a1 or c1 watches one of them, Rxb8 leaves none. Six tied
    // leading moves get the number of safe knight replies as their byte.
    const char* fen = "1n6/8/8/4k3/8/8/8/1R5K";
    const std::vector<std::pair<const char*, const char*>> moves = {{"h1", "g1"}, {"h1", "h2"}, {"h1", "g2"},
                                                                     {"b1", "a1"}, {"b1", "c1"}, {"b1", "b8"}};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> order;
        std::vector<uint8_t> after;
    };
    const Case cases[] = {
        {"six tied", {10, 10, 10, 10, 10, 10},
         {"b1b8", "b1a1", "b1c1", "h1g1", "h1h2", "h1g2"}, {0, 2, 2, 3, 3, 3}},
        {"five tied", {10, 10, 12, 10, 10, 10},
         {"h1g1", "h1h2", "b1a1", "b1c1", "b1b8", "h1g2"}, {10, 10, 10, 10, 10, 12}},
        {"six tied on a low byte", {4, 4, 4, 4, 4, 4},
         {"h1g1", "h1h2", "h1g2", "b1a1", "b1c1", "b1b8"}, {4, 4, 4, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TestPosition pos(fen, 9);
        pos->m_nRootKind = 2; // no cut-off test in the per-move analysis
        std::vector<TChessMove> list;
        for (size_t i = 0; i < moves.size(); ++i) list.push_back(Scored(moves[i].first, moves[i].second, c.bytes[i]));
        TNodeFilterFrame f;
        f.nMoves = uint8_t(list.size());
        f.pMoves = list.data();
        bool toMain = false;
        EXPECT_EQ(FinishFirstPass(*pos, f, toMain), 6);
        std::vector<std::string> order;
        std::vector<uint8_t> after;
        for (const TChessMove& m : list) {
            order.push_back(MoveText(m));
            after.push_back(Byte(m));
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(after, c.after);
    }
}

TEST(FilterFirstPass, RememberedMateMovesToTheHead) {
    testing_support::TestPosition pos("4k3/8/8/8/8/8/8/R3K3", 5);
    std::vector<TChessMove> moves = {Scored("a1", "a2", 0), Scored("a1", "a3", 0), Scored("a1", "a8", 0),
                                     Scored("e1", "d1", 3)};
    TNodeFilterFrame f;
    f.nMoves = 4;
    f.pMoves = moves.data();
    f.bRememberedMove = true;
    f.rememberedMove = Mv("a1", "a8");
    bool toMain = false;
    EXPECT_EQ(FinishFirstPass(*pos, f, toMain), 4);
    EXPECT_EQ(MoveText(moves[0]), "a1a8");
}

TEST(FilterFirstPass, MateFirstStalemateAndIllegalMovesGetTheirFixedBytes) {
    // Qb7 mates, Qb6 stalemates, Kd6 walks into nothing, Kb7 is illegal.
    const char* fen = "k7/8/2K5/8/8/8/8/1Q6";
    PassRoot root(fen, 7);
    PassRun run(*root, {Mv("b1", "b6"), Mv("c6", "b7"), Mv("c6", "d6"), Mv("b1", "b7")});
    EXPECT_EQ(run.result, 3);
    EXPECT_EQ(MoveText(run.moves[0]), "b1b7");
    EXPECT_EQ(Byte(run.moves[0]), 0);
    EXPECT_NE(run.moves[0].m_nPromotion & 0x80, 0); // marked
    // Kd6 leaves Black one reply and is marked too; the stalemate is not.
    EXPECT_EQ(run.marked, 2);
    EXPECT_EQ(run.Find("b1", "b6")->m_nPromotion & 0x80, 0);
    const auto keys = brute_force::FindKeys(fen, 1);
    EXPECT_NE(std::find(keys.begin(), keys.end(), "b1b7"), keys.end());
    EXPECT_EQ(Byte(*run.Find("b1", "b6")), 254);
    EXPECT_EQ(run.IndexOf("c6", "b7"), 3); // refused, last
    EXPECT_EQ(Byte(run.moves[3]), 255);
    EXPECT_EQ(run.f.nRefusedMoves, 1);
    EXPECT_LT(run.IndexOf("c6", "d6"), run.IndexOf("b1", "b6"));
    EXPECT_EQ(root.m_pContext->m_bFirstPassChosen, 1);
}

namespace {

// The knight shuffle Ng1-f3 Kh8-g8 Nf3-g1 Kg8-h8 from the root.
struct KnightShuffle : PassRoot {
    TChessboard* m_aLine[5];
    KnightShuffle() : PassRoot("7k/8/8/8/8/8/8/K5N1", 9) {
        m_aLine[0] = &m_board;
        const TChessMove moves[] = {Mv("g1", "f3"), Mv("h8", "g8"), Mv("f3", "g1"), Mv("g8", "h8")};
        for (int i = 0; i < 4; ++i) {
            m_aLine[i + 1] = Play(*m_aLine[i], moves[i]);
            if (!m_aLine[i + 1]) throw std::runtime_error("line move refused");
            m_aLine[i + 1]->m_nRootKind = 2;
        }
    }
};

} // namespace

TEST(FilterFirstPass, KnightShuffleRepeatsAndScores254) {
    KnightShuffle line;
    TChessboard& node = *line.m_aLine[4];
    PassRun run(node, {Mv("g1", "f3"), Mv("g1", "e2"), Mv("a1", "b2")});
    EXPECT_EQ(run.result, 3); // a repetition stays searchable
    EXPECT_EQ(run.f.bTestRepetitions, 1);
    EXPECT_EQ(Byte(*run.Find("g1", "f3")), 254);
    EXPECT_EQ(MoveText(run.moves[2]), "g1f3");
    EXPECT_LT(Byte(*run.Find("g1", "e2")), 254);
}

TEST(FilterFirstPass, KeyFigureLeavingItsLineIsRefusedBelowTheRootOnly) {
    // The rook on a8 is the key figure on the black king's rank (the bishop
    // on d8 blocks the check); Ra2 leaves the line, Rb8 stays on it.
    struct Case {
        bool root;
        int result;
        uint8_t leaveByte;
    };
    for (const Case c : {Case{true, 3, 127}, Case{false, 2, 255}}) {
        PassRoot pos("R2B3k/8/8/8/8/2K5/8/8", 7);
        if (!c.root) pos->m_shPliesAtRoot = 9;
        pos.m_pContext->m_bKeyWhiteFigureIsRook = 1;
        std::vector<TChessMove> moves = {Mv("a8", "a2"), Mv("a8", "b8"), Mv("c3", "c4")};
        TNodeFilterFrame f;
        f.nKeyFigureSquare = testing_support::Sq("a8");
        f.nMoves = 3;
        f.pMoves = moves.data();
        uint8_t marked = 0;
        f.pMarkedCount = &marked;
        bool toMain = false;
        const int result = RunFilterFirstPass(*pos, f, toMain);
        EXPECT_EQ(result, c.result) << c.root;
        const auto leave = std::find_if(moves.begin(), moves.end(), [](const TChessMove& m) { return IsSameMove(m, Mv("a8", "a2")); });
        ASSERT_NE(leave, moves.end());
        EXPECT_EQ(Byte(*leave), c.leaveByte) << c.root;
        if (!c.root) {
            EXPECT_EQ(leave - moves.begin(), 2);
        }
        EXPECT_EQ(f.nRefusedMoves, c.root ? 0 : 1);
    }
}

TEST(FilterFirstPass, NodeValuesOfPawnsAndPromotion) {
    struct Case {
        const char* fen;
        int8_t lowestSquare;
        uint8_t lowestRank;
        uint8_t promoting;
        const char* marked = nullptr;
    };
    const Case cases[] = {
        {"7k/8/8/8/8/8/8/K7", -1, 8, 255},
        // b7 is stopped by the knight, g7 promotes safely.
        {"1n6/1P4P1/8/8/3p4/8/8/K6k", 27, 3, 54},
        // A pawn the set-up marked as blocked is the lowest all the same.
        {"7k/8/8/8/3p4/8/8/K7", 27, 3, 255, "d4"},
    };
    for (const Case& c : cases) {
        testing_support::TestPosition pos(c.fen, 7);
        if (c.marked) pos->m_aSquares[testing_support::Sq(c.marked)] |= MARK;
        TNodeFilterFrame f;
        ComputeFirstPassNodeValuesA(*pos, f);
        EXPECT_EQ(f.nLowestBlackPawnSquare, c.lowestSquare) << c.fen;
        EXPECT_EQ(f.nLowestBlackPawnRank, c.lowestRank) << c.fen;
        EXPECT_EQ(f.nPromotingPawnSquare, c.promoting) << c.fen;
    }
}

// White's last move carries the recapture mark: Black taking the arriving
// piece is noted, a reply elsewhere or an unmarked move is not.
TEST(FilterFirstPass, BlackRecaptureOfTheMarkedArrival) {
    const struct {
        bool marked;
        const char* replyTo;
        bool expected;
    } cases[] = {{true, "d4", true}, {true, "e4", false}, {false, "d4", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.marked << " " << c.replyTo);
        testing_support::TestPosition pos("7k/8/8/4p3/8/8/8/K2R4", 15);
        TChessboard* child = pos.Play(*pos, testing_support::Mv("d1", "d4"));
        ASSERT_NE(child, nullptr);
        if (c.marked) child->m_move.m_nPromotion |= 0x40;
        TChessboard* node = pos.Play(*child, testing_support::Mv("e5", c.replyTo));
        ASSERT_NE(node, nullptr);
        TNodeFilterFrame f;
        ComputeFirstPassNodeValuesA(*node, f);
        EXPECT_EQ(f.bBlackRecapturedLastWhiteMove, c.expected);
    }
}

namespace {

// Every legal white move of the position, in square order.
std::vector<TChessMove> LegalWhiteMoves(TChessboard& b) {
    TChessMove buf[kMaxMoves];
    uint8_t n = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (IsWhitePiece(b.m_aSquares[s])) n = uint8_t(n + b.GenerateWhitePieceMoves(s, buf + n));
    n = b.RemoveIllegalWhiteMoves(buf, n);
    return std::vector<TChessMove>(buf, buf + n);
}

} // namespace

TEST(FilterFirstPass, WholePassCapsTheKeptMovesUnderSkipWorst) {
    // The opening army has over 25 legal moves; the pinned bishop's
    // move off the file is refused and not counted.
    for (const bool skip : {true, false}) {
        PassRoot root("k3r3/8/8/8/3P4/8/PPP1BPPP/RNBQK1NR", 5);
        if (skip) root->m_nSpecialHeuristics = SH_SKIPWORSTWHITEMOVES;
        std::vector<TChessMove> list = LegalWhiteMoves(*root);
        const int n = int(list.size());
        ASSERT_GE(n, 26);
        list.push_back(Mv("e2", "d3")); // the pinned bishop leaves the file
        PassRun run(*root, list);
        EXPECT_EQ(run.f.nRefusedMoves, 1);
        EXPECT_EQ(run.result, skip ? std::max(25, 4 * n / 5) : n) << n;
        EXPECT_EQ(MoveText(run.moves.back()), "e2d3");
    }
}

TEST(FilterFirstPass, BlackCaptureTest) {
    struct Case {
        const char* fen;
        const char* square;
        bool takes;
        const char* lastFrom = nullptr; // the last move, for en passant
        const char* lastTo = nullptr;
        const char* marked = nullptr; // a black pawn the set-up marked as blocked
    };
    const Case cases[] = {
        {"8/8/8/8/8/5k2/4N3/K7", "e2", true},          // the king takes an undefended knight
        {"8/8/8/8/8/5k2/4N3/K3R3", "e2", false},       // the rook defends it
        {"7k/8/8/8/8/8/2N5/K2b4", "c2", true},         // the bishop takes
        {"7k/8/3N4/4b3/8/8/1Q6/K7", "d6", false},      // the bishop is pinned
        {"5b1k/6N1/5P2/8/8/8/R7/K7", "g7", true},      // the bishop takes, no check
        {"5b1k/6N1/5P2/8/8/8/8/K6R", "g7", false},     // in check: only the king, and g7 is covered
        {"7k/6N1/8/8/8/8/8/K6R", "g7", true},          // in check: the king takes
        {"7k/8/8/8/3Pp3/8/8/K7", "d4", true, "d2", "d4"}, // en passant
        {"7k/8/8/8/3Pp3/8/8/K7", "d4", false, "d3", "d4"}, // no double step: no en passant
        {"7k/8/8/8/3Pp3/8/8/K7", "d4", true, "d2", "d4", "e4"}, // a blocked pawn still takes sideways
    };
    for (const Case& c : cases) {
        testing_support::TestPosition pos(c.fen, 6);
        if (c.lastFrom) pos.SetLastMove(c.lastFrom, c.lastTo);
        if (c.marked) pos->m_aSquares[testing_support::Sq(c.marked)] |= MARK;
        const uint8_t sq = testing_support::Sq(c.square);
        EXPECT_EQ(pos->CanBlackTakeOnSquare(int8_t(FileOf(sq)), int8_t(RankOf(sq))), c.takes) << c.fen;
    }
}

TEST(FilterFirstPass, BaseScoreFromTheAnalysisRecord) {
    // One rook against two black officers; the record's counts set by hand.
    struct Case {
        const char* name;
        int16_t r;
        uint8_t officerCaptureReplies;
        uint8_t pawnReplies;
        uint16_t searchFlags;
        bool promotion;
        int16_t score;
        int16_t survivor;
    };
    const Case cases[] = {
        {"one survivor, officer captures", 1, 3, 0, 0, false, 12, 3},
        {"the same, under 0x4000: 4 s", 1, 3, 0, 0x4000, false, 12, 3},
        {"a promotion counts 2", 1, 3, 0, 0, true, 8, 2},
        {"bit 0x20 leaves s = 1", 1, 3, 0, 0x20, false, 4, 1},
        {"pawn replies make b negative", 1, 0, 3, 0, false, -5, -2},
        {"two survivors", 2, 0, 0, 0, false, 8, 2},
    };
    for (const Case& c : cases) {
        PassRoot root("1b4nk/8/8/8/8/8/6R1/K7", 7);
        root->m_shSearchFlags = c.searchFlags;
        TChessboard child = *root;
        child.m_nBlackChecker = 0xFF;
        if (c.promotion) child.m_move = TChessMove{52, 60, PK_QUEEN, 0};
        TChessMove move = Mv("g2", "g3");
        TNodeFilterFrame f;
        f.nWhiteOfficers = 1;
        f.nBlackOfficers = 2;
        f.nLiftedKingFlights = 2; // the light formula
        f.nWhiteMaterial = 5;
        f.nBlackMaterial = 6;
        uint8_t marked = 0;
        f.pMarkedCount = &marked;
        TFirstPassMove m;
        m.pMove = &move;
        m.nPiece = WR;
        m.r = c.r;
        m.record.Prepare(move);
        m.record.m_pChild = &child;
        m.record.m_nReplies = uint8_t(c.r);
        m.record.m_nOfficerCaptureReplies = c.officerCaptureReplies;
        m.record.m_nPawnReplies = c.pawnReplies;
        EXPECT_EQ(ScoreFirstPassBase(*root, f, m), FPS_GO_ON) << c.name;
        EXPECT_EQ(m.nAnalysisScore, c.score) << c.name;
        EXPECT_EQ(m.nSurvivorTerm, c.survivor) << c.name;
        EXPECT_EQ(marked, c.r <= 1 ? 1 : 0) << c.name;
    }
}

TEST(FilterFirstPass, BaseScoreTermsOfPromotionRacesRepliesAndHeavyMoves) {
    // One rook against two black officers; r survivors and the record's
    // counts as set. The light formula unless a case makes the move heavy.
    using TSet = void (*)(TNodeFilterFrame&, TFirstPassMove&);
    struct Case {
        const char* name;
        const char* fen;
        int16_t r;
        TSet set;
        int16_t score;
        int16_t survivor;
    };
    const char* const base = "1b4nk/8/8/8/8/8/6R1/K7";
    const char* const fiveOfficers = "1b4nk/8/8/8/8/8/6R1/KNNBB3";
    const char* const twoOfficers = "1b4nk/8/8/8/8/8/6R1/KB6";
    const auto none = [](TNodeFilterFrame&, TFirstPassMove&) {};
    const Case cases[] = {
        {"two survivors, light", base, 2, none, 8, 2},
        {"promoting pawn taken, White's lone officer: s x 16", base, 2,
         [](TNodeFilterFrame& f, TFirstPassMove& m) {
             f.nPromotingPawnSquare = 48;
             m.record.m_bPromotingPawnTaken = 1;
         },
         (32 - 4) + 16, 32},
        {"promoting pawn stopped, White's lone officer: s x 6", base, 2,
         [](TNodeFilterFrame& f, TFirstPassMove& m) {
             f.nPromotingPawnSquare = 48;
             m.record.m_bPromotingPawnStopped = 1;
         },
         (12 - 4) + 16, 12},
        {"promoting pawn taken, two white officers: s x 4", twoOfficers, 2,
         [](TNodeFilterFrame& f, TFirstPassMove& m) {
             f.nPromotingPawnSquare = 48;
             m.record.m_bPromotingPawnTaken = 1;
         },
         (8 - 4) + 16, 8},
        {"promoting pawn stopped, two white officers: s x 2", twoOfficers, 2,
         [](TNodeFilterFrame& f, TFirstPassMove& m) {
             f.nPromotingPawnSquare = 48;
             m.record.m_bPromotingPawnStopped = 1;
         },
         16, 4},
        {"a sweeping-rook target lowers s", base, 2,
         [](TNodeFilterFrame&, TFirstPassMove& m) { m.record.m_nSweepingRookTargets = 1; }, 4, 1},
        // b = 2 + 1 - 2; pawn replies (2 - 1 + 3) / 4 = 1.
        {"promotion replies, one of them safe", base, 2,
         [](TNodeFilterFrame&, TFirstPassMove& m) {
             m.record.m_nPromotionReplies = 2;
             m.record.m_nSafePromotionReplies = 1;
         },
         4 + 1, 1},
        // Not a lone rook officer: the survivors beyond the king replies become pawn replies.
        {"survivors beyond the king replies count as pawn replies", base, 2,
         [](TNodeFilterFrame& f, TFirstPassMove&) { f.nWhiteOfficers = 2; }, 2, 0},
        {"... as many as exceed the king replies", base, 2,
         [](TNodeFilterFrame& f, TFirstPassMove& m) {
             f.nWhiteOfficers = 2;
             m.record.m_nKingReplies = 1;
         },
         4 + 1, 1},
        {"... at most 3 pawn replies", base, 4,
         [](TNodeFilterFrame& f, TFirstPassMove& m) {
             f.nWhiteOfficers = 2;
             m.record.m_nPawnReplies = 2;
         },
         3, 0},
        {"five survivors, light", base, 5, none, 1 + 16, 5},
        {"heavy: king-zone pressure 8", base, 5,
         [](TNodeFilterFrame& f, TFirstPassMove&) { f.nKingZonePressure = 8; }, 20, 5},
        {"light: king-zone pressure 7", base, 5,
         [](TNodeFilterFrame& f, TFirstPassMove&) { f.nKingZonePressure = 7; }, 1 + 16, 5},
        {"heavy: no flight with the king lifted", base, 5,
         [](TNodeFilterFrame& f, TFirstPassMove&) { f.nLiftedKingFlights = 0; }, 20, 5},
        {"heavy: a checking capture", base, 5,
         [](TNodeFilterFrame&, TFirstPassMove& m) {
             m.nCaptured = BN;
             m.record.m_bGivesCheck = 1;
         },
         20, 5},
        {"heavy: twice Black's material with five officers", fiveOfficers, 5,
         [](TNodeFilterFrame& f, TFirstPassMove&) { f.nWhiteMaterial = 11; }, 20, 5},
        {"light: one short of twice Black's material", fiveOfficers, 5,
         [](TNodeFilterFrame& f, TFirstPassMove&) { f.nWhiteMaterial = 10; }, 1 + 16, 5},
        {"heavy: guarded pawn and edge replies", base, 5,
         [](TNodeFilterFrame& f, TFirstPassMove& m) {
             f.nKingZonePressure = 8;
             m.record.m_nGuardedPawnReplies = 1;
             m.record.m_nKingToEdgeReplies = 1;
         },
         4 * 6 - 1, 5},
        {"light: guarded pawn and edge replies", base, 5,
         [](TNodeFilterFrame&, TFirstPassMove& m) {
             m.record.m_nGuardedPawnReplies = 1;
             m.record.m_nKingToEdgeReplies = 1;
         },
         (5 - 4) + 16 + 3, 5},
        // The rook on h1 checks the king on a1: an interposition counts one survivor more.
        {"an interposition against a check", "1b4nk/8/8/8/8/8/6R1/K6r", 2, none, 12, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PassRoot root(c.fen, 7);
        TChessboard child = *root;
        child.m_nBlackChecker = 0xFF;
        TChessMove move = Mv("g2", "g1");
        TNodeFilterFrame f;
        f.nWhiteOfficers = 1;
        f.nBlackOfficers = 2;
        f.nLiftedKingFlights = 2;
        f.nWhiteMaterial = 5;
        f.nBlackMaterial = 6;
        TFirstPassMove m;
        m.pMove = &move;
        m.nPiece = WR;
        m.r = c.r;
        m.record.Prepare(move);
        m.record.m_pChild = &child;
        m.record.m_nReplies = uint8_t(c.r);
        c.set(f, m);
        EXPECT_EQ(ScoreFirstPassBase(*root, f, m), FPS_GO_ON);
        EXPECT_EQ(m.nAnalysisScore, c.score);
        EXPECT_EQ(m.nSurvivorTerm, c.survivor);
    }
}

TEST(FilterFirstPass, LoneQueenCaptureWritesItsScoreAsTheByte) {
    // The capture is decided at once: the byte is min(s, 1), or min(s, 2) for
    // a pawn; a negative s keeps its low byte and so sorts last, not first.
    struct Case {
        const char* name;
        const char* to;
        int16_t s;
        uint8_t byte;
        bool markedPawn = false;
    };
    const Case cases[] = {
        {"knight taken, high score", "b2", 9, 1},
        {"pawn taken, high score", "a2", 9, 2},
        {"pawn marked as blocked taken", "a2", 9, 2, true},
        {"score already below", "b2", 0, 0},
        {"negative score", "b2", -1, 255},
        {"more negative score", "a2", -3, 253},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PassRoot root("k7/8/8/8/8/8/pn6/Q5K1", 7);
        root->m_nSpecialHeuristics = SH_SAVEQUEEN_ROOK;
        if (c.markedPawn) root->m_aSquares[testing_support::Sq("a2")] |= MARK;
        TChessMove move = Mv("a1", c.to);
        TChessboard child = *root;
        child.m_nBlackChecker = 0xFF;
        TNodeFilterFrame f;
        f.nLoneQueenMode = 1;
        TFirstPassMove m;
        m.pMove = &move;
        m.nPiece = WQ;
        m.nCaptured = root->m_aSquares[move.m_nTo];
        m.nAnalysisScore = c.s;
        m.record.Prepare(move);
        m.record.m_pChild = &child;
        EXPECT_EQ(ScoreFirstPassPieceTerms(*root, f, m), FPS_DECIDED);
        EXPECT_EQ(Byte(move), c.byte);
    }
}

TEST(FilterFirstPass, PieceLineAndMaterialTermsOfAQuietMove) {
    // A quiet move of a lone rook (or knight) from a base score of 10; each
    // case switches on one term by its input.
    using TSet = void (*)(TChessboard&, TNodeFilterFrame&, TFirstPassMove&);
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        TSet set;
        int16_t score;
    };
    const char* const rook = "7k/8/8/8/8/8/8/R5K1";
    const Case cases[] = {
        {"no term", rook, "a1", "a4", [](TChessboard&, TNodeFilterFrame&, TFirstPassMove&) {}, 10},
        {"a survivor term adds 8", rook, "a1", "a4",
         [](TChessboard&, TNodeFilterFrame&, TFirstPassMove& m) { m.nSurvivorTerm = 1; }, 18},
        {"... not when no reply leaves the king a flight", rook, "a1", "a4",
         [](TChessboard&, TNodeFilterFrame&, TFirstPassMove& m) {
             m.nSurvivorTerm = 1;
             m.bNoKingFlightsAfterReplies = true;
         },
         10},
        {"the key figure unattacked", rook, "a1", "a4",
         [](TChessboard&, TNodeFilterFrame& f, TFirstPassMove&) { f.nKeyFigureSquare = 0; }, 14},
        {"... 18 more when the analysis counted captures of it", rook, "a1", "a4",
         [](TChessboard&, TNodeFilterFrame& f, TFirstPassMove& m) {
             f.nKeyFigureSquare = 0;
             m.record.m_nCapturesOfMovedPiece = 1;
         },
         32},
        {"the key figure attacked and nobody takes it", rook, "a1", "a4",
         [](TChessboard&, TNodeFilterFrame& f, TFirstPassMove&) {
             f.nKeyFigureSquare = 0;
             f.bKeyFigureAttacked = true;
         },
         6},
        {"one-colour play: a quiet move other than the king's", rook, "a1", "a4",
         [](TChessboard& n, TNodeFilterFrame&, TFirstPassMove&) { n.m_nMoveRestriction = 1; }, 20},
        {"a knight check from the board's edge", "7k/8/8/8/8/8/8/1N4K1", "b1", "a3",
         [](TChessboard&, TNodeFilterFrame&, TFirstPassMove& m) { m.record.m_bGivesCheck = 1; }, 11},
        {"the key-square move", rook, "a1", "a4",
         [](TChessboard&, TNodeFilterFrame& f, TFirstPassMove&) {
             f.bKeySquareRookPlay = 1;
             f.nKeySquareMoveDepth = 1;
             f.keySquareMove = Mv("a1", "a4");
         },
         1},
        {"an undefended arrival answered by another piece", rook, "a1", "a4",
         [](TChessboard&, TNodeFilterFrame& f, TFirstPassMove&) { f.bUndefendedBlackArrival = true; }, 11},
        {"two white pieces pinned by the move", rook, "a1", "a4",
         [](TChessboard&, TNodeFilterFrame& f, TFirstPassMove& m) {
             f.nUnpinnedWhitePieces = 3;
             m.record.m_nUnpinnedWhitePieces = 1;
         },
         8},
        {"a queen check that settles", rook, "a1", "a4",
         [](TChessboard&, TNodeFilterFrame&, TFirstPassMove& m) { m.bQueenCheckSettles = true; }, 9},
        {"the only reply unblocks", rook, "a1", "a4",
         [](TChessboard&, TNodeFilterFrame&, TFirstPassMove& m) { m.record.m_bOnlyReplyUnblocks = 1; }, 40},
        // The diagonal b2-h8: c3-g7 and, once the rook has left, a1 are free (6).
        {"onto the main-diagonal square", "7k/8/8/8/8/8/8/R5K1", "a1", "b1",
         [](TChessboard&, TNodeFilterFrame& f, TFirstPassMove&) { f.nDiagonalPieceSquare = int8_t(testing_support::Sq("b1")); }, 5},
        {"the diagonal gains free squares", rook, "a1", "a4",
         [](TChessboard&, TNodeFilterFrame& f, TFirstPassMove&) {
             f.nDiagonalPieceSquare = int8_t(testing_support::Sq("b2"));
             f.nDiagonalFreeSquares = 4;
         },
         244 + 2},
        {"the diagonal loses free squares", rook, "a1", "a4",
         [](TChessboard&, TNodeFilterFrame& f, TFirstPassMove&) {
             f.nDiagonalPieceSquare = int8_t(testing_support::Sq("b2"));
             f.nDiagonalFreeSquares = 9;
         },
         6},
        {"the diagonal unchanged, a rook beside it away from the king", rook, "a1", "a4",
         [](TChessboard&, TNodeFilterFrame& f, TFirstPassMove&) {
             f.nDiagonalPieceSquare = int8_t(testing_support::Sq("b2"));
             f.nDiagonalFreeSquares = 6;
         },
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PassRoot root(c.fen, 7);
        TChessMove move = Mv(c.from, c.to);
        TChessboard* child = root.Play(*root, move);
        ASSERT_NE(child, nullptr);
        TNodeFilterFrame f;
        f.nWhiteOfficers = 1;
        TFirstPassMove m;
        m.pMove = &move;
        m.nPiece = root->m_aSquares[move.m_nFrom];
        m.nAnalysisScore = 10;
        m.record.Prepare(move);
        m.record.m_pChild = child;
        c.set(*root, f, m);
        EXPECT_EQ(ScoreFirstPassPieceTerms(*root, f, m), FPS_GO_ON);
        EXPECT_EQ(m.nAnalysisScore, c.score);
    }
}

TEST(FilterFirstPass, LateRecordKingMarchAndPromotionTerms) {
    // The late terms of a quiet move from s = 12; each case sets the inputs
    // of one term (the record after its preparation).
    using TSet = void (*)(TNodeFilterFrame&, TFirstPassMove&);
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        TSet set;
        int16_t score;
    };
    const char* const rook = "7k/8/8/8/8/8/8/R5K1";
    const Case cases[] = {
        {"no term", rook, "a1", "a4", [](TNodeFilterFrame&, TFirstPassMove&) {}, 12},
        {"a single survivor the king escapes with: 2 s + s / 2", rook, "a1", "a4",
         [](TNodeFilterFrame&, TFirstPassMove& m) {
             m.bSingleSurvivor = true;
             m.bSingleSurvivorKingFree = false;
         },
         30},
        {"a single survivor punished by checks", rook, "a1", "a4",
         [](TNodeFilterFrame&, TFirstPassMove& m) { m.bSingleSurvivor = true; }, 12},
        {"the checking queen is won", rook, "a1", "a4",
         [](TNodeFilterFrame&, TFirstPassMove& m) { m.record.m_bCheckingQueenWon = 1; }, 24},
        {"two watched figures escape", rook, "a1", "a4",
         [](TNodeFilterFrame&, TFirstPassMove& m) { m.record.m_nWatchedFigureEscapes = 2; }, 36},
        {"king march without a route step", rook, "a1", "a4",
         [](TNodeFilterFrame& f, TFirstPassMove&) { f.bKingMarch = true; }, 24},
        {"king march, a capture safe within 3 of the black king", "7k/8/4p3/8/8/8/4R3/6K1", "e2", "e6",
         [](TNodeFilterFrame& f, TFirstPassMove&) { f.bKingMarch = true; }, 4},
        {"king march, a quiet move safe within 3 of the black king", "7k/8/8/8/8/8/4R3/6K1", "e2", "e6",
         [](TNodeFilterFrame& f, TFirstPassMove&) { f.bKingMarch = true; }, 4},
        {"king march, a quiet move 4 from the black king", "7k/8/8/8/8/8/3R4/6K1", "d2", "d5",
         [](TNodeFilterFrame& f, TFirstPassMove&) { f.bKingMarch = true; }, 24},
        {"king march, the king steps onto the route square", rook, "g1", "g2",
         [](TNodeFilterFrame& f, TFirstPassMove&) {
             f.bKingMarch = true;
             f.nKingRouteStep = int8_t(testing_support::Sq("g2"));
         },
         0},
        {"king march, another move", rook, "a1", "a4",
         [](TNodeFilterFrame& f, TFirstPassMove&) {
             f.bKingMarch = true;
             f.nKingRouteStep = int8_t(testing_support::Sq("g2"));
         },
         13},
        {"king march, a checking reply", rook, "a1", "a4",
         [](TNodeFilterFrame& f, TFirstPassMove& m) {
             f.bKingMarch = true;
             f.nKingRouteStep = int8_t(testing_support::Sq("g2"));
             m.record.m_bCheckReply = 1;
         },
         48 + 1},
        {"a checking reply", rook, "a1", "a4",
         [](TNodeFilterFrame&, TFirstPassMove& m) { m.record.m_bCheckReply = 1; }, 13},
        {"every reply allows a promotion", rook, "a1", "a4",
         [](TNodeFilterFrame&, TFirstPassMove& m) { m.record.m_bAllRepliesAllowPromotion = 1; }, 6},
        {"a checking reply, then the promotion halves", rook, "a1", "a4",
         [](TNodeFilterFrame&, TFirstPassMove& m) {
             m.record.m_bCheckReply = 1;
             m.record.m_bAllRepliesAllowPromotion = 1;
         },
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PassRoot root(c.fen, 17);
        TChessMove move = Mv(c.from, c.to);
        TChessboard* child = root.Play(*root, move);
        ASSERT_NE(child, nullptr);
        TNodeFilterFrame f;
        TFirstPassMove m;
        m.pMove = &move;
        m.nPiece = root->m_aSquares[move.m_nFrom];
        m.nAnalysisScore = 12;
        m.record.Prepare(move);
        m.record.m_pChild = child;
        c.set(f, m);
        ScoreFirstPassLateTerms(*root, f, m);
        EXPECT_EQ(m.nAnalysisScore, c.score);
    }
}

TEST(FilterFirstPass, LateTermsKeepTheScoreInSixteenBits) {
    // The score is a 16-bit number: a term whose result does not fit wraps,
    // and the terms after it work on the wrapped value.
    struct Case {
        const char* name;
        bool oneColour;
        bool checkReply;
        int16_t start;
        int16_t score;
    };
    const Case cases[] = {
        {"one-colour capture: 4 s, then s / 2", true, false, 12, 24},
        // 4 * 12000 = 48000 is -17536 in 16 bits; halved, -8768.
        {"one-colour capture past 16 bits", true, false, 12000, -8768},
        {"a checking reply at the top", false, true, 32767, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PassRoot root("7k/8/8/8/8/8/8/R5K1", 17);
        if (c.oneColour) root->m_nSpecialHeuristics |= SH_AREKINGSNEAR | SH_ONECOLORPLAYPOSSIBLE;
        TChessMove move = Mv("a1", "a4");
        TChessboard* child = root.Play(*root, move);
        ASSERT_NE(child, nullptr);
        TNodeFilterFrame f;
        TFirstPassMove m;
        m.pMove = &move;
        m.nPiece = WR;
        m.nCaptureClass = 1;
        m.nAnalysisScore = c.start;
        m.record.Prepare(move);
        m.record.m_pChild = child;
        m.record.m_bCheckReply = c.checkReply;
        ScoreFirstPassLateTerms(*root, f, m);
        EXPECT_EQ(m.nAnalysisScore, c.score);
    }
}

TEST(FilterFirstPass, StalemateScores254UnlessOneColourPlay) {
    for (const bool oneColour : {false, true}) {
        PassRoot root("k7/8/2K5/8/8/8/8/1Q6", 7);
        if (oneColour) {
            root->m_nSpecialHeuristics = SH_ONECOLORPLAYPOSSIBLE;
            root->m_nMoveRestriction = 1;
        }
        TChessboard child = *root;
        child.m_nBlackChecker = 0xFF;
        TChessMove move = Mv("b1", "b6");
        TNodeFilterFrame f;
        TFirstPassMove m;
        m.pMove = &move;
        m.nPiece = WQ;
        m.r = 0;
        m.record.Prepare(move);
        m.record.m_pChild = &child;
        const EFirstPassScore verdict = ScoreFirstPassBase(*root, f, m);
        EXPECT_EQ(verdict, oneColour ? FPS_LATE : FPS_DECIDED);
        if (!oneColour) {
            EXPECT_EQ(Byte(move), 254);
        }
    }
}

TEST(FilterFirstPass, SafeCheckingCaptureMustMateOrTakeOnTheSquare) {
    struct Case {
        const char* fen;
        int8_t square; // -1 any
        bool expected;
    };
    const Case cases[] = {
        // Rxb8+ is a safe checking capture that mates (the king is boxed by the pawns).
        {"1n5k/6pp/8/8/8/8/8/KR6", int8_t(testing_support::Sq("b5")), true},
        {"1n5k/6pp/8/8/8/8/8/KR6", -1, true},
        // The knight on b8 is defended by the knight on d7: the capture is unsafe.
        {"1n5k/3n2pp/8/8/8/8/8/KR6", -1, false},
        // No capture gives check.
        {"7k/6pp/8/8/1n6/8/8/KR6", -1, false},
        // The rook stands pinned to its king, but Rxa8+ stays on the line.
        {"r6k/6pp/8/8/R7/8/8/K7", -1, true},
        {"r6k/6pp/8/8/R7/8/8/1K6", -1, true},
    };
    for (const Case& c : cases) {
        PassRoot root(c.fen, 7);
        EXPECT_EQ(root->HasSafeCheckingCaptureOn(c.square, 0), c.expected) << c.fen;
    }
    // The mate the first case relies on is a real one.
    const auto keys = brute_force::FindKeys("1n5k/6pp/8/8/8/8/8/KR6", 1);
    EXPECT_NE(std::find(keys.begin(), keys.end(), "b1b8"), keys.end());
}

TEST(FilterFirstPass, SmallBoardValues) {
    // Free squares on the line through a square and the black king.
    testing_support::TestPosition diag("7k/8/8/8/3B4/8/8/K7", 7);
    EXPECT_EQ(diag->CountFreeSquaresOnKingLine(testing_support::Sq("d4")), 3 + 2); // e5-g7, c3-b2
    // Along the h-file: h3-h7 and h1.
    testing_support::TestPosition file("7k/8/8/8/8/8/7R/K7", 7);
    EXPECT_EQ(file->CountFreeSquaresOnKingLine(testing_support::Sq("h2")), 5 + 1);
}

namespace {

// A line of moves played from a root of 9 plies, each position on its slot.
struct PlayedLine : PassRoot {
    std::vector<TChessboard*> m_line;
    PlayedLine(const std::string& fen, std::initializer_list<TChessMove> moves) : PassRoot(fen, 9) {
        m_line.push_back(&m_board);
        for (const TChessMove& m : moves) {
            TChessboard* next = Play(*m_line.back(), m);
            if (!next) throw std::runtime_error("line move refused");
            next->m_nRootKind = 2;
            m_line.push_back(next);
        }
    }
};

} // namespace

TEST(FilterFirstPass, RookShuffleNeedsBlackToReverseItsMove) {
    // Ra1-a2 Kh8-g8 Rb2-b1 and Black either goes back (Kg8-h8) or not (Kg8-f8).
    struct Case {
        const char* blackBack;
        uint16_t shuffle;
    };
    for (const Case c : {Case{"h8", uint16_t(testing_support::Sq("a2") * 256 + testing_support::Sq("b1"))}, Case{"f8", 0}}) {
        PlayedLine line("7k/8/8/8/8/8/1R6/R3K3",
                        {Mv("a1", "a2"), Mv("h8", "g8"), Mv("b2", "b1"), Mv("g8", c.blackBack)});
        TChessboard& node = *line.m_line.back();
        EXPECT_EQ(node.DetectRookShuffle(), testing_support::Sq("a2") * 256 + testing_support::Sq("b1"));
        TNodeFilterFrame f;
        ComputeFirstPassNodeValuesB(node, f);
        EXPECT_EQ(f.nRookShuffle, c.shuffle) << c.blackBack;
    }
    // Without a great-grandparent there is no shuffle.
    PlayedLine shortLine("7k/8/8/8/8/8/1R6/R3K3", {Mv("a1", "a2"), Mv("h8", "g8")});
    TNodeFilterFrame f;
    ComputeFirstPassNodeValuesB(*shortLine.m_line.back(), f);
    EXPECT_EQ(f.nRookShuffle, 0);
}

TEST(FilterFirstPass, RookAndMinorPieceValues) {
    // The rook on c7 swings to c8 (the 8th rank), the one on b3 to a3 (the
    // a-file); the bishop on d4 sees the a-file, not the 8th rank.
    testing_support::TestPosition pos("k7/2R5/8/4n3/3B4/1R6/8/4K3", 7);
    uint8_t shared = 255;
    EXPECT_EQ(pos->RookMinorValueA(shared), 7);
    EXPECT_EQ(shared, testing_support::Sq("c7"));
    EXPECT_EQ(pos->RookMinorValueB(shared), 0);
    EXPECT_EQ(shared, testing_support::Sq("b3"));
    EXPECT_EQ(pos->EvaluateRookMinorPlacement(0, 7), 1);
    testing_support::TestPosition knight("k7/2R5/1N6/4n3/8/1R6/8/4K3", 7);
    EXPECT_EQ(knight->EvaluateRookMinorPlacement(0, 7), 2);
    // The rooks on c7 and b3 hold the king on a8: the analysis is on and
    // sets the state bit.
    TNodeFilterFrame f;
    ComputeFirstPassNodeValuesB(*pos, f);
    EXPECT_TRUE(f.bRookMinorAnalysis);
    EXPECT_NE(pos->m_shStateFlags & kRookMinorStateFlag, 0);
    // The king on c8 (file value 2) is out of the corner region: off, the bit cleared.
    testing_support::TestPosition c8("2k5/R7/8/4n3/3B4/1R6/8/4K3", 7);
    c8->m_shStateFlags |= kRookMinorStateFlag;
    TNodeFilterFrame g;
    ComputeFirstPassNodeValuesB(*c8, g);
    EXPECT_FALSE(g.bRookMinorAnalysis);
    EXPECT_EQ(c8->m_shStateFlags & kRookMinorStateFlag, 0);
}

TEST(FilterFirstPass, SafeCheckAmongThePublishedCandidates) {
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
        bool safe;
    };
    const Case cases[] = {
        {"7k/8/8/8/8/8/8/K5R1", "g1", "g8", false},       // the king takes the rook
        {"7k/8/8/8/8/8/8/K5R1", "g1", "h1", true},        // a distant check
        {"7k/8/8/8/8/8/5n2/K5R1", "g1", "h1", false},     // the knight takes the checker
        {"6k1/8/8/8/8/8/6B1/K5R1", "g2", "e4", true},     // a discovered check
        {"7k/8/8/8/8/8/8/K5R1", "g1", "g2", false},       // no check at all
    };
    for (const Case& c : cases) {
        PassRoot root(c.fen, 7);
        std::vector<TChessMove> moves = {Mv(c.from, c.to)};
        TNodeFilterFrame f;
        f.nMoves = 1;
        f.pMoves = moves.data();
        ComputeFirstPassNodeValuesA(*root, f); // publishes the list
        EXPECT_EQ(root->HasSafeCheckAmongCandidates(), c.safe) << c.fen << " " << c.from << c.to;
    }
    // With Black to move, Black passes first and the same list is judged.
    for (const Case& c : cases) {
        PassRoot root(c.fen, 8);
        std::vector<TChessMove> moves = {Mv(c.from, c.to)};
        root->m_pContext->m_pPublishedMoves = moves.data();
        root->m_pContext->m_nPublishedMoveCount = 1;
        EXPECT_EQ(root->HasSafeCheckAmongCandidates(), c.safe) << "Black to move: " << c.fen << " " << c.from << c.to;
    }
    {
        // Black in check cannot pass.
        PassRoot root("7k/8/8/8/8/8/8/K6R", 8);
        ASSERT_NE(root->m_nBlackChecker, kNoSquare);
        std::vector<TChessMove> moves = {Mv("h1", "h2")}; // a safe check, were a pass allowed
        root->m_pContext->m_pPublishedMoves = moves.data();
        root->m_pContext->m_nPublishedMoveCount = 1;
        EXPECT_FALSE(root->HasSafeCheckAmongCandidates());
    }
}

TEST(FilterFirstPass, WhiteKingRouteToTheBlackKing) {
    // Mode 1 keeps the light squares (odd file + rank), mode 2 the dark ones,
    // and only under one-colour play.
    struct Case {
        const char* fen;
        bool oneColour;
        uint8_t mode;
        const char* step; // nullptr: no route
        int length;
        const char* why;
    };
    const Case cases[] = {
        {"7k/8/8/8/8/8/PPPPPPPP/K7", false, 0, nullptr, -1, "a wall of white pawns shuts the king in"},
        {"7k/8/8/8/8/8/8/1K6", true, 1, nullptr, -1, "light squares only: the king on h8 stands on a dark one"},
        {"6k1/8/8/8/8/8/8/1K6", true, 1, "c2", 7, "light squares only: g8 is light"},
        {"7k/8/8/8/8/8/8/K7", true, 2, "b2", 7, "dark squares only: h8 is dark"},
        {"6k1/8/8/8/8/8/8/K7", true, 2, nullptr, -1, "dark squares only: g8 is light"},
        {"7k/8/8/8/8/8/8/1K6", false, 1, "c2", 7, "the restriction counts only under one-colour play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PassRoot root(c.fen, 21);
        if (c.oneColour) root->m_nSpecialHeuristics = SH_ONECOLORPLAYPOSSIBLE;
        root->m_nMoveRestriction = c.mode;
        int8_t route[2] = {0, 0};
        root->FindWhiteKingRouteToBlackKing(route);
        if (!c.step) {
            EXPECT_EQ(route[0], -1);
            EXPECT_EQ(route[1], -1);
            continue;
        }
        ASSERT_GE(route[0], 0);
        EXPECT_EQ(testing_support::SquareName(route[0]), c.step);
        EXPECT_EQ(route[1], c.length);
    }
}

TEST(FilterFirstPass, NodeValuesAroundTheBlackKing) {
    // Qb1 covers h7, g7 is free and the knight on g8 stands next to its king
    // in the corner: pressure 1 + 1 + 4 (edge) + 1 (corner), one flight.
    testing_support::TestPosition pos("qr4nk/8/8/8/8/8/PP6/KQRBN3", 7);
    TNodeFilterFrame f;
    ComputeFirstPassNodeValuesC(*pos, f);
    EXPECT_EQ(f.nKingZonePressure, 7);
    EXPECT_EQ(f.nLiftedKingFlights, 1);
    EXPECT_EQ(f.nWhiteMaterial, 9 + 5 + 3 + 3 + 2);
    EXPECT_EQ(f.nBlackMaterial, 9 + 5 + 3);
    EXPECT_EQ(f.nKingControlScore, pos->ScoreControlAroundBlackKing());

    // Two rooks on the 7th rank: the rear one counts through the front one.
    testing_support::TestPosition rooks("7k/RR6/8/8/8/8/8/K7", 7);
    ComputeFirstPassNodeValuesC(*rooks, f);
    EXPECT_EQ(f.nKingZonePressure, 2 + 2 + 4 + 1);
    EXPECT_EQ(f.nLiftedKingFlights, 1);
}

TEST(FilterFirstPass, KingZoneFlagBoundsAndPawnNet) {
    struct Case {
        const char* fen;
        int plies;
        uint32_t heuristics;
        uint8_t ffmKind;
        uint8_t promotingPawn;
        uint8_t open;
    };
    // Nine officers, five queens and rooks; the black queen guards f8.
    const char* crowded = "rnbq2k1/8/8/8/8/8/8/RNBQK2R";
    const Case cases[] = {
        {"7k/8/8/8/8/8/R7/K7", 17, 0, 0, 255, 1},                     // fewer than three attackers
        {"7k/8/8/8/8/8/R7/K7", 43, 0, 0, 255, 0},                     // beyond 41 plies
        {"7k/8/8/8/8/8/R7/K7", 17, SH_SWEEPINGWHITEROOK, 0, 255, 0},  // beyond 15 plies
        {"7k/8/8/8/8/8/R7/K7", 15, SH_SWEEPINGWHITEROOK, 0, 255, 1},
        {"7k/8/8/8/8/8/R7/K7", 15, 0, 0, 12, 0},                      // a pawn promotes safely
        {crowded, 23, 0, 0, 255, 1},
        {crowded, 23, SH_FINDFORCEDMATE, 5, 255, 0},                  // beyond 21 plies
        {crowded, 21, SH_FINDFORCEDMATE, 5, 255, 1},
        {crowded, 23, SH_FINDFORCEDMATE, 4, 255, 1},                  // kind below 5: 41
        // Queen, kings two apart, b7 ready to promote next to the king on a7.
        {"8/kP6/2K5/8/8/8/8/7Q", 15, 0, 0, 255, 0},
        {"8/kP6/2K5/8/8/8/8/7R", 15, 0, 0, 255, 1},                   // no queen
        {"8/kP6/8/8/4K3/8/8/7Q", 15, 0, 0, 255, 1},                   // kings four apart
    };
    for (const Case& c : cases) {
        testing_support::TestPosition pos(c.fen, c.plies);
        pos->m_nSpecialHeuristics = c.heuristics;
        pos.m_pContext->m_nFFMKind = c.ffmKind;
        TNodeFilterFrame f;
        f.nPromotingPawnSquare = c.promotingPawn;
        ComputeFirstPassNodeValuesC(*pos, f);
        EXPECT_EQ(f.bKingZoneOpen, c.open) << c.fen << " plies " << c.plies << " heuristics " << c.heuristics;
    }
}

TEST(FilterFirstPass, KnownKeyMoveDecidesOnlyWithAnIndicationOffset) {
    // Ra1-a7 is the table's key move; with offset 0 (a quicker-mate
    // deepening) it is scored like the other moves and decides nothing.
    for (const uint8_t offset : {uint8_t(1), uint8_t(0)}) {
        PassRoot root("7k/8/8/8/8/8/8/R3K3", 7);
        root.m_problem.m_aKnownKeyPieces[testing_support::Sq("a1")] = WR;
        root.m_problem.m_aKnownKeyTargets[testing_support::Sq("a1")] = testing_support::Sq("a7");
        root->m_shSearchFlags |= 0x8000;
        std::vector<TChessMove> moves = {Mv("a1", "a2"), Mv("a1", "a7"), Mv("e1", "e2")};
        TNodeFilterFrame f;
        uint8_t marked = 0;
        f.nMoves = uint8_t(moves.size());
        f.pMoves = moves.data();
        f.pMarkedCount = &marked;
        f.nIndicationOffset = offset;
        bool toMain = false;
        RunFilterFirstPass(*root, f, toMain);
        EXPECT_EQ(f.bIndicationDecided, offset != 0) << int(offset);
        if (offset) {
            // One reply survives (Kg8): the decided key move is marked too.
            EXPECT_EQ(marked, 1);
            EXPECT_EQ(MoveText(moves[0]), "a1a7");
            EXPECT_EQ(Byte(moves[0]), 0);
        }
    }
}

#include "problem/sort_indications.h"

namespace {

// A rule read from text also asks the rules of the earlier moves, counted back
// from the number it stands under: an unnumbered rule has none before it, so
// it matches on a line that does not reach back to the first move, while a
// numbered rule there must find the earlier move.
TEST(FilterFirstPass, IndicationMatchAsksEarlierRulesFromItsOwnMoveNumber) {
    struct Case {
        const char* text;
        bool matches;
    } const cases[] = {
        {"1.Rh1-h2; Ke6-f6", true},
        {"1.Rh1-h2; 2.Ke6-f6", false},
        {"Ke6-f6", true},
        {"1.Rh1-h2; Ke6-d6", false},
    };
    for (const Case& c : cases) {
        testing_support::TestPosition p("4k3/8/4K3/8/8/8/8/7R", 7);
        ParseSortIndications(p.m_problem.m_activeSortIndications, c.text);
        TChessboard child = *p;
        child.m_pParent = &*p;
        TChessMove m = Mv("e6", "f6");
        ASSERT_TRUE(child.MakeWhiteMove(m)) << c.text;
        EXPECT_EQ(MatchNodeIndication(child, Mv("e6", "f6"), 2) != nullptr, c.matches) << c.text;
    }
}

} // namespace

namespace {

// After a promotion the first pass asks whether the new piece has a checking
// move of its own; a rear piece behind a mobile white piece, which the
// position evaluators count, does not.
TEST(FilterFirstPass, PieceCheckTestCountsOnlyThePieceOwnCheckingMoves) {
    const struct {
        const char* name;
        const char* fen;
        int plies;
        const char* piece;
        bool firstPass;
        int evaluator; // the evaluators' test; -1 not asked
    } cases[] = {
        {"rook behind a mobile knight on the king's file", "4k3/8/8/8/4N3/8/8/K3R3", 1, "e1", false, 1},
        {"knight shielding a bishop's diagonal", "7k/8/8/8/3N4/8/1B6/K7", 1, "d4", true, 1},
        {"rook shielding a bishop's diagonal", "7k/8/8/8/3R4/8/1B6/K7", 1, "d4", true, 1},
        {"queen with a checking move", "7k/8/8/8/8/8/8/KQ6", 1, "b1", true, 1},
        {"castling whose rook checks on the f-file", "5k2/8/8/8/8/8/8/4K2R", 1, "e1", true, 1},
        {"black to move: after a black pass", "7k/8/8/4N3/8/8/8/K7", 2, "e5", true, 1},
        {"black to move and in check: no pass", "4k3/8/8/8/8/8/8/K3R3", 2, "a1", false, -1},
        // A pawn checks by push or capture only a king two ranks above it.
        {"pawn push checking a king two ranks above", "8/8/8/8/3k4/8/4P3/K7", 1, "e2", true, 1},
        {"double step checking a king three ranks above", "8/8/8/3k4/8/8/4P3/K7", 1, "e2", false, 1},
        {"double step off a bishop's diagonal", "8/6k1/8/8/8/8/1P6/B6K", 1, "b2", true, 1},
        {"promotion to a checking knight", "8/4P3/3k4/8/8/8/8/K7", 1, "e7", true, 1},
    };
    for (const auto& c : cases) {
        testing_support::TestPosition p(c.fen, c.plies);
        EXPECT_EQ(first_pass::CanWhitePieceGiveCheck(*p, testing_support::Sq(c.piece)), c.firstPass) << c.name;
        if (c.evaluator >= 0) {
            EXPECT_EQ(p->CanWhitePieceGiveCheck(testing_support::Sq(c.piece)), c.evaluator == 1) << c.name;
        }
    }
}

} // namespace
TEST(FilterFirstPass, WhiteMoveThatCouldHaveBeenPlayedOnABoard) {
    struct Row {
        const char* fen;
        const char* from;
        const char* to;
        bool playable;
    };
    const Row rows[] = {
        {"4r2k/8/8/8/8/8/4B3/4K3", "e2", "d3", false}, // pinned on the file
        {"4r2k/8/8/8/8/8/4R3/4K3", "e2", "e5", true},  // stays on the pin line
        {"4r2k/8/8/8/4p3/8/4R3/4K3", "e2", "e6", false}, // path blocked
        {"r6k/8/8/8/R7/8/8/K7", "a4", "b4", false},    // pinned along the king's edge file
        {"7k/8/8/8/7N/8/8/4K3", "h4", "g6", true},     // on an edge the king does not share
        {"7k/8/8/8/8/8/3r4/4K3", "e1", "e2", false},   // the king may not step into check
        {"7k/8/8/8/8/8/8/4K2r", "e1", "e2", true},
        {"7k/8/8/8/8/8/3B4/4K3", "e1", "d2", false},   // own piece on the to square
    };
    for (const Row& row : rows) {
        testing_support::TestPosition pos(row.fen, 5);
        EXPECT_EQ(CouldWhiteMoveBePlayedOnBoard(*pos, Mv(row.from, row.to)), row.playable)
            << row.fen << " " << row.from << row.to;
    }
}

// The king march's test of where the moved white piece stands: within the
// distance of the black king and not takeable, whether it captured or not.
TEST(FilterFirstPass, MovedPieceSafeNearTheBlackKing) {
    const struct {
        const char* label;
        const char* fen; // after White's move, Black to move
        const char* from;
        const char* to;
        uint8_t captured;
        bool expected;
    } rows[] = {
        {"quiet rook step to distance 3, nothing takes it", "7k/8/4R3/8/8/8/8/6K1", "e2", "e6", 0, true},
        {"quiet rook step to distance 3, a black rook takes it", "7k/8/r3R3/8/8/8/8/6K1", "e2", "e6", 0, false},
        {"quiet rook step to distance 4", "7k/8/8/3R4/8/8/8/6K1", "d2", "d5", 0, false},
        {"capture at distance 2, nothing takes back", "7k/8/5R2/8/8/8/8/6K1", "f2", "f6", BN, true},
        {"guarded rook next to the king", "7k/6R1/5K2/8/8/8/8/8", "g2", "g7", 0, true},
        {"unguarded rook next to the king", "7k/6R1/8/8/8/8/8/K7", "g2", "g7", 0, false},
    };
    for (const auto& row : rows) {
        testing_support::TestPosition p(row.fen, 2);
        p.SetLastMove(row.from, row.to, row.captured);
        EXPECT_EQ(p->IsMovedPieceSafeNearBlackKing(3), row.expected) << row.label;
    }
}
