// Can White's rook win a black pawn that stands ahead of it on its file, with
// a mating follow-up? The sweeping-rook heuristic of the node move filter
// asks; the tests play on the thread's position stack and leave the position
// as they found it.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "problem/chess_problem.h"
#include "search/filter_first_pass.h"
#include "search/fixed_depth_mates.h"
#include "search/search_context.h"
#include "search/search_results.h"

namespace {

using fixed_depth_mates::kListSize;

int PieceValue(uint8_t code) {
    switch (code & 0x1F) {
    case PK_KING: return 10;
    case PK_QUEEN: return 9;
    case PK_ROOK: return 5;
    case PK_BISHOP:
    case PK_KNIGHT: return 3;
    case PK_PAWN: return 1;
    default: return 0;
    }
}

// A black queen of `b` (Black to move) takes the piece on the square and
// White cannot take back.
bool CanBlackQueenTakeSafely(TChessboard& b, uint8_t square) {
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    for (int q = 0; q < 64; ++q) {
        if (b.m_aSquares[q] != BQ || !b.DoesPieceAttackSquare(square, uint8_t(q))) continue;
        if (b.DoesBlackMoveBreakPin(uint8_t(q), square)) continue;
        const uint8_t taken = b.m_aSquares[square];
        b.m_aSquares[square] = BQ;
        b.m_aSquares[q] = 0;
        const bool retaken = b.IsSquareAttackedByWhite(f, r);
        b.m_aSquares[q] = BQ;
        b.m_aSquares[square] = taken;
        if (!retaken) return true;
    }
    return false;
}

// A black pawn, also one the set-up marked as blocked.

// The lowest-numbered black pawn other than the one on `skip` from `start` on; 255 none.
uint8_t NextBlackPawn(const TChessboard& b, int start, uint8_t skip) {
    for (int s = start; s < 64; ++s)
        if (IsBlackPawnKind(b.m_aSquares[s]) && s != skip) return uint8_t(s);
    return kNoSquare;
}

// The rook on S for the follow-up: S gets the rook, the first rook's square
// is emptied and its table entry follows; all three are put back.
class TRookOnSquare {
public:
    TRookOnSquare(TChessboard& b, uint8_t rook, uint8_t target)
        : m_b(b), m_nRook(rook), m_nTarget(target), m_nTargetCode(b.m_aSquares[target]),
          m_nEntry(b.m_aWhitePieceSquares[WPS_ROOK1]) {
        b.m_aSquares[rook] = 0;
        b.m_aSquares[target] = WR;
        b.m_aWhitePieceSquares[WPS_ROOK1] = target;
    }
    ~TRookOnSquare() {
        m_b.m_aWhitePieceSquares[WPS_ROOK1] = m_nEntry;
        m_b.m_aSquares[m_nTarget] = m_nTargetCode;
        m_b.m_aSquares[m_nRook] = WR;
    }
    TRookOnSquare(const TRookOnSquare&) = delete;
    TRookOnSquare& operator=(const TRookOnSquare&) = delete;

private:
    TChessboard& m_b;
    uint8_t m_nRook, m_nTarget, m_nTargetCode, m_nEntry;
};

// The rook test, last stage: the rook stands on S; can White follow up with a
// mating attack? S, or 0.
uint8_t FollowUp(TChessboard& p, uint8_t s) {
    const uint8_t king = p.BlackKingSquare();
    if (AreOnFileOrRank(s, king) && IsBetweenEmpty(p.m_aSquares, s, king)) {
        // The rook checks: mate when Black cannot get out of it.
        TChessboard& q = trial_moves::ChildSlot(p);
        if (p.IsWhiteToMove() && !q.MakeWhiteNullMove()) return 0;
        q.m_nBlackChecker = s;
        return q.CanBlackEscapeCheck() ? 0 : s;
    }
    TChessboard* w = &p;
    if (!p.IsWhiteToMove()) {
        TChessboard& q = trial_moves::ChildSlot(p);
        if (!q.MakeBlackNullMoveIfNotInCheck()) return 0;
        w = &q;
    }
    if (!CanSearchBelow(*w)) return 0;
    TChessMove forcing[kMaxMoves];
    const uint8_t n = w->ListWhiteForcingMoves(0, forcing);
    for (uint8_t i = 0; i < n; ++i) {
        if (!CanSearchBelow(*w)) return 0;
        const uint8_t t = forcing[i].m_nTo;
        if (w->CanBlackCaptureOnSquareWithoutMate(int8_t(FileOf(t)), int8_t(RankOf(t)))) continue;
        TChessboard& child = trial_moves::ChildSlot(*w);
        TChessMove move = forcing[i];
        if (!child.MakeWhiteMove(move)) continue;
        if (!child.DoesEveryBlackReplyAllowMateInOne<1>()) continue;
        if (child.CanBlackApproachSquareSafely(t)) continue;
        const bool threat = child.m_nBlackChecker == kNoSquare ? child.HasMateThreatAfterBlackPass()
                                                               : child.DoesEveryBlackReplyAllowMateInOne<1>();
        if (!threat) continue;
        const uint8_t mating = child.m_pContext->m_foundMateMove.m_nTo;
        if (!child.HasBlackDefenceOfSquare(mating, t)) return s;
    }
    return 0;
}

} // namespace

