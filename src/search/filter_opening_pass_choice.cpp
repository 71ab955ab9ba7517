// The filter's choice between the quick first pass and the full main pass,
// with the board predicates only this choice uses.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "search/board_scans.h"
#include "search/filter_opening_stages.h"

namespace {

// This bit and the next three belong to m_shSearchFlags. The first two together mark a thin ending
// without a forced promotion.
constexpr uint16_t kNoForcedPromotion = 0x0002;
constexpr uint16_t kThinEnding = 0x0004;
constexpr uint16_t kMainPassMark = 0x0008;
constexpr uint16_t kLoneMinorMark = 0x0100;
constexpr uint16_t kSingleQueenPattern = 0x1000; // bit of m_shStateFlags

// First means the quick pass. R is not final: ChooseFirstPass may run the rules again or still
// accept the node through the bishop and rook pawn test.
enum class TRoad { First, R };

// Flights of the black king with the king lifted off its square.
int LiftedFlights(TChessboard& b) {
    // With the king left standing, a rook on e1 checking a king on e4 would seem not to reach e5.
    // The board is changed in place, so the king must be put back before returning.
    const uint8_t king = b.BlackKingSquare();
    b.m_aSquares[king] = 0;
    const int n = b.CountBlackKingFlightSquares();
    b.m_aSquares[king] = BK;
    return n;
}

int CountBlackKingNeighbours(const TChessboard& b) {
    int n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = b.m_nBlackKingFile + df, r = b.m_nBlackKingRank + dr;
            if ((df || dr) && IsOnBoard(f, r) && (b.m_aSquares[SquareOf(f, r)] & BLACK)) ++n;
        }
    return n;
}

// Scans from square 0 upwards and gives kNoSquare when the code is absent, so callers check for a
// value below 64 before using the result.
uint8_t FindFirst(const TChessboard& b, uint8_t code) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == code) return s;
    return kNoSquare;
}

// A black pawn straight ahead of the piece on its file, with only empty
// squares or the white king between.
bool HasBlackPawnInFront(const TChessboard& b, int square) {
    for (int s = square + 8; s < 64; s += 8) {
        const uint8_t code = b.m_aSquares[s];
        if (IsBlackPawnKind(code)) return true;
        if (code != 0 && code != WK) return false;
    }
    return false;
}

// Neighbours off the board are skipped, so a piece in a corner is judged by a single square.
template <class Pred> bool AllDiagonalNeighbours(int square, Pred pred) {
    for (int df = -1; df <= 1; df += 2)
        for (int dr = -1; dr <= 1; dr += 2) {
            const int f = FileOf(square) + df, r = RankOf(square) + dr;
            if (IsOnBoard(f, r) && !pred(SquareOf(f, r))) return false;
        }
    return true;
}

