// Small questions single rules of the special-heuristic cut-off test ask
// about the position after a black reply: a recapture into a known win, how
// few replies Black has, whether a black officer can still move, a pawn
// promoting against a bare king, the safety of a promotion square, the black
// king's flights and guards, a black reply that defeats White at once, and
// whether a piece started out as a black pawn.
#include <algorithm>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "heuristics/cut_off_test.h"
#include "problem/chess_problem.h"
#include "search/reply_services.h"
#include "search/search_context.h"

namespace {

// Answers narrow questions about one position by generating moves, scanning the board or walking
// back through the parent positions. A question that needs a move tried first calls HasRoom, then
// plays the move in a child position taken from trial_moves::ChildSlot. Without room such a
// question is answered with false or 0, which the caller cannot tell from a real no. Black moves
// from the piece and evasion generators count only after RemoveIllegalBlackMoves has filtered
// them.
bool HasRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft > 0 && b.m_shPliesLeft < kBoardStackSize;
}

// Pawns are the only black pieces left out, so a legal king move is enough for true.
bool HasBlackOfficerMove(TChessboard& b) {
    for (int s = 0; s < 64; ++s) {
        const uint8_t c = b.m_aSquares[s];
        if (!IsBlackPiece(c) || IsBlackPawnKind(c)) continue;
        TChessMove moves[kMaxMoves];
        const uint8_t n = b.GenerateBlackPieceMoves(uint8_t(s), moves);
        if (b.RemoveIllegalBlackMoves(moves, n) != 0) return true;
    }
    return false;
}

} // namespace

// Plays each legal capture on the square Black has just moved to and stops at the first one the
// registers report as mate. More than seven men, or a single ply left, gives false without
// generating a move.
bool TChessboard::CanWhiteRecaptureIntoRegisterWin() {
    if (m_shPliesLeft <= 1 || !HasRoom(*this) || !m_pProblem || CountMen(*this) > 7) return false;
    TChessMove captures[kMaxMoves];
    const uint8_t n = GenerateLegalWhiteCapturesOnSquare(m_move.m_nTo, captures);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(captures[i])) continue;
        if (child.ProbeBlackRepliesInRegisters(0) == MR_MATE) return true;
    }
    return false;
}

// Returns 1 for a single legal reply and also for none while in check, which is mate. Returns 2
// for exactly two pawn replies when the king has no flight and the edge-distance flag is clear.
// Everything else is 0, stalemate included. With bExactPawnCode only the code BP counts as a pawn,
// otherwise whatever IsBlackPawnKind accepts.
uint8_t TChessboard::ClassifyFewBlackReplies(bool bExactPawnCode) {
    const auto pawn = [bExactPawnCode](uint8_t c) { return bExactPawnCode ? c == BP : IsBlackPawnKind(c); };
    TChessMove moves[kMaxMoves];
    int count = 0;
    bool allPawns = true;
    if (m_nBlackChecker != kNoSquare) {
        count = RemoveIllegalBlackMoves(moves, GenerateBlackCheckEvasions(moves));
        // The kind of the movers matters only when there are exactly two replies, so looking at
        // three loses nothing.
        for (int i = 0; i < count && i < 3; ++i)
            allPawns = allPawns && pawn(m_aSquares[moves[i].m_nFrom]);
    } else {
        // The scan can stop at three replies because any larger number gives 0 as well. The count
        // may overshoot, since the moves of one piece are added together.
        for (int s = 0; s < 64 && count < 3; ++s) {
            const uint8_t c = m_aSquares[s];
            if (!IsBlackPiece(c)) continue;
            TChessMove own[kMaxMoves];
            const uint8_t n = RemoveIllegalBlackMoves(own, GenerateBlackPieceMoves(uint8_t(s), own));
            if (n != 0 && !pawn(c)) allPawns = false;
            count += n;
        }
    }
    if (count == 0) return m_nBlackChecker != kNoSquare ? 1 : 0;
    if (count == 1) return 1;
    if (count == 2 && allPawns && (m_shStateFlags & STF_EDGE_DISTANCE) == 0 &&
        !HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank))
        return 2;
    return 0;
}

// With White to move the question is put after a white null move, so it tells what Black could do
// if White did nothing.
uint8_t TChessboard::HasBlackOfficerLegalMove() {
    if (!IsWhiteToMove()) return HasBlackOfficerMove(*this) ? 1 : 0;
    if (!HasRoom(*this)) return 0;
    TChessboard& passed = trial_moves::ChildSlot(*this);
    passed.MakeWhiteNullMove();
    // The piece that checked the white king could take it after the pass.
    const uint8_t checker = m_nWhiteChecker;
    // A pawn giving check proves nothing about officers, so that case goes on to the scan.
    if (checker == 64 || (checker < 64 && !IsBlackPawnKind(m_aSquares[checker]))) return 1;
    return HasBlackOfficerMove(passed) ? 1 : 0;
}

bool TChessboard::CanWhitePawnPromoteAgainstBareKing() const {
    int blackMen = 0, whitePawns = 0, whiteOfficers = 0;
    int bestRank = -1;
    for (int s = 0; s < 64; ++s) {
        const uint8_t c = m_aSquares[s];
        if (IsBlackPiece(c)) ++blackMen;
        else if (c == WP) {
            ++whitePawns;
            bestRank = std::max(bestRank, int(RankOf(s)));
        } else if (IsWhitePiece(c) && c != WK) {
            ++whiteOfficers;
        }
    }
    // Ranks count from 0 and White has half the plies left, rounded up. A pawn on rank 4 needs
    // three moves: five plies give (5+1)/2 = 3 and suffice, four plies give 2 and do not.
    return blackMen == 1 && whitePawns >= 1 && whiteOfficers >= 2 && 7 - bestRank <= (m_shPliesLeft + 1) / 2;
}

