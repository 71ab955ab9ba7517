#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "board/queen_check_tables.h"
#include "support/fen_letters.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// ---- Independent reference: legal white moves played with the full make-move ----

int LegalWhiteMoves(TChessboard& pos, TChessMove* moves) {
    int count = 0;
    if (pos.m_nWhiteChecker != 255) {
        count = pos.GenerateWhiteCheckEvasions(moves);
    } else {
        for (int sq = 0; sq < 64; ++sq)
            if (IsWhitePiece(pos.m_aSquares[sq]))
                count += pos.GenerateWhitePieceMoves(uint8_t(sq), moves + count);
    }
    return pos.RemoveIllegalWhiteMoves(moves, uint8_t(count));
}

bool IsMated(TChessboard& pos) {
    TChessMove replies[kMaxMoves];
    return pos.m_nBlackChecker != 255 && pos.GenerateLegalBlackMoves(replies) == 0;
}

bool BruteForceMateInOne(TestPosition& tp, const TChessboard& pos) {
    TChessMove moves[kMaxMoves];
    const int count = LegalWhiteMoves(const_cast<TChessboard&>(pos), moves);
    for (int i = 0; i < count; ++i) {
        TChessboard* child = tp.Play(pos, moves[i]);
        if (child && IsMated(*child)) return true;
    }
    return false;
}

// Plays the move FindMateInOne reported and says whether it mates.
bool ReportedMoveMates(TestPosition& tp, const TChessboard& pos) {
    const TChessMove found = tp.m_pContext->m_foundMateMove;
    TChessMove moves[kMaxMoves];
    const int count = LegalWhiteMoves(const_cast<TChessboard&>(pos), moves);
    for (int i = 0; i < count; ++i) {
        if (moves[i].m_nFrom != found.m_nFrom || moves[i].m_nTo != found.m_nTo ||
            moves[i].PromotionKind() != found.PromotionKind())
            continue;
        TChessboard* child = tp.Play(pos, moves[i]);
        return child && IsMated(*child);
    }
    return false;
}

// HasMateInOne and FindMateInOne agree with the brute force and leave the
// position as it was.
void CrossCheck(TestPosition& tp, TChessboard& pos, const std::string& where) {
    const TChessboard before = pos;
    const bool expected = BruteForceMateInOne(tp, pos);
    ASSERT_EQ(pos.HasMateInOne(), expected) << where;
    ASSERT_EQ(0, std::memcmp(&before, &pos, sizeof pos)) << where;
    ASSERT_EQ(pos.FindMateInOne(), expected) << where;
    ASSERT_EQ(0, std::memcmp(&before, &pos, sizeof pos)) << where;
    if (expected) {
        ASSERT_TRUE(ReportedMoveMates(tp, pos)) << where;
    }
}

const char* kNoMove = nullptr;
constexpr int kScoreKept = -1; // the score byte of m_foundMateMove stays as it was
constexpr int8_t kSentinelScore = 77;
constexpr uint8_t kInCheck = 1;      // White is in check
constexpr uint8_t kNothingTried = 2; // the neighbourhood rule answers before any copy is made

struct TMateCase {
    const char* name;
    const char* fen;
    const char* lastFrom; // Black's last move, or null
    const char* lastTo;
    bool mate;
    const char* from; // first mating move in the test's order
    const char* to;
    uint8_t promotion;
    int score;     // expected score byte of the stored move, or kScoreKept
    uint8_t flags; // kInCheck, kNothingTried
};

