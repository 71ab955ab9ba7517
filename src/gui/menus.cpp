/*
 * Holds the program's menus and tooltip texts as tables in three languages, builds the Qt menus
 * from them and works out which items are enabled. The constructor fills the menu bar and the
 * popups with the Polish texts, and RewriteTexts later puts in another language through pointers
 * into the same tables. A command id ties everything together: it is stored in the action's data,
 * it keys the id maps, and a click sends it out through OnTriggered as commandTriggered. The same
 * id may sit in the bar and in popups, so the setters work on whatever Actions finds for it.
 * ComputeMenuItemStates and ComputeToolTipBodies are pure functions of TMenuStateInput and touch
 * no widget.
 */
#include "gui/menus.h"
#include "platform/process_control.h"

#include <algorithm>

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>

namespace {

// Short names that keep the table rows below readable; FillMenu switches on these kinds.
constexpr TMenuEntryKind I = TMenuEntryKind::Item;
constexpr TMenuEntryKind B = TMenuEntryKind::SubmenuBegin;
constexpr TMenuEntryKind E = TMenuEntryKind::SubmenuEnd;
// Separators and submenu ends carry id 0 and empty texts, because FillMenu reads nothing but their
// kind. Both stand before the tables, which copy them.
const TMenuEntry kSep{TMenuEntryKind::Separator, 0, "", "", ""};
const TMenuEntry kEnd{E, 0, "", "", ""};


// The order of the popups is part of the contract. The constructor creates m_barPopups in the same
// order, RewriteTexts pairs the two by index, AppendHelpItem takes Help at index 7,
// RewriteEngineControlItems takes Advanced at index 5, and the Language popup is skipped by its
// position. A popup inserted in the middle shifts these indexes. Ids must stay unique within the
// bar, since m_barIds keeps one action per id. In the texts `&` marks the mnemonic, and what
// follows `\t` is drawn in the shortcut column without registering a key.
std::vector<TMenuBarPopup> BuildMenuBarTable() {
    std::vector<TMenuBarPopup> bar;
    bar.push_back({"&File", "&Plik", "Ф&айл", {
        {I, 125, "&New file", "&Nowy plik", "&Новий файл"},
        {I, 120, "&Open defaulf file (myChessProblems.cp)", "&Otwórz domyślny plik programu (myChessProblems.cp)",
         "Відкрийте програмний файл за замовчуванням (myChessProblems.cp)"},
        {I, 121, "&Open sample compositions (&sample_problems.cp)", "Otwórz &przykładowe kompozycje (sample_problems.cp)",
         "Відкрити зразкові композиції (sample_problems.cp)"},
        {I, 122, "Open file with chess problems (.cp) ...\tCtrl+O", "Otwórz plik z problemami szachowymi (.cp) ...\tCtrl+O",
         "Відкрити файл із шаховими задачами (.cp) ...\tCtrl+O"},
        {I, 123, "&Save changes\tCtrl + S", "&Zapisz zmiany\tCtrl+S", "Зберегти зміни\tCtrl+S"},
        {I, 124, "Save &as...", "Zapisz &jako...", "Зберегти як..."},
        kSep,
        {I, 126, "&Append problems from another .cp file...", "&Dołącz problemy z innego pliku .cp...",
         "Додати задачі з іншого файлу .cp..."},
        {I, 128, "&Remove problems that are present in another .cp file...", "&Usuń problemy obecne w innym pliku .cp...",
         "Видалити задачі, що є в іншому файлі .cp..."},
        kSep,
        {I, 129, "E&xit", "&Koniec", "Вихід"},
    }});
    // The stipulation items 210 to 213 are enabled together with the position setting item 137,
    // only when the program is idle. The variant copying items 214 and 216 depend on the problem
    // having variants, not on idleness.
    bar.push_back({"&Position", "Po&zycja", "Позиція", {
        {I, 132, "Copy\tCtrl+C", "Kopiuj\tCtrl+C", "Копіювати\tCtrl+C"},
        {I, 298, "Copy without variants", "Kopiuj bez wariantów", "Копіювати без варіантів"},
        {I, 299, "Copy without variants or tags", "Kopiuj bez wariantów i tagów", "Копіювати без варіантів і міток"},
        {I, 612, "Copy FEN code of position\tCtrl+Shift+C", "Kopiuj kod FEN pozycji\tCtrl+Shift+C",
         "Копіювати FEN-код позиції\tCtrl+Shift+C"},
        {I, 131, "Copy full FEN code of position", "Kopiuj pełny kod FEN pozycji", "Копіювати повний FEN-код позиції"},
        {I, 133, "Paste (position/FEN/moves)\tCtrl+V", "Wklej (pozycja/FEN/ruchy)\tCtrl+V", "Вставити (позиція/FEN/ходи)\tCtrl+V"},
        {I, 134, "Paste as mirror", "Wklej jako odbicie lustrzane", "Вставити дзеркально"},
        kSep,
        {I, 139, "Rotate position 90°", "Obróć pozycję o 90°", "Повернути позицію на 90°"},
        {I, 138, "Swap black and white", "Zamień czarne i białe", "Поміняти чорних і білих"},
        {I, 295, "Shift position left\tCtrl+L", "Przesuń pozycję w lewo\tCtrl+L", "Зсунути позицію вліво\tCtrl+L"},
        {I, 296, "Shift position right\tCtrl+R", "Przesuń pozycję w prawo\tCtrl+R", "Зсунути позицію вправо\tCtrl+R"},
        {I, 297, "Shift position up\tCtrl+U", "Przesuń pozycję w górę\tCtrl+U", "Зсунути позицію вгору\tCtrl+U"},
        {I, 305, "Shift position down\tCtrl+D", "Przesuń pozycję w dół\tCtrl+D", "Зсунути позицію вниз\tCtrl+D"},
        kSep,
        {I, 136, "Copy moves - short notation", "Kopiuj ruchy - notacja skrócona", "Копіювати ходи - коротка нотація"},
        {I, 135, "Copy moves - full notation", "Kopiuj ruchy - notacja pełna", "Копіювати ходи - повна нотація"},
        {I, 216, "Copy variants - short notation", "Kopiuj warianty - notacja skrócona", "Копіювати варіанти - коротка нотація"},
        {I, 214, "Copy variants - full notation", "Kopiuj warianty - notacja pełna", "Копіювати варіанти - повна нотація"},
        kSep,
        {I, 137, "Switch on/off position setting mode", "Włącz/wyłącz tryb ustawiania pozycji",
         "Увімкнути/вимкнути режим встановлення позиції"},
        {I, 210, "Increase stipulation (#n)\tClick arrow up", "Zwiększ ilość ruchów (#n)\tKliknij strzałkę w górę",
         "Збільшити кількість ходів (#n)\tКлацніть стрілку вгору"},
        {I, 211, "Decrease stipulation (#n)\tClick arrow down", "Zmniejsz ilość ruchów (#n)\tKliknij strzałkę w dół",
         "Зменшити кількість ходів (#n)\tКлацніть стрілку вниз"},
        {I, 212, "Increase stipulation (#n) by 10\tRight click arrow up",
         "Zwiększ ilość ruchów (#n) o 10\tPrawy klik strzałki w górę",
         "Збільшити кількість ходів (#n) на 10\tПравий клік стрілки вгору"},
        {I, 213, "Decrease stipulation (#n) by 10\tRight click arrow down",
         "Zmniejsz ilość ruchów (#n) o 10\tPrawy klik strzałki w dół",
         "Зменшити кількість ходів (#n) на 10\tПравий клік стрілки вниз"},
        kSep,
        {I, 208, "Undo last change\tCtrl+Z", "Cofnij ostatnią zmianę\tCtrl+Z", "Скасувати останню зміну\tCtrl+Z"},
        {I, 209, "Redo last change\tCtrl+Y", "Ponów ostatnią zmianę\tCtrl+Y", "Повторити останню зміну\tCtrl+Y"},
        kSep,
        {I, 232, "Find position in PDB database (in default browser)", "Znajdź pozycję w bazie PDB (w domyślnej przeglądarce)",
         "Знайти позицію в базі PDB (у браузері за замовчуванням)"},
    }});
    // The English title "Problem type" is also a key: FillMenu compares it to decide which submenu
    // pointer to set, so rewording it here means changing the test there too. Items 140 and 152
    // can both show F5 because ComputeMenuItemStates enables the first only with White to move and
    // the second only with Black to move.
    bar.push_back({"P&roblem", "P&roblem", "Проблема", {
        {B, 0, "Problem type", "Typ problemu", "Тип проблеми"},
        {I, 195, "Two-,Three-/Moremover", "Dwu-,trzy-/wielochodówka", "Дво-,три-/багатоходівка"},
        {I, 196, "Selfmate", "Samomat", "Cáмомат"},
        {I, 197, "Helpmate", "Mat pomocniczy", "Кооперативний мат"},
        kEnd,
        kSep,
        {I, 140, "&Solve problem\tF5", "&Rozwiąż problem\tF5", "Розв'язати проблему\tF5"},
        {I, 141, "Find &all solutions(right click on Start button)\tShift+F5",
         "Znajdź &wszystkie rozwiązania (prawy klik na przycisku Start)\tShift+F5",
         "Знайти всі рішення (правий клік на кнопці Пуск)\tShift+F5"},
        {I, 152, "Find best defence for &black\tF5", "Ruch czarnych (obal mata/wskaż najlepszy ruch)\tF5",
         "Знайдіть найкращий захист для чорних"},
        {I, 153, "Find best defence for black - more &thorough search\tright mouseclick",
         "Ruch czarnych - &dokładniejsze przeszukiwanie\tprawy klik myszy",
         "Найкращий захист для чорних - ретельніший пошук\tправий клік миші"},
        {I, 142, "&Stop solving", "&Zatrzymaj rozwiązywanie", "Зупинити розв'язування"},
        {I, 164, "Solve and show whole main &variant\tAlt+F5 or middle-click",
         "Rozwiąż i pokaż cały wariant &główny\tAlt+F5 lub środkowy klik",
         "Розв'язати й показати весь основний варіант\tAlt+F5 або середній клік"},
        {I, 143, "&Pause (right click)", "&Pauza (prawy klik)", "Пауза (правий клік)"},
        {I, 169, "&Pause one thread (right click + ctrl)", "Pauza &jednego wątku (prawy klik + ctrl)",
         "Пауза одного потоку (правий клік + ctrl)"},
        {I, 144, "&Resume solving", "&Wznów rozwiązywanie", "Відновити розв'язування"},
        {I, 223, "Show settings of current analysis", "Pokaż ustawienia bieżącej analizy", "Показати налаштування поточного аналізу"},
        kSep,
        {I, 288, "Solve in hybrid brute force (when 1 solution expected)",
         "Rozwiąż hybrydowo metodą siłową (gdy oczekiwane 1 rozwiązanie)",
         "Розв'язати гібридним повним перебором (коли очікується 1 рішення)"},
        {I, 234, "Solve in brute force (when expected no solution)", "Rozwiąż metodą siłową (gdy oczekiwany brak rozwiązania)",
         "Розв'язати повним перебором (коли рішення не очікується)"},
        kSep,
        {I, 150, "&Move back", "&Cofnij ruch", "Хід назад"},
        {I, 151, "Re&do move", "&Ponów ruch", "Повторити хід"},
        {I, 176, "Add/edit &comment to last move\tright mouseclick",
         "Dodaj/edytuj &komentarz do ostatniego ruchu\tprawy klik myszy",
         "Додати/редагувати коментар до останнього ходу\tправий клік миші"},
        kSep,
        {I, 145, "&Next problem\tCtrl+Shift+Right arrow", "&Następny problem\tCtrl+Shift+Strzałka w prawo",
         "Наступна проблема\tCtrl+Shift+Стрілка вправо"},
        {I, 146, "&Previous problem\tLeft arrow", "&Poprzedni problem\tStrzałka w lewo", "Попередня проблема\tСтрілка вліво"},
        {I, 147, "&New problem\tCtrl+N", "N&owy problem\tCtrl+N", "Нова проблема\tCtrl+N"},
        {I, 159, "Go to &first problem\tCtrl+Home", "Przejdź do &pierwszego problemu\tCtrl+Home",
         "Перейти до першої проблеми\tCtrl+Home"},
        {I, 160, "Go to &last problem\tCtrl+End", "Przejdź do &ostatniego problemu\tCtrl+End",
         "Перейти до останньої проблеми\tCtrl+End"},
        kSep,
        {I, 167, "Go to previously viewed problem\tCtrl Minus", "Przejdź do poprzednio oglądanego problemu\tCtrl Minus",
         "Перейти до раніше переглянутої проблеми\tCtrl Minus"},
        {I, 168, "Return from Ctrl-Minus\tCtrl Plus", "Powrót z Ctrl-Minus\tCtrl Plus", "Повернутися з Ctrl-Minus\tCtrl Plus"},
        kSep,
        {I, 161, "Add tag to the problem...\tCtrl+T", "Dodaj tag do problemu...\tCtrl+T", "Додати мітку до проблеми...\tCtrl+T"},
        {I, 162, "Remove tag from current problem...\tCtrl+Shift+T", "Usuń tag z bieżącego problemu...\tCtrl+Shift+T",
         "Видалити мітку з поточної проблеми...\tCtrl+Shift+T"},
        {I, 163, "Append set of tags from other .cp file...", "Dołącz zestaw tagów z innego pliku .cp...",
         "Додати набір міток з іншого файлу .cp..."},
        kSep,
        {I, 156, "Find problem...\tCtrl+F", "Znajdź problem...\tCtrl+F", "Знайти проблему...\tCtrl+F"},
        {I, 158, "Find next\tF3", "Znajdź następny\tF3", "Знайти наступну\tF3"},
        {I, 157, "Find previous\tShift+F3", "Znajdź poprzedni\tShift+F3", "Знайти попередню\tShift+F3"},
        {I, 154, "Select problem number...\tCtrl+G", "Wybierz numer problemu...\tCtrl+G", "Вибрати номер проблеми...\tCtrl+G"},
        {I, 155, "Select problem from list...\tCtrl+Shift+G", "Wybierz problem z listy...\tCtrl+Shift+G",
         "Вибрати проблему зі списку...\tCtrl+Shift+G"},
        {I, 207, "Find similar positions", "Znajdź podobne pozycje", "Знайти схожі позиції"},
    }});
    // ComputeMenuItemStates gives no state for the items of this popup, so they stay as they were
    // created unless a caller changes them.
    bar.push_back({"&View", "&Widok", "Вид", {
        {I, 190, "&Rotate chessboard view", "&Obróć widok szachownicy", "Повернути шахівницю"},
        {I, 192, "&Enlarge/minimize progress information area", "&Powiększ/zmniejsz informację o postępie\tCtrl+Z",
         "Збільшити/зменшити інформацію про прогрес\tCtrl+Z"},
    }});
    // These ids come back in kMainVariantButton with partly different wording. Enabling or
    // checking by id reaches both places, while each action keeps its own table entry and
    // therefore its own text.
    bar.push_back({"Var&iant", "W&ariant", "Варіант", {
        {I, 270, "Save moves as main variant", "Zapisz ruchy jako wariant główny", "Зберегти ходи як основний варіант"},
        {I, 271, "Save moves as variant...", "Zapisz ruchy jako wariant...", "Зберегти ходи як варіант..."},
        kSep,
        {I, 274, "Show main variant", "Pokaż wariant główny", "Показати основний варіант"},
        {I, 276, "Show variant...", "Pokaż wariant...", "Показати варіант..."},
        kSep,
        {I, 275, "Animate main variant", "Animuj wariant główny", "Анімувати основний варіант"},
        {I, 277, "Animate variant...", "Animuj wariant...", "Анімувати варіант..."},
        {I, 278, "Stop variant animation", "Zatrzymaj animację wariantu", "Зупинити анімацію варіанту"},
        kSep,
        {I, 280, "Remove variant...", "Usuń wariant...", "Видалити варіант..."},
    }});
    // RewriteEngineControlItems searches this popup, at index 5, for the text of the skip item, so
    // that item has to stay in this table.
    bar.push_back({"&Advanced", "Z&aawansowane", "Додатково", {
        {I, 677, "Select &heuristics and find solution\tCtrl+F5", "Wybierz &heurystyki i znajdź rozwiązanie\tCtrl+F5",
         "Вибрати евристики і знайти рішення\tCtrl+F5"},
        {I, 679, "Select &heuristics and find all solutions\tShift+Ctrl+F5",
         "Wybierz h&eurystyki i znajdź wszystkie rozwiązania\tShift+Ctrl+F5",
         "Вибрати евристики і знайти всі рішення\tShift+Ctrl+F5"},
        {I, 171, "Sort &indications...\tCtrl+W", "Wskazówki &sortowania...\tCtrl+W", "Вказівки сортування...\tCtrl+W"},
        kSep,
        {I, 170, "&Options", "&Opcje", "Параметри"},
        kSep,
        {I, 178, "Save temporary register of current problem", "Zapisz rejestr tymczasowy bieżącego problemu",
         "Зберегти тимчасовий реєстр поточної проблеми"},
        {I, 193, "Save temporary register of current problem as...", "Zapisz rejestr tymczasowy bieżącego problemu jako...",
         "Зберегти тимчасовий реєстр поточної проблеми як..."},
        {I, 179, "Read temporary register of current problem from default file",
         "Wczytaj rejestr tymczasowy bieżącego problemu z domyślnego pliku",
         "Прочитати тимчасовий реєстр поточної проблеми з файлу за замовчуванням"},
        {I, 194, "Read temporary register from file...", "Wczytaj rejestr tymczasowy z pliku...",
         "Прочитати тимчасовий реєстр з файлу..."},
        {I, 177, "Clear temporary register of current problem", "Wyczyść rejestr tymczasowy bieżącego problemu",
         "Очистити тимчасовий реєстр поточної проблеми"},
        kSep,
        {I, 149, "Skip analysis of current move and go to the &next one",
         "Zaniechaj analizy bieżącego ruchu i przejdź do &następnego",
         "Припиніть поточний аналіз трафіку та перейдіть до наступного"},
        {I, 183, "Display &id of current position and copy it to clipboard",
         "Pokaż &identyfikator bieżącej pozycji i skopiuj go do schowka",
         "Показати ідентифікатор поточної позиції та скопіювати його в буфер обміну"},
        kSep,
        {I, 184, "Run regression test (solve all problems in the current file)",
         "Uruchom test regresyjny (rozwiąż wszystkie problemy bieżącego pliku)",
         "Запустити регресійний тест (розв'язати всі проблеми поточного файлу)"},
        {I, 215, "Run quick regression test (solve single problem for no longer than 64 sec.)",
         "Uruchom szybki test regresyjny (pojedynczy problem nie dłużej niż 64 s)",
         "Запустити швидкий регресійний тест (одна проблема не довше 64 с)"},
        kSep,
        {I, 180, "Display current status of global register (precalculated data in memory)",
         "Pokaż bieżący stan rejestru globalnego (dane przeliczone w pamięci)",
         "Показати поточний стан глобального реєстру (попередньо обчислені дані в пам'яті)"},
        {I, 189, "Verify files of precalulcated data (global register) on disk",
         "Sprawdź pliki danych przeliczonych (rejestr globalny) na dysku",
         "Перевірити файли попередньо обчислених даних (глобальний реєстр) на диску"},
        {I, 199, "Verify files of precalulcated data on disk - resume from cur.pos.type",
         "Sprawdź pliki danych przeliczonych na dysku - wznów od bież. typu pozycji",
         "Перевірити файли попередньо обчислених даних на диску - продовжити з пот. типу позиції"},
        {I, 173, "Show &max #n for positions of this type + next position\tCtrl+M",
         "Wskaż &max #n dla pozycji tego typu + następna pozycja\tCtrl+M",
         "Вкажіть max #n для позицій цього типу + наступна позиція\tCtrl+M"},
        {I, 174, "Show max #n for positions of this type - previous position\tCtrl+M",
         "Wskaż max #n dla pozycji tego typu - poprzednia pozycja\tCtrl+Shift+M",
         "Вкажіть max #n для позицій цього типу - попередня позиція\tCtrl+Shift+M"},
        {I, 175, "&Information about position\tCtrl+I", "&Informacja o pozycji\tCtrl+I", "Інформація про позицію\tCtrl+I"},
        {I, 205, "Paste position of this type by index", "Wklej pozycję tego typu według indeksu",
         "Вставити позицію цього типу за індексом"},
        {I, 182, "Previous position of this type\tShift+Ctrl+P", "Poprzednia pozycja tego typu\tShift+Ctrl+P",
         "Попередня позиція цього типу\tShift+Ctrl+P"},
        {I, 181, "Next position of this type\tShift+Ctrl+N", "Następna pozycja tego typu\tShift+Ctrl+N",
         "Наступна позиція цього типу\tShift+Ctrl+N"},
        kSep,
        {I, 188, "Verify correctness of generated precalculated data (Nalimov) for this position type",
         "Sprawdź poprawność wygenerowanych danych przeliczonych (Nalimov) dla tego typu pozycji",
         "Перевірити правильність згенерованих попередньо обчислених даних (Налимов) для цього типу позиції"},
        {I, 206, "Verify correctness of partially generated precalculated data for this position type",
         "Sprawdź poprawność częściowo wygenerowanych danych przeliczonych dla tego typu pozycji",
         "Перевірити правильність частково згенерованих попередньо обчислених даних для цього типу позиції"},
        kSep,
        {I, 172, "&Precalculate data (Nalimov tablebases) for this position type",
         "&Prekalkulacja danych (Nalimov tablebases) dla pozycji tego typu",
         "Попередньо обчислити дані (бази таблиць Налімова) для цього типу позиції"},
        kSep,
        {I, 218, "Check if FEN codes from selected file (any text format) exist in the current file...",
         "Sprawdź, czy kody FEN z wybranego pliku (dowolny format tekstowy) występują w bieżącym pliku...",
         "Перевірити, чи є FEN-коди з вибраного файлу (будь-який текстовий формат) у поточному файлі..."},
    }});
    // The affinity submenu is empty in the table because its items depend on the machine;
    // BuildAffinityItems adds them at run time. It still needs its begin and end rows, so that
    // FillMenu creates the submenu and remembers it.
    bar.push_back({"Priori&ty", "Priory&tet", "Пріоритет", {
        {I, 200, "&High", "&Wysoki", "Високий"},
        {I, 201, "&Above normal", "&Powyżej normalnego", "Вище норми"},
        {I, 202, "&Normal", "&Normalny", "Нормальний"},
        {I, 203, "&Below normal (recommended)", "&Poniżej normalnego (zalecany)", "Нижче норми (рекомендовано)"},
        {I, 204, "&Low", "&Niski", "Низький"},
        kSep,
        {B, 0, "Processor &affinity", "&Koligacja procesorów", "Спорідненість процесора"},
        kEnd,
    }});
    // AppendHelpItem adds further items at the end of this popup at run time, after the rows given
    // here.
    bar.push_back({"&Help", "P&omoc", "Поміч", {
        {I, 198, "Open &manual (quick start)", "Otwórz &instrukcję (szybki start)", "Відкрити посібник (швидкий старт)"},
        {I, 187, "&Open readme.txt", "&Otwórz readme.txt", "Відкрити readme.txt"},
        {I, 185, "&About", "&O programie", "Про програму"},
        kSep,
        {I, 165, "&Threads...", "&Wątki...", "Потоки..."},
    }});
    // One title for all languages; the item texts name each language in itself.
    bar.push_back({"&Language/Język/Mова", "&Language/Język/Mова", "&Language/Język/Mова", {
        {I, 285, "&Polski", "&Polski", "&Polski"},
        {I, 286, "&English", "&English", "&English"},
        {I, 287, "Українськ&а", "Українськ&а", "Українськ&а"},
    }});
    // The result is kept by MenuBarTable, which hands out references to it; calling this function
    // again would give separate entries that no action points to.
    return bar;
}

// Ids 300 and 310 occur in no bar popup, so Actions finds them only through the id map of this
// popup.
const std::vector<TMenuEntry> kTray = {
    {I, 300, "Show program", "Pokaż program", "Показати програму"},
    {I, 310, "Close program", "Zakończ", "Закінчити"},
};

// The rows below the first separator are the ones listed in EngineControlProgressItems, whose text
// and enabled state are set by RewriteEngineControlItems. An id added to that list needs a row
// here, or no action is found for it.
const std::vector<TMenuEntry> kProgress = {
    {I, 250, "Copy position to clipboard", "Kopiuj pozycję do schowka", "Копіювати позицію в буфер обміну"},
    {I, 251, "Copy FEN of the position to clipboard", "Kopiuj FEN pozycji do schowka", "Копіювати FEN позиції в буфер обміну"},
    {I, 252, "Display position in new instance of program", "Pokaż pozycję w nowej instancji programu",
     "Показати позицію в новому екземплярі програми"},
    kSep,
    {I, 257, "Shift current move to be analyzed as the last one", "Przesuń bieżący ruch na koniec analizy",
     "Перемістіть поточний хід до кінця аналізу"},
    {I, 256, "Swap order of analysis with the next move", "Zamień kolejność analizy z następnym ruchem",
     "Поміняйте порядок аналізу на наступний хід"},
    kSep,
    {I, 258, "Skip 5 moves of analysis", "Pomiń 5 ruchów analizy", "Пропустити 5 ходів аналізу"},
    {I, 259, "Skip to...", "Przejdź do analizy innego ruchu...", "Перейти до..."},
    {I, 255, "Skip to analysis of next move", "Przejdź do analizy następnego ruchu", "Приступайте до аналізу свого наступного ходу"},
};

// Shares its ids with the Variant popup of the bar, except 279, which exists only here.
// ComputeMenuItemStates gives no state for 279.
const std::vector<TMenuEntry> kMainVariantButton = {
    {I, 270, "Save as main variant", "Zapisz jako wariant główny", "Зберегти як основний варіант"},
    {I, 271, "Save variant as...", "Zapisz wariant jako...", "Зберегти варіант як..."},
    kSep,
    {I, 274, "Show main variant", "Pokaż wariant główny", "Показати основний варіант"},
    {I, 276, "Show variant...", "Pokaż wariant...", "Показати варіант..."},
    kSep,
    {I, 275, "Animate main variant (move by move)", "Animuj wariant główny (ruch po ruchu)", "Анімувати основний варіант (хід за ходом)"},
    {I, 277, "Animate variant...", "Animuj wariant...", "Анімувати варіант..."},
    {I, 278, "Stop animating variant", "Zatrzymaj animowanie wariantu", "Зупинити анімацію варіанту"},
    kSep,
    {I, 279, "Rename this variant...", "Zmień nazwę tego wariantu...", "Перейменувати цей варіант..."},
    {I, 280, "Remove variant...", "Usuń wariant...", "Видалити варіант..."},
};

// Like the other popup tables this is a namespace constant, so the entry addresses that AddItem
// stores stay valid for the whole run.
const std::vector<TMenuEntry> kMoveList = {
    {I, 290, "Add/edit comment to to this move", "Dodaj/edytuj komentarz do tego ruchu", "Додати/редагувати коментар до цього ходу"},
};

// These ids have no state in ComputeMenuItemStates, so the menu state input does not influence
// them.
const std::vector<TMenuEntry> kLink = {
    {I, 320, "Open page in default browser", "Otwórz stronę w domyślnej przeglądarce", "Відкрити сторінку в браузері за замовчуванням"},
    {I, 321, "Copy address to clipboard", "Kopiuj adres do schowka", "Копіювати адресу в буфер обміну"},
    {I, 325, "Edit problem description...", "Edytuj opis problemu...", "Редагувати опис проблеми..."},
};

// The variant list is filled at run time.
const std::vector<TMenuEntry> kVariantList = {};

// Has no Polish member: the Polish wording of a tool stands in kToolCreationTexts, and
// ToolTipTitle gives an empty string for that language.
struct TToolTitle {
    const char* en;
    const char* ua;
};

// In the order of TMainTool: the Polish text each tooltip is created with.
const char* const kToolCreationTexts[kMainToolCount] = {
    "Kliknij u dołu/u góry, by zmniejszyć/zwiększyć ilość ruchów (w trybie ustawiania pozycji)",
    "Cofnij ostatni ruch (prawy klawisz: kilka ruchów)",
    "Ponów wykonanie ruchu (prawy klawisz: kilka ruchów)",
    "Zapisz zmiany do pliku",
    "Zacznij/zakończ ustawianie pozycji",
    "Kliknij u dołu/u góry, by zmniejszyć/zwiększyć ilość wątków (dotyczy tylko analizy pierwszego ruchu)",
    "Zmiana opisu. Możesz używać linków do Pdb/Yacpdb/Meson/Albrecht/Gameknot/chessStar, np. Y123",
    "Kliknij, aby dodać tag do problemu",
    "Kliknij, aby zmienić rozmiar panelu postępu",
    "Kliknij, aby wybrać inny problem (prawy klawisz: lista z opisami problemów)",
    "Ilość pozycji w rejestrze tymczasowym (mat/brak mata/mat wątpliwy/mat nie jest wątpliwy)",
    "Start/stop (prawy klawisz: znajdź wszystkie rozwiązania/pauza; +Ctrl: okno wyboru heurystyk)",
    "Poprzedni problem",
    "Następny problem",
    "Kliknij u dołu/u góry, aby zmienić podglądany wątek (A = losowo informacja z różnych wątków)",
    "Zaznacz, aby wyświetlać pozostałą liczbę ruchów (zamiast numeracji kolejnej)",
    "Oznacz jako wariant główny (prawy klawisz: menu kontekstowe)",
    "Opcje programu",
};

// In the order of TMainTool.
const TToolTitle kToolTitles[kMainToolCount] = {
    {"Click at the top/bottom to increase/decrease number of moves (stipulation) in pos.setting mode",
     "Клацніть внизу/вгорі, щоб зменшити/збільшити кількість ходів (у режимі встановлення положення) "},
    {"Move back (right click: move back a few moves)", "Скасувати останній хід (права клавіша: кілька ходів)"},
    {"Redo move (right click: redo a few moves)", "Повторити хід (права клавіша: кілька ходів)"},
    {"Save changes to file", "Збережіть зміни у файлі"},
    {"Start/stop position setting", "Початок/фініш встановлення позиції"},
    {"Click at the bottom/top of icon to decrease/increase number of engine threads (applies to 1st move)",
     "Клацніть внизу/вгорі, щоб зменшити/збільшити кількість потоків (стосується аналізу першого ходу)"},
    {"Change description. You can use links to Pdb/Yacpdb/Meson/Albrecht/Gameknot/chessStar, e.g. Y123",
     "Зміна опису. You can use links to Pdb/Yacpdb/Meson/Albrecht/Gameknot/chessStar, e.g. Y123"},
    {"Click to add a tag to the problem", "Натисніть, щоб додати тег (мітку)"},
    {"Click to change size of progress information area", "Натисніть, щоб змінити розмір області інформації про прогрес"},
    {"Click to select another problem (right click: list with problem descriptions)",
     "Натисніть, щоб вибрати іншу проблему (клацніть правою кнопкою миші: список з описом проблеми)"},
    {"Number of positions in temporary register (either checkmate or not, mate doubtful or not doubtful)",
     "Кількість позицій у тимчасовому реєстрі (мат, мат сумнівний або мат не сумнівний)"},
    {"Start/stop (right click: find all solutions/pause; +Ctrl: display heuristics selection dialog)",
     "Пуск/зупинка (права клавіша: всі рішення/пауза; +Ctrl: вікно вибору евристики) "},
    {"Previous problem", "Попередня проблема"},
    {"Next problem", "Наступна проблема"},
    {"Click at the botton/top of the icon to change thread to peek (A = info from various threads)",
     "Клацніть внизу/вгорі, щоб змінити поток на перегляд (A = з різних потоків)"},
    {"Check this box to display remaining number of moves (instead of ordinal numbering)",
     "Виберіть цей параметр, щоб відобразити кількість ходів, що залишилася"},
    {"Mark as main variant (right click: display context menu)", "Позначити як основний варіант (права клавіша: контекстне меню)"},
    {"Program options", "Параметри програми"},
};

// The literals hold Polish and Cyrillic letters as UTF-8 bytes, so they are decoded explicitly and
// not through the system's locale.
QString Utf8(const char* text) { return QString::fromUtf8(text); }

} // namespace

