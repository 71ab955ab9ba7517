// Tests the heuristic candidate generator asks while it builds White's
// candidate moves: a black pawn's free run, promotable black pawns, white
// king moves that force a quick mate, a white king target square, and quiet
// moves threatening mate.
#include <algorithm>
#include <cstdlib>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/king_placement.h"
#include "search/search_context.h"
#include "search/search_results.h"

using trial_moves::ChildSlot;

namespace {

// White to move: a mate in one, failing that the short quick-mate test.
bool HasShortQuickMate(TChessboard& b) {
    return b.HasMateInOne() || trial_moves::IsQuickMateForWhite(b);
}

bool IsTrappedWhiteOfficer(TChessboard& b, uint8_t s) {
    switch (b.m_aSquares[s]) {
    case WB: return b.IsWhiteBishopTrappedByPawns(s);
    case WR: return b.IsWhiteRookTrappedByPawns(s);
    case WQ: return b.IsWhiteQueenTrappedByPawns(s);
    case WN: return b.AreAllNeighbourSquaresPawnBlocked(s);
    default: return false;
    }
}

// A black pawn beside the pawn that has just stepped two squares takes it
// en passant without exposing its king.
bool CanBlackTakeDoubleStepEnPassant(TChessboard& child, uint8_t to) {
    for (int side : {-1, 1}) {
        const int f = FileOf(to) + side;
        if (f < 0 || f > 7 || !IsBlackPawnKind(child.m_aSquares[SquareOf(f, 3)])) continue;
        const TChessMove capture{SquareOf(f, 3), uint8_t(to - 8), 0, 0};
        if (!child.DoesBlackMoveExposeOwnKing(capture)) return true;
    }
    return false;
}

// White moves after which every black reply is mated soon (Deep: by the
// quicker-mate search) or harmless: a step back of Black's last mover that
// repeats nothing and that leaves Black no escape anyway.
template <bool Deep>
uint8_t ListWhiteMovesMatingAllReplies(TChessboard& b, TChessMove* out) {
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(b, moves);
    const TChessMove last = b.m_move;
    // A pass is a last move too; a start position has none.
    const bool hasLast = b.m_pParent != nullptr;
    uint8_t written = 0;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(b);
        TChessMove played = moves[i];
        if (!child.MakeWhiteMove(played)) continue;
        TChessMove replies[kMaxMoves];
        const int r = trial_moves::GenerateBlackMoves(child, replies);
        bool rejected = r < 0;
        for (int j = 0; j < r && !rejected; ++j) {
            TChessboard& reply = ChildSlot(child);
            TChessMove answer = replies[j];
            const uint8_t result = reply.MakeBlackMove(answer, false);
            if (result == 0) continue;
            if (result == 255) {
                rejected = true;
                break;
            }
            if (hasLast && replies[j].m_nFrom == last.m_nTo && replies[j].m_nTo == last.m_nFrom) {
                rejected = reply.IsRepetitionOnPath();
                continue;
            }
            const bool tested = !hasLast || replies[j].m_nTo != last.m_nFrom || reply.m_shPliesLeft == 1 ||
                                (reply.HasSpecialHeuristic(SH_SEASNAKE) ? reply.HasBlackMoveAvoidingQuickMate()
                                                                        : reply.HasBlackMoveAvoidingMateInOne());
            if (!tested) continue;
            rejected = Deep ? !IsMateResult(reply.FindQuickerMateAuto()) : !trial_moves::IsQuickMateForWhite(reply);
        }
        if (!rejected) out[written++] = moves[i];
    }
    return written;
}

} // namespace

uint8_t TChessboard::ListWhiteMovesMatingAllReplies(TChessMove* moves) {
    return ::ListWhiteMovesMatingAllReplies<false>(*this, moves);
}

uint8_t TChessboard::ListWhiteMovesMatingAllRepliesDeep(TChessMove* moves) {
    return ::ListWhiteMovesMatingAllReplies<true>(*this, moves);
}

