// Material tests after a black reply: is the piece that moved en prise, how
// many white officers next to the black king hang, which white piece next to
// the white king Black wins, and whether Black can bring a piece safely to a
// square (also after a supposed white move).
#include <cstdlib>

#include "board/board_geometry.h"
#include "search/reply_tests_b.h"

using reply_tests::PieceValue;
using reply_tests::TLiftedPiece;

namespace {

bool IsWhiteOfficer(uint8_t code) { return code == WB || code == WR || code == WQ || code == WN; }

// A pawn next to its king that can still move along the pin line is left
// out before the pin test. White pawns go up, black pawns down.
template <bool White>
bool IsPawnMobileOnKingLine(const TChessboard& b, int s, int king) {
    const int dir = White ? 1 : -1;
    const int f = FileOf(s), r = RankOf(s), kf = FileOf(king), kr = RankOf(king);
    const int ahead = r + dir;
    // A marked pawn's push is refused; its captures stand.
    const bool pushes = !(b.m_aSquares[s] & MARK);
    if (pushes && f == kf && ahead >= 0 && ahead <= 7 && b.m_aSquares[SquareOf(f, ahead)] == 0) return true;
    if (r == kr + dir && std::abs(f - kf) == 1) {
        if (f == 0 || f == 7) return true;
        const int nf = f + (f - kf), nr = r + dir;
        if (IsOnBoard(nf, nr)) {
            const uint8_t next = b.m_aSquares[SquareOf(nf, nr)];
            if (White ? IsBlackPiece(next) : IsWhitePiece(next)) return true;
        }
    }
    return false;
}

} // namespace

bool TChessboard::IsLastMovedPieceEnPrise() const {
    const int a = m_move.m_nTo;
    const uint8_t piece = m_aSquares[a];
    if (piece == BK || !IsBlackPiece(piece)) return false;
    const int value = PieceValue(piece);
    // Without a parent there is no captured piece to weigh.
    if (m_pParent) {
        const uint8_t captured = m_pParent->m_aSquares[a];
        if (IsWhitePiece(captured) && PieceValue(captured) >= value) return false;
    }
    const int8_t f = int8_t(FileOf(a)), r = int8_t(RankOf(a));
    uint8_t attackers[64], defenders[64];
    const uint8_t na = ListUnpinnedWhiteAttackers(f, r, attackers);
    if (na == 0) return false;
    int mostValuable = 0;
    for (uint8_t i = 0; i < na; ++i) {
        const int v = PieceValue(m_aSquares[attackers[i] & 0x3F]);
        if (v < value) return true;
        if (v > mostValuable) mostValuable = v;
    }
    if (na == 1 && KingDistance(a, BlackKingSquare()) == 1) return false;
    const bool kingAlone = na == 1 && m_aSquares[attackers[0] & 0x3F] == WK;
    const uint8_t nd = kingAlone ? ListBlackAttackersWithXRaysExceptKing(f, r, defenders)
                                 : ListUnpinnedBlackAttackersWithXRaysExceptKing(f, r, defenders);
    if (nd == 0) return true;
    if (nd >= na) return false;
    int cheapest = -1;
    for (uint8_t i = 0; i < nd; ++i) {
        if (defenders[i] & 0x40) continue;
        const int v = PieceValue(m_aSquares[defenders[i] & 0x3F]);
        if (cheapest < 0 || v < cheapest) cheapest = v;
    }
    return cheapest < 0 || mostValuable <= cheapest;
}

