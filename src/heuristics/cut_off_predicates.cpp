// Questions the special-heuristic cut-off test asks about the position after
// a black reply: can the queen win a shielding piece, can White unmask a
// line, did White promote lately, does a chain of safe checks mate, and
// which white king steps discover check.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

using trial_moves::ChildSlot;

namespace {

bool AreCollinear(int a, int b, int c) {
    return (FileOf(c) - FileOf(a)) * (RankOf(b) - RankOf(a)) == (RankOf(c) - RankOf(a)) * (FileOf(b) - FileOf(a));
}

// The queen on q takes on x and Black cannot take back.
bool CanQueenTakeWithoutRecapture(TChessboard& b, uint8_t q, uint8_t x) {
    if (!AreAligned(q, x) || !IsBetweenEmpty(b.m_aSquares, q, x)) return false;
    const uint8_t king = b.WhiteKingSquare();
    if (AreAligned(q, king) && b.IsPinLineToWhiteKing(int8_t(FileOf(q)), int8_t(RankOf(q))) &&
        !AreCollinear(king, q, x))
        return false;
    return !b.CanBlackCaptureWithPieceRemoved(int8_t(FileOf(x)), int8_t(RankOf(x)), q);
}

uint8_t FindQueenWinningCapture(TChessboard& b, const uint8_t* queens, int n) {
    const uint8_t bk = b.BlackKingSquare();
    if (b.m_nWhiteChecker == kNoSquare) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (!df && !dr) continue;
                const uint8_t x = FirstOccupiedSquare(b.m_aSquares, FileOf(bk), RankOf(bk), df, dr);
                if (x == kNoSquare || !IsBlackPiece(b.m_aSquares[x])) continue;
                for (int i = 0; i < n; ++i)
                    if (CanQueenTakeWithoutRecapture(b, queens[i], x)) return x;
            }
        return kNoSquare;
    }
    if (b.m_nWhiteChecker == 64) return kNoSquare;
    const uint8_t checker = b.m_nWhiteChecker;
    for (int i = 0; i < n; ++i)
        if (AreAligned(queens[i], bk) && IsBetweenEmpty(b.m_aSquares, queens[i], bk) &&
            CanQueenTakeWithoutRecapture(b, queens[i], checker))
            return checker;
    return kNoSquare;
}

// One white line piece on p aims at s along its own kind of line, and the
// single piece between them is white and can step off the line.
bool CanUnmaskFrom(TChessboard& b, uint8_t p, uint8_t s, bool straight, bool diagonal) {
    if (p == s || !AreAligned(p, s)) return false;
    if (AreOnFileOrRank(p, s) ? !straight : !diagonal) return false;
    const int step = LineStep(p, s);
    uint8_t single = kNoSquare;
    for (int q = p + step; q != s; q += step) {
        if (!b.m_aSquares[q]) continue;
        if (single != kNoSquare) return false;
        single = uint8_t(q);
    }
    if (single == kNoSquare || !IsWhitePiece(b.m_aSquares[single])) return false;
    return b.HasWhitePieceMoveOffDirection(int8_t(FileOf(single)), int8_t(RankOf(single)),
                                           int8_t(Sign(FileOf(s) - FileOf(p))), int8_t(Sign(RankOf(s) - RankOf(p))));
}

bool IsPromotionToQueen(const TChessboard* p) { return p && (p->m_move.m_nPromotion & 0x1F) == PK_QUEEN; }

