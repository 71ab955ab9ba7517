// The outcome of every legal move of the displayed position, read from the
// precalculated data: who mates after the move and how soon, no mate, or
// unknown. Missing data never throw here: the move is scored unknown.
#include <algorithm>
#include <cstring>

#include "board/chessboard.h"
#include "precalc/global_register.h"
#include "precalc/precalc_display.h"
#include "problem/move_notation.h"
#include "search/search_context.h"

namespace {

// The next slot of the thread's stack, null when there is none (no stack,
// or none below): a write past the stack otherwise.
TChessboard* Slot(TChessboard& b) {
    if (!b.m_pContext || !b.m_pContext->m_aBoardStack || b.m_shPliesLeft == 0 || b.m_shPliesLeft >= kBoardStackSize)
        return nullptr;
    // The slot depends on b's ply count alone, so a second call for the same b overwrites the
    // child returned before: a caller must finish with one move before it sets up the next.
    TChessboard* child = &b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    *child = b;
    child->m_pParent = &b;
    return child;
}

uint8_t WhiteMoves(TChessboard& b, TChessMove* moves) {
    if (b.m_nWhiteChecker != kNoSquare) return b.GenerateWhiteCheckEvasions(moves);
    unsigned n = 0;
    for (uint8_t s = 0; s < 64; ++s)
        // A piece adds up to 32 moves: only while the list has room (no write past it).
        if (IsWhitePiece(b.m_aSquares[s]) && n + 32 <= kMaxMoves) n += b.GenerateWhitePieceMoves(s, moves + n);
    return uint8_t(n);
}

uint8_t BlackMoves(TChessboard& b, TChessMove* moves) {
    if (b.m_nBlackChecker != kNoSquare) return b.GenerateBlackCheckEvasions(moves);
    unsigned n = 0;
    for (uint8_t s = 0; s < 64; ++s)
        // As for White: never past the list.
        if (IsBlackPiece(b.m_aSquares[s]) && n + 32 <= kMaxMoves) n += b.GenerateBlackPieceMoves(s, moves + n);
    // The added entry goes from the king's square to itself, so its target square is never empty.
    // AddEntry and the captured test compare the two squares, or it would count as a capture.
    if ((b.m_nMoveRestriction & 3) && n < kMaxMoves) {
        const uint8_t k = b.BlackKingSquare();
        moves[n++] = TChessMove{k, k, 0, 0};
    }
    return uint8_t(n);
}

// An ordinary king step changes the file by at most one, so from 60 (e8) the squares 58 and 62 are
// reached only by castling.
bool IsBlackCastling(const TChessboard& b, const TChessMove& m) {
    return b.m_aSquares[m.m_nFrom] == BK && m.m_nFrom == 60 && (m.m_nTo == 58 || m.m_nTo == 62);
}

void AddEntry(TDisplayMoveMap& map, int16_t score, const TChessboard& before, const TChessMove& move) {
    const uint8_t piece = before.m_aSquares[move.m_nFrom];
    // A pawn that changes file captures even when its target square is empty, which covers en
    // passant.
    const bool capture = (before.m_aSquares[move.m_nTo] != 0 && move.m_nTo != move.m_nFrom) ||
                         ((piece & 0x1F) == PK_PAWN && FileOf(move.m_nFrom) != FileOf(move.m_nTo));
    char text[16] = {};
    MoveToText(move, text, piece, capture);
    map[score].insert(TDisplayMoveEntry{move, text});
}

// The position with colours swapped and one more ply, so that the other side
// is to move as White or Black would be; false when it cannot be set up.
bool MirrorForOtherSide(const TChessboard& position, TChessboard& mirror) {
    mirror = position;
    mirror.FlipBoardAndSwapColours();
    if (!mirror.TrySetUpFromSquares(true)) return false;
    // The mirror is a local board, yet Slot(mirror) indexes the stack by this count, so the range
    // test returned below must hold before any answer is set up.
    mirror.m_shPliesLeft = uint16_t(position.m_shPliesLeft + 1);
    mirror.m_pParent = position.m_pParent;
    return mirror.m_shPliesLeft < kBoardStackSize;
}

} // namespace

