// The filter's precalculated-data flag and its use of the online tablebase
// near the top of the search.
#include <chrono>
#include <memory>
#include <thread>

#include "online/lichess_client.h"
#include "platform/settings.h"
#include "precalc/global_register.h"
#include "precalc/packed_buffer.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "search/filter_opening_stages.h"
#include "search/search_context.h"
#include "solver/root_filter.h"

std::atomic<uint64_t> g_nLiChessQueryTimeouts{0};

namespace {

constexpr int16_t kWinUnknownLength = 32767;
constexpr int16_t kUnknownOutcome = -32768;
constexpr int16_t kLossUnknownLength = -32767;

int CountPieces(const TChessboard& b) {
    int n = 0;
    for (uint8_t c : b.m_aPieceCounts) n += c;
    return n;
}

int16_t MovesPlayed(const TChessboard& b) { return int16_t((int(b.m_shPliesAtRoot) - int(b.m_shPliesLeft)) / 2); }

// Takes the single query slot (0 to 1 in one step, so two threads never
// both pass); gives up after 1.5 s of sleeping.
bool AcquireSlotForSearchThread() {
    int yields = 0;
    int waited = 0;
    for (;;) {
        int32_t expected = 0;
        if (g_nLiChessQueriesInFlight.compare_exchange_strong(expected, 1)) return true;
        if (yields < 4097) {
            ++yields;
            std::this_thread::yield();
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        waited += 50;
        if (waited >= 1500) {
            g_nLiChessQueryTimeouts.fetch_add(1);
            return false;
        }
    }
}

// The register set's entry of the position type, not loaded here: in
// memory, unpacked and not read from disk.
bool IsTypeRegisterInMemory(const TChessboard& b) {
    const uint64_t key = b.GetPositionTypeCode();
    std::lock_guard hold(g_globalRegisterSet.m_csSet);
    const auto it = g_globalRegisterSet.m_mapRegisters.find(key);
    if (it == g_globalRegisterSet.m_mapRegisters.end() || !it->second) return false;
    const TGlobalRegister* reg = it->second;
    return reg->IsLoaded() && !reg->UsesDiskAccess() && !reg->IsPacked();
}

// True when the node may use the precalculated data below it (the
// tablebase is then not asked).
bool DecidePrecalculatedData(TChessboard& node) {
    const uint16_t plies = node.m_shPliesLeft;
    if (plies >= 11 && MaxMemRatioForPrecalculatedData.load() != 0) {
        if (CountPieces(node) == 0) return false;
        TGlobalRegister* reg = GetGlobalRegisterForNode(&g_globalRegisterSet, &node);
        if (reg) {
            RandomAccessLZWBuffer::CRandomAccessPackedBufferBase* packed = reg->GetPackedBuffer();
            const bool onDisk = reg->UsesDiskAccess() || (packed && packed->IsOnDisk());
            g_globalRegisterSet.ReleaseRegister(reg, false);
            return !(onDisk && plies < 13);
        }
    }
    if (plies < 3) return false;
    if (plies < 5 && node.m_aPieceCounts[PC_WQ] == 0) return false;
    return IsTypeRegisterInMemory(node);
}

} // namespace

int16_t LiChessMateKey(int8_t result, int16_t dtm, bool bWhiteToMove) {
    const bool known = result == LICHESS_WIN || result == LICHESS_DRAW || result == LICHESS_LOSS;
    if (dtm != kLiChessNoDtm && dtm != 0) {
        if (!bWhiteToMove) return dtm;
        int key = -int(dtm);
        if (key >= 1 && key <= 32766 && key % 2 == 0) ++key;
        return int16_t(key);
    }
    if (!known) return dtm == 0 ? 0 : kUnknownOutcome;
    if (result == LICHESS_DRAW) return 0;
    // The result is the service's for the side to move after the move.
    if (bWhiteToMove) return result == LICHESS_WIN ? kLossUnknownLength : kWinUnknownLength;
    return result == LICHESS_WIN ? kWinUnknownLength : kLossUnknownLength;
}

bool BuildLiChessMoveMap(const TLiChessAnswer* pAnswer, TKnownResultMap& map, const TChessboard& position) {
    map.clear();
    if (!pAnswer || pAnswer->m_shMoveCount < 0) return false;
    const bool white = position.IsWhiteToMove();
    TMoveSetResult inserted;
    for (const TLiChessMove& entry : pAnswer->m_moves) {
        const TChessMove move{entry.m_nFrom, entry.m_nTo, uint8_t(entry.m_nPromotion & 0x1F), int8_t(entry.m_nDtz)};
        MoveMapLowerBound(map[LiChessMateKey(entry.m_nWdl, entry.m_shDtm, white)], inserted, move);
    }
    return true;
}

bool HasLiChessMateDepth(const TKnownResultMap& map) {
    for (const auto& [key, set] : map)
        if (key != 0 && key != kWinUnknownLength && key != kUnknownOutcome && key != kLossUnknownLength) return true;
    return false;
}

uint8_t TChessboard::KeepLiChessWinningMoves(TChessMove* moves, uint8_t count, const TKnownResultMap& map) {
    TMoveSet winning; // byte 3 of each element: its zeroing distance
    TMoveSetResult inserted;
    for (const auto& [key, set] : map) {
        const bool wins = (key > 0 && (key == kWinUnknownLength || key <= int(m_shPliesLeft))) || key == kUnknownOutcome;
        if (!wins) continue;
        for (const TChessMove& m : set) MoveMapLowerBound(winning, inserted, m);
    }
    if (winning.empty()) return count;
    uint8_t kept = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const auto it = winning.find(moves[i]);
        if (it == winning.end()) continue;
        moves[kept] = moves[i];
        moves[kept].m_nScore = it->m_nScore;
        ++kept;
    }
    return kept;
}