// The white line piece a move unmasks onto the black king (not en passant).
uint8_t FindDiscoveredChecker(const TChessboard& b, const TChessMove& m) {
    const int from = m.m_nFrom, king = b.BlackKingSquare();
    if (!AreAligned(from, king) || !IsBetweenEmpty(b.m_aSquares, from, king)) return kNoSquare;
    if (AreAligned(from, m.m_nTo) && AreCollinear(king, from, m.m_nTo)) return kNoSquare;
    const int df = Sign(FileOf(from) - FileOf(king)), dr = Sign(RankOf(from) - RankOf(king));
    const uint8_t q = FirstOccupiedSquare(b.m_aSquares, FileOf(from), RankOf(from), df, dr);
    if (q == kNoSquare) return kNoSquare;
    const uint8_t code = b.m_aSquares[q];
    const bool diagonal = df && dr;
    if (diagonal ? IsWhiteDiagonalSlider(code) : IsWhiteStraightSlider(code)) return q;
    return kNoSquare;
}

// A direct check whose checking piece Black can take (by a piece other than
// the king, or by the king on an unguarded square next to it).
bool IsDirectCheckTakeable(TChessboard& b, const TChessMove& m) {
    const int8_t tf = int8_t(FileOf(m.m_nTo)), tr = int8_t(RankOf(m.m_nTo));
    {
        const trial_moves::TLiftedSquare lift(b, m.m_nFrom);
        uint8_t taker;
        if (b.FindUnpinnedBlackAttackerExceptKing(tf, tr, &taker)) return true;
    }
    if (KingDistance(m.m_nTo, b.BlackKingSquare()) != 1) return false;
    const TChessboard saved = b; // the lift below must leave every byte as it was
    b.LiftPiece(m.m_nFrom);
    b.m_aSquares[b.BlackKingSquare()] = 0;
    uint8_t guard;
    const bool guarded = b.FindWhiteAttacker(tf, tr, &guard) != 0;
    b = saved;
    return !guarded;
}

// The chain of safe checks; TopLevel is the cut-off test's form (no mate-in-one
// first test, depth capped at 7).
template <bool TopLevel>
bool HasMateBySafeChecks(TChessboard& b, uint16_t depth) {
    if (!TopLevel && b.HasMateInOne()) return true;
    const uint16_t d = std::min<uint16_t>(b.m_shPliesLeft, TopLevel ? 7 : depth);
    if (d <= 1) return false;
    TChessMove checks[kMaxMoves];
    const uint8_t n = b.GenerateWhiteCheckingMoves(checks);
    for (int i = 0; i < n; ++i) {
        const TChessMove m = checks[i];
        const uint8_t code = b.m_aSquares[m.m_nFrom];
        uint8_t unmasked;
        if (code == WP && FileOf(m.m_nFrom) != FileOf(m.m_nTo) && !b.m_aSquares[m.m_nTo])
            unmasked = b.FindSliderUnmaskedOnBlackKing(m);
        else
            unmasked = FindDiscoveredChecker(b, m);
        if (unmasked != kNoSquare) {
            if (b.IsSquareAttackedByBlackExceptKingAfterMove(int8_t(FileOf(unmasked)), int8_t(RankOf(unmasked)), m))
                continue;
        } else if (IsDirectCheckTakeable(b, m)) {
            continue;
        }
        TChessboard& child = ChildSlot(b);
        TChessMove played = m;
        if (!child.MakeWhiteMove(played)) continue;
        TChessMove escape{};
        const uint8_t verdict = child.ClassifyBlackRepliesAgainstMateInOne(&escape);
        if (verdict == 2) return true;
        if (verdict == 0 || escape.m_nTo == m.m_nTo) continue;
        TChessboard& grandchild = ChildSlot(child);
        if (grandchild.MakeBlackMove(escape, false) == 1 &&
            grandchild.HasForcedMateBySafeChecksAllReplies(uint16_t(d - 2)))
            return true;
    }
    return false;
}

} // namespace

uint8_t TChessboard::FindWhiteQueenWinningCapture() {
    if (!m_aPieceCounts[PC_WQ]) return kNoSquare;
    const uint8_t queen = m_aWhitePieceSquares[WPS_QUEEN];
    return FindQueenWinningCapture(*this, &queen, 1);
}

