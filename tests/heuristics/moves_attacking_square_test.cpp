// Moves after which a square is attacked, by the moved piece or through a
// line it uncovers: White's generator and truth-value form, and the black
// one-piece generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/brute_force_oracle.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

constexpr int kWhiteToMove = 1;
constexpr int kBlackToMove = 2;

std::string Texts(const TChessMove* moves, int n, bool sorted) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back(MoveText(moves[i]));
    if (sorted) std::sort(v.begin(), v.end());
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
    return out;
}

struct TCase {
    const char* fen;
    const char* target;
    const char* moves;
    bool sorted; // the order is a generator's, not this Part's
};

} // namespace

TEST(WhiteMovesAttackingSquare, Table) {
    const TCase cases[] = {
        // The piece on the square itself is never moved.
        {"4k3/8/8/8/3N4/8/8/4K3", "d4", "", false},
        // King at distance 2: the shared neighbours Black does not attack.
        {"4k3/8/8/8/8/8/8/4K3", "e3", "e1d2 e1e2 e1f2", false},
        {"4k3/8/8/8/8/8/r7/4K3", "e3", "", false},
        {"4k3/8/8/8/8/8/8/4K3", "e2", "", false},
        // The shared neighbours in their fixed order.
        {"7k/8/8/8/3K4/8/8/8", "f4", "d4e5 d4e4 d4e3", false},
        {"7k/8/8/8/3K4/8/8/8", "f5", "d4e4 d4e5", false},
        // Castling from e1 when the rook ends on the target's file or rank.
        {"4k3/8/8/8/8/8/8/4K2R", "f5", "e1g1 h1f1 h1h5", false},
        {"4k3/8/8/8/8/8/8/4K2R", "e5", "h1h5", false},
        {"4k3/8/8/8/8/8/8/R3K3", "d6", "a1d1 a1a6 e1c1", false},
        // Rook on the target's file: a lone black piece between is taken,
        // nothing with nothing between; corners otherwise.
        {"4k3/8/8/8/3n4/8/8/3RK3", "d6", "d1d4", false},
        {"4k3/8/8/8/8/8/7K/R7", "d5", "a1d1 a1a5", false},
        // Pawns: push, double push, captures beside, promotions not onto t.
        {"4k3/8/8/8/8/8/3P4/7K", "e4", "d2d3", false},
        {"4k3/8/8/8/8/8/3P4/7K", "e5", "d2d4", false},
        {"4k3/8/8/8/8/2n1n3/3P4/7K", "d4", "d2c3 d2e3", false},
        {"k6r/6P1/8/8/8/8/8/4K3", "g8", "g7h8q g7h8r", false},
        {"k7/6P1/8/8/8/8/8/4K3", "e7", "g7g8n", false},
        // A bishop on the target's rank with the queen behind it: every move.
        {"4k3/8/8/8/8/Q1B5/8/4K3", "h3", "c3b2 c3a1 c3b4 c3a5 c3d2 c3d4 c3e5 c3f6 c3g7 c3h8", false},
        // A king on the target's diagonal with the bishop behind: steps off it
        // to squares Black does not cover.
        {"7k/8/8/8/8/2K5/1B6/8", "f6", "c3b3 c3b4 c3c2 c3c4 c3d2 c3d3", true},
        {"7k/8/8/8/8/2K5/1B6/3r4", "f6", "c3b3 c3b4 c3c2 c3c4", true},
        // A knight's own jumps, then its moves off the file the rook looks along.
        {"4k3/8/8/8/3N4/8/8/3RK3", "d6", "d4b3 d4b5 d4b5 d4c2 d4c6 d4e2 d4e6 d4f3 d4f5 d4f5", true},
        // In check only the moved piece's own attack counts.
        {"k3r3/8/8/8/7R/8/8/4K3", "d4", "h4e4", true},
    };
    for (const TCase& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        const TChessboard before = *tp;
        const int8_t f = int8_t(FileOf(Sq(c.target))), r = int8_t(RankOf(Sq(c.target)));
        TChessMove moves[2 * kMaxMoves];
        const int n = tp->GenerateWhiteMovesAttackingSquare(f, r, moves);
        EXPECT_EQ(Texts(moves, n, c.sorted), c.moves) << c.fen << " " << c.target;
        EXPECT_EQ(tp->HasWhiteMoveAttackingSquare(f, r), n > 0) << c.fen;
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof before), 0) << c.fen;
    }
}

