// Application-wide names that the problem readers extend or translate: the
// set of all tag names read and the language forms of the main variant.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "problem/tags_variants.h"

class TChessProblem;

// Every tag name read so far; hold g_allTagNamesLock while using it.
extern std::set<std::wstring> g_allTagNames;
extern std::mutex g_allTagNamesLock;
void AddToAllTagNames(const std::wstring& tag);

// Stores the main variant under the given language's name when the map holds
// it only under another language's name.
void RenameMainVariantKeys(TVariantMap& variants, int languageId);

// Empty form until the window's table of tag names in the three languages
// exists: every tag stays as it is.
void TranslateTagNames(TChessProblem& problem, int languageId, int flag);