// Steps of the rule list; the node goes to the first pass or to rule R.
TRoad RunPassRules(TChessboard& b, TNodeFilterFrame& f) {
    // The first matching rule decides, so the order matters: later rules rely on the material that
    // earlier ones have ruled out.
    const uint8_t* c = b.m_aPieceCounts;
    const uint16_t flags = b.m_shSearchFlags;
    const int edge = b.BlackKingEdgeDistance();
    if ((flags & kNoForcedPromotion) && (flags & kThinEnding) && f.nWhiteQueens == 0) return TRoad::R;
    if (f.nWhiteOfficers == 0 || b.HasSpecialHeuristic(SH_CAPTUREKNIGHT) || (flags & kMainPassMark) ||
        (b.m_shStateFlags & kSingleQueenPattern))
        return TRoad::R;
    // An edge distance of 0 means the king stands on the edge. This rule needs a king away from
    // it, no queen, at most one other white officer and at least two flights.
    if ((flags & kLoneMinorMark) && c[PC_WQ] == 0 && edge != 0 && c[PC_WR] + c[PC_WB] + c[PC_WN] <= 1 &&
        LiftedFlights(b) >= 2)
        return TRoad::R;
    if ((flags & kNoForcedPromotion) && c[PC_WQ] == 0 && c[PC_WR] == 0) {
        const int blackOfficers = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
        if (blackOfficers == 0 && !b.HasKingEdgeHeuristic(true)) return TRoad::R;
        if (edge != 0 && LiftedFlights(b) >= 3) return TRoad::R;
    }
    if ((b.m_nMoveRestriction & 3) + f.nLoneQueenMode > 0) return TRoad::R;
    if (f.bCaptureLeadsToPawnRace || f.bPawnRaceWithWhitePromotion || f.bBlackPawnRace) return TRoad::R;
    if (f.bShortWindow && c[PC_WQ] + c[PC_WR] < 2) return TRoad::R;
    const bool locked = b.IsLockedPositionWithSingleFlight();
    // Written only when the rules get this far; the earlier returns leave the field as it was.
    f.bLockedPosition = locked ? 1 : 0;
    if (locked) return TRoad::R;

    const int qr = c[PC_WQ] + c[PC_WR];
    const uint8_t bk = b.BlackKingSquare();
    const int kings = KingDistance(b.WhiteKingSquare(), bk);
    if (qr >= 2) return TRoad::First;
    // Without queen or rook, two minor pieces are enough for the first pass. A single one needs a
    // black king with fewer than three flights.
    if (qr == 0) {
        if (c[PC_WB] + c[PC_WN] >= 2) return TRoad::First;
        return LiftedFlights(b) < 3 ? TRoad::First : TRoad::R;
    }
    if (c[PC_WB] + c[PC_WN] >= 2) return TRoad::First;
    // From here White has exactly one queen or rook and at most one minor piece.
    const int nb = CountBlackKingNeighbours(b);
    if (c[PC_WR] == 1) {
        const int zonePawns = b.CountWhitePawnsInBlackKingZone();
        if (zonePawns >= 2) return TRoad::First;
        if (edge != 0) {
            const int fl = LiftedFlights(b);
            if (fl >= 5) return TRoad::R;
            // Here the king has at most four flights. With 3 flights, 3 black neighbours and the
            // kings 5 apart the answer is R; a fourth neighbour exceeds max(3, 2) and gives the
            // first pass.
            if (fl < 2 || nb > std::max(fl, 2) || kings <= 3) return TRoad::First;
            return TRoad::R;
        }
        // On the edge the rook needs one helper: a near white king, a white pawn in the zone, or
        // two black pieces crowding their king.
        return (kings <= 4 || zonePawns >= 1 || nb >= 2) ? TRoad::First : TRoad::R;
    }
    // The queen, with at most one minor piece.
    const int blackHeavy = c[PC_BQ] + c[PC_BR], blackMinor = c[PC_BB] + c[PC_BN];
    if (edge != 0) {
        if (kings >= 4 && blackMinor <= 1 && blackHeavy == 0 && b.CountWhitePawnsInBlackKingZone() == 0 && nb == 0)
            return TRoad::R;
        if (c[PC_WP] == 0 && c[PC_WB] == 0 &&
            !b.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE | SH_KEEPKINGONTHEEDGE))
            return TRoad::R;
    } else if (c[PC_WB] == 0 && c[PC_WN] <= 1) {
        if (blackMinor == 1 && blackHeavy == 0 && kings >= 5 && b.CountWhitePawnsInBlackKingZone() == 0 && nb == 0)
            return TRoad::R;
    }
    // Past this line White has a queen and one bishop, and no knight, as two minor pieces have
    // already returned.
    if (c[PC_WB] != 1) return TRoad::First;
    if (edge == 0 && kings < 4) return TRoad::First;
    if (blackHeavy > 0) return TRoad::First;
    const uint8_t s = FindFirst(b, WB);
    if (s < 64 && !b.IsWhiteBishopTrappedByPawns(s) && b.CanWhiteBishopApproachBlackKing(s) &&
        b.HasWhiteBishopFreeStep(s))
        return TRoad::First;
    const uint8_t q = FindFirst(b, WQ);
    // The limit is normally 2, so no flight or one flight gives the first pass. A queen two
    // squares from a king without black neighbours lowers it to 1: a single flight then gives R,
    // while with one neighbour it would give the first pass.
    int m = 2;
    if (q < 64 && KingDistance(q, bk) == 2) m = nb > 0 ? 2 : 1;
    return LiftedFlights(b) < m ? TRoad::First : TRoad::R;
}

