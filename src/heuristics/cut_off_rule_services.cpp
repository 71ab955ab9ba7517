// Services the first rules of the cut-off test ask about the position after
// a black reply: whether White can parry a check other than by a king move,
// what the temporary register knows, whether White can leave Black short of
// moves, the mate search with the king-edge rule forced on, and whether White
// can still promote against a (nearly) bare king.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/temporary_register.h"
#include "search/search_context.h"

namespace {

// Answers questions about White's resources after a black reply, using geometry where it suffices
// and trial moves or a search where it does not. Trial moves are played in a child position, which
// needs a board stack and at least one ply left. The parry test tries capture, interposition and
// en passant in turn, while the mobility test hands its children to the classifiers of Black's
// replies. The edge-relaxed search changes this position and the shared search context, then puts
// the saved values back before it returns.
bool HasChildRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 && b.m_shPliesLeft < kBoardStackSize;
}

bool SharesLine(int f1, int r1, int f2, int r2) {
    return f1 == f2 || r1 == r2 || std::abs(f1 - f2) == std::abs(r1 - r2);
}

bool IsEdge(int f, int r) { return f == 0 || f == 7 || r == 0 || r == 7; }

// A white piece on (n, e) moving to the checker (x, y) keeps the king on
// (c, d) out of a pin: the quick geometric exits, then the pin scan.
bool IsCaptureFreeOfPin(const TChessboard& b, int n, int e, int x, int y) {
    const int c = b.m_nWhiteKingFile, d = b.m_nWhiteKingRank;
    // A piece on no common line with its king cannot be pinned, so the costlier scan is skipped.
    if (!SharesLine(n, e, c, d)) return true;
    if (IsEdge(n, e)) {
        // A pin needs an attacker beyond the piece, seen from the king. From an edge square the
        // line can only continue along that edge, so the king must stand on the same one. With the
        // piece on (0, 4) and the king on (3, 4) there is no square beyond, and the capture is
        // free.
        const bool kingOffEdges = !IsEdge(c, d);
        const bool sharesEdgeLine = (n == c && (n == 0 || n == 7)) || (e == d && (e == 0 || e == 7));
        if (kingOffEdges || !sharesEdgeLine) return true;
    }
    // King, piece and checker lie on one line, so the capture keeps the piece on that line. With
    // king (4, 0), piece (4, 3) and checker (4, 6) both products are 0.
    if ((e - d) * (n - x) == (e - y) * (n - c)) return true;
    return !b.IsPinLineToWhiteKing(int8_t(n), int8_t(e));
}

// The white pawn on `pawn` takes the double-stepped pawn on `checker` en
// passant without exposing its king; `lowerSide` names the pawn's side.
bool CanPawnTakeEnPassant(const TChessboard& b, uint8_t pawn, uint8_t checker, bool lowerSide) {
    const int n = FileOf(pawn), e = RankOf(pawn);
    const int c = b.m_nWhiteKingFile, d = b.m_nWhiteKingRank;
    const bool sharesFileOrDiagonal = n == c || std::abs(n - c) == std::abs(e - d);
    if (!sharesFileOrDiagonal && d != 4) return true;
    if (d == 4 || !b.IsPinLineToWhiteKing(int8_t(n), int8_t(e))) return true;
    const int x = FileOf(checker);
    const bool nearEdge = lowerSide ? x <= 1 : x >= 6;
    return nearEdge && (!IsEdge(c, d) || n != c);
}

// Some black piece has a legal move of its own (a pass does not count).
bool HasBlackPieceLegalMove(TChessboard& b) {
    // In check only evasions can be legal, so one generator call replaces the scan over all
    // squares.
    if (b.m_nBlackChecker != kNoSquare) {
        TChessMove moves[kMaxMoves];
        return b.RemoveIllegalBlackMoves(moves, b.GenerateBlackCheckEvasions(moves)) != 0;
    }
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsBlackPiece(b.m_aSquares[s])) continue;
        TChessMove moves[kMaxMoves];
        if (b.RemoveIllegalBlackMoves(moves, b.GenerateBlackPieceMoves(s, moves)) != 0) return true;
    }
    return false;
}

} // namespace