bool TChessboard::CanBlackPawnRunUnopposed(int8_t file, int8_t rank) {
    if (rank == 0) return std::max(std::abs(m_nWhiteKingFile - file), std::abs(m_nWhiteKingRank)) > 1;
    for (int r = rank - 1; r >= 0; --r)
        for (int f = file - 1; f <= file + 1; ++f) {
            if (f < 0 || f > 7) continue;
            const uint8_t s = SquareOf(f, r), code = m_aSquares[s];
            if (code == WK || code == WP) return false;
            if (!IsWhitePiece(code)) continue;
            bool considered = f == file;
            for (int below = rank - 1; below >= 0 && !considered; --below)
                considered = DoesPieceAttackSquare(SquareOf(file, below), s);
            if (considered && IsTrappedWhiteOfficer(*this, s)) return false;
        }
    return true;
}

// The king square test without the pawn-capture verdict, judged by the
// evaluation of AreBlackRepliesMatedWithWhiteKingOn.
bool TChessboard::EvaluateWhiteKingTargetSquare(int8_t file, int8_t rank, const TTrackedPieceRecord& record,
                                                TSquareList* pScratch) {
    return TestWhiteKingSquare<4>(*this, file, rank, record, pScratch, nullptr) != 0;
}

uint8_t CountPromotableBlackPawns(const uint8_t* squares) {
    uint8_t count = 0;
    for (int s = 8; s < 16; ++s) {
        if (!IsBlackPawnKind(squares[s])) continue;
        const int f = FileOf(s);
        // A marked pawn may not advance, only take.
        if ((squares[s] == BP && !squares[s - 8]) || (f > 0 && IsWhitePiece(squares[s - 9])) ||
            (f < 7 && IsWhitePiece(squares[s - 7])))
            ++count;
    }
    return count;
}

bool TChessboard::HasWhiteKingMoveForcingQuickMate() {
    const TSpecialHeuristics savedSet = m_nSpecialHeuristics;
    const uint32_t savedWord = m_nHeuristicStateWord;
    m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_SEASNAKE);
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    TChessMove moves[8];
    const uint8_t n = GenerateWhiteKingMoves(m_nWhiteKingFile, m_nWhiteKingRank, moves);
    bool found = false;
    for (int i = 0; i < n && !found; ++i)
        if (RankOf(moves[i].m_nTo) != 0) found = DoesWhiteMoveForceQuickMate(moves[i]);
    m_nSpecialHeuristics = savedSet;
    m_nHeuristicStateWord = savedWord;
    return found;
}

uint8_t TChessboard::AppendQuietWhiteThreatMoves(uint8_t square, uint8_t count, TChessMove* moves) {
    TChessMove own[trial_moves::kPieceRoom];
    const uint8_t n = GenerateWhitePieceMoves(square, own);
    const uint8_t bk = BlackKingSquare();
    for (int i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(*this);
        TChessMove played = own[i];
        if (!child.MakeWhiteMove(played) || child.m_nBlackChecker != kNoSquare) continue;
        const uint8_t to = own[i].m_nTo;
        const int8_t tf = int8_t(FileOf(to)), tr = int8_t(RankOf(to));
        if (KingDistance(to, bk) <= 1 && !child.IsSquareAttackedByWhite(tf, tr)) continue;
        uint8_t taker;
        if (child.FindUnpinnedBlackAttackerExceptKing(tf, tr, &taker)) continue;
        if (m_aSquares[square] == WP && RankOf(square) == 1 && tr == 3 && CanBlackTakeDoubleStepEnPassant(child, to))
            continue;
        TChessboard& pass = ChildSlot(child);
        if (!pass.MakeBlackNullMoveIfNotInCheck() || !HasShortQuickMate(pass)) continue;
        bool listed = false;
        for (int k = 0; k < count && !listed; ++k)
            listed = moves[k].m_nFrom == own[i].m_nFrom && moves[k].m_nTo == own[i].m_nTo &&
                     moves[k].PromotionKind() == own[i].PromotionKind();
        if (!listed) moves[count++] = own[i];
    }
    return count;
}
