// The custom precalculated probe of the rook-against-pawns ending: with the
// rook and Black's pawns gone, king and pawn against king must mate after
// every black reply; a king or pawn move that keeps that is searched first.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "board/trial_moves.h"
#include "precalc/global_register.h"
#include "precalc/reduction_gate.h"
#include "search/filter_late_terms.h"
#include "search/search_context.h"
#include "search/search_results.h"

namespace {

std::atomic<TGlobalRegister*> g_pCustomPrecalcRegister{nullptr};
std::atomic<bool> g_bCustomPrecalcLoadFailed{false};

std::mutex& CustomPrecalcMutex() {
    static std::mutex g_customPrecalcMutex;
    return g_customPrecalcMutex;
}

constexpr const char* kCustomPrecalcFile = "CustomPrecalc/P_no_move.precalc.lz4";

} // namespace

TGlobalRegister* GetCustomPrecalcRegister(uint64_t typeCode) {
    if (TGlobalRegister* reg = g_pCustomPrecalcRegister.load(std::memory_order_acquire)) return reg;
    if (g_bCustomPrecalcLoadFailed.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard<std::mutex> guard(CustomPrecalcMutex());
    if (TGlobalRegister* reg = g_pCustomPrecalcRegister.load(std::memory_order_acquire)) return reg;
    if (g_bCustomPrecalcLoadFailed.load(std::memory_order_acquire)) return nullptr;
    TGlobalRegister* reg = nullptr;
    try {
        reg = new TGlobalRegister(typeCode);
        reg->m_wsFileName = kCustomPrecalcFile;
        if (!reg->Load(false, false)) {
            delete reg;
            reg = nullptr;
        }
    } catch (...) {
        delete reg;
        reg = nullptr;
    }
    if (!reg) {
        g_bCustomPrecalcLoadFailed.store(true, std::memory_order_release);
        return nullptr;
    }
    // Kept for the life of the process: probes on other threads may hold it.
    g_pCustomPrecalcRegister.store(reg, std::memory_order_release);
    return reg;
}

int16_t AcceptCustomProbeValue(int16_t stored, uint16_t pliesLeft) {
    // A negative entry (all bits set) is a position the data does not know.
    if (stored <= 0 || stored > int(pliesLeft) + 2) return 0;
    return stored;
}

int CustomProbeScoreDrop(uint16_t v) {
    // Past 28 moves the formula would fall below its floor and turn negative.
    const int m = std::min(v / 2, 28);
    return 20 + (2240 - 80 * m) / 28;
}

uint16_t TChessboard::ProbeCustomPrecalculatedData() {
    const TChessboard saved = *this;
    auto finish = [&](uint16_t result) {
        *this = saved;
        return result;
    };
    // Lift White's rook and Black's pawns on the 2nd to 7th ranks.
    uint8_t rook = kNoSquare;
    if (m_bPieceSquaresValid) {
        for (int i : {WPS_ROOK1, WPS_ROOK2})
            if (rook == kNoSquare && m_aWhitePieceSquares[i] < 64 && m_aSquares[m_aWhitePieceSquares[i]] == WR)
                rook = m_aWhitePieceSquares[i];
    } else {
        for (uint8_t s = 0; s < 64 && rook == kNoSquare; ++s)
            if (m_aSquares[s] == WR) rook = s;
    }
    // Both are put back by the copy restored at the end.
    if (rook < 64) TPieceRemoval liftedRook(this, rook);
    for (uint8_t s = 8; s < 56; ++s)
        if (IsBlackPawnKind(m_aSquares[s])) TPieceRemoval liftedPawn(this, s);
    if (!CanSearchBelow(*this)) return finish(0);
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, moves);
    if (n < 0) return finish(0);
    uint16_t result = 1;
    for (int i = 0; i < n; ++i) {
        TChessMove move = moves[i];
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(move, false);
        if (made == 0) continue;
        if (made & 0x80) return finish(0);
        auto fail = [&] {
            child.m_shSearchFlags &= uint16_t(~SF_PRECALCULATED_DATA);
            return finish(0);
        };
        int men = 0;
        for (int k = 0; k < 10; ++k) men += child.m_aPieceCounts[k];
        if (men == 0) return fail();
        if (men >= 6 && !PassesLargeReductionGate(child)) return fail();
        TGlobalRegister* ordinary = GetGlobalRegister(&child);
        if (!ordinary) return fail();
        child.m_shSearchFlags |= SF_PRECALCULATED_DATA;
        g_globalRegisterSet.ReleaseRegister(ordinary, false);
        if (!child.IsFreeOfCastlingAndEnPassant()) continue;
        TGlobalRegister* custom = GetCustomPrecalcRegister(child.GetPositionTypeCode());
        if (!custom) return finish(0);
        const int16_t v = AcceptCustomProbeValue(custom->IsMateByIndex(&child), saved.m_shPliesLeft);
        if (v == 0) return finish(0);
        result = std::max<uint16_t>(result, uint16_t(v));
    }
    return finish(result);
}

void ScoreCustomPrecalcProbe(TChessboard&, TNodeFilterFrame& f, TMainLoopMove& m) {
    if (!f.bRookAgainstPawnsPattern) return;
    const TChessMove& move = *m.pMove;
    const bool king = m.nPiece == WK;
    if (!king && !(m.nPiece == WP && move.m_nTo < 56)) return;
    int r = -1;
    if (move.m_nFrom == f.nLeadingWhitePawn)
        r = RankOf(move.m_nTo);
    else if (f.nLeadingWhitePawn < 64)
        r = RankOf(f.nLeadingWhitePawn);
    TChessboard& after = *m.pChild;
    const int k = after.m_nBlackKingRank;
    if (!(7 - r < k - 1)) return;
    if (const uint16_t v = after.ProbeCustomPrecalculatedData()) {
        const int drop = CustomProbeScoreDrop(v);
        AddWeighted(m, -4 * (drop / 16));
        AddFine(m, -(drop % 16));
    }
    if (king && after.IsPassedWhitePawnBelow(move.m_nTo)) AddWeighted(m, k <= 6 ? 2 : 1);
}