const TMateCase kMateCases[] = {
    {"back rank", "6k1/5ppp/8/8/8/8/8/R5K1", kNoMove, kNoMove, true, "a1", "a8", 0, kScoreKept, 0},
    {"smothered knight", "6rk/6pp/8/6N1/8/8/8/6K1", kNoMove, kNoMove, true, "g5", "f7", 0,
     kScoreKept, 0},
    // e8=Q gives no check; the pawn on the seventh rank switches the
    // rejection stage off although f6 is a free neighbour.
    {"underpromotion to knight", "5bnr/4Ppkp/6pp/8/8/8/8/K7", kNoMove, kNoMove, true, "e7", "e8",
     PK_KNIGHT, kScoreKept, 0},
    // Rf1+ alone lets the king out to g2; after castling the king holds g2.
    {"castling", "8/8/8/8/4ppp1/4pkp1/8/2N1K2R", kNoMove, kNoMove, true, "e1", "g1", 0, kScoreKept,
     0},
    {"castling after the rook came back", "8/8/8/8/4ppp1/4pkp1/8/2N1K2R", "h2", "h1", false,
     kNoMove, kNoMove, 0, 0, 0},
    {"castling after the king came back", "8/8/8/8/4ppp1/4pkp1/8/2N1K2R", "f1", "e1", false,
     kNoMove, kNoMove, 0, 0, 0},
    {"en passant opens the bishop", "5rbr/6bk/7p/4Pp2/8/8/8/KB6", "f7", "f5", true, "e5", "f6", 0,
     1, 0},
    {"no en passant without the double step", "5rbr/6bk/7p/4Pp2/8/8/8/KB6", kNoMove, kNoMove, false,
     kNoMove, kNoMove, 0, 0, 0},
    {"no en passant after a single step", "5rbr/6bk/7p/4Pp2/8/8/8/KB6", "f6", "f5", false, kNoMove,
     kNoMove, 0, 0, 0},
    {"queen, the third listed square", "7k/8/6K1/8/8/8/8/1Q6", kNoMove, kNoMove, true, "b1", "b8",
     0, 0, 0},
    {"discovered rook check by a bishop", "R2B3k/6pp/8/8/8/8/8/K7", kNoMove, kNoMove, true, "d8",
     "e7", 0, 0, 0},
    {"mating evasion", "r5k1/5ppp/8/8/4Q3/8/8/K7", kNoMove, kNoMove, true, "e4", "a8", 0, 0,
     kInCheck},
    // The pawn's check is answered by a king step off the long diagonal.
    {"in check, a king step uncovers the mate", "7k/4N2p/3p4/4K3/8/8/8/B7", kNoMove, kNoMove, true,
     "e5", "e4", 0, 0, kInCheck},
    {"in check, the mate is illegal", "r5k1/5ppp/8/8/8/8/8/KR6", kNoMove, kNoMove, false, kNoMove,
     kNoMove, 0, 0, kInCheck},
    {"stalemated black", "k7/P7/1K6/8/8/8/8/8", kNoMove, kNoMove, false, kNoMove, kNoMove, 0, 0, 0},
    {"check that is not mate", "4k3/8/8/8/8/8/8/R3K3", kNoMove, kNoMove, false, kNoMove, kNoMove, 0,
     0, 0},
    {"rook pinned on a diagonal", "6k1/5ppp/1b6/8/3R4/8/5K2/8", kNoMove, kNoMove, false, kNoMove,
     kNoMove, 0, 0, 0},
    {"same rook unpinned", "6k1/5ppp/8/8/3R4/8/5K2/8", kNoMove, kNoMove, true, "d4", "d8", 0,
     kScoreKept, 0},
    {"rook moving along its pin line", "8/3ppp2/3pkp2/3n4/K1R3r1/6NB/8/8", kNoMove, kNoMove, true,
     "c4", "e4", 0, kScoreKept, 0},
    {"knight double check", "5qrk/7p/8/4N3/8/8/8/B1K5", kNoMove, kNoMove, true, "e5", "f7", 0,
     kScoreKept, 0},
    {"knight double check with a flight", "5qrk/8/8/4N3/8/8/8/B1K5", kNoMove, kNoMove, false,
     kNoMove, kNoMove, 0, 0, 0},
    {"two knight mates, table order", "6rk/6pr/8/4N3/8/8/8/1K6", kNoMove, kNoMove, true, "e5", "f7",
     0, kScoreKept, 0},
    // Three free squares around the black king against a rook, and two not on
    // one diagonal against a bishop, still leave mates: the king's step that
    // uncovers the line, the rook's capture next to the king.
    {"king uncovers the rook", "8/8/3p1p2/3pkp2/5p2/8/4K3/4R3", kNoMove, kNoMove, true, "e2", "d3",
     0, 0, 0},
    {"king uncovers the bishop", "5B2/1p2K3/pP6/P1kp4/P2p2P1/3P4/8/8", kNoMove, kNoMove, true, "e7",
     "d7", 0, 0, 0},
    {"rook takes next to the king", "8/8/5K2/3rp3/PRrkP3/1P1np3/8/8", kNoMove, kNoMove, true, "b4",
     "c4", 0, 0, 0},
    // Four free squares against the rook: Rxa5+ is never tried.
    {"rook and king against a free king", "8/8/8/p2k4/8/8/8/R3K3", kNoMove, kNoMove, false, kNoMove,
     kNoMove, 0, 0, kNothingTried},
    {"bare king in the open", "8/8/8/3k4/8/2P5/8/4K3", kNoMove, kNoMove, false, kNoMove, kNoMove, 0,
     0, kNothingTried},
};

} // namespace

TEST(QueenCheckTables, SizesAndIndex) {
    int pairs = 0, maxLength = 0;
    size_t bytes = 0;
    for (int k = 0; k < 64; ++k) {
        for (int q = 0; q < 64; ++q) {
            const uint16_t entry = g_aQueenCheckSquareIndex[k * 64 + q];
            if (KingDistance(k, q) <= 1) {
                EXPECT_EQ(entry, kQueenCheckNoList) << k << " " << q;
                continue;
            }
            ASSERT_NE(entry, kQueenCheckNoList);
            EXPECT_EQ((entry & kQueenCheckAligned) != 0, AreAligned(k, q)) << k << " " << q;
            const int offset = entry & kQueenCheckOffsetMask;
            const int length = g_aQueenCheckSquareLists[offset];
            ASSERT_LE(offset + 1 + length, kQueenCheckListBytes);
            ++pairs;
            bytes += 1 + length;
            maxLength = std::max(maxLength, length);
        }
    }
    EXPECT_EQ(pairs, 3612);
    EXPECT_EQ(bytes, 25924u);
    EXPECT_EQ(maxLength, 12);
}

