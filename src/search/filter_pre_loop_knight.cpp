// Pre-loop facts of the main pass for the capture-the-knight heuristic: the
// black knight, the square White's rook attacks it from, and at the root of
// a pawnless problem with one white officer a proof of the mate on the
// precalculated data, whose first move the main loop then puts first.
#include <mutex>
#include <string>

#include "board/piece_counts.h"
#include "platform/settings.h"
#include "precalc/global_register.h"
#include "precalc/packed_buffer.h"
#include "problem/chess_problem.h"
#include "problem/solution_tree.h"
#include "register/temporary_register.h"
#include "search/filter_pre_loop_stages.h"
#include "search/search_context.h"

namespace {

// Prepares the capture-the-knight facts and, at a suitable root, tries to prove the mate before
// the main loop starts. ComputeCaptureKnightValues locates the knight and a target square for the
// rook, then asks CheckPrecalculatedData whether the precalculated data covers the position. If it
// does, a search flag is set and the search consults the data; if not, RunRootProof tries growing
// depths and leaves its result in the frame. The proof works through shared state in the search
// context and the problem's temporary register, which it resets as it goes.
uint8_t FirstWhiteRookSquare(const TChessboard& b) {
    // A valid piece list is trusted for the first rook slot only, and the slot is checked against
    // the board; the full scan runs only without a valid list.
    if (b.m_bPieceSquaresValid) {
        const uint8_t s = b.m_aWhitePieceSquares[WPS_ROOK1];
        return s < 64 && b.m_aSquares[s] == WR ? s : kNoSquare;
    }
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == WR) return s;
    return kNoSquare;
}

bool IsOnBoardCoordinate(int v) { return v >= 0 && v <= 7; }

// Prove lets the root proof run; DataCovers makes the search consult the data instead.
enum class EDataCheck { Prove, DataCovers };

// A register counts as disk-backed if it reads from disk itself or if its packed buffer lies
// there.
bool IsDiskBacked(const TGlobalRegister& r) {
    auto* buffer = r.GetPackedBuffer();
    return r.UsesDiskAccess() || (buffer && buffer->IsOnDisk());
}

// Does the precalculated data already settle the root, so that the search
// only needs to consult it?
EDataCheck CheckPrecalculatedData(TChessboard& node) {
    // Kings are left out, so 0 means bare kings.
    const uint8_t* c = node.m_aPieceCounts;
    const int men = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] + c[PC_WP] + c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
    const uint16_t plies = node.m_shPliesLeft;
    bool askRegister = plies >= 11 && MaxMemRatioForPrecalculatedData.load() != 0;
    if (askRegister && men == 0) return EDataCheck::Prove;
    // With six or more men the register is asked only for the single-queen mate or a blocked
    // Black.
    if (askRegister && men >= 6 && !node.HasSpecialHeuristic(SH_SINGLEQUEENMATE) &&
        !node.IsBlackBlockedWithoutWhiteQueen(false) && !node.IsBlackBlockedWithoutWhiteQueen(true))
        askRegister = false;
    if (askRegister) {
        if (TGlobalRegister* r = GetGlobalRegisterForNode(&g_globalRegisterSet, &node)) {
            // Read before the register is released, since it is not ours to use afterwards.
            const bool disk = IsDiskBacked(*r);
            g_globalRegisterSet.ReleaseRegister(r, false);
            // Disk data is left aside for short problems: at 11 or 12 plies the proof runs, from
            // 13 on the data is used.
            if (disk && plies < 13) return EDataCheck::Prove;
            return EDataCheck::DataCovers;
        }
    }
    // Very short problems go straight to the proof: below 3 plies, or below 5 without a white
    // queen.
    if (plies < 3 || (plies < 5 && c[PC_WQ] == 0)) return EDataCheck::Prove;
    const uint64_t type = node.GetPositionTypeCode();
    // The lock covers both the lookup and the reading of the entry. The lookup adds nothing to the
    // map, and only a register that is loaded, unpacked and in memory counts.
    std::lock_guard<std::recursive_mutex> lock(g_globalRegisterSet.m_csSet);
    const auto it = g_globalRegisterSet.m_mapRegisters.find(type);
    if (it != g_globalRegisterSet.m_mapRegisters.end() && it->second && it->second->IsLoaded() &&
        !it->second->UsesDiskAccess() && !it->second->IsPacked())
        return EDataCheck::DataCovers;
    return EDataCheck::Prove;
}