uint8_t TChessboard::QueryLiChessAnswerNow() {
    const TChessProblem* problem = m_pProblem;
    const bool problemLevels = problem && problem->m_shLichessLevels >= 1;
    if (LichessLevels.load() < 0 && !problemLevels) return 0;
    if (CountPieces(*this) + 2 > 7) return 0;
    if (!AcquireSlotForSearchThread()) return 255;
    try {
        char buffer[kFenBufferSize];
        const std::string fen = ToFEN(*this, buffer, false, 64);
        const TChessboard* start = problem && problem->GetStartPosition() ? problem->GetStartPosition() : this;
        TChessboard::CLiChess& client = LiChessClient();
        ConnectLiChessClient(client);
        // Releases the slot on every path.
        QueryLiChessAnswer(client, fen, LiChessCacheFileOf(start), g_liChessAnswersLock, g_liChessAnswers, nullptr);
    } catch (...) {
        // The query releases the slot itself once it runs; before that the
        // slot is still ours.
        int32_t one = 1;
        g_nLiChessQueriesInFlight.compare_exchange_strong(one, 0);
    }
    return 0;
}

bool RunTablebaseStage(TChessboard& node, TNodeFilterFrame& f) {
    const int16_t played = MovesPlayed(node);
    const TChessProblem* problem = node.m_pProblem;
    const bool levels =
        played < LichessLevels.load() || (problem && problem->m_shLichessLevels > 0 && played < problem->m_shLichessLevels);
    if (!levels || CountPieces(node) + 2 > 7 || int(node.m_shPliesLeft) < 2 * played + 13) return false;

    if (DecidePrecalculatedData(node)) {
        node.m_shSearchFlags |= SF_PRECALCULATED_DATA;
        return false;
    }
    node.m_shSearchFlags &= uint16_t(~SF_PRECALCULATED_DATA);

    (void)node.QueryLiChessAnswerNow();
    const std::shared_ptr<const TLiChessAnswer> answer = FindLiChessAnswer(&node);
    if (!answer) return false;
    TKnownResultMap map;
    BuildLiChessMoveMap(answer.get(), map, node);
    // The generators leave the score byte unwritten: a move the answer gives
    // no zeroing byte (an answer without a winning move) has no rank.
    for (int i = 0; i < f.nMoves; ++i) f.pMoves[i].m_nScore = int8_t(0xFF);
    f.nMoves = node.KeepLiChessWinningMoves(f.pMoves, f.nMoves, map);
    for (int i = 0; i < f.nMoves; ++i) f.aTablebaseRanks[i] = uint8_t(f.pMoves[i].m_nScore);
    f.bTablebaseRanks = true;
    if (!HasLiChessMateDepth(map)) return false;
    TChessboard::TKnownResultCount selected{};
    node.SelectLiChessMatingMoves(&selected, f.pMoves, f.nMoves, map);
    f.nMoves = selected.m_nCount;
    if (selected.m_nKnown == 0) return false;
    *f.pDecided = selected.m_nKnown;
    return true;
}
