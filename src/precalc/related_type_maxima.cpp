// Maximum mates of the types related to a register's type: after a
// promotion, with one man fewer, or after captures of free black pawns.
#include <algorithm>
#include <cstring>
#include <vector>

#include "board/chessboard.h"
#include "precalc/combination_mapping.h"
#include "precalc/global_register.h"

namespace {

// Reads the maximum mate of a register taken by a lookup and gives it back;
// one the set did not hold before is unloaded again.
uint16_t TakeMaxMate(TGlobalRegister* pRegister, bool bHeldBefore, bool bForceRelease) {
    // Null counts as 0, which leaves the maximum a caller is building unchanged.
    if (!pRegister) return 0;
    // The maximum is read before the register is given back, because it may be unloaded right
    // after. bHeldBefore has to be found out before the lookup, as the lookup itself can bring the
    // register into the set.
    const uint16_t value = pRegister->FindMaxMateIndexes(nullptr, 0, false);
    g_globalRegisterSet.ReleaseRegister(pRegister, bForceRelease);
    if (!bHeldBefore) g_globalRegisterSet.UnloadRegister(pRegister, true);
    return value;
}

} // namespace

uint16_t GetMaxMateOfTypeString(const std::string& letters, const TChessboard& board) {
    // Men from a2 on, the kings on f7 and h7.
    if (letters.size() > 45) return 0;
    TChessboard b = board;
    std::memset(b.m_aSquares, 0, 64);
    b.m_aSquares[53] = WK;
    b.m_aSquares[55] = BK;
    for (size_t i = 0; i < letters.size(); ++i) {
        const uint8_t code = g_aPieceCodeOfLetter[uint8_t(letters[i])];
        if (!code) return 0;
        // The length check above keeps the men off the kings: the 45th letter lands on 8 + 44 =
        // 52, one short of the white king on 53.
        b.m_aSquares[8 + i] = code;
    }
    if (!b.TrySetUpFromSquares(false)) return 0;
    const bool heldBefore = PeekGlobalRegister(b) != nullptr;
    return TakeMaxMate(GetGlobalRegisterByMaterial(&b), heldBefore, false);
}

uint16_t TGlobalRegister::GetMaxMateOfSubtypes(const TChessboard& board) const {
    uint16_t best = 0;
    auto promote = [&](char pawn, const char* pieces) {
        // The first pawn of the colour is enough, since promoting another one gives the same men
        // again. "QPp" yields QBp, QRp, QQp and QNp, then QPb, QPr, QPq and QPn.
        const size_t at = m_sType.find(pawn);
        if (at == std::string::npos) return;
        for (const char* p = pieces; *p; ++p) {
            std::string t = m_sType;
            t[at] = *p;
            best = std::max(best, GetMaxMateOfTypeString(t, board));
        }
    };
    promote('P', "BRQN");
    promote('p', "brqn");
    const unsigned n = unsigned(m_sType.size());
    // Each pass leaves out one man, so "QRp" gives QR, Qp and Rp. The upper limit of 64 is the
    // size of pick.
    if (n >= 2 && n <= 64) {
        uint8_t pick[64];
        for (unsigned i = 0; i + 1 < n; ++i) pick[i] = uint8_t(i);
        do {
            std::string t;
            for (unsigned i = 0; i + 1 < n; ++i) t += m_sType[pick[i]];
            best = std::max(best, GetMaxMateOfTypeString(t, board));
        } while (NextCombination(n, n - 1, pick));
    }
    return best;
}

uint16_t TGlobalRegister::GetMaxMateOfCaptureSubtypes(const TChessboard& board,
                                                      const std::set<int8_t>& squares) const {
    std::vector<uint8_t> candidates;
    for (size_t i = 0; i < m_sType.size() && m_sType[i] != '+'; ++i) {
        if (i + 1 < m_sType.size() && m_sType[i + 1] == '(') {
            if (m_sType[i] == 'p' && i + 4 < m_sType.size()) {
                const int file = m_sType[i + 2] - 'a', rank = m_sType[i + 3] - '1';
                if (IsOnBoard(file, rank)) candidates.push_back(SquareOf(file, rank));
            }
            // A man tied to a square takes five characters, as in p(c5), which gives file 2 and
            // rank 4; these four and the loop's own step pass over it.
            i += 4;
            continue;
        }
        if (m_sType[i] == 'p') ThrowNotImplemented();
    }
    for (int8_t s : squares)
        if (s >= 0 && s < 64) candidates.push_back(uint8_t(s));
    const unsigned count = unsigned(std::min<size_t>(candidates.size(), 64));
    uint16_t best = 0;
    // Three candidates give 1 + 3 + 3 = 7 boards, the one with the most captures first. Without
    // candidates the loop is not entered and the result is 0.
    for (unsigned l = count; l >= 1; --l) {
        uint8_t pick[64];
        for (unsigned i = 0; i < l; ++i) pick[i] = uint8_t(i);
        do {
            TChessboard b = board;
            for (unsigned i = 0; i < l; ++i) b.m_aSquares[candidates[pick[i]]] = 0;
            // In a do-while loop continue goes to the condition, so a refused board still advances
            // to the next combination.
            if (!b.TrySetUpFromSquares(false)) continue;
            const bool heldBefore = PeekGlobalRegister(b) != nullptr;
            TGlobalRegister* const found = GetGlobalRegister(&b);
            best = std::max(best, TakeMaxMate(found, heldBefore, true));
        } while (NextCombination(count, l, pick));
    }
    return best;
}