uint16_t TChessboard::CountUndefendedWhitePiecesNextToBlackKing() const {
    uint8_t officers[8], defenderCount[8], soleDefender[8];
    uint8_t n = 0;
    for (const auto& st : kKingStepsBelowAbove) {
        const int f = m_nBlackKingFile + st[0], r = m_nBlackKingRank + st[1];
        if (IsOnBoard(f, r) && IsWhiteOfficer(m_aSquares[SquareOf(f, r)])) officers[n++] = SquareOf(f, r);
    }
    if (n < 2) return n;
    uint64_t undefended = 0;
    uint8_t size = 0;
    bool inSet[8] = {};
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t list[64];
        defenderCount[i] = ListWhiteAttackers(int8_t(FileOf(officers[i])), int8_t(RankOf(officers[i])), list);
        soleDefender[i] = list[0];
        if (defenderCount[i] == 0) {
            inSet[i] = true;
            undefended |= uint64_t(1) << officers[i];
            ++size;
        }
    }
    // An officer whose only defender hangs itself hangs as well.
    if (size != 0 && size != n) {
        for (bool changed = true; changed;) {
            changed = false;
            for (uint8_t i = 0; i < n; ++i) {
                if (inSet[i] || defenderCount[i] != 1 || soleDefender[i] >= 64) continue;
                if (!(undefended & (uint64_t(1) << soleDefender[i]))) continue;
                inSet[i] = true;
                undefended |= uint64_t(1) << officers[i];
                ++size;
                changed = true;
            }
        }
    }
    return uint16_t(size * 256 + n);
}

bool TChessboard::HasBlackPawnLostProtectionNearKing(uint8_t) const {
    if (!m_pParent) return false; // no earlier position to compare with
    for (int f = m_nBlackKingFile - 3; f <= m_nBlackKingFile + 3; ++f) {
        if (f < 0 || f > 7) continue;
        for (int r = m_nBlackKingRank - 3; r <= m_nBlackKingRank + 3; ++r) {
            if (r < 0 || r > 7 || !IsBlackPawnKind(m_aSquares[SquareOf(f, r)])) continue;
            if (!IsSquareAttackedByBlack(int8_t(f), int8_t(r)) && m_pParent->IsSquareAttackedByBlack(int8_t(f), int8_t(r)))
                return true;
        }
    }
    return false;
}

namespace {

// The value of the white piece on s next to the white king when Black wins
// it; 0 when it is not lost. With bySlider the attack must come from a
// black piece that suits the square's place beside the king.
int LosableValue(TChessboard& b, int s, bool bySlider) {
    const uint8_t code = b.m_aSquares[s];
    const int king = b.WhiteKingSquare();
    const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
    if (code == WP && IsPawnMobileOnKingLine<true>(b, s, king)) return 0;
    if (!b.IsWhitePieceImmobilisedByPin(f, r)) return 0;
    const int a = b.m_move.m_nTo;
    if (!b.DoesPieceAttackSquare(uint8_t(s), uint8_t(a))) return 0;
    uint8_t found;
    if (b.FindUnpinnedWhiteAttackerExceptKing(f, r, &found)) return 0;
    uint8_t list[64];
    const uint8_t n = b.ListUnpinnedBlackAttackersWithXRays(f, r, list);
    if (n < 2) return 0;
    const int8_t af = int8_t(FileOf(a)), ar = int8_t(RankOf(a));
    if (b.FindUnpinnedWhiteAttackerExceptKing(af, ar, &found)) return 0;
    if (KingDistance(a, king) == 1 && !b.FindBlackAttacker(af, ar, &found)) return 0;
    int x = -1;
    for (int i = n - 1; i >= 0 && x < 0; --i)
        if ((list[i] & 0x3F) != a) x = list[i] & 0x3F;
    if (n <= 2 && x >= 0 && b.IsSquareAttackedByWhite(int8_t(FileOf(x)), int8_t(RankOf(x)))) return 0;
    if (bySlider) {
        const bool sameParity = ((FileOf(s) ^ FileOf(king)) & 1) == 0;
        bool suits = false;
        for (uint8_t i = 0; i < n && !suits; ++i) {
            if (list[i] >= 64) continue;
            const uint8_t attacker = b.m_aSquares[list[i]];
            suits = attacker == BQ || (!sameParity && IsBlackDiagonalSlider(attacker)) ||
                    (sameParity && IsBlackStraightSlider(attacker));
        }
        if (!suits) return 0;
    }
    if (b.CanWhiteBringGuardToSquare(f, r) || b.HasWhiteSafeCheck()) return 0;
    return PieceValue(code);
}

uint8_t MostValuableLosable(TChessboard& b, bool bySlider) {
    int best = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = b.m_nWhiteKingFile + df, r = b.m_nWhiteKingRank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
            const int s = SquareOf(f, r);
            if (!IsWhitePiece(b.m_aSquares[s])) continue;
            const int v = LosableValue(b, s, bySlider);
            if (v > best) best = v;
        }
    return uint8_t(best);
}

} // namespace

