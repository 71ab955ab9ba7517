// The repetition test of the bounded searches (FindMate-in-n entries and the
// single-queen target search): the nearest earlier position of the line with
// the same placement and castling state decides.
#pragma once

#include <cstdint>
#include <cstring>

#include "board/chessboard.h"

inline bool TChessboard::IsLastMoveReversible() const {
    const TChessMove& move = m_move;
    if ((m_aSquares[move.m_nTo & 63] & 0x3F) == PK_PAWN) return false;
    return move.IsNull() || m_pParent->m_aSquares[move.m_nTo & 63] == 0;
}

inline uint8_t TChessboard::GetBlackCastlingRights() const {
    if (m_aSquares[60] != BK || !IsSquareUntouchedSinceRoot(60)) return 0;
    return uint8_t((m_aSquares[56] == BR && IsSquareUntouchedSinceRoot(56) ? 2 : 0) +
                   (m_aSquares[63] == BR && IsSquareUntouchedSinceRoot(63) ? 1 : 0));
}

inline uint8_t TChessboard::GetBlackCastlingValue() const { return GetBlackCastlingRights(); }

template <class Castling> inline bool TChessboard::DoCastlingRightsMatchPlacement(bool white) const {
    const uint8_t* s = m_aSquares + (white ? 0 : 56);
    const uint8_t king = white ? WK : BK, rook = white ? WR : BR;
    if (s[4] != king || (s[0] != rook && s[7] != rook)) return true;
    return Castling::Of(*this, white) == (s[0] == rook ? 2 : 0) + (s[7] == rook ? 1 : 0);
}

inline uint8_t TChessboard::GetWhiteCastlingRights() const {
    if (m_aSquares[4] != WK || !IsSquareUntouchedSinceRoot(4)) return 0;
    return uint8_t((m_aSquares[0] == WR && IsSquareUntouchedSinceRoot(0) ? 2 : 0) +
                   (m_aSquares[7] == WR && IsSquareUntouchedSinceRoot(7) ? 1 : 0));
}

inline bool TChessboard::IsEnPassantCapturePossible() const {
    const uint8_t f = m_move.m_nFrom, t = m_move.m_nTo;
    if (t >= 64) return false;
    const bool blackMoved = (m_shPliesLeft & 1) != 0;
    const uint8_t pawn = blackMoved ? BP : WP, taker = blackMoved ? WP : BP;
    const uint8_t checker = blackMoved ? m_nWhiteChecker : m_nBlackChecker;
    if ((t & 0xF8) != (blackMoved ? 0x20 : 0x18) || f != (blackMoved ? t + 16 : t - 16)) return false;
    if (m_aSquares[t] != pawn || (checker != kNoSquare && checker != t)) return false;
    return ((t & 7) != 0 && m_aSquares[t - 1] == taker) || ((t & 7) != 7 && m_aSquares[t + 1] == taker);
}

