// Small stages of the FindForcedMate candidate lists: each appends behind the
// moves present the white moves of one kind that pass its test and are not
// listed yet (same from, to and promotion kind). Trial moves are played on the
// children's slot of the thread's board stack. The paired stages come in an
// all form for the search generators and a first-only form for the reply
// orderings, which only ask whether a stage yields a move.
#include <algorithm>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "problem/move_notation.h"
#include "search/ffm_generator_helpers.h"
#include "search/search_context.h"

namespace {

// A trial move needs the children's slot of the board stack: a position
// without a context, or with more plies left than the stack holds, would have
// it written outside the stack, so its stages play nothing.
bool HasChildSlot(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 && b.m_shPliesLeft < kBoardStackSize;
}

// The trial move on the children's slot; null when it is refused.
TChessboard* PlayWhite(TChessboard& b, TChessMove move) {
    TChessboard& child = trial_moves::ChildSlot(b);
    return child.MakeWhiteMove(move) ? &child : nullptr;
}

enum class TPairedStage { QueenOrChecker, MateInOneCapture, Pawn, Bishop };

// The shared body of an all/first pair: the candidates in square order of the
// white pieces, each played and tested; FirstOnly stops at the first hit.
template <TPairedStage Stage, bool FirstOnly>
uint8_t AppendPairedStage(TChessboard& b, uint8_t count, TChessMove* list) {
    if (b.m_shPliesLeft < 2 || !HasChildSlot(b)) return count;
    const uint8_t given = count;
    TChessMove moves[kMaxMoves];
    for (uint8_t s = 0; s < 64 && count < kMaxMoves; ++s) {
        const uint8_t piece = b.m_aSquares[s];
        if (!IsWhitePiece(piece)) continue;
        uint8_t n;
        if constexpr (Stage == TPairedStage::QueenOrChecker || Stage == TPairedStage::MateInOneCapture) {
            n = b.GenerateWhitePiecePseudoMoves(s, moves);
        } else {
            if (piece != (Stage == TPairedStage::Pawn ? WP : WB)) continue;
            n = b.GenerateWhitePieceMoves(s, moves);
        }
        for (uint8_t i = 0; i < n && count < kMaxMoves; ++i) {
            const TChessMove move = moves[i];
            const uint8_t to = move.m_nTo;
            if constexpr (Stage == TPairedStage::QueenOrChecker) {
                if (b.m_aSquares[to] != BQ && to != b.m_nWhiteChecker) continue;
            }
            if constexpr (Stage == TPairedStage::Pawn || Stage == TPairedStage::Bishop) {
                if (b.m_aSquares[to]) continue;
            }
            if constexpr (Stage == TPairedStage::QueenOrChecker || Stage == TPairedStage::MateInOneCapture) {
                if (ffm_generators::IsListed(list, given, move)) continue;
            }
            TChessboard* child = PlayWhite(b, move);
            if (!child) continue;
            bool pass;
            if constexpr (Stage == TPairedStage::QueenOrChecker) {
                pass = child->m_nBlackChecker == kNoSquare;
            } else if constexpr (Stage == TPairedStage::MateInOneCapture) {
                // A pawn that takes may stand on a defended square: recapturing
                // it costs Black a tempo against the threat.
                pass = child->m_nBlackChecker == kNoSquare &&
                       (child->m_aSquares[to] == WP ||
                        !child->IsSquareAttackedByBlack(int8_t(FileOf(to)), int8_t(RankOf(to)))) &&
                       child->DoesWhiteThreatenMateInOne();
            } else if constexpr (Stage == TPairedStage::Pawn) {
                pass = !ffm_generators::IsListed(list, given, move) && child->DoesWhiteThreatenMateInOne();
            } else {
                pass = child->m_nBlackChecker == kNoSquare &&
                       !child->IsSquareAttackedByBlack(int8_t(FileOf(to)), int8_t(RankOf(to))) &&
                       child->DoesWhiteThreatenMateInOne();
            }
            if (!pass) continue;
            list[count++] = move;
            if constexpr (FirstOnly) return count;
        }
    }
    return count;
}

// White's moves to a square: by the piece list when it is valid.
uint8_t GenerateMovesToSquare(const TChessboard& b, TChessMove* moves, uint8_t square) {
    return b.m_bPieceSquaresValid ? b.GenerateWhiteMovesToSquareByPieceList(moves, square)
                                  : b.GenerateWhiteMovesToSquare(moves, square);
}

} // namespace

uint8_t TChessboard::AppendWhiteQueenAndCheckerCaptures(uint8_t count, TChessMove* list) {
    return AppendPairedStage<TPairedStage::QueenOrChecker, false>(*this, count, list);
}

uint8_t TChessboard::AppendFirstWhiteQueenOrCheckerCapture(uint8_t count, TChessMove* list) {
    return AppendPairedStage<TPairedStage::QueenOrChecker, true>(*this, count, list);
}

uint8_t TChessboard::AppendWhiteMateInOneThreatMoves(uint8_t count, TChessMove* list) {
    return AppendPairedStage<TPairedStage::MateInOneCapture, false>(*this, count, list);
}

