// Step lists that restrict a king route: where the map lists a square, the
// route may step from it only to the listed squares. Readers take the lock
// shared.
#pragma once

#include <cstdint>
#include <map>

#include "board/chess_types.h"
#include "register/register_keys.h"

struct TLockedSquareListMap {
    std::map<uint8_t, TSquareList> m_stepLists;
    mutable TReadWriteSpinLock m_stepListsLock;
};