uint8_t TChessboard::FindWhiteQueenWinningCaptureScanning() {
    uint8_t queens[10];
    int n = 0;
    for (uint8_t s = 0; s < 64 && n < 10; ++s)
        if (m_aSquares[s] == WQ) queens[n++] = s;
    if (!n) return kNoSquare;
    return FindQueenWinningCapture(*this, queens, n);
}

bool TChessboard::CanWhiteUnmaskLineOnSquare(uint8_t square) {
    if (m_bPieceSquaresValid) {
        for (int i = 0; i < m_aPieceCounts[PC_WB] && i < 2; ++i)
            if (CanUnmaskFrom(*this, m_aWhitePieceSquares[WPS_BISHOP1 + i], square, false, true)) return true;
        for (int i = 0; i < m_aPieceCounts[PC_WR] && i < 2; ++i)
            if (CanUnmaskFrom(*this, m_aWhitePieceSquares[WPS_ROOK1 + i], square, true, false)) return true;
        return m_aPieceCounts[PC_WQ] && CanUnmaskFrom(*this, m_aWhitePieceSquares[WPS_QUEEN], square, true, true);
    }
    for (uint8_t p = 0; p < 64; ++p) {
        const uint8_t code = m_aSquares[p];
        if (!IsWhitePiece(code) || !(code & (PK_ROOK | PK_BISHOP)) || code == WN) continue;
        if (CanUnmaskFrom(*this, p, square, (code & PK_ROOK) != 0, (code & PK_BISHOP) != 0)) return true;
    }
    return false;
}

bool TChessboard::HasRecentWhiteQueenPromotion() const {
    if (!m_aPieceCounts[PC_WQ] || m_pContext->m_bWhiteCanForcePromotion) return false;
    const TChessboard* p = m_pParent;
    for (int i = 0; i < 3 && p; ++i) {
        if (IsPromotionToQueen(p)) return true;
        p = p->m_pParent ? p->m_pParent->m_pParent : nullptr;
    }
    return false;
}

bool TChessboard::HasWhiteMateBySafeChecks(uint8_t) { return HasMateBySafeChecks<true>(*this, 7); }

bool TChessboard::HasForcedMateBySafeChecksAllReplies(uint16_t depth) { return HasMateBySafeChecks<false>(*this, depth); }

uint8_t TChessboard::FindNextBlackOfficerSquare(uint8_t square) const {
    for (int s = square == kNoSquare ? 0 : square + 1; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (IsBlackPiece(code) && code != BK && code != BP) return uint8_t(s);
    }
    return kNoSquare;
}

uint8_t TChessboard::ListWhiteKingDiscoveringSteps(uint8_t* out) {
    const uint8_t wk = WhiteKingSquare(), bk = BlackKingSquare();
    if (!AreOnDiagonal(wk, bk) || !IsBetweenEmpty(m_aSquares, wk, bk)) return 0;
    const int df = Sign(FileOf(wk) - FileOf(bk)), dr = Sign(RankOf(wk) - RankOf(bk));
    const uint8_t behind = FirstOccupiedSquare(m_aSquares, FileOf(wk), RankOf(wk), df, dr);
    if (behind == kNoSquare || !IsWhiteDiagonalSlider(m_aSquares[behind])) return 0;
    static constexpr int kSteps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
    uint8_t n = 0;
    m_aSquares[wk] = 0;
    for (const auto& step : kSteps) {
        if ((step[0] == df && step[1] == dr) || (step[0] == -df && step[1] == -dr)) continue;
        const int f = FileOf(wk) + step[0], r = RankOf(wk) + step[1];
        if (!IsOnBoard(f, r) || IsWhitePiece(m_aSquares[SquareOf(f, r)])) continue;
        if (!IsSquareAttackedByBlack(int8_t(f), int8_t(r))) out[n++] = SquareOf(f, r);
    }
    m_aSquares[wk] = WK;
    return n;
}

