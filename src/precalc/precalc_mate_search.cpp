// The one-move searches of the data generation. Every position reached is
// judged by what is already known: the working data of the type being
// generated (results of earlier levels), the finished data of other types,
// the material verdicts and the small mate tests. Nothing here ever claims
// more than those sources prove.
#include "precalc/precalc_mate_search.h"

#include <atomic>
#include <string>

#include "board/chessboard.h"
#include "precalc/global_register.h"
#include "precalc/packed_buffer.h"
#include "search/search_context.h"

namespace {

using S = EPrecalcSide;
using I = EIndexScheme;
using D = EDataStorage;

unsigned MenBesidesKings(const TChessboard& b) {
    unsigned men = 0;
    for (uint8_t c : b.m_aPieceCounts) men += c;
    return men;
}

bool HasPawns(const TChessboard& b) { return b.m_aPieceCounts[PC_WP] + b.m_aPieceCounts[PC_BP] != 0; }

unsigned TypeLetters(const TGlobalRegister& r) {
    const size_t plus = r.m_sType.find('+');
    return unsigned(plus == std::string::npos ? r.m_sType.size() : plus);
}

template <I Scheme>
uint64_t Encode(const TGlobalRegister& r, const TChessboard& b) {
    return Scheme == I::HalfBoard ? r.PositionToIndexHalfBoard(b) : r.PositionToIndexTriangle(b);
}

constexpr uint8_t TriangleNumber(uint8_t square) {
    constexpr uint8_t kSquares[10] = {0, 1, 2, 3, 9, 10, 11, 18, 19, 27};
    for (uint8_t i = 0; i < 10; ++i)
        if (kSquares[i] == square) return i;
    return 255;
}

// The white king stands where the scheme keeps it: the index of a position
// reached without capture or promotion then follows from the current index
// by the weight of the man that moved.
template <I Scheme>
bool IsKingRegionCanonical(uint8_t whiteKing) {
    return Scheme == I::HalfBoard ? FileOf(whiteKing) <= 3 : TriangleNumber(whiteKing) != 255;
}

// The index of `child`, reached from the position of index `index` by
// `move` of a man with slot `slot` (no capture, no promotion): derived from
// the index where it can be, else the full encoder.
template <I Scheme>
uint64_t IndexAfterMove(const TGlobalRegister& r, const TChessboard& child, uint64_t index, uint8_t slot,
                        const TChessMove& move) {
    if (slot == 255) return Encode<Scheme>(r, child);
    const uint64_t weight = r.m_anIndexMultipliers[slot];
    if (child.m_aSquares[move.m_nTo] == WK) {
        // The white king: its own digit, while it stays in its region.
        if (!IsKingRegionCanonical<Scheme>(move.m_nTo)) return Encode<Scheme>(r, child);
        const int64_t change = Scheme == I::HalfBoard
                                   ? 4 * (int64_t(RankOf(move.m_nTo)) - RankOf(move.m_nFrom)) +
                                         (int64_t(FileOf(move.m_nTo)) - FileOf(move.m_nFrom))
                                   : int64_t(TriangleNumber(move.m_nTo)) - TriangleNumber(move.m_nFrom);
        return index + uint64_t(change) * weight;
    }
    return index + uint64_t(int64_t(move.m_nTo) - int64_t(move.m_nFrom)) * weight;
}

// The next slot of the thread's position stack, as a copy of `b`. Without a
// slot the copy would be written past the stack: the search ends with the
// text, as its other failures do.
TChessboard& ChildOf(TChessboard& b) {
    if (!b.m_pContext || !b.m_pContext->m_aBoardStack || b.m_shPliesLeft >= kBoardStackSize)
        throw std::string("No room on the position stack in FindMateByGlobalRegister");
    TChessboard& child = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    child = b;
    child.m_pParent = &b;
    return child;
}

[[noreturn]] void ThrowNoRegister(const TChessboard& b) {
    throw std::string(kNoRegisterForTypeText) + b.GetPositionTypeString();
}

// 2-bit state of an index (0 beyond the data: an index past it would read
// past the array, and 0 proves nothing).
uint8_t StateAt(const TGlobalRegister& r, uint64_t index) {
    if (!r.m_pData || index >= r.m_nDataIndexCount) return 0;
    const uint8_t byte = std::atomic_ref<uint8_t>(r.m_pData[index / 4]).load(std::memory_order_relaxed);
    return uint8_t((byte >> (2 * (index % 4))) & 3);
}

// The raw element of an index held in memory (plain array or packed buffer);
// 0, which proves nothing, for an index past the array.
uint16_t ElementAt(const TGlobalRegister& r, uint64_t index) {
    if (r.m_pPackedBuffer && r.m_nStorageKind == SK_PACKED) return r.m_pPackedBuffer->GetElement(index, false);
    if (!r.m_pData || index >= r.m_nDataIndexCount) return 0;
    if (r.m_nElementSize == 2)
        return std::atomic_ref<uint16_t>(reinterpret_cast<uint16_t*>(r.m_pData)[index]).load(std::memory_order_relaxed);
    return std::atomic_ref<uint8_t>(r.m_pData[index]).load(std::memory_order_relaxed);
}

// Plies of White's known mate at an index of a register read as element
// data; 0 when none is known (unknown values prove nothing).
int WhiteMatePliesAt(const TGlobalRegister& r, uint64_t index) {
    if (r.m_pDiskFile || r.m_nStorageKind == SK_RUN_LENGTH || r.m_bBitData) {
        if (r.m_bBitData) return 0;
        const int16_t v = r.ReadValueByIndex(index);
        return v > 0 ? v : 0;
    }
    uint16_t e = ElementAt(r, index);
    if (r.m_bGenerating) {
        e &= 0x7F;
        if (e == 0x7F) return 0;
    } else if (e == 255 && (r.m_nElementSize == 1 || r.m_nStorageKind != SK_PLAIN)) {
        return 0;
    }
    return e ? 2 * int(e) - 1 : 0;
}

// Black to move at the index of the working data is known to be lost.
template <D Storage>
bool IsBlackLostAt(const TGlobalRegister& r, uint64_t index) {
    if constexpr (Storage == D::BitData) return (StateAt(r, index) & 2) != 0;
    else if constexpr (Storage == D::Plain) {
        if (r.m_nElementSize == 2) return ElementAt(r, index) != 0;
        return (ElementAt(r, index) & 0x80) != 0;
    } else {
        return (ElementAt(r, index) & 0x80) != 0;
    }
}

// White to move at the index of the register mates within `plies`.
template <D Storage>
bool IsWhiteMateAt(const TGlobalRegister& r, uint64_t index, int plies) {
    if constexpr (Storage == D::BitData) return (StateAt(r, index) & 1) != 0;
    else {
        const int v = WhiteMatePliesAt(r, index);
        return v > 0 && v <= plies;
    }
}

// Plies of White's mate in a position of another type, through the set.
int LookUpWhiteMate(const TChessboard& b) {
    TGlobalRegisterHolder holder(GetGlobalRegister(&b));
    if (!holder.Get()) ThrowNoRegister(b);
    // A 2-bit state tells no length: it proves nothing here.
    if (holder.Get()->m_bBitData) return 0;
    return holder.Get()->IsMateByIndex(&b);
}

bool IsBlackInCheck(const TChessboard& b) { return b.m_nBlackChecker != kNoSquare; }

bool IsBlackCastling(const TChessboard& b, const TChessMove& m) {
    return b.m_aSquares[m.m_nFrom] == BK && m.m_nFrom == 60 && (m.m_nTo == 58 || m.m_nTo == 62);
}

// The lone-minor rules of a promotion to a bishop or knight that leaves the
// new piece as White's only man: 1 wins, 0 fails, -1 not decided here.
int LoneMinorPromotionVerdict(TChessboard& child, uint8_t kind) {
    const uint8_t* c = child.m_aPieceCounts;
    if (kind != PK_BISHOP && kind != PK_KNIGHT) return -1;
    if (c[PC_WP] || c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] != 1) return -1;
    const unsigned black = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] + c[PC_BP];
    if (black == 0) return 0;
    const bool matesAtOnce = IsBlackInCheck(child) && !child.CanBlackEscapeCheck();
    if (black == 1 && !(kind == PK_KNIGHT && c[PC_BP] == 1)) return matesAtOnce ? 1 : 0;
    if (black == 2 && kind == PK_BISHOP && c[PC_BQ] + c[PC_BR] > 0)
        return matesAtOnce || child.DoesEveryBlackReplyAllowMateInOne<2>() ? 1 : 0;
    return -1;
}

