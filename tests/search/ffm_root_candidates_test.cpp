// The root candidate lists of FindForcedMate kinds 1 to 9: the stages in
// their order, written out here from the stage members, against the list the
// root builds, for every legal White move as the stored root move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

std::vector<std::string> Texts(const TChessMove* moves, uint8_t count) {
    std::vector<std::string> texts;
    for (uint8_t i = 0; i < count; ++i)
        texts.push_back(MoveText(TChessMove{moves[i].m_nFrom, moves[i].m_nTo,
                                            uint8_t(moves[i].m_nPromotion & 0x1f), 0}));
    return texts;
}

bool Listed(const TChessMove* moves, uint8_t count, const TChessMove& move) {
    for (uint8_t i = 0; i < count; ++i)
        if (IsSameMove(moves[i], move)) return true;
    return false;
}

// The stored root move is added when White threatens mate after it: any mate
// for a king walking from afar to two squares from the black king, else a
// mate in one.
uint8_t ExtraMoveStage(TChessboard& b, uint8_t count, TChessMove* moves, const TChessMove& extra) {
    if (Listed(moves, count, extra)) return count;
    TChessboard& copy = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    copy = b;
    copy.m_pParent = &b;
    TChessMove move = extra;
    if (!copy.MakeWhiteMove(move)) return count;
    const uint8_t bk = b.BlackKingSquare();
    const bool king = b.m_aSquares[extra.m_nFrom] == WK && KingDistance(extra.m_nFrom, bk) > 2 &&
                      KingDistance(extra.m_nTo, bk) == 2;
    if (king ? copy.DoesWhiteThreatenMate() : copy.DoesWhiteThreatenMateInOne()) moves[count++] = extra;
    return count;
}

// The lists as their stages are ordered, for a position without parent
// (so the mate-threat stage of kinds 1 and 2 runs whenever White is in
// check, and no queen was just captured).
template <int Kind, bool Verify>
uint8_t ExpectedList(TChessboard& b, TChessMove* m, const TChessMove& extra, bool flag) {
    const uint8_t k = b.BlackKingSquare();
    b.m_aSquares[k] = 0;
    const bool fewFlights = b.CountBlackKingFlightSquares() <= 2;
    b.m_aSquares[k] = BK;
    const bool inCheck = b.m_nWhiteChecker != 0xFF;
    const int R = b.m_shPliesAtRoot, N = b.m_shPliesLeft;
    auto threats = [&](uint8_t c) {
        return Verify ? b.AppendWhiteThreatMovesVerified(c, m) : b.AppendWhiteThreatMoves(c, m);
    };
    uint8_t c = 0;
    if constexpr (Kind <= 2) {
        c = b.GenerateWhiteCheckingMoves(m);
        if (c) c = b.RemoveIllegalWhiteMoves(m, c);
        if (fewFlights) c = b.AppendWhiteSixthRankPawnMoves(c, m);
        if (inCheck) c = b.AppendWhiteEvasionsWithCounterThreat(c, m);
        c = b.AppendWhiteMateInOneThreatMoves(c, m);
        if (Kind == 2) c = b.AppendWhitePawnMateThreatMoves(c, m);
        c = b.AppendWhiteBishopMateThreatMoves(c, m);
        if (inCheck) c = b.AppendWhiteMateThreatMoves(c, m);
        if (flag) c = threats(c);
    } else {
        if (fewFlights) c = b.AppendWhiteSixthRankPawnMoves(0, m);
        if (inCheck) c = b.AppendWhiteEvasionsWithCounterThreat(c, m);
        if constexpr (Kind == 3)
            c = Verify ? b.AppendForcingWhiteMoves(c, m) : b.AppendWhiteMateThreatMoves(c, m);
        else if constexpr (Kind == 6)
            c = threats(c);
        else if constexpr (Kind == 5)
            c = (R >= 23 && N >= R - 5) ? threats(c) : b.AppendWhiteThreatMovesForKind<5, Verify>(c, m);
        else
            c = b.AppendWhiteThreatMovesForKind<Kind, Verify>(c, m);
        c = b.AppendWhiteDiscoveredChecks(c, m);
        c = b.AppendMovesAgainstLoneBlackQueen(c, m);
    }
    c = b.AppendWhiteThreatOrKingRestrictingMoves(c, m);
    c = ExtraMoveStage(b, c, m, extra);
    const uint8_t* pc = b.m_aPieceCounts;
    if (pc[PC_WQ] > 1) c = b.AppendWhiteQueenAndCheckerCaptures(c, m);
    if (Kind >= 5 && b.m_pContext->m_bFFMAddCapturesNearKing) c = b.AppendCapturesNearBlackKing(c, m);
    if (pc[PC_WQ] == 0 || (pc[PC_WQ] == 1 && pc[PC_WR] + pc[PC_WB] + pc[PC_WN] < 3))
        c = b.AppendWhitePromotionMoves(c, m);
    return b.AppendSortIndicationMove(c, m);
}

