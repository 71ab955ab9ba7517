#include "gui/about_text.h"

#include <QMessageBox>
#include <QString>
#include <QWindow>
#include <QtGlobal>

#include <exception>

#include "gui/about_window.h"
#include "gui/main_window.h"
#include "platform/settings.h"
#include "problem/text_utils.h"

namespace {

constexpr int kVersionMajor = 7;
constexpr int kVersionMinor = 7;
constexpr int kRevision = 991;
// The oldest system this build runs on: Linux with the Qt it was built
// against (no Windows version applies here: "Vista" would be a false claim).
constexpr const char* kOldestSystem = "Linux, Qt " QT_VERSION_STR;

// Lines the distributor supplies (web addresses on lines of their own);
// this build names none.
constexpr const char* kCreditLine = "";
constexpr const wchar_t* kDistributorWebAddress = L"";
constexpr const wchar_t* kDistributorContact = L"";
constexpr const wchar_t* kAssertionLibraryWebAddress = L"";

}  // namespace

std::wstring BuildAboutText() {
    std::string narrow;
    narrow += "Quorvane - Ostravel\n";
    narrow += kCreditLine;
    narrow += "\n";
    narrow += "Ver. " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + " rev. " +
              std::to_string(kRevision) + " " + std::to_string(sizeof(void*) * 8) + "bit for (at least) " +
              kOldestSystem + " (" + __DATE__ + " " + __TIME__ + ")\n\n";
    std::wstring text = narrow.empty() ? std::wstring() : AnsiStringToWide(narrow);
    text += kDistributorWebAddress;
    text += L"\n";
    text += kDistributorContact;
    text += L"\n\n";
    text += SelectTextByLanguage(
        std::wstring(L"Od wersji 3.0 dodane zostało wsparcie dla języka ukraińskiego - jest to symboliczny gest "
                     L"solidarności w niezwykle trudnych czasach dla narodu ukraińskiego."),
        std::wstring(L"From version 3.0, support for the Ukrainian language has been added - it is a symbolic "
                     L"gesture of solidarity in extremely difficult times for the Ukrainian people."),
        std::wstring(L"З версії 3.0 додана підтримка української мови - це символічний жест солідарності у "
                     L"надзвичайно важкі для українського народу часи."));
    text += L"\n\n";
    text += SelectTextByLanguage(std::wstring(L"Niezawodność silnika dodatkowo zweryfikowana przy pomocy"),
                                 std::wstring(L"Engine robustness validated with"),
                                 std::wstring(L"Міцність двигуна підтверджена"));
    text += L" Drumlet\n";
    text += kAssertionLibraryWebAddress;
    return text;
}

int ShowAboutMessageBox(TMainWindow& window) {
    const QString caption = QString::fromStdWString(
        SelectTextByLanguage(std::wstring(L"O programie"), std::wstring(L"About"), std::wstring(L"Про програму")));
    return window.ShowMessageBox(QString::fromStdWString(BuildAboutText()), caption, QMessageBox::Information,
                                 QMessageBox::Ok);
}

int ShowAboutWindow(TMainWindow& window) {
    // Not modal: each command opens a window of its own.
    TAboutWindow* about = nullptr;
    try {
        about = new TAboutWindow(window);
    } catch (const std::exception&) {
        return ShowAboutMessageBox(window);
    }
    // Where the window system places a new window.
    about->show();
    // A window system that made no window for it still shows the text.
    if (!about->windowHandle() || !about->windowHandle()->handle()) {
        delete about;
        return ShowAboutMessageBox(window);
    }
    return 0;
}
