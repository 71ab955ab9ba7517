// Pawn stages of the sea-snake candidate generator: which white pawn captures
// and advances to offer, how a capture is judged by the pawn structure it
// leaves, whether it lets the pendulum piece check, and who may take the
// pendulum piece.
#include <algorithm>

#include "heuristics/sea_snake_common.h"

using namespace sea_snake;

namespace {

// An unpinned black pawn diagonally in front of the square (one rank up).
bool HasRecapturer(const TChessboard& b, int file, int rank, int side) {
    // Black pawns capture downwards, so a pawn able to take on (file, rank) stands one rank
    // higher. For e4, which is (4, 3), side -1 looks at d5 and side 1 at f5. From rank 7 the
    // square looked at is off the board and the answer is false.
    const int f = file + side, r = rank + 1;
    if (!IsOnBoard(f, r) || !IsBlackPawnKind(b.m_aSquares[SquareOf(f, r)])) return false;
    return !IsBlackPiecePinned(b, SquareOf(f, r));
}

// Callers ask this on the board before the white capture is played, so the pins that count are
// those of the current position.
bool HasAnyRecapturer(const TChessboard& b, int file, int rank) {
    return HasRecapturer(b, file, rank, -1) || HasRecapturer(b, file, rank, 1);
}

// The first piece above the square on its file up to the 7th rank, empty
// squares and the white king passed over; 0 when none.
uint8_t FirstPieceAbove(const TChessboard& b, int file, int fromRank) {
    // A fromRank above 6 skips the loop and yields 0, so callers may pass rank + 1 or more without
    // a bounds check. The last rank is not looked at.
    for (int r = fromRank; r <= 6; ++r) {
        const uint8_t c = b.m_aSquares[SquareOf(file, r)];
        if (c != 0 && c != WK) return c;
    }
    return 0;
}

// An off-board file answers false, which SortPawnCaptures relies on: its mirror file can be -1 or
// 8. With exceptRank a caller leaves out a pawn it already knows and asks for a second one; the
// default -1 excludes nothing.
bool HasBlackPawnOnFileOf(const TChessboard& b, int file, int exceptRank = -1) {
    if (file < 0 || file > 7) return false;
    for (int r = 1; r <= 6; ++r)
        if (r != exceptRank && IsBlackPawnKind(b.m_aSquares[SquareOf(file, r)])) return true;
    return false;
}

// The black pawn on (f, 4) has just made its double step.
bool IsFreshDoubleStep(const TChessboard& b, int file) {
    // For the d-file this needs the last move to be d7-d5, from (3, 6) to (3, 4), with the pawn
    // still on d5. Without a parent the answer is false whatever m_move holds. The caller checks
    // that the en passant target square is empty.
    const TChessMove& m = b.m_move;
    return b.m_pParent && IsBlackPawnKind(b.m_aSquares[SquareOf(file, 4)]) &&
           m.m_nTo == SquareOf(file, 4) && m.m_nFrom == SquareOf(file, 6);
}

} // namespace

// Adds the white pawn on the square to the capture set unless a test turns it down; a refusal is
// silent and leaves the set as it was. It reads m_move as the black pawn move just made, so it
// must be called on the board where that move was the last.
void TChessboard::AddCapturePawn(TSquareList& set, int8_t file, int8_t rank) {
    const TSearchContext& c = *m_pContext;
    const uint8_t square = SquareOf(file, rank);
    if (c.m_aSeaSnakeExcludedAttackers.Contains(square)) return;
    if (IsBlackPawnKind(FirstPieceAbove(*this, file, rank + 1))) return;
    if (rank < 4) {
        // The file on the other side of this pawn from the black pawn that just moved. With a
        // white pawn on the e-file (4) and the black one on the d-file (3), j is 5, the f-file.
        // For a pawn on the h-file with Black on the g-file j is 8, and the structure test is
        // skipped.
        const int j = 2 * file - FileOf(m_move.m_nTo);
        if (j >= 0 && j <= 7) {
            // Becomes the rank of a black pawn if that is the first piece on file j from rank + 2
            // upwards, the white king being passed over. Another piece in first place ends the
            // scan with d still -1. A pawn on rank + 1 is not lost: openBelow meets it as an
            // obstacle.
            int d = -1;
            for (int r = rank + 2; r <= 6; ++r) {
                const uint8_t code = m_aSquares[SquareOf(j, r)];
                if (code == 0 || code == WK) continue;
                if (IsBlackPawnKind(code)) d = r;
                break;
            }
            if (d >= 0) {
                bool openBelow = true;
                for (int r = d - 1; r >= 0 && openBelow; --r) {
                    const uint8_t code = m_aSquares[SquareOf(j, r)];
                    openBelow = code == 0 || code == WK;
                }
                // Looks for another white pawn on a file next to j, at d - 2 or lower. From there
                // it attacks the square in front of the black pawn or can still advance to do so.
                // The capturing pawn itself is excluded, since the capture takes it away from that
                // file.
                bool guarded = false;
                for (int side = -1; side <= 1 && !guarded; side += 2) {
                    const int g = j + side;
                    if (g < 0 || g > 7) continue;
                    for (int r = d - 2; r >= 1 && !guarded; --r)
                        guarded = SquareOf(g, r) != square && m_aSquares[SquareOf(g, r)] == WP;
                }
                // The capture would carry this pawn two files away from j, and the black pawn
                // there would have an open file below it with no other white pawn to cover its
                // path. Such a pawn is not offered.
                if (openBelow && !guarded) return;
            }
        }
    }
    set.Insert(square);
}

