#include "problem/ui_texts.h"

#include "platform/settings.h"
#include "problem/text_utils.h"

namespace {

constexpr int kCount = int(TUiText::Count);

const char* const kPolish[kCount] = {
    "Błąd",
    "Niepoprawny opis szachownicy",
    "\tDesc: Kliknij, aby zmienić opis problemu\n",
    "Ostatni ruch, brak mata. ",
    "Obrona: ",
    "Obrony: ",
    " mat idealny",
    " mat wzorowy",
    "Wariant główny",
    "Niepoprawny opis SortIndication: ",
};

const char* const kEnglish[kCount] = {
    "Error",
    "Invalid chessboard definition",
    "\tDesc: Click here to change problem description\n",
    "Last move, no mate. ",
    "Defence: ",
    "Defences: ",
    " ideal mate",
    " model mate",
    "Main variant",
    "Invalid description of SortIndication: ",
};

const char* const kUkrainian[kCount] = {
    "Помилка",
    "Недійсне визначення шахової дошки",
    "\tDesc: Натисніть тут, щоб змінити опис проблеми\n",
    "Останній хід, без мату. ",
    "Оборони: ",
    "Оборону: ",
    " ідеальний мат",
    " зразковий мат",
    "Основний варіант",
    "Invalid description of SortIndication: ",
};

} // namespace

const char* UiTextIn(TUiText id, int languageId) {
    const int index = int(id);
    if (index < 0 || index >= kCount) return "";
    const char* const* table = languageId == 0 ? kPolish : languageId == 2 ? kUkrainian : kEnglish;
    return table[index];
}

const char* UiText(TUiText id) { return UiTextIn(id, LanguageId.load()); }

std::wstring UiWideText(TUiText id) { return Utf8ToWide(UiText(id)); }
