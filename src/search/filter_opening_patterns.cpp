// Endgame configurations in which White's plan is not the usual mating
// attack: a lone queen, pawn races, a queen pinning a bishop on the edge
// file, a rook holding back pawns about to promote.
#include <cstdlib>

#include "board/piece_scans.h"
#include "search/filter_opening_stages.h"
#include "search/search_context.h"

namespace {

// Fills the pattern fields of the node's filter frame from piece counts, king positions and pawn
// structure. ComputeMaterialPatternValues drives the tests and splits the one result of
// GetPawnRaceState into two flags. FindFreeRunningBlackPawn supports both the race state and the
// negative lone-queen mode. CanCaptureLeadToPawnRace asks the race question again on a child board
// after a capture, and that trial overwrites a slot of the context's board stack.
int WhiteOfficers(const TChessboard& b) {
    return b.m_aPieceCounts[PC_WQ] + b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WB] + b.m_aPieceCounts[PC_WN];
}
int BlackOfficers(const TChessboard& b) {
    return b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BB] + b.m_aPieceCounts[PC_BN];
}

// Black pieces, pawns included, on the eight squares around the black king.
int CountBlackKingNeighbours(const TChessboard& b) {
    int n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = b.m_nBlackKingFile + df, r = b.m_nBlackKingRank + dr;
            if ((df || dr) && IsOnBoard(f, r) && (b.m_aSquares[SquareOf(f, r)] & BLACK)) ++n;
        }
    return n;
}

bool IsCornerSquare(int s) { return s == 0 || s == 7 || s == 56 || s == 63; }

// A black piece on the line to its own king that it may not leave.
bool IsPinnedToBlackKing(const TChessboard& b, uint8_t square) {
    return AreAligned(square, b.BlackKingSquare()) &&
           b.IsPinLineToBlackKing(int8_t(FileOf(square)), int8_t(RankOf(square)));
}

// The slot used is m_aBoardStack[m_shPliesLeft], so the index must lie between 1 and
// kBoardStackSize - 1.
bool HasChildSlot(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 && b.m_shPliesLeft < kBoardStackSize;
}

// Mode 1 is for a black side with no officer or a single minor piece; -1 is for a stronger one
// with at most one mobile piece and a pawn free to run; 0 is neither.
int8_t ComputeLoneQueenMode(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_WQ] != 1 || c[PC_WR] || c[PC_WB] || c[PC_WN]) return 0;
    const int edge = b.BlackKingEdgeDistance();
    const bool minorOnly = !c[PC_BQ] && !c[PC_BR] && c[PC_BB] + c[PC_BN] == 1;
    if (BlackOfficers(b) == 0 || minorOnly) {
        const int nb = CountBlackKingNeighbours(b);
        if (nb <= 2 && edge != 0) return 1;
        if (nb <= 1 && !IsCornerSquare(b.BlackKingSquare())) return 1;
        if (KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) > 3 && b.CountWhitePawnsInBlackKingZone() == 0) {
            bool advanced = false;
            // Squares 48 to 63 are the top two ranks. A pawn found here ends in mode 0, because
            // the next test rejects any white pawn.
            for (int s = 48; s < 64 && !advanced; ++s) advanced = b.m_aSquares[s] == WP;
            if (!advanced) return 1;
        }
        if (c[PC_WP] != 0 || edge == 0) return 0;
        // Off the edge, 0 to 2 neighbours have already returned 1 above, so exactly 3 passes here
        // and 4 or more fails.
        return nb <= 3 ? 1 : 0;
    }
    const uint8_t* root = b.m_pContext->m_aRootMobileBlackOfficerCounts;
    if ((root[0] | root[1] | root[2] | root[3]) != 0 && b.CountMobileBlackPieces(false) <= 1 &&
        b.FindFreeRunningBlackPawn() != kNoSquare)
        return -1;
    return 0;
}

bool IsPinnedBishopPattern(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_WQ] != 1 || c[PC_WR] || c[PC_WB] || c[PC_WN] || c[PC_WP]) return false;
    if (!b.m_bPieceSquaresValid || c[PC_BB] == 0 || b.m_nWhiteChecker != kNoSquare) return false;
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    if (kf != 0 && kf != 7) return false;
    const uint8_t q = WhiteQueenSquare(b);
    if (q >= 64 || FileOf(q) != kf || RankOf(q) < kr) return false;
    if (KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) != 2) return false;
    int bishops = 0;
    int last = -1;
    // Anything but black bishops between queen and king breaks the pattern. The walk goes
    // downward, so last ends as the lowest bishop's rank: with the king on rank 0, a bishop on
    // rank 1 passes and a lone one on rank 2 fails.
    for (int r = RankOf(q) - 1; r > kr; --r) {
        const uint8_t code = b.m_aSquares[SquareOf(kf, r)];
        if (code == 0) continue;
        if (code != BB) return false;
        ++bishops;
        last = r;
    }
    if (bishops == 0 || last != kr + 1) return false;
    return b.AreBlackPawnsOutOfQueenReach();
}

} // namespace