TEST(WhiteMovesAttackingSquare, CastlingNeedsRookAndKingUntouched) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K2R", kWhiteToMove);
    tp.SetLastMove("h2", "h1");
    TChessMove moves[64];
    const int n = tp->GenerateWhiteMovesAttackingSquare(5, 4, moves);
    EXPECT_EQ(Texts(moves, n, false), "h1f1 h1h5");
}

TEST(BlackPieceMovesAttackingSquare, Table) {
    struct TBlackCase {
        const char* fen;
        const char* from;
        const char* target;
        const char* moves;
        bool sorted;
    };
    const TBlackCase cases[] = {
        // A rook on the file with one white piece between: its capture only.
        {"r3k3/8/8/N7/8/8/8/4K3", "a8", "a2", "a8a5", false},
        // A 2nd-rank pawn whose promotion square is the target: captures promoting to attackers.
        {"4k2K/8/8/8/8/8/1p6/R1R5", "b2", "b1", "b2a1q b2a1r b2c1q b2c1r", false},
        // Castling towards the f-file.
        {"4k2r/8/8/8/8/8/8/4K3", "e8", "f4", "e8g8", false},
        {"4k2r/8/8/8/8/8/8/4K3", "e8", "e4", "", false},
        // A knight on the target's file with the queen behind: every move off the file.
        {"q3k3/8/8/n7/8/8/8/4K3", "a5", "a1", "a5b3 a5b3 a5b7 a5c4 a5c6", true},
        // The king on the target's diagonal with its bishop behind.
        {"7K/8/8/8/8/2k5/1b6/3R4", "c3", "f6", "c3b3 c3b4 c3c2 c3c4", true},
        // Pawn steps towards rank 1 and the double step.
        {"4k3/3p4/8/8/8/8/8/4K3", "d7", "e5", "d7d6", false},
        {"4k3/3p4/8/8/8/8/8/4K3", "d7", "e4", "d7d5", false},
        // Not a black piece.
        {"4k3/8/8/8/8/8/8/R3K3", "a1", "a5", "", false},
    };
    for (const TBlackCase& c : cases) {
        TestPosition tp(c.fen, kBlackToMove);
        const TChessboard before = *tp;
        TChessMove moves[2 * kMaxMoves];
        const int n = tp->GenerateBlackPieceMovesAttackingSquare(Sq(c.from), Sq(c.target), moves);
        EXPECT_EQ(Texts(moves, n, c.sorted), c.moves) << c.fen << " " << c.from << " " << c.target;
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof before), 0) << c.fen;
    }
}

TEST(BlackPieceMovesAttackingSquare, CastlingSpoiledByAMoveOntoTheRookSquare) {
    TestPosition tp("4k2r/8/8/8/8/8/8/4K3", kBlackToMove);
    tp.SetLastMove("h7", "h8");
    TChessMove moves[64];
    EXPECT_EQ(tp->GenerateBlackPieceMovesAttackingSquare(Sq("e8"), Sq("f4"), moves), 0);
}

