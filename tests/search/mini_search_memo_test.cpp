#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>

#include "board/chessboard.h"
#include "search/mini_search_memo.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/stack_fill.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Nine plies at the root: the temporary register stays out of these searches.
constexpr uint16_t kRootPlies = 9;

struct TSearchCall {
    const char* name;
    bool (TChessboard::*call)();
    int moves; // the brute-force bound a mate claim must meet
};

const TSearchCall kSearches[] = {
    {"mate in two", &TChessboard::IsMateInTwo, 2},
    {"mate in three by checks", &TChessboard::IsMateInThreeByChecks, 3},
    {"storing mate in two", &TChessboard::FindMateInTwoAndStore, 2},
    {"storing forcing mate in three", &TChessboard::FindMateInThreeByForcingMovesAndStore, 3},
};

const char* const kPositions[] = {
    "7k/1p6/6K1/8/8/8/8/1R6",       // a rook's mate in two
    "7k/5K2/8/6P1/8/8/8/8",         // 1.g6 stalemates: no mate in two
    "7k/6pp/7n/3B4/8/8/R7/2K5",     // 1.Ra8+ Ng8 2.Rxg8#
    "6rk/5Npp/8/8/8/8/1Q6/6K1",     // knight and queen against the cornered king
    "r5k1/5ppp/8/8/8/8/5PPP/3R2K1", // the back rank, guarded by Black's rook
};

struct TAsked {
    bool mate;
    TChessMove found;
};

// A fresh position below the root with the found-move slot preset.
TAsked Ask(TestPosition& p, const TSearchCall& s, const TChessMove& slot) {
    p.m_pContext->m_foundMateMove = slot;
    const bool mate = ((*p).*s.call)();
    return {mate, p.m_pContext->m_foundMateMove};
}

std::unique_ptr<TestPosition> Below(const char* fen, int plies) {
    auto p = std::make_unique<TestPosition>(fen, plies);
    p->m_board.m_shPliesAtRoot = kRootPlies;
    return p;
}