// Judges a capture from (pawnFile, pawnRank) to (c, d) on the board before it is played.
// RunPawnCaptureStage drops a move valued 0, counts a negative one as weak and keeps a positive
// one as it is. The result 1 comes solely from the branch where no black pawn blocks the capturing
// pawn. pawnRank must be below 7, because the square in front is read without a check.
int8_t TChessboard::EvaluatePawnCapture(int8_t pawnFile, int8_t pawnRank, int8_t c, int8_t d) {
    const uint8_t front = SquareOf(pawnFile, pawnRank + 1);
    const bool blackHasPawns = m_aPieceCounts[PC_BP] != 0;
    if (!IsBlackPawnKind(m_aSquares[front])) {
        // From d = 6 on, a recapturing pawn would have to stand on the last rank, where no pawn
        // can be, so the capture passes at once.
        if (d >= 6 || !blackHasPawns || !HasAnyRecapturer(*this, c, d)) return 1;
        const uint8_t t = SquareOf(c, d);
        const TSquareList& boxed = m_pContext->m_aSeaSnakeBoxedBishopPawns;
        if (d < 7) {
            // From the a-file t + 7 wraps to the h-file of t's own rank.
            if (t + 7 < 64 && c > 0 && IsBlackPawnKind(m_aSquares[t + 7]) &&
                boxed.Contains(uint8_t(t + 7)))
                return 0;
            // The two squares tested are those a recapturing pawn would come from: for t = 28
            // (e4), t + 7 is 35 (d5) and t + 9 is 37 (f5). If either holds a pawn from the boxed
            // list, the capture is dropped.
            if (c < 7 && t + 9 < 64 && IsBlackPawnKind(m_aSquares[t + 9]) &&
                boxed.Contains(uint8_t(t + 9)))
                return 0;
        }
        for (int r = pawnRank - 1; r >= 0; --r)
            if (m_aSquares[SquareOf(pawnFile, r)] == WP) return -1;
        // A possible recapturer that has a second black pawn on its own file makes the capture
        // worthless. For a capture on d5 with black pawns on c6 and c7, c6 is found and c7 gives
        // the 0. Passing r keeps the c6 pawn from counting as its own partner.
        for (int side = -1; side <= 1; side += 2) {
            const int f = c + side, r = d + 1;
            if (IsOnBoard(f, r) && IsBlackPawnKind(m_aSquares[SquareOf(f, r)]) &&
                HasBlackPawnOnFileOf(*this, f, r))
                return 0;
        }
        return -1;
    }
    // The pawn is blocked: the file below it must not hold a white pawn
    // that the capture leaves behind, nor squares White's pawns fight over.
    const int e = d < 6 && blackHasPawns && HasAnyRecapturer(*this, c, d) ? c : -1;
    bool oneMet = false;
    // Since d is pawnRank + 1, the walk starts on the capturing pawn's own square, which is exempt
    // from the white pawn test because the pawn leaves it. For e4 taking on d5 it visits e4, e3
    // and e2.
    for (int r = d - 1; r >= 1; --r) {
        const uint8_t s = SquareOf(pawnFile, r);
        if (r != d - 1 && m_aSquares[s] == WP) return -1;
        // Three kinds of answer are told apart: exactly 64 rejects at once, a value below 64 is
        // the capturing pawn's square, and a larger value lets the walk go on.
        const uint8_t capturer = FindWhitePawnCapturingOnSquare(pawnFile, int8_t(r));
        if (capturer == 64) return -1;
        if (capturer < 64) {
            if (e < 0 || FileOf(capturer) != e || oneMet) return -1;
            oneMet = true;
        }
    }
    return 0;
}