// The parameters come in the order English, Polish, Ukrainian, but the language ids are 0 for
// Polish and 2 for Ukrainian. Any other id, 1 included, gives English, so an unknown language
// still yields readable text.
const char* MenuTextIn(const char* en, const char* pl, const char* ua, int languageId) {
    return languageId == 0 ? pl : languageId == 2 ? ua : en;
}

// Built on the first call and then kept for the whole run. TMenus stores the addresses of single
// entries in its rewrite lists, so the table must not be copied, rebuilt or modified after menus
// have been made from it.
const std::vector<TMenuBarPopup>& MenuBarTable() {
    static const std::vector<TMenuBarPopup> table = BuildMenuBarTable();
    return table;
}

// The switch has no default, which lets a compiler warn when a new popup kind is not handled.
// VariantList leaves the switch and gets the empty table.
const std::vector<TMenuEntry>& PopupMenuTable(TPopupMenu popup) {
    switch (popup) {
    case TPopupMenu::Tray: return kTray;
    case TPopupMenu::Progress: return kProgress;
    case TPopupMenu::MainVariantButton: return kMainVariantButton;
    case TPopupMenu::MoveList: return kMoveList;
    case TPopupMenu::Link: return kLink;
    case TPopupMenu::VariantList: break;
    }
    // Also reached by a value outside the enumeration, so a valid reference is returned in every
    // case.
    return kVariantList;
}