template <int Kind, bool Verify>
void CheckKind(const char* fen, int plies, bool flag, bool nearKing, int step,
               const char* indication = nullptr) {
    TestPosition tp(fen, plies);
    if (indication) {
        // A sort indication of move 1, as the user types it.
        TSortIndication e;
        e.m_nFrom = Sq(indication);
        e.m_nTo = Sq(indication + 2);
        e.m_shMoveNumber = 1;
        tp.m_problem.m_activeSortIndications.m_mapByMove[1].push_back(e);
    }
    tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE;
    tp.m_pContext->m_nFFMKind = Kind;
    tp.m_pContext->m_bFFMAddCapturesNearKing = nearKing ? 1 : 0;
    TChessMove legal[kMaxMoves];
    const uint8_t n = tp->GenerateAllLegalWhiteMoves(legal);
    ASSERT_GT(n, 0) << fen;
    const TChessboard before = *tp;
    for (uint8_t i = 0; i < n; i = uint8_t(i + step)) {
        TChessMove got[kMaxMoves], want[kMaxMoves];
        const uint8_t g = tp->GenerateFFMRootCandidates(Kind, Verify, got, legal[i], flag ? 1 : 0);
        const uint8_t w = ExpectedList<Kind, Verify>(*tp, want, legal[i], flag);
        EXPECT_EQ(Texts(got, g), Texts(want, w))
            << fen << " kind " << Kind << " verify " << Verify << " flag " << flag << " near " << nearKing
            << " root move " << MoveText(legal[i]);
        for (uint8_t j = 0; j < g; ++j)
            for (uint8_t l = 0; l < j; ++l) EXPECT_FALSE(IsSameMove(got[j], got[l])) << MoveText(got[j]);
    }
    EXPECT_EQ(std::memcmp(before.m_aSquares, tp->m_aSquares, 64), 0); // the root is left as it was
}

// Every step-th legal move serves as the stored root move.
template <int Kind> void CheckKindBothLists(const char* fen, int plies, int step, const char* indication) {
    for (bool flag : {false, true})
        for (bool nearKing : {false, true}) {
            // The flag matters to kinds 1 and 2, the check box to kinds 5 to 9.
            if ((flag && Kind > 2) || (nearKing && Kind < 5)) continue;
            CheckKind<Kind, false>(fen, plies, flag, nearKing, step, indication);
            CheckKind<Kind, true>(fen, plies, flag, nearKing, step, indication);
        }
}

// Small positions that reach the stages: a black king with few flights, a
// checked white king, two white queens, a promotion, a lone black queen.
const struct {
    const char* fen;
    int plies;
    int step;
    const char* indication; // a sort indication of move 1
} kPositions[] = {
    {"k7/8/1K6/8/8/8/8/7R", 3, 1, nullptr},
    {"2k5/8/1K6/8/8/8/8/7R", 3, 1, "b6a5"},
    {"k7/8/8/8/8/8/8/1R2K2q", 5, 1, nullptr},
    {"7k/P7/5K2/8/8/8/8/6R1", 5, 2, nullptr},
    {"6k1/8/6K1/8/8/8/1q6/QQ6", 5, 9, nullptr},
    {"7k/5p2/5K2/5N2/8/8/8/2B5", 5, 4, "c1a3"},
};

} // namespace

TEST(FFMRootCandidates, EveryKindListsItsStagesInOrder) {
    for (const auto& p : kPositions) {
        SCOPED_TRACE(p.fen);
        CheckKindBothLists<1>(p.fen, p.plies, p.step, p.indication);
        CheckKindBothLists<2>(p.fen, p.plies, p.step, p.indication);
        CheckKindBothLists<3>(p.fen, p.plies, p.step, p.indication);
        CheckKindBothLists<4>(p.fen, p.plies, p.step, p.indication);
        CheckKindBothLists<5>(p.fen, p.plies, p.step, p.indication);
        CheckKindBothLists<6>(p.fen, p.plies, p.step, p.indication);
        CheckKindBothLists<7>(p.fen, p.plies, p.step, p.indication);
        CheckKindBothLists<8>(p.fen, p.plies, p.step, p.indication);
        CheckKindBothLists<9>(p.fen, p.plies, p.step, p.indication);
    }
}

// Kind 5 in a long problem close to the root takes the threat stage; with
// fewer plies at the root its own stage, which lists fewer moves here.
TEST(FFMRootCandidates, KindFiveByThePliesAtTheRoot) {
    const char* const fen = "6k1/8/6K1/8/8/8/1q6/QQ6";
    std::vector<std::string> lists[2];
    for (int i = 0; i < 2; ++i) {
        const int plies = i == 0 ? 23 : 21;
        SCOPED_TRACE(plies);
        CheckKind<5, false>(fen, plies, false, false, 6);
        CheckKind<5, true>(fen, plies, false, false, 6);
        TestPosition tp(fen, plies);
        tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE;
        TChessMove list[kMaxMoves];
        lists[i] = Texts(list, tp->GenerateFFMRootCandidates(5, false, list, Mv("a1", "a2"), 0));
    }
    EXPECT_NE(lists[0], lists[1]);
}

// The stored root move stands once in the list: after the stages that list
// it, or where the root's own stages add it.
TEST(FFMRootCandidates, StoredRootMoveAppearsAtMostOnce) {
    TestPosition tp("k7/8/1K6/8/8/8/8/7R", 3);
    tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE;
    TChessMove list[kMaxMoves];
    for (uint8_t kind = 1; kind <= 9; ++kind) {
        const TChessMove rh8 = Mv("h1", "h8"); // mate: listed by a stage or not threatening
        const uint8_t n = tp->GenerateFFMRootCandidates(kind, false, list, rh8, 0);
        int seen = 0;
        for (uint8_t i = 0; i < n; ++i) seen += IsSameMove(list[i], rh8);
        EXPECT_LE(seen, 1) << int(kind);
        // A move the make-move refuses is never listed.
        const uint8_t m = tp->GenerateFFMRootCandidates(kind, true, list, Mv("b6", "b7"), 0);
        for (uint8_t i = 0; i < m; ++i) EXPECT_NE(MoveText(list[i]), "b6b7") << int(kind);
    }
    EXPECT_EQ(tp->GenerateFFMRootCandidates(10, false, list, Mv("h1", "h8"), 0), 0);
}