bool TChessboard::DoesCaptureLetPendulumCheck(int8_t pawnFile, int8_t pawnRank, int8_t tf, int8_t tr, uint8_t tracked,
                                              uint8_t& out, const int8_t* table, uint8_t square1) {
    // The caller gets two answers. The return value is true when a counted check comes from a
    // square diagonally in front of the pawn's old place; out becomes 1 for a counted check from
    // elsewhere too. Both stay clear if there is no tracked piece, if the move captures it, or if
    // the move is illegal. Straight advances are tested here as well, with tf equal to pawnFile.
    out = 0;
    const uint8_t target = SquareOf(tf, tr);
    if (tracked >= 64 || target == tracked) return false;
    TChessboard* pChild = nullptr;
    if (!PlayLegalWhiteMove(*this, MakeMove(SquareOf(pawnFile, pawnRank), target, tr == 7 ? PK_QUEEN : 0), pChild))
        return false;
    TChessboard& child = *pChild;
    const uint8_t code = child.m_aSquares[tracked];
    // A bishop stays on one square colour, so on the other colour than the white king's it cannot
    // itself give check and its moves need not be tried.
    if ((code & 0x1F) == PK_BISHOP && SquareColour(tracked) != SquareColour(child.WhiteKingSquare())) return false;
    if (!IsBlackPiece(code)) return false;
    // One piece has at most 27 moves, a queen in the middle of an empty board, so 32 entries hold
    // them all.
    TChessMove swings[32];
    const uint8_t n = child.GenerateBlackPieceMoves(tracked, swings);
    TSquareList checks;
    checks.Clear();
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& after = trial_moves::ChildSlot(child);
        TChessMove swing = swings[i];
        const uint8_t made = after.MakeBlackMove(swing, false);
        // A result of 255 ends the trials, while 0 skips just this swing. Checks gathered before
        // the end are still judged below.
        if (made == 255) break;
        if (made != 0 && after.m_nWhiteChecker != kNoSquare) checks.Insert(swings[i].m_nTo);
    }
    const uint8_t king = child.WhiteKingSquare();
    for (uint8_t i = 0; i < checks.m_nCount; ++i) {
        const uint8_t x = checks.m_aSquares[i];
        // Two sorts of check do not count: one given from square1, and one from a square next to
        // the white king for which the table, when there is one, holds a positive value.
        if (x == square1) continue;
        if (table && table[x] > 0 && KingDistance(x, king) <= 1) continue;
        out = 1;
        m_pContext->m_bPendulumCheckSeen = 1;
        // These are the squares the pawn covered before it moved: for a pawn that left e4, a check
        // from d5 or f5 answers true. Farther checks leave just out and the context flag set, and
        // that flag is not cleared here.
        if (std::abs(FileOf(x) - pawnFile) == 1 && RankOf(x) == pawnRank + 1) return true;
    }
    return false;
}

// Overwrites m_nScore in each move and sorts ascending, so the lowest score is tried first.
// Illegal moves get 127 and end up last, but they stay in the list. Moves with equal scores come
// in no fixed order, as std::sort is not stable.
void TChessboard::SortPawnCaptures(TChessMove* moves, uint8_t count) {
    const bool blackHasPawns = m_aPieceCounts[PC_BP] != 0;
    for (uint8_t i = 0; i < count; ++i) {
        TChessMove& m = moves[i];
        TChessboard* child = nullptr;
        if (!PlayLegalWhiteMove(*this, m, child)) {
            m.m_nScore = 127;
            continue;
        }
        // The change of file marks the capture, so en passant counts although its target square is
        // empty.
        const bool pawnCapture = m_aSquares[m.m_nFrom] == WP && FileOf(m.m_nFrom) != FileOf(m.m_nTo);
        if (!pawnCapture) {
            m.m_nScore = 0;
            continue;
        }
        const int af = FileOf(m.m_nTo), ar = RankOf(m.m_nTo);
        int r = -10;
        if (ar < 6 && blackHasPawns && HasAnyRecapturer(*this, af, ar)) r = 0;
        // The mirror file lies on the other side of the start file from the target. If e4 takes d5
        // and no pawn can retake, the score is -10, and -15 when Black also has no pawn on the
        // e-file or f-file. A capture that can be retaken gets 0 or, likewise, -5.
        const int startFile = FileOf(m.m_nFrom), mirror = 2 * startFile - af;
        if (!HasBlackPawnOnFileOf(*this, startFile) && !HasBlackPawnOnFileOf(*this, mirror)) r = r == 0 ? -5 : -15;
        m.m_nScore = int8_t(r);
    }
    std::sort(moves, moves + count, [](const TChessMove& a, const TChessMove& b) { return a.m_nScore < b.m_nScore; });
}

