// How many moves a white pawn needs to promote when Black cannot stop it,
// with the stop tests for pawns on the 6th and 7th ranks. Trial moves go onto
// the thread's position stack below the position, which stays as it was.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"

using trial_moves::ChildSlot;

namespace {

// Combines static guard tests with short trial lines to find how few moves a white pawn needs to
// promote by force. CountWhiteMovesToForcedPromotion is the centre: it hands a position with Black
// to move on to White, then tries each pawn on ranks 4 to 6 by promotion, free path or capture.
// For rank 5 it asks CanBlackStopSixthRankPawn, which plays the pawn to rank 6 and passes the
// question to CanBlackStopSeventhRankPawn. Trial moves need m_pContext; without it the methods
// fall back to the answer that claims no promotion or no black trial line. The value 255 means
// that no race was found.
constexpr uint8_t kNoRace = 255;

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

// A check given by the piece on s itself does not count, because taking that piece also ends the
// check.
bool IsBlackInCheckFromElsewhere(const TChessboard& b, int s) {
    return b.m_nBlackChecker != kNoSquare && b.m_nBlackChecker != s;
}

// Black to move takes the white piece on s: the king on an unguarded
// square, or any unpinned other piece.
bool CanBlackTakeNormally(const TChessboard& b, int s) {
    if (KingDistance(b.BlackKingSquare(), s) <= 1 && !b.IsSquareAttackedByWhite(Fi(s), Ra(s))) return true;
    uint8_t found[2];
    return b.FindUnpinnedBlackAttackerExceptKing(Fi(s), Ra(s), found) != 0;
}

// In check from a piece elsewhere only the king may take.
bool CanBlackKingTake(TChessboard& b, int s) {
    const uint8_t king = b.BlackKingSquare();
    if (KingDistance(king, s) != 1) return false;
    // The king is lifted so that a white line piece attacking through its present square is seen
    // to guard s as well.
    trial_moves::TLiftedSquare lifted(b, king);
    return !b.IsSquareAttackedByWhiteScanning(Fi(s), Ra(s));
}

bool CanBlackTake(TChessboard& b, int s) {
    return IsBlackInCheckFromElsewhere(b, s) ? CanBlackKingTake(b, s) : CanBlackTakeNormally(b, s);
}

// A black kind is out of play when Black has none of it, or, while the
// figure watch holds pieces in place, when every one of them is blocked.
bool IsKindOutOfPlay(TChessboard& b, int countIndex) {
    // Without the heuristic only a count of 0 will do. With it, blocked queens, rooks and bishops
    // are discounted, but other kinds still have to be absent.
    const uint8_t count = b.m_aPieceCounts[countIndex];
    if (!b.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) return count == 0;
    switch (countIndex) {
    case PC_BQ: return b.CountBlockedBlackQueens() == count;
    case PC_BR: return b.CountBlockedBlackRooks() == count;
    case PC_BB: return b.CountBlockedBlackBishops() == count;
    default: return count == 0;
    }
}

// The promotion square q of the pawn on p, the pawn lifted: Black does not
// guard it, or only its king does while White still guards it.
bool IsPromotionSquareFree(TChessboard& b, int p, int q) {
    // Once the pawn leaves p, lines through that square open, such as that of a rook behind it on
    // the file, so the guards of q are counted without it.
    trial_moves::TLiftedSquare lifted(b, uint8_t(p));
    if (!b.IsSquareAttackedByBlack(Fi(q), Ra(q))) return true;
    return KingDistance(b.BlackKingSquare(), q) == 1 && b.IsSquareAttackedByWhiteScanning(Fi(q), Ra(q));
}

bool CanPromoteAtOnce(TChessboard& b, int p) {
    const int q = p + 8;
    if (b.m_nWhiteChecker == kNoSquare && b.m_aSquares[q] == 0 && IsPromotionSquareFree(b, p, q)) return true;
    for (const int t : {FileOf(p) > 0 ? q - 1 : -1, FileOf(p) < 7 ? q + 1 : -1}) {
        if (t < 0 || !IsBlackPiece(b.m_aSquares[t]) || b.m_aSquares[t] == BK) continue;
        // While White is in check, the only promotion considered is one that captures the checking
        // piece.
        if (b.m_nWhiteChecker != kNoSquare && b.m_nWhiteChecker != t) continue;
        if (IsPromotionSquareFree(b, p, t)) return true;
    }
    return false;
}

bool IsPathFree(const TChessboard& b, int p) {
    for (int s = p + 8; s < 64; s += 8) {
        if (IsBlackPiece(b.m_aSquares[s])) return false;
        // The black king cannot step onto a square White guards, so there only the guards of other
        // black pieces count against the path.
        const bool guarded = b.IsSquareAttackedByWhite(Fi(s), Ra(s));
        if (guarded ? b.IsSquareAttackedByBlackExceptKing(Fi(s), Ra(s)) : b.IsSquareAttackedByBlack(Fi(s), Ra(s)))
            return false;
    }
    return true;
}

} // namespace