// A piece whose moves might not fit is left out (no write past the array):
// White's moves left out only lose proofs.
uint8_t GenerateWhiteMoves(TChessboard& b, TChessMove* moves) {
    if (b.m_nWhiteChecker != kNoSquare) return b.GenerateWhiteCheckEvasions(moves);
    unsigned n = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (IsWhitePiece(b.m_aSquares[s]) && n + 32 <= kMaxMoves) n += b.GenerateWhitePieceMoves(s, moves + n);
    return uint8_t(n);
}

// After White's double step every black en passant capture must lose too.
bool DoEnPassantRepliesLose(TChessboard& afterStep, const TChessMove& step, int plies) {
    const uint8_t to = step.m_nTo;
    for (int side : {-1, 1}) {
        const int file = FileOf(to) + side;
        if (file < 0 || file > 7) continue;
        const uint8_t from = uint8_t(to + side);
        if (!IsBlackPawnKind(afterStep.m_aSquares[from])) continue;
        if (afterStep.m_shPliesLeft <= 1) throw std::string("Za ma\xB3" "e m_nMoves!!!");
        TChessboard& child = ChildOf(afterStep);
        TChessMove capture{from, uint8_t(to - 8), 0, 0};
        const uint8_t made = child.MakeBlackMoveForPrecalc(capture);
        if (made & 0x80) return false;
        if (made == 0) continue;
        const uint8_t verdict = child.EvaluateByMaterial();
        if (verdict == 0) return false;
        if (verdict == 255) {
            const int v = LookUpWhiteMate(child);
            if (!(v > 0 && v <= plies - 2)) return false;
        }
    }
    return true;
}