// Offers single and double steps for the pawns in the set and returns how many moves were written.
// Entries that no longer hold a white pawn are passed over. The loop stops 8 short of kMaxMoves,
// which leaves room for one more pawn's moves: at most four promotions, or a single and a double
// step.
uint8_t TChessboard::GenerateSeaSnakePawnAdvances(const TSquareList& set, uint8_t tracked, TChessMove* moves,
                                                  const int8_t* table, uint8_t square1) {
    const TSearchContext& c = *m_pContext;
    const uint8_t blackKing = BlackKingSquare();
    const uint8_t whiteKing = WhiteKingSquare();
    uint8_t count = 0;
    for (uint8_t i = 0; i < set.m_nCount && count < kMaxMoves - 8; ++i) {
        const uint8_t p = set.m_aSquares[i];
        if (m_aSquares[p] != WP) continue;
        const int f = FileOf(p), r = RankOf(p);
        if (r >= 7) continue;
        bool skip = false;
        for (int side = -1; side <= 1 && !skip; side += 2) {
            if (!IsOnBoard(f + side, r + 1)) continue;
            const uint8_t d = SquareOf(f + side, r + 1);
            uint8_t attackers[16];
            // A square next to the black king with fewer than two white attackers besides the king
            // is held by this pawn alone. Advancing would give the square up, so neither step is
            // offered.
            skip = KingDistance(d, blackKing) == 1 && ListWhiteAttackersExceptKing(f + side, r + 1, attackers) < 2;
        }
        if (skip) continue;
        const uint8_t q = SquareOf(f, r + 1);
        if (m_aSquares[q] == 0) {
            bool push = true;
            if (r != 6) {
                // A black pawn that could take on q allows the push if three things hold: a white
                // pawn can capture on q, a white pawn stands on that black pawn's file no higher
                // than q, and all unpinned black attackers of q are on the ignored list.
                for (int side = -1; side <= 1 && push; side += 2) {
                    const int bf = f + side;
                    if (!IsOnBoard(bf, r + 2) || !IsBlackPawnKind(m_aSquares[SquareOf(bf, r + 2)]))
                        continue;
                    bool whiteBelow = false;
                    for (int rr = 0; rr <= r + 1 && !whiteBelow; ++rr) whiteBelow = m_aSquares[SquareOf(bf, rr)] == WP;
                    uint8_t attackers[16];
                    const uint8_t n = ListUnpinnedBlackAttackersExceptKing(f, r + 1, attackers);
                    bool allIgnored = true;
                    for (uint8_t k = 0; k < n && allIgnored; ++k)
                        allIgnored = c.m_aSeaSnakeIgnoredBlackPieces.Contains(attackers[k]);
                    push = CanWhitePawnCaptureOnSquare(f, r + 1) && whiteBelow && allIgnored;
                }
            }
            // A pawn on its king's file stays on that file when it advances, so it cannot open the
            // line and the pin test is left out.
            if (push && f != FileOf(whiteKing) && IsWhitePiecePinned(*this, p, q)) push = false;
            if (push && c.m_aSeaSnakePawnMateSquares.Contains(q)) push = false;
            uint8_t out = 0;
            if (push && DoesCaptureLetPendulumCheck(f, r, f, r + 1, tracked, out, table, square1)) push = false;
            if (push && c.m_aSeaSnakeRootPawnSquares.Contains(p)) {
                // With the pawn lifted, black lines that ran through its square reach q and their
                // pieces are listed. The lift must end before the move is added, hence the
                // enclosing block. Pawns and the king do not veto here; an officer does unless it
                // is ignored.
                trial_moves::TLiftedSquare lifted(*this, p);
                uint8_t attackers[16];
                const uint8_t n = ListUnpinnedBlackAttackersExceptKing(f, r + 1, attackers);
                for (uint8_t k = 0; k < n && push; ++k) {
                    const uint8_t kind = m_aSquares[attackers[k]] & 0x1F;
                    if (kind != PK_PAWN && kind != PK_KING && !c.m_aSeaSnakeIgnoredBlackPieces.Contains(attackers[k]))
                        push = false;
                }
            }
            if (push) {
                const uint8_t first = count;
                if (r == 6) {
                    for (uint8_t kind : {PK_QUEEN, PK_ROOK, PK_BISHOP, PK_KNIGHT}) moves[count++] = MakeMove(p, q, kind);
                } else {
                    moves[count++] = MakeMove(p, q);
                }
                // An advance that lets no counted check through moves to the front, and the former
                // first move takes its place. Of four promotions this moves the queen, which was
                // written first.
                if (first > 0 && out == 0) std::swap(moves[0], moves[first]);
            }
        }
        // The double step is judged on its own, so it can be offered even when the single step was
        // refused.
        if (r == 1 && m_aSquares[q] == 0 && m_aSquares[q + 8] == 0) {
            const uint8_t a = q + 8;
            bool step = !c.m_aSeaSnakePawnMateSquares.Contains(a);
            for (int side = -1; side <= 1 && step; side += 2) {
                if (f + side < 0 || f + side > 7) continue;
                // For e2-e4 the squares are d4 and f4, from where a black pawn could take en
                // passant, and d5 and f5, from where it could take on e4.
                step = !IsBlackPawnKind(m_aSquares[SquareOf(f + side, 3)]) &&
                       !IsBlackPawnKind(m_aSquares[SquareOf(f + side, 4)]);
            }
            if (step && IsWhitePiecePinned(*this, p, a)) step = false;
            uint8_t out = 0;
            if (step && DoesCaptureLetPendulumCheck(f, r, f, 3, tracked, out, table, square1)) step = false;
            if (step) moves[count++] = MakeMove(p, a);
        }
    }
    return count;
}