uint8_t TChessboard::FindFreeRunningBlackPawn() {
    for (uint8_t s = 8; s < 32; ++s) {
        if (m_aSquares[s] != BP) continue; // a run needs pushes: only a plain pawn (0x82) makes them
        if (IsPinnedToBlackKing(*this, s)) continue;
        const int f = FileOf(s), r = RankOf(s);
        // The run is tested from the square in front, which exists because the scan starts on rank
        // 1.
        if (CanBlackPawnRunUnopposed(int8_t(f), int8_t(r - 1))) return s;
        for (int side = -1; side <= 1; side += 2) {
            const int cf = f + side;
            if (!IsOnBoard(cf, r - 1) || m_aSquares[SquareOf(cf, r - 1)] != WP) continue;
            // Taking a white pawn also starts a run, provided White does not attack that square
            // and the new file is open to the pawn.
            if (!IsSquareAttackedByWhite(int8_t(cf), int8_t(r - 1)) && CanBlackPawnRunUnopposed(int8_t(cf), int8_t(r - 1)))
                return s;
        }
    }
    return kNoSquare;
}

// Returns 1 when a black pawn can run and no white pawn promotes in time, 255 when both sides have
// a runner, else 0. Two white officers are accepted only if both are minor pieces.
uint8_t TChessboard::GetPawnRaceState() {
    const uint8_t* c = m_aPieceCounts;
    const int officers = WhiteOfficers(*this);
    if (c[PC_BP] == 0 || BlackOfficers(*this) != 0 || officers > 2) return 0;
    if (officers == 2 && (c[PC_WQ] || c[PC_WR])) return 0;

    bool race = false;
    // White moves available for promoting: 6 plies left give 4, so a pawn on rank 3 still counts
    // and one on rank 2 does not.
    const int reach = m_shPliesLeft / 2 + 1;
    for (uint8_t s = 0; s < 64 && !race; ++s)
        if (m_aSquares[s] == WP && !HasBlackPawnAheadNearFile(int8_t(FileOf(s)), int8_t(RankOf(s))) &&
            7 - RankOf(s) <= reach)
            race = true;

    const int flights = CountBlackKingFlightSquares();
    bool holds = flights >= 2;
    if (c[PC_WQ] == 0 && (c[PC_WP] < 3 || CountWhitePawnsInBlackKingZone() < 3)) {
        bool special = false;
        if (officers == 2 && KingDistance(WhiteKingSquare(), BlackKingSquare()) == 2) {
            for (int f = m_nBlackKingFile - 1; f <= m_nBlackKingFile + 1 && !special; ++f)
                for (int r = m_nBlackKingRank - 2; r <= m_nBlackKingRank - 1 && !special; ++r)
                    special = IsOnBoard(f, r) && m_aSquares[SquareOf(f, r)] == WP;
        }
        // Without a white queen one flight square is normally enough. Two are still needed when
        // the close king, two minor pieces and a pawn below the black king come with at least two
        // officers attacking the king zone.
        if (!special || CountWhiteOfficerAttackersOfBlackKingZone() <= 1) holds = flights >= 1;
    }
    if (race) return (holds && FindFreeRunningBlackPawn() != kNoSquare) ? 255 : 0;
    if (holds || (c[PC_WP] == 0 && officers == 1 && BlackKingEdgeDistance() != 0))
        return FindFreeRunningBlackPawn() != kNoSquare ? 1 : 0;
    return 0;
}

// The material tests fit GetPawnRaceState: taking the only black officer leaves none, and one
// heavy piece or two minor pieces is a force it accepts. A result of 255 does not count.
bool TChessboard::CanCaptureLeadToPawnRace() {
    const uint8_t* c = m_aPieceCounts;
    if (BlackOfficers(*this) != 1) return false;
    const int heavy = c[PC_WQ] + c[PC_WR], minor = c[PC_WB] + c[PC_WN];
    if (!((heavy == 1 && minor == 0) || (heavy == 0 && minor == 2))) return false;
    if (!HasChildSlot(*this)) return false;
    uint8_t target = kNoSquare;
    for (uint8_t s = 0; s < 64 && target == kNoSquare; ++s)
        if ((m_aSquares[s] & BLACK) && (m_aSquares[s] & 0x1F) >= PK_BISHOP) target = s;
    if (target == kNoSquare) return false;
    uint8_t capturers[40];
    const uint8_t n = ListLegalWhiteCapturers<2>(int8_t(FileOf(target)), int8_t(RankOf(target)), capturers);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t from = capturers[i];
        TChessMove move{from, target, 0, 0};
        if (m_aSquares[from] == WP) {
            if (RankOf(from) == 7) continue;
            // A capture on the last rank is tried as a queen promotion only.
            if (RankOf(target) == 7) move.m_nPromotion = PK_QUEEN;
            else if (RankOf(from) == RankOf(target)) move.m_nTo = uint8_t(target + 8); // en passant
        }
        TChessboard& child = m_pContext->m_aBoardStack[m_shPliesLeft];
        child = *this;
        child.m_pParent = this;
        if (child.MakeWhiteMove(move) && child.GetPawnRaceState() == 1) return true;
    }
    return false;
}