TEST(QueenCheckTables, HandWorkedLists) {
    auto list = [](const char* king, const char* queen) {
        const uint16_t entry = g_aQueenCheckSquareIndex[Sq(king) * 64 + Sq(queen)];
        const uint8_t* p = g_aQueenCheckSquareLists + (entry & kQueenCheckOffsetMask);
        return std::vector<int>(p + 1, p + 1 + p[0]);
    };
    const int R = kQueenCheckRayStart;
    // Rays north (a4, a8), east (e1), north-east (e5, h8).
    EXPECT_EQ(list("e8", "a1"),
              (std::vector<int>{Sq("a4") + R, Sq("a8"), Sq("e1") + R, Sq("e5") + R, Sq("h8")}));
    // Aligned on the diagonal: that diagonal is left out.
    EXPECT_EQ(list("e8", "a4"), (std::vector<int>{Sq("a8") + R, Sq("e4") + R}));
    // Aligned on the file, and no other ray meets a line of the king.
    EXPECT_TRUE(list("e8", "e1").empty());
    // Not aligned: the walk up the a-file starts marked at a2.
    EXPECT_EQ(list("c2", "a1"), (std::vector<int>{Sq("a2") + R, Sq("a4"), Sq("b1") + R, Sq("c1"), Sq("d1"),
                                                 Sq("b2") + R, Sq("c3")}));
}

