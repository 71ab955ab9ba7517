// Board predicates of the late scoring stages: the white pawn that runs
// through, Black's far pawns, the quick loss of every black reply and the
// passed pawn behind the white king. What they lift they put back.
#include <algorithm>
#include <cstdlib>

#include "board/trial_moves.h"
#include "search/board_scans.h"
#include "search/filter_piece_terms_shared.h"
#include "search/reply_services.h"
#include "search/search_results.h"

namespace {

int BlackOfficers(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
}

int WhiteOfficers(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
}

// No black piece and no white pawn on the file above the rank, no black pawn
// on the files beside it.
bool IsPathFreeAbove(const TChessboard& b, int file, int rank) {
    for (int r = rank + 1; r < 8; ++r) {
        const uint8_t c = b.m_aSquares[SquareOf(file, r)];
        if (IsBlackPiece(c) || c == WP) return false;
        for (int side : {-1, 1})
            if (IsOnBoard(file + side, r) && IsBlackPawnKind(b.m_aSquares[SquareOf(file + side, r)]))
                return false;
    }
    return true;
}

// Values of the pieces a black reply takes or promotes to.
int ReplyValue(uint8_t code) {
    return g_aPieceValue[code & 0x1F];
}

} // namespace

bool TChessboard::IsUnstoppableWhitePawn(int8_t, int8_t fromRank, int8_t toFile, int8_t toRank) {
    // A pawn on the last rank (or off the board) has no square in front to read.
    if (toRank >= 7 || !IsOnBoard(toFile, toRank)) return false;
    const uint8_t* c = m_aPieceCounts;
    const int officers = BlackOfficers(*this);
    if (officers == 1 && c[PC_BB] == 1) {
        uint8_t bishop = kNoSquare;
        for (uint8_t s = 0; s < 64 && bishop == kNoSquare; ++s)
            if (m_aSquares[s] == BB) bishop = s;
        if (bishop == kNoSquare || CanBlackBishopStopPawn(bishop, toFile, toRank)) return false;
    } else if (officers > 0) {
        // Knights only: the square in front free and no knight in time for it.
        if (c[PC_BN] != officers || m_aSquares[SquareOf(toFile, toRank + 1)] != 0) return false;
        for (uint8_t s = 0; s < 64; ++s)
            if (m_aSquares[s] == BN && CanKnightReachSquare(s, 0, 0, toFile, int8_t(toRank + 1))) return false;
    }
    int p = 7 - fromRank;
    if (toRank - fromRank == 2) --p;
    const uint8_t promotion = SquareOf(toFile, 7), bk = BlackKingSquare();
    const int k = KingDistance(bk, promotion);
    if (p >= k) {
        if (bk != promotion && AreOnDiagonal(bk, promotion)) {
            const int df = Sign(FileOf(promotion) - FileOf(bk)), dr = Sign(RankOf(promotion) - RankOf(bk));
            int n = 0;
            for (int f = FileOf(bk) + df, r = RankOf(bk) + dr; SquareOf(f, r) != promotion; f += df, r += dr)
                if (IsBlackPiece(m_aSquares[SquareOf(f, r)])) ++n;
            if (k + n < p) return false;
            if (n == 1 && k + 1 == p) {
                for (int f = FileOf(bk) + df, r = RankOf(bk) + dr; IsOnBoard(f, r) && r < 7; f += df, r += dr) {
                    const uint8_t s = SquareOf(f, r);
                    if (!IsBlackPawnKind(m_aSquares[s])) continue;
                    const uint8_t below = uint8_t(s - 8);
                    if (r > 0 && !IsBlackPiece(m_aSquares[below])) {
                        if (r != 5 || !CanWhitePawnCaptureOnSquare(int8_t(f), int8_t(r - 1))) return false;
                        if (!IsBlackPawnKind(m_aSquares[SquareOf(f, 6)]) &&
                            !IsSquareAttackedByWhite(int8_t(f), int8_t(r)))
                            return false;
                    }
                    break;
                }
            }
        } else {
            const int fileDistance = std::abs(m_nBlackKingFile - toFile);
            if (fileDistance < 3 && c[PC_WQ] == 0) return false;
            if (fileDistance >= 3 && c[PC_WQ] == 0 && c[PC_WR] == 0) return false;
        }
    }
    return IsPathFreeAbove(*this, toFile, toRank);
}

