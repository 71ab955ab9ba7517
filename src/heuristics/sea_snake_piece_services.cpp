// Per-piece services of the sea-snake analysis: whether a black piece is
// frozen (every move of it is mated quickly), how many sound moves a black
// piece or Black's officers have, the squares a piece attacks, and White's
// mating move. Each answers so that nothing is claimed it did not verify.
#include <algorithm>

#include "board/board_geometry.h"
#include "heuristics/sea_snake_common.h"

namespace {

bool HasRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 3 && b.m_shPliesLeft < kBoardStackSize;
}

// The position with Black to move: itself, or after a white pass; nullptr
// when White is in check (no pass).
TChessboard* BlackToMove(TChessboard& b) {
    if (!b.IsWhiteToMove()) return &b;
    if (b.m_nWhiteChecker != kNoSquare) return nullptr;
    TChessboard& pass = trial_moves::ChildSlot(b);
    return pass.MakeWhiteNullMove() ? &pass : nullptr;
}

bool IsOfficer(uint8_t code) {
    return IsBlackPiece(code) && code != BK && !IsBlackPawnKind(code);
}

// A mate in two within three plies, whatever the plies left; the mating
// move is left in the context's m_foundMateMove.
bool IsMateInTwoCapped(TChessboard& b) {
    TChessboard& capped = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    capped = b;
    capped.m_shPliesLeft = 3;
    return capped.FindMateInTwoAndStore();
}

// A white move that neither takes, promotes nor checks, after which every
// black reply is mated in two. It is left in the context's m_foundMateMove.
bool FindQuietMoveBeforeMateInTwo(TChessboard& b) {
    if (!b.IsWhiteToMove() || b.m_nWhiteChecker != kNoSquare || b.m_shPliesLeft < 7) return false;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(b, moves);
    for (int i = 0; i < n; ++i) {
        TChessMove move = moves[i];
        if (move.IsNull() || move.PromotionKind() != 0 || b.m_aSquares[move.m_nTo] != 0) continue;
        if (b.m_aSquares[move.m_nFrom] == WP && FileOf(move.m_nFrom) != FileOf(move.m_nTo)) continue;
        TChessboard& quiet = trial_moves::ChildSlot(b);
        if (!quiet.MakeWhiteMove(move) || quiet.m_nBlackChecker != kNoSquare) continue;
        TChessMove replies[kMaxMoves];
        const int nr = trial_moves::GenerateBlackMoves(quiet, replies);
        if (nr < 0) continue;
        bool any = false, refuted = false;
        for (int j = 0; j < nr && !refuted; ++j) {
            TChessboard& reply = trial_moves::ChildSlot(quiet);
            const uint8_t made = reply.MakeBlackMove(replies[j], false);
            if (made == 0) continue;
            any = true;
            refuted = made == 255 || !(reply.FindMateInOne() || IsMateInTwoCapped(reply));
        }
        // Without a reply it is stalemate, not mate.
        if (!any || refuted) continue;
        b.m_pContext->m_foundMateMove = moves[i];
        return true;
    }
    return false;
}

} // namespace

bool TChessboard::FindWhiteMatingMove() {
    if (!m_pContext || !IsWhiteToMove() || m_shPliesLeft < 1) return false;
    return FindMateInOne();
}

