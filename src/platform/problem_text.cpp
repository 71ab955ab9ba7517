/*
 * Stores a problem's type and its length in plies, from which the stipulation text is derived.
 */
#include <string>

#include "problem/chess_problem.h"

void TChessProblem::SetType(uint8_t type) {
    m_nProblemType = type;
    if (type == 4) {
        m_shPlies = 255;
        m_shSearchPlies = 255;
    }
}

void TChessProblem::SetSelfmateMoves(int32_t moves) {
    // Two moves give 5 plies, which integer division by 2 later turns back into "s#2".
    m_shPlies = uint16_t(2 * moves + 1);
    m_shSearchPlies = m_shPlies;
}

std::string TChessProblem::GetStipulationText() const {
    switch (m_nProblemType) {
    case 1: return "#" + std::to_string((m_shPlies + 1) / 2);
    case 2: return "s#" + std::to_string(m_shPlies / 2);
    case 4: return std::string();
    // Throws a std::string, so a handler for std::exception does not catch it.
    default: throw std::string("Only mate problems (type=1) supported currently.");
    }
}
