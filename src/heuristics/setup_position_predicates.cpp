// Patterns of the ending that the start-position analysis and the relaxation
// look for: black officers en prise, a white major piece cutting the king
// off, the wrong bishop, fixed black squares round the king, light white
// attacks, pawn walls and the black king's own shelter. Whatever is changed
// for a test is put back; UpdateWrongBishopFlag writes its one state bit.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/heuristic_setup.h"
#include "search/search_context.h"

namespace {

uint8_t CountOfficers(const TChessboard& b, bool white) {
    // The sum relies on each black count standing directly after the white count of the same kind.
    const int o = white ? 0 : 1;
    return uint8_t(b.m_aPieceCounts[PC_WQ + o] + b.m_aPieceCounts[PC_WR + o] + b.m_aPieceCounts[PC_WB + o] +
                   b.m_aPieceCounts[PC_WN + o]);
}

// The codes are compared exactly, so a code carrying further mark bits is not an officer here.
bool IsBlackOfficer(uint8_t code) { return code == BQ || code == BR || code == BB || code == BN; }

bool HoldsWhitePiece(const TChessboard& b, int file, int rank) {
    return IsOnBoard(file, rank) && IsWhitePiece(b.m_aSquares[SquareOf(file, rank)]);
}

// A black pawn on a rank or diagonal through its king that the pin line holds.
bool IsPawnPinnedForPush(const TChessboard& b, int square) {
    // A pin along the file is left out because a push stays on that line. With the king on e8, a
    // pinned pawn on d7 counts and one on e6 does not.
    const int king = b.BlackKingSquare();
    const bool onRankOrDiagonal = RankOf(square) == RankOf(king) || AreOnDiagonal(square, king);
    return onRankOrDiagonal && square != king && b.IsPinLineToBlackKing(int8_t(FileOf(square)), int8_t(RankOf(square)));
}

} // namespace

// The squares of White's bishops: the table's when valid, else the board's.
int ListWhiteBishopSquares(const TChessboard& b, uint8_t* out) {
    int n = 0;
    // The table offers two bishop slots, and entries of 64 or more are skipped. The board scan may
    // write up to ten squares, so the caller's array needs room for ten.
    if (b.m_bPieceSquaresValid) {
        for (int i = 0; i < b.m_aPieceCounts[PC_WB] && i < 2; ++i)
            if (b.m_aWhitePieceSquares[WPS_BISHOP1 + i] < 64) out[n++] = b.m_aWhitePieceSquares[WPS_BISHOP1 + i];
        return n;
    }
    for (int s = 0; s < 64 && n < 10; ++s)
        if (b.m_aSquares[s] == WB) out[n++] = uint8_t(s);
    return n;
}

// A non-zero flag weighs attackers against defenders. Zero asks only whether White can take the
// officer, with extra care when the white king stands next to it.
bool TChessboard::IsBlackOfficerEnPrise(uint8_t flag) const {
    const uint8_t blackKing = BlackKingSquare();
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsBlackOfficer(m_aSquares[s])) continue;
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        uint8_t list[32];
        if (flag) {
            const uint8_t defenders = ListBlackAttackersWithXRays(f, r, list);
            if (defenders >= 2) continue;
            // Only officers with no defender, or with the king as the sole one, get past here.
            if (defenders == 1 && list[0] < 64 && list[0] != blackKing) continue;
            const uint8_t attackers = ListWhiteAttackersWithXRays(f, r, list);
            // An undefended officer falls to one attacker. One held by the king alone needs two,
            // as the king may not retake on a square that is still covered.
            if (attackers != 0 && attackers > defenders) return true;
        } else if (KingDistance(s, WhiteKingSquare()) == 1) {
            // The white king may be the only attacker, and it can take only where Black does not
            // cover the square. Otherwise another white attacker has to be found.
            if (!IsSquareAttackedByBlack(f, r) || FindWhiteAttackerExceptKing(f, r, list)) return true;
        } else if (IsSquareAttackedByWhite(f, r)) {
            return true;
        }
    }
    return false;
}

