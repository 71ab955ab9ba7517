// Mate by checks: White, to move, mates at once with a check, or with a check
// that Black cannot answer by taking the checker and after which every reply
// allows a mate in one. Only checking moves are tried, produced one by one
// from the geometry between each white piece and the black king.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/queen_check_tables.h"
#include "board/trial_moves.h"
#include "heuristics/mate_by_checks.h"
#include "search/search_context.h"

namespace {

inline int8_t F(int s) { return int8_t(FileOf(s)); }
inline int8_t R(int s) { return int8_t(RankOf(s)); }

inline bool OnDiagonalOf(int f, int r, int kf, int kr) { return std::abs(f - kf) == std::abs(r - kr); }
inline bool OnLineOf(int f, int r, int kf, int kr) { return f == kf || r == kr || OnDiagonalOf(f, r, kf, kr); }

// Hands White's checking candidates to the per-move test in a fixed order:
// pieces from a1 to h8, each with its direct checks, then the checks it
// discovers. Stops at the first candidate the test accepts.
using mate_by_checks::TCheckShape;

template <class TTest>
class TCheckCandidates {
public:
    TCheckCandidates(TChessboard& b, TTest test, bool pawnsOnly)
        : m_b(b), m_sq(b.m_aSquares), m_kf(b.m_nBlackKingFile), m_kr(b.m_nBlackKingRank),
          m_king(b.BlackKingSquare()), m_test(test), m_bPawnsOnly(pawnsOnly) {}

    bool Run() {
        for (int s = 0; s < 64; ++s) {
            const uint8_t code = m_sq[s];
            if (code != WK && code != WP && code != WB && code != WR && code != WQ && code != WN) continue;
            if ((!m_bPawnsOnly || code == WP) && DirectChecks(s, code)) return true;
            if (DiscoveredChecks(s, code)) return true;
        }
        return false;
    }

private:
    TChessboard& m_b;
    const uint8_t* m_sq;
    int m_kf, m_kr;
    int m_king;
    TTest m_test;
    bool m_bPawnsOnly;

    bool Test(int from, int to, uint8_t promotion = 0, TCheckShape shape = TCheckShape::Direct) {
        return m_test(m_b, TChessMove{uint8_t(from), uint8_t(to), promotion, 0}, shape);
    }

    // A piece pinned against the white king may not leave its pin line.
    bool Try(int from, int to, uint8_t promotion = 0, TCheckShape shape = TCheckShape::Direct) {
        if (m_b.DoesWhiteMoveBreakPin(uint8_t(from), uint8_t(to))) return false;
        return Test(from, to, promotion, shape);
    }

    bool DirectChecks(int s, uint8_t code) {
        switch (code) {
        case WP: return PawnChecks(s);
        case WN: return KnightChecks(s);
        case WB: return BishopChecks(s);
        case WR: return RookChecks(s);
        case WQ: return QueenChecks(s);
        default: return CastlingChecks(s);
        }
    }

    // The black pawn that has just made its double step onto a square beside
    // the white pawn on s; 255 when there is none.
    int JustDoubledBeside(int s) const {
        if (RankOf(s) != 4 || !m_b.m_pParent) return kNoSquare;
        const TChessMove& last = m_b.m_move;
        if (last.m_nFrom != last.m_nTo + 16 || !IsBlackPawnKind(m_sq[last.m_nTo])) return kNoSquare;
        if (RankOf(last.m_nTo) != 4 || std::abs(FileOf(last.m_nTo) - FileOf(s)) != 1) return kNoSquare;
        return last.m_nTo;
    }

