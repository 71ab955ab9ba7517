/*
 * Holds the shared tag name sets and the theme table, and moves names between the three languages.
 * IndexThemeTable has to fill the per-language sets first, since TranslateTagNames recognises a
 * theme name only through them. A translation changes the problem's tags, the set of all names
 * and, on request, the window's edit copy alike. One mutex guards both g_allTagNames and
 * g_collectionTags.
 */
#include "platform/tag_names.h"

#include "problem/chess_problem.h"

std::set<std::wstring> g_allTagNames;
std::set<std::wstring> g_collectionTags;
std::mutex g_allTagNamesLock;

void AddToAllTagNames(const std::wstring& tag) {
    std::lock_guard<std::mutex> guard(g_allTagNamesLock);
    g_allTagNames.insert(tag);
}

void RenameMainVariantKeys(TVariantMap& variants, int languageId) {
    if (variants.empty()) return;
    const std::wstring wanted = MainVariantName(languageId);
    // An entry already stored under the wanted name wins; entries under other languages' names are
    // then left alone.
    if (variants.count(wanted)) return;
    // The wanted name is known to be absent, so trying every language is harmless. Only the first
    // one found is renamed.
    for (int other : {0, 1, 2}) {
        auto it = variants.find(MainVariantName(other));
        if (it == variants.end()) continue;
        // Moved out before the erase, which destroys the map's element. The name inside the
        // variant is then changed along with the key so that the two agree.
        TProblemVariant variant = std::move(it->second);
        variants.erase(it);
        variant.m_sName = wanted;
        variants.emplace(wanted, std::move(variant));
        return;
    }
}

// Common theme names. The Ukrainian names are left empty for the start-up
// filling to copy the English ones; where a name stands in several rows the
// translation takes the first.
TThemeTable g_problemThemes = {
    {L"roszada", L"castling", L""},
    {L"długa roszada", L"castling long", L""},
    {L"krótka roszada", L"castling short", L""},
    {L"klatka", L"skittles setup", L""},
    {L"wąż morski", L"sea snake", L""},
    {L"wąż morski", L"sea snake", L""},
    {L"unikanie pata", L"stalemate avoidance", L""},
    {L"zagrożenie patem", L"stalemate avoidance", L""},
    {L"wahadło", L"pendulum", L""},
    {L"promocja na gońca", L"underpromotion to Bishop", L""},
    {L"promocja na skoczka", L"underpromotion to Knight", L""},
    {L"promocja na wieżę", L"underpromotion to Rook", L""},
    {L"wielokrotna promocja na gońca", L"underpromotion to Bishop (multiple)", L""},
    {L"wielokrotna promocja na skoczka", L"underpromotion to Knight (multiple)", L""},
    {L"wielokrotna promocja na skoczka w obronie", L"underpromotion to Black Knight (multiple)", L""},
    {L"wielokrotna promocja na wieżę", L"underpromotion to Rook (multiple)", L""},
    {L"wielokrotna promocja na wieżę w obronie", L"underpromotion to Black Rook (multiple)", L""},
    {L"wielokrotna promocja na hetmana", L"promotion to Queen (multiple)", L""},
    {L"wielokrotna promocja na hetmana w obronie", L"promotion to Black Queen (multiple)", L""},
    {L"podwójny szach", L"double check", L""},
    {L"poświęcenie dużej ilości materiału", L"considerable sacrifice", L""},
    {L"symetryczna pozycja", L"symmetrical position", L""},
    {L"mat idealny", L"ideal mate", L""},
    {L"mat wzorowy", L"model mate", L""},
    {L"wściekła wieża", L"Siegfried (Rook)", L""},
    {L"wściekła dama", L"Siegfried (Queen)", L""},
    {L"wściekły goniec", L"Siegfried (Bishop)", L""},
    {L"mat Beniowskiego", L"smothered mate", L""},
    {L"obustronny zugzwang", L"dual zugzwang", L""},
    {L"mat pionkiem", L"pawn mate", L""},
    {L"cyfry/litery", L"scaccografia/letters/digits", L""},
    {L"nieprawidłowa pozycja", L"illegal position", L""},
    {L"wędrówka hetmana", L"staircase", L""},
    {L"przesłona Plachuty", L"Plachutta", L""},
    {L"przesłona (Plachuty/Nowotnego etc.)", L"Plachutta/Novotny", L""},
    {L"przesłona+kontrprzesłona", L"Plachutta/Novotny blocking + counterblocking", L""},
    {L"kontrprzesłona", L"counterblocking (Plachutta/Novotny)", L""},
    {L"ruchy jednym pionkiem", L"one pawn's moves", L""},
    {L"figury z promocji na szachownicy", L"promoted material on board", L""},
    {L"bicie w przelocie", L"en passant", L""},
    {L"marsz pionka", L"the pawn's march", L""},
    {L"przeryw", L"pawn break", L""},
    {L"nieoczekiwana zmiana miejsc", L"change of places", L""},
    {L"totalna bierność :)", L"total passivity", L""},
    {L"Feniks", L"Phoenix", L""},
    {L"ulubione", L"favourites", L""},
    {L"wędrówka po diagonali", L"moves on diagonal", L""},
    {L"zamurowanie", L"bricking up", L""},
    {L"zamurowanie figury", L"bricking up a figure", L""},
    {L"wędrówka króla", L"King's walk", L""},
    {L"odciągnięcie", L"pulling away", L""},
    {L"zderoszowanie", L"decastling", L""},
};
std::set<std::wstring> g_aThemeNameSets[3];
std::set<std::wstring>* g_pSavedCurrentProblemTags = nullptr;