// A lone bishop with a rook pawn of the wrong colour: the first pass only
// while no black pawn blocks the file (or its neighbour does not).
bool IsBishopAndRookPawnFirstPass(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] != 0 || c[PC_WN] || c[PC_WR] || c[PC_WQ]) return false;
    if (c[PC_WP] == 0 || c[PC_BP] == 0 || c[PC_WB] == 0) return false;
    int colour = -1;
    int pawn = -1;
    for (int s = 0; s < 64; ++s) {
        if (b.m_aSquares[s] == WB) {
            // Bishops on both colours end the test, since one of them would control the promotion
            // corner. White pawns on two files end it below.
            if (colour >= 0 && SquareColour(s) != colour) return false;
            colour = SquareColour(s);
        } else if (b.m_aSquares[s] == WP) {
            if (pawn < 0) pawn = s;
            else if (FileOf(s) != FileOf(pawn)) return false;
        }
    }
    // The counts checked above guarantee a pawn was found, provided they agree with the board. The
    // scan runs up the ranks, so this is the rearmost white pawn.
    const int file = FileOf(pawn);
    if (file != 0 && file != 7) return false;
    // SquareOf(file, 7) is the promotion corner; a bishop of its colour is not the wrong one, so
    // the case does not apply.
    if (colour == SquareColour(SquareOf(file, 7))) return false;
    if (RankOf(pawn) >= 6) return false;
    bool blocked = false;
    for (int r = RankOf(pawn) + 1; r <= 6 && !blocked; ++r) blocked = IsBlackPawnKind(b.m_aSquares[SquareOf(file, r)]);
    if (!blocked) return true;
    // The file is blocked here. The node still qualifies if the neighbouring file, b or g, has no
    // black pawn ahead of the white one.
    const int next = file == 0 ? 1 : 6;
    for (int r = RankOf(pawn) + 1; r <= 6; ++r)
        if (IsBlackPawnKind(b.m_aSquares[SquareOf(next, r)])) return false;
    return true;
}

} // namespace

// True when every jump that stays on the board lands on a black piece other than the king. An
// empty square or a white piece gives the knight a move; a square holding the black king fails the
// test too.
bool IsBlackKnightWalledIn(const TChessboard& board, uint8_t square) {
    for (const auto& j : kKnightJumpsClockwise) {
        const int f = FileOf(square) + j[0], r = RankOf(square) + j[1];
        if (!IsOnBoard(f, r)) continue;
        const uint8_t code = board.m_aSquares[SquareOf(f, r)];
        if (!(code & BLACK) || code == BK) return false;
    }
    return true;
}

