// Static capture tests asked after a black reply: who can take what, and
// what White gains. Nothing is played; lifted pieces are always put back.
#include <algorithm>
#include <bit>
#include <cstring>

#include "board/attack_tables.h"
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/won_target_rule.h"
#include "heuristics/special_heuristics.h"

namespace {

// Weights of the threat balance by kind (king 5, pawn 1, bishop 2, rook 3,
// queen 4, knight 2).
uint8_t ThreatWeight(uint8_t code) {
    switch (code & 0x1F) {
    case PK_KING: return 5;
    case PK_PAWN: return 1;
    case PK_BISHOP: return 2;
    case PK_ROOK: return 3;
    case PK_QUEEN: return 4;
    case PK_KNIGHT: return 2;
    default: return 0;
    }
}

uint8_t ValueOf(uint8_t code) { return g_aPieceValue[code & 0x1F]; }

// White's attackers of a square, rooks only while the sweeping rook is set.
uint8_t ListWhiteCapturers(const TChessboard& b, uint8_t square, uint8_t* list) {
    uint8_t n = b.ListWhiteAttackersWithXRays(int8_t(FileOf(square)), int8_t(RankOf(square)), list);
    if (b.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK)) TChessboard::KeepWhiteRookEntries(b.m_aSquares, list, n);
    return n;
}

// The first direct entry of lowest value other than `excluded`; 255 none.
uint8_t FirstCheapest(const TChessboard& b, uint8_t count, const uint8_t* list, uint8_t excluded = kNoSquare) {
    uint8_t best = kNoSquare, bestValue = 99;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t s = list[i];
        if (s >= 64 || s == excluded) continue;
        const uint8_t v = ValueOf(b.m_aSquares[s]);
        if (v < bestValue) {
            bestValue = v;
            best = s;
        }
    }
    return best;
}

bool HasBlackDefender(const TChessboard& b, uint8_t square) {
    uint8_t out[32];
    return b.FindUnpinnedBlackAttackerExceptKing(int8_t(FileOf(square)), int8_t(RankOf(square)), out) != 0;
}

// White's legal capturers of `target` (file, rank): unpinned pieces, the king
// when the square is safe for it, and en passant of a pawn that just stepped
// two squares. With a check from elsewhere only the king.
uint8_t ListLegalWhiteCapturers(TChessboard& b, uint8_t target, uint8_t* out) {
    const int8_t f = int8_t(FileOf(target)), r = int8_t(RankOf(target));
    const uint8_t wk = b.WhiteKingSquare();
    const bool kingTakes = KingDistance(wk, target) == 1 && !b.IsSquareAttackedByBlackWithSquareEmptied(f, r, wk);
    if (b.m_nWhiteChecker != kNoSquare && b.m_nWhiteChecker != target) {
        if (!kingTakes) return 0;
        out[0] = wk;
        return 1;
    }
    uint8_t n = b.ListUnpinnedWhiteAttackersExceptKing(f, r, out);
    uint8_t k = 0;
    for (uint8_t i = 0; i < n; ++i)
        if (out[i] < 64) out[k++] = out[i];
    if (kingTakes) out[k++] = wk;
    if (IsBlackPawnKind(b.m_aSquares[target]) && r == 4 && (b.m_shPliesLeft & 1) != 0 &&
        b.m_pParent && b.m_move.m_nTo == target && b.m_move.m_nFrom == target + 16) {
        for (int side = -1; side <= 1; side += 2) {
            if (!IsOnBoard(f + side, 4) || b.m_aSquares[SquareOf(f + side, 4)] != WP) continue;
            TChessMove ep{SquareOf(f + side, 4), uint8_t(target + 8), 0, 0};
            if (!b.DoesWhiteMoveExposeOwnKing(ep)) out[k++] = ep.m_nFrom;
        }
    }
    return k;
}

// Twin of the safe line-piece captures; `bit` 0x04 for bishop or queen, 0x08
// for rook or queen.
bool CanWhiteLinePieceCaptureSafely(TChessboard& b, int8_t file, int8_t rank, uint8_t bit) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_WQ] + (bit == 0x04 ? c[PC_WB] : c[PC_WR]) == 0) return false;
    const uint8_t target = SquareOf(file, rank);
    uint8_t capturers[40];
    const uint8_t n = ListLegalWhiteCapturers(b, target, capturers);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t code = b.m_aSquares[capturers[i]];
        if ((code & 0x1F) == PK_KING || (code & bit) == 0) continue;
        if (!b.CanBlackCaptureWithPieceRemoved(file, rank, capturers[i])) return true;
    }
    return false;
}

} // namespace