uint8_t TChessboard::AppendFirstWhiteMateInOneThreatMove(uint8_t count, TChessMove* list) {
    return AppendPairedStage<TPairedStage::MateInOneCapture, true>(*this, count, list);
}

uint8_t TChessboard::AppendWhitePawnMateThreatMoves(uint8_t count, TChessMove* list) {
    return AppendPairedStage<TPairedStage::Pawn, false>(*this, count, list);
}

uint8_t TChessboard::AppendFirstWhitePawnMateThreatMove(uint8_t count, TChessMove* list) {
    return AppendPairedStage<TPairedStage::Pawn, true>(*this, count, list);
}

uint8_t TChessboard::AppendWhiteBishopMateThreatMoves(uint8_t count, TChessMove* list) {
    return AppendPairedStage<TPairedStage::Bishop, false>(*this, count, list);
}

uint8_t TChessboard::AppendFirstWhiteBishopMateThreatMove(uint8_t count, TChessMove* list) {
    return AppendPairedStage<TPairedStage::Bishop, true>(*this, count, list);
}

uint8_t TChessboard::AppendCapturesNearBlackKing(uint8_t count, TChessMove* list) {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    TChessMove moves[kMaxMoves];
    for (int df = -3; df <= 3; ++df) {
        for (int dr = -3; dr <= 3; ++dr) {
            if ((df == 0 && dr == 0) || !IsOnBoard(kf + df, kr + dr)) continue;
            const int8_t f = int8_t(kf + df), r = int8_t(kr + dr);
            const uint8_t target = SquareOf(f, r);
            const uint8_t code = m_aSquares[target];
            const bool heavy = (code & 0x88) == 0x88;
            const bool officer = code >= BB; // exact code: 0x84 and above
            const bool minorNear = officer && std::abs(df) <= 2 && std::abs(dr) <= 2;
            if (!heavy && !minorNear) continue;
            // The black piece that just moved: taking it must lead somewhere.
            bool mustThreaten = false;
            if (m_pParent && target == m_move.m_nTo) {
                if (m_shPliesLeft < 5) continue;
                mustThreaten = true;
            }
            if (!DoesPieceReachBlackKingZone(f, r)) continue;
            if (IsSquareAttackedByBlack(f, r)) continue;
            if (mustThreaten && !HasChildSlot(*this)) continue;
            const uint8_t n = GenerateMovesToSquare(*this, moves, target);
            for (uint8_t i = 0; i < n && count < kMaxMoves; ++i) {
                if (mustThreaten) {
                    TChessboard* child = PlayWhite(*this, moves[i]);
                    if (!child || !child->DoesWhiteThreatenMateInThreeByChecks()) continue;
                }
                if (ffm_generators::IsListed(list, count, moves[i])) continue;
                list[count++] = moves[i];
            }
        }
    }
    return count;
}

uint8_t TChessboard::AppendMovesAgainstLoneBlackQueen(uint8_t count, TChessMove* list) {
    if (m_aPieceCounts[PC_BQ] != 1 || m_aPieceCounts[PC_BR] != 0) return count;
    const uint8_t* queen = std::find(m_aSquares, m_aSquares + 64, uint8_t(BQ));
    if (queen == m_aSquares + 64) return count;
    // Collected apart first: the list may not have room for every move.
    TChessMove moves[kMaxMoves];
    const uint8_t n = GenerateMovesToSquare(*this, moves, uint8_t(queen - m_aSquares));
    const uint8_t given = count;
    for (uint8_t i = 0; i < n && count < kMaxMoves; ++i)
        if (!ffm_generators::IsListed(list, given, moves[i])) list[count++] = moves[i];
    return count;
}

uint8_t TChessboard::AppendWhiteThreatOrKingRestrictingMoves(uint8_t count, TChessMove* list) {
    if (!HasChildSlot(*this)) return count;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    const uint8_t given = count;
    for (int i = 0; i < n && count < kMaxMoves; ++i) {
        const TChessMove move = moves[i];
        if (ffm_generators::IsListed(list, given, move)) continue;
        if (IsThreatOrKingRestrictingWhiteMove(move)) list[count++] = move;
    }
    return count;
}

bool TChessboard::IsThreatOrKingRestrictingWhiteMove(const TChessMove& move) {
    if (!HasChildSlot(*this)) return false;
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    // What the move took, the pawn taken en passant included: the king-room
    // test weighs a pawn won by its capturing piece.
    uint8_t captured = from == to ? 0 : m_aSquares[to];
    if (!captured && m_aSquares[from] == WP && FileOf(from) != FileOf(to)) captured = m_aSquares[to - 8];
    TChessboard* child = PlayWhite(*this, move);
    if (!child) return false;
    TChessMove defence;
    return (child->HasOnlyOneBlackDefence(&defence) && child->DoesWhiteThreatenMate()) ||
           trial_moves::IsSqueezeAfterWhiteMove(*child, captured, to);
}
