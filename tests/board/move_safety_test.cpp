// Own-king safety and the checker byte after a move, for both colours: the
// hand-made cases, then random positions against the search's make-moves and
// a plain rules model.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "brute_force_oracle.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// The board update every make-move does before its two line tests: pieces
// placed (promotion, en passant, castling rook), king fields and counts.
// Writes the en-passant flag into the move as the make-moves do.
TChessboard BoardAfter(const TChessboard& before, TChessMove& move) {
    TChessboard b = before;
    uint8_t* sq = b.m_aSquares;
    const uint8_t from = move.m_nFrom, to = move.m_nTo, moving = sq[from];
    const bool enPassant = (moving & 0x1F) == PK_PAWN && sq[to] == 0 && FileOf(from) != FileOf(to);
    move.m_nScore = enPassant ? 1 : 0;
    sq[to] = move.PromotionKind() ? uint8_t((moving & 0xC0) | move.PromotionKind()) : moving;
    sq[from] = 0;
    if (enPassant) sq[SquareOf(FileOf(to), RankOf(from))] = 0;
    if ((moving & 0x1F) == PK_KING) {
        const int step = FileOf(to) - FileOf(from);
        if (FileOf(from) == 4 && (step == 2 || step == -2)) {
            const int base = from & 0x38;
            const int corner = base + (step > 0 ? 7 : 0), rookTo = base + (step > 0 ? 5 : 3);
            sq[rookTo] = sq[corner];
            sq[corner] = 0;
        }
        if (moving == WK) {
            b.m_nWhiteKingFile = int8_t(FileOf(to));
            b.m_nWhiteKingRank = int8_t(RankOf(to));
        } else {
            b.m_nBlackKingFile = int8_t(FileOf(to));
            b.m_nBlackKingRank = int8_t(RankOf(to));
        }
    }
    std::memset(b.m_aPieceCounts, 0, sizeof b.m_aPieceCounts);
    for (int s = 0; s < 64; ++s) {
        const int index = CountIndexOfCode(sq[s]);
        if (index >= 0) ++b.m_aPieceCounts[index];
    }
    // The attack tests read White's officer table when it is marked complete.
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_WQ] < 2 && c[PC_WR] <= 2 && c[PC_WB] <= 2 && c[PC_WN] <= 2 && !b.AreWhiteBishopsOnSameColour())
        b.UpdateWhitePieceSquares();
    else
        b.m_bPieceSquaresValid = 0;
    return b;
}

oracle::Board ModelOf(const TChessboard& b) {
    oracle::Board m{};
    std::memcpy(m.data(), b.m_aSquares, 64);
    return m;
}

// The checker byte the model gives: the attackers of `colourWhite`'s king.
uint8_t ModelChecker(const oracle::Board& m, bool kingWhite) {
    const int king = oracle::KingSquare(m, kingWhite);
    uint8_t checker = kNoSquare;
    for (int s = 0; s < 64; ++s)
        if (oracle::IsColour(m[s], !kingWhite) && oracle::Attacks(m, s, king))
            checker = checker == kNoSquare ? uint8_t(s) : uint8_t(64);
    return checker;
}

// ---- Hand-made cases ----

struct SafetyCase {
    const char* name;
    const char* fen;
    int plies; // odd: White moves
    const char* lastFrom;
    const char* lastTo;
    TChessMove move;
    int safe; // -1 for king moves, which the test does not serve
    uint8_t checker;
};

