// One-move searches over precalculated data: does White force mate within a
// number of plies, judged by the results already known (the working data of
// the type being generated, the finished data of other types, material
// rules)? The generation repeats them level by level.
#pragma once

#include <cstdint>
#include <set>

class TChessboard;
class TGlobalRegister;

enum class EPrecalcSide : uint8_t { White, Black };
// FixedSquares: the custom types' index, over the free men only.
enum class EIndexScheme : uint8_t { HalfBoard, Triangle, FixedSquares };
// How the working data of the register are held; Generic reads every
// position through the register set (positions of any type).
enum class EDataStorage : uint8_t { BitData, Packed, Plain, Generic };

// White to move (odd plies): true when White mates within `plies`. Black to
// move (even plies): true when every legal reply loses within the bound.
// `index` is the position's index in the register (not read by Generic).
// Errors are thrown as narrow texts.
template <EPrecalcSide Side, EIndexScheme Scheme, EDataStorage Storage>
bool FindMateByGlobalRegister(TChessboard& position, TGlobalRegister& reg, uint16_t plies, uint64_t index);

// Text of a missing register of another type (followed by its type string).
inline constexpr const char* kNoRegisterForTypeText = "No global register found for position type ";

// The search of custom types, whose men on fixed squares never move. White
// to move, `moves` counting White's moves; `capturable` holds the fixed
// squares on which a man may be taken; `passThrough` is only handed on.
bool FindMateByGlobalRegister(TChessboard& position, uint16_t moves, const std::set<int8_t>& fixed,
                              const std::set<int8_t>& capturable, const void* passThrough);
// Its Black half, the one instance <Black, FixedSquares>: `moves` counts
// White's moves including the one just played.
template <EPrecalcSide Side, EIndexScheme Scheme>
bool FindMateByGlobalRegister(TChessboard& position, uint16_t moves, const std::set<int8_t>& fixed,
                              const std::set<int8_t>& capturable, const void* passThrough);
template <>
bool FindMateByGlobalRegister<EPrecalcSide::Black, EIndexScheme::FixedSquares>(TChessboard& position, uint16_t moves,
                                                                             const std::set<int8_t>& fixed,
                                                                             const std::set<int8_t>& capturable,
                                                                             const void* passThrough);
// One of Black's attackers of the square, not pinned and not behind another
// piece, stands on a fixed square.
bool IsAttackedByFixedBlackMan(const TChessboard& position, uint8_t square, const std::set<int8_t>& fixed);
