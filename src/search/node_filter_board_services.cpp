// Board tests of the node move filter that the root-move filter and the
// quicker-mate deepening also ask.
#include <cstdlib>

#include <algorithm>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/node_filter.h"
#include "search/search_context.h"

namespace {

// Answers questions about the current position by scanning m_aSquares: whether the pawns are
// locked, what a bishop can reach, whether a black pawn can run or free a square for its king, and
// whether the king is held at the edge. Most answers need one scan of the board, but the
// checking-mate test plays moves into child boards and calls itself on them. Several tests lift
// the black king or shift a pawn on the live board while they ask for attacks, so nothing else may
// read the position in the middle of them.
constexpr int kDiagonals[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// The central block is c3 to f6, since files and ranks count from 0.
bool IsCentral(int file, int rank) { return file >= 2 && file <= 5 && rank >= 2 && rank <= 5; }

// Playing a trial move needs the context's board stack and between 1 and kBoardStackSize - 1 plies
// left.
bool HasStackRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 && b.m_shPliesLeft < kBoardStackSize;
}

int SquareEdgeDistance(uint8_t s) { return std::min(g_aEdgeDistance[FileOf(s)], g_aEdgeDistance[RankOf(s)]); }

// The black king (lifted) has a flight farther from the edge than its own square.
bool HasInwardKingFlight(TChessboard& b) {
    const uint8_t king = b.BlackKingSquare();
    if (king >= 64) return false;
    const int own = SquareEdgeDistance(king);
    // The king comes off before the attack tests, otherwise he would shield the square behind him
    // from a white line piece.
    const trial_moves::TLiftedSquare lifted(b, king);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(king) + df, r = RankOf(king) + dr;
            if ((!df && !dr) || !IsOnBoard(f, r)) continue;
            const uint8_t s = SquareOf(f, r);
            // Only squares strictly farther in count: from a1 that is b2 alone, as a2 and b1 still
            // have distance 0. A white piece on the square does not exclude it, because the king
            // may take it if it is unprotected.
            if (SquareEdgeDistance(s) <= own || IsBlackPiece(b.m_aSquares[s])) continue;
            if (!b.IsSquareAttackedByWhite(int8_t(f), int8_t(r))) return true;
        }
    return false;
}

} // namespace

// Each white pawn must be obstructed by something other than its own king, who could step aside,
// and must have no black piece to take. A pawn on e4 facing a black pawn on e5 passes, but a black
// knight on d5 makes the answer false.
bool TChessboard::IsBlockedPawnStructure() {
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_BP] == 0 || c[PC_WR] || c[PC_BR] || c[PC_WQ] || c[PC_BQ]) return false;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        const int f = FileOf(s), r = RankOf(s);
        if (code == WP) {
            if (r >= 7) return false;
            const uint8_t ahead = m_aSquares[SquareOf(f, r + 1)];
            if (ahead == 0 || ahead == WK) return false;
            for (int side : {-1, 1})
                if (IsOnBoard(f + side, r + 1) && IsBlackPiece(m_aSquares[SquareOf(f + side, r + 1)])) return false;
        } else if (code == WN) {
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr)
                    if ((df || dr) && IsOnBoard(f + df, r + dr) && m_aSquares[SquareOf(f + df, r + dr)] != WP)
                        return false;
        }
    }
    return true;
}

bool TChessboard::IsBishopNearBlackKing(uint8_t bishop, uint8_t king) const {
    if (bishop >= 64 || king >= 64) return false;
    if (KingDistance(bishop, king) <= 2) return true;
    // Route test: one free diagonal walk reaches the box or its rim.
    for (const auto& d : kDiagonals) {
        int f = FileOf(bishop) + d[0], r = RankOf(bishop) + d[1];
        for (; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t s = SquareOf(f, r);
            // Tested before the blocker, so an occupied square near the king still counts. With
            // the bishop on a1 and the king on g7, the walk succeeds at e5 if b2, c3 and d4 are
            // empty.
            if (KingDistance(s, king) <= 2) return true;
            if (m_aSquares[s]) break;
        }
    }
    return false;
}

bool TChessboard::CanBishopStepToCentre(uint8_t bishop) {
    if (bishop >= 64) return false;
    const uint8_t code = m_aSquares[bishop];
    const bool white = IsWhitePiece(code);
    if ((code & 0x1F) != PK_BISHOP && (code & 0x1F) != PK_QUEEN) return false;
    for (const auto& d : kDiagonals) {
        int f = FileOf(bishop) + d[0], r = RankOf(bishop) + d[1];
        for (; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t s = SquareOf(f, r);
            const uint8_t there = m_aSquares[s];
            if (there && IsWhitePiece(there) == white) break;
            // An enemy piece on a central square is a valid target because the walk stops at it
            // only after this test.
            if (IsCentral(f, r) && !(white ? DoesWhiteMoveBreakPin(bishop, s) : DoesBlackMoveBreakPin(bishop, s)))
                return true;
            if (there) break;
        }
    }
    return false;
}

