// Promotion questions of the reply ordering, asked after a black reply
// (White to move): is a black pawn about to queen and can White still stop
// it, can a white pawn run through. Squares are lifted for one test only.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/special_heuristics.h"
#include "search/board_scans.h"
#include "search/search_context.h"

namespace {

using trial_moves::kPieceRoom;
using trial_moves::TLiftedSquare;

// The pin rule for a pawn move p -> t against its own king k: a move that
// stays on the king's line, or a pawn that is not pinned, may go. Where the
// line runs off the board right behind the pawn no pin is possible.
bool IsPawnMoveFree(const TChessboard& b, uint8_t p, uint8_t t, uint8_t k, bool black) {
    if (p == k || !AreAligned(p, k)) return true;
    const int fk = FileOf(k), rk = RankOf(k), fp = FileOf(p), rp = RankOf(p);
    if ((fp - fk) * (RankOf(t) - rk) == (rp - rk) * (FileOf(t) - fk)) return true;
    if (!IsOnBoard(fp + Sign(fp - fk), rp + Sign(rp - rk))) return true;
    return black ? !b.IsPinLineToBlackKing(int8_t(fp), int8_t(rp)) : !b.IsPinLineToWhiteKing(int8_t(fp), int8_t(rp));
}

inline bool BlackPawnMoveFree(const TChessboard& b, uint8_t p, uint8_t t) {
    return IsPawnMoveFree(b, p, t, b.BlackKingSquare(), true);
}
inline bool WhitePawnMoveFree(const TChessboard& b, uint8_t p, uint8_t t) {
    return IsPawnMoveFree(b, p, t, b.WhiteKingSquare(), false);
}

// Black attacks `square` with the white king off the board.
bool IsAttackedByBlackKingLifted(TChessboard& b, uint8_t square) {
    TLiftedSquare lift(b, b.WhiteKingSquare());
    return b.IsSquareAttackedByBlack(int8_t(FileOf(square)), int8_t(RankOf(square)));
}

// Can White take the black piece on `square` at once?
bool CanWhiteTakeAtOnce(TChessboard& b, uint8_t square) {
    const uint8_t wk = b.WhiteKingSquare();
    const int d = KingDistance(wk, square);
    if (b.m_nWhiteChecker != kNoSquare && b.m_nWhiteChecker != square)
        return d == 1 && !IsAttackedByBlackKingLifted(b, square);
    if (d <= 1 && !IsAttackedByBlackKingLifted(b, square)) return true;
    uint8_t out[32];
    return b.FindUnpinnedWhiteAttackerExceptKing(int8_t(FileOf(square)), int8_t(RankOf(square)), out) != 0;
}

int MaterialOfOfficers(const uint8_t* c, bool white) {
    return white ? 3 * (c[PC_WB] + c[PC_WN]) + 5 * c[PC_WR] + 9 * c[PC_WQ]
                 : 3 * (c[PC_BB] + c[PC_BN]) + 5 * c[PC_BR] + 9 * c[PC_BQ];
}

// The code of a list sorted by ascending score.
uint8_t CodeOfList(const TChessMove* list, int n) {
    if (list[0].m_nScore == 0) return 1;
    if (list[n - 1].m_nScore == 2) return 2;
    return 255;
}

void SortByScore(TChessMove* list, int n) {
    SortMovesByScore(list, list + n);
}

} // namespace

// ---- Black pawns on the 2nd rank ----

bool TChessboard::CanBlackPawnAdvanceToPromotion() {
    if (m_aPieceCounts[PC_BP] == 0) return false;
    const bool whiteToMove = (m_shPliesLeft & 1) != 0;
    for (uint8_t p = 8; p < 16; ++p) {
        // exact code: a marked pawn's push is refused
        if (m_aSquares[p] != BP || m_aSquares[p - 8] != 0) continue;
        const int8_t file = int8_t(FileOf(p));
        if (!whiteToMove) {
            if (BlackPawnMoveFree(*this, p, uint8_t(p - 8))) return true;
            continue;
        }
        if (CanWhiteTakeAtOnce(*this, p)) continue;
        if (CanWhiteTakeOnPromotionSquare(file, p)) continue;
        bool m;
        {
            TLiftedSquare lift(*this, p);
            --m_aPieceCounts[PC_BP];
            m = IsSquareAttackedByBlack(file, 0) ? HasWhiteUntakeableGuardingMove(file)
                                                 : HasWhiteUntakeableMove(uint8_t(file));
            ++m_aPieceCounts[PC_BP];
        }
        if (!m) return true;
    }
    return false;
}

