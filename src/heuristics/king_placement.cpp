// Square tests of the white king: the king is teleported onto a square of a
// saved copy of the position, and every black move must lose. Squares that
// only black pawns attack are judged as if the king had taken them first.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/king_placement.h"
#include "search/search_context.h"

namespace {

constexpr int kListSize = 2 * kMaxMoves;

// Turns a position with White to move into one with Black to move by a
// white pass on the next slot; nullptr when there is no ply or slot for it.
TChessboard* AfterWhitePass(TChessboard& b) {
    if (!b.m_pContext || !b.m_pContext->m_aBoardStack || b.m_shPliesLeft >= kBoardStackSize)
        return nullptr;
    if (!b.IsWhiteToMove()) return &b;
    TChessboard& pass = trial_moves::ChildSlot(b);
    const uint8_t king = b.WhiteKingSquare();
    pass.m_move = TChessMove{king, king, 0, pass.m_move.m_nScore};
    --pass.m_shPliesLeft;
    b.m_pContext->m_aStopPly[pass.m_shPliesLeft] = 0;
    pass.m_nBlackChecker = b.m_nBlackChecker;
    pass.m_nWhiteChecker = kNoSquare;
    return &pass;
}

// Is the black pawn on (pf, pr), a candidate attacker of the king's square,
// held by a pin against its own king? `left`: the pawn stands left of the
// square (it takes towards higher files).
bool IsCandidatePawnPinned(const TChessboard& b, int pf, int pr, bool left) {
    const int df = pf - b.m_nBlackKingFile, dr = pr - b.m_nBlackKingRank;
    if (df != 0 && dr != 0 && std::abs(df) != std::abs(dr)) return false;
    const bool edgeFile = pf == 0 || pf == 7, edgeRank = pr == 0 || pr == 7;
    if (edgeFile || edgeRank) {
        if (b.m_shStateFlags & STF_EDGE_DISTANCE) return false;
        const bool alongEdge = (df == 0 && edgeFile) || (dr == 0 && edgeRank);
        if (!alongEdge) return false;
    }
    if (left ? df == -dr : df == dr) return false; // the line is the pawn's own capture diagonal
    return b.IsPinLineToBlackKing(int8_t(pf), int8_t(pr));
}

// Empties the squares for the life of the object (squares only: for tests
// that read the board).
class TLiftedPawns {
public:
    TLiftedPawns(TChessboard& b, const uint8_t* squares, int count)
        : m_b(b), m_pSquares(squares), m_nCount(count) {
        for (int i = 0; i < count; ++i) b.m_aSquares[squares[i]] = 0;
    }
    ~TLiftedPawns() {
        for (int i = 0; i < m_nCount; ++i) m_b.m_aSquares[m_pSquares[i]] = BP;
    }
    TLiftedPawns(const TLiftedPawns&) = delete;
    TLiftedPawns& operator=(const TLiftedPawns&) = delete;

private:
    TChessboard& m_b;
    const uint8_t* m_pSquares;
    int m_nCount;
};

// The square of the tracked piece, 255 when none is tracked or found.
uint8_t TrackedSquare(const TChessboard& b, const TTrackedPieceRecord& record) {
    if (record.m_nFirstSquare < 0) return kNoSquare;
    const uint8_t first = uint8_t(record.m_nFirstSquare), second = record.m_nSecondSquare;
    if (first < 64 && b.m_aSquares[first] == record.m_nPieceCode) return first;
    if (second < 64 && b.m_aSquares[second] == record.m_nPieceCode) return second;
    const uint8_t found = b.FindTrackedPieceSquare(record);
    return found < 64 ? found : kNoSquare;
}

uint8_t FromOfBlackMove(uint32_t move) { return uint8_t(move & 0xFF); }
uint8_t ToOfBlackMove(uint32_t move) { return uint8_t((move >> 8) & 0xFF); }

// The decisive-move test of instance K after Black's move X (position d).
template <int K>
bool DoesWhiteStillWin(TChessboard& d, uint32_t blackMove, TSquareList* pList,
                       const TTrackedPieceRecord& record, bool tracked) {
    if constexpr (K == 0) {
        return tracked ? d.HasWhiteDecisiveMove<1>(blackMove, pList, &record)
                       : d.HasWhiteDecisiveMove<0>(blackMove, pList, &record);
    } else if constexpr (K == 1) {
        return tracked ? d.HasWhiteDecisiveMove<2>(blackMove, pList, &record)
                       : d.HasWhiteDecisiveMove<1>(blackMove, pList, &record);
    } else if constexpr (K == 2) {
        return tracked ? d.HasWhiteDecisiveMove<3>(blackMove, pList, &record)
                       : d.HasWhiteDecisiveMove<2>(blackMove, pList, &record);
    } else if constexpr (K == 3) {
        if (!tracked) return d.HasWhiteDecisiveMove<3>(blackMove, pList, &record);
        const uint16_t reply = uint16_t((FromOfBlackMove(blackMove) << 8) | ToOfBlackMove(blackMove));
        return d.HasWhiteMoveForcingGivenReply(reply, pList, &record);
    } else {
        return d.HasWhiteDecisiveMove<0>(blackMove, pList, &record);
    }
}

template <int K>
bool EvaluateOnBlackToMove(TChessboard& b, int8_t file, int8_t rank,
                           const TTrackedPieceRecord& record, TSquareList* pList) {
    // Black's move and White's answer need two plies and their slots.
    if (b.m_shPliesLeft < 2) return false;
    TSearchContext& ctx = *b.m_pContext;
    const bool caged = b.IsBlackKingCagedByWhitePawns();
    const uint8_t square = SquareOf(file, rank);
    const uint8_t code = b.m_aSquares[square];
    // The white king can never stand on or next to the black king.
    if (code == BK || KingDistance(square, b.BlackKingSquare()) <= 1) return false;
    if (code != 0 && code != WK) {
        b.LiftPiece(square);
        // With a watched figure taken off, the watch rule no longer holds here.
        if ((b.m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) &&
            std::find(b.m_aWatchedFigures, b.m_aWatchedFigures + 8, square) != b.m_aWatchedFigures + 8) {
            b.m_nSpecialHeuristics &= ~SH_DONTLETFIGUREUNBLOCK;
            b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
        }
    }
    b.m_aSquares[b.WhiteKingSquare()] = 0;
    b.m_aSquares[square] = WK;
    b.m_nWhiteKingFile = file;
    b.m_nWhiteKingRank = rank;
    // A second checker (a line opened by the piece taken off) makes a double check.
    const uint8_t checker = b.ComputeWhiteCheckerCode(b.m_nBlackKingFile, b.m_nBlackKingRank);
    if (checker != kNoSquare) b.m_nBlackChecker = checker;

    const uint8_t tracked = TrackedSquare(b, record);
    TChessMove moves[kListSize];
    const int count = trial_moves::GenerateBlackMoves(b, moves);
    if (count < 0) return false;
    const uint8_t blackKing = b.BlackKingSquare();
    for (int i = 0; i < count; ++i) {
        const TChessMove x = moves[i];
        if (x.m_nFrom == tracked) continue;
        if (caged && x.m_nFrom == blackKing) continue;
        if (IsBlackPawnKind(b.m_aSquares[x.m_nFrom])) {
            // Pawn moves matter only when they threaten a capture while a
            // white piece stays pinned.
            if (!b.CanBlackPawnCaptureFromSquare(x.m_nTo) || b.CanBlackPieceGiveDirectCheck() ||
                !b.DoesMoveLeaveWhitePiecePinned(x))
                continue;
        }
        if (ctx.m_exitSquares.Contains(x.m_nFrom)) return true;
        // A black piece that could take the king leaves White nothing to win
        // (and the capture is never played).
        if (x.m_nTo == square) return false;
        TChessboard& d = trial_moves::ChildSlot(b);
        TChessMove played = x;
        const uint8_t made = d.MakeBlackMove(played, false);
        if (made == 0) continue;
        if (made == 255) return false;
        if (d.HasMateInOne()) continue;
        const uint32_t blackMove = uint32_t(x.m_nFrom) | (uint32_t(x.m_nTo) << 8);
        if (!DoesWhiteStillWin<K>(d, blackMove, pList, record, tracked != kNoSquare)) return false;
    }
    return true;
}

} // namespace