bool IsBlackPieceWonByWhite(TChessboard& b, uint8_t w) {
    const uint8_t target = b.m_aSquares[w];
    // En passant arrives on an empty square; the king is never won.
    if (!IsBlackPiece(target) || target == BK) return false;
    uint8_t list[32];
    const uint8_t k = ListWhiteCapturers(b, w, list);
    const uint8_t a = FirstCheapest(b, k, list);
    if (a == kNoSquare) return false;
    if (ValueOf(target) > ValueOf(b.m_aSquares[a])) return true;
    bool defended;
    if (k == 1) {
        uint8_t out[32];
        defended =
            b.FindUnpinnedBlackAttackerExceptKingWithSquareEmptied(int8_t(FileOf(w)), int8_t(RankOf(w)), out, a) != 0;
    } else {
        defended = HasBlackDefender(b, w);
    }
    return !defended && (k != 1 || KingDistance(b.BlackKingSquare(), w) >= 2);
}

template <int Form>
uint8_t TChessboard::ListLegalWhiteCapturers(int8_t file, int8_t rank, uint8_t* out) {
    static_assert(Form == 1 || Form == 2);
    return ::ListLegalWhiteCapturers(*this, SquareOf(file, rank), out);
}
template uint8_t TChessboard::ListLegalWhiteCapturers<1>(int8_t, int8_t, uint8_t*);
template uint8_t TChessboard::ListLegalWhiteCapturers<2>(int8_t, int8_t, uint8_t*);

namespace {

// Black takes on the square at once. The threat stages ask for an
// en-passant capturer by its exact code 0x82; the others by kind.
template <bool PawnByKind>
bool CanBlackCaptureOn(TChessboard& b, int8_t file, int8_t rank) {
    const uint8_t t = SquareOf(file, rank);
    const uint8_t bk = b.BlackKingSquare();
    if (b.m_nBlackChecker != kNoSquare && b.m_nBlackChecker != t) {
        if (KingDistance(bk, t) != 1) return false;
        const uint8_t saved = b.m_aSquares[bk];
        b.m_aSquares[bk] = 0;
        const bool covered = b.IsSquareAttackedByWhiteScanning(file, rank);
        b.m_aSquares[bk] = saved;
        return !covered;
    }
    if (KingDistance(bk, t) == 1 && !b.IsSquareAttackedByWhite(file, rank)) return true;
    if (HasBlackDefender(b, t)) return true;
    // En passant of a white pawn that has just stepped two squares.
    if (b.m_aSquares[t] == WP && rank == 3 && b.m_move.m_nTo == t && b.m_move.m_nTo - b.m_move.m_nFrom == 16 &&
        (b.m_shPliesLeft & 1) == 0) {
        for (int side = -1; side <= 1; side += 2) {
            if (!IsOnBoard(file + side, 3)) continue;
            const uint8_t pawn = b.m_aSquares[SquareOf(file + side, 3)];
            if (PawnByKind ? !IsBlackPawnKind(pawn) : pawn != BP) continue;
            TChessMove ep{SquareOf(file + side, 3), SquareOf(file, 2), 0, 0};
            if (!b.DoesBlackMoveExposeOwnKing(ep)) return true;
        }
    }
    return false;
}

} // namespace

bool TChessboard::CanBlackCaptureOnSquare(int8_t file, int8_t rank) { return CanBlackCaptureOn<true>(*this, file, rank); }

namespace threat_stages {
bool CanBlackCaptureOnSquare(TChessboard& board, int8_t file, int8_t rank) {
    return CanBlackCaptureOn<false>(board, file, rank);
}
} // namespace threat_stages

bool TChessboard::CanBlackCaptureWithPieceRemoved(int8_t file, int8_t rank, uint8_t square) {
    // Put back by copy: lifting and putting a piece back can reorder the
    // stored piece squares (two rooks), and the position must stay as found.
    const TChessboard saved = *this;
    LiftPiece(square);
    const bool takes = CanBlackCaptureOnSquare(file, rank);
    *this = saved;
    return takes;
}

bool TChessboard::IsLoneWhiteHeavyPieceEnPrise() {
    if (m_aPieceCounts[PC_WQ] + m_aPieceCounts[PC_WR] != 1) return false;
    const uint8_t code = m_aPieceCounts[PC_WQ] == 1 ? WQ : WR;
    uint8_t square = kNoSquare;
    if (m_bPieceSquaresValid) {
        const uint8_t s = m_aWhitePieceSquares[code == WQ ? WPS_QUEEN : WPS_ROOK1];
        // The queen slot holds one queen only: once one of two is taken it
        // may name an empty square, so a wrong entry falls back to the scan.
        if (s < 64 && m_aSquares[s] == code) square = s;
    }
    for (uint8_t s = 0; s < 64 && square == kNoSquare; ++s)
        if (m_aSquares[s] == code) square = s;
    return square != kNoSquare && CanBlackCaptureOnSquare(int8_t(FileOf(square)), int8_t(RankOf(square)));
}

