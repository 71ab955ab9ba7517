// The tablebase answer reader on arbitrary bodies: nothing is read past the
// body, the move list stays within its bound, and every move it keeps is on
// the board with a known promotion; a valid answer survives the cache record.
#include <span>
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "online/lichess_answer.h"
#include "online/lichess_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const TLiChessAnswer a = ReadLiChessAnswer(body);
    if (a.m_nWdl < LICHESS_UNKNOWN || a.m_nWdl > LICHESS_WIN) FuzzFail("result out of range", Hex(data, size));
    if (a.m_shMoveCount < -1 || a.m_shMoveCount > kLiChessMaxMoves) FuzzFail("move count out of range", Hex(data, size));
    if (a.m_moves.size() != size_t(a.m_shMoveCount < 0 ? 0 : a.m_shMoveCount))
        FuzzFail("move count differs from the moves", Hex(data, size));
    for (const TLiChessMove& m : a.m_moves) {
        if (m.m_nFrom >= 64 || m.m_nTo >= 64) FuzzFail("square off the board", Hex(data, size));
        if (m.m_nPromotion != 0 && m.m_nPromotion != PK_BISHOP && m.m_nPromotion != PK_ROOK &&
            m.m_nPromotion != PK_QUEEN && m.m_nPromotion != PK_KNIGHT)
            FuzzFail("unknown promotion", Hex(data, size));
        if (m.m_nWdl < LICHESS_UNKNOWN || m.m_nWdl > LICHESS_WIN) FuzzFail("move result out of range", Hex(data, size));
    }
    if (!IsValidLiChessAnswer(a, false)) return 0;
    const std::string key = "8/4P1k1/8/8/8/8/8/4K3_w_-_-_0_64";
    const std::vector<uint8_t> record = EncodeLiChessCacheRecord(key, a);
    std::string readKey;
    TLiChessAnswer back;
    size_t length = 0;
    if (record.empty() ||
        DecodeLiChessCacheRecord(std::span<const uint8_t>(record), readKey, back, length) != TLiChessRecordStatus::Ok ||
        length != record.size() || readKey != key || !(back == a))
        FuzzFail("valid answer does not survive its cache record", Hex(data, size));
    return 0;
}