    bool PawnChecks(int s) {
        const int f = FileOf(s), r = RankOf(s);
        const int jd = JustDoubledBeside(s);
        // En passant that may open a line through the taken pawn's square.
        if (jd != kNoSquare && (RankOf(jd) == m_kr || OnDiagonalOf(FileOf(jd), RankOf(jd), m_kf, m_kr)) &&
            Try(s, jd + 8))
            return true;
        const int dr = m_kr - r, df = m_kf - f;
        if (dr == 2) {
            if (std::abs(df) == 1 && m_sq[s + 8] == 0) return Try(s, s + 8);
            if (df == 0) {
                if (f > 0 && IsBlackPiece(m_sq[s + 7]) && Try(s, s + 7)) return true;
                if (f < 7 && IsBlackPiece(m_sq[s + 9]) && Try(s, s + 9)) return true;
            }
            if (std::abs(df) == 2 && IsBlackPiece(m_sq[SquareOf((f + m_kf) / 2, r + 1)]) &&
                Try(s, SquareOf((f + m_kf) / 2, r + 1)))
                return true;
            if (jd != kNoSquare) {
                if (FileOf(jd) == f + 1 && (m_kf == f || m_kf == f + 2) &&
                    Try(s, SquareOf(f + 1, 5), 0, TCheckShape::PawnEnPassant))
                    return true;
                if (FileOf(jd) == f - 1 && (m_kf == f || m_kf == f - 2) &&
                    Try(s, SquareOf(f - 1, 5), 0, TCheckShape::PawnEnPassant))
                    return true;
            }
            return false;
        }
        if (dr == 3 && r == 1) {
            return std::abs(df) == 1 && m_sq[s + 8] == 0 && m_sq[s + 16] == 0 && Try(s, s + 16);
        }
        if (r != 6) return false;
        if (m_sq[s + 8] == 0 && PromotionChecks(s, s + 8)) return true;
        if (f > 0 && IsBlackPiece(m_sq[s + 7]) && PromotionChecks(s, s + 7)) return true;
        if (f < 7 && IsBlackPiece(m_sq[s + 9]) && PromotionChecks(s, s + 9)) return true;
        return false;
    }

    // The promoted pieces that check from t, queen first; the pawn's square
    // counts as empty.
    bool PromotionChecks(int s, int t) {
        const int tf = FileOf(t), tr = RankOf(t);
        const bool straight = (m_kr == tr || m_kf == tf) && IsBetweenEmptyExcept(m_sq, t, m_king, s);
        const bool diagonal = OnDiagonalOf(tf, tr, m_kf, m_kr) && IsBetweenEmptyExcept(m_sq, t, m_king, s);
        const int jf = std::abs(tf - m_kf), jr = std::abs(tr - m_kr);
        const bool jump = jf * jr == 2;
        constexpr TCheckShape kShape = TCheckShape::Promotion;
        if ((straight || diagonal) && Try(s, t, PK_QUEEN, kShape)) return true;
        if (straight && Try(s, t, PK_ROOK, kShape)) return true;
        if (diagonal && Try(s, t, PK_BISHOP, kShape)) return true;
        return jump && Try(s, t, PK_KNIGHT, kShape);
    }

    bool KnightTo(int s, int f, int r) {
        if (!IsOnBoard(f, r) || IsWhitePiece(m_sq[SquareOf(f, r)])) return false;
        return Try(s, SquareOf(f, r));
    }

    bool KnightChecks(int s) {
        const int f = FileOf(s), r = RankOf(s);
        const int ax = std::abs(m_kf - f), ay = std::abs(m_kr - r);
        const int sf = Sign(m_kf - f), sr = Sign(m_kr - r);
        switch (ax * 8 + ay) {
        case 3 * 8 + 3: return KnightTo(s, f + sf, r + 2 * sr) || KnightTo(s, f + 2 * sf, r + sr);
        case 2 * 8 + 4: return KnightTo(s, f + sf, r + 2 * sr);
        case 4 * 8 + 2: return KnightTo(s, f + 2 * sf, r + sr);
        case 0 * 8 + 4: return KnightTo(s, f + 1, r + 2 * sr) || KnightTo(s, f - 1, r + 2 * sr);
        case 4 * 8 + 0: return KnightTo(s, f + 2 * sf, r + 1) || KnightTo(s, f + 2 * sf, r - 1);
        case 1 * 8 + 3: return KnightTo(s, f + 2 * sf, r + sr) || KnightTo(s, f - sf, r + 2 * sr);
        case 3 * 8 + 1: return KnightTo(s, f + 2 * sf, r - sr) || KnightTo(s, f + sf, r + 2 * sr);
        case 0 * 8 + 2: return KnightTo(s, f + 2, r + sr) || KnightTo(s, f - 2, r + sr);
        case 2 * 8 + 0: return KnightTo(s, f + sf, r + 2) || KnightTo(s, f + sf, r - 2);
        case 1 * 8 + 1: return KnightTo(s, f + 2 * sf, r - sr) || KnightTo(s, f - sf, r + 2 * sr);
        default: return false;
        }
    }