// Every listed square, and only those, lies on a queen ray off the
// queen-king line and shares a line with the king; rays come in the fixed
// order and run outward from the queen.
TEST(QueenCheckTables, ListsMatchTheGeometry) {
    const int fileSteps[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    const int rankSteps[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    for (int k = 0; k < 64; ++k) {
        for (int q = 0; q < 64; ++q) {
            if (KingDistance(k, q) <= 1) continue;
            std::vector<int> expected;
            for (int ray = 0; ray < 8; ++ray) {
                const int df = fileSteps[ray], dr = rankSteps[ray];
                bool first = true;
                for (int f = FileOf(q) + df, r = RankOf(q) + dr; IsOnBoard(f, r);
                     f += df, r += dr) {
                    const int s = SquareOf(f, r);
                    // Along the queen-king line the queen cannot give a new check.
                    const bool onQueenKingLine =
                        AreAligned(q, k) && (FileOf(s) - FileOf(q)) * (RankOf(k) - RankOf(q)) ==
                                                (RankOf(s) - RankOf(q)) * (FileOf(k) - FileOf(q));
                    if (!AreAligned(s, k) || onQueenKingLine) continue;
                    expected.push_back(s + (first ? kQueenCheckRayStart : 0));
                    first = false;
                }
            }
            const uint16_t entry = g_aQueenCheckSquareIndex[k * 64 + q];
            const uint8_t* p = g_aQueenCheckSquareLists + (entry & kQueenCheckOffsetMask);
            ASSERT_EQ(std::vector<int>(p + 1, p + 1 + p[0]), expected)
                << "king " << k << " queen " << q;
        }
    }
}

TEST(MateInOne, AcceptanceTable) {
    for (const TMateCase& c : kMateCases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen, 1);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        TChessboard& pos = *tp;
        const TChessboard before = pos;
        ASSERT_EQ(pos.m_nBlackChecker, 255);
        ASSERT_EQ(pos.m_nWhiteChecker != 255, (c.flags & kInCheck) != 0);

        EXPECT_EQ(pos.HasMateInOne(), c.mate);
        EXPECT_EQ(0, std::memcmp(&before, &pos, sizeof pos));
        if (c.flags & kNothingTried) {
            const TChessboard& slot = tp.m_pContext->m_aBoardStack[pos.m_shPliesLeft];
            const TChessboard zero{};
            EXPECT_EQ(0, std::memcmp(&slot, &zero, sizeof zero)) << "a move was tried";
        }

        tp.m_pContext->m_foundMateMove = TChessMove{0, 0, 0, kSentinelScore};
        EXPECT_EQ(pos.FindMateInOne(), c.mate);
        EXPECT_EQ(0, std::memcmp(&before, &pos, sizeof pos));
        const TChessMove found = tp.m_pContext->m_foundMateMove;
        if (c.mate) {
            EXPECT_EQ(found.m_nFrom, Sq(c.from));
            EXPECT_EQ(found.m_nTo, Sq(c.to));
            EXPECT_EQ(found.PromotionKind(), c.promotion);
            EXPECT_EQ(found.m_nScore, c.score == kScoreKept ? kSentinelScore : c.score);
        } else {
            EXPECT_EQ(found.m_nScore, kSentinelScore) << "nothing stored without a mate";
            EXPECT_EQ(found.m_nFrom, 0);
            EXPECT_EQ(found.m_nTo, 0);
        }
        EXPECT_EQ(BruteForceMateInOne(tp, pos), c.mate) << "the table entry itself is wrong";
    }
}

TEST(MateInOne, QueenPromotionRefusedWhileKnightMates) {
    TestPosition tp("5bnr/4Ppkp/6pp/8/8/8/8/K7", 1);
    EXPECT_FALSE(tp->IsWhiteMoveMateWithPromotion(Sq("e7"), Sq("e8"), PK_QUEEN));
    EXPECT_TRUE(tp->IsWhiteMoveMateWithPromotion(Sq("e7"), Sq("e8"), PK_KNIGHT));
}

// ---- The single-move operations ----

namespace {

enum class TOp { Rook, Bishop, Knight, At };

struct TSingleCase {
    const char* name;
    const char* fen;
    TOp op;
    const char* from;
    const char* to;
    bool mate;
    bool inPlace; // no copy is made
};

const TSingleCase kSingleCases[] = {
    {"back-rank rook check", "6k1/5ppp/8/8/3R4/8/5K2/8", TOp::Rook, "d4", "d8", true, true},
    {"rook pinned on a diagonal", "6k1/5ppp/1b6/8/3R4/8/5K2/8", TOp::Rook, "d4", "d8", false, true},
    {"rook moving along its rank pin", "8/3ppp2/3pkp2/3n4/K1R3r1/6NB/8/8", TOp::Rook, "c4", "e4",
     true, true},
    {"knight uncovering a bishop", "5qrk/7p/8/4N3/8/8/8/B1K5", TOp::Knight, "e5", "f7", true, true},
    {"double check with a flight", "5qrk/8/8/4N3/8/8/8/B1K5", TOp::Knight, "e5", "f7", false, true},
    {"single knight check, queen takes", "5qrk/7p/8/4N3/8/8/8/2K5", TOp::Knight, "e5", "f7", false,
     true},
    {"quiet bishop check", "6bk/7p/8/8/8/8/5B2/K7", TOp::Bishop, "f2", "d4", true, true},
    {"bishop capture with check", "6bk/7p/8/8/3p4/8/5B2/K7", TOp::Bishop, "f2", "d4", true, false},
    {"rook takes with check", "r5k1/5ppp/8/8/8/8/8/R5K1", TOp::Rook, "a1", "a8", true, false},
    {"plain move", "6k1/5ppp/8/8/8/8/8/R5K1", TOp::At, "a1", "a8", true, false},
};

bool RunOp(TChessboard& pos, TOp op, bool store, const char* from, const char* to) {
    const int8_t ff = int8_t(Sq(from) & 7), fr = int8_t(Sq(from) >> 3);
    const int8_t tf = int8_t(Sq(to) & 7), tr = int8_t(Sq(to) >> 3);
    switch (op) {
    case TOp::Rook:
        return store ? pos.TryWhiteRookMoveAsMateInOne(ff, fr, tf, tr) : pos.IsRookCheckMate(ff, fr, tf, tr);
    case TOp::Bishop:
        return store ? pos.TryWhiteBishopMoveAsMateInOne(ff, fr, tf, tr)
                     : pos.IsBishopCheckMate(ff, fr, tf, tr);
    case TOp::Knight:
        return store ? pos.TryWhiteKnightMoveAsMateInOne(ff, fr, tf, tr)
                     : pos.IsKnightCheckMate(ff, fr, tf, tr);
    case TOp::At:
        return store ? pos.TryWhiteMoveAsMateInOne(ff, fr, tf, tr) : pos.IsWhiteMoveMateAt(ff, fr, tf, tr);
    }
    return false;
}

} // namespace

TEST(SingleMoveMates, TableAndStoringTwins) {
    for (const TSingleCase& c : kSingleCases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen, 1);
        TChessboard& pos = *tp;
        const TChessboard before = pos;
        TChessboard& slot = tp.m_pContext->m_aBoardStack[pos.m_shPliesLeft];
        for (bool store : {false, true}) {
            std::memset(static_cast<void*>(&slot), 0, sizeof slot);
            tp.m_pContext->m_foundMateMove = TChessMove{0, 0, 0, kSentinelScore};
            EXPECT_EQ(RunOp(pos, c.op, store, c.from, c.to), c.mate);
            EXPECT_EQ(0, std::memcmp(&before, &pos, sizeof pos)) << "position changed";
            const TChessboard zero{};
            EXPECT_EQ(c.inPlace, std::memcmp(&slot, &zero, sizeof zero) == 0);
            const TChessMove found = tp.m_pContext->m_foundMateMove;
            if (store && c.mate) {
                EXPECT_EQ(found.m_nFrom, Sq(c.from));
                EXPECT_EQ(found.m_nTo, Sq(c.to));
                EXPECT_EQ(found.m_nPromotion, 0);
                // In place the score byte is left alone; a copy stores the made move.
                EXPECT_EQ(found.m_nScore, c.inPlace ? kSentinelScore : 0);
            } else {
                EXPECT_EQ(found.m_nFrom, 0);
                EXPECT_EQ(found.m_nScore, kSentinelScore);
            }
        }
        EXPECT_EQ(BruteForceMateInOne(tp, pos), tp->HasMateInOne());
    }
}