// The constructor creates exactly the popups listed here. A kind left out would have no QMenu, and
// Popup would return null for it.
const std::vector<TPopupMenu>& AllPopupMenus() {
    static const std::vector<TPopupMenu> all = {TPopupMenu::Tray,    TPopupMenu::Progress, TPopupMenu::MainVariantButton,
                                                TPopupMenu::MoveList, TPopupMenu::Link,    TPopupMenu::VariantList};
    return all;
}

// The language items carry the same text in all three columns. AddItem leaves them out of the
// rewrite list, so each language stays named in itself whatever language is current.
bool IsFixedTextMenuItem(int id) { return id == 285 || id == 286 || id == 287 || id == 166; }

// The version has to equal 1; other nonzero values do not count. The key states come in as
// arguments, so the rule can be evaluated without a keyboard event.
bool WantsBonusHelpItem(int customizedVersion, bool ctrlHeld, bool shiftHeld) {
    return customizedVersion == 1 && ctrlHeld && shiftHeld;
}

// ComputeMenuItemStates returns nothing for these ids. Their text and enabled state are set
// together by RewriteEngineControlItems, which looks them up only in the Progress popup.
const std::array<int, 5>& EngineControlProgressItems() {
    static const std::array<int, 5> ids = {257, 256, 255, 258, 259};
    return ids;
}