bool TChessboard::DoesWhiteMajorCutOffBlackKing() const {
    // Twenty entries are enough for the scan below: queens stop at 10, and rooks fill up to 20.
    uint8_t pieces[20];
    int n = 0;
    if (m_bPieceSquaresValid) {
        if (m_aPieceCounts[PC_WQ] && m_aWhitePieceSquares[WPS_QUEEN] < 64) pieces[n++] = m_aWhitePieceSquares[WPS_QUEEN];
        for (int i = 0; i < m_aPieceCounts[PC_WR] && i < 2; ++i)
            if (m_aWhitePieceSquares[WPS_ROOK1 + i] < 64) pieces[n++] = m_aWhitePieceSquares[WPS_ROOK1 + i];
    } else {
        for (int s = 0; s < 64 && n < 10; ++s)
            if (m_aSquares[s] == WQ) pieces[n++] = uint8_t(s);
        for (int s = 0; s < 64 && n < 20; ++s)
            if (m_aSquares[s] == WR) pieces[n++] = uint8_t(s);
    }
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    for (int i = 0; i < n; ++i) {
        const int pf = FileOf(pieces[i]), pr = RankOf(pieces[i]);
        // The piece must stand two files from the king and see along its file to the king's rank.
        // With the king on e8, a rook on c1 cuts it off when c2 to c7 are empty. The second test
        // does the same for ranks.
        if ((pf - kf == 2 || kf - pf == 2) && (pr == kr || IsBetweenEmpty(m_aSquares, pieces[i], SquareOf(pf, kr))))
            return true;
        if ((pr - kr == 2 || kr - pr == 2) && (pf == kf || IsBetweenEmpty(m_aSquares, pieces[i], SquareOf(kf, pr))))
            return true;
    }
    return false;
}

void TChessboard::UpdateWrongBishopFlag() {
    // The bit is cleared first, so every early return below leaves it unset.
    m_shStateFlags &= uint16_t(~STF_WRONG_BISHOP);
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_WN] || c[PC_WR] || c[PC_WQ] || !c[PC_WP] || !c[PC_WB]) return;
    uint8_t bishops[10];
    const int n = ListWhiteBishopSquares(*this, bishops);
    if (n == 0) return;
    // Bishops on both colours would cover the promotion corner whatever its colour.
    for (int i = 1; i < n; ++i)
        if (SquareColour(bishops[i]) != SquareColour(bishops[0])) return;
    int file = -1;
    // All white pawns must share one file. If no square holds the exact pawn code, file stays -1
    // and the edge test below refuses it.
    for (int s = 0; s < 64; ++s) {
        if (m_aSquares[s] != WP) continue;
        if (file >= 0 && FileOf(s) != file) return;
        file = FileOf(s);
    }
    if (file != 0 && file != 7) return;
    // With pawns on the a-file the corner is a8, a light square, so a bishop on c1, which is dark,
    // sets the flag.
    if (SquareColour(bishops[0]) != SquareColour(SquareOf(file, 7))) m_shStateFlags |= STF_WRONG_BISHOP;
}

// Walks down the file through black pawns until something settles the matter. A listed blocked
// square or the black king makes the whole chain fixed; an empty square, a white piece or an
// unlisted officer does not. Pawns on e6 and e5 above a listed e4 are thus both fixed, provided
// neither can capture.
bool TChessboard::IsFixedBlackSquare(uint8_t square) const {
    if (!IsBlackPiece(m_aSquares[square])) return false;
    const TSearchContext* ctx = m_pContext;
    // A position outside a search has no blocked list.
    const int listed = ctx ? (ctx->m_nBlockedFigureCount < 16 ? ctx->m_nBlockedFigureCount : 16) : 0;
    for (int q = square; q >= 0; q -= 8) {
        // The list is asked before the piece code, so a listed square counts whatever stands on
        // it.
        for (int i = 0; i < listed; ++i)
            if (ctx->m_aBlockedFigureSquares[i] == q) return true;
        const uint8_t code = m_aSquares[q];
        if (code == BK) return true;
        if (!IsBlackPawnKind(code)) return false;
        const int f = FileOf(q), r = RankOf(q);
        // A white piece diagonally below lets the pawn capture and leave the file, so the chain is
        // not fixed.
        if (HoldsWhitePiece(*this, f - 1, r - 1) || HoldsWhitePiece(*this, f + 1, r - 1)) return false;
    }
    return false;
}

