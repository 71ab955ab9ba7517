// What White can win after a black reply: pieces forked from one square,
// safe queen checks in line with a square, White's only officer lost or
// saved by a check; and how many king-zone squares a line piece covers.
#include <cstdlib>

#include "board/attack_tables.h"
#include "board/board_geometry.h"
#include "search/reply_tests_b.h"

using reply_tests::ChildSlot;
using reply_tests::MayWhitePieceGoTo;

namespace {

bool IsBlackOfficer(uint8_t code) {
    return IsBlackPiece(code) && (code & 0x1F) >= PK_BISHOP;
}

// White taking on x is not simply answered by a recapture.
bool IsCaptureSafe(const TChessboard& b, int x) {
    const int8_t f = int8_t(FileOf(x)), r = int8_t(RankOf(x));
    const bool kingNext = KingDistance(x, b.BlackKingSquare()) == 1;
    // Black is in check from another square here, so a recapture by an ordinary piece is not
    // weighed. Only a black king next to x can still spoil the capture.
    if (b.m_nBlackChecker != kNoSquare && b.m_nBlackChecker != x) {
        if (!kingNext) return true;
        TChessboard& m = const_cast<TChessboard&>(b);
        const uint8_t king = b.BlackKingSquare();
        // The king is lifted so that a white slider looking at x through the king's square counts
        // as cover. This writes to the caller's board, so BK must be back before the return.
        m.m_aSquares[king] = 0;
        const bool covered = m.IsSquareAttackedByWhiteScanning(f, r);
        m.m_aSquares[king] = BK;
        return covered;
    }
    if (kingNext && !b.IsSquareAttackedByWhite(f, r)) return false;
    uint8_t taker;
    return !b.FindUnpinnedBlackAttackerExceptKing(f, r, &taker);
}

// The stored square is used only while m_bPieceSquaresValid is set. Otherwise the first square
// from 0 up that holds exactly this code is taken, and kNoSquare means none does.
uint8_t SquareOfWhitePiece(const TChessboard& b, int entry, uint8_t code) {
    if (b.m_bPieceSquaresValid) return b.m_aWhitePieceSquares[entry];
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == code) return s;
    return kNoSquare;
}

// A walk from p by the steps, adding the squares near k; stops after the
// first occupied square. A zero step looks at p itself.
// The ray's squares come from the occupied set at once: the reply orderings
// ask this for most replies of a line piece.
[[gnu::always_inline]] inline void WalkNearKing(uint64_t occupied, int p, int k, int fs, int rs,
                                                uint64_t& seen) {
    using namespace attack_tables;
    const uint64_t near = kKingZone[k] | Bit(k);
    // A zero step has no ray. ListSliderSquaresNearKing passes one when a rook mover stands right
    // beside the king on its rank or file.
    if (fs == 0 && rs == 0) {
        seen |= Bit(p) & near;
        return;
    }
    const int d = RayDirection(fs, rs);
    const int first = FirstOnRay(d, p, occupied);
    // With no blocker the whole ray counts, otherwise the squares up to and including the blocker.
    // From a1 up the file with the first piece on a4 that is a2, a3 and a4, before the mask drops
    // what is not near k.
    seen |= (first < 0 ? kRays.ray[d][p] : kLines.between[p][first] | Bit(first)) & near;
}

} // namespace