// Gives titles for English (1) and Ukrainian (2) alone; Polish and unknown languages get an empty
// string. This differs from MenuTextIn, where an unknown id falls back to English.
QString ToolTipTitle(TMainTool tool, int languageId) {
    const int index = int(tool);
    // Guards the array access against a value cast from outside the enumeration.
    if (index < 0 || index >= kMainToolCount) return {};
    if (languageId == 1) return Utf8(kToolTitles[index].en);
    if (languageId == 2) return Utf8(kToolTitles[index].ua);
    return {};
}

// Always Polish, whatever the current language. A tool outside the range gives an empty string, as
// in ToolTipTitle.
QString ToolTipCreationText(TMainTool tool) {
    const int index = int(tool);
    return index < 0 || index >= kMainToolCount ? QString() : Utf8(kToolCreationTexts[index]);
}

// A paused run is not idle: the whole-variant and animation states are 2 while paused, which is
// still nonzero.
bool IsIdle(const TMenuStateInput& s) { return !s.busy && s.wholeVariant == 0 && s.animation == 0; }

// Returns id and enabled pairs for the items that depend on the program state. Each id is named in
// one call of `set` only, so the order of the calls does not matter, but an id added to a second
// call would get two contradicting entries. The function decides and does not apply: the pairs
// reach the actions only when they are passed on by id.
std::vector<std::pair<int, bool>> ComputeMenuItemStates(const TMenuStateInput& s) {
    // Idle is the strictest condition and guards commands that edit the position or work on
    // registers. Undo and redo need it as well, with one exception: when the newest history entry
    // differs from the problem in description or tags alone, items 208 and 209 are enabled even
    // during a run.
    const bool idle = IsIdle(s);
    // Separate from `idle` because some commands accept a busy solver but no variant run. Saving
    // the temporary register (178, 193) is allowed when idle, or when the solver is busy, fully
    // paused and noRun holds.
    const bool noRun = s.wholeVariant == 0 && s.animation == 0;
    // The exact opposite of `idle`. Stop (142) needs only this, while Pause (143) and Resume (144)
    // also look at the pause marks. With busy true, pausedAll false and both run states 0, Pause
    // is on and Resume off; once pausedAll becomes true they change places. A run state of 2 has
    // the same effect as pausedAll.
    const bool running = s.busy || s.wholeVariant != 0 || s.animation != 0;
    // Solving starts from a position with White to move. Brute force (288, 234) additionally needs
    // that no plies have been played, and finding all solutions (141) that the board is still the
    // start position.
    const bool solvable = !s.busy && s.whiteToMove && noRun;
    // Kept as a list of pairs, not a map, since the result is meant to be walked through once and
    // needs no lookup.
    std::vector<std::pair<int, bool>> states;
    // Gives one condition to a whole group of ids, so items that must change together cannot drift
    // apart.
    auto set = [&states](std::initializer_list<int> ids, bool enabled) {
        for (int id : ids) states.emplace_back(id, enabled);
    };
    set({123}, s.modified);
    set({208}, (idle && s.undoHistoryNotEmpty) || s.onlyTextDiffersFromUndoTop);
    set({209}, (idle && s.redoHistoryNotEmpty) || s.onlyTextDiffersFromRedoTop);
    set({137, 210, 211, 212, 213}, idle);
    set({135, 136, 150}, !s.busy && s.moved && noRun);
    set({151}, !s.busy && s.redoAvailable && noRun);
    set({214, 216}, !s.collectionEmpty && s.hasVariant);
    set({140, 677, 679}, solvable);
    set({288, 234}, solvable && !s.pliesPlayed);
    set({141}, solvable && !s.moved);
    set({152, 153}, !s.busy && !s.whiteToMove && s.pliesLeft != 0 && noRun);
    set({164}, !s.busy && s.pliesLeft != 0 && noRun);
    set({223}, s.busy && !s.pliesPlayed);
    set({142}, running);
    set({143}, running && !s.pausedAll && s.wholeVariant != 2 && s.animation != 2);
    set({169}, s.busy && !s.pausedAll && s.peekThread != -1 && s.wholeVariant != 2 && s.animation != 2);
    set({144}, (s.pausedAll || s.wholeVariant == 2 || s.animation == 2) && running);
    set({157, 158}, s.searchFoundProblems);
    set({176}, !s.busy && s.pliesPlayed && noRun);
    set({146}, !s.isFirstProblem && !s.collectionEmpty);
    set({167}, s.historyPosition >= 1);
    set({168}, !s.historyAtLastEntry);
    set({171, 177, 179, 194, 184, 215, 181, 182, 173, 174, 175, 205, 188, 206, 172, 189, 199}, idle);
    set({178, 193}, idle || (s.busy && s.pausedAll && noRun));
    set({149}, s.busy);
    set({270, 271}, !s.busy && s.pliesPlayed && s.animation == 0);
    set({274, 275}, !s.busy && s.hasMainVariant && s.animation == 0);
    set({278}, s.animation != 0);
    set({276, 277, 280}, !s.busy && s.hasVariant && s.animation == 0);
    // Ids absent from the list, such as 145 or the language items, get no decision here and keep
    // whatever state they have.
    return states;
}