bool TChessboard::IsBlackPieceFrozen(uint8_t square, uint8_t depth, TSquareList& keyWhite, TSquareList& mateSquares,
                                     TSquareList& pawnMates, int8_t& level) {
    if (square >= 64 || !IsOfficer(m_aSquares[square]) || !HasRoom(*this)) return false;
    TChessboard* p = BlackToMove(*this);
    if (!p || p->m_shPliesLeft < 2) return false;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*p, moves);
    if (n < 0) return false;
    // Found lists are kept only when the piece is frozen.
    TSquareList key = keyWhite, mates = mateSquares, pawnPushes = pawnMates;
    int8_t cls = -1;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        if (moves[i].m_nFrom != square || moves[i].IsNull()) continue;
        TChessboard& child = trial_moves::ChildSlot(*p);
        const uint8_t made = child.MakeBlackMove(moves[i], false);
        if (made == 0) continue;
        if (made == 255) return false;
        any = true;
        int8_t used;
        if (child.FindWhiteMatingMove()) {
            used = 0;
        } else if (depth >= 3 && child.m_shPliesLeft >= 3 && IsMateInTwoCapped(child)) {
            used = 1;
        } else if (depth >= 5 && FindQuietMoveBeforeMateInTwo(child)) {
            used = 2;
        } else {
            return false;
        }
        cls = std::max(cls, used);
        // A quiet first move mates nothing itself: no squares to record.
        if (used == 2) continue;
        const TChessMove mate = m_pContext->m_foundMateMove;
        if (mate.m_nFrom >= 64 || mate.m_nTo >= 64 || mate.IsNull()) continue;
        if (mates.m_nCount < 23) mates.Insert(mate.m_nTo);
        if (child.m_aSquares[mate.m_nFrom] == WP && FileOf(mate.m_nFrom) == FileOf(mate.m_nTo) &&
            pawnPushes.m_nCount < 23)
            pawnPushes.Insert(mate.m_nTo);
        if (key.m_nCount < 20) child.CollectKeyWhitePiecesAroundBlackKing(key, mate);
    }
    if (!any) return false;
    keyWhite = key;
    mateSquares = mates;
    pawnMates = pawnPushes;
    if (cls > level) level = cls;
    return true;
}

// Every officer move that escapes a mate in one counts: a move is never
// dropped for a white continuation that is not proven here.
uint8_t TChessboard::CountBlackDefensiveOfficerMoves() {
    if (!HasRoom(*this)) return 255;
    TChessboard* p = BlackToMove(*this);
    if (!p) return 255;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*p, moves);
    if (n < 0) return 255;
    uint8_t count = 0;
    for (int i = 0; i < n; ++i) {
        if (moves[i].IsNull() || !IsOfficer(p->m_aSquares[moves[i].m_nFrom])) continue;
        TChessboard& child = trial_moves::ChildSlot(*p);
        const uint8_t made = child.MakeBlackMove(moves[i], false);
        if (made == 0) continue;
        if (made == 255 || !child.HasMateInOne()) ++count;
    }
    return count;
}

void TChessboard::ListPieceTargetSquares(uint8_t square, TSquareList& out) {
    out.Clear();
    if (square >= 64) return;
    const uint8_t code = m_aSquares[square];
    if (code == 0) return;
    const bool white = IsWhitePiece(code);
    const uint8_t kind = code & 0x1F;
    const uint8_t king = white ? WhiteKingSquare() : BlackKingSquare();
    const int f = FileOf(square), r = RankOf(square);
    const bool pinned = kind != PK_KING && square != king && AreAligned(square, king) &&
                        (white ? IsPinLineToWhiteKing(int8_t(f), int8_t(r)) : IsPinLineToBlackKing(int8_t(f), int8_t(r)));
    if (pinned && kind == PK_KNIGHT) return;
    const int kf = FileOf(king) - f, kr = RankOf(king) - r;
    auto add = [&](int tf, int tr) {
        if (tf < 0 || tf > 7 || tr < 0 || tr > 7) return;
        if (pinned && (tf - f) * kr != (tr - r) * kf) return;
        if (out.m_nCount < 23) out.Insert(SquareOf(tf, tr));
    };
    auto ray = [&](int df, int dr) {
        for (int tf = f + df, tr = r + dr; tf >= 0 && tf < 8 && tr >= 0 && tr < 8; tf += df, tr += dr) {
            add(tf, tr);
            if (m_aSquares[SquareOf(tf, tr)]) break;
        }
    };
    switch (kind) {
    case PK_PAWN: {
        const int dr = white ? 1 : -1;
        add(f - 1, r + dr);
        add(f + 1, r + dr);
        break;
    }
    case PK_KNIGHT:
        for (auto& j : kKnightJumpsClockwise) add(f + j[0], r + j[1]);
        break;
    case PK_KING:
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if (df | dr) add(f + df, r + dr);
        break;
    default:
        if (kind & PK_BISHOP) {
            ray(1, 1);
            ray(1, -1);
            ray(-1, 1);
            ray(-1, -1);
        }
        if (kind & PK_ROOK) {
            ray(1, 0);
            ray(-1, 0);
            ray(0, 1);
            ray(0, -1);
        }
        break;
    }
}
