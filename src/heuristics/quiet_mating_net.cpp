// Questions the watched-figure rule asks when a watched figure got out:
// does White tighten a mating net with quiet moves, was the reply Black's
// only real move, and how many white pieces bear on the black king's
// surroundings.
#include <cstdlib>

#include "board/attack_tables.h"
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/flights_after_move.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

using trial_moves::ChildSlot;

namespace {

bool IsMove(const TChessMove& m, int from, int to) { return m.m_nFrom == from && m.m_nTo == to; }

// A black move from `from` to `to` leaves its king exposed through a pin.
bool IsHeldByPin(const TChessboard& b, int from, int to) {
    const int king = b.BlackKingSquare();
    if (!AreAligned(from, king)) return false;
    const bool staysOnLine = (FileOf(from) - FileOf(king)) * (RankOf(to) - RankOf(king)) ==
                             (RankOf(from) - RankOf(king)) * (FileOf(to) - FileOf(king));
    return !staysOnLine && b.IsPinLineToBlackKing(int8_t(FileOf(from)), int8_t(RankOf(from)));
}

// A black slider on s can take a white piece along one of the directions,
// by a move other than the reply.
bool CanSliderCaptureElsewhere(const TChessboard& b, int s, bool diagonal, const TChessMove& reply) {
    for (int d = diagonal ? 4 : 0; d < (diagonal ? 8 : 4); ++d) {
        const auto& step = kKingStepsStraightFirstPlus[d];
        const uint8_t t = FirstOccupiedSquare(b.m_aSquares, FileOf(s), RankOf(s), step[0], step[1]);
        if (t == kNoSquare || !IsWhitePiece(b.m_aSquares[t])) continue;
        if (!IsHeldByPin(b, s, t) && !IsMove(reply, s, t)) return true;
    }
    return false;
}

} // namespace

bool TChessboard::HasQuietMateThreatSequence() {
    if (m_shPliesLeft <= 1 || !m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft >= kBoardStackSize)
        return false;
    TChessMove moves[kMaxMoves];
    const int count = trial_moves::GenerateWhiteMoves(*this, moves);
    // Most moves leave the king a flight: they are told without playing them.
    king_flights::TFlights flights(*this);
    const uint64_t occupied = attack_tables::ReadOccupied(m_aSquares);
    for (int i = 0; i < count; ++i) {
        const uint8_t from = moves[i].m_nFrom;
        if (from < 64 && flights.SurviveAnyMove(m_aSquares[from], from, moves[i].m_nTo, occupied))
            continue;
        TChessboard& child = ChildSlot(*this);
        TChessMove played = moves[i];
        if (!child.MakeWhiteMove(played)) continue;
        // Only quiet moves count; the cheap tests come first.
        if (child.m_nBlackChecker != kNoSquare) continue;
        if (child.HasFlightSquareFrom(int8_t(child.m_nBlackKingFile), int8_t(child.m_nBlackKingRank))) continue;
        if (child.m_aPieceCounts[PC_BR] + child.m_aPieceCounts[PC_BQ] > 0) {
            bool mobile = false;
            for (int s = 0; s < 64 && !mobile; ++s)
                if ((child.m_aSquares[s] & 0x88) == 0x88)
                    mobile = child.IsBlackPieceMobile(int8_t(FileOf(s)), int8_t(RankOf(s)));
            if (mobile) continue;
        }
        if (!child.DoesWhiteThreatenMateInOne()) continue;
        TChessMove escape{};
        const uint8_t verdict = child.ClassifyBlackRepliesAgainstMateInOne(&escape);
        if (verdict == 2) return true;
        if (verdict != 1 || m_aSquares[escape.m_nTo] != 0) continue;
        TChessboard& grandchild = ChildSlot(child);
        if (grandchild.MakeBlackMove(escape, false) == 1 && grandchild.HasQuietMateThreatSequence()) return true;
    }
    return false;
}

bool TChessboard::IsBlackMoveForced(const TChessMove& move) {
    if (m_nBlackChecker != kNoSquare) return false;
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank, king = SquareOf(kf, kr);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
            const int s = SquareOf(f, r);
            if (IsBlackPiece(m_aSquares[s]) || IsSquareAttackedByWhite(int8_t(f), int8_t(r))) continue;
            if (!IsMove(move, king, s)) return false;
        }
    // No guard on the piece count: it leaves out blocked-marked pawns, which still take.
    for (int s = 8; s < 64; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s])) continue;
        const int f = FileOf(s);
        auto alternative = [&](int to) { return !IsMove(move, s, to) && !IsHeldByPin(*this, s, to); };
        // Only a plain pawn (0x82) pushes.
        if (m_aSquares[s] == BP && !m_aSquares[s - 8] && alternative(s - 8)) return false;
        if (f > 0 && IsWhitePiece(m_aSquares[s - 9]) && alternative(s - 9)) return false;
        if (f < 7 && IsWhitePiece(m_aSquares[s - 7]) && alternative(s - 7)) return false;
        // En passant after White's double step beside the pawn.
        const int to = m_move.m_nTo;
        if (RankOf(s) == 3 && m_pParent && to == m_move.m_nFrom + 16 && m_aSquares[to] == WP &&
            std::abs(to - s) == 1 && RankOf(to) == 3 && !IsMove(move, s, to - 8) &&
            !WouldExposeBlackKingWithSquareEmptied(int8_t(f), 3, int8_t(FileOf(to)), 2, uint8_t(to)))
            return false;
    }
    if (m_aPieceCounts[PC_BQ] + m_aPieceCounts[PC_BR] + m_aPieceCounts[PC_BB] + m_aPieceCounts[PC_BN] == 0)
        return true;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsBlackPiece(code) || (code & 0x1F) < PK_BISHOP) continue; // officers by kind
        if (code == BN) {
            for (const auto& j : kKnightJumpsClockwise) {
                const int f = FileOf(s) + j[0], r = RankOf(s) + j[1];
                if (!IsOnBoard(f, r)) continue;
                const int t = SquareOf(f, r);
                if (!IsBlackPiece(m_aSquares[t]) && !IsHeldByPin(*this, s, t) && !IsMove(move, s, t)) return false;
            }
            continue;
        }
        // Quiet slider moves do not count as alternatives, only captures.
        if ((code & 0x88) == 0x88 && CanSliderCaptureElsewhere(*this, s, false, move)) return false;
        if ((code & 0x84) == 0x84 && CanSliderCaptureElsewhere(*this, s, true, move)) return false;
    }
    return true;
}

uint8_t TChessboard::CountWhiteAttackersOfBlackKingNeighbours() const {
    TSquareList attackers{};
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
            uint8_t list[64];
            const uint8_t n = ListUnpinnedWhiteAttackersExceptKing(int8_t(f), int8_t(r), list);
            for (uint8_t k = 0; k < n && attackers.m_nCount < 23; ++k) attackers.Insert(list[k]);
        }
    return attackers.m_nCount;
}