// Works for empty squares only. King moves are skipped because the king cannot shield itself. The
// mover's square is written to out only on success, and out may be null.
bool TChessboard::CanWhiteBlockOnSquare(int8_t file, int8_t rank, uint8_t* out) {
    const uint8_t t = SquareOf(file, rank);
    if (m_aSquares[t] != 0) return false;
    TChessMove moves[kMaxMoves];
    const uint8_t n = GenerateLegalWhiteMovesOntoSquare(t, moves);
    const uint8_t king = WhiteKingSquare();
    for (uint8_t i = 0; i < n; ++i) {
        if (moves[i].m_nFrom == king) continue;
        if (out) *out = moves[i].m_nFrom;
        return true;
    }
    return false;
}

bool TChessboard::CanWhiteParryCheckWithoutKingMove() {
    const uint8_t checker = m_nWhiteChecker;
    // 64 is a check without a single square to capture on or shield against, so only a king move
    // could help. It must be sorted out before the next test, which takes the remaining values
    // from 64 up as no check.
    if (checker == 64) return false;
    if (checker >= 64) return true; // not in check: nothing to parry
    const int x = FileOf(checker), y = RankOf(checker);
    uint8_t pairs[2 * 32];
    uint64_t count = 0;
    ComputeWhiteCheckerCode(int8_t(x), int8_t(y), pairs, &count);
    // Each entry is a file and rank pair, and the bound of 32 matches the buffer.
    for (uint64_t i = 0; i < count && i < 32; ++i) {
        const int n = pairs[2 * i], e = pairs[2 * i + 1];
        if (IsCaptureFreeOfPin(*this, n, e, x, y)) return true;
    }
    const int c = m_nWhiteKingFile, d = m_nWhiteKingRank;
    const int df = x - c, dr = y - d;
    const bool diagonal = std::abs(df) == std::abs(dr) && df != 0;
    const bool straight = (df == 0) != (dr == 0);
    // Only a line check has squares in between. A checker two ranks and one file away is neither
    // diagonal nor straight and skips the walk. An adjacent diagonal checker enters it, but the
    // loop ends before its first step.
    if (diagonal || (straight && std::max(std::abs(df), std::abs(dr)) > 1)) {
        const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
        // Walks from the square next to the king up to the one before the checker. It is sure to
        // stop because both lie on one line: king (4, 0) and checker (4, 4) give ranks 1, 2 and 3.
        for (int f = c + sf, r = d + sr; f != x || r != y; f += sf, r += sr) {
            uint8_t mover;
            if (CanWhiteBlockOnSquare(int8_t(f), int8_t(r), &mover)) return true;
        }
    }
    // A pawn that has just double-stepped into check, taken en passant.
    if (IsBlackPawnKind(m_aSquares[checker]) && y == 4 && m_move.m_nTo == checker &&
        m_move.m_nFrom == checker + 16) {
        // The file tests here and below keep the neighbour on the same rank. Without them, one
        // less than a square on file 0 would be file 7 of the rank beneath.
        if (x > 0 && m_aSquares[checker - 1] == WP && CanPawnTakeEnPassant(*this, uint8_t(checker - 1), checker, true))
            return true;
        if (x < 7 && m_aSquares[checker + 1] == WP && CanPawnTakeEnPassant(*this, uint8_t(checker + 1), checker, false))
            return true;
    }
    return false;
}