bool TChessboard::IsBlackKingBoxedByFixedSquares() const {
    // Off the edge all eight neighbours exist, so the loop needs no board test.
    if (BlackKingEdgeDistance() == 0) return false;
    bool fixed[3][3] = {};
    int count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            fixed[df + 1][dr + 1] = IsFixedBlackSquare(SquareOf(m_nBlackKingFile + df, m_nBlackKingRank + dr));
            count += fixed[df + 1][dr + 1];
        }
    if (count < 5) return false;
    // The order is left file, right file, upper rank, lower rank. A corner square belongs to two
    // sides.
    int sides[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        sides[0] += fixed[0][i];
        sides[1] += fixed[2][i];
        sides[2] += fixed[i][2];
        sides[3] += fixed[i][0];
    }
    // 8 - count is the number of neighbours that are not fixed. With five fixed, some side must
    // have all three of its squares fixed; with six, a side with exactly two is needed.
    for (int side : sides)
        if (side == 8 - count) return true;
    return false;
}

bool TChessboard::HasBlackHeavyPieceBehindBlockedPawn() const {
    for (int f = 0; f < 8; ++f) {
        if (!IsBlackPawnKind(m_aSquares[SquareOf(f, 1)])) continue;
        const uint8_t front = m_aSquares[SquareOf(f, 0)];
        // Only a white knight or bishop on the first rank counts as the blocker.
        if (front != WN && front != WB) continue;
        // A black pawn on the next file of the second rank bears on the blocker's square: one on
        // d2 attacks e1. Such a pawn rules this file out.
        if ((f > 0 && IsBlackPawnKind(m_aSquares[SquareOf(f - 1, 1)])) ||
            (f < 7 && IsBlackPawnKind(m_aSquares[SquareOf(f + 1, 1)])))
            continue;
        // The first piece above the pawn decides, so a rook or queen hidden behind another piece
        // does not count.
        const uint8_t above = FirstOccupiedSquare(m_aSquares, f, 1, 0, 1);
        if (above != kNoSquare && (m_aSquares[above] == BR || m_aSquares[above] == BQ)) return true;
    }
    return false;
}

bool TChessboard::IsWhiteAttackLight() const {
    const uint8_t* c = m_aPieceCounts;
    const uint8_t white = CountOfficers(*this, true), black = CountOfficers(*this, false);
    const bool noPawns = !c[PC_WP] && !c[PC_BP];
    // The conditions build on each other: past this line White has at least two officers.
    if (white <= 1) return true;
    // Two officers are light if both are bishops or if the board has no pawns.
    if (white == 2 && (c[PC_WB] == 2 || noPawns)) return true;
    if (!c[PC_WQ] && !c[PC_WR] && black >= 3 && CountBlackPiecesNearBlackKing() <= 3 &&
        CountWhitePawnsInBlackKingZone() <= 2)
        return true;
    // Pawnless boards with two white officers have already returned, so this accepts exactly three
    // white minor pieces. Black may still have queens and rooks, but no bishops or knights.
    return noPawns && !c[PC_BB] && !c[PC_BN] && !c[PC_WQ] && !c[PC_WR] && c[PC_WB] + c[PC_WN] <= 3;
}