namespace {

// White to move and not in check, or Black's piece with Black not in check:
// the moves listed are exactly the legal moves (no castling, en passant or
// promotion) after which the square is attacked, when it was not before.
struct TOracleMove {
    int from, to;
    bool operator<(const TOracleMove& o) const { return from != o.from ? from < o.from : to < o.to; }
    bool operator==(const TOracleMove& o) const { return from == o.from && to == o.to; }
};

std::vector<TOracleMove> Expected(const oracle::Board& b, bool white, int t, int onlyFrom) {
    std::vector<TOracleMove> out;
    for (const oracle::Move& m : oracle::LegalMoves(b, white, -1)) {
        if (onlyFrom >= 0 && m.from != onlyFrom) continue;
        if ((b[m.from] & 0x1F) == PK_PAWN && (RankOf(m.to) == 0 || RankOf(m.to) == 7)) continue;
        // Onto the square, or a pawn push past it along its own file: the
        // generators do not look for these.
        if (m.to == t || ((b[m.from] & 0x1F) == PK_PAWN && FileOf(m.from) == FileOf(t) && FileOf(m.to) == FileOf(t)))
            continue;
        if (oracle::IsAttackedBy(oracle::Apply(b, m), t, white)) out.push_back({m.from, m.to});
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<TOracleMove> Listed(const TChessboard& pos, const TChessMove* moves, int n) {
    std::vector<TOracleMove> out;
    for (int i = 0; i < n; ++i) {
        const int from = moves[i].m_nFrom, to = moves[i].m_nTo;
        const uint8_t code = pos.m_aSquares[from];
        if ((code & 0x1F) == PK_KING && std::abs(FileOf(to) - FileOf(from)) == 2) continue; // castling
        if ((code & 0x1F) == PK_PAWN && (RankOf(to) == 0 || RankOf(to) == 7)) continue;
        out.push_back({from, to});
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string Show(const std::vector<TOracleMove>& v) {
    std::string out;
    for (const auto& m : v) out += " " + SquareName(m.from) + SquareName(m.to);
    return out;
}

} // namespace

TEST(MovesAttackingSquare, AgreeWithPlayedMovesOnRandomPositions) {
    std::mt19937 rng(4711);
    int checked = 0;
    for (int round = 0; round < 30000 && !HasFailure(); ++round) {
        const oracle::Board b = oracle::RandomBoard(rng, 2 + round % 12);
        const bool white = round % 2 == 0;
        if (oracle::InCheck(b, white) || oracle::InCheck(b, !white)) continue;
        const int t = int(rng() % 64);
        if (oracle::IsColour(b[t], white) || (b[t] & 0x1F) == PK_KING || oracle::IsAttackedBy(b, t, white)) continue;
        std::unique_ptr<TestPosition> tp;
        try {
            tp = std::make_unique<TestPosition>(oracle::ToFen(b), white ? kWhiteToMove : kBlackToMove);
        } catch (...) {
            continue;
        }
        const TChessboard before = **tp;
        TChessMove moves[2 * kMaxMoves];
        if (white) {
            const int n = (*tp)->GenerateWhiteMovesAttackingSquare(int8_t(FileOf(t)), int8_t(RankOf(t)), moves);
            EXPECT_EQ(Show(Listed(**tp, moves, n)), Show(Expected(b, true, t, -1))) << oracle::ToFen(b) << " " << SquareName(t);
            EXPECT_EQ((*tp)->HasWhiteMoveAttackingSquare(int8_t(FileOf(t)), int8_t(RankOf(t))), n > 0);
        } else {
            for (int s = 0; s < 64; ++s) {
                if (!oracle::IsBlack(b[s])) continue;
                const int n = (*tp)->GenerateBlackPieceMovesAttackingSquare(uint8_t(s), uint8_t(t), moves);
                EXPECT_EQ(Show(Listed(**tp, moves, n)), Show(Expected(b, false, t, s)))
                    << oracle::ToFen(b) << " " << SquareName(s) << " " << SquareName(t);
            }
        }
        EXPECT_EQ(std::memcmp(&before, &**tp, sizeof before), 0);
        ++checked;
    }
    EXPECT_GT(checked, 2000);
}
