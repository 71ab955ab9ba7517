// Endgame knowledge after Black's move: material with which White can no
// longer mate in the plies left.
#include <cstdlib>

#include "board/chessboard.h"
#include "board/piece_scans.h"
#include "search/search_context.h"

namespace {

// Squares are numbered rank * 8 + file from a1 = 0, so b7 is 6 * 8 + 1 = 49. The seventh-rank pair
// serves the king race in DoesBlackKingHoldWrongBishopPawn, the eighth-rank pair the lone-bishop
// verdict.
constexpr uint8_t kB7 = 49, kG7 = 54, kB8 = 57, kG8 = 62;

inline bool IsCornerSquare(int file, int rank) { return (file == 0 || file == 7) && (rank == 0 || rank == 7); }

// Black pieces on the squares around the black king.
int CountBlackNeighbours(const TChessboard& b) {
    int n = 0;
    for (int dr = -1; dr <= 1; ++dr)
        for (int df = -1; df <= 1; ++df) {
            int f = b.m_nBlackKingFile + df, r = b.m_nBlackKingRank + dr;
            if ((df || dr) && IsOnBoard(f, r) && IsBlackPiece(b.m_aSquares[SquareOf(f, r)])) ++n;
        }
    return n;
}

// The move that produced `parent` took a piece; unknown without a grandparent.
bool WasMoveIntoParentCapture(const TChessboard* parent, bool unknown) {
    // The caller passes unknown = true, so a missing history counts as a capture and withholds the
    // verdict.
    if (!parent) return unknown;
    const TChessMove& m = parent->m_move;
    if (m.m_nFrom == m.m_nTo) return false;
    const TChessboard* grand = parent->m_pParent;
    if (!grand) return unknown;
    return grand->m_aSquares[m.m_nTo] != 0;
}

// White's bishops all stand on squares of one colour.
bool AreWhiteBishopsOneColoured(const TChessboard& b) {
    if (b.m_aPieceCounts[PC_WB] <= 1) return true;
    if (b.m_bPieceSquaresValid)
        return SquareColour(b.m_aWhitePieceSquares[WPS_BISHOP1]) == SquareColour(b.m_aWhitePieceSquares[WPS_BISHOP2]);
    int colour = -1;
    for (int s = 0; s < 64; ++s) {
        if (b.m_aSquares[s] != WB) continue;
        if (colour < 0)
            colour = SquareColour(s);
        else if (SquareColour(s) != colour)
            return false;
    }
    return true;
}

// Mate within two moves from the position (within one with a single ply
// left), on a capped copy when more than three plies are left.
bool ProbeMateInTwo(TChessboard& b) {
    if (b.m_shPliesLeft <= 1) return b.HasMateInOne();
    if (b.m_shPliesLeft <= 3) return b.IsMateInTwo();
    // This slot is overwritten, whatever lay there. With 6 plies left the copy goes to slot 6 and
    // searches as if 3 were left, while `b` keeps its own count. Needs a context with a board
    // stack.
    TChessboard& copy = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    copy = b;
    copy.m_shPliesLeft = 3;
    copy.m_pParent = b.m_pParent;
    return copy.IsMateInTwo();
}

// The material verdicts: 255 when White's material cannot mate in time.
// kData: the form of the data searches, which judge every ply and leave the
// pace of White's pawns to the data.
template <bool kData>
uint8_t ApplyMaterialVerdicts(TChessboard& b, bool bThisMoveCaptured) {
    const uint8_t* c = b.m_aPieceCounts;
    // The answer 1 means only that no verdict was reached, not that White can mate.
    if ((!kData && b.m_shPliesLeft < 3) || c[PC_WQ] || c[PC_WR] || c[PC_WB] + c[PC_WN] > 2) return 1;
    const int edge = b.BlackKingEdgeDistance();
    const int bkf = b.m_nBlackKingFile, bkr = b.m_nBlackKingRank;

    if (c[PC_WN] == 2) {
        if (c[PC_WP]) return 1;
        const int officers = c[PC_BN] + c[PC_BB] + c[PC_BR] + c[PC_BQ];
        if (c[PC_BP] == 0) {
            if (officers == 0) {
                if (edge != 0) return 255;
                // On the edge a bare king gets the verdict only when neither of the last two plies
                // was a capture.
                if (!bThisMoveCaptured && !WasMoveIntoParentCapture(b.m_pParent, true)) return 255;
            } else if (c[PC_BQ] == officers) {
                // Black's officers can block their own king, so on the edge a real mate test
                // decides: one move when all are queens, two when a rook is among them. A bishop,
                // knight or pawn leaves the case open.
                if (edge != 0 || !b.HasMateInOne()) return 255;
            } else if (c[PC_BB] == 0 && c[PC_BN] == 0) {
                if (edge != 0 || !ProbeMateInTwo(b)) return 255;
            }
        }
        b.m_shStateFlags |= STF_MATERIAL_EXAMINED;
        return 1;
    }
    if (c[PC_WN] == 0 && c[PC_WB] == 0) {
        if (c[PC_WP] == 0 || (!kData && b.AreWhitePawnsOutOfPlay())) return 255;
        return 1;
    }
    // Past this line White has exactly one minor piece and no pawn.
    if (c[PC_WB] + c[PC_WN] != 1 || c[PC_WP]) return 1;

    b.m_shStateFlags |= STF_MATERIAL_EXAMINED;
    if (c[PC_WB] == 1) {
        const int neighbours = CountBlackNeighbours(b);
        if (neighbours == 0) return 255;
        const uint8_t king = b.BlackKingSquare();
        // A single blocker keeps the case open only in a corner or on b8 or g8: king e8 with a
        // pawn on e7 gives 255, king g8 with one neighbour gives 1.
        if (neighbours == 1 && !IsCornerSquare(bkf, bkr) && king != kG8 && king != kB8) return 255;
        return 1;
    }
    // A single knight.
    const int men = c[PC_BN] + c[PC_BB] + c[PC_BR] + c[PC_BQ] + c[PC_BP];
    // The exception is a lone pawn on the king's own a- or h-file, such as king h1 and pawn h2.
    if (men <= 1 && !((bkf == 0 || bkf == 7) && b.HasBlackPawnOnFile(int8_t(bkf)))) return 255;
    if (c[PC_BP] == 0) {
        int score = CountBlackNeighbours(b) + (edge == 0 ? 3 : 0) + (IsCornerSquare(bkf, bkr) ? 2 : 0);
        // King e8 with one neighbour scores 1 + 3 = 4, which is a verdict while the white king is
        // more than two steps away and none when it is nearer. A corner scores at least 3 + 2 = 5
        // and so never gets the verdict here.
        int needed = KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) > 2 ? 5 : 4;
        if (score < needed) return 255;
    }
    return 1;
}

