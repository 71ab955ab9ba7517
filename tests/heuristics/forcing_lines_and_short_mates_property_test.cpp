// Random low-material positions (fixed seed): the forcing check lines, the
// key-square searches, the short mates with extensions and the register-
// backed short mate searches leave the position byte for byte, every mate
// they claim is a real mate of the stated length, every move they report is
// the first move of such a mate, and a register entry they leave is true.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "board/brute_force_oracle.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"

using namespace testing_support;

namespace {

// Kings with one to three white men and up to two black ones; the black king
// stands near an edge more often than not, so that mates are common.
// With `mateOnly` White has only rooks and minor pieces and Black only
// minor pieces, so that no line can be won by material.
oracle::Board RandomMatingBoard(std::mt19937& rng, bool mateOnly = false) {
    static const uint8_t kAnyWhite[] = {WQ, WQ, WR, WR, WB, WN, WP};
    static const uint8_t kAnyBlack[] = {BP, BP, BN, BB, BR};
    static const uint8_t kMateOnlyWhite[] = {WR, WR, WR, WB, WN};
    static const uint8_t kMateOnlyBlack[] = {BN, BB};
    std::uniform_int_distribution<int> square(0, 63), edge(0, 7), coin(0, 2);
    oracle::Board b{};
    int wk, bk;
    do {
        wk = square(rng);
        bk = coin(rng) ? SquareOf(edge(rng), coin(rng) == 0 ? 0 : 7) : square(rng);
        if (coin(rng) == 0) bk = SquareOf(RankOf(bk), FileOf(bk)); // an edge file instead
    } while (KingDistance(wk, bk) < 2);
    b[wk] = WK;
    b[bk] = BK;
    auto place = [&](const uint8_t* codes, int n, int men) {
        for (int placed = 0; placed < men;) {
            const int s = square(rng);
            const uint8_t c = codes[std::uniform_int_distribution<int>(0, n - 1)(rng)];
            if (b[s] || ((c & 0x1F) == PK_PAWN && (RankOf(s) == 0 || RankOf(s) == 7))) continue;
            b[s] = c;
            ++placed;
        }
    };
    if (mateOnly) {
        place(kMateOnlyWhite, int(std::size(kMateOnlyWhite)), 1 + int(rng() % 3));
        place(kMateOnlyBlack, int(std::size(kMateOnlyBlack)), int(rng() % 3));
    } else {
        place(kAnyWhite, int(std::size(kAnyWhite)), 1 + int(rng() % 3));
        place(kAnyBlack, int(std::size(kAnyBlack)), int(rng() % 3));
    }
    return b;
}

bool HasKey(const std::string& fen, int moves, const TChessMove& m) {
    const auto keys = brute_force::FindKeys(fen, moves);
    return std::find(keys.begin(), keys.end(), MoveText(m)) != keys.end();
}

// A key-square search may win by material (a white queen that stays, a
// black rook or queen lost) only when White has a queen or a pawn, or Black
// a rook, a queen or a pawn; otherwise every win it reports is a mate.
bool CanWinByMaterial(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_WQ] || c[PC_WP] || c[PC_BR] || c[PC_BQ] || c[PC_BP];
}

// The same position twice: in a short problem (no register is asked, so
// every answer comes from the search itself) and in a long one.
struct Sample {
    std::string fen;
    std::unique_ptr<TestPosition> plain;
    std::unique_ptr<RegisteredPosition> p;
};

// The next random position with White to move and Black not in check that
// the position core accepts, set up with `plies` plies left.
Sample NextSample(std::mt19937& rng, int plies, bool mateOnly = false) {
    for (;;) {
        const oracle::Board board = RandomMatingBoard(rng, mateOnly);
        if (oracle::InCheck(board, false)) continue;
        Sample s{oracle::ToFen(board), nullptr, nullptr};
        try {
            s.plain = std::make_unique<TestPosition>(s.fen, plies);
            s.p = std::make_unique<RegisteredPosition>(s.fen, plies);
        } catch (...) {
            continue;
        }
        return s;
    }
}

