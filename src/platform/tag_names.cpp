#include "platform/tag_names.h"

#include "problem/chess_problem.h"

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

TThemeTable g_problemThemes;
std::set<std::wstring> g_aThemeNameSets[3];
std::set<std::wstring>* g_pSavedCurrentProblemTags = nullptr;

void IndexThemeTable(TThemeTable& table, std::set<std::wstring> (&sets)[3]) {
    for (TThemeRow& row : table) {
        if (row[2].empty()) row[2] = row[1];
        for (int i = 0; i < 3; ++i) sets[i].insert(row[i]);
    }
}

int TagLanguageIndex(int languageId) { return languageId == 0 ? 0 : languageId == 2 ? 2 : 1; }

void TranslateTagNames(TChessProblem& problem, int languageId, std::set<std::wstring>* pEditCopyTags) {
    const int target = TagLanguageIndex(languageId);
    std::set<std::wstring> removed;
    std::set<std::wstring> added;
    for (const std::wstring& tag : problem.m_tags) {
        for (int i = 0; i < 3; ++i) {
            if (i == target || !g_aThemeNameSets[i].count(tag)) continue;
            std::wstring translation;
            for (const TThemeRow& row : g_problemThemes) {
                if (row[i] == tag) {
                    translation = row[target];
                    break;
                }
            }
            added.insert(translation);
            removed.insert(tag);
        }
    }
    if (removed.empty()) return;
    // Removal before insertion: a tag whose translation is itself stays.
    for (const std::wstring& tag : removed) problem.m_tags.erase(tag);
    for (const std::wstring& tag : added) problem.m_tags.insert(tag);
    {
        std::lock_guard<std::mutex> guard(g_allTagNamesLock);
        for (const std::wstring& tag : removed) g_allTagNames.erase(tag);
        for (const std::wstring& tag : added) g_allTagNames.insert(tag);
    }
    if (pEditCopyTags) {
        for (const std::wstring& tag : removed) pEditCopyTags->erase(tag);
        for (const std::wstring& tag : added) pEditCopyTags->insert(tag);
    }
}

void TranslateTagNames(TChessProblem& problem, int languageId, int flag) {
    TranslateTagNames(problem, languageId, flag ? g_pSavedCurrentProblemTags : nullptr);
}

void RebuildFileThemeSet(const std::map<int, std::shared_ptr<TChessProblem>>& collection) {
    std::lock_guard<std::mutex> guard(g_allTagNamesLock);
    g_allTagNames.clear();
    for (const auto& [number, problem] : collection) {
        if (!problem) continue;
        for (const std::wstring& tag : problem->m_tags) g_allTagNames.insert(tag);
    }
}