// Changes the table as well as the sets: the copied names stay in the rows, where
// TranslateTagNames later reads them as translations.
void IndexThemeTable(TThemeTable& table, std::set<std::wstring> (&sets)[3]) {
    for (TThemeRow& row : table) {
        // Must come before the insertion below. Otherwise the empty string would enter the
        // Ukrainian set, and a translation into Ukrainian would yield an empty tag.
        if (row[2].empty()) row[2] = row[1];
        for (int i = 0; i < 3; ++i) sets[i].insert(row[i]);
    }
}

int TagLanguageIndex(int languageId) { return languageId == 0 ? 0 : languageId == 2 ? 2 : 1; }

// Collects the changes first and applies them afterwards, because erasing from m_tags inside the
// loop would invalidate its iterator. With target 1, the tag "roszada" is found in set 0, its row
// gives "castling", and the pair goes into `removed` and `added`.
void TranslateTagNames(TChessProblem& problem, int languageId, std::set<std::wstring>* pEditCopyTags) {
    const int target = TagLanguageIndex(languageId);
    std::set<std::wstring> removed;
    std::set<std::wstring> added;
    for (const std::wstring& tag : problem.m_tags) {
        for (int i = 0; i < 3; ++i) {
            // A name may belong to several languages. After indexing, "castling" is in sets 1 and
            // 2, so with target 0 it is handled twice, but both passes give "roszada" and the sets
            // keep it once.
            if (i == target || !g_aThemeNameSets[i].count(tag)) continue;
            std::wstring translation;
            for (const TThemeRow& row : g_problemThemes) {
                // The first matching row decides, so a round trip can change a tag: "zagrożenie
                // patem" becomes "stalemate avoidance", which translates back to "unikanie pata"
                // from the earlier row.
                if (row[i] == tag) {
                    translation = row[target];
                    break;
                }
            }
            added.insert(translation);
            removed.insert(tag);
        }
    }
    // Nothing to translate, so the shared lock is not taken.
    if (removed.empty()) return;
    // Removal before insertion: a tag whose translation is itself stays.
    for (const std::wstring& tag : removed) problem.m_tags.erase(tag);
    // With target 2, "castling" translates to itself and stands in both sets: erased above, it is
    // put back here. The reverse order would lose it.
    for (const std::wstring& tag : added) problem.m_tags.insert(tag);
    {
        // The lock covers only the shared set. The problem's tags and the edit copy are changed
        // outside it, so the caller must keep other threads away from them.
        std::lock_guard<std::mutex> guard(g_allTagNamesLock);
        for (const std::wstring& tag : removed) g_allTagNames.erase(tag);
        for (const std::wstring& tag : added) g_allTagNames.insert(tag);
    }
    if (pEditCopyTags) {
        for (const std::wstring& tag : removed) pEditCopyTags->erase(tag);
        for (const std::wstring& tag : added) pEditCopyTags->insert(tag);
    }
}

// While no saved tags are installed the pointer is null, and a non-zero flag then acts like 0.
void TranslateTagNames(TChessProblem& problem, int languageId, int flag) {
    TranslateTagNames(problem, languageId, flag ? g_pSavedCurrentProblemTags : nullptr);
}

namespace {

// Takes no lock itself; the caller must keep the collection and its problems unchanged during the
// walk.
std::set<std::wstring> TagsInUse(const std::map<int, std::shared_ptr<TChessProblem>>& collection) {
    std::set<std::wstring> tags;
    for (const auto& [number, problem] : collection) {
        // A number may be present with a null problem; it contributes no tags.
        if (!problem) continue;
        for (const std::wstring& tag : problem->m_tags) tags.insert(tag);
    }
    return tags;
}

} // namespace

void RebuildFileThemeSet(const std::map<int, std::shared_ptr<TChessProblem>>& collection) {
    // Built before the lock is taken, so other users of the sets do not wait for the walk over the
    // collection.
    std::set<std::wstring> tags = TagsInUse(collection);
    std::lock_guard<std::mutex> guard(g_allTagNamesLock);
    // The swap keeps the locked part short. The old names end up in `tags`, which is destroyed
    // after `guard`, so they are freed with the lock already released.
    g_collectionTags.swap(tags);
}
