// Is a black pawn held by White's pawns, following captures down the board,
// or stopped on the first rank by a white rook that leaves Black no defence?
// The walk only lifts pieces for a moment; the rook test plays on the
// thread's position stack.
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/pin_safe_step.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"

namespace {

// A white pawn lifted with its count; the piece table and counts come back as found.
class TLiftedWhitePawn {
public:
    TLiftedWhitePawn(TChessboard& b, uint8_t square) : m_b(b), m_nSquare(square) {
        std::memcpy(m_aCounts, b.m_aPieceCounts, sizeof m_aCounts);
        std::memcpy(m_aTable, b.m_aWhitePieceSquares, sizeof m_aTable);
        m_nCode = b.LiftPiece(square);
    }
    ~TLiftedWhitePawn() {
        m_b.PutPiece(m_nSquare, m_nCode);
        std::memcpy(m_b.m_aPieceCounts, m_aCounts, sizeof m_aCounts);
        std::memcpy(m_b.m_aWhitePieceSquares, m_aTable, sizeof m_aTable);
    }
    TLiftedWhitePawn(const TLiftedWhitePawn&) = delete;
    TLiftedWhitePawn& operator=(const TLiftedWhitePawn&) = delete;

private:
    TChessboard& m_b;
    uint8_t m_nSquare;
    uint8_t m_nCode;
    uint8_t m_aCounts[sizeof(TChessboard::m_aPieceCounts)];
    uint8_t m_aTable[sizeof(TChessboard::m_aWhitePieceSquares)];
};

bool HasBlackPawnAbove(const TChessboard& b, int file, int rank) {
    for (int r = rank + 1; r <= 6; ++r)
        if (IsBlackPawnKind(b.m_aSquares[SquareOf(file, r)])) return true;
    return false;
}

// The file of a side pawn, every rank but its own: a black pawn above it
// keeps the black pawn's capture alive; anything else settles the hold.
bool IsSideFileSettled(const TChessboard& b, int file, int rank) {
    for (int r = 0; r < 8; ++r) {
        if (r == rank) continue;
        const uint8_t code = b.m_aSquares[SquareOf(file, r)];
        if (IsBlackPawnKind(code) && r > rank) return false;
        if (code == 0 || code == WK || IsBlackPawnKind(code)) continue;
        return true;
    }
    return true;
}

// A white attacker of the square, not king or pawn, shut in by its own
// pieces; x-rays never count, an attacker pinned against its king only when
// `pinnedCount` (the top level's right side asks every direct attacker).
bool IsAttackedByBoxedInWhitePiece(TChessboard& b, int file, int rank, bool pinnedCount = false) {
    uint8_t list[64];
    const uint8_t n = b.ListWhiteAttackersWithXRays(int8_t(file), int8_t(rank), list);
    for (uint8_t i = 0; i < n; ++i) {
        if (list[i] >= (pinnedCount ? 128 : 64)) continue;
        const uint8_t s = list[i] & 63;
        if (b.m_aSquares[s] == WK || b.m_aSquares[s] == WP) continue;
        if (b.IsWhitePieceBlockedByOwnPieces(s)) return true;
    }
    return false;
}

enum class TSide { Held, Next, Fails };

// One diagonal neighbour (side -1 left, +1 right) of the pawn's path on rank e.
// `stepRule`: the recursive form's pin test of a white piece in the capture's
// way (by the step's direction); the top level asks whether the piece stands
// on the pawn's pin line.
TSide ExamineSide(TChessboard& b, int x, int y, int e, int side, const TSquareList& known, TSquareList& held,
                  uint8_t& rook, int8_t rookTest, bool skipFirstRank, bool stepRule) {
    const int sf = x + side;
    const uint8_t sq = uint8_t(SquareOf(sf, e));
    const uint8_t code = b.m_aSquares[sq];
    if (code == WP) {
        if (skipFirstRank && e == y - 1) return TSide::Next;
        const uint8_t guard = b.FindWhitePawnGuardOfSquare(int8_t(sf), int8_t(e), held);
        if (guard != kNoSquare) {
            held.Insert(guard);
            return TSide::Next;
        }
        if (!HasBlackPawnAbove(b, sf, e) && !known.Contains(sq) && !b.IsSquareAttackedByBlack(int8_t(x), int8_t(e + 1))) {
            held.Insert(sq);
            return TSide::Held;
        }
        const bool immobile = side < 0 ? b.IsSquareAttackedByImmobileWhiteFigure(int8_t(sf), int8_t(e))
                                       : IsAttackedByBoxedInWhitePiece(b, sf, e, !stepRule);
        if (immobile) return TSide::Next;
        TSquareList local;
        local.m_nCount = 0;
        // Each form walks on from the white pawn under its own rules.
        const bool onward =
            stepRule ? b.TraceBlackPawnCaptureChainFrom(int8_t(sf), int8_t(e), known, local, rook, rookTest,
                                                        skipFirstRank)
                     : b.TraceBlackPawnCaptureChain<2>(int8_t(sf), int8_t(e), known, local, rook, rookTest,
                                                       skipFirstRank);
        if (onward) return TSide::Next;
        if (pin_safe::IsStepSafe(b, sq, -side, 1, true) && !known.Contains(sq) && IsSideFileSettled(b, sf, e)) {
            held.Insert(sq);
            return TSide::Held;
        }
        // The other side's pawn may still hold it.
        const int other = x - side;
        if (other < 0 || other > 7 || b.m_aSquares[SquareOf(other, e)] != WP) return TSide::Fails;
        return TSide::Next;
    }
    if (code == WK || !IsWhitePiece(code)) return TSide::Next;
    // A white piece in the capture's way: the pawn goes on only when it is
    // pinned. The recursive form asks whether the pin keeps it from stepping
    // that way at all (however far down the piece stands); the top level
    // whether the piece's square lies off the pin line.
    if (!stepRule) return b.DoesBlackMoveBreakPin(uint8_t(SquareOf(x, y)), sq) ? TSide::Next : TSide::Fails;
    return pin_safe::IsStepSafe(b, SquareOf(x, y), side, -1, false) ? TSide::Fails : TSide::Next;
}

// A white pawn diagonally below the path square counts when no black pawn
// stands in front of it or a white pawn backs it up.
bool IsCapturingPawn(const TChessboard& b, int file, int e) {
    if (file < 0 || file > 7 || e < 1 || b.m_aSquares[SquareOf(file, e - 1)] != WP) return false;
    return !IsBlackPawnKind(b.m_aSquares[SquareOf(file, e)]) ||
           (e >= 2 && b.m_aSquares[SquareOf(file, e - 2)] == WP);
}

bool IsRookLineToSquareEmpty(const TChessboard& b, uint8_t rookSquare, uint8_t target) {
    if (FileOf(rookSquare) != FileOf(target) && RankOf(rookSquare) != 0) return false;
    return b.IsLineBetweenEmpty(rookSquare, target);
}

} // namespace

