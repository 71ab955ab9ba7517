// Solved-positions file contents on arbitrary bytes: a load either refuses the
// file and leaves the register empty, or reads it (whole, or up to a cut) into
// a register whose saved bytes load again, whole, to a register that answers
// every lookup the same way.
#include <span>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "register/solved_register.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TChessboardRegister<bool> reg;
    reg.m_bNoFiles = 1;
    using TStoreRead = TChessboardRegister<bool>::TStoreRead;
    if (reg.LoadSolvedPositions(std::span<const uint8_t>(data, size)) == TStoreRead::Damaged) {
        if (reg.GetRecordCount() != 0 || reg.GetElementCount() != 0)
            FuzzFail("a failed load changed the register", Hex(data, size));
        return 0;
    }
    const std::vector<uint8_t> saved = reg.SaveSolvedPositions();
    TChessboardRegister<bool> again;
    again.m_bNoFiles = 1;
    if (again.LoadSolvedPositions(saved) != TStoreRead::Read) FuzzFail("saved bytes do not load", Hex(data, size));
    if (again.GetRecordCount() > reg.GetRecordCount()) FuzzFail("reloading added records", Hex(data, size));

    TChessboard position{};
    for (size_t at = 0; at + kSolvedPositionRecordSize <= size; at += kSolvedPositionRecordSize) {
        std::memcpy(position.m_aSquares, data + at, 64);
        const uint16_t plies = uint16_t(data[at + 64] | (data[at + 65] << 8));
        for (int delta = -2; delta <= 2; delta += 2) {
            const uint16_t p = uint16_t(plies + delta);
            const bool odd = p & 1;
            const uint8_t a = odd ? reg.FindMate(p, position) : reg.Find(p, position, nullptr);
            const uint8_t b = odd ? again.FindMate(p, position) : again.Find(p, position, nullptr);
            if (a != b) FuzzFail("reloaded register answers differently", Hex(data, size));
        }
    }
    return 0;
}