uint8_t TChessboard::CountWhiteMovesToForcedPromotion(bool allowCaptures) {
    if (m_aPieceCounts[PC_WP] == 0 || !m_pContext) return kNoRace;
    if (!IsWhiteToMove()) {
        if (m_shPliesLeft == 0) return kNoRace;
        TChessboard* next = nullptr;
        if (m_nBlackChecker != kNoSquare) {
            TChessMove moves[kMaxMoves];
            const uint8_t n = GenerateBlackCheckEvasions(moves);
            for (uint8_t i = 0; i < n && !next; ++i) {
                TChessboard& child = ChildSlot(*this);
                const uint8_t made = child.MakeBlackMove(moves[i], false);
                // MakeBlackMove answers 0 for a move that cannot be made and 255 for an outcome
                // that the trial loops here count in Black's favour.
                if (made == 255) return kNoRace;
                if (made) next = &child;
            }
            // Black is in check and no evasion could be made, which counts as the shortest race.
            if (!next) return 1;
        } else {
            TChessboard& child = ChildSlot(*this);
            const uint8_t king = BlackKingSquare();
            // Black passes: a king move from its square to the same square uses up one ply, so
            // White's chances are judged by the guards Black has now.
            child.m_move.m_nFrom = king;
            child.m_move.m_nTo = king;
            child.m_move.m_nPromotion = 0;
            --child.m_shPliesLeft;
            child.m_nWhiteChecker = kNoSquare;
            m_pContext->m_aStopPly[child.m_shPliesLeft] = 0;
            next = &child;
        }
        // The evasion may have captured the last white pawn.
        if (next->m_aPieceCounts[PC_WP] == 0) return kNoRace;
        return next->CountWhiteMovesToForcedPromotion(allowCaptures);
    }

    uint8_t best = kNoRace;
    const bool heavyOut = IsKindOutOfPlay(*this, PC_BQ) && IsKindOutOfPlay(*this, PC_BR);
    const bool bishopsOut = IsKindOutOfPlay(*this, PC_BB);
    // Squares 32 to 55 are ranks 4 to 6, so distance is 3, 2 or 1. Pawns further back are not
    // examined.
    for (int p = 32; p < 56; ++p) {
        if (m_aSquares[p] != WP) continue;
        const int rank = RankOf(p);
        const uint8_t distance = uint8_t(7 - rank);
        if (rank == 6 && CanPromoteAtOnce(*this, p)) return 1;
        if (heavyOut && (bishopsOut || (rank == 5 && !CanBlackStopSixthRankPawn(uint8_t(p)))) && IsPathFree(*this, p)) {
            best = std::min(best, distance);
            // A capture by the same pawn would record the same distance, so there is nothing to
            // gain from trying it.
            continue;
        }
        if (!allowCaptures) continue;
        for (const int t : {FileOf(p) > 0 ? p + 7 : -1, FileOf(p) < 7 ? p + 9 : -1}) {
            if (t < 0 || !IsBlackPiece(m_aSquares[t]) || m_aSquares[t] == BK) continue;
            bool kingTakes;
            {
                // The pawn must be off the board for this test, otherwise its own attack on t
                // would seem to protect the square it is about to occupy. The lift ends with the
                // block, before the next attacker search.
                trial_moves::TLiftedSquare lifted(*this, uint8_t(p));
                kingTakes = KingDistance(BlackKingSquare(), t) <= 1 && !IsSquareAttackedByWhite(Fi(t), Ra(t));
            }
            uint8_t found[2];
            if (kingTakes || FindUnpinnedBlackAttackerExceptKing(Fi(t), Ra(t), found)) continue;
            if (rank == 6) {
                best = 1;
                continue;
            }
            TChessboard& child = ChildSlot(*this);
            TChessMove capture{uint8_t(p), uint8_t(t), 0, 0};
            if (!child.MakeWhiteMove(capture)) continue;
            // Passing false keeps captures from nesting. The capture is itself a step forward, so
            // a pawn on rank 4 still counts 3: the capture and two more moves.
            if (child.CountWhiteMovesToForcedPromotion(false) != kNoRace) best = std::min(best, distance);
        }
    }
    return best;
}