bool TChessboard::CanBlackPawnPromoteByCapture(uint8_t p) {
    if (m_nWhiteChecker == kNoSquare || p >= 16) return false;
    const int fp = FileOf(p);
    uint8_t t = kNoSquare;
    const uint8_t below = m_aSquares[p - 8];
    // Only a plain pawn (0x82) promotes by the push; a blocked-marked one only by a capture.
    if (!IsWhitePiece(below) && m_aSquares[p] == BP) {
        t = uint8_t(p - 8); // a black piece below is taken like an empty square
    } else if (fp > 0 && IsWhitePiece(m_aSquares[p - 9])) {
        t = uint8_t(p - 9);
    } else if (fp < 7 && IsWhitePiece(m_aSquares[p - 7])) {
        t = uint8_t(p - 7);
    } else {
        return false;
    }
    const uint8_t wk = WhiteKingSquare();
    if (AreAligned(t, wk)) return false;
    if (KingDistance(wk, p) == 1 && !IsSquareAttackedByBlack(int8_t(fp), int8_t(RankOf(p)))) return false;
    const uint8_t last = m_move.m_nTo;
    if (last != t && !AreAligned(last, t)) return false;
    if (KingDistance(last, t) <= 1) {
        TLiftedSquare lift(*this, p);
        if (!IsSquareAttackedByBlack(int8_t(FileOf(t)), int8_t(RankOf(t)))) return false;
    }
    if (KingDistance(wk, t) > 2) return true;
    // Here the king stands two squares from T off its lines (a knight's jump).
    TSquareList common;
    ListCommonNeighbourSquares(wk, t, common);
    for (uint8_t i = 0; i < common.m_nCount; ++i) {
        const uint8_t s = common.m_aSquares[i];
        if (!IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)))) return false;
    }
    return true;
}

// ---- The promotion on one file ----

bool TChessboard::IsPromotionMaterialConditionMet() {
    const uint8_t* c = m_aPieceCounts;
    const int whiteOfficers = c[PC_WB] + c[PC_WN] + c[PC_WR] + c[PC_WQ];
    const int blackOfficers = c[PC_BB] + c[PC_BN] + c[PC_BR] + c[PC_BQ];
    if (whiteOfficers == 1) return true;
    if (whiteOfficers == 2) {
        if (c[PC_WQ] + c[PC_WR] == 0) return true;
        if (blackOfficers + (c[PC_BQ] + c[PC_BR] >= 2 ? 1 : 0) >= 4) return true;
    }
    if (HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && blackOfficers > 0) {
        int low = 0;
        for (int s = 0; s < 24; ++s) low += IsBlackPawnKind(m_aSquares[s]);
        if (low >= 3) return true;
    }
    if (MaterialOfOfficers(c, false) < 11) return false;
    const int v = int(CountBlackFreeMaterial()) - c[PC_BP];
    if (v < 11 || v < MaterialOfOfficers(c, true) * 3 / 2) return false;
    uint8_t flights;
    {
        TLiftedSquare lift(*this, BlackKingSquare());
        flights = CountBlackKingFlightSquares();
    }
    return flights >= 3;
}

