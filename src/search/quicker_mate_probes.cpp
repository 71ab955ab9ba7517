// Two probes that prove a quick mate by a pattern instead of by brute force:
// the pinned-rook null-move probe (a white queen pins a black rook against the
// black king, and Black turns out to be in zugzwang) and the rook-or-queen
// move that closes a line next to the black king.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "search/defence_root.h"
#include "search/quicker_mate.h"

using namespace quicker_mate;

namespace {

// The queen stands on a diagonal of the black king, not next to it, and the
// squares between hold only black rooks, one of them next to the king.
bool IsQueenPinningRook(const TChessboard& b, uint8_t queen) {
    const uint8_t king = b.BlackKingSquare();
    const int df = FileOf(queen) - FileOf(king), dr = RankOf(queen) - RankOf(king);
    if (std::abs(df) != std::abs(dr) || std::abs(df) < 2) return false;
    const int sf = Sign(df), sr = Sign(dr);
    if (b.m_aSquares[SquareOf(FileOf(king) + sf, RankOf(king) + sr)] != BR) return false;
    for (int k = 2; k < std::abs(df); ++k) {
        const uint8_t code = b.m_aSquares[SquareOf(FileOf(king) + k * sf, RankOf(king) + k * sr)];
        if (code != 0 && code != BR) return false;
    }
    return true;
}

// Restores the heuristic set and its state word on every exit of the probe.
class THeuristicsScope {
public:
    explicit THeuristicsScope(TChessboard& b)
        : m_board(b), m_nSet(b.m_nSpecialHeuristics), m_nWord(b.m_nHeuristicStateWord) {}
    ~THeuristicsScope() {
        m_board.m_nSpecialHeuristics = m_nSet;
        m_board.m_nHeuristicStateWord = m_nWord;
    }
    THeuristicsScope(const THeuristicsScope&) = delete;
    THeuristicsScope& operator=(const THeuristicsScope&) = delete;

private:
    TChessboard& m_board;
    TSpecialHeuristics m_nSet;
    uint32_t m_nWord;
};

// A copy of `source` in stack entry `slot`, standing `plies` plies before
// the end and as many plies below the root as `source`.
TChessboard& ProbeCopy(const TChessboard& source, const TChessboard* parent, uint16_t slot, uint16_t plies) {
    TChessboard& copy = source.m_pContext->m_aBoardStack[slot];
    copy = source;
    copy.m_pParent = parent;
    copy.m_shPliesAtRoot = uint16_t(source.m_shPliesAtRoot - (source.m_shPliesLeft - plies));
    copy.m_shPliesLeft = plies;
    if (copy.m_shPliesAtRoot == plies) copy.m_pParent = nullptr;
    return copy;
}

} // namespace

uint8_t TChessboard::ProbePinnedRookNullMove(TChessMove* pMateMove) {
    const uint8_t result = ProbePinnedRookNullMove<0>();
    if (result && pMateMove) *pMateMove = m_pContext->m_zugzwangMateMove;
    return result;
}