bool TChessboard::AreBlackPawnsOutOfQueenReach() {
    if (HasBlackOfficerLegalMove()) return false;
    const uint8_t q = WhiteQueenSquare(*this);
    if (q >= 64) return false;
    int acceptedFiles = 0; // bit per file
    for (int f = 0; f < 8; ++f) {
        int square = -1;
        for (int r = 1; r <= 6 && square < 0; ++r)
            if (IsBlackPawnKind(m_aSquares[SquareOf(f, r)])) square = SquareOf(f, r);
        if (square < 0) continue;
        if (((f > 0 && (acceptedFiles >> (f - 1)) & 1)) || (f < 7 && ((acceptedFiles >> (f + 1)) & 1))) return false;
        const uint8_t below = m_aSquares[square - 8];
        // A pawn blocked by a black piece or the white king passes and leaves its file unmarked,
        // so it does not rule out a neighbour.
        if ((below & BLACK) || below == WK) continue;
        const int fromQueen = std::abs(f - FileOf(q));
        // The farther the file, the lower the pawn may stand: with the queen on file 0, a pawn on
        // file 2 needs rank 5 or higher, one on file 4 rank 3 or higher.
        if (fromQueen < 2 || std::abs(f - m_nWhiteKingFile) == 1 || RankOf(square) < 7 - fromQueen) return false;
        acceptedFiles |= 1 << f;
    }
    return true;
}

bool TChessboard::IsRookAgainstPawnsPattern() const {
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_WP] != 1 || c[PC_WR] != 1 || c[PC_WQ] || c[PC_WB] || c[PC_WN] || BlackOfficers(*this) != 0) return false;
    uint8_t rook = kNoSquare;
    // The stored square counts only if the board confirms a rook there; otherwise the board is
    // scanned.
    if (m_bPieceSquaresValid && m_aWhitePieceSquares[WPS_ROOK1] < 64 && m_aSquares[m_aWhitePieceSquares[WPS_ROOK1]] == WR)
        rook = m_aWhitePieceSquares[WPS_ROOK1];
    else
        rook = FirstSquareHolding(*this, WR);
    if (rook >= 64 || RankOf(rook) != 0) return false;
    for (int side = -1; side <= 1; side += 2) {
        const int f = FileOf(rook) + side;
        // An unpinned black pawn on rank 1 beside the rook's file could take the rook.
        if (IsOnBoard(f, 1) && IsBlackPawnKind(m_aSquares[SquareOf(f, 1)]) && !IsPinnedToBlackKing(*this, SquareOf(f, 1)))
            return false;
    }
    if (KingDistance(rook, BlackKingSquare()) == 1) return false;
    int pawns = 0, low = 0, files = 0;
    for (int s = 8; s < 56; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s])) continue;
        ++pawns;
        if (s <= 16) ++low;
        files |= 1 << FileOf(s);
    }
    if (pawns < 2 || low < 2) return false;
    // No two pawns may stand on neighbouring files: files 0 and 2 give 5 & 2 = 0, files 0 and 1
    // give 3 & 1 = 1.
    return (files & (files >> 1)) == 0;
}

void ComputeMaterialPatternValues(TChessboard& node, TNodeFilterFrame& f) {
    f.nLoneQueenMode = ComputeLoneQueenMode(node);
    const uint8_t race = node.GetPawnRaceState();
    f.bBlackPawnRace = race == 1;
    f.bPawnRaceWithWhitePromotion = race == 255;
    f.bPinnedBishopPattern = IsPinnedBishopPattern(node);
    f.bCaptureLeadsToPawnRace = node.CanCaptureLeadToPawnRace();
    // Needs the race flag set above; any state but 255 skips the rook test.
    f.bRookAgainstPawnsPattern = f.bPawnRaceWithWhitePromotion && node.IsRookAgainstPawnsPattern();
}