uint8_t EvaluateMovesForDisplay(TChessboard* pBoard, TGlobalRegister* pRegister, TDisplayMoveMap& map) {
    map.clear();
    // No board, or no stack for the moves' positions: nothing is read through a null.
    if (!pBoard || pBoard->m_shPliesLeft < 2 || !pBoard->m_pContext) return 0;
    TChessboard& b = *pBoard;
    TGlobalRegisterHolder held(!pRegister && b.IsFreeOfCastlingAndEnPassant() ? GetGlobalRegister(&b) : nullptr);
    // Drops to 0 when a move is unknown or the data for Black's mates are not there; the map is
    // filled all the same.
    uint8_t result = 1;
    TChessMove moves[kMaxMoves];

    if (b.IsWhiteToMove()) {
        const uint8_t count = WhiteMoves(b, moves);
        for (unsigned i = 0; i < count; ++i) {
            TChessMove move = moves[i];
            TChessboard* child = Slot(b);
            if (!child || !child->MakeWhiteMoveOutsideSearch(move)) continue;
            // Longest mate in plies over Black's replies. 0 means that one reply escapes, which
            // ends the loop, since no later reply can restore the mate.
            int w = 1;
            bool seen = false, unknown = false;
            TChessMove replies[kMaxMoves];
            const uint8_t n = BlackMoves(*child, replies);
            for (unsigned j = 0; j < n && w != 0 && !unknown; ++j) {
                TChessMove reply = replies[j];
                if (IsBlackCastling(*child, reply)) continue;
                TChessboard* grand = Slot(*child);
                if (!grand || !grand->MakeBlackMoveOutsideSearch(reply)) continue;
                // Set only once a reply has been accepted on the board: a list of rejected moves
                // still means mate or stalemate below.
                seen = true;
                if (!grand->IsFreeOfCastlingAndEnPassant()) {
                    unknown = true;
                    continue;
                }
                const uint16_t j2 = ProbeGlobalRegisterMate(grand);
                // 0xFFFF means that the data gave no value, while 0 is a definite no mate. Only
                // the former falls back to a mate in one or the material.
                if (j2 == 0xFFFF) {
                    if (grand->HasMateInOne()) w = std::max(w, 1);
                    else if (grand->EvaluateByMaterial() == 0) w = 0;
                    else unknown = true;
                } else if (j2 == 0) {
                    w = 0;
                } else {
                    w = std::max<int>(w, j2);
                }
            }
            bool blackMates = false;
            // Black's own mate is looked for only after White's is ruled out. With colours
            // swapped, it is read from the data as a mate by White.
            if (seen && !unknown && w == 0) {
                TChessboard mirror;
                if (MirrorForOtherSide(*child, mirror)) {
                    TGlobalRegisterHolder other(GetGlobalRegisterByMaterialInSearch(&mirror));
                    if (other.Get() && mirror.IsFreeOfCastlingAndEnPassant()) {
                        const uint16_t r = ProbeGlobalRegisterMate(&mirror);
                        if (r > 0 && r != 0xFFFF) {
                            blackMates = true;
                            w = -int(r);
                        }
                    } else if (!other.Get() && mirror.EvaluateByMaterial() != 0) {
                        result = 0;
                    }
                }
            }
            int16_t score;
            if (!seen) score = child->m_nBlackChecker == kNoSquare ? kDisplayNoMate : 1;
            else if (unknown) score = kDisplayUnknown;
            else if (blackMates) score = int16_t(w / 2 - 1);
            else score = w != 0 ? int16_t(w / 2 + 2) : kDisplayNoMate;
            if (unknown) result = 0;
            AddEntry(map, score, b, move);
        }
        return result;
    }

    const uint8_t count = BlackMoves(b, moves);
    for (unsigned i = 0; i < count; ++i) {
        TChessMove move = moves[i];
        if (IsBlackCastling(b, move)) continue;
        TChessboard* child = Slot(b);
        if (!child || !child->MakeBlackMoveOutsideSearch(move)) continue;
        bool nomate = false, unknown = false;
        int h = 0;
        // What White has left may settle the move without the data.
        const bool captured = move.m_nFrom != move.m_nTo && b.m_aSquares[move.m_nTo] != 0;
        // Asked before the castling and en passant test, so that a verdict of no mate also settles
        // positions that are not probed.
        if (child->ApplyMaterialVerdictsOfData(captured) == 255) {
            nomate = true;
        } else if (child->IsFreeOfCastlingAndEnPassant()) {
            const uint16_t probe = ProbeGlobalRegisterMate(child);
            if (probe == 0xFFFF) {
                if (child->HasMateInOne()) h = 1;
                else unknown = true;
            } else if (probe == 0) {
                nomate = true;
            } else {
                h = probe;
            }
        } else {
            unknown = true;
        }
        bool proven = false;
        if (nomate) {
            // Does Black mate instead? Every move of White must leave a mate.
            TChessboard mirror;
            if (MirrorForOtherSide(*child, mirror)) {
                TGlobalRegisterHolder other(GetGlobalRegisterByMaterialInSearch(&mirror));
                if (other.Get()) {
                    // Holds until an answer has no value. h becomes the largest probe plus 1, the
                    // extra ply being White's answer.
                    proven = true;
                    h = 1;
                    TChessMove answers[kMaxMoves];
                    const uint8_t n = BlackMoves(mirror, answers);
                    bool any = false;
                    for (unsigned j = 0; j < n; ++j) {
                        TChessMove answer = answers[j];
                        TChessboard* next = Slot(mirror);
                        if (!next || !next->MakeBlackMoveOutsideSearch(answer)) continue;
                        any = true;
                        if (!next->IsFreeOfCastlingAndEnPassant()) {
                            proven = false;
                            continue;
                        }
                        const uint16_t probe = ProbeGlobalRegisterMate(next);
                        if (probe == 0) {
                            // One answer that escapes settles the move: h = 0 gives
                            // kDisplayNoMate, and so does proven when an earlier answer has
                            // already cleared it.
                            h = 0;
                            break;
                        }
                        if (probe == 0xFFFF) proven = false;
                        else h = std::max<int>(h, probe + 1);
                    }
                    // White's answers are Black's moves in the mirror. With none accepted, a check
                    // means that Black has mated (h = 1, score -1); otherwise it is stalemate.
                    if (!any) h = mirror.m_nBlackChecker != kNoSquare ? 1 : 0;
                } else {
                    result = 0;
                }
            }
        }
        int16_t score;
        if (!unknown && !nomate) score = int16_t(h / 2 + 1);
        else if (nomate && proven) score = h != 0 ? int16_t(~(h / 2)) : kDisplayNoMate;
        else score = unknown ? kDisplayUnknown : kDisplayNoMate;
        if (unknown) result = 0;
        AddEntry(map, score, b, move);
    }
    return result;
}