// The tablebase answers live in the process-wide answer map; the search
// context keeps no per-position tablebase state to clear.
void TChessboard::ResetTablebaseState() {}

uint8_t TChessboard::FindRunningBlackPawn() {
    // Squares 8 to 31 are the 2nd to 4th ranks, so the pawn nearest promotion is found first.
    for (uint8_t s = 8; s < 32; ++s)
        // exact code: a marked pawn may not run
        if (m_aSquares[s] == BP && CanBlackPawnRunUnopposed(int8_t(FileOf(s)), int8_t(RankOf(s)))) return s;
    return kNoSquare;
}

// Every white move tried must give check, even when White is answering a check. One ply allows
// only an immediate mate; three allow check, reply and mate, with the recursion receiving 3 - 2 =
// 1. False means no such mate was found within these limits.
bool TChessboard::CanMateByChecksWithin(uint16_t plies) {
    if (plies == 0 || !HasStackRoom(*this)) return false;
    plies = std::min(plies, m_shPliesLeft);
    TChessMove moves[kMaxMoves];
    const uint8_t n = m_nWhiteChecker != kNoSquare ? GenerateWhiteCheckEvasions(moves) : GenerateWhiteCheckingMoves(moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(moves[i]) || child.m_nBlackChecker == kNoSquare) continue;
        if (!child.CanBlackEscapeCheck()) return true;
        if (plies < 3 || !HasStackRoom(child)) continue;
        TChessMove replies[kMaxMoves];
        const uint8_t e = child.RemoveIllegalBlackMoves(replies, child.GenerateBlackCheckEvasions(replies));
        // Counts the replies really played, so that a list whose moves all fail to be made is not
        // mistaken for a mate.
        uint8_t made = 0;
        bool all = true;
        for (uint8_t j = 0; j < e && all; ++j) {
            TChessboard& after = trial_moves::ChildSlot(child);
            const uint8_t r = after.MakeBlackMove(replies[j], false);
            if (r == 0) continue;
            ++made;
            // A reply the heuristics refuse is not known to lose.
            all = r == 1 && after.CanMateByChecksWithin(uint16_t(plies - 2));
        }
        if (all && made != 0) return true;
    }
    return false;
}

bool TChessboard::CanBlackPawnRelieveKing(uint8_t square) {
    if (square >= 64 || !IsBlackPawnKind(m_aSquares[square])) return false;
    const uint8_t king = BlackKingSquare();
    if (king >= 64 || KingDistance(square, king) != 1) return false;
    TChessMove moves[kMaxMoves];
    const uint8_t n = RemoveIllegalBlackMoves(moves, GenerateBlackPieceMoves(square, moves));
    // Lifted only after the legal moves are listed, since legality depends on where the king
    // stands.
    const trial_moves::TLiftedSquare liftedKing(*this, king);
    for (uint8_t i = 0; i < n; ++i) {
        // The pawn stands on its arrival square, where it may still shield
        // the square it left.
        const uint8_t to = moves[i].m_nTo;
        if (to >= 64) continue;
        // A pawn changing file onto an empty square captures en passant: from d4 to e3 the pawn
        // removed stands on e4, on the arrival file and the departure rank.
        const bool enPassant = FileOf(to) != FileOf(square) && m_aSquares[to] == 0;
        const uint8_t passed = SquareOf(FileOf(to), RankOf(square));
        const uint8_t taken = m_aSquares[to], passedCode = enPassant ? m_aSquares[passed] : 0;
        m_aSquares[to] = BP;
        m_aSquares[square] = 0;
        if (enPassant) m_aSquares[passed] = 0;
        const bool free = !IsSquareAttackedByWhite(int8_t(FileOf(square)), int8_t(RankOf(square)));
        if (enPassant) m_aSquares[passed] = passedCode;
        m_aSquares[square] = BP;
        m_aSquares[to] = taken;
        if (free) return true;
    }
    return false;
}

bool TChessboard::IsBlackPawnNearKingMobile() {
    const uint8_t king = BlackKingSquare();
    if (king >= 64) return false;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(king) + df, r = RankOf(king) + dr;
            if ((df || dr) && IsOnBoard(f, r) && CanBlackPawnRelieveKing(SquareOf(f, r))) return true;
        }
    return false;
}

// Looks only at the king's square and his flights, not at White's material.
bool TChessboard::IsTwoKnightsNetOnEdge() {
    const uint8_t king = BlackKingSquare();
    return king < 64 && SquareEdgeDistance(king) == 0 && !HasInwardKingFlight(*this);
}

bool TChessboard::IsTwoKnightsNetNearEdge() {
    const uint8_t king = BlackKingSquare();
    return king < 64 && SquareEdgeDistance(king) == 1 && !HasInwardKingFlight(*this);
}