// Each slot has three possible outcomes: no value means that nothing was decided for that tool, an
// empty string means that its tooltip has no body at the moment, and text is the body. A caller
// has to tell the first two apart. The bodies are Polish for every language; languageId affects
// only the Tags entry, while titles in other languages come from ToolTipTitle.
std::array<std::optional<QString>, kMainToolCount> ComputeToolTipBodies(const TMenuStateInput& s, int languageId) {
    std::array<std::optional<QString>, kMainToolCount> bodies;
    // Writes an empty string, not an absent value, when the tool is not usable, so an earlier text
    // can be replaced by nothing.
    auto body = [&bodies](TMainTool tool, bool shown, const char* text) {
        bodies[size_t(tool)] = shown ? Utf8(text) : QString();
    };
    // Changing the stipulation, the thread count or the position makes no sense during solving, so
    // these bodies disappear while the solver is busy.
    body(TMainTool::StipulationArrows, !s.busy,
         "Kliknij u dołu/u góry, by zmniejszyć/zwiększyć ilość ruchów (w trybie ustawiania pozycji)");
    body(TMainTool::ProgressPanelSize, !s.busy, "Kliknij, aby zmienić rozmiar panelu postępu");
    body(TMainTool::MoveBack, s.moved, "Cofnij ostatni ruch (prawy klawisz: kilka ruchów)");
    body(TMainTool::Redo, s.redoAvailable, "Ponów wykonanie ruchu (prawy klawisz: kilka ruchów)");
    body(TMainTool::ThreadCount, !s.busy,
         "Kliknij u dołu/u góry, by zmniejszyć/zwiększyć ilość wątków (dotyczy tylko analizy pierwszego ruchu)");
    body(TMainTool::PositionSetting, !s.busy, "Zacznij/zakończ ustawianie pozycji");
    body(TMainTool::Save, s.modified, "Zapisz zmiany do pliku");
    // With a single thread there is no other one to switch to, so at least two are needed as well
    // as a running solver.
    body(TMainTool::ThreadPeek, s.busy && s.threadCount >= 2,
         "Kliknij u dołu/u góry, aby zmienić podglądany wątek (A = losowo informacja z różnych wątków)");
    body(TMainTool::MainVariant, !s.busy, "Oznacz jako wariant główny (prawy klawisz: menu kontekstowe)");
    // The register counter is informative at any time, so its body does not depend on the state.
    body(TMainTool::TempRegisterCounter, true,
         "Ilość pozycji w rejestrze tymczasowym (mat/brak mata/mat wątpliwy/mat nie jest wątpliwy)");
    // With the tags "a" and "b" and language 1 this becomes "Tags: a, b"; without tags it is the
    // bare word "Tags", with no colon.
    QString tags = Utf8(MenuTextIn("Tags", "Tagi", "Мітки", languageId));
    if (!s.tags.empty()) {
        tags += QStringLiteral(": ");
        for (size_t i = 0; i < s.tags.size(); ++i) {
            if (i > 0) tags += QStringLiteral(", ");
            tags += QString::fromStdWString(s.tags[i]);
        }
    }
    // Assigned directly, because `body` takes a character literal and this text is put together at
    // run time.
    bodies[size_t(TMainTool::Tags)] = tags;
    return bodies;
}