template <I Scheme, D Storage>
bool WhiteSearch(TChessboard& p, TGlobalRegister& r, uint16_t plies, uint64_t index) {
    if (plies == 1) return p.HasMateInOne();
    if (p.m_shPliesLeft == 1) throw std::string("m_nMoves cannot be ==1 in FindMateByGlobalRegister");
    TChessMove moves[kMaxMoves];
    const uint8_t count = GenerateWhiteMoves(p, moves);
    const unsigned letters = TypeLetters(r);
    // Out of check the movers' slots give the reached indexes.
    const bool slots = p.m_nWhiteChecker == kNoSquare && IsKingRegionCanonical<Scheme>(p.WhiteKingSquare());
    // The moves of one man come together: its slot is looked up once.
    uint8_t slotFrom = kNoSquare, slot = 255;
    for (unsigned i = 0; i < count; ++i) {
        TChessboard& child = ChildOf(p);
        TChessMove move = moves[i];
        if (!child.MakeWhiteMoveForPrecalc(move)) continue;
        const uint8_t promotion = move.PromotionKind();
        bool proven;
        if (!promotion && MenBesidesKings(child) == letters) {
            if (slots && move.m_nFrom != slotFrom) {
                slotFrom = move.m_nFrom;
                slot = r.GetIndexSlotOfMan(p.m_aSquares[move.m_nFrom]);
            }
            proven = IsBlackLostAt<Storage>(r, IndexAfterMove<Scheme>(r, child, index, slot, move));
        } else if (!promotion) {
            proven = HasPawns(child) ? FindMateByGlobalRegister<S::Black, I::HalfBoard, D::Generic>(child, r, plies - 1, 0)
                                     : FindMateByGlobalRegister<S::Black, I::Triangle, D::Generic>(child, r, plies - 1, 0);
        } else {
            const int verdict = LoneMinorPromotionVerdict(child, promotion);
            if (verdict >= 0) {
                proven = verdict == 1;
            } else {
                TGlobalRegisterHolder holder(GetGlobalRegister(&child));
                TGlobalRegister* other = holder.Get();
                if (!other) ThrowNoRegister(child);
                const bool packed = other->m_pPackedBuffer != nullptr;
                if (HasPawns(child)) {
                    const uint64_t index = other->PositionToIndexHalfBoard(child);
                    proven = packed ? FindMateByGlobalRegister<S::Black, I::HalfBoard, D::Packed>(child, *other, plies - 1, index)
                                    : FindMateByGlobalRegister<S::Black, I::HalfBoard, D::Plain>(child, *other, plies - 1, index);
                } else {
                    const uint64_t index = other->PositionToIndexTriangle(child);
                    proven = packed ? FindMateByGlobalRegister<S::Black, I::Triangle, D::Packed>(child, *other, plies - 1, index)
                                    : FindMateByGlobalRegister<S::Black, I::Triangle, D::Plain>(child, *other, plies - 1, index);
                }
            }
        }
        if (!proven) continue;
        const bool doubleStep = child.m_aSquares[move.m_nTo] == WP && move.m_nTo - move.m_nFrom == 16;
        if (!doubleStep || DoEnPassantRepliesLose(child, move, plies)) return true;
    }
    return false;
}