    // A slider on a line of the black king with a black piece in front:
    // taking that piece checks when nothing else stands between.
    bool LineCapture(int s) {
        const uint8_t hit = FirstOccupiedSquare(m_sq, FileOf(s), RankOf(s), Sign(m_kf - FileOf(s)),
                                                Sign(m_kr - RankOf(s)));
        if (hit == kNoSquare || hit == m_king || !IsBlackPiece(m_sq[hit])) return false;
        return IsBetweenEmpty(m_sq, hit, m_king) && Try(s, hit);
    }

    bool BishopChecks(int s) {
        const int f = FileOf(s), r = RankOf(s);
        if ((f + r + m_kf + m_kr) & 1) return false;
        if (OnDiagonalOf(f, r, m_kf, m_kr)) return LineCapture(s);
        const bool byFile = std::abs(m_kf - f) > std::abs(m_kr - r);
        for (int side = -1; side <= 1; side += 2) {
            const int fs = byFile ? Sign(m_kf - f) : side;
            const int rs = byFile ? side : Sign(m_kr - r);
            for (int x = f + fs, y = r + rs; IsOnBoard(x, y); x += fs, y += rs) {
                const int t = SquareOf(x, y);
                const bool seesKing = OnDiagonalOf(x, y, m_kf, m_kr);
                if (m_sq[t] == 0 && !seesKing) continue;
                if (seesKing && !IsWhitePiece(m_sq[t]) && IsBetweenEmpty(m_sq, t, m_king) && Try(s, t)) return true;
                break;
            }
        }
        return false;
    }

    bool RookChecks(int s) {
        const int f = FileOf(s), r = RankOf(s);
        if (f == m_kf || r == m_kr) return LineCapture(s);
        const int targets[2] = {SquareOf(f, m_kr), SquareOf(m_kf, r)};
        for (int t : targets) {
            if (IsWhitePiece(m_sq[t]) || !IsBetweenEmpty(m_sq, s, t) || !IsBetweenEmpty(m_sq, t, m_king)) continue;
            if (Try(s, t)) return true;
        }
        return false;
    }

    // The squares of the queen's rays that see the king come from the
    // queen-check table, ray by ray.
    bool QueenChecks(int s) {
        const uint16_t word = g_aQueenCheckSquareIndex[m_king * 64 + s];
        if (word == kQueenCheckNoList) return false;
        if (word & kQueenCheckAligned) {
            // Exactly one piece between, a black one: take it.
            const uint8_t hit = FirstOccupiedSquare(m_sq, FileOf(s), RankOf(s), Sign(m_kf - FileOf(s)),
                                                    Sign(m_kr - RankOf(s)));
            if (hit != m_king && IsBlackPiece(m_sq[hit]) && IsBetweenEmpty(m_sq, hit, m_king) && Try(s, hit))
                return true;
        }
        const uint8_t* list = g_aQueenCheckSquareLists + (word & kQueenCheckOffsetMask);
        int origin = s;
        bool open = false;
        for (int i = 1; i <= list[0]; ++i) {
            const int q = list[i] & 63;
            if (list[i] & kQueenCheckRayStart) {
                origin = s;
                open = true;
            }
            if (!open) continue;
            if (IsWhitePiece(m_sq[q]) || !IsBetweenEmpty(m_sq, origin, q)) {
                open = false;
                continue;
            }
            if (IsBetweenEmpty(m_sq, q, m_king) && Try(s, q)) return true;
            if (m_sq[q] != 0) open = false; // a capture ends the ray
            origin = q;
        }
        return false;
    }

