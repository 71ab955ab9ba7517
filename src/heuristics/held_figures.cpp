// Whether every move of a black officer is answered at once by White (a mate,
// a quick mate or a safe capture of an officer that leaves Black mated), and
// which white pieces give the answers; the single guards of the black king's
// neighbourhood after a mating move.
#include <algorithm>
#include <cstdint>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

// Adds a square once; a full list takes no more (it holds 23).
void AddSquare(TSquareList& list, uint8_t square) {
    if (list.m_nCount < sizeof(list.m_aSquares) || list.Contains(square)) list.Insert(square);
}

// The copy of `b` in its children's slot, believing `plies` plies remain, with
// b's parent (castling and en passant are judged as for b).
TChessboard& CappedCopy(TChessboard& b, uint16_t plies) {
    TChessboard& copy = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    copy = b;
    copy.m_shPliesLeft = plies;
    copy.m_pParent = b.m_pParent;
    return copy;
}

// White mates within five plies (three moves) of the position's plies left;
// `form` 2 is the second five-ply test, asked after a black reply.
template <int form>
bool MatesWithinFive(TChessboard& m) {
    const uint16_t plies = m.m_shPliesLeft;
    if (plies == 0) return false;
    if (plies == 1) return m.HasMateInOne();
    if (plies <= 3) return m.FindMateInTwoAndStore();
    if (plies <= 5) return m.IsMateWithinFivePlies<form>();
    return CappedCopy(m, 5).IsMateWithinFivePlies<form>();
}

// White mates within nine plies (five moves) of the position's plies left;
// the nine-ply test caps a deeper position itself.
bool MatesWithinNine(TChessboard& m) {
    if (m.m_shPliesLeft <= 5) return MatesWithinFive<2>(m);
    return m.IsMateWithinNinePlies();
}

// White to move in M: a checking capture, or a safe capture of a black officer, after
// which every black reply is mated (or Black, in check, has none). The move
// goes to the context's m_foundMateMove.
bool FindAnsweringCapture(TChessboard& m) {
    TChessMove moves[kMaxMoves];
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsWhitePiece(m.m_aSquares[s])) continue;
        // The piece's captures: a capture that checks needs no officer.
        const uint8_t n = m.GenerateWhitePiecePseudoMoves(s, moves);
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t to = moves[i].m_nTo, captured = m.m_aSquares[to];
            TChessboard& w = trial_moves::ChildSlot(m);
            TChessMove move = moves[i];
            if (!w.MakeWhiteMove(move)) continue;
            const bool check = w.m_nBlackChecker != kNoSquare;
            if (!check && !(IsBlackPiece(captured) && (captured & 0x1F) >= PK_BISHOP && w.IsWhiteCheckSafe(to)))
                continue;
            TChessMove replies[kMaxMoves];
            const int count = trial_moves::GenerateBlackMoves(w, replies);
            if (count < 0) continue;
            bool accepted = false, allMated = true;
            for (int j = 0; j < count && allMated; ++j) {
                TChessboard& r = trial_moves::ChildSlot(w);
                const uint8_t made = r.MakeBlackMove(replies[j], false);
                if (made == 0) continue;
                if (made == 255) {
                    allMated = false;
                    break;
                }
                accepted = true;
                allMated = MatesWithinNine(r);
            }
            if ((accepted && allMated) || (!accepted && check)) {
                m.m_pContext->m_foundMateMove = moves[i];
                return true;
            }
        }
    }
    return false;
}

} // namespace

uint8_t TChessboard::RecordSingleGuardsAfterMate(TSquareList& list, TChessMove mating) {
    if (!m_pContext || m_shPliesLeft == 0) return 0;
    TChessboard& after = trial_moves::ChildSlot(*this);
    if (!after.MakeWhiteMove(mating)) return 0;
    const uint8_t king = after.BlackKingSquare();
    uint8_t added = 0;
    // The king lifted, so that it shields no square behind it on a line.
    trial_moves::TLiftedSquare lifted(after, king);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(king) + df, r = RankOf(king) + dr;
            if ((!df && !dr) || !IsOnBoard(f, r) || IsBlackPiece(after.m_aSquares[SquareOf(f, r)])) continue;
            uint8_t guards[32];
            if (after.ListWhiteAttackers(int8_t(f), int8_t(r), guards) != 1) continue;
            const uint8_t guard = guards[0] & 63;
            if (list.Contains(guard) || list.m_nCount >= sizeof(list.m_aSquares)) continue;
            AddSquare(list, guard);
            ++added;
        }
    return added;
}