// Takes the pawn off, sets the position up anew, asks for the mate and then puts everything back.
// It answers false when the pattern does not fit.
bool TChessboard::IsMateInThreeWithoutFarSecondRankPawn() {
    if (m_shPliesLeft <= 13) return false;
    uint8_t pawn = kNoSquare;
    // The scan starts at a1, so it finds a black pawn on the lowest rank that has one. If that is
    // not the second rank, no pawn stands there and the test ends.
    for (uint8_t s = 0; s < 64 && pawn == kNoSquare; ++s)
        if (IsBlackPawnKind(m_aSquares[s])) pawn = s;
    if (pawn == kNoSquare || RankOf(pawn) != 1 || KingDistance(pawn, BlackKingSquare()) <= 2) return false;
    // The found pawn must be the only black one on the second rank.
    for (int f = 0; f < 8; ++f)
        if (SquareOf(f, 1) != pawn && IsBlackPawnKind(m_aSquares[SquareOf(f, 1)])) return false;
    const TSpecialHeuristics heuristics = m_nSpecialHeuristics;
    const uint8_t pawnCode = m_aSquares[pawn];
    m_aSquares[pawn] = 0;
    bool mate = false;
    // The search is skipped when the set-up without the pawn is refused or leaves Black in check;
    // the answer is then false.
    if (TrySetUpFromSquares(false) && m_nBlackChecker == kNoSquare) mate = IsMateInThree();
    m_aSquares[pawn] = pawnCode;
    // The derived state still describes the board without the pawn, so it is built again once the
    // pawn is back. The heuristics saved at the start are written back after that.
    TrySetUpFromSquares(false);
    m_nSpecialHeuristics = heuristics;
    return mate;
}

bool TChessboard::AreBlackPawnPushesCoveredByBishop() {
    if (m_shPliesLeft <= 15 || !m_aPieceCounts[PC_WB] || m_aPieceCounts[PC_BP] < 3 || HasMobileBlackNonKingPiece())
        return false;
    int pushers = 0;
    // Starting at a2 keeps the push square, eight lower, on the board.
    for (uint8_t s = 8; s < 64; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s])) continue;
        const int f = FileOf(s), r = RankOf(s);
        // This holds for every black pawn, pushable or not: one possible capture breaks the
        // pattern.
        if (HoldsWhitePiece(*this, f - 1, r - 1) || HoldsWhitePiece(*this, f + 1, r - 1)) return false;
        const uint8_t push = uint8_t(s - 8);
        // A marked pawn's push is refused: no pusher.
        if (m_aSquares[s] != BP || m_aSquares[push] || IsPawnPinnedForPush(*this, s)) continue;
        ++pushers;
        if (r - 1 < 6)
            for (int df = -1; df <= 1; df += 2) {
                // A black pawn beside the pusher guards the square it pushes to: with pawns on d5
                // and e5, d5 covers e4. Only a neighbour pinned on a rank or diagonal is passed
                // over.
                const int nf = f + df;
                if (IsOnBoard(nf, r) && IsBlackPawnKind(m_aSquares[SquareOf(nf, r)]) &&
                    !IsPawnPinnedForPush(*this, SquareOf(nf, r)))
                    return false;
            }
        // The pawn is taken off its square for this test, so lines its push would open count for
        // Black's recapture.
        if (CanBlackCaptureWithPieceRemoved(int8_t(f), int8_t(r - 1), s)) return false;
        uint8_t list[32];
        const uint8_t n = ListUnpinnedWhiteAttackersExceptKing(int8_t(f), int8_t(r - 1), list);
        bool bishop = false;
        // Other white attackers are not enough; at least one unpinned attacker of the push square
        // must be a bishop. The mask reduces a list entry to its square number.
        for (uint8_t i = 0; i < n && !bishop; ++i) bishop = m_aSquares[list[i] & 63] == WB;
        if (!bishop) return false;
    }
    return pushers >= 3;
}