TEST(SingleMoveMates, EnPassantStoredWithItsFlag) {
    TestPosition tp("5rbr/6bk/7p/4Pp2/8/8/8/KB6", 1);
    tp.SetLastMove("f7", "f5");
    tp.m_pContext->m_foundMateMove = TChessMove{0, 0, 0, kSentinelScore};
    EXPECT_TRUE(tp->IsWhiteMoveMate(Sq("e5"), Sq("f6")));
    EXPECT_TRUE(tp->TryWhiteMoveAsMateInOne(4, 4, 5, 5));
    const TChessMove found = tp.m_pContext->m_foundMateMove;
    EXPECT_EQ(found.m_nFrom, Sq("e5"));
    EXPECT_EQ(found.m_nTo, Sq("f6"));
    EXPECT_EQ(found.m_nScore, 1);
}

TEST(SingleMoveMates, CastlingRefusedOnceTheRightsAreGone) {
    const char* fen = "8/8/8/8/4ppp1/4pkp1/8/2N1K2R";
    TestPosition intact(fen, 1);
    EXPECT_TRUE(intact->IsCastlingMate(Sq("g1")));
    TestPosition rookBack(fen, 1);
    rookBack.SetLastMove("h2", "h1");
    EXPECT_FALSE(rookBack->IsCastlingMate(Sq("g1")));
}

// An in-place try on a position whose officer table is not valid (three
// knights) puts every byte back, stale table entries included.
TEST(SingleMoveMates, InPlaceTryRestoresAnInvalidTable) {
    TestPosition tp("6rk/6pp/8/6N1/8/1N6/8/N5K1", 1);
    TChessboard& pos = *tp;
    ASSERT_FALSE(pos.m_bPieceSquaresValid);
    pos.m_aWhitePieceSquares[WPS_KNIGHT1] = 63;
    pos.m_aWhitePieceSquares[WPS_KNIGHT2] = 62;
    const TChessboard before = pos;
    EXPECT_TRUE(pos.IsKnightCheckMate(6, 4, 5, 6));
    EXPECT_EQ(0, std::memcmp(&before, &pos, sizeof pos));
}

// Under a move restriction a quiet check onto a forbidden square is no move:
// the black bishop that the restriction took off the board could take the
// checker. The smothered Nf7 lands on a light square; rook and bishop checks
// onto a cage wall or cage square are refused the same way.
TEST(SingleMoveMates, RestrictedQuietCheckIsNoMate) {
    const struct {
        const char* fen;
        uint8_t mode;
        TOp op;
        const char* from;
        const char* to;
        bool mate;
    } cases[] = {
        {"6rk/6pp/8/4N3/8/8/8/K7", 0, TOp::Knight, "e5", "f7", true},
        {"6rk/6pp/8/4N3/8/8/8/K7", 1, TOp::Knight, "e5", "f7", true},  // light squares only
        {"6rk/6pp/8/4N3/8/8/8/K7", 2, TOp::Knight, "e5", "f7", false}, // dark squares only
        {"6k1/5ppp/8/8/8/8/8/R5K1", 3, TOp::Rook, "a1", "a8", false},  // a8 is a cage wall
        {"7k/5K1p/8/8/8/8/8/2B5", 0, TOp::Bishop, "c1", "b2", true},
        {"7k/5K1p/8/8/8/8/8/2B5", 3, TOp::Bishop, "c1", "b2", false}, // b2 is inside the cage
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " mode " + std::to_string(c.mode));
        TestPosition tp(c.fen, 1);
        tp->m_nMoveRestriction = uint8_t((tp->m_nMoveRestriction & ~3) | c.mode);
        tp->m_shPliesAtRoot = 3; // not the root: the caged mode takes no bishop off
        tp.m_pContext->m_aBishopCageWalls.Clear().Insert(Sq("a8"));
        tp.m_pContext->m_aBishopCageSquares.Clear().Insert(Sq("b2"));
        const TChessboard before = *tp;
        for (bool store : {false, true}) EXPECT_EQ(RunOp(*tp, c.op, store, c.from, c.to), c.mate);
        EXPECT_EQ(tp->HasMateInOne(), c.mate);
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof before));
    }
}

// ---- Cross-checks against the brute force ----