uint8_t TChessboard::CountWhiteMovesToPromotionAfterKingCapture(uint8_t square) {
    const int officers = m_aPieceCounts[PC_BN] + m_aPieceCounts[PC_BB] + m_aPieceCounts[PC_BR] + m_aPieceCounts[PC_BQ];
    // Two or more black officers rule out the race. With exactly one, the piece on the square must
    // have a code of BB or higher.
    if (officers > 1 || (officers == 1 && m_aSquares[square] < BB))
        return kNoRace; // exact code: 0x84 and above
    const uint8_t king = WhiteKingSquare();
    if (KingDistance(king, square) != 1 || !m_pContext) return kNoRace;
    {
        // Lines running through the king's present square also guard the target once it has
        // stepped away, so it is lifted first.
        trial_moves::TLiftedSquare lifted(*this, king);
        if (IsSquareAttackedByBlack(Fi(square), Ra(square))) return kNoRace;
    }
    TChessboard& child = ChildSlot(*this);
    TChessMove step{king, square, 0, 0};
    if (!child.MakeWhiteMove(step)) return kNoRace;
    // The king's capture is not included in the returned count.
    return child.CountWhiteMovesToForcedPromotion(true);
}

// Expects a pawn on rank 5, whose push and captures all land on rank 6. One move that Black cannot
// answer is enough for false; if no move can be tried, the answer is true.
bool TChessboard::CanBlackStopSixthRankPawn(uint8_t pawn) {
    if (!m_pContext) return true;
    const int p = pawn;
    for (const int t : {p + 8, FileOf(p) > 0 ? p + 7 : -1, FileOf(p) < 7 ? p + 9 : -1}) {
        if (t < 0) continue;
        if (t == p + 8) {
            if (m_nWhiteChecker != kNoSquare || m_aSquares[t] != 0) continue;
        } else if (!IsBlackPiece(m_aSquares[t]) || m_aSquares[t] == BK ||
                   (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != t)) {
            continue;
        }
        if (DoesWhiteMoveBreakPin(pawn, uint8_t(t))) continue;
        TChessboard& child = ChildSlot(*this);
        TChessMove move{pawn, uint8_t(t), 0, 0};
        if (!child.MakeWhiteMove(move)) continue;
        if (!child.CanBlackStopSeventhRankPawn(uint8_t(t))) return false;
    }
    return true;
}