    // Castling whose rook checks along the f- or d-file.
    bool CastlingChecks(int s) {
        if (s != SquareOf(4, 0)) return false;
        if (m_sq[7] == WR && m_sq[5] == 0 && m_sq[6] == 0 && m_kf == 5 && IsBetweenEmpty(m_sq, 5, m_king) &&
            m_b.IsSquareUntouchedSinceRoot(4) && m_b.IsSquareUntouchedSinceRoot(7) &&
            !m_b.IsSquareAttackedByBlack(6, 0) && !m_b.IsSquareAttackedByBlack(5, 0) &&
            Test(4, 6, 0, TCheckShape::Castling))
            return true;
        return m_sq[0] == WR && m_sq[1] == 0 && m_sq[2] == 0 && m_sq[3] == 0 && m_kf == 3 &&
               IsBetweenEmpty(m_sq, 3, m_king) && m_b.IsSquareUntouchedSinceRoot(4) &&
               m_b.IsSquareUntouchedSinceRoot(0) && !m_b.IsSquareAttackedByBlack(3, 0) &&
               !m_b.IsSquareAttackedByBlack(2, 0) && Test(4, 2, 0, TCheckShape::Castling);
    }

    // The piece on s stands between the black king and a white line piece:
    // each of its moves is offered (those staying on the line fail the test).
    bool DiscoveredChecks(int s, uint8_t code) {
        const int f = FileOf(s), r = RankOf(s);
        const bool straight = f == m_kf || r == m_kr;
        if (!straight && !OnDiagonalOf(f, r, m_kf, m_kr)) return false;
        const uint8_t mask = straight ? 0x48 : 0x44;
        if ((code & mask) == mask) return false;
        const uint8_t* c = m_b.m_aPieceCounts;
        if (c[PC_WQ] == 0 && c[straight ? PC_WR : PC_WB] == 0) return false;
        if (!IsBetweenEmpty(m_sq, s, m_king)) return false;
        // A piece on the board's edge has no line piece behind it, unless it
        // shares that edge line with a black king standing on the edge.
        const bool edgeFile = f == 0 || f == 7, edgeRank = r == 0 || r == 7;
        if (edgeFile || edgeRank) {
            const bool kingOnEdge = (m_b.m_shStateFlags & STF_EDGE_DISTANCE) == 0;
            const bool sharesEdge = (edgeFile && f == m_kf) || (edgeRank && r == m_kr);
            if (!kingOnEdge || !sharesEdge) return false;
        }
        const uint8_t behind = FirstOccupiedSquare(m_sq, f, r, -Sign(m_kf - f), -Sign(m_kr - r));
        if (behind == kNoSquare || (m_sq[behind] & mask) != mask || IsBlackPiece(m_sq[behind])) return false;
        TChessMove moves[trial_moves::kPieceRoom];
        uint8_t n = 0;
        switch (code) {
        case WK: n = m_b.GenerateWhiteKingMoves(F(s), R(s), moves); break;
        case WP: n = m_b.GenerateWhitePawnMovesOffLineToBlackKing(F(s), R(s), moves); break;
        case WB: n = m_b.GenerateWhiteBishopMoves(uint8_t(s), moves); break;
        case WR: n = m_b.GenerateWhiteRookMoves(uint8_t(s), moves); break;
        case WN: n = m_b.GenerateWhiteKnightMoves(F(s), R(s), moves); break;
        default: return false;
        }
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t promotion = moves[i].PromotionKind();
            constexpr TCheckShape kShape = TCheckShape::Discovered;
            if (code == WK ? Test(moves[i].m_nFrom, moves[i].m_nTo, 0, kShape)
                           : Try(moves[i].m_nFrom, moves[i].m_nTo, promotion, kShape))
                return true;
        }
        return false;
    }
};

} // namespace