// The black king in the corner of a rook pawn that White's bishops cannot help.
uint8_t WrongBishopCornerTest(const TChessboard& b, uint8_t pawnSquare) {
    const int bkf = b.m_nBlackKingFile, bkr = b.m_nBlackKingRank;
    if (bkr < 6 || std::abs(bkf - FileOf(pawnSquare)) > 1) return 1;
    if (CountBlackNeighbours(b) != 0 || b.HasWhitePawnCapture()) return 1;
    if (bkr == 6 || b.m_aPieceCounts[PC_BP] < 2) return 255;
    return b.HasBlackPawnPairBeforeRookPawn(pawnSquare) ? 1 : 255;
}

uint8_t ApplyWrongBishopRule(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    const bool bishopsAndPawnsOnly = !c[PC_WN] && !c[PC_WR] && !c[PC_WQ] && c[PC_WP] && c[PC_WB];
    // The flag records that the bishops miss the promotion corner. While it is set, only the
    // material, the bishops' colour and the pawns' file are checked again; when one of these
    // fails, the flag is dropped below.
    if (!(b.m_shStateFlags & STF_WRONG_BISHOP)) {
        if (!bishopsAndPawnsOnly || !AreWhiteBishopsOneColoured(b) || !b.AreWhitePawnsOnOneRookFile()) return 1;
        const uint8_t pawn = uint8_t(FirstSquareHolding(b, WP));
        if (pawn == kNoSquare) return 1;
        const int file = FileOf(pawn);
        if (file != 0 && file != 7) return 1;
        if (SquareColour(FirstWhiteBishopSquare(b)) == SquareColour(SquareOf(file, 7))) return 1;
        b.m_shStateFlags |= STF_WRONG_BISHOP;
        return WrongBishopCornerTest(b, pawn);
    }
    if (bishopsAndPawnsOnly && AreWhiteBishopsOneColoured(b) && b.AreWhitePawnsOnOneRookFile()) {
        const uint8_t pawn = uint8_t(FirstSquareHolding(b, WP));
        if (pawn != kNoSquare) return WrongBishopCornerTest(b, pawn);
    }
    b.m_shStateFlags &= uint16_t(~STF_WRONG_BISHOP);
    return 1;
}

} // namespace