const SafetyCase kSafetyCases[] = {
    // The walk through the taken pawn's square finds the rook on h5.
    {"EnPassantOpensTheRank", "8/8/8/KPp4r/8/8/8/4k3", 1, "c7", "c5", Mv("b5", "c6"), 0, kNoSquare},
    // Only the walk through the taken pawn's square sees the bishop.
    {"EnPassantOpensADiagonal", "7k/4b3/8/1Pp5/8/K7/8/8", 1, "c7", "c5", Mv("b5", "c6"), 0, kNoSquare},
    {"PawnPushKeepsTheRankShut", "8/8/8/KPp4r/8/8/8/4k3", 1, "c7", "c5", Mv("b5", "b6"), 1, kNoSquare},
    {"PinnedBishopTowardsThePinner", "4k3/8/8/b7/8/8/3B4/4K3", 1, nullptr, nullptr, Mv("d2", "c3"), 1, kNoSquare},
    {"PinnedBishopTakesThePinner", "4k3/8/8/b7/8/8/3B4/4K3", 1, nullptr, nullptr, Mv("d2", "a5"), 1, kNoSquare},
    {"PinnedBishopLeavesTheLine", "4k3/8/8/b7/8/8/3B4/4K3", 1, nullptr, nullptr, Mv("d2", "e3"), 0, kNoSquare},
    {"KnightChecksAndUncoversTheRook", "4k3/8/8/8/4N3/8/8/4R2K", 1, nullptr, nullptr, Mv("e4", "d6"), 1, 64},
    {"KnightOnlyUncoversTheRook", "4k3/8/8/8/4N3/8/8/4R2K", 1, nullptr, nullptr, Mv("e4", "c3"), 1, Sq("e1")},
    {"CastlingRookChecks", "5k2/8/8/8/8/8/8/4K2R", 1, nullptr, nullptr, Mv("e1", "g1"), -1, Sq("f1")},
    {"QueensideCastlingRookChecks", "3k4/8/8/8/8/8/8/R3K3", 1, nullptr, nullptr, Mv("e1", "c1"), -1, Sq("d1")},
    {"FromSquareAtTheEndOfTheRay", "K7/8/8/8/8/8/8/R2N3k", 1, nullptr, nullptr, Mv("a1", "a4"), 1, kNoSquare},
    // The from square is on the edge, but the line runs along that edge.
    {"DiscoveryAlongTheEdge", "k7/8/8/8/N7/8/8/Q3K3", 1, nullptr, nullptr, Mv("a4", "c3"), 1, Sq("a1")},
    // Moving along the line towards the king, the bishop still shuts the queen out.
    {"BishopAlongTheLineChecksAlone", "7k/8/8/8/8/8/1B6/Q3K3", 1, nullptr, nullptr, Mv("b2", "c3"), 1, Sq("c3")},
    {"BlackPawnChecksFromAbove", "4k3/8/8/8/1p6/R7/1K6/8", 2, nullptr, nullptr, Mv("b4", "a3"), 1, Sq("a3")},
    {"BlackCastlingRookChecks", "r3k3/8/8/8/8/8/8/3K4", 2, nullptr, nullptr, Mv("e8", "c8"), -1, Sq("d8")},
    {"InCheckTheFullTestDecides", "4k3/8/8/8/8/3n4/8/R3K3", 1, nullptr, nullptr, Mv("a1", "a3"), 0, kNoSquare},
    {"InCheckTakingTheChecker", "4k3/8/8/8/8/3n4/8/3RK3", 1, nullptr, nullptr, Mv("d1", "d3"), 1, kNoSquare},
    {"BlackEnPassantOpensTheRank", "8/8/8/8/k2Pp2R/8/8/4K3", 2, "d2", "d4", Mv("e4", "d3"), 0, kNoSquare},
    {"EnPassantOpensADiagonalCheck", "6k1/8/8/3pP3/8/8/B7/K7", 1, "d7", "d5", Mv("e5", "d6"), 1, Sq("a2")},
    {"PromotionChecksAsTheNewPiece", "1k6/4P3/8/8/8/8/8/K7", 1, nullptr, nullptr, Mv("e7", "e8", PK_ROOK), 1,
     Sq("e8")},
    {"PromotionToKnightMisses", "8/4P3/2k5/8/8/8/8/K7", 1, nullptr, nullptr, Mv("e7", "e8", PK_KNIGHT), 1, kNoSquare},
    {"PromotionToKnightChecks", "8/4P3/3k4/8/8/8/8/K7", 1, nullptr, nullptr, Mv("e7", "e8", PK_KNIGHT), 1, Sq("e8")},
    {"BlackKnightChecksAndUncoversTheRook", "4r3/8/8/4n3/8/8/8/2k1K3", 2, nullptr, nullptr, Mv("e5", "d3"), 1, 64},
};

