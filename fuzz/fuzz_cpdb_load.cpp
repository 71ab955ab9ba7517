// Problem-record file contents on arbitrary bytes: a load either refuses the
// file and leaves the record as it was, or reads it (whole, or up to a cut)
// into a record whose saved bytes load again, whole, and save to the same
// bytes.
#include <span>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "register/solved_register.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TChessboardRegister<bool> reg;
    reg.m_bNoFiles = 1;
    const std::vector<uint8_t> empty = reg.SaveProblemRecord();
    using TStoreRead = TChessboardRegister<bool>::TStoreRead;
    if (reg.LoadProblemRecord(std::span<const uint8_t>(data, size)) == TStoreRead::Damaged) {
        if (reg.SaveProblemRecord() != empty) FuzzFail("a failed load changed the record", Hex(data, size));
        return 0;
    }
    const TSolvedProblemRecord record = reg.GetSolvedProblemRecord();
    if (record.m_nAllKeyMoveCount < 0 || size_t(record.m_nAllKeyMoveCount) != record.m_keyMoves.m_moves.size())
        FuzzFail("key-move count and list differ", Hex(data, size));
    for (const TChessMove& m : record.m_keyMoves.m_moves)
        if (m.m_nFrom > 63 || m.m_nTo > 63) FuzzFail("a key move off the board was accepted", Hex(data, size));
    const std::vector<uint8_t> saved = reg.SaveProblemRecord();
    TChessboardRegister<bool> again;
    again.m_bNoFiles = 1;
    if (again.LoadProblemRecord(saved) != TStoreRead::Read) FuzzFail("saved bytes do not load", Hex(data, size));
    if (again.SaveProblemRecord() != saved) FuzzFail("record does not round-trip", Hex(data, size));
    for (uint16_t plies : {uint16_t(1), record.m_shPlies, uint16_t(record.m_shPlies + 2), uint16_t(0x8000)}) {
        if (reg.IsFirstSolutionRecordValid(plies) != again.IsFirstSolutionRecordValid(plies) ||
            reg.IsAllSolutionsRecordValid(plies) != again.IsAllSolutionsRecordValid(plies))
            FuzzFail("reloaded record answers differently", Hex(data, size));
    }
    return 0;
}
