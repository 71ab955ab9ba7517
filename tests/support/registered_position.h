// A test position of a long problem (11 plies at the root unless told) whose
// problem has a sized, empty temporary register, with shortcuts to probe and
// plant register entries.
#pragma once

#include <cstring>
#include <string>

#include "register/temporary_register.h"
#include "support/test_position.h"

namespace testing_support {

class RegisteredPosition : public TestPosition {
public:
    RegisteredPosition(const std::string& fen, int pliesLeft, int pliesAtRoot = 11) : TestPosition(fen, pliesLeft) {
        m_board.m_shPliesAtRoot = uint16_t(pliesAtRoot);
        Register().Resize(0x4000, false);
    }

    TAggregatedTemporaryChessboardRegister& Register() { return m_problem.m_tempRegister; }

    // The register's answer for these squares (or another placement) at the
    // given plies, under no heuristic set.
    uint8_t Lookup(uint16_t plies) { return Register().Lookup(plies, m_board, 0, 0); }
    uint8_t LookupFen(const std::string& fen, uint16_t plies) { return Register().Lookup(plies, Squares(fen), 0, 0); }

    void Plant(uint16_t plies, bool mate) { Register().Insert(plies, m_board, mate); }
    void PlantFen(const std::string& fen, uint16_t plies, bool mate) { Register().Insert(plies, Squares(fen), mate); }

    // A key-only board of the problem with the given placement.
    TChessboard Squares(const std::string& fen) {
        TChessboard b = m_board;
        FillSquares(b, fen);
        return b;
    }
};

// The root of a search of `plies` plies with a small register; the problem's
// search plies match, so repetitions inside the line count.
struct SearchRoot : TestPosition {
    SearchRoot(const std::string& fen, int plies) : TestPosition(fen, plies) {
        m_problem.m_shSearchPlies = uint16_t(plies);
        m_problem.m_tempRegister.Resize(1u << 12, false);
    }
};

// Every byte of the two positions is equal.
inline bool SameBoard(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

} // namespace testing_support