// Returns 0 when the pattern fails, 255 when it holds with the black king on the fourth rank, and
// 1 when it holds with the king higher up.
uint8_t TChessboard::IsBlockedPawnWallPattern() {
    const uint8_t* c = m_aPieceCounts;
    // White's whole force besides king and pawns must be a single queen.
    if (CountOfficers(*this, true) != 1 || c[PC_WQ] != 1) return 0;
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    int pawns = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if (IsOnBoard(kf + df, kr + dr) &&
                IsBlackPawnKind(m_aSquares[SquareOf(kf + df, kr + dr)]))
                ++pawns;
    // The king must stand one step from the edge with exactly three black pawns around it. Its
    // rank index of at least 3 keeps the square two below it on the board.
    if (pawns != 3 || BlackKingEdgeDistance() != 1 || !c[PC_WP] || kr < 3) return 0;
    // With the king on b6 this asks for a black pawn on b5 blocked by a white pawn on b4. The
    // squares a5 and c5 must then be empty.
    if (m_aSquares[SquareOf(kf, kr - 2)] != WP ||
        !IsBlackPawnKind(m_aSquares[SquareOf(kf, kr - 1)]))
        return 0;
    if ((kf > 0 && m_aSquares[SquareOf(kf - 1, kr - 1)]) || (kf < 7 && m_aSquares[SquareOf(kf + 1, kr - 1)])) return 0;
    // The white king stands on the first rank with a black pawn directly in front, and that pawn
    // is guarded by something other than the black king, so the white king cannot simply take it.
    if (m_nWhiteKingRank != 0 || !IsBlackPawnKind(m_aSquares[SquareOf(m_nWhiteKingFile, 1)]) ||
        !IsSquareAttackedByBlackExceptKing(m_nWhiteKingFile, 1))
        return 0;
    if (HasMobileBlackOfficer()) return 0;
    // A white pawn that can still promote in time would break the wall, so a single one refuses
    // the pattern.
    for (uint8_t s = 0; s < 64; ++s)
        if (m_aSquares[s] == WP && CanWhitePawnPromoteInTime(s)) return 0;
    return kr == 3 ? 255 : 1;
}

bool TChessboard::IsInnerCornerSquareOpen() const {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    if (BlackKingEdgeDistance() != 0 || g_aEdgeDistance[kf & 7] > 2 || g_aEdgeDistance[kr & 7] > 2) return false;
    // This is the square diagonally inside the nearest corner: for a king on c8 it is b7. It must
    // be empty and not attacked by White.
    const int f = kf < 4 ? 1 : 6, r = kr < 4 ? 1 : 6;
    return m_aSquares[SquareOf(f, r)] == 0 && !IsSquareAttackedByWhite(int8_t(f), int8_t(r));
}

bool TChessboard::IsBlackKingShelteredByOwnMen() const {
    // Black needs at least nine men besides the king.
    if (CountOfficers(*this, false) + m_aPieceCounts[PC_BP] <= 8) return false;
    int occupied = 0, innerOccupied = 0, black = 0, guards = 0, shields = 0;
    int sides[4] = {0, 0, 0, 0}; // above, below, left, right
    // The 5 by 5 block round the king is split into the inner ring of its neighbours and the outer
    // ring beyond. White pieces add only to the occupied counts.
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((!df && !dr) || !IsOnBoard(f, r)) continue;
            const uint8_t code = m_aSquares[SquareOf(f, r)];
            if (!code) continue;
            const bool inner = df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
            ++occupied;
            innerOccupied += inner;
            if (!IsBlackPiece(code)) continue;
            ++black;
            bool counts = !inner;
            if (inner) {
                uint8_t list[32];
                const uint8_t w = ListWhiteAttackersWithXRays(int8_t(f), int8_t(r), list);
                const uint8_t b = ListBlackAttackersWithXRays(int8_t(f), int8_t(r), list);
                // An inner piece counts if at most one white piece attacks it or Black's attackers
                // match White's. Two against one fails, two against two holds. Outer pieces count
                // without this test.
                counts = w <= 1 || b >= w;
                guards += counts;
            } else {
                ++shields;
            }
            if (!counts) continue;
            // A piece may serve two directions: one up and to the left adds to both above and
            // left.
            if (dr > 0) ++sides[0];
            if (dr < 0) ++sides[1];
            if (df < 0) ++sides[2];
            if (df > 0) ++sides[3];
        }
    const int covered = (sides[0] > 0) + (sides[1] > 0) + (sides[2] > 0) + (sides[3] > 0);
    // The strong form wants two holding inner pieces, two outer black pieces and cover from three
    // of the four directions.
    if (guards > 1 && shields > 1 && covered >= 3) return true;
    // Failing that, a crowded block will do: at least seven occupied squares, three of them black,
    // with two or more next to the king. Those two may be of either colour.
    if (occupied > 6 && black > 2) return innerOccupied > 1;
    return false;
}