uint8_t TChessboard::AreBlackPawnsFarFromKingWithoutOfficer(const TSquareList& pawns, uint8_t* route) {
    if (BlackOfficers(*this) > 0 || WhiteOfficers(*this) > 1) return 0;
    uint8_t officer = kNoSquare;
    if (WhiteOfficers(*this) == 1)
        for (uint8_t s = 0; s < 64 && officer == kNoSquare; ++s)
            if (IsWhitePiece(m_aSquares[s]) && (m_aSquares[s] & 0x1F) >= PK_BISHOP) officer = s;
    uint8_t code = 0;
    if (officer < 64) {
        TPieceRemoval lifted(this, officer);
        code = lifted.m_nCode;
    }
    const uint8_t king = BlackKingSquare();
    int sum = 0, count = 0, longest = 0;
    uint8_t answer = 1;
    bool noRoute = false;
    // At most the set's 23 squares, and only squares on the board: reads past
    // the set or the board otherwise.
    for (int i = 0; i < pawns.m_nCount && i < 23 && !noRoute; ++i) {
        const uint8_t s = pawns.m_aSquares[i];
        if (s >= 64 || !IsBlackPawnKind(m_aSquares[s])) continue;
        uint8_t scratch[64];
        const uint8_t e = BlackKingRouteLength(king, s, route ? route : scratch);
        if (e == 255) {
            noRoute = true;
            break;
        }
        sum += e;
        ++count;
        longest = std::max<int>(longest, e);
    }
    if (!noRoute && count > 0) {
        const int average = sum / count;
        answer = average > 5 || (average == 5 && longest >= 8) ? 255 : 0;
    }
    if (officer < 64) PutPiece(officer, code);
    return answer;
}

bool TChessboard::AreBlackPawnsFarAfterKingStep(const TSquareList& pawns, const uint8_t* route) {
    // No route step recorded (255): its distance would be read off the board.
    if (!route || route[1] >= 64) return false;
    const uint8_t c = route[1], wk = WhiteKingSquare();
    if (KingDistance(wk, c) != 2) return false;
    TSquareList common;
    ListCommonNeighbourSquares(wk, c, common);
    for (int i = 0; i < common.m_nCount; ++i) {
        const uint8_t s = common.m_aSquares[i];
        // The white king never steps onto the black king (the step would take it).
        if (m_aSquares[s] == BK || IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)))) continue;
        bool far;
        {
            TTemporaryMove step(this, wk, s, 0);
            far = AreBlackPawnsFarFromKing(pawns) != 0;
        }
        if (far) return true;
    }
    return false;
}

bool TChessboard::DoAllBlackRepliesLoseQuickly(uint8_t plies, uint8_t, uint8_t kingLimit) {
    if (!CanSearchBelow(*this)) return false;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, replies);
    if (n < 0) return false;
    bool madeAny = false;
    for (int i = 0; i < n; ++i) {
        TChessMove reply = replies[i];
        const uint8_t taken = reply.IsNull() ? 0 : m_aSquares[reply.m_nTo];
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(reply, false);
        if (made == 0) continue;
        if (made & 0x80) return false;
        madeAny = true;
        int threshold = 2 + (taken == WP && RankOf(reply.m_nTo) == 6 ? 3 : ReplyValue(taken));
        if (reply.PromotionKind()) threshold += ReplyValue(reply.PromotionKind()) - 1;
        if (child.CanWhiteGainMaterialOrMate(plies, int16_t(threshold), 0, kingLimit)) continue;
        const bool retry = plies + 4 < m_shPliesLeft && child.IsLastMovedPieceWinnable() &&
                           (child.m_nWhiteChecker != kNoSquare || reply_services::DoesBlackPieceHitWhiteOfficer(child, reply.m_nTo));
        if (!retry ||
            !child.CanWhiteGainMaterialOrMate(uint8_t(plies + 2), int16_t(threshold), 0, 255))
            return false;
    }
    return madeAny || m_nBlackChecker != kNoSquare;
}

namespace {

// White to move after the sacrifice was taken: the capture stage's promotion
// threat (its White-to-move form, as the child has White to move), failing
// that a passed pawn that promotes in time.
bool KeepsPromotionThreat(TChessboard& child) {
    return child.HasWhitePromotionThreat() || child.CanPassedWhitePawnPromoteInTime();
}

} // namespace

bool TChessboard::DoesPawnSacrificeClearPromotion(uint8_t square) {
    if (!CanSearchBelow(*this)) return false;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, replies);
    if (n < 0) return false;
    for (int i = 0; i < n; ++i) {
        if (replies[i].m_nTo != square || replies[i].IsNull()) continue;
        TChessMove reply = replies[i];
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(reply, false);
        if (made == 0) continue;
        if (made & 0x80 || !KeepsPromotionThreat(child)) return false;
    }
    return true; // also when Black has no move or none lands on the square
}

uint8_t TChessboard::GetWhiteKingRouteLength() {
    int8_t pair[2] = {-1, -1};
    FindWhiteKingRouteToBlackKing(pair);
    return pair[1] > 0 ? uint8_t(pair[1]) : 255;
}

bool TChessboard::IsPassedWhitePawnBelow(uint8_t square) const {
    if (square >= 64) return false;
    const int file = FileOf(square);
    for (int r = RankOf(square) - 1; r >= 1; --r) {
        const uint8_t c = m_aSquares[SquareOf(file, r)];
        if (IsBlackPawnKind(c)) return false;
        if (c != WP) continue;
        bool blocked = false;
        for (int above = r + 1; above <= 6 && !blocked; ++above)
            for (int f = std::max(0, file - 1); f <= std::min(7, file + 1); ++f)
                if (IsBlackPawnKind(m_aSquares[SquareOf(f, above)])) blocked = true;
        if (!blocked) return true;
    }
    return false;
}
