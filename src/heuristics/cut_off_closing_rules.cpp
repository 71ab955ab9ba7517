// The closing rules of the cut-off test: material balances in which White
// cannot mate within the moves left (result 2), or in all likelihood will not
// (result 1), and the counts round the black king they ask.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/cut_off_rules.h"
#include "search/search_context.h"

namespace {

template <class Pred> uint8_t CountAroundBlackKing(const TChessboard& b, int reach, Pred pred) {
    const int f0 = std::max(0, b.m_nBlackKingFile - reach), f1 = std::min(7, b.m_nBlackKingFile + reach);
    const int r0 = std::max(0, b.m_nBlackKingRank - reach), r1 = std::min(7, b.m_nBlackKingRank + reach);
    uint8_t n = 0;
    for (int r = r0; r <= r1; ++r)
        for (int f = f0; f <= f1; ++f)
            if (pred(b.m_aSquares[SquareOf(f, r)])) ++n;
    return n;
}

bool IsBlackMan(uint8_t code) { return IsBlackPiece(code) && (code & 0x1F) != PK_KING; }
bool IsBlackOfficer(uint8_t code) { return IsBlackMan(code) && (code & 0x1F) != PK_PAWN; }

// A square next to a boxed-in black piece must hold a black piece other than the king.
bool IsBoxWall(const TChessboard& b, int f, int r) {
    if (!IsOnBoard(f, r)) return true;
    return IsBlackMan(b.m_aSquares[SquareOf(f, r)]);
}

constexpr int kDiagonalSteps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int kStraightSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

template <size_t N> bool AreStepsWalled(const TChessboard& b, int s, const int (&steps)[N][2]) {
    for (const auto& d : steps)
        if (!IsBoxWall(b, FileOf(s) + d[0], RankOf(s) + d[1])) return false;
    return true;
}

bool IsCorner(int file, int rank) { return (file == 0 || file == 7) && (rank == 0 || rank == 7); }

// A white pawn that could reach the eighth rank within White's moves left.
bool HasWhitePawnInPromotionBand(const TChessboard& b, int w) {
    for (int s = std::max(0, 56 - 8 * w); s <= 55; ++s)
        if (b.m_aSquares[s] == WP) return true;
    return false;
}

// Which closing rule the material balance decides: 0 none, else the rule's
// negative number. The heuristic judgements (result 1) run with the proofs:
// the final pass, which decides the answer, never asks the cut-off test.
int FindClosingRule(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    const int Q = c[PC_WQ], R = c[PC_WR], B = c[PC_WB], N = c[PC_WN], P = c[PC_WP];
    const int bQ = c[PC_BQ], bR = c[PC_BR], bP = c[PC_BP];
    const int blackOfficers = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
    const int W = (b.m_shPliesLeft + 1) / 2;
    const int E = b.BlackKingEdgeDistance();
    const int D = KingDistance(b.WhiteKingSquare(), b.BlackKingSquare());
    // Read only by the groups without a queen: the scan waits until one asks.
    const auto bandPawn = [&b, W, P] { return P != 0 && HasWhitePawnInPromotionBand(b, W); };

    // Group R: at most a rook and pawns.
    bool groupM = true;
    if (R <= 1 && B + N + Q == 0 && !bandPawn()) {
        // The kings' distances first: the scans near the king cost far more.
        if (D + 2 * (E - 1) > W && !b.IsBlackPieceNearBlackKing(uint8_t(W)) &&
            b.CountWhitePawnsNearBlackKing(uint8_t(W + 1)) <= 1)
            return -2;
        groupM = false;
    }

    // Group M: minor pieces only.
    if (groupM && Q + R == 0) {
        if (N + B == 1 && b.m_shPliesLeft >= 2 && (P == 0 || b.AreWhitePawnsOutOfPlay())) {
            if (!(bP > 0 && b.CountBlackPawnsNearBlackKing(uint8_t(b.m_shPliesLeft / 2)) != 0) &&
                (blackOfficers == 0 || b.CountBlackOfficersNextToBlackKing() == 0))
                return -3;
            const int F = trial_moves::CountBlackKingFlightsKingLifted(b);
            if (E != 0 && F > (D == 3 ? 5 : 4)) return -4;
            TSquareList queens;
            if (blackOfficers > 0 && !b.AreBlackOfficersBoxedIn(queens) &&
                !IsCorner(b.m_nBlackKingFile, b.m_nBlackKingRank) && F >= 3)
                return -5;
        }
        if (B <= 2 && N <= 1 && E >= W && !b.IsBlackPieceNearBlackKing(uint8_t(W)) &&
            b.CountWhitePawnsNearBlackKing(uint8_t(W + 1)) == 0 && !bandPawn())
            return -6;
        if (B == 0 && N == 2 && b.CountWhitePawnsNearBlackKing(uint8_t(W + 1)) == 0 && !bandPawn() &&
            b.CountBlackPiecesNextToBlackKing() + b.CountBlackPawnsWithinTwoOfBlackKing() <= 1 && D > W + 1)
            return -9;
    }

    // Group Q: no white pawn and no rook.
    if (P + R > 0) return 0;
    if (Q == 0) {
        if (N == 1 && B == 1 && E >= 1 && b.CountBlackMenNextToBlackKing() <= 1 && D + E > W) return -10;
        if (B == 2 && N == 0 && bP <= 1 && E >= W) return -11;
        if (N + B == 2 && bR > 0 && E != 0 && bP <= 1 && b.CountBlackMenNextToBlackKing() == 0 &&
            b.TestBlackRookPlacement())
            return -12;
        return 0;
    }
    if (Q == 1 && N == 0 && B == 0 && bQ >= 1 && D >= 4) {
        uint8_t y = 0;
        while (y < 64 && b.m_aSquares[y] != BQ) ++y;
        if (y == 64) return 0;
        const uint8_t king = b.BlackKingSquare();
        const int F = trial_moves::CountBlackKingFlightsKingLifted(b);
        if (KingDistance(y, king) == 1 ? F < 3 : (F < 4 || AreAligned(y, king))) return 0;
        if (!b.IsBlackQueenWithoutSafeSquare(y) && !b.IsSquareAttackedByWhite(int8_t(FileOf(y)), int8_t(RankOf(y))))
            return -13;
    }
    return 0;
}

} // namespace