// Tries knight jumps from the square first, then the eight rays out of it, and lists each black
// piece that passes IsCaptureSafe. 0 means nothing was listed, 1 only pieces that are no officers,
// 2 at least one officer; 3 ends the search at once.
uint8_t TChessboard::EvaluateWhiteKnightFork(uint8_t square) {
    const int s = square;
    bool listed = false, officer = false;
    const int blackOfficers =
        m_aPieceCounts[PC_BQ] + m_aPieceCounts[PC_BR] + m_aPieceCounts[PC_BB] + m_aPieceCounts[PC_BN];
    const int blackHeavy = m_aPieceCounts[PC_BQ] + m_aPieceCounts[PC_BR];
    // 3 when the listed officer is Black's only one, or its only heavy piece.
    auto list = [&](int x) {
        listed = true;
        const uint8_t code = m_aSquares[x];
        if (!IsBlackOfficer(code)) return false;
        officer = true;
        const bool heavy = (code & 0x1F) == PK_ROOK || (code & 0x1F) == PK_QUEEN;
        // With one rook and two bishops the rook gives 3, as blackHeavy is 1, but a bishop does
        // not, as blackOfficers is 3.
        return blackOfficers == 1 || (heavy && blackHeavy == 1);
    };
    for (const auto& j : kKnightJumpsClockwise) {
        const int f = FileOf(s) + j[0], r = RankOf(s) + j[1];
        if (!IsOnBoard(f, r)) continue;
        const int d = SquareOf(f, r);
        if (!IsBlackOfficer(m_aSquares[d]) || !CanWhiteKnightReachSquare(int8_t(f), int8_t(r))) continue;
        // When White is in check, only taking the checker counts. A double check is stored as 64,
        // which equals no d, so then no knight capture passes.
        if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != d) continue;
        if (::IsCaptureSafe(*this, d) && list(d)) return 3;
    }
    const int king = WhiteKingSquare();
    for (int fs = -1; fs <= 1; ++fs)
        for (int rs = -1; rs <= 1; ++rs) {
            if (fs == 0 && rs == 0) continue;
            const uint8_t p = FirstOccupiedSquare(m_aSquares, FileOf(s), RankOf(s), fs, rs);
            if (p == kNoSquare) continue;
            const uint8_t code = m_aSquares[p];
            if (!IsBlackPiece(code) || code == BK) continue;
            const int8_t pf = int8_t(FileOf(p)), pr = int8_t(RankOf(p));
            bool candidate = (fs != 0 && rs != 0) ? CanWhiteBishopOrQueenTakeSafely(pf, pr)
                                                  : CanWhiteRookOrQueenTakeSafely(pf, pr);
            // Failing a line piece, the king may take. Its own square is emptied for the test of
            // p, because a black slider could reach p through it once the king has left.
            if (!candidate && KingDistance(p, s) == 1 && KingDistance(p, king) == 1 &&
                !IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s))))
                candidate = !IsSquareAttackedByBlackWithSquareEmptied(pf, pr, uint8_t(king));
            if (candidate && ::IsCaptureSafe(*this, p) && list(p)) return 3;
        }
    if (!listed) return 0;
    return officer ? 2 : 1;
}

// Looks for a legal queen check where no unpinned black piece can take her and a king next to her
// finds her guarded. She must land on the given square, or in clear line with both it and the
// black king. Any number of white queens but one gives false.
bool TChessboard::CanWhiteQueenReachCheckLine(int8_t file, int8_t rank) {
    if (m_aPieceCounts[PC_WQ] != 1) return false;
    uint8_t queen = m_aWhitePieceSquares[WPS_QUEEN];
    if (!m_bPieceSquaresValid) {
        queen = kNoSquare;
        for (uint8_t s = 0; s < 64 && queen == kNoSquare; ++s)
            if (m_aSquares[s] == WQ) queen = s;
        if (queen == kNoSquare) return false;
        m_aWhitePieceSquares[WPS_QUEEN] = queen;
    }
    const int t = SquareOf(file, rank), king = BlackKingSquare();
    TChessMove checks[kMaxMoves];
    uint8_t n = GenerateWhiteCheckingMoves(checks);
    n = RemoveIllegalWhiteMoves(checks, n);
    uint8_t found;
    for (uint8_t i = 0; i < n; ++i) {
        if (checks[i].m_nFrom != queen) continue;
        const int q = checks[i].m_nTo;
        const int8_t qf = int8_t(FileOf(q)), qr = int8_t(RankOf(q));
        // A check on t itself settles the answer either way: each path in this block returns, so
        // later checks are not tried.
        if (q == t) {
            TChessboard* c = ChildSlot(*this);
            TChessMove played = checks[i];
            if (!c->MakeWhiteMove(played)) return false;
            if (c->FindUnpinnedBlackAttackerExceptKing(qf, qr, &found)) return false;
            return KingDistance(t, king) != 1 || c->FindWhiteAttacker(qf, qr, &found);
        }
        if (!AreAligned(q, king) || !AreAligned(q, t) || !IsBetweenEmpty(m_aSquares, q, t)) continue;
        if (!IsBetweenEmpty(m_aSquares, king, q)) continue;
        if (!MayWhitePieceGoTo(*this, queen, q)) continue;
        TChessboard* c = ChildSlot(*this);
        TChessMove played = checks[i];
        if (!c->MakeWhiteMove(played)) continue;
        if (c->FindUnpinnedBlackAttackerExceptKing(qf, qr, &found)) continue;
        if (KingDistance(q, king) == 1 && !c->FindWhiteAttacker(qf, qr, &found)) continue;
        // Three or more squares from the king, the check is enough. At two, White must also cover
        // the common neighbours: king g8 and square e6 share only f7. If t is next to the king,
        // the move does not count.
        const int distance = KingDistance(king, t);
        if (distance > 2) return true;
        if (distance == 2 &&
            AreCommonNeighboursCoveredByWhite(*c, file, rank, int8_t(FileOf(king)), int8_t(RankOf(king))))
            return true;
    }
    return false;
}