// The menu bar is the QObject parent, so this object is destroyed together with the bar. Popups
// given no parent widget are remembered as owned and deleted in the destructor. All texts start in
// Polish; any other language needs a RewriteTexts call afterwards.
TMenus::TMenus(QMenuBar* menuBar, QWidget* popupParent)
    : QObject(menuBar), m_menuBar(menuBar), m_bOwnsPopups(popupParent == nullptr) {
    // Walks the table in order, so that m_barPopups[i] belongs to table entry i; RewriteTexts and
    // the position lookups depend on that.
    for (const TMenuBarPopup& popup : MenuBarTable()) {
        QMenu* menu = m_menuBar->addMenu(Utf8(popup.pl));
        m_barPopups.push_back(menu);
        FillMenu(menu, popup.entries, m_barIds);
    }
    // Each popup gets its own id map, because an id such as 270 is present both in the bar and in
    // a popup, and a shared map would keep only one of the two actions. The variant list gets a
    // menu and an empty map here.
    for (TPopupMenu popup : AllPopupMenus()) {
        QMenu* menu = new QMenu(popupParent);
        m_popups[popup] = menu;
        FillMenu(menu, PopupMenuTable(popup), m_popupIds[popup]);
    }
}

// Popups with a parent widget are left to Qt's parent-child ownership. The menus of the bar were
// created by addMenu and belong to the bar.
TMenus::~TMenus() {
    // Parentless popups have no other owner.
    if (m_bOwnsPopups)
        for (auto& [popup, menu] : m_popups) delete menu;
}

