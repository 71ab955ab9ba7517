// The user-visible texts of the engine, one table per language. The table is
// chosen by the LanguageId setting: 0 Polish, 2 Ukrainian, any other English.
#pragma once

#include <string>

enum class TUiText {
    ErrorCaption,
    InvalidChessboardDefinition,
    NewProblemDescriptionHint,
    LastMoveNoMate,
    DefenceSingular,
    DefencePlural,
    IdealMate,
    ModelMate,
    MainVariant,
    InvalidSortIndication,
    Count
};

// UTF-8 text in the language of the user interface.
const char* UiText(TUiText id);
// The same text in the table of one language.
const char* UiTextIn(TUiText id, int languageId);
std::wstring UiWideText(TUiText id);