bool TChessboard::IsBlackFigureHeldByWhite(uint8_t square, uint8_t, TSquareList& held, TSquareList& mateSquares,
                                           TSquareList& pawnBackedSquares, uint8_t* pAnswerKind) {
    if (!m_pContext || m_shPliesLeft < 2) return false;
    if (IsWhiteToMove()) {
        // The figure moves next: let White pass first (not possible in check).
        TChessboard& passed = trial_moves::ChildSlot(*this);
        if (!passed.MakeWhiteNullMoveIfNotInCheck()) return false;
        return passed.IsBlackFigureHeldByWhite(square, 0, held, mateSquares, pawnBackedSquares, pAnswerKind);
    }
    const TSquareList saved = held;
    uint64_t answering = 0; // from squares of the answering white pieces
    uint8_t kind = 0;
    bool failed = false;
    TChessMove moves[kMaxMoves];
    const uint8_t n = GenerateBlackPieceMoves(square, moves);
    TChessMove& found = m_pContext->m_foundMateMove;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& m = trial_moves::ChildSlot(*this);
        TChessMove move = moves[i];
        if (m.MakeBlackMove(move, false) != 1) continue;
        const uint8_t to = moves[i].m_nTo;
        uint8_t v;
        if (m.FindMateInOne()) {
            const TChessMove mating = found;
            m.RecordSingleGuardsAfterMate(held, mating);
            if (mating.m_nTo == to) AddSquare(mateSquares, to);
            if (to >= 16 && (m.m_aSquares[to - 8] == WP || m.m_aSquares[to - 16] == WP))
                AddSquare(pawnBackedSquares, to);
            found = mating;
            v = 0;
        } else if (MatesWithinFive<1>(m)) {
            v = 1;
        } else if (FindAnsweringCapture(m)) {
            v = 2;
        } else {
            // Unanswered; the other moves still fill the mate-square lists.
            failed = true;
            continue;
        }
        // A test that keeps no move of its own leaves the slot as the last
        // keeping search left it; an empty slot names no piece.
        if (!found.IsNull() && found.m_nFrom < 64) {
            // The king taking the figure is no hold: it may not be free to.
            if (m.m_aSquares[found.m_nFrom] == WK && found.m_nTo == to) {
                failed = true;
                continue;
            }
            answering |= uint64_t(1) << found.m_nFrom;
        }
        kind = std::max(kind, v);
    }
    if (failed) {
        held = saved;
        return false;
    }
    for (uint8_t s = 0; s < 64; ++s)
        if ((answering >> s) & 1) AddSquare(held, s);
    if (!answering) {
        // A figure that cannot move: the white line piece behind it, when it
        // stands on an open line of its king, holds it by the pin.
        const uint8_t king = BlackKingSquare();
        if (AreAligned(square, king) && IsBetweenEmpty(m_aSquares, square, king)) {
            const int df = Sign(FileOf(square) - FileOf(king)), dr = Sign(RankOf(square) - RankOf(king));
            const uint8_t beyond = FirstOccupiedSquare(m_aSquares, FileOf(square), RankOf(square), df, dr);
            if (beyond != kNoSquare) {
                const uint8_t code = m_aSquares[beyond];
                const bool straight = df == 0 || dr == 0;
                if (straight ? (code == WR || code == WQ) : (code == WB || code == WQ)) AddSquare(held, beyond);
            }
        }
    }
    if (pAnswerKind) *pAnswerKind = std::max(*pAnswerKind, kind);
    return true;
}