namespace mate_by_checks {

// Positions where a lone rook, bishop or knight with pawns cannot mate by
// checks, judged by the free cells around the black king.
TPreFilter PreFilter(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_WQ] != 0 || (b.m_shSearchFlags & SF_NO_REJECTION_STAGE) || !b.m_bPieceSquaresValid)
        return TPreFilter::All;
    if (c[PC_WR] + c[PC_WB] + c[PC_WN] > 1) return TPreFilter::All;
    if (IsEdgeCoordinate(b.m_nBlackKingFile) || IsEdgeCoordinate(b.m_nBlackKingRank)) return TPreFilter::All;
    for (int s = SquareOf(0, 6); s <= SquareOf(7, 6); ++s)
        if (b.m_aSquares[s] == WP) return TPreFilter::All;
    uint8_t diagonalPair = 0, rankTriple = 0;
    const int n = b.AnalyseBlackKingNeighbourhood(diagonalPair, rankTriple);
    if (c[PC_WR]) return n >= 3 ? TPreFilter::Reject : TPreFilter::All;
    if (c[PC_WB]) {
        if (n >= 3) return TPreFilter::Reject;
        return n == 2 && !diagonalPair ? TPreFilter::PawnsOnly : TPreFilter::All;
    }
    if (c[PC_WN]) {
        if (n >= 4) return TPreFilter::Reject;
        if (n == 3) return rankTriple ? TPreFilter::PawnsOnly : TPreFilter::Reject;
        return TPreFilter::All;
    }
    return n >= 1 ? TPreFilter::Reject : TPreFilter::All;
}

} // namespace mate_by_checks

using mate_by_checks::TPreFilter;
using mate_by_checks::PreFilter;

namespace {

bool HasChildSlot(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 && b.m_shPliesLeft < kBoardStackSize;
}

} // namespace

bool TChessboard::IsSquareDefendedByBlack(int8_t file, int8_t rank) const {
    if (KingDistance(BlackKingSquare(), SquareOf(file, rank)) == 1 && !IsSquareAttackedByWhite(file, rank)) return true;
    uint8_t out = kNoSquare;
    return FindUnpinnedBlackAttackerExceptKing(file, rank, &out) != 0;
}

bool TChessboard::TryWhiteCheckForMate(TChessMove move) {
    // Without room on the stack no mate is claimed.
    if (!HasChildSlot(*this)) return false;
    TChessboard& child = trial_moves::ChildSlot(*this);
    if (!child.MakeWhiteMove(move)) return false;
    const uint8_t checker = child.m_nBlackChecker;
    if (checker == kNoSquare) return false;
    if (!child.CanBlackEscapeCheck()) return true;
    if (m_shPliesLeft <= 1) return false;
    // A checker Black can take is not followed further.
    if (checker != 64 && child.IsSquareDefendedByBlack(F(checker), R(checker))) return false;
    return child.DoesEveryBlackReplyAllowMateInOne<1>();
}

bool TChessboard::TryWhiteCheckForMateAndKeep(TChessMove move) {
    if (!TryWhiteCheckForMate(move)) return false;
    m_pContext->m_foundMateMove = TChessMove{move.m_nFrom, move.m_nTo, move.m_nPromotion, 0};
    return true;
}

bool TChessboard::ForEachWhiteCheckCandidate(bool (TChessboard::*test)(TChessMove), bool pawnsOnly) {
    auto call = [test](TChessboard& b, const TChessMove& move, TCheckShape) { return (b.*test)(move); };
    return TCheckCandidates<decltype(call)>(*this, call, pawnsOnly).Run();
}

bool mate_by_checks::ForEachShapedCheckCandidate(TChessboard& b, TShapedCheckTest test, bool bPawnsOnly) {
    return TCheckCandidates<TShapedCheckTest>(b, test, bPawnsOnly).Run();
}

namespace {

bool SearchMateByChecks(TChessboard& b, bool (TChessboard::*test)(TChessMove)) {
    // Every candidate is played on the children's slot; without one none can be.
    if (!HasChildSlot(b)) return false;
    if (b.m_nWhiteChecker != kNoSquare) {
        TChessMove moves[kMaxMoves];
        const uint8_t n = b.GenerateWhiteCheckEvasions(moves);
        for (uint8_t i = 0; i < n; ++i)
            if ((b.*test)(moves[i])) return true;
        return false;
    }
    const TPreFilter filter = PreFilter(b);
    if (filter == TPreFilter::Reject) return false;
    return b.ForEachWhiteCheckCandidate(test, filter == TPreFilter::PawnsOnly);
}

} // namespace

bool TChessboard::HasWhiteMateByChecks() { return SearchMateByChecks(*this, &TChessboard::TryWhiteCheckForMate); }

bool TChessboard::FindWhiteMateByChecks() {
    return SearchMateByChecks(*this, &TChessboard::TryWhiteCheckForMateAndKeep);
}