bool TChessboard::DoesBlackKingStopLonePawn() const {
    const int pawn = FirstSquareHolding(*this, WP);
    if (pawn == kNoSquare) return false;
    const int pf = FileOf(pawn), pr = RankOf(pawn);
    const int bkf = m_nBlackKingFile, bkr = m_nBlackKingRank;
    const int wkf = m_nWhiteKingFile, wkr = m_nWhiteKingRank;

    if (pf == 0 || pf == 7) return std::abs(bkf - pf) <= 1 && bkr > pr;
    if (pr <= 1) return false;
    if (bkf == pf && (bkr == pr + 1 || bkr == pr + 2) && bkr != 7) return true;
    if (pr >= 5) return false;
    // The king must now be one step from the square in front of the pawn; standing on that square
    // was answered above.
    if (KingDistance(BlackKingSquare(), SquareOf(pf, pr + 1)) != 1) return false;
    if (wkr == pr + 2 && std::abs(wkf - pf) <= 1) return false;

    // `side` is the file across the pawn from the black king. Pawn e4 and king d5 give the f-file
    // and the fifth rank as reference: a white king on f3 is too far back and the pawn is stopped,
    // one on f4 is not.
    int side, reference;
    if (bkr == pr) {
        side = bkf == pf - 1 ? pf + 1 : pf - 1;
        reference = pr;
    } else if (bkf == pf - 1) {
        side = pf + 1;
        reference = pr + 1;
    } else {
        side = pf - 1;
        reference = pr + 1;
    }
    if (std::abs(wkf - side) > 1) return true;
    if (std::abs(wkr - reference) <= 1) return false;
    return std::abs(wkr - (pr + 2)) > 1;
}

bool TChessboard::DoesBlackKingHoldWrongBishopPawn() const {
    const int pawn = FirstSquareHolding(*this, WP);
    if (pawn == kNoSquare) return false;
    const int pf = FileOf(pawn), pr = RankOf(pawn);
    if (pf != 0 && pf != 7) return false;
    const int bkf = m_nBlackKingFile, bkr = m_nBlackKingRank;
    const uint8_t promotionSquare = SquareOf(pf, 7);
    const uint8_t bishop = FirstWhiteBishopSquare(*this);
    if (std::abs(bkf - pf) > 1 || bkr <= pr || bishop == kNoSquare ||
        SquareColour(bishop) == SquareColour(promotionSquare))
        return false;
    const uint8_t king = BlackKingSquare();
    if (KingDistance(king, promotionSquare) <= 1) return true;
    const uint8_t corner = pf == 0 ? kB7 : kG7;
    // White is credited with one step, as the side to move. With the black king on b6, one step
    // from b7, a white king on e4 needs 3 and 3 - 1 > 1 holds; from d5 it needs 2 and the test
    // fails.
    return KingDistance(WhiteKingSquare(), corner) - 1 > KingDistance(king, corner);
}

bool TChessboard::AreWhitePawnsOutOfPlay() const {
    // White moves first, so 5 plies hold 3 white moves.
    const int w = (m_shPliesLeft + 1) / 2;
    const int bkf = m_nBlackKingFile, bkr = m_nBlackKingRank;
    // The pawns of the second to seventh ranks, from a2 upward, as a set.
    constexpr uint64_t kMiddleRanks = 0x00FFFFFFFFFFFF00ULL;
    for (uint64_t pawns = attack_tables::ReadSquareSets(m_aSquares).whitePawns & kMiddleRanks;
         pawns != 0; pawns &= pawns - 1) {
        const int s = std::countr_zero(pawns);
        const int pf = FileOf(s), pr = RankOf(s);
        // A pawn that can promote in time is in play. The double step saves a move from the second
        // rank: five moves instead of six.
        if (pr == 1 ? w >= 5 : w >= 7 - pr) return false;
        if (std::abs(bkf - pf) > w + 1) continue;
        if (bkr > pr) {
            // Steps until the pawn stands one rank below the king, where it could give check. Pawn
            // e2 against a king on e6 has 5 - 1 - 1 = 3, or 2 with the double step.
            int x = bkr - pr - 1;
            if (pr == 1 && x != 0) --x;
            if (x <= w) return false;
        } else if (m_shPliesLeft == 1 || pr - bkr + 3 <= w) {
            return false;
        }
    }
    return true;
}

uint8_t TChessboard::ApplyEndingVerdicts(bool bThisMoveCaptured) {
    // A material verdict ends the test before the wrong-bishop flag is read or changed.
    if (ApplyMaterialVerdicts<false>(*this, bThisMoveCaptured) == 255) return 255;
    return ApplyWrongBishopRule(*this);
}

uint8_t TChessboard::ApplyMaterialVerdictsOfData(bool bThisMoveCaptured) {
    return ApplyMaterialVerdicts<true>(*this, bThisMoveCaptured);
}