// Looks for a position without queens and rooks where the pieces are jammed, the black king has
// one flight from which it can only go back, and the white king has a free neighbour to move to.
// The cheap count test comes first, then the piece scan, then the king tests.
bool TChessboard::IsLockedPositionWithSingleFlight() {
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_BP] == 0 || c[PC_WQ] || c[PC_BQ] || c[PC_WR] || c[PC_BR]) return false;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (code == WP) {
            // Keeps the read of the square ahead inside the board.
            if (s + 8 >= 64) return false;
            const uint8_t front = m_aSquares[s + 8];
            // The white king in front does not count as a block, because it can step away and free
            // the pawn.
            if (front == 0 || front == WK) return false;
            for (int side = -1; side <= 1; side += 2) {
                const int f = FileOf(s) + side, r = RankOf(s) + 1;
                if (IsOnBoard(f, r) && (m_aSquares[SquareOf(f, r)] & BLACK)) return false;
            }
        } else if (code == WN) {
            // A white knight or bishop with a black pawn ahead on its file is accepted without
            // looking at its moves. Otherwise its neighbouring targets must hold white pawns.
            if (HasBlackPawnInFront(*this, s)) continue;
            for (const auto& j : kKnightJumpsClockwise) {
                const int f = FileOf(s) + j[0], r = RankOf(s) + j[1];
                if (IsOnBoard(f, r) && m_aSquares[SquareOf(f, r)] != WP) return false;
            }
        } else if (code == WB) {
            if (HasBlackPawnInFront(*this, s)) continue;
            if (!AllDiagonalNeighbours(s, [this](int t) { return m_aSquares[t] == WP; })) return false;
        } else if (code == BN) {
            if (!IsBlackKnightWalledIn(*this, uint8_t(s))) return false;
        } else if (code == BB) {
            if (!AllDiagonalNeighbours(s, [this](int t) { return (m_aSquares[t] & BLACK) && m_aSquares[t] != BK; }))
                return false;
        }
    }
    const uint8_t bk = BlackKingSquare(), wk = WhiteKingSquare();
    uint8_t scratch[40];
    // A square is shut when a black piece stands on it or White attacks it. An unprotected white
    // piece leaves it open, as the king could capture there.
    auto shut = [&](int f, int r) {
        return (m_aSquares[SquareOf(f, r)] & BLACK) || IsSquareAttackedByWhite(int8_t(f), int8_t(r));
    };
    // Squares between kings two apart must be held by a black piece or by a white attacker other
    // than the king. One guarded by the white king alone would open when that king moves.
    if (KingDistance(bk, wk) == 2) {
        TSquareList common;
        ListCommonNeighbourSquares(bk, wk, common);
        for (uint8_t i = 0; i < common.m_nCount; ++i) {
            const uint8_t s = common.m_aSquares[i];
            if (!(m_aSquares[s] & BLACK) && !FindWhiteAttackerExceptKing(int8_t(FileOf(s)), int8_t(RankOf(s)), scratch))
                return false;
        }
    }
    int flight = -1, flights = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((!df && !dr) || !IsOnBoard(f, r) || shut(f, r)) continue;
            ++flights;
            flight = SquareOf(f, r);
        }
    if (flights != 1) return false;
    // The king's present square is left out, so the king may return to it. Any other open square
    // next to the flight means it could walk on, and the position is not locked.
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(flight) + df, r = RankOf(flight) + dr;
            if ((!df && !dr) || !IsOnBoard(f, r) || SquareOf(f, r) == bk) continue;
            if (!shut(f, r)) return false;
        }
    return HasWhiteKingFreeNeighbour();
}

// Measures how far the bishop is from a box reaching three squares around the black king, clipped
// to the board, and looks for a free diagonal towards it. At distance 1 or less the answer is yes
// without a path test.
bool TChessboard::CanWhiteBishopApproachBlackKing(uint8_t square) const {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const int L = std::max(kf - 3, 0), Rt = std::min(kf + 3, 7), Bo = std::max(kr - 3, 0), To = std::min(kr + 3, 7);
    const int f = FileOf(square), r = RankOf(square);
    const int fd = f < L ? L - f : (f > Rt ? f - Rt : 0);
    const int rd = r < Bo ? Bo - r : (r > To ? r - To : 0);
    const int d = std::max(fd, rd);
    if (d <= 1) return true;
    // With the black king on g8 the box covers files d to h and ranks 5 to 8. A bishop on a1 is 3
    // files and 4 ranks outside, so d is 4 and n is 3: the up-right path is tested for three
    // steps, ending on d4 beside the box.
    const uint8_t n = uint8_t(d - 1);
    enum { UR, DR, UL, DL };
    struct TRay {
        int dir, df, dr;
    };
    TRay rays[2];
    int count = 0;
    // A bishop near a corner of the box, or diagonally beyond it, gets one direction; one level
    // with the middle of a side gets two. No branch adds more, so two slots suffice.
    if (f <= L + 1) {
        if (r <= Bo + 1) rays[count++] = {UR, f - L, r - Bo};
        else if (r >= To - 1) rays[count++] = {DR, f - L, r - To};
        else {
            rays[count++] = {UR, f - L, r - To};
            rays[count++] = {DR, f - L, r - Bo};
        }
    } else if (f >= Rt - 1) {
        if (r <= Bo + 1) rays[count++] = {UL, f - Rt, r - Bo};
        else if (r >= To - 1) rays[count++] = {DL, f - Rt, r - To};
        else {
            rays[count++] = {UL, f - Rt, r - To};
            rays[count++] = {DL, f - Rt, r - Bo};
        }
    } else if (r >= To - 1) {
        rays[count++] = {DR, f - Rt, r - To};
        rays[count++] = {DL, f - L, r - To};
    } else {
        rays[count++] = {UR, f - Rt, r - Bo};
        rays[count++] = {UL, f - L, r - Bo};
    }
    for (int i = 0; i < count; ++i) {
        // A direction whose file and rank offsets differ by more than 3 is dropped. With the king
        // on h8, a bishop on h1 has offsets 0 and 4, so its single ray is skipped and the answer
        // is no.
        if (std::abs(std::abs(rays[i].df) - std::abs(rays[i].dr)) > 3) continue;
        bool free = false;
        switch (rays[i].dir) {
        case UR: free = IsDiagonalPathFreeUpRight(m_aSquares, int8_t(f), int8_t(r), n); break;
        case DR: free = IsDiagonalPathFreeDownRight(m_aSquares, int8_t(f), int8_t(r), n); break;
        case UL: free = IsDiagonalPathFreeUpLeft(m_aSquares, int8_t(f), int8_t(r), n); break;
        default: free = IsDiagonalPathFreeDownLeft(m_aSquares, int8_t(f), int8_t(r), n); break;
        }
        if (free) return true;
    }
    return false;
}