// Turns a flat list of rows into nested menus. The stack holds the chain of open submenus and each
// row goes into the innermost one. For the Problem popup the stack grows to two at "Problem type",
// items 195 to 197 land in the submenu, and the end row brings it back to one, so item 140 lands
// in the popup itself.
void TMenus::FillMenu(QMenu* menu, const std::vector<TMenuEntry>& entries, std::map<int, QAction*>& ids) {
    std::vector<QMenu*> stack{menu};
    for (const TMenuEntry& entry : entries) {
        QMenu* current = stack.back();
        switch (entry.kind) {
        case TMenuEntryKind::Item: AddItem(current, entry, ids); break;
        case TMenuEntryKind::Separator: current->addSeparator(); break;
        case TMenuEntryKind::SubmenuBegin: {
            QMenu* sub = current->addMenu(Utf8(entry.pl));
            // Keeps the address of the table entry, not its texts, so the tables must outlive this
            // object. A submenu shows its title through its menu action, which is why RewriteTexts
            // can treat it like an ordinary item.
            m_submenuTitles.emplace_back(sub->menuAction(), &entry);
            // Compared through string_view because comparing two character pointers would test
            // addresses, not text. Every submenu with another title is taken for the affinity
            // menu, so a third submenu would overwrite that pointer and needs its own branch.
            if (entry.en == std::string_view("Problem type")) m_problemTypeMenu = sub;
            else m_affinityMenu = sub;
            // From here on the rows go into the submenu, until the matching end row.
            stack.push_back(sub);
            break;
        }
        // The bottom entry is the menu being filled and is not popped, so a surplus end row has no
        // effect and `back()` stays valid.
        case TMenuEntryKind::SubmenuEnd:
            if (stack.size() > 1) stack.pop_back();
            break;
        }
    }
}

// Creates one action from a table row and records it in three ways: the id in its data for the
// click, the action in the id map for lookups, and the entry in the rewrite list for language
// changes.
QAction* TMenus::AddItem(QMenu* menu, const TMenuEntry& entry, std::map<int, QAction*>& ids) {
    QAction* action = menu->addAction(Utf8(entry.pl));
    action->setData(entry.id);
    // A repeated id within the same menu would replace the earlier action here, and the setters
    // would no longer reach that one.
    ids[entry.id] = action;
    if (!IsFixedTextMenuItem(entry.id)) m_rewrites.push_back({action, &entry});
    // This object is the context of the connection, so Qt drops the connection when the object is
    // destroyed and the captured `this` is not used afterwards.
    connect(action, &QAction::triggered, this, [this, action] { OnTriggered(action); });
    return action;
}

namespace {
// Marks an action disabled though it is drawn enabled.
const char* const kNotGrayedProperty = "disabledNotGrayed";
// An action on which the property was not set yields an invalid QVariant, which converts to false,
// so ordinary items need no initial marking.
bool IsDisabledNotGrayed(const QAction* action) { return action->property(kNotGrayedProperty).toBool(); }
} // namespace

// The single gate for clicks on all menu items, including the ones appended at run time. It turns
// the action back into its command id: a click on item 140 emits commandTriggered(140).
void TMenus::OnTriggered(QAction* action) {
    // Such an action is enabled for Qt, so its click does arrive and has to be stopped here.
    // Calling setChecked emits toggled but not triggered, so restoring the mark does not lead back
    // into this slot.
    if (IsDisabledNotGrayed(action)) {
        // A checkable action has flipped its own mark before this; a disabled
        // item keeps the mark the program state gave it.
        if (action->isCheckable()) action->setChecked(!action->isChecked());
        return;
    }
    emit commandTriggered(action->data().toInt());
}

// A position outside the bar gives null, which AppendHelpItem checks for.
QMenu* TMenus::MenuBarPopup(int position) const {
    return position >= 0 && size_t(position) < m_barPopups.size() ? m_barPopups[size_t(position)] : nullptr;
}

// Uses find because operator[] would insert a null entry for a missing popup and is not available
// in a const method.
QMenu* TMenus::Popup(TPopupMenu popup) const {
    auto it = m_popups.find(popup);
    return it == m_popups.end() ? nullptr : it->second;
}

// Collects the bar action first and then the matching one of each popup. Id 270 gives two actions,
// from the Variant popup and from the variant button's menu; an unknown id gives an empty list,
// which turns the setters built on this into no-ops.
std::vector<QAction*> TMenus::Actions(int id) const {
    std::vector<QAction*> actions;
    if (QAction* action = MenuBarAction(id)) actions.push_back(action);
    for (const auto& [popup, ids] : m_popupIds) {
        auto it = ids.find(id);
        if (it != ids.end()) actions.push_back(it->second);
    }
    return actions;
}

// Searches the bar alone and includes items added later, since the affinity and Help additions are
// entered in m_barIds too.
QAction* TMenus::MenuBarAction(int id) const {
    auto it = m_barIds.find(id);
    return it == m_barIds.end() ? nullptr : it->second;
}

// Two lookups, either of which may fail: the popup may have no id map, or its map may lack the id.
// Both cases give null.
QAction* TMenus::PopupAction(TPopupMenu popup, int id) const {
    auto menu = m_popupIds.find(popup);
    if (menu == m_popupIds.end()) return nullptr;
    auto it = menu->second.find(id);
    return it == menu->second.end() ? nullptr : it->second;
}

// Adds an item that has no table row. It is entered in m_barIds, so enabling, checking and
// pictures work by id, but it is not in the rewrite list and keeps the given text when the
// language changes. Calling it twice with one id adds two items, of which the map knows the later
// one; the caller has to prevent that, as AppendBonusHelpItem does.
QAction* TMenus::AppendHelpItem(int id, const QString& text) {
    // Help's index in BuildMenuBarTable, counted from 0.
    QMenu* help = MenuBarPopup(7);
    if (!help) return nullptr;
    QAction* action = help->addAction(text);
    action->setData(id);
    m_barIds[id] = action;
    connect(action, &QAction::triggered, this, [this, action] { OnTriggered(action); });
    return action;
}

QAction* TMenus::AppendBonusHelpItem() {
    // Makes repeated calls harmless: the second one returns the item made by the first and adds
    // nothing.
    if (QAction* existing = MenuBarAction(kBonusHelpItem)) return existing;
    return AppendHelpItem(kBonusHelpItem, QString::fromUtf8("&Bonus dla trzecioklasistów :)"));
}

// Every action with this id gets the same icon, in the bar and in the popups. QPixmap belongs to
// the GUI thread, so this must be called there.
void TMenus::SetItemPicture(int id, const QImage& picture) {
    const QIcon icon(QPixmap::fromImage(picture));
    for (QAction* action : Actions(id)) action->setIcon(icon);
}

// Asks the system for the affinity masks and passes them to the overload below, which makes no
// system call itself and so can be driven with chosen masks.
void TMenus::BuildAffinityItems(int processorCount) {
    uint64_t process = 0, system = 0;
    // If the query fails, the count passed in stays as it is and the overload is told not to use
    // the masks. If it succeeds, a count of 1 with a system mask of binary 1111 is raised to 4,
    // which leads to the branch for several processors.
    const bool known = GetProcessAffinityMask(process, system);
    // The count is of the processors the process may use: one started on a
    // single processor of several still gets an item for each of them.
    if (known) processorCount = std::max(processorCount, __builtin_popcountll(system));
    BuildAffinityItems(processorCount, known, system, process);
}