namespace {

const char* DataDir() {
    const char* dir = std::getenv("QUORVANE_DATA_DIR");
    return dir ? dir : "../shared/data";
}

struct TEpdLine {
    std::string placement, side, castling, enPassant;
    int mateIn = 0;
    std::string pv; // first PV move, UCI
};

std::vector<TEpdLine> ReadEpd(const std::string& path) {
    std::vector<TEpdLine> lines;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        TEpdLine line;
        std::string bm, mate;
        if (!(fields >> line.placement >> line.side >> line.castling >> line.enPassant >> bm >>
              mate))
            continue;
        if (bm != "bm" || mate.size() < 2 || mate[0] != '#') continue;
        line.mateIn = std::atoi(mate.c_str() + 1);
        std::string word;
        while (fields >> word)
            if (word == "PV:" && (fields >> line.pv)) break;
        lines.push_back(line);
    }
    return lines;
}

// Castling our positions would allow but the record's rights forbid.
bool HasUnrecordedWhiteCastling(const TEpdLine& line, const TChessboard& pos) {
    if (pos.m_aSquares[4] != WK) return false;
    return (pos.m_aSquares[7] == WR && line.castling.find('K') == std::string::npos) ||
           (pos.m_aSquares[0] == WR && line.castling.find('Q') == std::string::npos);
}

void ApplyEnPassant(TestPosition& tp, const std::string& square) {
    if (square.size() != 2 || square[1] != '6') return;
    const std::string from{square[0], '7'}, to{square[0], '5'};
    tp.SetLastMove(from.c_str(), to.c_str());
}

TChessMove MoveFromUci(const std::string& uci) {
    uint8_t promotion = 0;
    if (uci.size() > 4) {
        switch (uci[4]) {
        case 'q':
            promotion = PK_QUEEN;
            break;
        case 'r':
            promotion = PK_ROOK;
            break;
        case 'b':
            promotion = PK_BISHOP;
            break;
        case 'n':
            promotion = PK_KNIGHT;
            break;
        }
    }
    return TChessMove{Sq(uci.c_str()), Sq(uci.c_str() + 2), promotion, 0};
}

bool IsBlackCastling(const TChessboard& pos, const TChessMove& move) {
    return pos.m_aSquares[move.m_nFrom] == BK &&
           std::abs(FileOf(move.m_nFrom) - FileOf(move.m_nTo)) == 2;
}

// Composed problems: id, stipulation, full FEN, keys (UCI, blank-separated).
std::vector<TEpdLine> ReadComposed(const std::string& path) {
    std::vector<TEpdLine> lines;
    std::ifstream in(path);
    std::string text;
    std::getline(in, text); // header
    while (std::getline(in, text)) {
        std::vector<std::string> columns;
        std::istringstream row(text);
        for (std::string column; std::getline(row, column, '\t');) columns.push_back(column);
        if (columns.size() < 4 || columns[1].size() < 2 || columns[1][0] != '#') continue;
        TEpdLine line;
        std::istringstream fen(columns[2]);
        fen >> line.placement >> line.side >> line.castling >> line.enPassant;
        line.mateIn = std::atoi(columns[1].c_str() + 1);
        std::istringstream keys(columns[3]);
        keys >> line.pv;
        lines.push_back(line);
    }
    return lines;
}

// All positions one white and one black move after the root.
int CrossCheckTwoPliesDeep(const TEpdLine& line) {
    TestPosition tp(line.placement, 3);
    ApplyEnPassant(tp, line.enPassant);
    TChessboard& root = *tp;
    TChessMove moves[kMaxMoves];
    const int count = LegalWhiteMoves(root, moves);
    int positions = 0;
    for (int m = 0; m < count; ++m) {
        TChessboard* child = tp.Play(root, moves[m]);
        if (!child) continue;
        TChessMove replies[kMaxMoves];
        const int replyCount = child->GenerateLegalBlackMoves(replies);
        for (int r = 0; r < replyCount; ++r) {
            TChessboard* grandchild = tp.Play(*child, replies[r]);
            if (!grandchild) continue;
            CrossCheck(tp, *grandchild,
                       line.placement + " " + std::to_string(moves[m].m_nFrom) + "-" +
                           std::to_string(moves[m].m_nTo) + " " +
                           std::to_string(replies[r].m_nFrom) + "-" +
                           std::to_string(replies[r].m_nTo));
            if (::testing::Test::HasFatalFailure()) return positions;
            ++positions;
        }
    }
    return positions;
}

} // namespace