template <int K>
bool EvaluateWhiteKingPlacement(TChessboard& b, int8_t file, int8_t rank,
                                const TTrackedPieceRecord& record, TSquareList* pList) {
    static_assert(K >= 0 && K <= 4);
    TChessboard* pos = AfterWhitePass(b);
    if (!pos || !IsOnBoard(file, rank)) return false;
    const TChessboard saved = *pos;
    const bool result = EvaluateOnBlackToMove<K>(*pos, file, rank, record, pList);
    *pos = saved;
    return result;
}

template <int K>
uint8_t TestWhiteKingSquare(TChessboard& b, int8_t file, int8_t rank,
                            const TTrackedPieceRecord& record, TSquareList* pList, uint8_t* pOut) {
    // Instance 4 serves the candidate generator's king target square.
    static_assert(K >= 0 && K <= 4);
    TChessboard* pos = AfterWhitePass(b);
    if (pOut) *pOut = 0;
    if (!pos || !IsOnBoard(file, rank)) return 0;
    TChessboard& p = *pos;
    const uint8_t square = SquareOf(file, rank);
    const uint8_t code = p.m_aSquares[square];
    // The square tests let the king onto the plain black pawn (0x82); the
    // candidate generator's target square (instance 4) onto a black pawn of
    // either kind.
    const bool pawn = K == 4 ? IsBlackPawnKind(code) : code == BP;
    if (code != 0 && code != WK && !pawn && !(square == record.m_nSecondSquare && code == record.m_nPieceCode))
        return 0;

    bool attacked;
    {
        trial_moves::TLiftedSquare king(p, p.WhiteKingSquare());
        attacked = p.IsSquareAttackedByBlack(file, rank);
    }
    if (!attacked) {
        if constexpr (K == 4) return p.AreBlackRepliesMatedWithWhiteKingOn(file, rank, record, pList) ? 1 : 0;
        else return EvaluateWhiteKingPlacement<K>(p, file, rank, record, pList) ? 1 : 0;
    }
    if (!pOut) return 0;
    if (p.m_aPieceCounts[PC_BP] == 0 || rank >= 6) return 0;

    const bool hasLeft = file > 0 && p.m_aSquares[SquareOf(file - 1, rank + 1)] == BP;
    const bool hasRight = file < 7 && p.m_aSquares[SquareOf(file + 1, rank + 1)] == BP;
    uint8_t pawns[2];
    int n = 0;
    if (hasLeft && !IsCandidatePawnPinned(p, file - 1, rank + 1, true)) {
        pawns[n++] = SquareOf(file - 1, rank + 1);
        if (hasRight) pawns[n++] = SquareOf(file + 1, rank + 1);
    } else {
        if (file == 7 || !hasRight || IsCandidatePawnPinned(p, file + 1, rank + 1, false)) return 0;
        if (hasLeft) pawns[n++] = SquareOf(file - 1, rank + 1);
        pawns[n++] = SquareOf(file + 1, rank + 1);
    }
    {
        TLiftedPawns lifted(p, pawns, n);
        if (p.IsSquareAttackedByBlack(file, rank)) return 0;
    }
    for (int i = 0; i < n; ++i) {
        const int8_t pf = int8_t(FileOf(pawns[i])), pr = int8_t(RankOf(pawns[i]));
        if (p.IsSquareAttackedByBlack(pf, pr)) return 0;
        TSquareList privateList{};
        uint8_t privateOut = 0;
        if (TestWhiteKingSquare<K>(p, pf, pr, record, &privateList, &privateOut) == 0) return 0;
    }
    // The verdict of the square once the pawns are gone.
    TLiftedPawns lifted(p, pawns, n);
    TSquareList privateList{};
    uint8_t privateOut = 0;
    *pOut = TestWhiteKingSquare<K>(p, file, rank, record, &privateList, &privateOut);
    return 0;
}