// A black double step not proven to lose still loses when White's en passant
// capture wins.
bool DoesEnPassantAnswerWin(TChessboard& afterStep, const TChessMove& step, TGlobalRegister& r, uint16_t plies) {
    const uint8_t to = step.m_nTo;
    for (int side : {-1, 1}) {
        const int file = FileOf(to) + side;
        if (file < 0 || file > 7) continue;
        const uint8_t from = uint8_t(to + side);
        if (afterStep.m_aSquares[from] != WP) continue;
        TChessboard& child = ChildOf(afterStep);
        TChessMove capture{from, uint8_t(to + 8), 0, 0};
        if (!child.MakeWhiteMoveForPrecalc(capture)) continue;
        if (child.m_shPliesLeft > 0) {
            if (FindMateByGlobalRegister<S::Black, I::HalfBoard, D::Generic>(child, r, uint16_t(plies - 1), 0))
                return true;
        } else if (IsBlackInCheck(child) && !child.CanBlackEscapeCheck()) {
            return true;
        }
    }
    return false;
}

template <I Scheme, D Storage>
bool BlackSearch(TChessboard& p, TGlobalRegister& r, uint16_t plies, uint64_t index) {
    const unsigned letters = TypeLetters(r);
    unsigned legal = 0;
    TChessMove moves[kMaxMoves];
    const bool inCheck = IsBlackInCheck(p);
    // The batches of one man each give the slots of the officers and the
    // king; pawns and check evasions take the full encoder.
    const bool slots = Storage != D::Generic && IsKingRegionCanonical<Scheme>(p.WhiteKingSquare());
    // One man at a time, pieces before pawns, so that the first reply not
    // proven to lose ends the search before the rest are generated.
    for (int pass = 0; pass < 2; ++pass) {
        for (uint8_t s = 0; s < 64; ++s) {
            uint8_t count;
            if (inCheck) {
                if (pass || s) break;
                count = p.GenerateBlackCheckEvasions(moves);
            } else {
                const uint8_t code = p.m_aSquares[s];
                if (!IsBlackPiece(code) || ((code & 0x1F) == PK_PAWN) != (pass == 1)) continue;
                count = p.GenerateBlackPieceMoves(s, moves);
            }
            const uint8_t slot =
                slots && !inCheck && pass == 0 ? r.GetIndexSlotOfMan(p.m_aSquares[s]) : uint8_t(255);
            for (unsigned i = 0; i < count; ++i) {
                TChessMove move = moves[i];
                // The data know no castling rights.
                if (IsBlackCastling(p, move)) continue;
                TChessboard& child = ChildOf(p);
                const uint8_t made = child.MakeBlackMoveForPrecalc(move);
                if (made == 0) continue;
                if (made & 0x80) return false;
                ++legal;
                const uint8_t verdict = child.EvaluateByMaterial();
                if (verdict == 1) continue;
                if (verdict == 0) return false;
                bool loses;
                if (Storage != D::Generic && !move.PromotionKind() && MenBesidesKings(child) == letters) {
                    loses = IsWhiteMateAt<Storage>(r, IndexAfterMove<Scheme>(r, child, index, slot, move), plies - 1);
                } else {
                    const int v = LookUpWhiteMate(child);
                    loses = v > 0 && v <= plies - 1;
                }
                if (loses) continue;
                if constexpr (Scheme == I::HalfBoard) {
                    if (IsBlackPawnKind(child.m_aSquares[move.m_nTo]) && child.m_shPliesLeft >= 1 &&
                        move.m_nFrom - move.m_nTo == 16 && DoesEnPassantAnswerWin(child, move, r, plies))
                        continue;
                }
                return false;
            }
        }
        if (inCheck) break;
    }
    return legal ? true : inCheck;
}

} // namespace

template <EPrecalcSide Side, EIndexScheme Scheme, EDataStorage Storage>
bool FindMateByGlobalRegister(TChessboard& position, TGlobalRegister& reg, uint16_t plies, uint64_t index) {
    if constexpr (Side == S::White) {
        return WhiteSearch<Scheme, Storage>(position, reg, plies, index);
    } else {
        return BlackSearch<Scheme, Storage>(position, reg, plies, index);
    }
}