// A mate in two has no mate in one; after its key every black reply allows
// one; HasMateInOne agrees with the brute force in all these positions.
TEST(MateInOneCrossCheck, MateInTwoCollection) {
    const std::vector<TEpdLine> lines = ReadEpd(std::string(DataDir()) + "/mate-in-2.epd");
    if (lines.empty()) GTEST_SKIP() << "no data in " << DataDir();
    int roots = 0, mates = 0;
    // Every second line keeps the test well under a second.
    for (size_t i = 0; i < lines.size(); i += 2) {
        const TEpdLine& line = lines[i];
        if (line.side != "w" || line.mateIn != 2 || line.pv.size() < 4) continue;
        TestPosition tp(line.placement, 3);
        ApplyEnPassant(tp, line.enPassant);
        TChessboard& root = *tp;
        const std::string where = line.placement;
        if (!HasUnrecordedWhiteCastling(line, root)) {
            ASSERT_FALSE(root.HasMateInOne()) << where;
        }
        CrossCheck(tp, root, where);
        ++roots;

        TChessMove key = MoveFromUci(line.pv);
        TChessboard* afterKey = tp.Play(root, key);
        ASSERT_NE(afterKey, nullptr) << where << " " << line.pv;
        TChessMove replies[kMaxMoves];
        const int count = afterKey->GenerateLegalBlackMoves(replies);
        for (int r = 0; r < count; ++r) {
            if (IsBlackCastling(*afterKey, replies[r])) continue;
            TChessboard* reply = tp.Play(*afterKey, replies[r]);
            if (!reply) continue;
            ASSERT_TRUE(reply->HasMateInOne())
                << where << " " << line.pv << " reply " << int(replies[r].m_nFrom) << "-"
                << int(replies[r].m_nTo);
            CrossCheck(tp, *reply, where);
            ++mates;
        }
    }
    EXPECT_GT(roots, 100);
    EXPECT_GT(mates, 1000);
}

// All positions one white and one black move away from a few roots of the
// collection and from the composed problems (castling and en passant keys).
TEST(MateInOneCrossCheck, EveryLineTwoPliesDeep) {
    const std::vector<TEpdLine> lines = ReadEpd(std::string(DataDir()) + "/mate-in-2.epd");
    if (lines.empty()) GTEST_SKIP() << "no data in " << DataDir();
    int positions = 0, roots = 0;
    for (size_t i = 0; i < lines.size() && roots < 6; i += 997) {
        if (lines[i].side != "w") continue;
        ++roots;
        positions += CrossCheckTwoPliesDeep(lines[i]);
        if (HasFatalFailure()) return;
    }
    for (const TEpdLine& line : ReadComposed(std::string(DataDir()) + "/composed.tsv")) {
        if (line.side != "w" || line.mateIn > 3) continue;
        positions += CrossCheckTwoPliesDeep(line);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(positions, 5000);
}

// After the key of a composed mate in two every reply allows a mate in one.
TEST(MateInOneCrossCheck, ComposedMatesInTwo) {
    const std::vector<TEpdLine> lines = ReadComposed(std::string(DataDir()) + "/composed.tsv");
    if (lines.empty()) GTEST_SKIP() << "no data in " << DataDir();
    int replies = 0;
    for (const TEpdLine& line : lines) {
        if (line.mateIn != 2 || line.pv.empty()) continue;
        TestPosition tp(line.placement, 3);
        ApplyEnPassant(tp, line.enPassant);
        TChessboard* afterKey = tp.Play(*tp, MoveFromUci(line.pv));
        ASSERT_NE(afterKey, nullptr) << line.placement << " " << line.pv;
        TChessMove moves[kMaxMoves];
        const int count = afterKey->GenerateLegalBlackMoves(moves);
        for (int r = 0; r < count; ++r) {
            if (IsBlackCastling(*afterKey, moves[r])) continue;
            TChessboard* reply = tp.Play(*afterKey, moves[r]);
            if (!reply) continue;
            EXPECT_TRUE(reply->HasMateInOne())
                << line.placement << " " << line.pv << " " << int(moves[r].m_nFrom) << "-"
                << int(moves[r].m_nTo);
            ++replies;
        }
    }
    EXPECT_GT(replies, 50);
}

// Sparse material, black men crowding their king: the positions that the
// neighbourhood rule judges before any move is tried.
TEST(MateInOneCrossCheck, SparseMaterialAroundTheKing) {
    uint32_t seed = 20240611u;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(n));
    };
    const uint8_t whiteOfficers[] = {0, WR, WB, WN, WR, WB, WN, WQ};
    const uint8_t blackGuards[] = {BP, BP, BP, BN, BB, BR};
    int positions = 0, mates = 0;
    for (int trial = 0; trial < 60000 && positions < 15000; ++trial) {
        uint8_t squares[64] = {};
        const int bk = SquareOf(1 + next(6), 1 + next(6));
        squares[bk] = BK;
        for (int df = -1; df <= 1; ++df) {
            for (int dr = -1; dr <= 1; ++dr) {
                const int s = bk + 8 * dr + df;
                if ((df || dr) && next(5) < 3) {
                    const uint8_t code = blackGuards[next(6)];
                    const bool backRank = RankOf(s) == 0 || RankOf(s) == 7;
                    squares[s] = code == BP && backRank ? uint8_t(BN) : code;
                }
            }
        }
        auto placeWhite = [&](uint8_t code, int minRank, int maxRank) {
            for (int attempt = 0; attempt < 20; ++attempt) {
                const int s = SquareOf(next(8), minRank + next(maxRank - minRank + 1));
                const int distance = KingDistance(s, bk);
                if (!squares[s] && distance >= (code == WK ? 2 : 1) && distance <= 3) {
                    squares[s] = code;
                    return;
                }
            }
        };
        if (next(3) == 0) {
            // A battery: the white king screens a rook or bishop from the black king.
            const int df = next(3) - 1, dr = next(3) - 1;
            const int near = 2 + next(2), far = near + 1 + next(3);
            const int kf = FileOf(bk) + near * df, kr = RankOf(bk) + near * dr;
            const int of = FileOf(bk) + far * df, orank = RankOf(bk) + far * dr;
            if ((df || dr) && IsOnBoard(of, orank) && !squares[SquareOf(kf, kr)]) {
                squares[SquareOf(kf, kr)] = WK;
                squares[SquareOf(of, orank)] = df && dr ? WB : WR;
            }
        }
        if (testing_support::PlacementOf(squares).find('K') == std::string::npos) {
            placeWhite(WK, 0, 7);
            if (const uint8_t officer = whiteOfficers[next(8)]) placeWhite(officer, 0, 7);
        }
        for (int pawns = next(4); pawns > 0; --pawns) placeWhite(WP, 1, next(6) == 0 ? 6 : 5);
        const std::string fen = testing_support::PlacementOf(squares);
        if (fen.find('K') == std::string::npos) continue;
        std::unique_ptr<TestPosition> tp;
        try {
            tp = std::make_unique<TestPosition>(fen, 1);
        } catch (...) {
            continue;
        }
        if ((*tp)->m_nBlackChecker != 255) continue;
        CrossCheck(*tp, **tp, fen);
        if (HasFatalFailure()) return;
        ++positions;
        mates += (*tp)->HasMateInOne();
    }
    EXPECT_GT(positions, 10000);
    EXPECT_GT(mates, 80);
}