bool TChessboard::HasWhiteBishopFreeStep(uint8_t square) const {
    const uint8_t bk = BlackKingSquare();
    for (int df = -1; df <= 1; df += 2)
        for (int dr = -1; dr <= 1; dr += 2) {
            const int f = FileOf(square) + df, r = RankOf(square) + dr;
            if (!IsOnBoard(f, r)) continue;
            const uint8_t t = SquareOf(f, r);
            // A step beside the black king counts before occupancy and pins are looked at. Other
            // steps must stay off the edge, avoid white pieces and keep a pinned bishop on its
            // line.
            if (KingDistance(t, bk) == 1) return true;
            const bool inner = f >= 1 && f <= 6 && r >= 1 && r <= 6;
            if (inner && !IsWhitePiece(m_aSquares[t]) && !DoesWhiteMoveBreakPin(square, t)) return true;
        }
    return false;
}

// Returns true for the quick first pass and false for the main pass. ComputeOfficerCounts must
// have filled the officer and queen counts beforehand, as the rules read them.
bool ChooseFirstPass(TChessboard& node, TNodeFilterFrame& f) {
    // In forced-mate mode the rules are consulted only at the root with at most two white
    // officers.
    if (node.HasSpecialHeuristic(SH_FINDFORCEDMATE) &&
        (node.m_shPliesLeft != node.m_shPliesAtRoot || f.nWhiteOfficers > 2))
        return true;
    if (RunPassRules(node, f) == TRoad::First) return true;
    // After a black heavy promotion that White does not attack the thin-
    // ending bit no longer holds: the rules run once more without it.
    const uint8_t* c = node.m_aPieceCounts;
    const TChessMove& last = node.m_move;
    if (node.m_pParent && (last.m_nPromotion & 0x8) && (node.m_shSearchFlags & kNoForcedPromotion) &&
        (node.m_shSearchFlags & kThinEnding) && c[PC_WQ] == 0 && c[PC_WR] == 0 &&
        !node.IsSquareAttackedByWhite(int8_t(FileOf(last.m_nTo)), int8_t(RankOf(last.m_nTo)))) {
        // With both bits set and no white queen, the first run stopped at its opening rule.
        // Clearing this bit lets the second run reach the rest, and the change stays on the node
        // afterwards.
        node.m_shSearchFlags &= uint16_t(~kThinEnding);
        if (RunPassRules(node, f) == TRoad::First) return true;
    }
    return IsBishopAndRookPawnFirstPass(node);
}