uint8_t TChessboard::FindRookWinnablePawnAhead(uint8_t rookSquare) {
    if (rookSquare >= 64 || !m_pContext || !m_pContext->m_aBoardStack) return 0;
    uint8_t s = kNoSquare;
    for (int q = rookSquare + 8; q <= 55; q += 8)
        if (m_aSquares[q]) {
            s = uint8_t(q);
            break;
        }
    if (s == kNoSquare || !IsBlackPawnKind(m_aSquares[s]) || m_aPieceCounts[PC_WR] == 0) return 0;
    if (IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)))) return 0;
    return TryWinPawnWithRook(s, rookSquare);
}

uint8_t TChessboard::TryWinPawnWithRook(uint8_t s, uint8_t rookSquare) {
    if (s >= 64 || rookSquare >= 64 || !m_pContext || !m_pContext->m_aBoardStack) return 0;
    const int f = FileOf(s);
    const uint8_t lowest = NextBlackPawn(*this, 0, s);
    bool followUp = lowest != kNoSquare && RankOf(lowest) <= 1;
    if (!followUp) {
        const uint8_t above = lowest == kNoSquare ? kNoSquare : NextBlackPawn(*this, lowest + 1, s);
        for (int side : {-1, 1}) {
            const int pf = f + side;
            if (pf < 0 || pf > 7 || !IsBlackPawnKind(m_aSquares[SquareOf(pf, 2)]) || IsWhitePiece(m_aSquares[SquareOf(pf, 1)]))
                continue;
            if (IsSquareAttackedByBlack(int8_t(pf), 2) || (above != kNoSquare && RankOf(above) < 3)) {
                followUp = true;
                break;
            }
        }
    }
    if (!followUp) {
        const int kf = m_nBlackKingFile, r = RankOf(s);
        if (f == kf) return s;
        int occupied = 0;
        uint8_t blocker = kNoSquare;
        for (int x = f + Sign(kf - f); x != kf; x += Sign(kf - f))
            if (m_aSquares[SquareOf(x, r)]) {
                ++occupied;
                blocker = SquareOf(x, r);
            }
        if (occupied == 0) return s;
        if (occupied == 1 && IsBlackPiece(m_aSquares[blocker]) &&
            !IsSquareAttackedByBlack(int8_t(FileOf(blocker)), int8_t(r)))
            return s;
        if (!CanBlackBreakThroughToFirstRank(uint8_t(f))) return s;
    }

    // Follow-up search with the rook on S.
    if (!IsWhiteToMove() && m_nBlackChecker != kNoSquare) return s;
    if (m_nWhiteChecker != kNoSquare || !CanSearchBelow(*this)) return 0;
    uint8_t rook = m_aWhitePieceSquares[WPS_ROOK1];
    // A stale entry (the table holds only while m_bPieceSquaresValid is set)
    // may name a square without a rook: emptying it would take another piece
    // off the trial position and leave a second rook on the board, so the
    // rook on T is the one moved then.
    if (rook >= 64 || m_aSquares[rook] != WR) rook = rookSquare;
    if (m_aSquares[rook] != WR) return 0;
    const TRookOnSquare placed(*this, rook, s);
    return FollowUp(*this, s);
}