TEST(ForcingLinesAndShortMatesProperty, MateClaimsAreRealAndPositionsUnchanged) {
    std::mt19937 rng(20261218);
    int claims = 0, longer = 0, lines = 0, byMaterial = 0;
    std::map<std::string, int> byName;
    for (int round = 0; round < 160 && !HasFailure(); ++round) {
        Sample s = NextSample(rng, 5);
        SCOPED_TRACE(s.fen);
        TChessboard& b = **s.plain;
        ASSERT_LT(b.m_shPliesAtRoot, 10);
        const TChessboard before = b;
        const bool inTwo = brute_force::MatesWithin(s.fen, 2);
        const bool inThree = inTwo || brute_force::MatesWithin(s.fen, 3);
        auto claim = [&](const char* name, bool found, bool real) {
            ASSERT_TRUE(SameBoard(before, b)) << name;
            if (!found) return;
            ++claims;
            ++byName[name];
            if (!inTwo) ++longer;
            EXPECT_TRUE(real) << name << " claims a mate that is not there";
        };

        claim("FindMateWithExtensions", b.FindMateWithExtensions(5, kNoSquare, kNoSquare), inThree);
        claim("FindForcingCheckLine", b.FindForcingCheckLine(kNoSquare), inThree);
        claim("HasMateOrSingleEscapeCheck", b.HasMateOrSingleEscapeCheck(kNoSquare, kNoSquare),
              brute_force::MatesWithin(s.fen, 1));
        claim("IsMateInTwoByCheckWithOneReply", b.IsMateInTwoByCheckWithOneReply(), inTwo);
        claim("IsMateInTwoNearBlackKing", b.IsMateInTwoNearBlackKing(), inTwo);
        claim("ShortMateSearchWithRegisterNode", b.ShortMateSearchWithRegisterNode(), inThree);
        claim("ShortMateSearchWithRegister", b.ShortMateSearchWithRegister(), inThree);
        claim("IsMateByChecksWithSingleEscape", b.IsMateByChecksWithSingleEscape(5), inThree);
        claim("HasWhiteKingOppositionMoveForcingMate", b.HasWhiteKingOppositionMoveForcingMate(), inThree);
        if (round % 4 == 0) {
            TChessMove checks[kMaxMoves];
            const uint8_t n = b.GenerateWhiteCheckingMoves(checks);
            for (uint8_t i = 0; i < n; ++i) {
                const bool forced = b.DoesWhiteMoveForceQuickMate(checks[i]);
                claim("DoesWhiteMoveForceQuickMate", forced, inThree);
                EXPECT_TRUE(!forced || HasKey(s.fen, 3, checks[i])) << MoveText(checks[i]);
            }
        }
        claim("IsMateByChecksWithSingleEscapeSimple", b.IsMateByChecksWithSingleEscapeSimple(5), inThree);

        // With the register: the same claims hold, and what the searches
        // left in it is true.
        TChessboard& r = **s.p;
        const TChessboard registered = r;
        EXPECT_EQ(r.IsMateInTwoNearBlackKing() && !inTwo, false);
        EXPECT_EQ(r.IsMateInTwoByCheckWithOneReply() && !inTwo, false);
        EXPECT_EQ(r.ShortMateSearchWithRegisterNode() && !inThree, false);
        EXPECT_EQ(r.ShortMateSearchWithRegister() && !inThree, false);
        EXPECT_EQ(r.FindMateWithExtensions(5, kNoSquare, kNoSquare) && !inThree, false);
        ASSERT_TRUE(SameBoard(registered, r)) << "register-backed searches";
        const uint8_t three = s.p->Lookup(3), five = s.p->Lookup(5);
        EXPECT_TRUE(three != 1 || inTwo) << "stored mate in two";
        EXPECT_TRUE(three != 0 || !inTwo) << "stored no mate in two";
        EXPECT_TRUE(five != 1 || inThree) << "stored mate in three";

        // The key-square searches also win by material; where no material
        // win can arise they report the first move of a mate.
        b.m_pContext->m_nKeySquare = b.BlackKingSquare();
        const bool mateOnly = !CanWinByMaterial(b);
        for (bool guard : {false, true}) {
            b.m_pContext->m_keySquareMove = TChessMove{};
            const bool found = guard ? b.FindKeySquareWinGuardPawn(3) : b.FindKeySquareWin(3);
            const char* name = guard ? "FindKeySquareWinGuardPawn" : "FindKeySquareWin";
            if (!mateOnly) {
                ASSERT_TRUE(SameBoard(before, b)) << name;
                byMaterial += found ? 1 : 0;
                continue;
            }
            claim(name, found, inThree);
            EXPECT_TRUE(!found || HasKey(s.fen, 3, b.m_pContext->m_keySquareMove));
        }
        if (b.FindKeySquareWinExtended(2) && mateOnly) {
            ++claims;
            ++byName["FindKeySquareWinExtended"];
            EXPECT_TRUE(HasKey(s.fen, 2, b.m_pContext->m_keySquareMove) ||
                        HasKey(s.fen, 4, b.m_pContext->m_keySquareMove));
        }
        ASSERT_TRUE(SameBoard(before, b)) << "FindKeySquareWinExtended";

        // The look-aheads that claim no mate still leave the position as found.
        (void)b.CanForceWithSafeChecks(2);
        TChessMove checks[kMaxMoves];
        const uint8_t n = b.GenerateWhiteCheckingMoves(checks);
        for (uint8_t i = 0; i < n; ++i) (void)b.DoesCheckingCaptureKeepSquare(b.BlackKingSquare(), checks[i]);
        TChessMove out[kMaxMoves];
        (void)b.GenerateWhiteSafeChecksNoRepetition(out);
        ASSERT_TRUE(SameBoard(before, b)) << "safe-check look-aheads";

        // The cut-off rules' questions leave the position as found.
        TChessMove two[2];
        (void)(b.CollectSafeWhiteChecksUpToTwo(two) + b.FindSingleSafeCheckWithOneDefence(two) +
               b.ListBlackInterpositions(b.WhiteKingSquare(), b.BlackKingSquare(), out) +
               b.CanWhiteRecaptureIntoRegisterWin() + b.HasBlackOfficerLegalMove() +
               b.CanWhitePawnPromoteAgainstBareKing() + b.CountBlackKingFlightsUpToTwo() +
               b.CountBlackOfficerGuardsAroundKing() + b.IsPromotionSquareSafe(int8_t(round % 8)));
        ASSERT_TRUE(SameBoard(before, b)) << "cut-off rule questions";

        // Down a line on the stack: the tests that read the line (the last
        // black move, a pass in an ancestor) leave every position of it.
        TChessboard* w = nullptr;
        for (int sq = 0; sq < 64 && !w; ++sq) {
            if (!IsWhitePiece(b.m_aSquares[sq])) continue;
            TChessMove own[kMaxMoves];
            const uint8_t k = b.RemoveIllegalWhiteMoves(own, b.GenerateWhitePieceMoves(uint8_t(sq), own));
            for (uint8_t i = 0; i < k && !w; ++i) w = s.plain->Play(b, own[k - 1 - i]);
        }
        if (!w || w->m_nBlackChecker != kNoSquare) continue;
        TChessMove replies[kMaxMoves];
        const int replyCount = w->GenerateLegalBlackMoves(replies);
        TChessboard* rep = nullptr;
        for (int i = 0; i < replyCount && !rep; ++i) rep = s.plain->Play(*w, replies[i]);
        if (!rep) continue;
        const TChessboard wBefore = *w, rBefore = *rep;
        TChessMove back{};
        (void)(rep->FindCheckForcingLastMoveBack(&back) + rep->IsMateByChecksWithSingleEscape(3) +
               rep->HasMateOrSingleEscapeCheck(rep->m_move.m_nFrom, rep->m_move.m_nTo) +
               rep->FindMateWithExtensions(3, rep->m_move.m_nTo, kNoSquare));
        ASSERT_TRUE(SameBoard(wBefore, *w) && SameBoard(rBefore, *rep)) << "tests on a line";
        TChessMove nexts[kMaxMoves];
        const int nextCount = rep->m_nWhiteChecker != kNoSquare ? rep->GenerateWhiteCheckEvasions(nexts) : 0;
        TChessboard* p = nullptr;
        for (int sq = 0; sq < 64 && !p && nextCount == 0; ++sq) {
            if (!IsWhitePiece(rep->m_aSquares[sq])) continue;
            TChessMove own[kMaxMoves];
            const uint8_t k = rep->GenerateWhitePieceMoves(uint8_t(sq), own);
            for (uint8_t i = 0; i < k && !p; ++i) p = s.plain->Play(*rep, own[i]);
        }
        if (!p) continue;
        ++lines;
        const TChessboard pBefore = *p;
        const uint8_t threat = p->HasThreatAfterBlackPassInAncestor(*w);
        EXPECT_LE(threat, 1);
        ASSERT_TRUE(SameBoard(wBefore, *w) && SameBoard(rBefore, *rep) && SameBoard(pBefore, *p))
            << "HasThreatAfterBlackPassInAncestor";
    }
    EXPECT_GT(claims, 40);
    EXPECT_GT(lines, 50) << "too few lines to test the tests that read them";
    for (const char* name : {"FindMateWithExtensions", "FindForcingCheckLine", "HasMateOrSingleEscapeCheck",
                             "IsMateInTwoByCheckWithOneReply", "IsMateInTwoNearBlackKing",
                             "ShortMateSearchWithRegisterNode", "ShortMateSearchWithRegister",
                             "IsMateByChecksWithSingleEscape",
                             "IsMateByChecksWithSingleEscapeSimple", "DoesWhiteMoveForceQuickMate"})
        EXPECT_GE(byName[name], 3) << name << " claimed too few mates to be tested";
    for (const auto& [name, count] : byName) RecordProperty(name, count);
    EXPECT_GT(longer, 5) << "too few mates beyond two moves to test the deeper searches";
    RecordProperty("claims", claims);
    EXPECT_GT(byMaterial, 0) << "no key-square win by material";
    RecordProperty("key-square wins where material counts", byMaterial);
}