// One attacker is tolerated only if White can remove it: by the king, by an unpinned piece or en
// passant. With two or more, x-rays included, the answer is false without looking at captures. The
// black king is not among the attackers listed.
bool TChessboard::IsPromotionSquareSafe(int8_t file) {
    if (file < 0 || file > 7) return false;
    const int8_t rank = 7;
    uint8_t attackers[32];
    const uint8_t n = ListUnpinnedBlackAttackersWithXRaysExceptKing(file, rank, attackers);
    if (n == 0) return true;
    if (n >= 2) return false;
    const uint8_t d = attackers[0] & 0x3F;
    const int8_t df = int8_t(FileOf(d)), dr = int8_t(RankOf(d));
    const uint8_t king = WhiteKingSquare();
    auto kingTakes = [&] {
        if (KingDistance(king, d) != 1) return false;
        // The king must be off its square for this test, or it would shield the target from a line
        // piece standing behind it.
        trial_moves::TLiftedSquare lifted(*this, king);
        return !IsSquareAttackedByBlack(df, dr);
    };
    // While another piece gives check, a capture by anything but the king would leave that check
    // standing.
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != d) return kingTakes();
    if (kingTakes()) return true;
    uint8_t taker;
    if (FindUnpinnedWhiteAttackerExceptKing(df, dr, &taker)) return true;
    // A black pawn that has just stepped two squares, taken en passant.
    if (IsBlackPawnKind(m_aSquares[d]) && dr == 4 && IsWhiteToMove() && m_move.m_nTo == d &&
        m_move.m_nFrom == d + 16) {
        for (int side = -1; side <= 1; side += 2) {
            if (!IsOnBoard(df + side, dr) || m_aSquares[SquareOf(df + side, dr)] != WP) continue;
            // For a pawn that went from 52 to 36, the capturing pawn lands on 36 + 8 = 44.
            // Exposure is tested separately because this capture empties two squares at once.
            const TChessMove ep{SquareOf(df + side, dr), uint8_t(d + 8), 0, 0};
            if (!DoesWhiteMoveExposeOwnKing(ep)) return true;
        }
    }
    return false;
}

// The result 2 means two or more. A square held by a white piece counts as a flight if White does
// not guard it.
uint8_t TChessboard::CountBlackKingFlightsUpToTwo() const {
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((!df && !dr) || !IsOnBoard(f, r) || IsBlackPiece(m_aSquares[SquareOf(f, r)])) continue;
            if (IsSquareAttackedByWhite(int8_t(f), int8_t(r))) continue;
            if (++n == 2) return n;
        }
    return n;
}

// Guards are added up square by square, so one officer covering three squares beside the king
// counts three times.
uint8_t TChessboard::CountBlackOfficerGuardsAroundKing() const {
    uint8_t total = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((!df && !dr) || !IsOnBoard(f, r)) continue;
            uint8_t guards[32];
            const uint8_t n = ListUnpinnedBlackAttackersExceptKing(int8_t(f), int8_t(r), guards);
            for (uint8_t i = 0; i < n; ++i) total += !IsBlackPawnKind(m_aSquares[guards[i] & 0x3F]);
        }
    return total;
}

bool TChessboard::HasBlackReplyDefeatingWhite() {
    if (!HasRoom(*this) || IsWhiteToMove()) return false;
    TChessMove replies[2 * kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, replies);
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        if (made == 255) return true;
        // Any nonzero result counts as a defeat, the doubtful 255 included. The null reply means
        // the test has no list entry to mark.
        if (TestSpecialHeuristicsCutOff<0>(&child, nullptr) != 0) return true;
        if (reply_services::FindShortestMateInRange(child, 2, 2, true) != 0) return true;
    }
    return false;
}

bool TChessboard::HasPieceOnSquareMovedAsBlackPawn(uint8_t square) {
    if (m_shPliesLeft == m_shPliesAtRoot && (!m_pParent || !m_pProblem || !m_pProblem->m_bReachedPositionSearch))
        return false;
    const TChessboard* parent = m_pParent;
    if (!parent || square >= 64) return false;
    uint8_t followed = square;
    if (m_move.m_nTo == square && m_move.m_nFrom < 64) {
        if (parent->m_aSquares[m_move.m_nFrom] == BP) return true;
        // The piece was no pawn on its last move, so the search goes on from where it came. If it
        // went from 3 to 30 and a pawn had earlier gone from 11 to 3, the walk follows 3 and finds
        // the pawn on 11.
        followed = m_move.m_nFrom;
    }
    // Black's earlier moves: every second position up the line.
    const TChessboard* x = parent->m_pParent;
    for (int step = 0; x && step < 33; ++step) {
        const TChessboard* before = x->m_pParent;
        if (!before) return false;
        const TChessMove& m = x->m_move;
        // Moves from a square to itself are passes and must not be taken for a move of the
        // followed piece.
        if (m.m_nTo == followed && m.m_nFrom < 64 && m.m_nFrom != m.m_nTo) {
            if (IsBlackPawnKind(before->m_aSquares[m.m_nFrom])) return true;
            followed = m.m_nFrom;
        }
        x = before->m_pParent;
    }
    return false;
}