uint8_t TChessboard::ListWhiteForcingMoves(uint8_t, TChessMove* out) {
    if (!CanSearchBelow(*this)) return 0;
    TChessMove moves[kListSize];
    const int count = fixed_depth_mates::GenerateWhiteMoves(*this, moves);
    const bool ahead = Material(*this, 0) > Material(*this, 1);
    uint8_t n = 0;
    for (int i = 0; i < count && n < kMaxMoves; ++i) {
        const TChessMove candidate = moves[i];
        const uint8_t to = candidate.m_nTo;
        uint8_t captured = candidate.IsNull() ? 0 : m_aSquares[to];
        // En passant takes the pawn behind the landing square.
        const uint8_t from = candidate.m_nFrom & 63;
        if (!candidate.IsNull() && captured == 0 && m_aSquares[from] == WP && FileOf(from) != FileOf(to) && to >= 8)
            captured = m_aSquares[to - 8];
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove move = candidate;
        if (!child.MakeWhiteMove(move)) continue;
        bool listed = false;
        const uint8_t checker = child.m_nBlackChecker;
        if (checker != kNoSquare) {
            // In a double check the moved piece is one of the two checkers.
            const bool movedPieceChecks =
                checker == to || (checker >= 64 && child.DoesPieceAttackSquare(child.BlackKingSquare(), to));
            // After a small capture a black queen that can take the checking
            // piece safely leaves only a direct mate threat to judge by.
            const uint8_t checking = movedPieceChecks ? to : checker;
            if (checking < 64 && captured && PieceValue(captured) <= 3 &&
                (m_aPieceCounts[PC_WR] || m_aPieceCounts[PC_WQ]) && m_aPieceCounts[PC_BQ] &&
                CanBlackQueenTakeSafely(child, checking)) {
                listed = child.DoesWhiteThreatenMateInOne();
            } else if (movedPieceChecks) {
                listed = child.CanBlackTakeOnSquare(int8_t(FileOf(to)), int8_t(RankOf(to)))
                             ? child.DoesWhiteThreatenMateInOne()
                             : child.DoesWhiteThreatenMateInTwo();
            } else if (checker < 64) {
                // A discovered check: the checker must not hang to the king.
                const uint8_t king = child.BlackKingSquare();
                if (KingDistance(checker, king) != 1) {
                    listed = true;
                } else {
                    const trial_moves::TLiftedSquare lifted(child, king);
                    listed = child.IsSquareAttackedByWhiteScanning(int8_t(FileOf(checker)), int8_t(RankOf(checker)));
                }
            }
        } else if (m_shPliesLeft > 2 && ahead) {
            const uint8_t flights = trial_moves::CountBlackKingFlightsKingLifted(child);
            const uint8_t kind = captured & 0x1F;
            const bool gain = (captured && kind != PK_PAWN) || (kind == PK_PAWN && child.DoesPieceStopBlackPromotion(to));
            listed = flights <= (gain ? 1 : 0) && child.FindWhiteHeavyPieceEnPrise() == kNoSquare &&
                     (child.HasBlackLegalMove() != 0) == (flights != 0);
        }
        if (listed) out[n++] = candidate;
    }
    return n;
}

bool TChessboard::HasMateThreatAfterBlackPass() {
    // In check Black cannot pass, and a white mate search with Black to move
    // would play White out of turn: no threat is read from it.
    if (m_nBlackChecker != kNoSquare || !CanSearchBelow(*this)) return false;
    TChessboard& passed = trial_moves::ChildSlot(*this);
    if (!passed.MakeBlackNullMoveIfNotInCheck()) return false;
    return passed.FindMateInOne();
}

bool TChessboard::HasBlackDefenceOfSquare(uint8_t square, uint8_t stop) {
    if (square >= 64 || !CanSearchBelow(*this)) return false;
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    TChessMove replies[kListSize];
    const int count = fixed_depth_mates::GenerateBlackReplies(*this, replies);
    for (int i = 0; i < count; ++i) {
        const TChessMove reply = replies[i];
        if (reply.m_nTo == stop) break;
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove move = reply;
        const uint8_t made = child.MakeBlackMove(move, false);
        if (made == 0) continue;
        if (made & 0x80) return true;
        uint8_t attacker;
        if (child.FindUnpinnedBlackAttackerExceptKing(f, r, &attacker)) return true;
        if (!CanSearchBelow(child)) continue;
        TChessboard& passed = trial_moves::ChildSlot(child);
        if (!passed.MakeWhiteNullMove()) continue;
        TChessMove approach[kListSize];
        if (passed.GenerateBlackPieceMovesApproachingSquare(reply.m_nTo, square, approach) != 0) return true;
    }
    return false;
}

bool TChessboard::CanBlackBreakThroughToFirstRank(uint8_t file) {
    uint8_t lowest = NextBlackPawn(*this, 0, kNoSquare);
    if (lowest != kNoSquare && FileOf(lowest) == file) lowest = NextBlackPawn(*this, lowest + 1, kNoSquare);
    if (lowest != kNoSquare && RankOf(lowest) >= 3) return false;
    for (int i = 0; i < 8; ++i) {
        const bool pawnBeside = (i > 0 && IsBlackPawnKind(m_aSquares[SquareOf(i - 1, 2)])) ||
                                (i < 7 && IsBlackPawnKind(m_aSquares[SquareOf(i + 1, 2)]));
        uint8_t attacker;
        if (pawnBeside && FindUnpinnedBlackAttackerExceptKing(int8_t(i), 0, &attacker)) return true;
    }
    return false;
}

bool TChessboard::CanBlackApproachSquareSafely(uint8_t square) {
    if (square >= 64 || !CanSearchBelow(*this)) return false;
    TChessMove moves[kListSize];
    const uint8_t n =
        first_pass::ListBlackMovesApproachingSquare(*this, int8_t(FileOf(square)), int8_t(RankOf(square)), moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove move = moves[i];
        const uint8_t made = child.MakeBlackMove(move, false);
        if (made & 0x80) return true;
        if (made == 0) continue;
        // Past the last ply White has no mate in one to answer with.
        if (child.m_shPliesLeft == 0 || !child.HasMateInOne()) return true;
    }
    return false;
}