uint8_t TChessboard::AnalyseBlackPromotionOnFile(int8_t file, int mode) {
    const uint8_t w1 = SquareOf(file, 0), b2 = SquareOf(file, 1);
    if (IsWhitePiece(m_aSquares[w1]) && IsPromotionMaterialConditionMet()) {
        const uint8_t bk = BlackKingSquare();
        const bool takes = (KingDistance(bk, w1) == 1 && !IsSquareAttackedByWhite(file, 0)) ||
                           IsSquareAttackedByBlackExceptKing(file, 0);
        if (takes && (KingDistance(bk, b2) == 1 || IsSquareAttackedByBlackExceptKing(file, 1) ||
                      !IsSquareAttackedByWhite(file, 1))) {
            TChessMove others[kMaxMoves];
            if (GenerateWhiteMovesExceptPiece(file, 0, others) == 0) return 255;
        }
    }
    if (mode != 1 || !IsBlackPawnKind(m_aSquares[b2])) return 1;

    int8_t targets[3];
    int t = 0;
    // Only an unmarked pawn (0x82) advances; a blocked-marked one may still take.
    if (m_aSquares[b2] == BP && m_aSquares[w1] == 0 && BlackPawnMoveFree(*this, b2, w1)) targets[t++] = file;
    for (int side = -1; side <= 1; side += 2) {
        const int tf = file + side;
        if (tf < 0 || tf > 7) continue;
        const uint8_t target = SquareOf(tf, 0);
        if (IsWhitePiece(m_aSquares[target]) && BlackPawnMoveFree(*this, b2, target)) targets[t++] = int8_t(tf);
    }
    if (t == 0) return 1;

    TChessMove lists[3][kMaxMoves];
    int counts[3];
    for (int i = 0; i < t; ++i) {
        counts[i] = ListWhiteMovesStoppingBlackPawn(file, 1, targets[i], 0, lists[i]);
        if (counts[i] == 0) return 0;
        if (t == 1) return CodeOfList(lists[0], counts[0]);
    }
    // Several ways to promote: only a move that stops all of them counts.
    int kept = 0;
    for (int j = 0; j < counts[0]; ++j) {
        bool everywhere = true;
        for (int i = 1; i < t && everywhere; ++i)
            everywhere = std::any_of(lists[i], lists[i] + counts[i], [&](const TChessMove& m) { return IsSameMove(m, lists[0][j]); });
        if (everywhere) lists[0][kept++] = lists[0][j];
    }
    if (kept == 0) return 0;
    SortByScore(lists[0], kept);
    return CodeOfList(lists[0], kept);
}

uint8_t TChessboard::GenerateWhiteMovesExceptPiece(int8_t file, int8_t rank, TChessMove* moves) {
    const uint8_t except = SquareOf(file, rank);
    int count = 0;
    if (m_nWhiteChecker != kNoSquare) {
        const int n = GenerateWhiteCheckEvasions(moves);
        for (int i = 0; i < n; ++i)
            if (moves[i].m_nFrom != except) moves[count++] = moves[i];
        return uint8_t(count);
    }
    for (int s = 0; s < 64; ++s) {
        if (s == except || !IsWhitePiece(m_aSquares[s])) continue;
        if (count > kMaxMoves - kPieceRoom) {
            count = RemoveIllegalWhiteMoves(moves, uint8_t(count));
            if (count > kMaxMoves - kPieceRoom) return uint8_t(count);
        }
        count += GenerateWhitePieceMoves(uint8_t(s), moves + count);
    }
    return RemoveIllegalWhiteMoves(moves, uint8_t(count));
}

bool TChessboard::IsKingOrPawnNearFileBelowRank(int8_t file, int8_t ranks) const {
    for (int f = std::max(0, file - 1); f <= std::min(7, file + 1); ++f) {
        for (int r = 0; r < ranks && r < 8; ++r) {
            const uint8_t c = m_aSquares[SquareOf(f, r)];
            if (c == WK || c == WP || IsBlackPawnKind(c)) return true;
        }
    }
    return false;
}

// ---- White pawns on the 6th and 7th rank ----

