// Application-wide names that the problem readers extend or translate: the
// set of all tag names read and the language forms of the main variant.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "problem/tags_variants.h"

class TChessProblem;

// Every tag name read so far (by the file reader, the import of another
// file's tags and a file read for Remove): the known tag names, the tag
// selector's list and the file's tag set. Hold g_allTagNamesLock while
// using it (the start-up thread's reader extends it while the window
// already runs: a data race otherwise).
extern std::set<std::wstring> g_allTagNames; // also g_setKnownTags
extern std::mutex g_allTagNamesLock;
void AddToAllTagNames(const std::wstring& tag);

// Stores the main variant under the given language's name when the map holds
// it only under another language's name.
void RenameMainVariantKeys(TVariantMap& variants, int languageId);

// The theme table: one row per chess-problem theme with its Polish, English
// and Ukrainian name (index = language: 0 Polish, 1 English, 2 Ukrainian).
using TThemeRow = std::array<std::wstring, 3>;
using TThemeTable = std::vector<TThemeRow>;
using TProblemThemeTable = TThemeTable;
extern TThemeTable g_problemThemes;
// Every name of each column of the table; filled once at start-up.
extern std::set<std::wstring> g_aThemeNameSets[3];

// Start-up filling: an empty Ukrainian name becomes the English one, then each
// column's names go into its language set.
void IndexThemeTable(TThemeTable& table, std::set<std::wstring> (&sets)[3]);

// 0 Polish, 2 Ukrainian, 1 English for any other LanguageId.
int TagLanguageIndex(int languageId);

// The current problem's saved tags (the window's edit copy), which a change
// of language must follow so that it alone does not count as an edit. Null
// until the window installs it.
extern std::set<std::wstring>* g_pSavedCurrentProblemTags; // also g_savedCurrentProblemTags

// Rewrites the problem's tags that are theme names of another language into
// the given one, in the problem and in g_allTagNames; the tags of
// pEditCopyTags (when given) follow. Tags that are no theme name stay.
void TranslateTagNames(TChessProblem& problem, int languageId, std::set<std::wstring>* pEditCopyTags);
// Flag non-zero: the problem is the current one, so the saved tags follow.
void TranslateTagNames(TChessProblem& problem, int languageId, int flag);

// The open file's own tags, which the find dialog's tag boxes offer (the
// file's tag set is g_allTagNames); rebuilt when a file is opened and when
// the language changes. Hold g_allTagNamesLock while using it.
extern std::set<std::wstring> g_collectionTags;

// g_collectionTags anew from the tags of every problem of the collection.
void RebuildFileThemeSet(const std::map<int, std::shared_ptr<TChessProblem>>& collection);