#define QV_INSTANTIATE(side, scheme, storage) \
    template bool FindMateByGlobalRegister<S::side, I::scheme, D::storage>(TChessboard&, TGlobalRegister&, uint16_t, uint64_t);
QV_INSTANTIATE(White, HalfBoard, BitData)
QV_INSTANTIATE(White, HalfBoard, Packed)
QV_INSTANTIATE(White, HalfBoard, Plain)
QV_INSTANTIATE(White, Triangle, BitData)
QV_INSTANTIATE(White, Triangle, Packed)
QV_INSTANTIATE(White, Triangle, Plain)
QV_INSTANTIATE(Black, HalfBoard, BitData)
QV_INSTANTIATE(Black, HalfBoard, Packed)
QV_INSTANTIATE(Black, HalfBoard, Plain)
QV_INSTANTIATE(Black, HalfBoard, Generic)
QV_INSTANTIATE(Black, Triangle, BitData)
QV_INSTANTIATE(Black, Triangle, Packed)
QV_INSTANTIATE(Black, Triangle, Plain)
QV_INSTANTIATE(Black, Triangle, Generic)
#undef QV_INSTANTIATE

// ---- Custom types: men on fixed squares never move ----

bool IsAttackedByFixedBlackMan(const TChessboard& position, uint8_t square, const std::set<int8_t>& fixed) {
    uint8_t attackers[64];
    const uint8_t n = position.ListBlackAttackersWithXRays(int8_t(FileOf(square)), int8_t(RankOf(square)), attackers);
    for (unsigned i = 0; i < n && i < 64; ++i) {
        const uint8_t entry = attackers[i];
        if ((entry & 0x80) || entry >= 64) continue;
        if (fixed.count(int8_t(entry))) return true;
    }
    return false;
}

namespace {

bool IsBlocked(const TChessMove& m, const std::set<int8_t>& fixed, const std::set<int8_t>& capturable) {
    return fixed.count(int8_t(m.m_nFrom)) || (fixed.count(int8_t(m.m_nTo)) && !capturable.count(int8_t(m.m_nTo)));
}

// Black's replies with the pass; -1 when they might not fit the list. A
// reply left out could make "every reply loses" hold when it does not, so
// the caller then proves nothing.
int BlackRepliesWithPass(TChessboard& b, TChessMove* moves) {
    if (b.m_nBlackChecker != kNoSquare) return b.GenerateBlackCheckEvasions(moves);
    unsigned n = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsBlackPiece(b.m_aSquares[s])) continue;
        if (n + 32 > kMaxMoves) return -1;
        n += b.GenerateBlackPieceMoves(s, moves + n);
    }
    if (b.m_nMoveRestriction & 3) {
        if (n >= kMaxMoves) return -1;
        const uint8_t k = b.BlackKingSquare();
        moves[n++] = TChessMove{k, k, 0, 0};
    }
    return int(n);
}

bool MateInTwoTest(TChessboard& b) {
    if (b.m_shPliesLeft <= 1) return b.HasMateInOne();
    if (b.m_shPliesLeft <= 3) return b.IsMateInTwo();
    TChessboard& copy = ChildOf(b);
    copy.m_pParent = b.m_pParent;
    copy.m_shPliesLeft = 3;
    return copy.IsMateInTwo();
}

// -1: go on to the data; 0 the reply refutes; 1 it loses.
int FixedMaterialVerdict(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    const unsigned heavyOrPawn = c[PC_WQ] + c[PC_WR] + c[PC_WP];
    const unsigned white = heavyOrPawn + c[PC_WB] + c[PC_WN];
    const unsigned black = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] + c[PC_BP];
    const unsigned t = white + black + 1;
    auto mateInOne = [&] { return b.HasMateInOne() ? 1 : 0; };
    if (t == 3) {
        const bool twoKnights = c[PC_WN] == 2 && white == 2;
        const bool loneKnightPawn = white == 1 && c[PC_WN] == 1 && black == 1 && c[PC_BP] == 1;
        if (twoKnights || (black > 0 && heavyOrPawn == 0 && !loneKnightPawn)) return mateInOne();
        return -1;
    }
    if (t == 4) {
        if (white == 1 && heavyOrPawn == 1) return -1;
        if (white == 1 && black == 2) {
            const bool bishop = c[PC_WB] == 1;
            if (c[PC_BP] == 0) {
                const int f = b.m_nBlackKingFile, r = b.m_nBlackKingRank;
                const bool edge = f == 0 || f == 7 || r == 0 || r == 7;
                return edge && b.HasMateInOne() ? 1 : 0;
            }
            if (!bishop || c[PC_BQ] + c[PC_BR] == 0) return -1;
            return MateInTwoTest(b) ? 1 : 0;
        }
        if (white == 2 && c[PC_WN] == 2 && black == 1) {
            if (c[PC_BQ]) return mateInOne();
            if (c[PC_BR]) return MateInTwoTest(b) ? 1 : 0;
        }
        return -1;
    }
    return -1;
}

} // namespace