bool TChessboard::CanWhitePawnAdvanceSafely(int8_t file, int8_t rank) {
    const uint8_t p = SquareOf(file, rank);
    auto blackOn = [&](int s) { return IsBlackPiece(m_aSquares[s]); };
    auto empty = [&](int s) { return m_aSquares[s] == 0; };
    auto safe = [&](int s) { return !CanBlackCaptureWithPieceRemoved(int8_t(FileOf(s)), int8_t(RankOf(s)), p); };
    auto free = [&](int s) { return WhitePawnMoveFree(*this, p, uint8_t(s)); };
    if (rank == 6) {
        if (empty(p + 8) && free(p + 8) && safe(p + 8)) return true;
        if (file > 0 && blackOn(p + 7) && free(p + 7) && safe(p + 7)) return true;
        if (file < 7 && blackOn(p + 9) && free(p + 9) && safe(p + 9)) return true;
        return false;
    }
    if (rank != 5) return false;
    if (empty(p + 8) && empty(p + 16) && free(p + 8) && safe(p + 8) && safe(p + 16)) return true;
    if (file > 0 && blackOn(p + 7) && free(p + 7) && empty(p + 15) && safe(p + 7) && safe(p + 15)) {
        // A white pawn beside on the 7th with the black king in front of it,
        // neither square covered: the left capture does not decide.
        bool blocked = false;
        if (file < 7 && m_aSquares[p + 9] == WP && BlackKingSquare() == p + 17) {
            bool covers;
            {
                TLiftedSquare lift(*this, p);
                covers = IsSquareAttackedByWhiteScanning(int8_t(file + 1), 6);
            }
            if (!covers) {
                TLiftedSquare lift(*this, uint8_t(p + 9));
                covers = IsSquareAttackedByWhiteScanning(file, 7);
            }
            blocked = !covers;
        }
        if (!blocked) return true;
    }
    if (file < 7 && blackOn(p + 9) && free(p + 9) && empty(p + 17) && safe(p + 9) && safe(p + 17)) return true;
    return false;
}

// ---- Free runs of black pawns ----

bool TChessboard::DidLastMoveHelpBlackPawnRun(uint8_t p) {
    if (!m_pParent) return false;
    const int f = FileOf(p), r = RankOf(p);
    for (int s = p - 8; s >= 0; s -= 8)
        if (m_aSquares[s] != 0) return false;
    bool takes = CanWhiteTakeAtOnce(*this, p);
    if (!takes && (m_nWhiteChecker == kNoSquare || m_nWhiteChecker == p) && r == 4 && m_move.m_nTo == p &&
        m_move.m_nFrom == p + 16) {
        for (int side = -1; side <= 1 && !takes; side += 2) {
            if (!IsOnBoard(f + side, r) || m_aSquares[SquareOf(f + side, r)] != WP) continue;
            takes = !DoesWhiteMoveExposeOwnKing(MakeMove(SquareOf(f + side, r), uint8_t(p + 8)));
        }
    }
    if (takes) {
        uint8_t out[32];
        const bool retakes = (KingDistance(BlackKingSquare(), p) <= 1 && !IsSquareAttackedByWhite(int8_t(f), int8_t(r))) ||
                             FindUnpinnedBlackAttackerExceptKing(int8_t(f), int8_t(r), out) != 0;
        if (!retakes) return false;
    }
    // The parent is only lifted from for single tests and comes back as it was.
    TChessboard& parent = const_cast<TChessboard&>(*m_pParent);
    bool helped = false;
    for (int s = p - 8; s >= 0; s -= 8) {
        const int8_t sf = int8_t(FileOf(s)), sr = int8_t(RankOf(s));
        const bool now = CanWhiteTakeArrivingBlackPiece(sf, sr, p);
        if (!now && parent.CanWhiteTakeArrivingBlackPiece(sf, sr, p)) helped = true;
        if (now && !parent.CanBlackCaptureWithPieceRemoved(sf, sr, p) &&
            CanBlackCaptureWithPieceRemoved(sf, sr, p))
            helped = true;
    }
    return helped;
}

bool TChessboard::HasListedBlackPawnFreeRun(const TSquareList& list) {
    for (int i = 0; i < list.m_nCount && i < 23; ++i) {
        const uint8_t s = list.m_aSquares[i];
        if (s < 64 && IsBlackPawnKind(m_aSquares[s]) && DidLastMoveHelpBlackPawnRun(s)) return true;
    }
    return false;
}