namespace line_repetition {

// The castling getters the shared repetition and key tests call: one code,
// which each node block reads under its own getter names (a compile-time
// choice, inline forwarders). Black gives Black's code, Of either side's;
// EnPassant the en-passant test under the block's name.
struct TCastlingRights {
    static bool EnPassant(const TChessboard& b) { return b.IsEnPassantCapturePossible(); }
    static uint8_t Black(const TChessboard& b) { return b.GetBlackCastlingRights(); }
    static uint8_t Of(const TChessboard& b, bool white) {
        return white ? b.GetWhiteCastlingRights() : b.GetBlackCastlingRights();
    }
};
struct TCastlingByColour {
    static bool EnPassant(const TChessboard& b) { return b.CanCaptureEnPassant(); }
    static uint8_t Black(const TChessboard& b) { return b.GetCastlingRights(false); }
    static uint8_t Of(const TChessboard& b, bool white) { return b.GetCastlingRights(white); }
};
struct TCastlingValue : TCastlingRights {
    static uint8_t Black(const TChessboard& b) { return b.GetBlackCastlingValue(); }
    static uint8_t Of(const TChessboard& b, bool white) {
        return white ? b.GetWhiteCastlingValue() : b.GetBlackCastlingValue();
    }
};
struct TCastlingState : TCastlingRights {
    static uint8_t Black(const TChessboard& b) { return b.GetBlackCastlingState(); }
};
// Counted as the register's key test counts them (against the search root).
struct TCastlingAsRegisterKey : TCastlingRights {
    static uint8_t Black(const TChessboard& b) { return b.CountBlackCastlingRightsAsRegisterKey(); }
};
struct TCastlingSinceRoot : TCastlingRights {
    static uint8_t Black(const TChessboard& b) { return b.CountBlackCastlingRightsSinceRoot(); }
    static uint8_t Of(const TChessboard& b, bool white) {
        return white ? b.CountWhiteCastlingRightsSinceRoot() : b.CountBlackCastlingRightsSinceRoot();
    }
};

// The FindForcedMate key test: the position's en passant and castling rights
// are all that its squares show. Castling is judged over the whole line to
// the top of the chain, moves before the search root included, as the move
// generator judges it (the register's own test stops at the search root).
template <class Castling = TCastlingRights> inline bool AreRightsImpliedBySquares(const TChessboard& b) {
    if (!b.m_pParent) return true;
    if (Castling::EnPassant(b)) return false;
    return b.AreCastlingRightsAsPlaced<Castling>();
}

// A pawn move or a capture: no repetition crosses it (a pass is neither).
inline bool IsIrreversible(const TChessboard& position) {
    const TChessboard* parent = position.m_pParent;
    const TChessMove& move = position.m_move;
    if (!parent) return true;
    if (move.IsNull()) return false;
    return (parent->m_aSquares[move.m_nFrom] & 0x1F) == PK_PAWN || parent->m_aSquares[move.m_nTo] != 0;
}

// Black's castling rights the line leaves: 2 for the a8 rook, 1 for the h8
// rook, 0 once the king has left e8 (judged against the search's root).
inline int BlackCastlingRights(const TChessboard& b) { return b.GetBlackCastlingRights(); }

// Only then can Black's castling rights tell two placements apart.
inline bool HasBlackKingAndCornerRook(const TChessboard& b) {
    return b.m_aSquares[60] == BK && (b.m_aSquares[56] == BR || b.m_aSquares[63] == BR);
}

// Castling rights still open in the line, as the register key counts them.
inline uint8_t CastlingState(const TChessboard& b) {
    uint8_t state = 0;
    if (b.m_aSquares[4] == WK && b.IsSquareUntouchedSinceRoot(4)) {
        if (b.m_aSquares[0] == WR && b.IsSquareUntouchedSinceRoot(0)) state |= 1;
        if (b.m_aSquares[7] == WR && b.IsSquareUntouchedSinceRoot(7)) state |= 2;
    }
    const int black = BlackCastlingRights(b);
    if (black & 2) state |= 4;
    if (black & 1) state |= 8;
    return state;
}

// The nearest earlier position of the line that the position repeats: 4, 6,
// 8 ... plies up, reached by reversible moves only, with the same squares and
// the same castling state (a different state walks on); null when none. The
// state is Black's rights alone, or with BothSides both sides' (the white
// node's rule).
template <bool BothSides = false>
inline const TChessboard* FindLineRepetition(const TChessboard& position) {
    auto state = [](const TChessboard& b) { return BothSides ? int(CastlingState(b)) : BlackCastlingRights(b); };
    const TChessboard* cur = &position;
    int castling = -1;
    for (bool first = true;; first = false) {
        const TChessboard* a = cur->m_pParent;
        if (!a || IsIrreversible(*cur)) return nullptr;
        const TChessboard* b = a->m_pParent;
        if (!b || IsIrreversible(*a)) return nullptr;
        cur = b;
        if (first) continue; // two plies up: one move each cannot repeat the squares
        if (std::memcmp(cur->m_aSquares, position.m_aSquares, 64) != 0) continue;
        if (castling < 0) castling = state(position);
        if (state(*cur) == castling) return cur;
    }
}

// A repetition counts when the earlier position's plies left lie inside the
// search (neither 0 nor above searchPlies) and have the position's parity.
inline bool IsCountedRepetitionPlies(const TChessboard& earlier, const TChessboard& position, uint16_t searchPlies) {
    const uint16_t e = earlier.m_shPliesLeft;
    return e != 0 && e <= searchPlies && ((e ^ position.m_shPliesLeft) & 1) == 0;
}

// Whether the nearest repetition of the position (above) counts.
inline bool IsCountedRepetition(const TChessboard& position, uint16_t searchPlies) {
    const TChessboard* earlier = FindLineRepetition(position);
    return earlier && IsCountedRepetitionPlies(*earlier, position, searchPlies);
}

// The position repeats the one exactly four plies up: four reversible moves,
// the same squares, the same black castling status (the king on e8 with a
// rook on a8 or h8, none of them moved), and the earlier position inside the
// problem (plies left neither 0 nor above problemPlies).
inline bool RepeatsFourPliesUp(const TChessboard& x, uint16_t problemPlies) {
    const TChessboard* p = &x;
    for (int i = 0; i < 4; ++i) {
        if (!p->m_pParent || IsIrreversible(*p)) return false;
        p = p->m_pParent;
    }
    if (!IsCountedRepetitionPlies(*p, x, problemPlies)) return false;
    if (std::memcmp(p->m_aSquares, x.m_aSquares, 64) != 0) return false;
    return (BlackCastlingRights(*p) != 0) == (BlackCastlingRights(x) != 0);
}

// The FindForcedMate searches' reversibility: the piece standing on the
// arrival square is no pawn (a marked black pawn, 0xA2, is not a pawn by its
// code here) and the move took nothing; a pass is reversible. No pawn move
// can lie between two equal placements, so this and IsIrreversible above
// find the same repetitions.
inline bool IsReversibleInSearchLine(const TChessboard& position) {
    return position.m_pParent && position.IsLastMoveReversible();
}

// The repetition rule of the FindForcedMate searches: the position X repeats
// an ancestor 4, 6, 8 ... plies up, reached by reversible moves only, with the
// same squares; where both have Black's king on e8 and a rook in its corner,
// the earlier one must have lost Black's castling or keep the same (X's line
// holds the earlier one's, so X cannot have rights the earlier one lost: this
// is the test that their rights are equal). The first
// match decides: it counts when its plies left lie inside the search (neither
// 0 nor above searchPlies) and have X's parity. Castling names the getter of
// Black's code.
template <class Castling = TCastlingRights>
inline bool RepeatsInSearchLine(const TChessboard& x, uint16_t searchPlies) {
    const TChessboard* newer = &x;
    for (bool first = true;; first = false) {
        if (!IsReversibleInSearchLine(*newer)) return false;
        const TChessboard* mid = newer->m_pParent;
        if (!IsReversibleInSearchLine(*mid)) return false;
        const TChessboard* older = mid->m_pParent;
        if (!older) return false;
        newer = older;
        if (first) continue; // two plies up: one move each cannot repeat the squares
        if (std::memcmp(older->m_aSquares, x.m_aSquares, 64) != 0) continue;
        if (HasBlackKingAndCornerRook(x) && HasBlackKingAndCornerRook(*older)) {
            const int earlier = Castling::Black(*older);
            if (earlier != 0 && earlier != Castling::Black(x)) continue;
        }
        const uint16_t e = older->m_shPliesLeft;
        return e != 0 && e <= searchPlies && ((e ^ x.m_shPliesLeft) & 1) == 0;
    }
}

} // namespace line_repetition

inline bool TChessboard::IsRegisterEligible() const {
    return line_repetition::AreRightsImpliedBySquares<line_repetition::TCastlingValue>(*this);
}
inline bool TChessboard::IsTemporaryRegisterEligible() const { return line_repetition::AreRightsImpliedBySquares(*this); }
inline bool TChessboard::IsRegisterAdmissible() const {
    return line_repetition::AreRightsImpliedBySquares<line_repetition::TCastlingByColour>(*this);
}
inline bool TChessboard::IsRegisterKeyExact() const { return line_repetition::AreRightsImpliedBySquares(*this); }
inline bool TChessboard::IsRegisterKeyUnambiguous() const { return line_repetition::AreRightsImpliedBySquares(*this); }
inline bool TChessboard::IsTempRegisterEligible() const { return line_repetition::AreRightsImpliedBySquares(*this); }
inline bool TChessboard::IsDescribedBySquares() const { return line_repetition::AreRightsImpliedBySquares(*this); }
inline bool TChessboard::IsRegisterKeySufficient() const {
    return line_repetition::AreRightsImpliedBySquares<line_repetition::TCastlingSinceRoot>(*this);
}