class MoveSafetyCase : public ::testing::TestWithParam<SafetyCase> {};

TEST_P(MoveSafetyCase, SafetyAndCheckerByte) {
    const SafetyCase& c = GetParam();
    TestPosition tp(c.fen, c.plies);
    if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
    TChessMove move = c.move;
    TChessboard after = BoardAfter(*tp, move);
    const TChessboard copy = after;
    if (c.safe >= 0) {
        EXPECT_EQ(after.IsOwnKingSafeAfterMove(move), c.safe != 0);
        EXPECT_EQ(0, std::memcmp(&copy, &after, sizeof(TChessboard)));
    }
    after.ComputeCheckerAfterMove(move);
    const bool white = c.plies & 1;
    EXPECT_EQ(white ? after.m_nBlackChecker : after.m_nWhiteChecker, c.checker);
    // Only the opponent's byte is written.
    EXPECT_EQ(white ? after.m_nWhiteChecker : after.m_nBlackChecker,
              white ? copy.m_nWhiteChecker : copy.m_nBlackChecker);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveSafetyCase, ::testing::ValuesIn(kSafetyCases),
                         [](const ::testing::TestParamInfo<SafetyCase>& info) { return info.param.name; });

// ---- Random positions ----

// The generators' moves, and the plain pseudo-legal moves of the model with
// queen and knight promotions, which include moves that leave the king in check.
std::vector<TChessMove> CandidateMoves(TChessboard& p, const oracle::Board& m, bool white, int epTarget) {
    std::vector<TChessMove> out;
    TChessMove moves[kMaxMoves];
    for (int s = 0; s < 64; ++s) {
        if (!oracle::IsColour(p.m_aSquares[s], white)) continue;
        const int n = white ? p.GenerateWhitePieceMoves(uint8_t(s), moves) : p.GenerateBlackPieceMoves(uint8_t(s), moves);
        out.insert(out.end(), moves, moves + n);
    }
    for (const oracle::Move& mv : oracle::PseudoMoves(m, white, epTarget)) {
        const bool promotes = (m[mv.from] & 0x1F) == PK_PAWN && (RankOf(mv.to) == 0 || RankOf(mv.to) == 7);
        if (!promotes) {
            out.push_back(MakeMove(uint8_t(mv.from), uint8_t(mv.to)));
            continue;
        }
        out.push_back(MakeMove(uint8_t(mv.from), uint8_t(mv.to), PK_QUEEN));
        out.push_back(MakeMove(uint8_t(mv.from), uint8_t(mv.to), PK_KNIGHT));
    }
    return out;
}

struct RandomStats {
    int positions = 0, moves = 0, unsafe = 0, checks = 0, doubleChecks = 0, enPassant = 0;
};