uint8_t TChessboard::FindSliderUnmaskedOnBlackKing(const TChessMove& move) const {
    const int from = move.m_nFrom, to = move.m_nTo;
    const int captured = SquareOf(FileOf(to), RankOf(from));
    const int king = BlackKingSquare();
    uint8_t sq[64];
    std::memcpy(sq, m_aSquares, 64);
    auto beyond = [&](int origin, bool diagonal) -> uint8_t {
        const int df = Sign(FileOf(origin) - FileOf(king)), dr = Sign(RankOf(origin) - RankOf(king));
        const uint8_t q = FirstOccupiedSquare(sq, FileOf(origin), RankOf(origin), df, dr);
        if (q == kNoSquare) return kNoSquare;
        return (diagonal ? IsWhiteDiagonalSlider(sq[q]) : IsWhiteStraightSlider(sq[q])) ? q : kNoSquare;
    };
    if (AreOnDiagonal(captured, king) && IsBetweenEmpty(sq, captured, king)) {
        const uint8_t q = beyond(captured, true);
        if (q != kNoSquare) return q;
    }
    if (RankOf(king) == RankOf(from)) {
        sq[from] = 0;
        if (IsBetweenEmpty(sq, captured, king)) {
            const uint8_t q = beyond(captured, false);
            if (q != kNoSquare) return q;
        }
        sq[from] = m_aSquares[from];
    }
    if (AreOnFileOrRank(from, king)) {
        sq[captured] = 0;
        if (IsBetweenEmpty(sq, from, king)) {
            const uint8_t q = beyond(from, false);
            if (q != kNoSquare) return q;
        }
        sq[captured] = m_aSquares[captured];
    }
    if (AreOnDiagonal(from, king) && !AreOnDiagonal(to, king) && IsBetweenEmpty(sq, from, king)) return beyond(from, true);
    return kNoSquare;
}

bool TChessboard::IsSquareAttackedByBlackExceptKingAfterMove(int8_t file, int8_t rank, const TChessMove& move) {
    uint8_t saved[64];
    std::memcpy(saved, m_aSquares, 64);
    const uint8_t from = move.m_nFrom, to = move.m_nTo, code = m_aSquares[from];
    m_aSquares[from] = 0;
    m_aSquares[to] = (move.m_nPromotion & 0x1F) ? uint8_t((move.m_nPromotion & 0x1F) | (code & 0xC0)) : code;
    if ((code & PK_KING) && std::abs(FileOf(to) - FileOf(from)) > 1) {
        // to, rook from, rook to, rook
        static constexpr uint8_t kCastlings[4][4] = {{2, 0, 3, WR}, {6, 7, 5, WR}, {58, 56, 59, BR}, {62, 63, 61, BR}};
        for (const auto& c : kCastlings)
            if (to == c[0]) {
                m_aSquares[c[1]] = 0;
                m_aSquares[c[2]] = c[3];
            }
    }
    if ((code & PK_PAWN) && !(code & PK_KING) && FileOf(from) != FileOf(to) && !saved[to])
        m_aSquares[SquareOf(FileOf(to), RankOf(from))] = 0;
    const bool attacked = IsSquareAttackedByBlackExceptKing(file, rank);
    std::memcpy(m_aSquares, saved, 64);
    return attacked;
}

uint8_t TChessboard::ClassifyBlackRepliesAgainstMateInOne(TChessMove* pEscape) {
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, replies);
    if (n < 0) return 0;
    bool legal = false;
    int escapes = 0;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(*this);
        TChessMove reply = replies[i];
        const uint8_t result = child.MakeBlackMove(reply, false);
        if (result == 0) continue;
        if (result == 255) return 0;
        legal = true;
        if (child.HasMateInOne()) continue;
        *pEscape = replies[i];
        if (++escapes == 2) return 0;
    }
    if (escapes == 1) return 1;
    return (m_nBlackChecker != kNoSquare || legal) ? 2 : 0;
}