uint8_t TChessboard::MostValuableLosableWhitePieceNearKing() { return MostValuableLosable(*this, false); }

uint8_t TChessboard::MostValuableLosableWhitePieceNearKingBySlider() { return MostValuableLosable(*this, true); }

bool TChessboard::CanBlackCoverSquareSafely(int8_t file, int8_t rank, uint8_t) {
    const int t = SquareOf(file, rank);
    const int king = BlackKingSquare();
    // A tried move e -> d: White cannot simply take the piece on d.
    auto isSafe = [&](int e, int d) {
        const TLiftedPiece lifted(*this, uint8_t(e));
        const int8_t df = int8_t(FileOf(d)), dr = int8_t(RankOf(d));
        uint8_t found;
        if (FindUnpinnedWhiteAttackerExceptKing(df, dr, &found)) return false;
        return KingDistance(d, WhiteKingSquare()) != 1 || IsSquareAttackedByBlack(df, dr);
    };
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsBlackPiece(code)) continue;
        TChessMove moves[64];
        uint8_t n = 0;
        if (s != t) {
            // A pinned pawn that can still move along its pin line (a marked
            // pawn only by a capture).
            if (code != BK && !(IsBlackPawnKind(code) && IsPawnMobileOnKingLine<false>(*this, s, king)) &&
                IsBlackPieceImmobilisedByPin(int8_t(FileOf(s)), int8_t(RankOf(s))))
                continue;
            n = GenerateBlackPieceMovesApproachingSquare(uint8_t(s), uint8_t(t), moves);
        } else {
            if (IsBlackPawnKind(code)) continue;
            n = GenerateBlackPieceMoves(uint8_t(s), moves);
            n = RemoveIllegalBlackMoves(moves, n);
        }
        for (uint8_t i = 0; i < n; ++i)
            if (isSafe(moves[i].m_nFrom, moves[i].m_nTo)) return true;
    }
    return false;
}

bool TChessboard::TestSquareAfterHypotheticalMove(uint8_t target, uint8_t from, uint8_t to) {
    uint8_t counts[10], officers[7];
    std::memcpy(counts, m_aPieceCounts, sizeof(counts));
    std::memcpy(officers, m_aWhitePieceSquares, sizeof(officers));
    const uint8_t removed = m_aSquares[to];
    if (removed) LiftPiece(to);
    const uint8_t moving = LiftPiece(from);
    PutPiece(to, moving);
    const bool answer = CanBlackCoverSquareSafely(int8_t(FileOf(target)), int8_t(RankOf(target)));
    LiftPiece(to);
    PutPiece(from, moving);
    if (removed) PutPiece(to, removed);
    std::memcpy(m_aPieceCounts, counts, sizeof(counts));
    std::memcpy(m_aWhitePieceSquares, officers, sizeof(officers));
    return answer;
}

uint8_t TChessboard::ListPinnedBlackGuardsOfPromotionSquare(int8_t file, uint8_t* out, uint8_t emptied) {
    const TLiftedPiece lifted(*this, emptied);
    return ListBlackAttackersWithXRaysExceptKing(file, 7, out);
}

uint8_t TChessboard::ListBlackGuardsOfPromotionSquare(int8_t file, uint8_t* out, uint8_t emptied) {
    const TLiftedPiece lifted(*this, emptied);
    return ListUnpinnedBlackAttackersExceptKing(file, 7, out);
}