// Needs a search context, which the caller has checked. The data flag is cleared first so that the
// proof does not run under it.
void RunRootProof(TChessboard& node, TNodeFilterFrame& f) {
    TSearchContext& context = *node.m_pContext;
    node.m_shSearchFlags = uint16_t(node.m_shSearchFlags & ~SF_PRECALCULATED_DATA);
    context.m_bRootProofRunning = 1;
    // The state word is computed again after the running flag is set, and once more after it is
    // cleared.
    node.m_nHeuristicStateWord = node.ComputeHeuristicStateWord();
    TSolutionNode tree;
    const uint16_t plies = node.m_shPliesLeft;
    // Only odd depths are tried, up to half the plies left: 11 plies give 1, 3 and 5. The first
    // success ends the loop with the shortest depth found.
    for (uint16_t d = 1; d <= plies / 2; d = uint16_t(d + 2)) {
        context.m_shProofStartPlies = uint16_t(plies - d);
        context.m_shProofDepth = d;
        f.bProofFound = node.ProveMateByGlobalRegisterWhite(d, &f.provenMove, true, &tree) != 0;
        if (f.bProofFound) {
            if (node.m_pProblem)
                tree.AppendToFile("P" + std::to_string(node.m_pProblem->GetNumber()) + ".log");
            context.m_shProofDepth = 0;
            break;
        }
        if (TChessProblem* problem = node.m_pProblem) {
            // A failed depth leaves entries behind, so the register is emptied and sized again
            // before the next one.
            problem->m_tempRegister.Clear(-1, false);
            const TChessboard* start = problem->GetStartPosition();
            const uint16_t atRoot = start ? start->m_shPliesAtRoot : node.m_shPliesAtRoot;
            problem->m_tempRegister.Resize(RootProofBucketCount(atRoot, TempRegisterLimitMiB.load()), true);
        }
        context.m_shProofDepth = 0;
    }
    context.m_bRootProofRunning = 0;
    node.m_nHeuristicStateWord = node.ComputeHeuristicStateWord();
}

} // namespace

// The aim is two files and two ranks from the knight, on the side away from the black king. Each
// answer shares the rook's file or rank; pieces in between are not examined. Knight on file 4,
// rank 4, black king on file 6, rank 4 and rook on file 0, rank 1 give file 2 on the rook's rank
// 1. If both aims fall off the board there is no square.
uint8_t FindRookTargetSquare(int rf, int rr, int kf, int kr, int bf, int br) {
    const int tf = kf + 2 * Sign(kf - bf);
    const int tr = kr + 2 * Sign(kr - br);
    if (tf == rf && IsOnBoardCoordinate(tr)) return SquareOf(rf, tr);
    if (tr == rr && IsOnBoardCoordinate(tf)) return SquareOf(tf, rr);
    if (std::abs(rf - kf) == 2 && IsOnBoardCoordinate(tr)) return SquareOf(rf, tr);
    if (IsOnBoardCoordinate(tf)) return SquareOf(tf, rr);
    if (!IsOnBoardCoordinate(tr)) return kNoSquare;
    return SquareOf(rf, tr);
}

// Below 15 plies 0x4000 buckets suffice, below 23 plies 0x80000; from 23 on the count grows to
// 0x400000 only if the budget exceeds 8192 MiB.
uint32_t RootProofBucketCount(uint16_t pliesAtRoot, uint32_t budgetMiB) {
    if (pliesAtRoot < 15) return 0x4000;
    if (pliesAtRoot < 23) return 0x80000;
    return budgetMiB > 8192 ? 0x400000 : 0x80000;
}

void ComputeCaptureKnightValues(TChessboard& node, TNodeFilterFrame& f) {
    TSearchContext* context = node.m_pContext;
    // Without the heuristic, a knight or a context the knight fields are not written, so their
    // readers must know that the heuristic applies.
    if (!node.HasSpecialHeuristic(SH_CAPTUREKNIGHT) || node.m_aPieceCounts[PC_BN] == 0 || !context ||
        context->m_bCaptureKnightOnly != 0)
        return;
    uint8_t knight = kNoSquare;
    for (uint8_t s = 0; s < 64 && knight == kNoSquare; ++s)
        if (node.m_aSquares[s] == BN) knight = s;
    // Guards the file and rank below in case the piece count and the board disagree.
    if (knight == kNoSquare) return;
    f.nKnightSquare = knight;
    f.nKnightFile = uint8_t(FileOf(knight));
    f.nKnightRank = uint8_t(RankOf(knight));
    f.bKnightDefended = node.IsSquareAttackedByBlack(int8_t(f.nKnightFile), int8_t(f.nKnightRank));

    f.nRookTargetSquare = kNoSquare;
    const uint8_t rook = node.m_aPieceCounts[PC_WR] ? FirstWhiteRookSquare(node) : kNoSquare;
    if (rook != kNoSquare)
        f.nRookTargetSquare = FindRookTargetSquare(FileOf(rook), RankOf(rook), f.nKnightFile, f.nKnightRank,
                                                   node.m_nBlackKingFile, node.m_nBlackKingRank);

    // Plies left equal to plies at the root identify the root itself; deeper nodes stop here with
    // the knight facts alone.
    if (node.m_aPieceCounts[PC_BP] != 0 || f.nWhiteOfficers != 1 || node.m_shPliesLeft != node.m_shPliesAtRoot ||
        context->m_bNoRootProof)
        return;
    if (CheckPrecalculatedData(node) == EDataCheck::DataCovers) {
        node.m_shSearchFlags = uint16_t(node.m_shSearchFlags | SF_PRECALCULATED_DATA);
        return;
    }
    RunRootProof(node, f);
}