// The collection's one mate in one is an en passant position; the other
// white-to-move entries agree with the brute force.
TEST(MateInOneCrossCheck, MatesCollection) {
    const std::vector<TEpdLine> lines = ReadEpd(std::string(DataDir()) + "/mates2000.epd");
    if (lines.empty()) GTEST_SKIP() << "no data in " << DataDir();
    int checked = 0;
    for (const TEpdLine& line : lines) {
        if (line.side != "w") continue;
        const int plies = line.mateIn > 0 ? 2 * line.mateIn - 1 : 1;
        TestPosition tp(line.placement, plies);
        ApplyEnPassant(tp, line.enPassant);
        if (line.mateIn == 1) {
            EXPECT_TRUE(tp->HasMateInOne()) << line.placement;
        } else if (line.mateIn > 1 && !HasUnrecordedWhiteCastling(line, *tp)) {
            EXPECT_FALSE(tp->HasMateInOne()) << line.placement;
        }
        CrossCheck(tp, *tp, line.placement);
        ++checked;
    }
    EXPECT_GT(checked, 500);
}

// Lines played at random by the engine's own generators and make-moves from
// collection positions (so with the officer table kept up move by move): the
// mate-in-one tests against the brute force at every White move, where most
// answers are "no mate".
TEST(MateInOneCrossCheck, AlongPlayedLines) {
    const std::vector<TEpdLine> lines = ReadEpd(std::string(DataDir()) + "/mate-in-2.epd");
    if (lines.empty()) GTEST_SKIP() << "no data in " << DataDir();
    std::mt19937 rng(4411);
    int positions = 0, mates = 0;
    for (size_t i = 0; i < lines.size(); i += 10) {
        if (lines[i].side != "w") continue;
        for (int game = 0; game < 4; ++game) {
            TestPosition tp(lines[i].placement, 21);
            ApplyEnPassant(tp, lines[i].enPassant);
            if (HasUnrecordedWhiteCastling(lines[i], *tp)) break;
            TChessboard* pos = &*tp;
            for (int ply = 0; ply < 10; ++ply) {
                TChessMove moves[kMaxMoves];
                int count;
                if (pos->IsWhiteToMove()) {
                    const std::string where = testing_support::PlacementOf(pos->m_aSquares) +
                                              " from " + lines[i].placement;
                    CrossCheck(tp, *pos, where);
                    if (HasFatalFailure()) return;
                    ++positions;
                    mates += pos->HasMateInOne();
                    count = LegalWhiteMoves(*pos, moves);
                } else {
                    count = pos->GenerateLegalBlackMoves(moves);
                }
                std::shuffle(moves, moves + count, rng);
                TChessboard* child = nullptr;
                for (int m = 0; m < count && !child; ++m) child = tp.Play(*pos, moves[m]);
                if (!child) break;
                pos = child;
            }
        }
    }
    EXPECT_GT(positions, 8000);
    EXPECT_GT(mates, 300);
}