// One body for ordinary solving and for the searches of the Black-defence
// analysis (modes 1 and 2): only the nodes it asks and the counters it
// restores differ.
template <int Mode> uint8_t TChessboard::ProbePinnedRookNullMove() {
    TSearchContext& ctx = *m_pContext;
    const uint16_t P = m_shPliesLeft;
    if (!m_bPieceSquaresValid || m_aPieceCounts[PC_WQ] == 0 || m_nRootKind == 2 || m_nWhiteChecker != kNoSquare ||
        P < 21)
        return 0;
    if (m_pParent && m_move.PromotionKind() != 0 &&
        !CanWhiteReachSquareLegally(int8_t(FileOf(m_move.m_nTo)), int8_t(RankOf(m_move.m_nTo))))
        return 0;
    const uint8_t queen = m_aWhitePieceSquares[WPS_QUEEN];
    if (queen >= 64 || m_aSquares[queen] != WQ || !IsQueenPinningRook(*this, queen)) return 0;
    if (ctx.m_bZugzwangProbeActive || ctx.m_shNullMoveProbePlies != -1 || CanBlackPawnCaptureWhitePiece() ||
        CanBlackPawnMoveUnblockFigure())
        return 0;

    const THeuristicsScope heuristics(*this);
    m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_REDUCTIONTOGLOBREGPOS);
    const uint16_t maxDepth = uint16_t(std::min(((P / 3) | 1) + 1, 14));
    m_nBlackChecker = kNoSquare;

    // Pass test: after a white pass, is Black mated within i plies?
    uint16_t depth = 0;
    for (uint16_t i = 2; i <= maxDepth; i = uint16_t(i + 2)) {
        TChessboard& pass = ctx.m_aBoardStack[P];
        pass = *this;
        pass.m_pParent = this;
        pass.MakeWhiteNullMove();

        TChessboard& base = ProbeCopy(pass, &pass, uint16_t(P - 1), i);
        ctx.m_shNullMoveProbePlies = int16_t(i);
        const uint32_t baseWord = base.m_nHeuristicStateWord;
        base.m_nSpecialHeuristics |= SH_USEBLOCKBLACKPAWNSLEVEL;
        base.m_nHeuristicStateWord = base.ComputeHeuristicStateWord();
        base.m_shPliesLeft = uint16_t(i + 1);

        TChessboard& secondPass = ctx.m_aBoardStack[i + 1];
        secondPass = base;
        secondPass.m_pParent = &base;
        secondPass.MakeWhiteNullMove();
        const uint8_t result = secondPass.FindMateBlack<0, Mode>();
        base.m_nHeuristicStateWord = baseWord;

        // Cleared before a stop can end the probe: a marker left behind would
        // keep the thread from probing and splitting for the rest of its search.
        ctx.m_shNullMoveProbePlies = -1;
        if (IsLeaveRequested(*this)) return 0;
        base.m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_USEBLOCKBLACKPAWNSLEVEL);
        if (IsMateResult(result)) {
            depth = i;
            break;
        }
    }
    if (depth == 0) return 0;

    // Black is in zugzwang; if White mates directly the probe proves nothing new.
    {
        const uint16_t plies = uint16_t(depth + 3);
        TChessboard& direct = ProbeCopy(*this, this, uint16_t(depth + 4), plies);
        ctx.m_shNullMoveProbePlies = int16_t(plies);
        const uint32_t word = direct.m_nHeuristicStateWord;
        direct.m_nSpecialHeuristics |= SH_USEBLOCKBLACKPAWNSLEVEL;
        direct.m_nHeuristicStateWord = direct.ComputeHeuristicStateWord();
        const uint8_t result = direct.FindMateWhite<0, Mode>(true);
        direct.m_nHeuristicStateWord = word;
        ctx.m_shNullMoveProbePlies = -1;
        if (IsLeaveRequested(*this)) return 0;
        direct.m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_USEBLOCKBLACKPAWNSLEVEL);
        if (IsMateResult(result)) return 0;
    }

    // The zugzwang-triangle pattern around the black king.
    uint8_t box[8];
    std::memcpy(box, ctx.m_aZugzwangTriangleBox, sizeof(box));
    FindBoxSquaresAroundBlackKing(box, queen);
    std::memcpy(ctx.m_aZugzwangTriangleBox, box, sizeof(box));
    ctx.m_bZugzwangProbeActive = 0;
    ctx.m_bZugzwangTriangleFirst = 0;
    const uint8_t s1 = box[0], s4 = box[3];
    if (s4 != kNoSquare) {
        m_shSearchFlags |= kSearchFlagPinnedRookProbe;
        ctx.m_nPinningQueenSquare = int8_t(s4);
        ctx.m_shPinningQueenPlies = P;
    }
    if (s1 == kNoSquare) {
        if (s4 == kNoSquare) {
            m_shSearchFlags |= kSearchFlagPinnedRookProbe;
            ctx.m_nPinningQueenSquare = int8_t(queen);
            ctx.m_shPinningQueenPlies = P;
        }
        return 0;
    }
    ctx.m_aZugzwangTriangleBox[7] = uint8_t(depth + 1);
    ctx.m_bZugzwangProbeActive = 1;
    ctx.m_bZugzwangTriangleFirst = 1;
    std::memcpy(ctx.m_zugzwangTrianglePattern.m_aSquares, m_aSquares, 64);

    // Final search under SH_ZUGZWANGTRIANGLES.
    m_nSpecialHeuristics |= SH_ZUGZWANGTRIANGLES;
    m_shSearchFlags |= kSearchFlagPinnedRookProbe;
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    const uint8_t result = FindMateWhiteNoProbe<0, Mode>();
    m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_ZUGZWANGTRIANGLES);
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    ctx.m_bZugzwangProbeActive = 0;
    if (IsMateResult(result)) return 1;
    ctx.m_bZugzwangTriangleFirst = 0;
    return 0;
}

template uint8_t TChessboard::ProbePinnedRookNullMove<0>();
template uint8_t TChessboard::ProbePinnedRookNullMove<1>();
template uint8_t TChessboard::ProbePinnedRookNullMove<2>();

bool TChessboard::ProbeRookQueenQuickerMate() {
    const uint16_t P = m_shPliesLeft;
    if (P <= 10) return false;
    const int kingFile = m_nBlackKingFile, kingRank = m_nBlackKingRank;
    const uint8_t king = BlackKingSquare();

    TChessMove moves[kMaxMoves];
    TChessMove replies[kMaxMoves];
    for (int s = 0; s < 64; ++s) {
        if ((m_aSquares[s] & WR) != WR) continue; // rooks and queens
        const uint8_t count = GenerateWhitePieceMoves(uint8_t(s), moves);
        for (uint8_t k = 0; k < count; ++k) {
            const uint8_t from = moves[k].m_nFrom, to = moves[k].m_nTo;
            const bool closesFile = std::abs(FileOf(to) - kingFile) <= 1 && FileOf(to) != FileOf(from);
            const bool closesRank = std::abs(RankOf(to) - kingRank) <= 1 && RankOf(to) != RankOf(from);
            if (!closesFile && !closesRank) continue;
            if (KingDistance(to, king) > 3 &&
                CountPathObstaclesToBlackKing(int8_t(FileOf(to)), int8_t(RankOf(to))) > 2)
                continue;
            if (IsNearBlackKingFileOrRank(int8_t(FileOf(from)), int8_t(RankOf(from)))) continue;

            TChessboard& child = ChildSlot(*this);
            TChessMove played = moves[k];
            if (!child.MakeWhiteMove(played)) continue;
            if (child.CanBlackRecapture(to)) continue;
            const bool inCheck = child.m_nBlackChecker != kNoSquare;
            if (!inCheck && !child.HasMateInFourAfterBlackPass()) continue;

            const uint8_t replyCount = GenerateBlackReplies(child, replies);
            if (replyCount == 0) {
                if (inCheck) return true;
                continue;
            }
            bool anyLegal = false, refuted = false;
            for (uint8_t j = 0; j < replyCount; ++j) {
                TChessboard& reply = ChildSlot(child);
                TChessMove r = replies[j];
                const uint8_t made = reply.MakeBlackMove(r, false);
                if (made == 0) continue;
                if (made == 255 || !reply.FindMateIterative<9, 0, true>()) {
                    refuted = true;
                    break;
                }
                anyLegal = true;
            }
            if (refuted) continue;
            if (anyLegal || inCheck) return true;
        }
    }
    return false;
}