// Where no material can be won, every key-square win is a mate, and the
// move reported is the first move of one.
TEST(ForcingLinesAndShortMatesProperty, KeySquareWinsWithoutMaterialAreMates) {
    std::mt19937 rng(20261219);
    std::map<std::string, int> byName;
    for (int round = 0; round < 300 && !HasFailure(); ++round) {
        Sample s = NextSample(rng, 5, true);
        SCOPED_TRACE(s.fen);
        TChessboard& b = **s.plain;
        ASSERT_FALSE(CanWinByMaterial(b));
        const TChessboard before = b;
        b.m_pContext->m_nKeySquare = b.BlackKingSquare();
        for (int form = 0; form < 3; ++form) {
            b.m_pContext->m_keySquareMove = TChessMove{};
            const char* name = form == 0 ? "FindKeySquareWin" : form == 1 ? "FindKeySquareWinGuardPawn"
                                                                           : "FindKeySquareWinExtended";
            const bool found = form == 0   ? b.FindKeySquareWin(3)
                               : form == 1 ? b.FindKeySquareWinGuardPawn(3)
                                           : b.FindKeySquareWinExtended(2);
            ASSERT_TRUE(SameBoard(before, b)) << name;
            if (!found) continue;
            ++byName[name];
            const TChessMove key = b.m_pContext->m_keySquareMove;
            // The extended form may look two moves deeper.
            EXPECT_TRUE(HasKey(s.fen, 3, key) || (form == 2 && HasKey(s.fen, 4, key)))
                << name << " claims " << MoveText(key);
        }
    }
    for (const char* name : {"FindKeySquareWin", "FindKeySquareWinGuardPawn", "FindKeySquareWinExtended"})
        EXPECT_GE(byName[name], 3) << name << " claimed too few mates to be tested";
    for (const auto& [name, count] : byName) RecordProperty(name, count);
}