bool FindMateByGlobalRegister(TChessboard& p, uint16_t moves, const std::set<int8_t>& fixed,
                              const std::set<int8_t>& capturable, const void* passThrough) {
    if (moves == 1) return p.HasMateInOne();
    if (p.m_shPliesLeft == 1) throw std::string("m_nMoves cannot be ==1 in FindMateByGlobalRegister");
    TChessMove list[kMaxMoves];
    const uint8_t count = GenerateWhiteMoves(p, list);
    for (unsigned i = 0; i < count; ++i) {
        TChessMove move = list[i];
        if (IsBlocked(move, fixed, capturable)) continue;
        TChessboard& child = ChildOf(p);
        if (!child.MakeWhiteMoveForPrecalc(move)) continue;
        // A man that a fixed black man can take at once is no threat, unless
        // the move checks by discovery or twice.
        const bool onlyDirectCheck = child.m_nBlackChecker == kNoSquare || child.m_nBlackChecker == move.m_nTo;
        if (onlyDirectCheck && IsAttackedByFixedBlackMan(child, move.m_nTo, fixed)) continue;
        if (FindMateByGlobalRegister<S::Black, I::FixedSquares>(child, moves, fixed, capturable, passThrough))
            return true;
    }
    return false;
}

template <>
bool FindMateByGlobalRegister<S::Black, I::FixedSquares>(TChessboard& p, uint16_t moves, const std::set<int8_t>& fixed,
                                                         const std::set<int8_t>& capturable, const void* passThrough) {
    TChessMove list[kMaxMoves];
    const int count = BlackRepliesWithPass(p, list);
    if (count < 0) return false;
    const bool inCheck = IsBlackInCheck(p);
    unsigned legal = 0;
    for (int i = 0; i < count; ++i) {
        TChessMove move = list[i];
        if (IsBlocked(move, fixed, capturable)) continue;
        if (IsBlackCastling(p, move)) continue;
        TChessboard& child = ChildOf(p);
        const uint8_t made = child.MakeBlackMoveForPrecalc(move);
        if (made == 0) continue;
        const uint8_t* c = child.m_aPieceCounts;
        const unsigned white = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] + c[PC_WP];
        const unsigned black = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] + c[PC_BP];
        const unsigned t = white + black + 1;
        if ((made & 0x80) || t == 1 || (t == 2 && c[PC_WQ] + c[PC_WR] + c[PC_WP] == 0)) return false;
        ++legal;
        const int verdict = FixedMaterialVerdict(child);
        if (verdict == 1) continue;
        if (verdict == 0) return false;
        const int v = LookUpWhiteMate(child);
        if (v > 0 && v <= 2 * int(moves) - 3) continue;
        // A double step may still lose to White's en passant capture.
        bool loses = false;
        const uint8_t to = move.m_nTo;
        if (IsBlackPawnKind(child.m_aSquares[to]) && child.m_shPliesLeft >= 1 && move.m_nFrom - to == 16) {
            for (int side : {-1, 1}) {
                const int file = FileOf(to) + side;
                if (loses || file < 0 || file > 7 || child.m_aSquares[to + side] != WP) continue;
                TChessboard& after = ChildOf(child);
                TChessMove capture{uint8_t(to + side), uint8_t(to + 8), 0, 0};
                if (!after.MakeWhiteMoveForPrecalc(capture)) continue;
                // With White's last move spent (moves 1) the capture is one
                // move too many: a search with 0 moves would pass 65,535 to
                // its own en passant step and take any stored mate as within
                // it, a wrong mate in the generated data.
                if (after.m_shPliesLeft > 0)
                    loses = moves > 1 && FindMateByGlobalRegister<S::Black, I::FixedSquares>(
                                             after, uint16_t(moves - 1), fixed, capturable, passThrough);
                else
                    loses = IsBlackInCheck(after) && !after.CanBlackEscapeCheck();
            }
        }
        if (!loses) return false;
    }
    return legal ? true : inCheck;
}
