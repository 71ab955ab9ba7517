// Mate threats of growing depth for the FindForcedMate candidate stages: on
// the position after a white candidate (Black to move) Black passes on the
// children's slot and White must then mate within the predicate's bound.
// The register-backed tests run on a copy in the slot below the pass when
// more plies remain than their depth needs, so they stay short.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/quicker_mate.h"
#include "search/search_context.h"

namespace {

// Black passes on the children's slot; null when Black is in check (nothing
// is written then), and when there is no stack slot for the pass (a write
// past the stack) or no ply to pass with (the plies would wrap below 0).
TChessboard* MakeThreatPass(TChessboard& b) {
    if (b.m_nBlackChecker != kNoSquare) return nullptr;
    if (!b.m_pContext || !b.m_pContext->m_aBoardStack || b.m_shPliesLeft < 1 || b.m_shPliesLeft >= kBoardStackSize)
        return nullptr;
    TChessboard& pass = trial_moves::ChildSlot(b);
    return pass.MakeBlackNullMoveIfNotInCheck() ? &pass : nullptr;
}

// The pass position copied into the slot below it with fewer plies; its
// parent stays the position that passed.
TChessboard& LimitedCopy(TChessboard& pass, uint16_t plies) {
    TChessboard& limited = pass.m_pContext->m_aBoardStack[pass.m_shPliesLeft];
    limited = pass;
    limited.m_pParent = pass.m_pParent;
    limited.m_shPliesLeft = plies;
    return limited;
}

} // namespace

bool TChessboard::DoesWhiteThreatenMateByChecks() {
    TChessboard* pass = MakeThreatPass(*this);
    return pass && (pass->HasMateInOne() || pass->HasWhiteMateByChecks());
}

bool TChessboard::DoesWhiteThreatenMateInThreeByChecks() {
    TChessboard* pass = MakeThreatPass(*this);
    if (!pass) return false;
    if (pass->HasMateInOne()) return true;
    const uint16_t p = pass->m_shPliesLeft;
    if (p <= 1) return false;
    if (p <= 3) return pass->IsMateInTwo();
    if (p <= 5) return pass->IsMateInThreeByChecks();
    return LimitedCopy(*pass, 5).IsMateInThreeByChecks();
}

bool TChessboard::DoesWhiteThreatenMateInThree() {
    TChessboard* pass = MakeThreatPass(*this);
    return pass && (pass->HasMateInOne() || pass->IsMateInThree());
}

bool TChessboard::DoesWhiteThreatenMate() {
    TChessboard* pass = MakeThreatPass(*this);
    return pass && (pass->HasMateInOne() || pass->IsMateInFour());
}

bool TChessboard::DoesWhiteThreatenMateInFive() {
    TChessboard* pass = MakeThreatPass(*this);
    return pass && (pass->HasMateInOne() || FindMateSingleDepth<9>(*pass));
}

bool TChessboard::DoesPieceReachBlackKingZone(int8_t file, int8_t rank) const {
    // A square off the board would be read outside the squares.
    if (!IsOnBoard(file, rank)) return false;
    const uint8_t code = m_aSquares[SquareOf(file, rank)];
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const int dx = std::abs(file - kf), dy = std::abs(rank - kr);
    // A black knight reaches the zone exactly when it attacks one of its squares.
    if (code == BN) return std::max(dx, dy) <= 3 && std::min(dx, dy) <= 2;
    const uint8_t kind = code & 0x1F;
    if (kind == PK_KNIGHT) return false;
    if (kind & PK_ROOK) {
        if (dx <= 1 && dy <= 1) return true;
        if (dx <= 1) {
            const int d = Sign(kr - rank);
            for (int r = rank + d; r >= 0 && r <= 7; r += d) {
                if (std::abs(r - kr) <= 1) return true;
                if (m_aSquares[SquareOf(file, r)]) break;
            }
        } else if (dy <= 1) {
            const int d = Sign(kf - file);
            for (int f = file + d; f >= 0 && f <= 7; f += d) {
                if (std::abs(f - kf) <= 1) return true;
                if (m_aSquares[SquareOf(f, rank)]) break;
            }
        }
    }
    if (kind & PK_BISHOP) {
        if (file == kf) return dy <= 2;
        if (rank == kr) return dx <= 2;
        const int sf = Sign(kf - file), sr = Sign(kr - rank);
        for (int f = file + sf, r = rank + sr; IsOnBoard(f, r); f += sf, r += sr) {
            if (std::abs(f - kf) <= 1 && std::abs(r - kr) <= 1) return true;
            if (m_aSquares[SquareOf(f, r)]) return false;
        }
    }
    return false;
}