uint8_t TChessboard::FindCheapestWhiteCapturer(int8_t file, int8_t rank, uint8_t excluded) {
    const uint8_t t = SquareOf(file, rank);
    uint8_t list[32];
    const uint8_t n = ListWhiteCapturers(*this, t, list);
    if (n == 0) return kNoSquare;
    const uint8_t a = FirstCheapest(*this, n, list, excluded);
    if (a == kNoSquare) return kNoSquare;
    if (ValueOf(m_aSquares[a]) < ValueOf(m_aSquares[t])) return a;
    if (HasBlackDefender(*this, t)) return kNoSquare;
    if (n > 1) return a;
    return KingDistance(BlackKingSquare(), t) >= 2 ? a : kNoSquare;
}

uint8_t TChessboard::FindWhitePieceMaterialThreat(uint8_t square) {
    const uint8_t code = m_aSquares[square];
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    TChessMove moves[kMaxMoves];
    uint8_t n = 0;
    switch (code) {
    case WK: n = GenerateWhiteKingCaptures(f, r, moves); break;
    case WP: n = GenerateWhitePawnCaptures(f, r, moves); break;
    case WB: n = GenerateWhiteBishopCaptures(square, moves); break;
    case WR: n = GenerateWhiteRookCaptures(square, moves); break;
    case WQ:
        n = GenerateWhiteRookCaptures(square, moves);
        n = uint8_t(n + GenerateWhiteBishopCaptures(square, moves + n));
        break;
    case WN: n = GenerateWhiteKnightCaptures(f, r, moves); break;
    default: return kNoSquare;
    }
    uint8_t won = kNoSquare, wonValue = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t w = moves[i].m_nTo;
        const uint8_t target = m_aSquares[w];
        // The most valuable won target; among equals the first generated.
        if (IsBlackPieceWonByWhite(*this, w) && (won == kNoSquare || ValueOf(target) > wonValue)) {
            won = w;
            wonValue = ValueOf(target);
        }
    }
    return won;
}

bool TChessboard::CanWhiteBishopOrQueenCaptureSafely(int8_t file, int8_t rank) {
    return CanWhiteLinePieceCaptureSafely(*this, file, rank, 0x04);
}

bool TChessboard::CanWhiteRookOrQueenCaptureSafely(int8_t file, int8_t rank) {
    return CanWhiteLinePieceCaptureSafely(*this, file, rank, 0x08);
}

bool TChessboard::CanWhiteBishopOrQueenTakeSafely(int8_t file, int8_t rank) {
    return CanWhiteBishopOrQueenCaptureSafely(file, rank);
}

bool TChessboard::CanWhiteRookOrQueenTakeSafely(int8_t file, int8_t rank) {
    return CanWhiteRookOrQueenCaptureSafely(file, rank);
}

bool TChessboard::CanWhiteTakeOfficerNextToBlackKing() {
    const uint8_t wk = WhiteKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if (!IsOnBoard(f, r)) continue;
            const uint8_t s = SquareOf(f, r);
            if (m_aSquares[s] < BB) continue; // exact code: 0x84 or higher
            const bool kingTakes =
                KingDistance(wk, s) == 1 && !IsSquareAttackedByBlackWithSquareEmptied(int8_t(f), int8_t(r), wk);
            bool takes;
            if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != s) {
                takes = kingTakes;
            } else {
                uint8_t out[32];
                takes = kingTakes || FindUnpinnedWhiteAttackerExceptKing(int8_t(f), int8_t(r), out) != 0;
            }
            if (!takes || HasBlackDefender(*this, s)) continue;
            uint8_t list[32];
            if (ListWhiteAttackersWithXRays(int8_t(f), int8_t(r), list) == 1) return true;
        }
    return false;
}

