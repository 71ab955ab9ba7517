// The program state the menus follow, read from the window state, and the
// translation of the open problems after a language change.
#pragma once

struct TMenuStateInput;

// Fills everything but `ready` from the window state, the running-problem
// registry and the histories.
void FillMenuStateFromWindowState(TMenuStateInput& input);
// Main-variant names and tag names of the edit copy and of every open
// problem follow the new language; the file's tag-name set is rebuilt.
void TranslateOpenProblems(int languageId);
