#include "platform/tag_names.h"

std::set<std::wstring> g_allTagNames;
std::mutex g_allTagNamesLock;

void AddToAllTagNames(const std::wstring& tag) {
    std::lock_guard<std::mutex> guard(g_allTagNamesLock);
    g_allTagNames.insert(tag);
}

void RenameMainVariantKeys(TVariantMap& variants, int languageId) {
    if (variants.empty()) return;
    const std::wstring wanted = MainVariantName(languageId);
    if (variants.count(wanted)) return;
    for (int other : {0, 1, 2}) {
        auto it = variants.find(MainVariantName(other));
        if (it == variants.end()) continue;
        TProblemVariant variant = std::move(it->second);
        variants.erase(it);
        variant.m_sName = wanted;
        variants.emplace(wanted, std::move(variant));
        return;
    }
}

void TranslateTagNames(TChessProblem&, int, int) {}