// Answers whether the white piece on attacker may take on tracked. It does not check that the
// piece can reach the square; CollectAllowedCapturesOfSquare matches the answer with real moves. A
// square next to the black king is refused before anything else, the rook rule included.
bool TChessboard::IsCaptureOfTrackedPieceAllowed(uint8_t tracked, uint8_t attacker) {
    const uint8_t blackKing = BlackKingSquare();
    if (KingDistance(tracked, blackKing) <= 1) return false;
    // An excluded attacker loses the ordinary permission but may still pass by the rook rule
    // below.
    if (!m_pContext->m_aSeaSnakeExcludedAttackers.Contains(attacker)) {
        if (m_aSquares[attacker] == WK) {
            if (!IsSquareAttackedByBlack(FileOf(tracked), RankOf(tracked))) return true;
        } else if (!IsWhitePiecePinned(*this, attacker, tracked)) {
            return true;
        }
    }
    // The rook rule: a rook that pins a lone black blocker against the king.
    if (m_aSquares[attacker] != WR) return false;
    const bool onFile = FileOf(attacker) == FileOf(blackKing), onRank = RankOf(attacker) == RankOf(blackKing);
    if (!onFile && !onRank) return false;
    // The step runs from the rook towards the king, so the loop is bound to end on the king's
    // square. For a rook on e1 (4) and a king on e8 (60) it is 8, and the squares visited are 12
    // to 52.
    const int step = onFile ? (RankOf(blackKing) > RankOf(attacker) ? 8 : -8) : (FileOf(blackKing) > FileOf(attacker) ? 1 : -1);
    int between = 0;
    uint8_t piece = 0;
    for (int s = attacker + step; s != blackKing; s += step)
        if (m_aSquares[s] != 0) {
            ++between;
            piece = m_aSquares[s];
        }
    // A black rook or queen can move along this line itself, so it does not count as a held
    // blocker.
    if (between != 1 || !IsBlackPiece(piece) || (piece & 0x1F) == PK_ROOK || (piece & 0x1F) == PK_QUEEN) return false;
    // The rook has to stay on the line to the king, so tracked must share that file, or that rank.
    return onFile ? FileOf(tracked) == FileOf(attacker) : RankOf(tracked) == RankOf(attacker);
}