uint8_t TChessboard::CountBlackOfficersNextToBlackKing() const {
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] == 0) return 0;
    return CountAroundBlackKing(*this, 1, IsBlackOfficer);
}

uint8_t TChessboard::CountBlackMenNextToBlackKing() const {
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] + c[PC_BP] == 0) return 0;
    return CountAroundBlackKing(*this, 1, IsBlackMan);
}

uint8_t TChessboard::CountBlackPawnsWithinTwoOfBlackKing() const {
    if (m_aPieceCounts[PC_BP] == 0) return 0;
    return CountAroundBlackKing(*this, 2, [](uint8_t code) { return IsBlackPawnKind(code); });
}

bool TChessboard::AreBlackOfficersBoxedIn(TSquareList& queens) const {
    queens.Clear();
    for (int s = 0; s < 64; ++s) {
        switch (m_aSquares[s]) {
        case BB:
            if (!AreStepsWalled(*this, s, kDiagonalSteps)) return false;
            break;
        case BR:
            if (!AreStepsWalled(*this, s, kStraightSteps)) return false;
            break;
        case BQ:
            if (queens.m_nCount < 23) queens.Insert(uint8_t(s));
            if (!AreStepsWalled(*this, s, kDiagonalSteps) || !AreStepsWalled(*this, s, kStraightSteps)) return false;
            break;
        case BN:
            if (!AreStepsWalled(*this, s, kKnightJumpsClockwise)) return false;
            break;
        default: break;
        }
    }
    return true;
}

bool TChessboard::IsBlackQueenWithoutSafeSquare(uint8_t square) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            for (int f = FileOf(square) + df, r = RankOf(square) + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t code = m_aSquares[SquareOf(f, r)];
                if (IsBlackPiece(code)) break;
                if (!CanWhitePawnCaptureOnSquare(int8_t(f), int8_t(r))) {
                    if (!IsSquareAttackedByWhite(int8_t(f), int8_t(r))) return false;
                    if (IsSquareAttackedByBlackWithSquareEmptied(int8_t(f), int8_t(r), square)) return false;
                }
                if (IsWhitePiece(code)) break;
            }
        }
    return true;
}

namespace cut_off_rule {

ECutOffVerdict ClosingRules(TChessboard& position, TCutOffCall& call) {
    const int rule = FindClosingRule(position);
    if (rule == 0) return ECutOffVerdict::Pass;
    call.m_nRecorded = rule;
    switch (rule) {
    case -2:
    case -3:
    case -6:
    case -9:
    case -10: return ECutOffVerdict::Proven;
    default: return ECutOffVerdict::Refutes;
    }
}

} // namespace cut_off_rule