// Returns a count, taken on position and not on this board. A code carrying both the rook and the
// bishop bit takes both kinds of walk, and seen holds a square found twice only once.
uint8_t TChessboard::ListSliderSquaresNearKing(const TChessboard& position, uint8_t king, uint8_t piece, uint8_t) {
    const uint8_t code = position.m_aSquares[piece];
    const int k = king, p = piece;
    const int dfile = FileOf(p) - FileOf(k), drank = RankOf(p) - RankOf(k);
    uint64_t seen = 0;
    const uint64_t occupied = attack_tables::ReadOccupied(position.m_aSquares);
    if (code & PK_ROOK) {
        // A file walk touches the king's surroundings only from the king's own file or the one
        // beside it, and it heads towards the king's rank. The next line does the same for ranks.
        if (std::abs(dfile) <= 1) WalkNearKing(occupied, p, k, 0, -Sign(drank), seen);
        if (std::abs(drank) <= 1) WalkNearKing(occupied, p, k, -Sign(dfile), 0, seen);
    }
    if (code & PK_BISHOP) {
        // The signs point towards the king. On the king's file or rank one sign is zero and is
        // filled in to give both diagonals leaning his way: a bishop on e1 with the king on e3
        // gets steps (1,1) and (-1,1), which bring in f2 and d2.
        const int f = -Sign(dfile), g = -Sign(drank);
        int first[2] = {f, g}, second[2] = {f, g};
        if (dfile == 0) {
            first[0] = g;
            second[0] = -g;
            second[1] = g;
        } else if (drank == 0) {
            first[1] = f;
            second[0] = f;
            second[1] = -f;
        }
        if (std::abs(dfile - drank) <= 2) WalkNearKing(occupied, p, k, first[0], first[1], seen);
        if (std::abs(dfile + drank) <= 2) WalkNearKing(occupied, p, k, second[0], second[1], seen);
    }
    uint8_t count = 0;
    for (; seen; seen &= seen - 1) ++count;
    return count;
}

// The highest class present decides. One queen beside two rooks gives the queen's square; without
// a queen, two rooks give kNoSquare. Bishops and knights are counted together, so one of each also
// gives kNoSquare.
uint8_t TChessboard::FindSingleWhiteOfficer() const {
    if (m_aPieceCounts[PC_WQ]) return m_aPieceCounts[PC_WQ] == 1 ? SquareOfWhitePiece(*this, WPS_QUEEN, WQ) : kNoSquare;
    if (m_aPieceCounts[PC_WR]) return m_aPieceCounts[PC_WR] == 1 ? SquareOfWhitePiece(*this, WPS_ROOK1, WR) : kNoSquare;
    if (m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_WN] != 1) return kNoSquare;
    return m_aPieceCounts[PC_WB] ? SquareOfWhitePiece(*this, WPS_BISHOP1, WB) : SquareOfWhitePiece(*this, WPS_KNIGHT1, WN);
}

// With Black to move the capture test also weighs Black's check and en passant.
bool TChessboard::IsWhitePieceLost(uint8_t square) {
    if (square >= 64) return false;
    if (!CanBlackCaptureOnSquare(int8_t(FileOf(square)), int8_t(RankOf(square)))) return false;
    // Being capturable is not enough: a safe check by the piece, or a black officer it can take,
    // counts as a way out.
    return !HasSafeCheckWithPiece(square) && !CanWhitePieceTakeBlackOfficer(square);
}