uint8_t TChessboard::FindWhiteSliderUnmaskedByLastMove() {
    if (m_nWhiteChecker != kNoSquare) return kNoSquare;
    const uint8_t a = m_move.m_nFrom;
    const int af = FileOf(a), ar = RankOf(a);
    const uint8_t wk = WhiteKingSquare();
    // The white line piece on s, first from the vacated square by the step
    // (df, dr), against the first man the other way (t): the black piece it wins, or 255.
    const auto wins = [&](uint8_t s, int df, int dr, uint8_t t) -> uint8_t {
        const uint8_t slider = m_aSquares[s];
        if ((slider & 0x4C) < 0x44 || !IsWhitePiece(slider)) return kNoSquare;
        if ((slider & ((df != 0 && dr != 0) ? 0x04 : 0x08)) == 0) return kNoSquare;
        // A pinned slider cannot take along the opened line, unless that
        // line is its own line to the king.
        if (s != wk && AreAligned(s, wk) && LineStep(s, wk) != LineStep(s, a) &&
            LineStep(s, wk) != -LineStep(s, a) &&
            IsPinLineToWhiteKing(int8_t(FileOf(s)), int8_t(RankOf(s))))
            return kNoSquare;
        if (t == kNoSquare || m_aSquares[t] < BB) return kNoSquare; // exact code: 0x84 and above
        if (ValueOf(slider) < ValueOf(m_aSquares[t]) ||
            !CanBlackCaptureWithPieceRemoved(int8_t(FileOf(t)), int8_t(RankOf(t)), s))
            return t;
        return kNoSquare;
    };
#if defined(__SSE2__)
    if (a < 64) {
        // Read as square sets, a quick refusal when no white line piece is
        // first on one of the vacated square's lines (after most replies);
        // otherwise the directions are judged in their order below, so that
        // the first line that wins decides.
        using namespace attack_tables;
        __m128i q[4];
        LoadSquares(m_aSquares, q);
        uint64_t pieces =
            (MaskedSet(q, WB) & kLineSets.diagonal[a]) | (MaskedSet(q, WR) & kLineSets.straight[a]);
        const uint64_t occupied = ~EqualMask(q, _mm_setzero_si128());
        bool any = false;
        for (; pieces && !any; pieces &= pieces - 1)
            any = (kLines.between[a][std::countr_zero(pieces)] & occupied) == 0;
        if (!any) return kNoSquare;
    }
#endif
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            const uint8_t s = FirstOccupiedSquare(m_aSquares, af, ar, df, dr);
            if (s == kNoSquare) continue;
            const uint8_t won = wins(s, df, dr, FirstOccupiedSquare(m_aSquares, af, ar, -df, -dr));
            if (won != kNoSquare) return won;
        }
    return kNoSquare;
}

uint8_t TChessboard::CollectLinesOpenedByLastMove(uint8_t* targets, uint8_t* attackers) {
    uint8_t n = ListWhiteCapturesThroughSquare(m_move.m_nFrom, targets, attackers);
    const uint8_t to = m_move.m_nTo;
    if (IsBlackPawnKind(m_aSquares[to]) && FileOf(to) != FileOf(m_move.m_nFrom) && m_pParent &&
        m_pParent->m_aSquares[to] == 0 && to + 8 < 64)
        n = uint8_t(n +
                    ListWhiteCapturesThroughSquare(uint8_t(to + 8), targets + n, attackers + n));
    return n;
}

int8_t TChessboard::EvaluateCaptureThreats(uint8_t count, const uint8_t* squares, const uint8_t* flags, uint8_t extra) {
    uint8_t won = 0, defended = 0;
    const uint8_t* c = m_aPieceCounts;
    const bool noHeavy = c[PC_WQ] + c[PC_WR] + c[PC_BQ] + c[PC_BR] + extra == 0;
    const uint8_t wk = WhiteKingSquare();
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t s = squares[i];
        if (s == m_move.m_nFrom || m_aSquares[s] == 0) continue;
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        uint8_t w = ThreatWeight(m_aSquares[s]);
        if (w == 2 && noHeavy) w = 3;
        if (m_nWhiteChecker == kNoSquare) {
            if (flags[i] == 0) {
                if (IsSquareAttackedByBlack(f, r)) defended = std::max(defended, w);
                else won = std::max(won, w);
            } else if (CanWhitePawnCaptureOnSquare(f, r)) {
                won = std::max(won, w);
            } else if (m_aSquares[s] == BQ) {
                uint8_t list[32];
                const uint8_t k = ListWhiteAttackersWithXRays(f, r, list);
                for (uint8_t j = 0; j < k; ++j)
                    if (list[j] < 64 && ValueOf(m_aSquares[list[j]]) < 6) {
                        won = std::max<uint8_t>(won, 5);
                        break;
                    }
            }
        } else if (KingDistance(wk, s) == 1) {
            const uint8_t saved = m_aSquares[wk];
            m_aSquares[wk] = 0;
            uint8_t out[32];
            const bool guarded = FindBlackAttacker(f, r, out) != 0;
            m_aSquares[wk] = saved;
            if (!guarded) won = std::max(won, w);
        }
    }
    if (won == 0) return int8_t(-int(defended));
    if (defended > won) return int8_t(int(won) - int(defended));
    return int8_t(won);
}