bool TChessboard::IsKnownMateInTemporaryRegister() {
    if (m_shPliesAtRoot <= 9 || !m_pProblem || !m_pContext) return false;
    const TSearchContext& ctx = *m_pContext;
    // With fewer than three plies left the register is asked only inside a deepening search that
    // has extra moves.
    if (m_shPliesLeft < 3 && !(ctx.m_nDeepeningNesting != 0 && ctx.m_shDeepeningExtraMoves > 0)) return false;
    // En passant rights and castling rights are not part of the key.
    if (m_pParent && !IsRegisterKeyEligible()) return false;
    uint8_t answer;
    {
        // The inner scope ends the marker's life as soon as the lookup is done.
        TMoveRestrictionKeyMarker marker(*this);
        answer = m_pProblem->m_tempRegister.Lookup(m_shPliesLeft, *this, m_nSpecialHeuristics, m_nHeuristicStateWord);
    }
    // Only 1 to 127 mean a known mate, since the cast turns 128 to 255 negative.
    return answer != 254 && int8_t(answer) > 0;
}

// Returns the first nonzero mobility code found, or 0. If Black has just taken a white piece whose
// code has bit 0x08, only recaptures are tried. Otherwise a checked White tries its evasions, and
// an unchecked White passes.
uint8_t TChessboard::CanWhiteLeaveBlackShortOfMoves() {
    if (!HasChildRoom(*this)) return 0;
    const uint8_t t = m_move.m_nTo;
    if (m_pParent && IsWhitePiece(m_pParent->m_aSquares[t]) && (m_pParent->m_aSquares[t] & 0x08)) {
        // Recapturing would not answer a check given by another piece.
        if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != t) return 0;
        uint8_t capturers[40];
        const uint8_t n = ListLegalWhiteCapturers<2>(int8_t(FileOf(t)), int8_t(RankOf(t)), capturers);
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t from = capturers[i] & 63;
            TChessMove capture{from, t, 0, 0};
            if (m_aSquares[from] == WP && RankOf(t) == 7) capture.m_nPromotion = PK_QUEEN;
            if (m_aSquares[from] == WP && RankOf(from) == RankOf(t)) capture.m_nTo = uint8_t(t + 8); // en passant
            TChessboard& child = trial_moves::ChildSlot(*this);
            if (!child.MakeWhiteMove(capture)) continue;
            const uint8_t r = child.ClassifyBlackMobility();
            if (r != 0) return r;
        }
        return 0;
    }
    // A side in check may not pass, so its real evasions are tried instead.
    if (m_nWhiteChecker != kNoSquare) {
        TChessMove moves[kMaxMoves];
        const uint8_t n = GenerateWhiteCheckEvasions(moves);
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard& child = trial_moves::ChildSlot(*this);
            if (!child.MakeWhiteMove(moves[i])) continue;
            const uint8_t r = child.ClassifyBlackMobility();
            if (r != 0) return r;
        }
        return 0;
    }
    // White passes.
    TChessboard& pass = trial_moves::ChildSlot(*this);
    const uint8_t king = WhiteKingSquare();
    // A king move onto its own square stands for the pass, and the next line charges one ply for
    // it.
    pass.m_move = TChessMove{king, king, 0, 0};
    pass.m_shPliesLeft = uint16_t(m_shPliesLeft - 1);
    m_pContext->m_aStopPly[pass.m_shPliesLeft] = 0;
    pass.m_nBlackChecker = m_nBlackChecker;
    const uint8_t replies = pass.ClassifyFewBlackReplies(true);
    // After the pass a Black side with no move at all is short of moves too,
    // stalemated or not.
    if (replies == 0 && !HasBlackPieceLegalMove(pass)) return 1;
    return replies;
}