// Black is to move against a white pawn on rank 6. The tests go from cheap to costly: a blocked
// promotion square, taking the pawn, guarding the promotion square, removing the white pawn that
// protects it, and finally checks that gain time.
bool TChessboard::CanBlackStopSeventhRankPawn(uint8_t pawn) {
    const int p = pawn, q = p + 8;
    if (m_aSquares[q] != 0) return true;
    if (!IsBlackInCheckFromElsewhere(*this, p) && CanBlackTakeNormally(*this, p)) return true;
    const int f = FileOf(p);
    const bool leftPawn = f > 0 && m_aSquares[p - 1] == WP, rightPawn = f < 7 && m_aSquares[p + 1] == WP;
    // With pawns on both sides the promotion square is protected twice, which is taken as
    // unstoppable.
    if (leftPawn && rightPawn) return false;
    uint8_t list[32];
    const uint8_t n = ListUnpinnedBlackAttackersWithXRays(Fi(q), Ra(q), list);
    const bool pawnGuards = CanWhitePawnCaptureOnSquare(Fi(q), Ra(q));
    if (n > 0) {
        // A single guard does not suffice when a pawn can recapture on q; Black then has to be
        // able to take that neighbouring pawn.
        if (!pawnGuards || n > 1) return true;
        if (leftPawn && CanBlackTake(*this, p - 1)) return true;
        if (rightPawn && CanBlackTake(*this, p + 1)) return true;
    }
    if (m_nBlackChecker != kNoSquare) return false;
    if (!pawnGuards) {
        // The pawn is lifted by hand so that lines through p are open for both searches. PutPiece
        // must follow before any return, or the board and the pawn count stay changed.
        m_aSquares[p] = 0;
        --m_aPieceCounts[PC_WP];
        const bool reached = CanAnyBlackPieceMoveToSquare(int8_t(FileOf(q)), int8_t(RankOf(q))) || CanBlackCheckAndReachSquare(uint8_t(q));
        PutPiece(uint8_t(p), WP);
        return reached;
    }
    const int c = leftPawn ? p - 1 : p + 1;
    uint8_t found[2];
    bool whiteGuard;
    {
        // Looks for a white guard of q other than the neighbouring pawn c. The pawn count is
        // lowered and raised again within the same scope, in step with the lift.
        trial_moves::TLiftedSquare lifted(*this, uint8_t(c));
        --m_aPieceCounts[PC_WP];
        whiteGuard = FindWhiteAttacker(Fi(q), Ra(q), found) != 0;
        ++m_aPieceCounts[PC_WP];
    }
    auto bishopOrQueenTakes = [&] {
        // Reuses list, whose earlier contents are no longer needed. A bishop or queen that lands
        // on c also bears on q: with p = 52 and c = 51, q = 60 is the next square on the diagonal.
        const uint8_t k = ListUnpinnedBlackAttackersExceptKing(Fi(c), Ra(c), list);
        for (uint8_t i = 0; i < k; ++i)
            if (IsBlackDiagonalSlider(m_aSquares[list[i] & 63])) return true;
        return false;
    };
    // On c the king stands next to q, which helps only if no other white piece guards q.
    if (!whiteGuard && CanBlackKingTake(*this, c)) return true;
    if (bishopOrQueenTakes()) return true;
    if (m_shPliesLeft <= 2 || !m_pContext) return false;
    TChessMove checks[kMaxMoves];
    const uint8_t nc = GenerateBlackCheckingMoves(checks);
    for (uint8_t i = 0; i < nc; ++i) {
        TChessboard& child = ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(checks[i], false);
        if (made == 0) continue;
        if (made == 255 || child.CanBlackTakeOnSquareAfterEveryWhiteMove(uint8_t(c))) return true;
    }
    return false;
}

// Looks for a check after which, whatever White replies, a black piece attacks or can move to the
// square. That takes a check, a reply and a further black move, hence more than 2 plies.
bool TChessboard::CanBlackCheckAndReachSquare(uint8_t square) {
    if (m_shPliesLeft <= 2 || !m_pContext) return false;
    TChessMove checks[kMaxMoves];
    const uint8_t nc = GenerateBlackCheckingMoves(checks);
    for (uint8_t i = 0; i < nc; ++i) {
        TChessboard& child = ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(checks[i], false);
        if (made == 0) continue;
        if (made == 255) return true;
        if (child.m_shPliesLeft <= 1) continue;
        TChessMove replies[kMaxMoves];
        const int n = trial_moves::GenerateWhiteMoves(child, replies);
        // A negative count gives no usable move list, so this check proves nothing; a count of 0
        // means that White has no answer to it.
        if (n < 0) continue;
        if (n == 0) return true;
        bool everyReplyFails = true;
        for (int j = 0; j < n && everyReplyFails; ++j) {
            TChessboard& grandchild = ChildSlot(child);
            // Replies that cannot be made are skipped. If none can be made, everyReplyFails stays
            // true and the check succeeds.
            if (!grandchild.MakeWhiteMove(replies[j])) continue;
            uint8_t found[2];
            everyReplyFails = grandchild.FindUnpinnedBlackAttacker(Fi(square), Ra(square), found) != 0 ||
                              grandchild.CanAnyBlackPieceMoveToSquare(int8_t(FileOf(square)), int8_t(RankOf(square)));
        }
        if (everyReplyFails) return true;
    }
    return false;
}

// Expects White to move, as after a black check. One playable white move that leaves the square
// out of Black's reach refutes the claim; a position without playable moves confirms it.
bool TChessboard::CanBlackTakeOnSquareAfterEveryWhiteMove(uint8_t square) {
    if (m_shPliesLeft <= 1 || !m_pContext) return false;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    if (n < 0) return false;
    if (n == 0) return true;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(*this);
        if (!child.MakeWhiteMove(moves[i])) continue;
        if (!CanBlackTake(child, square)) return false;
    }
    return true;
}