// A stop aimed at another thread leaves a key-square search running; one
// aimed at every thread (or at this one) ends it with no answer.
TEST(ForcingLinesAndShortMatesProperty, KeySquareSearchStopsOnlyForThisThread) {
    std::mt19937 rng(11);
    int seen = 0;
    for (int round = 0; round < 400 && seen < 3; ++round) {
        Sample s = NextSample(rng, 5, true);
        TChessboard& b = **s.p;
        b.m_pContext->m_nKeySquare = b.BlackKingSquare();
        if (!b.FindKeySquareWin(2)) continue;
        ++seen;
        SCOPED_TRACE(s.fen);
        TChessProblem& problem = s.p->m_problem;
        problem.m_nRunState = RS_STOP;
        problem.m_nStopTargetId = int16_t(b.m_pContext->m_nThreadId + 1);
        EXPECT_TRUE(b.FindKeySquareWin(2));
        EXPECT_TRUE(b.FindMateWithExtensions(3, kNoSquare, kNoSquare));
        problem.m_nStopTargetId = int16_t(b.m_pContext->m_nThreadId);
        EXPECT_FALSE(b.FindKeySquareWin(2));
        problem.m_nStopTargetId = -1;
        EXPECT_FALSE(b.FindKeySquareWinGuardPawn(2));
        EXPECT_FALSE(b.FindKeySquareWinExtended(2));
        problem.m_nRunState = RS_RUN;
        EXPECT_TRUE(b.FindKeySquareWin(2));
    }
    EXPECT_EQ(seen, 3);
}

} // namespace
