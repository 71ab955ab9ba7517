// Equal men of the larger types share one joint index per run of equal
// letters; the mapping tables are built once per register.
#include <set>

#include "precalc/global_register.h"

namespace {

template <unsigned N, unsigned K, unsigned Offset>
std::unique_ptr<CMappingCombinationIndexIntoSetBase> CreateMapping() {
    return CMappingCombinationIndexIntoSet<N, K, unsigned char, Offset>::Create();
}

// Folds run length and pawn or not into one switch value, since the sizes must be template
// constants: three pawns give 3 * 2 + 1 = 7, hence N 48 and Offset 8. A length outside 2 to 5
// yields null.
std::unique_ptr<CMappingCombinationIndexIntoSetBase> CreateMapping(bool bPawn, unsigned k) {
    switch (k * 2 + (bPawn ? 1 : 0)) {
    case 4: return CreateMapping<64, 2, 0>();
    case 5: return CreateMapping<48, 2, 8>();
    case 6: return CreateMapping<64, 3, 0>();
    case 7: return CreateMapping<48, 3, 8>();
    case 8: return CreateMapping<64, 4, 0>();
    case 9: return CreateMapping<48, 4, 8>();
    case 10: return CreateMapping<64, 5, 0>();
    case 11: return CreateMapping<48, 5, 8>();
    default: return nullptr;
    }
}

} // namespace

// Size, count and mapping are stored only at the first letter of a run.
bool TGlobalRegister::SetUpGroupMappings() {
    const size_t letters = m_sType.size();
    m_apGroupMappings.resize(letters);
    m_anGroupSizes.resize(letters, 0);
    m_anGroupCombinations.resize(letters, 0);
    if (letters + 2 < 6) return false;
    bool built = false;
    for (size_t i = 0; i + 1 < letters;) {
        if (m_sType[i + 1] != m_sType[i]) {
            ++i;
            continue;
        }
        // The test above found a second equal letter, so k ends between 2 and 5. Of a run of six,
        // the first five form the group and the sixth gets none.
        unsigned k = 1;
        while (k < 5 && i + k < letters && m_sType[i + k] == m_sType[i]) ++k;
        const bool pawn = m_sType[i] == 'P' || m_sType[i] == 'p';
        auto mapping = CreateMapping(pawn, k);
        if (!mapping) return false;
        m_anGroupSizes[i] = uint8_t(k);
        m_anGroupCombinations[i] = mapping->GetCombinationCount();
        m_apGroupMappings[i] = std::move(mapping);
        built = true;
        i += k;
    }
    return built;
}

// Finds equal letters anywhere, not only side by side.
bool TGlobalRegister::HasRepeatedLetter() const {
    std::set<char> seen;
    for (char c : m_sType)
        if (!seen.insert(c).second) return true;
    return false;
}