bool SameMove(const TChessMove& a, const TChessMove& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

// An answer from the memo is the search's own: the verdict, and what the
// search leaves in the found-move slot (whatever stood there before).
TEST(MiniSearchMemo, RememberedAnswerIsTheSearchsOwn) {
    const TChessMove firstSlot{1, 2, 0, 0}, secondSlot{9, 10, 0, 7};
    for (const auto& s : kSearches) {
        for (const char* fen : kPositions) {
            for (int plies : {3, 5}) {
                SCOPED_TRACE(std::string(s.name) + " " + fen + " plies " + std::to_string(plies));
                auto remembering = Below(fen, plies);
                Ask(*remembering, s, firstSlot);
                const auto counts = mini_search_memo::CountsOf(*remembering->m_pContext);
                const TAsked fromMemo = Ask(*remembering, s, secondSlot);
                EXPECT_EQ(mini_search_memo::CountsOf(*remembering->m_pContext).m_nHits, counts.m_nHits + 1);

                auto fresh = Below(fen, plies);
                const TAsked searched = Ask(*fresh, s, secondSlot);
                EXPECT_EQ(fromMemo.mate, searched.mate);
                EXPECT_TRUE(SameMove(fromMemo.found, searched.found))
                    << MoveText(fromMemo.found) << " against " << MoveText(searched.found);
                // The checking switch runs the search again behind a memo
                // answer and stops the program on any difference.
                mini_search_memo::SetVerifying(true);
                const TAsked checked = Ask(*remembering, s, secondSlot);
                mini_search_memo::SetVerifying(false);
                EXPECT_EQ(checked.mate, searched.mate);
                if (searched.mate) {
                    EXPECT_TRUE(brute_force::MatesWithin(fen, s.moves));
                }
            }
        }
    }
}

// The scheduler's threads write a candidate's pause byte while it searches:
// the checking switch's copy of the context loads that byte atomically, as
// the search itself does, and the checked answers stay the search's own.
TEST(MiniSearchMemo, CheckedAnswerBesideThePauseRequests) {
    const char* const fen = "7k/6pp/7n/3B4/8/8/R7/2K5";
    auto p = Below(fen, 5);
    TSearchContext& ctx = *p->m_pContext;
    ASSERT_TRUE((*p)->IsMateInThreeByChecks());
    const uint64_t hits = mini_search_memo::CountsOf(ctx).m_nHits;
    std::atomic<bool> done{false};
    // Resumes: the search runs on as it would.
    std::thread scheduler([&] {
        do {
            StorePauseRequest(ctx, 0);
            std::this_thread::yield();
        } while (!done.load(std::memory_order_relaxed));
    });
    constexpr int kAsks = 40;
    mini_search_memo::SetVerifying(true);
    for (int i = 0; i < kAsks; ++i) EXPECT_TRUE((*p)->IsMateInThreeByChecks());
    mini_search_memo::SetVerifying(false);
    done = true;
    scheduler.join();
    EXPECT_EQ(mini_search_memo::CountsOf(ctx).m_nHits, hits + kAsks) << "an answer was not checked";
    EXPECT_TRUE(brute_force::MatesWithin(fen, 3));
}

// The found move is the same whatever the stack held before the search: no
// byte of it is left unwritten (the move generators write no score byte).
// Only the storing searches write the found-move slot.
TEST(MiniSearchMemo, FoundMoveHoldsNoStackBytes) {
    for (const auto& s : kSearches) {
        if (s.call != &TChessboard::FindMateInTwoAndStore &&
            s.call != &TChessboard::FindMateInThreeByForcingMovesAndStore)
            continue;
        for (const char* fen : kPositions) {
            SCOPED_TRACE(std::string(s.name) + " " + fen);
            TAsked answers[2];
            for (int k = 0; k < 2; ++k) {
                auto p = Below(fen, 5);
                FillStack(k == 0 ? 0x00 : 0x5A);
                answers[k] = Ask(*p, s, TChessMove{});
            }
            EXPECT_EQ(answers[0].mate, answers[1].mate);
            EXPECT_TRUE(SameMove(answers[0].found, answers[1].found))
                << int(answers[0].found.m_nScore) << " against " << int(answers[1].found.m_nScore);
        }
    }
}

// Inputs outside the position value: the castling squares' history, the
// context fields the make-moves read, and the solve start. Scratch tables
// of the context are no input.
TEST(MiniSearchMemo, KeyCoversWhatTheSearchReads) {
    const char* const fen = "k7/7p/8/8/8/8/8/1N2K2R";
    // Black to move, eight plies left: two lines of the same length reach
    // one position value, the second with the rook moved and back.
    auto p = Below(fen, 8);
    TChessboard& root = *(*p);
    p->m_pContext->m_pRootBoard = &root;
    auto play = [&](std::initializer_list<const char*> line) -> TChessboard& {
        const TChessboard* at = &root;
        for (const char* m : line) {
            const std::string t(m);
            at = p->Play(*at, Mv(t.substr(0, 2).c_str(), t.substr(2, 2).c_str()));
            EXPECT_NE(at, nullptr) << m;
        }
        return const_cast<TChessboard&>(*at);
    };

    auto& ctx = *p->m_pContext;
    auto misses = [&] { return mini_search_memo::CountsOf(ctx).m_nMisses; };
    auto hits = [&] { return mini_search_memo::CountsOf(ctx).m_nHits; };

    TChessboard& knightLine = play({"a8b8", "b1c3", "b8a8", "c3b1", "h7h6"});
    ASSERT_TRUE(knightLine.IsSquareUntouchedSinceRoot(Sq("h1")));
    TChessboard knightValue = knightLine;
    knightLine.IsMateInTwo();
    const uint64_t h = hits();
    knightLine.IsMateInTwo();
    EXPECT_EQ(hits(), h + 1) << "the same question";
    const uint64_t before = misses();

    TChessboard& rookLine = play({"a8b8", "h1h2", "b8a8", "h2h1", "h7h6"});
    ASSERT_FALSE(rookLine.IsSquareUntouchedSinceRoot(Sq("h1")));
    TChessboard rookValue = rookLine;
    knightValue.m_pParent = rookValue.m_pParent = nullptr;
    ASSERT_EQ(std::memcmp(static_cast<void*>(&knightValue), static_cast<void*>(&rookValue), sizeof knightValue), 0)
        << "the two lines must reach one position value";
    TChessboard& movedKey = rookLine;
    movedKey.IsMateInTwo();
    EXPECT_EQ(misses(), before + 1) << "the rook's history is part of the key";

    const struct {
        const char* name;
        void (*change)(TSearchContext&);
        bool asked;
    } changes[] = {
        {"a per-ply stop entry", [](TSearchContext& c) { c.m_aStopPly[1] = 7; }, false},
        {"the black pawns' blocked ply", [](TSearchContext& c) { c.m_shBlockBlackPawnsPly = 2; }, true},
        {"the deepening nesting", [](TSearchContext& c) { c.m_nDeepeningNesting = 1; }, true},
        {"a new solve", [](TSearchContext& c) { c.ResetForSolve(true); }, true},
    };
    for (const auto& c : changes) {
        movedKey.IsMateInTwo(); // remembered under the current context
        const uint64_t m = misses();
        c.change(ctx);
        movedKey.IsMateInTwo();
        EXPECT_EQ(misses(), m + (c.asked ? 1 : 0)) << c.name;
    }
}

// Two lines that reach one position with Black's captures of White's men
// logged differently ask one question: nothing reads that log.
TEST(MiniSearchMemo, LogOfWhitesLossesIsNoInput) {
    auto p = Below("k7/7p/6P1/8/8/8/8/1N2K2R", 8);
    TChessboard& root = *(*p);
    p->m_pContext->m_pRootBoard = &root;
    TChessboard* taken = p->Play(root, Mv("h7", "g6"));
    ASSERT_NE(taken, nullptr);
    ASSERT_NE(taken->m_nMoveRestriction & MR_WHITE_LOSSES, 0) << "the line has taken a white man";
    auto& ctx = *p->m_pContext;
    const bool mate = taken->IsMateInTwo();
    const auto counts = mini_search_memo::CountsOf(ctx);
    ctx.m_aBlackCapturedPieces[0] = WN;
    ctx.m_aBlackCaptureSquares[0] = Sq("b1");
    EXPECT_EQ(taken->IsMateInTwo(), mate);
    EXPECT_EQ(mini_search_memo::CountsOf(ctx).m_nHits, counts.m_nHits + 1);
    EXPECT_EQ(mini_search_memo::CountsOf(ctx).m_nMisses, counts.m_nMisses);
}

// The context is compared byte for byte against the views the memo keeps: a
// context that differs in one byte gets its own epoch, and a context that
// changes back finds its earlier answers again. The root position's squares
// belong to the view.
TEST(MiniSearchMemo, ContextViewsAreExact) {
    auto p = Below("7k/6pp/7n/3B4/8/8/R7/2K5", 5);
    TChessboard& b = *(*p);
    TChessboard root = b;
    root.m_pParent = nullptr;
    auto& ctx = *p->m_pContext;
    ctx.m_pRootBoard = &root;
    auto counts = [&] { return mini_search_memo::CountsOf(ctx); };

    ASSERT_TRUE(b.IsMateInThreeByChecks());
    const auto first = counts();
    // A byte of the context that these searches read, changed and changed
    // back: a new view first, the old one again after.
    const uint16_t kept = ctx.m_shBlockBlackPawnsPly;
    ctx.m_shBlockBlackPawnsPly = uint16_t(kept + 1);
    ASSERT_TRUE(b.IsMateInThreeByChecks());
    EXPECT_EQ(counts().m_nMisses, first.m_nMisses + 1);
    EXPECT_EQ(counts().m_nViews, first.m_nViews + 1);
    ctx.m_shBlockBlackPawnsPly = kept;
    ASSERT_TRUE(b.IsMateInThreeByChecks());
    EXPECT_EQ(counts().m_nHits, first.m_nHits + 1) << "the first view's answer";
    EXPECT_EQ(counts().m_nViews, first.m_nViews + 1) << "no view made for a context seen before";

    // The root position's squares: an empty square filled there.
    const auto before = counts();
    root.m_aSquares[Sq("a1")] = WP;
    ASSERT_TRUE(b.IsMateInThreeByChecks());
    EXPECT_EQ(counts().m_nMisses, before.m_nMisses + 1);
    root.m_aSquares[Sq("a1")] = 0;
    ASSERT_TRUE(b.IsMateInThreeByChecks());
    EXPECT_EQ(counts().m_nHits, before.m_nHits + 1);
    EXPECT_TRUE(brute_force::MatesWithin("7k/6pp/7n/3B4/8/8/R7/2K5", 3));
}

// More contexts than the memo keeps views for: the oldest view goes, and a
// question asked under it is searched again, never answered from another
// context's entries.
TEST(MiniSearchMemo, ReplacedViewAnswersNothing) {
    auto p = Below("7k/6pp/7n/3B4/8/8/R7/2K5", 5);
    TChessboard& b = *(*p);
    auto& ctx = *p->m_pContext;
    auto counts = [&] { return mini_search_memo::CountsOf(ctx); };
    const uint16_t kept = ctx.m_shBlockBlackPawnsPly;
    for (uint32_t i = 0; i <= mini_search_memo::detail::TMemo::kViews; ++i) {
        ctx.m_shBlockBlackPawnsPly = uint16_t(kept + i);
        ASSERT_TRUE(b.IsMateInThreeByChecks());
    }
    ctx.m_shBlockBlackPawnsPly = kept;
    const auto before = counts();
    ASSERT_TRUE(b.IsMateInThreeByChecks());
    EXPECT_EQ(counts().m_nMisses, before.m_nMisses + 1);
    EXPECT_EQ(counts().m_nViews, before.m_nViews + 1);
}

// The passes of a FindForcedMate cycle differ only in the kind, and so in
// the state word: the short searches read neither, so a question asked
// again in the next pass is answered from the memo, with the search's own
// answer. The heuristic set itself is read (by the make-moves) and keeps
// the questions apart.
TEST(MiniSearchMemo, FindForcedMateCycleAsksOneQuestion) {
    const char* const fen = "7k/6pp/7n/3B4/8/8/R7/2K5";
    auto p = Below(fen, 5);
    TChessboard& b = *(*p);
    auto& ctx = *p->m_pContext;
    auto counts = [&] { return mini_search_memo::CountsOf(ctx); };
    auto setKind = [&](uint8_t kind) {
        ctx.m_nFFMKind = kind;
        b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    };
    b.m_nSpecialHeuristics = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE;
    setKind(2);
    const uint32_t firstWord = b.m_nHeuristicStateWord;
    ASSERT_TRUE(b.IsMateInThreeByChecks());
    for (uint8_t kind = 3; kind <= 6; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        setKind(kind);
        ASSERT_NE(b.m_nHeuristicStateWord, firstWord) << "the kind must show in the state word";
        const auto before = counts();
        mini_search_memo::SetVerifying(true); // a differing answer stops the program
        EXPECT_TRUE(b.IsMateInThreeByChecks());
        mini_search_memo::SetVerifying(false);
        EXPECT_EQ(counts().m_nHits, before.m_nHits + 1);
        EXPECT_EQ(counts().m_nMisses, before.m_nMisses);
    }
    const auto before = counts();
    b.m_nSpecialHeuristics = SH_FINDFORCEDMATE;
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    EXPECT_TRUE(b.IsMateInThreeByChecks());
    EXPECT_EQ(counts().m_nMisses, before.m_nMisses + 1) << "another heuristic set";
    EXPECT_TRUE(brute_force::MatesWithin(fen, 3));
}

// A memo given more room starts empty and answers as before; it never
// shrinks, and a size that is no power of two leaves it as it is.
TEST(MiniSearchMemo, MoreRoomStartsEmptyAndStaysExact) {
    // A solve run earlier in this process may have set a budget for its own
    // thread count: this test grows its memo within a budget of its own.
    struct TBudgetScope {
        uint64_t m_nSaved = mini_search_memo::GetMemoBudget();
        TBudgetScope() {
            mini_search_memo::FreeSpareMemos();
            mini_search_memo::SetMemoBudget(mini_search_memo::GetMemoBytes() + (uint64_t(1) << 32));
        }
        ~TBudgetScope() { mini_search_memo::SetMemoBudget(m_nSaved); }
    } budget;
    const char* const fen = "7k/6pp/7n/3B4/8/8/R7/2K5";
    auto p = Below(fen, 5);
    TChessboard& b = *(*p);
    auto& ctx = *p->m_pContext;
    auto counts = [&] { return mini_search_memo::CountsOf(ctx); };
    ASSERT_TRUE(b.IsMateInThreeByChecks());
    const uint32_t first = mini_search_memo::CapacityOf(ctx);
    ASSERT_GT(first, 0u);
    for (uint32_t asked : {first / 2, first, 3 * first}) {
        mini_search_memo::Reserve(ctx, asked);
        EXPECT_EQ(mini_search_memo::CapacityOf(ctx), first) << asked;
    }
    const auto before = counts();
    mini_search_memo::Reserve(ctx, 4 * first);
    EXPECT_EQ(mini_search_memo::CapacityOf(ctx), 4 * first);
    EXPECT_TRUE(b.IsMateInThreeByChecks());
    EXPECT_EQ(counts().m_nMisses, before.m_nMisses + 1) << "the grown memo starts empty";
    mini_search_memo::SetVerifying(true);
    EXPECT_TRUE(b.IsMateInThreeByChecks());
    mini_search_memo::SetVerifying(false);
    EXPECT_EQ(counts().m_nHits, before.m_nHits + 1);
    EXPECT_TRUE(brute_force::MatesWithin(fen, 3));
}

// Questions that meet in one bucket: each is kept beside the others until
// the bucket is full, then the one used least recently makes room; an equal
// hash never answers a different key.
TEST(MiniSearchMemo, BucketKeepsTheMoreRecentAnswers) {
    namespace d = mini_search_memo::detail;
    constexpr uint8_t kWays = uint8_t(d::TMemo::kWays);
    auto p = Below("7k/6pp/7n/3B4/8/8/R7/2K5", 5);
    TChessboard& b = *(*p);
    auto& ctx = *p->m_pContext;
    d::TKey base;
    ASSERT_TRUE(d::BuildKey(b, 1, base));
    // Keys alike in all but the test byte, placed together by one hash.
    auto keyOf = [&](int i) {
        d::TKey k = base;
        k.m_nTestId = uint8_t(200 + i);
        return k;
    };
    const TChessMove slot{3, 4, 0, 0};
    auto keep = [&](int i) {
        d::Keep(ctx, keyOf(i), mini_search_memo::TAnswer{uint8_t(i + 1), TChessMove{}}, d::FoundMoveMark(slot),
                d::RegisterReads(ctx));
    };
    auto found = [&](int i) -> int {
        mini_search_memo::TAnswer answer;
        TChessMove after;
        return d::Find(ctx, keyOf(i), slot, answer, after) ? answer.m_nVerdict - 1 : -1;
    };
    keep(0);
    EXPECT_EQ(found(1), -1) << "same hash, another key";
    for (int i = 1; i < kWays; ++i) keep(i);
    for (int i = 0; i < kWays; ++i) EXPECT_EQ(found(i), i) << "all kept side by side";
    EXPECT_EQ(found(0), 0); // the first is now the one used last
    keep(kWays);
    EXPECT_EQ(found(kWays), kWays);
    EXPECT_EQ(found(0), 0);
    EXPECT_EQ(found(1), -1) << "the least recently used answer made room";
    for (int i = 2; i < kWays; ++i) EXPECT_EQ(found(i), i);
}

// White's captures ask whether the black man they take has moved as a black
// pawn: the key holds that for every black man, read along the line.
TEST(MiniSearchMemo, KeyHoldsWhichBlackMenWerePawns) {
    auto p = Below("K7/7R/8/4k3/8/8/3p4/8", 7);
    TChessboard& root = *(*p);
    p->m_pContext->m_pRootBoard = &root;
    const TChessboard* at = &root;
    for (const TChessMove m : {Mv("h7", "h6"), Mv("d2", "d1", PK_QUEEN), Mv("h6", "h7"), Mv("d1", "d4")}) {
        at = p->Play(*at, m);
        ASSERT_NE(at, nullptr) << MoveText(m);
    }
    ASSERT_TRUE(at->IsWhiteToMove());
    mini_search_memo::detail::TKey key;
    ASSERT_TRUE(mini_search_memo::detail::BuildKey(*at, 1, key));
    EXPECT_EQ(key.m_nPawnHistory, 1ull << Sq("d4")) << "the queen came from a pawn, the king did not";
}

// A memo that an ended thread hands back serves the next context as its own
// room, and what it remembered from the earlier solve answers nothing there.
TEST(MiniSearchMemo, MemoOfAnEndedContextServesTheNextWithoutItsAnswers) {
    constexpr uint32_t kRoom = 1u << 14;
    mini_search_memo::FreeSpareMemos(); // earlier tests of this process handed theirs back
    const char* const fen = "7k/1p6/6K1/8/8/8/8/1R6";
    const mini_search_memo::detail::TMemo* handedBack = nullptr;
    bool mate = false;
    {
        auto first = Below(fen, 3);
        mini_search_memo::Reserve(*first->m_pContext, kRoom);
        handedBack = first->m_pContext->m_pMiniSearchMemo.get();
        mate = (*first)->IsMateInTwo();
        (*first)->IsMateInTwo();
        ASSERT_EQ(mini_search_memo::CountsOf(*first->m_pContext).m_nHits, 1u);
    }
    auto next = Below(fen, 3);
    next->m_pContext->ResetForSolve(true);
    mini_search_memo::Reserve(*next->m_pContext, kRoom);
    EXPECT_EQ(next->m_pContext->m_pMiniSearchMemo.get(), handedBack) << "the room was made again";
    EXPECT_EQ(mini_search_memo::CapacityOf(*next->m_pContext), kRoom);
    EXPECT_EQ(mini_search_memo::CountsOf(*next->m_pContext).m_nHits, 0u) << "counts belong to the context";
    EXPECT_EQ((*next)->IsMateInTwo(), mate);
    EXPECT_EQ(mini_search_memo::CountsOf(*next->m_pContext).m_nMisses, 1u) << "an earlier solve's answer was taken";
    EXPECT_EQ(mini_search_memo::CountsOf(*next->m_pContext).m_nHits, 0u);
}

// Every memo, the kept spares among them, stays within the memo budget: a
// context that finds no room searches without one and gives the same answer,
// a memo does not grow past the budget, and a lower budget frees spares.
TEST(MiniSearchMemo, MemosStayWithinTheirBudget) {
    namespace m = mini_search_memo;
    const uint64_t savedBudget = m::GetMemoBudget();
    m::FreeSpareMemos();
    const char* const fen = "7k/6pp/7n/3B4/8/8/R7/2K5";
    const uint64_t before = m::GetMemoBytes();
    auto first = Below(fen, 5);
    ASSERT_TRUE((*first)->IsMateInThreeByChecks());
    const uint32_t entries = m::CapacityOf(*first->m_pContext);
    const uint64_t one = m::GetMemoBytes() - before;
    ASSERT_GT(entries, 0u);
    ASSERT_GT(one, 0u);

    // Room for two memos and a half.
    m::SetMemoBudget(before + 2 * one + one / 2);
    auto second = Below(fen, 5);
    EXPECT_TRUE((*second)->IsMateInThreeByChecks());
    EXPECT_EQ(m::CapacityOf(*second->m_pContext), entries);
    auto third = Below(fen, 5);
    for (int k = 0; k < 2; ++k) EXPECT_TRUE((*third)->IsMateInThreeByChecks()) << "without a memo, asked again";
    EXPECT_EQ(m::CapacityOf(*third->m_pContext), 0u);
    EXPECT_EQ(m::CountsOf(*third->m_pContext).m_nHits, 0u);
    EXPECT_LE(m::GetMemoBytes(), m::GetMemoBudget());
    m::Reserve(*second->m_pContext, 4 * entries);
    EXPECT_EQ(m::CapacityOf(*second->m_pContext), entries) << "grown past the budget";

    // Ended contexts leave spares within the budget; a lower budget frees them.
    first.reset();
    second.reset();
    EXPECT_EQ(m::GetSpareMemoBytes(), 2 * one);
    m::SetMemoBudget(before + one);
    EXPECT_EQ(m::GetSpareMemoBytes(), one);
    EXPECT_LE(m::GetMemoBytes(), m::GetMemoBudget());
    // The spare serves the next context.
    auto fourth = Below(fen, 5);
    EXPECT_TRUE((*fourth)->IsMateInThreeByChecks());
    EXPECT_EQ(m::CapacityOf(*fourth->m_pContext), entries);
    EXPECT_EQ(m::GetSpareMemoBytes(), 0u);

    m::SetMemoBudget(savedBudget);
    EXPECT_TRUE(brute_force::MatesWithin(fen, 3));
}
