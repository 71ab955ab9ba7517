// Can one white piece (the hunter) win one black pawn within a few plies,
// whatever Black does? A small AND-OR search on the thread's position stack:
// at White's turns only the hunter moves, at Black's every legal move must
// fail to save the pawn. Winning is a safe capture or, at the last ply, a
// white pawn blocking the black one.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/king_routes.h"
#include "search/board_scans.h"
#include "search/filter_piece_terms_shared.h"
#include "problem/chess_problem.h"
#include "search/fixed_depth_mates.h"
#include "search/search_context.h"
#include "search/search_results.h"


namespace {

// Room for the position's child slot, and no stop aimed at this thread.
bool MayWhiteMove(const TChessboard& b, uint8_t from, uint8_t to) { return !b.DoesWhiteMoveBreakPin(from, to); }

// The hunter has just taken on `target`; `child` has Black to move.
bool IsHunterCaptureSafe(TChessboard& child, const TChessMove& move, uint8_t target) {
    if (!fixed_depth_mates::IsPromotedPieceCaptureSafe(child, target)) return false;
    const bool checkByOther = child.m_nBlackChecker != kNoSquare && child.m_nBlackChecker != target;
    if (checkByOther || child.m_aSquares[target] != WP || RankOf(target) != 3 || move.m_nFrom != target - 16)
        return true;
    // A double step next to a black pawn may be taken en passant.
    for (int side : {-1, 1}) {
        const int f = FileOf(target) + side;
        if (f < 0 || f > 7) continue;
        const uint8_t beside = uint8_t(target + side);
        if (!IsBlackPawnKind(child.m_aSquares[beside])) continue;
        if (!child.DoesBlackMoveExposeOwnKing(MakeMove(beside, uint8_t(target - 8)))) return false;
    }
    return true;
}

// Last ply: the hunter takes the pawn now, or a white pawn blocks it.
bool WinsAtLastPly(TChessboard& b, uint8_t target, uint8_t hunter) {
    const int8_t tf = int8_t(FileOf(target)), tr = int8_t(RankOf(target));
    if (b.IsSquareAttackedByBlackExceptKing(tf, tr)) return false;
    if (KingDistance(b.BlackKingSquare(), target) == 1) {
        uint8_t attackers[32];
        if (b.ListWhiteAttackersWithXRays(tf, tr, attackers) <= 1) return false;
    }
    const uint8_t code = b.m_aSquares[hunter];
    if (code == WP) return hunter + 8 == target;
    // A capture while White is in check is legal only when it takes the
    // checker; the blockade above is no move and stands.
    if (b.m_nWhiteChecker != kNoSquare && b.m_nWhiteChecker != target) return false;
    const bool diagonal = AreOnDiagonal(hunter, target), straight = AreOnFileOrRank(hunter, target);
    switch (code) {
    case WN:
        return IsKnightJump(hunter, target) &&
               !b.IsWhitePieceImmobilisedByPin(int8_t(FileOf(hunter)), int8_t(RankOf(hunter)));
    case WB:
    case WR:
    case WQ: {
        const bool lineFits = code == WB ? diagonal : code == WR ? straight : diagonal || straight;
        return hunter != target && lineFits && IsBetweenEmpty(b.m_aSquares, hunter, target) &&
               MayWhiteMove(b, hunter, target);
    }
    default: return false;
    }
}

bool BlackNode(TChessboard& b, uint8_t target, uint8_t hunter, uint8_t plies);

bool WhiteNode(TChessboard& b, uint8_t target, uint8_t hunter, uint8_t plies) {
    if (hunter >= 64 || target >= 64 || plies == 0) return false;
    const uint8_t code = b.m_aSquares[hunter];
    if (!IsWhitePiece(code)) return false;

    // En passant right after the black pawn's double step.
    if (code == WP && RankOf(target) == 4 && b.m_pParent && b.m_move.m_nTo == target &&
        b.m_move.m_nFrom == target + 16 && KingDistance(hunter, target) == 1 && RankOf(hunter) == 4 &&
        MayWhiteMove(b, hunter, uint8_t(target + 8)) && CanSearchBelow(b)) {
        TChessMove capture = MakeMove(hunter, uint8_t(target + 8));
        if (trial_moves::ChildSlot(b).MakeWhiteMove(capture)) return true;
    } else if (hunter == b.WhiteKingSquare()) {
        const int d = KingDistance(hunter, target);
        if (d == 1) {
            b.m_aSquares[hunter] = 0;
            const bool covered = b.IsSquareAttackedByBlack(int8_t(FileOf(target)), int8_t(RankOf(target)));
            b.m_aSquares[hunter] = code;
            return !covered;
        }
        if (d > 2 || plies == 1 || !CanSearchBelow(b)) return false;
        TSquareList steps{};
        ListCommonNeighbourSquares(hunter, target, steps);
        for (uint8_t i = 0; i < steps.m_nCount && i < 23; ++i) {
            const uint8_t s = steps.m_aSquares[i];
            if (s >= 64 || IsWhitePiece(b.m_aSquares[s])) continue;
            b.m_aSquares[hunter] = 0;
            const bool attacked = b.IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)));
            b.m_aSquares[hunter] = code;
            if (attacked) continue;
            TChessboard& child = trial_moves::ChildSlot(b);
            TChessMove step = MakeMove(hunter, s);
            if (child.MakeWhiteMove(step) && BlackNode(child, target, s, uint8_t(plies - 1))) return true;
        }
        return false;
    }

    if (plies == 1) return WinsAtLastPly(b, target, hunter);
    if (!CanSearchBelow(b)) return false;

    TChessMove moves[fixed_depth_mates::kListSize];
    const int count = fixed_depth_mates::GenerateWhiteMoves(b, moves);
    for (int i = 0; i < count; ++i) {
        if (moves[i].m_nFrom != hunter) continue;
        TChessboard& child = trial_moves::ChildSlot(b);
        TChessMove move = moves[i];
        if (!child.MakeWhiteMove(move)) continue;
        if (move.m_nTo == target) {
            if (IsHunterCaptureSafe(child, move, target)) return true;
        } else if (BlackNode(child, target, move.m_nTo, uint8_t(plies - 1))) {
            return true;
        }
    }
    return false;
}

bool BlackNode(TChessboard& b, uint8_t target, uint8_t hunter, uint8_t plies) {
    if (target >= 64 || !IsBlackPawnKind(b.m_aSquares[target])) return false;
    if (plies == 0 || !CanSearchBelow(b)) return false;
    TChessMove moves[fixed_depth_mates::kListSize];
    const int count = fixed_depth_mates::GenerateBlackReplies(b, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = trial_moves::ChildSlot(b);
        TChessMove move = moves[i];
        const uint8_t made = child.MakeBlackMove(move, false);
        if (made == 0) continue;
        if (made & 0x80) return false;
        if (move.m_nTo == hunter || child.m_aSquares[hunter] == 0) return false;
        const uint8_t next = move.m_nFrom == target ? move.m_nTo : target;
        if (!WhiteNode(child, next, hunter, uint8_t(plies - 1))) return false;
    }
    return true;
}

} // namespace

bool TChessboard::CanWhitePieceWinBlackPawn(uint8_t target, uint8_t hunter, uint8_t plies) {
    if (hunter >= 64 || target >= 64) return false;
    return IsWhiteToMove() ? WhiteNode(*this, target, hunter, plies) : BlackNode(*this, target, hunter, plies);
}