// Item i stands for bit i of the masks and has the id kAffinityItemBase + i, which reserves 64
// consecutive ids. The system mask decides which items exist, the process mask which of them are
// checked.
void TMenus::BuildAffinityItems(int processorCount, bool masksKnown, uint64_t systemMask, uint64_t processMask) {
    // The pointer is set by FillMenu when it meets the submenu; without that submenu there is
    // nowhere to put the items.
    if (!m_affinityMenu) return;
    auto add = [this](int i) {
        const int id = kAffinityItemBase + i;
        // Items from an earlier call are kept, so calling this again refreshes the marks without
        // duplicating entries.
        if (m_barIds.count(id)) return;
        QAction* action = m_affinityMenu->addAction(QStringLiteral("Procesor ") + QString::number(i));
        action->setData(id);
        // Made checkable at once, so that SetChecked can also clear a mark on an item that has not
        // been checked before.
        action->setCheckable(true);
        m_barIds[id] = action;
        connect(action, &QAction::triggered, this, [this, action] { OnTriggered(action); });
    };
    // Processor 0 gets an item whatever the mask says, so the submenu is not left empty.
    add(0);
    // Without known masks there is no telling which processors exist, so that case is treated like
    // a single processor even if the count is larger.
    const bool several = processorCount != 1 && masksKnown;
    if (several) {
        // Starts at 1 because item 0 already exists. With a system mask of binary 1101 bits 2 and
        // 3 add items and bit 1 is skipped, so the submenu holds 0, 2 and 3. The bound of 64 is
        // the width of the mask; a longer shift would be undefined.
        for (int i = 1; i < 64; ++i)
            if (systemMask >> i & 1) add(i);
    } else {
        // With one processor there is no choice to make: its item is shown checked and cannot be
        // clicked.
        SetChecked(kAffinityItemBase, true);
        SetEnabled(kAffinityItemBase, false);
    }
    // Ids without an item are ignored by SetChecked, so all 64 bits can be visited. A process mask
    // of binary 101 checks items 0 and 2 and clears 3. This runs after the single-processor
    // branch, so a known mask has the last word on item 0 as well.
    if (masksKnown)
        for (int i = 0; i < 64; ++i) SetChecked(kAffinityItemBase + i, (processMask >> i & 1) != 0);
}

// Changes texts only and leaves enabled states and check marks alone. It covers bar titles,
// submenu titles and the table items of both bar and popups; affinity items and items appended to
// Help are in none of these lists.
void TMenus::RewriteTexts(int languageId) {
    const auto& table = MenuBarTable();
    // Bounded by both lists, since the title comes from the table and the menu from m_barPopups at
    // the same index.
    for (size_t i = 0; i < table.size() && i < m_barPopups.size(); ++i) {
        if (int(i) == kLanguagePopupPosition) continue;
        m_barPopups[i]->setTitle(Utf8(MenuTextIn(table[i].en, table[i].pl, table[i].ua, languageId)));
    }
    for (const auto& [action, entry] : m_submenuTitles)
        action->setText(Utf8(MenuTextIn(entry->en, entry->pl, entry->ua, languageId)));
    // The replaced text includes the part after the tab, so the shortcut hint changes along with
    // the wording.
    for (const TRewrite& rewrite : m_rewrites)
        rewrite.action->setText(Utf8(MenuTextIn(rewrite.entry->en, rewrite.entry->pl, rewrite.entry->ua, languageId)));
}

// Sets the text and the enabled state of the engine control items in one step. The items are split
// between two places: five in the Progress popup and the skip item in the Advanced popup of the
// bar.
void TMenus::RewriteEngineControlItems(int languageId, bool enabled) {
    // Looks the entry up by id in the given table, because an action knows its id but not its row.
    // The table passed must be the one the action was made from: an id missing there would leave
    // the text unchanged, though the enabled state would still be set.
    auto apply = [&](QAction* action, const std::vector<TMenuEntry>& table, int id) {
        if (!action) return;
        for (const TMenuEntry& entry : table) {
            if (entry.kind == TMenuEntryKind::Item && entry.id == id)
                action->setText(Utf8(MenuTextIn(entry.en, entry.pl, entry.ua, languageId)));
        }
        action->setEnabled(enabled);
    };
    // Takes the action from the Progress popup specifically, not through Actions, so an action
    // with the same id elsewhere would not be affected.
    for (int id : EngineControlProgressItems())
        apply(PopupAction(TPopupMenu::Progress, id), PopupMenuTable(TPopupMenu::Progress), id);
    // Index 5 is the Advanced popup in BuildMenuBarTable.
    apply(MenuBarAction(kSkipMoveMenuItem), MenuBarTable()[5].entries, kSkipMoveMenuItem);
}

// Marks one language and clears the other two; an id outside 0 to 2 clears all three. There is no
// action group to keep the marks exclusive, and Qt flips the mark of a checkable item on each
// click, so the marks are right again only after this has been called.
void TMenus::CheckLanguageItems(int languageId) {
    SetChecked(285, languageId == 0);
    SetChecked(286, languageId == 1);
    SetChecked(287, languageId == 2);
}

// Clears the not-grayed mark before setting the state. An item left marked would look enabled
// while OnTriggered kept dropping its clicks.
void TMenus::SetEnabled(int id, bool enabled) {
    for (QAction* action : Actions(id)) {
        action->setProperty(kNotGrayedProperty, false);
        action->setEnabled(enabled);
    }
}

// For an item that must not act but should not look gray. Qt has to consider it enabled to draw it
// normally, so the real state lives in the property, which OnTriggered and IsCommandEnabled
// consult. SetEnabled ends this state.
void TMenus::SetDisabledNotGrayed(int id) {
    for (QAction* action : Actions(id)) {
        action->setProperty(kNotGrayedProperty, true);
        action->setEnabled(true);
    }
}

// An item becomes checkable the first time it is checked. Clearing an item that was not checkable
// changes nothing, so plain items do not turn into checkable ones through a call with false.
void TMenus::SetChecked(int id, bool checked) {
    for (QAction* action : Actions(id)) {
        if (checked) action->setCheckable(true);
        if (action->isCheckable()) action->setChecked(checked);
    }
}

// Tells whether a command may run according to the menus, for instance when it does not come from
// a menu click. One usable action is enough: if the bar item is disabled but the popup item with
// the same id is enabled, the answer is true.
bool TMenus::IsCommandEnabled(int id) const {
    const std::vector<QAction*> actions = Actions(id);
    // A command that has no menu item is not restricted by the menus.
    if (actions.empty()) return true;
    for (QAction* action : actions)
        if (action->isEnabled() && !IsDisabledNotGrayed(action)) return true;
    return false;
}

// Remembers the language the menus were last built for and reports what has to be done now. With
// m_lastBuilt at 1, the first Next(1) asks for a rewrite but reports no language change, a second
// Next(1) asks for nothing, and Next(2) asks for both. Each call updates the memory, so a decision
// is given once and must be acted upon.
TMenuLanguageState::TDecision TMenuLanguageState::Next(int languageId) {
    TDecision decision;
    // The first call gets past this test even with an unchanged language, because the menus are
    // created with Polish texts and need one rewrite in any case.
    if (languageId == m_lastBuilt && !m_firstBuild) return decision;
    m_firstBuild = false;
    decision.rewrite = true;
    // Kept apart from the rewrite, so that work tied to a real change of language is not requested
    // by the first build.
    if (languageId != m_lastBuilt) {
        m_lastBuilt = languageId;
        decision.languageChanged = true;
    }
    return decision;
}

// Measures from the laid-out item geometry, so the result is valid for the current texts and font;
// after the titles have been rewritten it has to be computed again.
int MenuBarFullWidth(const QMenuBar& bar) {
    // The bar places every item in a row even when it shows only some of
    // them (the rest go into its overflow): the last item's right edge is
    // what a row of all of them needs.
    QStyle* style = bar.style();
    // Starts at 0, so a bar without visible items yields just the margins. QRect::right() is the
    // last pixel inside, hence the + 1: an item at x 100 with width 50 has right() 149 and needs
    // 150.
    int right = 0;
    for (QAction* action : bar.actions())
        if (action->isVisible()) right = std::max(right, bar.actionGeometry(action).right() + 1);
    // Adds the margin and the frame for the right side only, because the item positions are
    // measured from the bar's left edge and already contain the left ones.
    return right + style->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, &bar) +
           style->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, &bar);
}