uint8_t TChessboard::FindWhitePawnGuardOfSquare(int8_t file, int8_t rank, const TSquareList& excluded) const {
    if (rank <= 0) return kNoSquare;
    if (file > 0) {
        const uint8_t s = uint8_t(SquareOf(file - 1, rank - 1));
        if (m_aSquares[s] == WP && !excluded.Contains(s)) return s;
    }
    if (file < 7) {
        const uint8_t s = uint8_t(SquareOf(file + 1, rank - 1));
        if (m_aSquares[s] == WP && !excluded.Contains(s)) return s;
    }
    return kNoSquare;
}

bool TChessboard::IsSquareAttackedByImmobileWhiteFigure(int8_t file, int8_t rank) {
    return IsAttackedByBoxedInWhitePiece(*this, file, rank);
}

namespace {

// The walk down the file below the black pawn on (file, rank); one body for
// the top level and its steps.
bool WalkBlackPawnChain(TChessboard& b, int8_t file, int8_t rank, const TSquareList& known, TSquareList& held,
                        uint8_t& rook, int8_t rookTest, bool skipFirstRank, bool stepRule) {
    rook = kNoSquare;
    const int x = file, y = rank;
    for (int e = y - 1; e >= 0; --e) {
        if (x > 0) {
            const TSide left = ExamineSide(b, x, y, e, -1, known, held, rook, rookTest, skipFirstRank, stepRule);
            if (left == TSide::Held) return true;
            if (left == TSide::Fails) return false;
        }
        if (x < 7) {
            const TSide right = ExamineSide(b, x, y, e, +1, known, held, rook, rookTest, skipFirstRank, stepRule);
            if (right == TSide::Held) return true;
            if (right == TSide::Fails) return false;
        }
        const uint8_t path = uint8_t(SquareOf(x, e));
        const uint8_t code = b.m_aSquares[path];
        if (code == WP) {
            held.Insert(path);
            return true;
        }
        if (code != 0 && code != WK) return true;
        if (b.CanWhitePawnCaptureOnSquare(int8_t(x), int8_t(e))) {
            const bool left = IsCapturingPawn(b, x - 1, e), right = IsCapturingPawn(b, x + 1, e);
            if (left && right) {
                held.Insert(uint8_t(SquareOf(x - 1, e - 1)));
                return true;
            }
            if (left != right) {
                const uint8_t w = uint8_t(SquareOf(left ? x - 1 : x + 1, e - 1));
                const int wf = FileOf(w);
                if (pin_safe::IsStepSafe(b, w, x - wf, 1, true)) {
                    for (int r = e; r <= 6; ++r) {
                        if (!IsBlackPawnKind(b.m_aSquares[SquareOf(wf, r)])) continue;
                        bool holds;
                        {
                            const TLiftedWhitePawn lifted(b, w);
                            holds = b.TraceBlackPawnCaptureChain(int8_t(wf), int8_t(r), known, held, rook, rookTest,
                                                                 skipFirstRank);
                        }
                        if (holds) {
                            held.Insert(w);
                            return true;
                        }
                        break;
                    }
                }
            }
        }
        if (rookTest >= 0 && e == 0 && !b.IsSquareAttackedByBlack(int8_t(x), 0) && !IsWhitePiece(code)) {
            uint8_t rooks[10];
            int n = 0;
            if (b.m_bPieceSquaresValid) {
                for (int i = 0; i < 2 && i < b.m_aPieceCounts[PC_WR]; ++i) {
                    const uint8_t s = b.m_aWhitePieceSquares[WPS_ROOK1 + i];
                    if (s < 64 && b.m_aSquares[s] == WR) rooks[n++] = s;
                }
            } else {
                for (int s = 0; s < 64 && n < 10; ++s)
                    if (b.m_aSquares[s] == WR) rooks[n++] = uint8_t(s);
            }
            for (int i = 0; i < n; ++i) {
                if (!IsRookLineToSquareEmpty(b, rooks[i], path)) continue;
                if (b.DoesWhiteRookStopLeaveNoDefence(rooks[i], path, uint8_t(rookTest))) {
                    rook = rooks[i];
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace

bool TChessboard::TraceBlackPawnCaptureChain(int8_t file, int8_t rank, const TSquareList& known, TSquareList& held,
                                             uint8_t& rook, int8_t rookTest, bool skipFirstRank) {
    return WalkBlackPawnChain(*this, file, rank, known, held, rook, rookTest, skipFirstRank, false);
}

// The form the walk calls for a white pawn beside the path.
bool TChessboard::TraceBlackPawnCaptureChainFrom(int8_t file, int8_t rank, const TSquareList& known,
                                                 TSquareList& held, uint8_t& rook, int8_t rookTest,
                                                 bool skipFirstRank) {
    return WalkBlackPawnChain(*this, file, rank, known, held, rook, rookTest, skipFirstRank, true);
}

bool TChessboard::DoesWhiteRookStopLeaveNoDefence(uint8_t from, uint8_t to, uint8_t excluded) {
    // The rook move and Black's reply need two stack slots below the position.
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft < 2 || m_shPliesLeft >= kBoardStackSize)
        return false;
    TChessboard& child = trial_moves::ChildSlot(*this);
    TChessMove move{from, to, 0, 0};
    if (!child.MakeWhiteMove(move)) return false;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(child, replies);
    if (n < 0) return false;
    for (int i = 0; i < n; ++i) {
        TChessMove reply = replies[i];
        if (IsBlackPawnKind(child.m_aSquares[reply.m_nFrom]) || reply.m_nFrom == excluded) continue;
        const bool capture = reply.m_nFrom != reply.m_nTo && child.m_aSquares[reply.m_nTo] != 0;
        TChessboard& after = trial_moves::ChildSlot(child);
        const uint8_t made = after.MakeBlackMove(reply, false);
        if (made == 0) continue;
        if (made == 255 || capture) return false;
        TChessMove forcing{};
        if (!after.FindWhiteMoveForcingQuickMate(forcing)) return false;
    }
    return true;
}

bool TChessboard::FindWhiteMoveForcingQuickMate(TChessMove& out) {
    // No stack slot below the position: no move can be tried, none is claimed.
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft < 1 || m_shPliesLeft >= kBoardStackSize)
        return false;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    if (n <= 0) return false;
    const TChessMove last = m_move;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove move = moves[i];
        if (!child.MakeWhiteMove(move)) continue;
        TChessMove replies[kMaxMoves];
        const int m = trial_moves::GenerateBlackMoves(child, replies);
        if (m < 0) continue;
        const bool inCheck = child.m_nBlackChecker != kNoSquare;
        if (child.m_shPliesLeft < 1) {
            // No ply to play a reply on: only a mate at once counts.
            if (inCheck && child.RemoveIllegalBlackMoves(replies, uint8_t(m)) == 0) {
                out = moves[i];
                return true;
            }
            continue;
        }
        bool answered = true, anyReply = false;
        for (int j = 0; j < m && answered; ++j) {
            TChessMove reply = replies[j];
            TChessboard& after = trial_moves::ChildSlot(child);
            const uint8_t made = after.MakeBlackMove(reply, false);
            if (made == 0) continue;
            anyReply = true;
            if (made == 255) {
                answered = false;
                break;
            }
            if (reply.m_nFrom == last.m_nTo && reply.m_nTo == last.m_nFrom) continue;
            if (reply.m_nTo == last.m_nFrom && after.m_shPliesLeft > 1) {
                const bool escapes = HasSpecialHeuristic(SH_SEASNAKE) ? after.HasBlackMoveAvoidingQuickMate()
                                                                     : after.HasBlackMoveAvoidingMateInOne();
                if (!escapes) continue;
            }
            if (trial_moves::IsQuickMateForWhite(after)) continue;
            if (after.m_shPliesLeft > 1 && after.IsMateInFour()) continue;
            answered = false;
        }
        // Without a legal reply only a check mates; a stalemate proves nothing.
        if (!anyReply && !inCheck) continue;
        if (answered) {
            out = moves[i];
            return true;
        }
    }
    return false;
}