// Saves each setting it may touch, forces the king-edge rule on where it fits, searches, and
// restores. Without a context it returns 0 and no search has run.
template <int Cap> uint8_t TChessboard::FindMateIterativeEdgeRelaxed() {
    if (!m_pContext) return 0;
    TSearchContext& ctx = *m_pContext;
    const TSpecialHeuristics savedSet = m_nSpecialHeuristics;
    const uint32_t savedWord = m_nHeuristicStateWord;
    const uint16_t savedEdgeBroken = m_shStateFlags & STF_KING_EDGE_BROKEN;
    const uint8_t savedInnerCorners = ctx.m_bEdgeIncludesInnerCorners;
    const uint8_t savedDontLetKingMove = ctx.m_bStrictKingOnEdge;
    const uint8_t savedExceptions = ctx.m_bDontLetKingMoveExceptions;
    const uint8_t savedCaptures = ctx.m_nEdgeRelaxCaptureCount;
    const uint8_t savedAdvancedPawn = ctx.m_bEdgeRelaxOnAdvancedPawn;

    static constexpr int kCornerDistance[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    const int cornerDistance = std::max(kCornerDistance[m_nBlackKingFile], kCornerDistance[m_nBlackKingRank]);
    // The second test lets in squares off the edge such as (1, 1), where both coordinates are one
    // step from a corner. A king on (1, 3) has corner distance 3 and edge distance 1, so the
    // search runs with the settings unchanged.
    if (BlackKingEdgeDistance() == 0 || cornerDistance == 1) {
        m_nSpecialHeuristics |= SH_KEEPKINGONTHEEDGE;
        ctx.m_bEdgeIncludesInnerCorners = 1;
        ctx.m_bStrictKingOnEdge = 0;
        ctx.m_bDontLetKingMoveExceptions = 0;
        ctx.m_nEdgeRelaxCaptureCount = 0;
        ctx.m_bEdgeRelaxOnAdvancedPawn = 0;
        m_shStateFlags &= uint16_t(~STF_KING_EDGE_BROKEN);
        // The state word is recomputed last, once the rule set, the context settings and the flag
        // have their new values.
        m_nHeuristicStateWord = ComputeHeuristicStateWord();
    }
    const bool mate = FindMateIterative<Cap>();

    m_nSpecialHeuristics = savedSet;
    m_nHeuristicStateWord = savedWord;
    // Only this one bit goes back to its old value. Other flags keep what the search left in them.
    m_shStateFlags = uint16_t((m_shStateFlags & ~STF_KING_EDGE_BROKEN) | savedEdgeBroken);
    ctx.m_bEdgeIncludesInnerCorners = savedInnerCorners;
    ctx.m_bStrictKingOnEdge = savedDontLetKingMove;
    ctx.m_bDontLetKingMoveExceptions = savedExceptions;
    ctx.m_nEdgeRelaxCaptureCount = savedCaptures;
    ctx.m_bEdgeRelaxOnAdvancedPawn = savedAdvancedPawn;
    return mate ? 1 : 0;
}

// The template body is in a source file, so each cap used elsewhere has to be instantiated here or
// the program will not link.
template uint8_t TChessboard::FindMateIterativeEdgeRelaxed<9>();
template uint8_t TChessboard::FindMateIterativeEdgeRelaxed<11>();

// Needs a white pawn and at least two officers. Against a bare king it compares pawn distance with
// moves left. Against one extra black man it tries each white move and asks whether the resulting
// position allows a promotion. Two or more black men give false.
bool TChessboard::CanWhiteStillPromoteOrWin() {
    const uint8_t* c = m_aPieceCounts;
    const int officers = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
    if (c[PC_WP] == 0 || officers <= 1) return false;
    const int blackMen = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] + c[PC_BP];
    const int whiteMoves = (m_shPliesLeft + 1) / 2;
    if (blackMen == 0) {
        for (int s = 0; s < 64; ++s)
            if (m_aSquares[s] == WP && whiteMoves >= 7 - RankOf(s)) return true;
        return false;
    }
    if (blackMen != 1 || !HasChildRoom(*this)) return false;
    for (int s = 0; s < 64; ++s) {
        if (!IsWhitePiece(m_aSquares[s])) continue;
        TChessMove moves[kMaxMoves];
        const uint8_t n = GenerateWhitePiecePseudoMoves(uint8_t(s), moves);
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard& child = trial_moves::ChildSlot(*this);
            // The moves are pseudo-legal, and those MakeWhiteMove rejects are passed over before
            // the child is questioned.
            if (child.MakeWhiteMove(moves[i]) && child.CanWhitePromoteAgainstLoneKing())
                return true;
        }
    }
    return false;
}