uint8_t TChessboard::GenerateAllowedCapturesOfTrackedPiece(TChessMove* moves) {
    uint8_t tracked = SeaSnakeTrackedSquare();
    if (tracked >= 64) {
        const TSeaSnakeParameters& sp = m_pContext->m_seaSnakeParams;
        // When no tracked square is known, the last move can still supply it: it must have started
        // on one of the two pendulum squares, and the parent board must show the pendulum piece
        // there. Its landing square is then used.
        const bool justLeft = m_pParent && !m_move.IsNull() &&
                              (m_move.m_nFrom == sp.m_nPendulumSquare2 || m_move.m_nFrom == sp.m_nPendulumSquare1) &&
                              m_pParent->m_aSquares[m_move.m_nFrom] == sp.m_nPendulumPieceCode;
        if (!justLeft) return 0;
        tracked = m_move.m_nTo;
    }
    return CollectAllowedCapturesOfSquare(*this, tracked, moves, false);
}

namespace sea_snake {

uint8_t CollectAllowedCapturesOfSquare(TChessboard& b, uint8_t tracked, TChessMove* moves, bool kingNeedsSafeSquare) {
    // If another piece gives check, taking the tracked piece would not answer it.
    if (b.m_nWhiteChecker != kNoSquare && b.m_nWhiteChecker != tracked) return 0;
    uint8_t attackers[32];
    const uint8_t n = b.ListWhiteAttackersWithXRays(FileOf(tracked), RankOf(tracked), attackers);
    TSquareList accepted;
    accepted.Clear();
    for (uint8_t i = 0; i < n && i < 32; ++i) {
        if (attackers[i] & 128) continue; // x-ray entries left out
        const uint8_t a = attackers[i] & 63;
        if (b.IsCaptureOfTrackedPieceAllowed(tracked, a)) accepted.Insert(a);
    }
    if (accepted.m_nCount == 0) return 0;
    TChessMove all[kMaxMoves];
    const uint8_t m = MovesOntoSquare(b, tracked, all);
    uint8_t count = 0;
    for (uint8_t i = 0; i < m; ++i) {
        // The permission test knows squares and MovesOntoSquare supplies moves; a capture must
        // pass both. The king's extra test is applied solely on request, and
        // GenerateAllowedCapturesOfTrackedPiece does not ask for it.
        if (!accepted.Contains(all[i].m_nFrom)) continue;
        if (kingNeedsSafeSquare && b.m_aSquares[all[i].m_nFrom] == WK &&
            !b.IsSeaSnakeKingSquareSafe(FileOf(tracked), RankOf(tracked), b.m_pContext->m_seaSnakeParams, nullptr, 0))
            continue;
        moves[count++] = all[i];
    }
    return count;
}

// Builds the set of capturing pawns, then writes their captures to moves and returns the counts
// and flags. m_bKeep starts at 1 and falls to 0 as soon as a listed pawn capture lets no counted
// check through.
TPawnCaptureStage RunPawnCaptureStage(TChessboard& b, uint8_t tracked, TChessMove* moves, const int8_t* table) {
    TSearchContext& c = *b.m_pContext;
    TPawnCaptureStage st{};
    st.m_set.Clear();
    st.m_bKeep = 1;
    // The capture set.
    const TSquareList& roots = c.m_aSeaSnakeRootPawnSquares;
    for (uint8_t i = 0; i < roots.m_nCount; ++i) {
        uint8_t s = roots.m_aSquares[i];
        if (s >= 64) continue;
        // A root pawn that has moved is followed to its present square. The result is tested
        // again, since the pawn may be gone or no longer be a pawn.
        if (b.m_aSquares[s] != WP) s = b.TrackSquareSinceRoot(s);
        if (s < 64 && b.m_aSquares[s] == WP) st.m_set.Insert(s);
    }
    const bool belowRoot = b.m_shPliesLeft < b.m_shPliesAtRoot && b.m_pParent;
    const TChessMove last = b.m_move;
    if (belowRoot && !last.IsNull() && IsBlackPawnKind(b.m_aSquares[last.m_nTo])) {
        for (int side = -1; side <= 1; side += 2) {
            // The white pawns that can take the pawn just moved stand one rank below it on either
            // side: for a black pawn on d5 these are c4 and e4.
            const int f = FileOf(last.m_nTo) + side, r = RankOf(last.m_nTo) - 1;
            if (!IsOnBoard(f, r) || b.m_aSquares[SquareOf(f, r)] != WP || st.m_set.Contains(SquareOf(f, r))) continue;
            b.AddCapturePawn(st.m_set, int8_t(f), int8_t(r));
        }
    }
    // Captures.
    const uint8_t square1 = c.m_seaSnakeParams.m_nPendulumSquare1;
    for (uint8_t i = 0; i < st.m_set.m_nCount && st.m_nCount < kMaxMoves - 2; ++i) {
        const uint8_t p = st.m_set.m_aSquares[i];
        const int f = FileOf(p), r = RankOf(p);
        if (r >= 7) continue;
        for (int side = -1; side <= 1; side += 2) {
            const int tf = f + side, tr = r + 1;
            if (!IsOnBoard(tf, tr)) continue;
            const uint8_t t = SquareOf(tf, tr);
            const uint8_t code = b.m_aSquares[t];
            const bool enPassant = r == 4 && code == 0 && IsFreshDoubleStep(b, tf);
            if (IsBlackPawnKind(code) || enPassant) {
                if (IsWhitePiecePinned(b, p, t)) continue;
                const int8_t v = b.EvaluatePawnCapture(int8_t(f), int8_t(r), int8_t(tf), int8_t(tr));
                if (v == 0) continue;
                uint8_t out = 0;
                if (b.DoesCaptureLetPendulumCheck(int8_t(f), int8_t(r), int8_t(tf), int8_t(tr), tracked, out, table,
                                                  square1))
                    continue;
                moves[st.m_nCount++] = MakeMove(p, t);
                if (out == 0) st.m_bKeep = 0;
                if (v < 0) ++st.m_nWeak;
                continue;
            }
            if (!IsBlackPiece(code) || code == BK || !belowRoot || last.m_nTo != t) continue;
            // A black piece that has just arrived next to its king.
            if (RankOf(b.BlackKingSquare()) != tr + 1 || std::abs(b.m_nBlackKingFile - tf) != 1) continue;
            if (IsWhitePiecePinned(b, p, t)) continue;
            bool black = false, white = false;
            {
                // With the pawn lifted, it does not count as a guard of the target and does not
                // close lines to it. The capture goes on if no black piece but the king covers the
                // square and a second white piece does, so that the king cannot retake.
                trial_moves::TLiftedSquare lifted(b, p);
                black = b.IsSquareAttackedByBlackExceptKing(int8_t(tf), int8_t(tr));
                white = b.IsSquareAttackedByWhiteScanning(int8_t(tf), int8_t(tr));
            }
            if (black || !white) continue;
            const TChessMove capture = MakeMove(p, t, tr == 7 ? PK_QUEEN : 0);
            TChessboard* child = nullptr;
            if (!PlayLegalWhiteMove(b, capture, child)) continue;
            const bool mate = WithoutSeaSnake(b, [&] { return b.FindMateIterative<9>(); });
            if (mate) {
                // A mate replaces all captures listed so far and ends the stage at once, leaving
                // m_nWeak and m_bKeep as they stood.
                moves[0] = capture;
                st.m_nCount = 1;
                st.m_bMate = 1;
                return st;
            }
            moves[st.m_nCount++] = capture;
        }
        // With the pendulum piece gone, a black officer that has just given
        // check from a square the pawn attacks is taken (once).
        if (tracked != kNoSquare || !belowRoot) continue;
        for (int side = -1; side <= 1; side += 2) {
            const int tf = f + side, tr = r + 1;
            if (!IsOnBoard(tf, tr)) continue;
            const uint8_t t = SquareOf(tf, tr);
            const uint8_t code = b.m_aSquares[t];
            if (!IsBlackPiece(code) || (code & 0x1F) < PK_BISHOP || last.m_nTo != t || b.m_nWhiteChecker != t ||
                IsWhitePiecePinned(b, p, t))
                continue;
            const TChessMove capture = MakeMove(p, t, tr == 7 ? PK_QUEEN : 0);
            // Listed once: a move twice in the list is searched, and a key
            // reported, twice.
            bool listed = false;
            for (uint8_t k = 0; k < st.m_nCount && !listed; ++k)
                listed = moves[k].m_nFrom == capture.m_nFrom && moves[k].m_nTo == capture.m_nTo;
            if (!listed) moves[st.m_nCount++] = capture;
        }
    }
    return st;
}

} // namespace sea_snake