template uint8_t TestWhiteKingSquare<0>(TChessboard&, int8_t, int8_t, const TTrackedPieceRecord&,
                                        TSquareList*, uint8_t*);
template uint8_t TestWhiteKingSquare<1>(TChessboard&, int8_t, int8_t, const TTrackedPieceRecord&,
                                        TSquareList*, uint8_t*);
template uint8_t TestWhiteKingSquare<2>(TChessboard&, int8_t, int8_t, const TTrackedPieceRecord&,
                                        TSquareList*, uint8_t*);
template uint8_t TestWhiteKingSquare<3>(TChessboard&, int8_t, int8_t, const TTrackedPieceRecord&,
                                        TSquareList*, uint8_t*);
template uint8_t TestWhiteKingSquare<4>(TChessboard&, int8_t, int8_t, const TTrackedPieceRecord&,
                                        TSquareList*, uint8_t*);
template bool EvaluateWhiteKingPlacement<0>(TChessboard&, int8_t, int8_t,
                                            const TTrackedPieceRecord&, TSquareList*);
template bool EvaluateWhiteKingPlacement<1>(TChessboard&, int8_t, int8_t,
                                            const TTrackedPieceRecord&, TSquareList*);
template bool EvaluateWhiteKingPlacement<2>(TChessboard&, int8_t, int8_t,
                                            const TTrackedPieceRecord&, TSquareList*);
template bool EvaluateWhiteKingPlacement<3>(TChessboard&, int8_t, int8_t,
                                            const TTrackedPieceRecord&, TSquareList*);
template bool EvaluateWhiteKingPlacement<4>(TChessboard&, int8_t, int8_t,
                                            const TTrackedPieceRecord&, TSquareList*);

bool TChessboard::AreBlackRepliesMatedWithWhiteKingOn(int8_t file, int8_t rank, const TTrackedPieceRecord& record,
                                                      TSquareList* pScratch) {
    return EvaluateWhiteKingPlacement<4>(*this, file, rank, record, pScratch);
}