void CrossCheckPosition(std::mt19937& rng, int men, bool white, RandomStats& stats) {
    oracle::Board m = oracle::RandomBoard(rng, men);
    if (rng() % 2) {
        // Plant the two pawns of an en-passant chance where the squares are free.
        const int f = int(rng() % 8), side = f == 0 ? 1 : f == 7 ? -1 : (rng() % 2 ? 1 : -1);
        const int to = SquareOf(f, white ? 4 : 3), from = to + (white ? 16 : -16), mid = (to + from) / 2;
        if (!m[to] && !m[to + side] && !m[mid] && !m[from]) {
            m[to] = white ? BP : WP;
            m[to + side] = white ? WP : BP;
        }
    }
    if (oracle::InCheck(m, !white)) return;
    // Sometimes the opponent has just made a double step next to a pawn of ours.
    int lastFrom = -1, lastTo = -1;
    for (int f = 0; f < 8 && rng() % 3 != 0; ++f) {
        const int to = SquareOf(f, white ? 4 : 3), mid = to + (white ? 8 : -8), from = to + (white ? 16 : -16);
        if (m[to] != (white ? BP : WP) || m[mid] || m[from]) continue;
        const uint8_t ours = white ? WP : BP;
        if (!((f > 0 && m[to - 1] == ours) || (f < 7 && m[to + 1] == ours))) continue;
        oracle::Board before = m;
        before[to] = 0;
        before[from] = white ? BP : WP;
        if (oracle::InCheck(before, white)) continue;
        lastFrom = from;
        lastTo = to;
        break;
    }
    const std::string fen = oracle::ToFen(m);
    SCOPED_TRACE(fen + (white ? " w" : " b") +
                 (lastTo >= 0 ? " after " + oracle::SquareName(lastFrom) + oracle::SquareName(lastTo) : ""));
    TestPosition tp(fen, white ? 11 : 10);
    if (lastTo >= 0) tp.SetLastMove(oracle::SquareName(lastFrom).c_str(), oracle::SquareName(lastTo).c_str());
    const int epTarget = lastTo >= 0 ? (lastFrom + lastTo) / 2 : -1;
    ++stats.positions;

    for (TChessMove raw : CandidateMoves(*tp, m, white, epTarget)) {
        const TChessboard& parent = *tp;
        SCOPED_TRACE(MoveText(raw));
        TChessMove move = raw;
        TChessboard after = BoardAfter(parent, move);
        const oracle::Board model = ModelOf(after);
        const bool kingMove = (parent.m_aSquares[raw.m_nFrom] & 0x1F) == PK_KING;
        const bool legal = !oracle::InCheck(model, white);
        const bool capture = parent.m_aSquares[raw.m_nTo] != 0 || move.m_nScore == 1;
        ++stats.moves;
        stats.unsafe += !legal;
        stats.enPassant += move.m_nScore == 1;

        bool safe = legal;
        if (!kingMove) {
            safe = after.IsOwnKingSafeAfterMove(move);
            ASSERT_EQ(safe, legal);
        }
        after.ComputeCheckerAfterMove(move);
        const uint8_t checker = white ? after.m_nBlackChecker : after.m_nWhiteChecker;

        // The search's make-move on its own copy.
        TChessMove searchMove = raw;
        TChessboard* child = &tp.m_pContext->m_aBoardStack[parent.m_shPliesLeft];
        *child = parent;
        child->m_pParent = &parent;
        const bool made = white ? child->MakeWhiteMove(searchMove) : child->MakeBlackMove(searchMove, false) != 0;
        if (made) {
            EXPECT_TRUE(safe);
            EXPECT_EQ(checker, white ? child->m_nBlackChecker : child->m_nWhiteChecker);
        } else if (!capture) {
            EXPECT_FALSE(safe); // only captures are refused for their material
        }
        if (legal) {
            EXPECT_EQ(checker, ModelChecker(model, !white));
            stats.checks += checker != kNoSquare;
            stats.doubleChecks += checker == 64;
        }
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(MoveSafety, AgreesWithTheMakeMovesAndTheRulesModel) {
    std::mt19937 rng(20240917);
    RandomStats stats;
    for (int round = 0; round < 6000 && !::testing::Test::HasFailure(); ++round)
        CrossCheckPosition(rng, 4 + round % 18, round % 2 == 0, stats);
    EXPECT_GT(stats.positions, 3000);
    EXPECT_GT(stats.unsafe, 1000);
    EXPECT_GT(stats.checks, 1000);
    EXPECT_GT(stats.doubleChecks, 20);
    EXPECT_GT(stats.enPassant, 50);
}

// The recorded move decides, as in the make-moves: with no data for any piece
// set the flag is cleared.
TEST(MoveSafety, PrecalculatedDataDecisionUsesTheRecordedMove) {
    TestPosition tp("7k/8/8/8/8/8/8/K7", 2);
    tp->m_shSearchFlags |= SF_PRECALCULATED_DATA;
    tp->m_move = Mv("a2", "a1");
    tp->DecidePrecalculatedDataFlag();
    EXPECT_EQ(tp->m_shSearchFlags & SF_PRECALCULATED_DATA, 0);
}

} // namespace
