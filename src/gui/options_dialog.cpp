/*
 * Builds the options dialog, fills it from the global settings and writes the user's choices back
 * to them. Controls are made by small helpers in the constructor and registered in maps under
 * numeric ids; tables of texts and tooltips, the filling and the applying all meet through those
 * ids. Editing a field changes no setting: OK and Save both go through one apply step, which
 * checks the fields in order and stores accepted values as it goes. A snapshot taken beforehand
 * puts the stored values back if a later field is refused. Save also writes the options file, and
 * the main window is redrawn after the dialog is accepted.
 */
#include "gui/options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <cstdint>
#include <cstdio>
#include <string>

#include "gui/main_window.h"
#include "gui/small_dialogs.h"
#include "gui/tag_entry.h"
#include "gui/window_resources.h"
#include "gui/window_state.h"
#include "platform/global_objects.h"
#include "platform/options_file.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/text_utils.h"
#include "register/register_memory.h"

// Both the memory figures beside the fields and the limits applied on OK get the machine's RAM
// through this function object, so replacing it changes what is shown and what is applied
// together.
std::function<uint64_t()> g_fnOptionsPhysicalMemory = [] { return GetTotalPhysicalMemory(); };

namespace {

// The three texts of one item: Polish, English, Ukrainian.
struct TText {
    // Pointers only, so the texts must outlive the struct (string literals do), and they must be
    // UTF-8 because Pick decodes them as such.
    const char* pl;
    const char* en;
    const char* uk;
};

// Language 0 gives Polish and 2 Ukrainian; any other number falls back to English. The text is
// chosen at the moment of the call, so labels already built keep the language they were built
// with.
QString Pick(const TText& t) {
    const int language = LanguageId.load();
    return QString::fromUtf8(language == 0 ? t.pl : language == 2 ? t.uk : t.en);
}

// The shift rounds down to whole MiB before the unit is chosen: 999 MiB reads "999 MB", while 1536
// MiB reads "1.5 GB".
QString FormatMemory(uint64_t bytes) {
    const uint64_t mib = bytes >> 20;
    char text[64];
    // The switch comes at 1000 though the division is by 1024, so megabytes never need four
    // digits: 1000 MiB is 0.977 GiB and is shown as "1.0 GB".
    if (mib >= 1000)
        std::snprintf(text, sizeof text, "%0.1f GB", double(mib) / 1024.0);
    else
        std::snprintf(text, sizeof text, "%d MB", int(mib));
    return QString::fromLatin1(text);
}

// The address of the online tablebase as the texts name it.
QString TablebaseAddress() {
    const std::string host = LichessHost.empty() ? std::string(kDefaultLichessHost) : LichessHost;
    // rfind with position 0 can match only at the start of the string, so this tests for a prefix.
    // A configured host that already has a scheme is shown as it stands; a bare host name gets
    // https in front.
    if (host.rfind("http://", 0) == 0 || host.rfind("https://", 0) == 0) return QString::fromStdString(host);
    return QString::fromStdString("https://" + host);
}

// A leading decimal integer of a field trimmed of blanks; digits: whether the
// text begins (after a sign) with a digit.
int LeadingInteger(const QLineEdit* edit, int maxChars, bool* startsWithZero = nullptr, bool* empty = nullptr) {
    std::wstring text = edit->text().left(maxChars).toStdWString();
    const std::string narrow = TrimSpaces(std::string(edit->text().left(maxChars).toStdString()));
    // Callers use this to tell a typed 0 from a 0 that merely results from text without a number.
    // A sign in front counts as not starting with zero, so "-0" does not pass as a typed 0.
    if (startsWithZero) *startsWithZero = !narrow.empty() && narrow[0] == '0';
    if (empty) *empty = narrow.empty();
    return LeadingNumberOf(text);
}

const TText kCaption{"Opcje", "Options", "Параметри"};

struct TLabelText {
    // Key of the label in m_labels and the number at the end of its object name ("static860").
    int id;
    TText text;
};

// Holds both the captions in the left column and the labels that stand inside a row, such as 971,
// 227 and 228. The order here has no effect on the screen, since the constructor decides the rows.
// An id that is missing here gives an empty label, not an error.
const TLabelText kLabels[] = {
    {860,
     {"Ilość wątków ^ ilość poziomów multithreadingu", "Num.of threads ^ num.of multithreading levels",
      "Кількість потоків ^ кількість рівнів багатопоточності"}},
    {910,
     {"Dodawaj powtórzone pozycje do rejestru tymczasowego", "Add repeated positions to temporary data",
      "Додайте повторювані позиції до тимчасових даних"}},
    {950,
     {"Max. % pamięci RAM jaką mogą zajmować dane tymczasowe problemu",
      "Max. % of RAM that temporary data of a problem can occupy",
      "Макс. % оперативної пам'яті для тимчасових даних задачі"}},
    {960,
     {"Ilość poziomów schedulera (default=6, wyłączony=0)", "Num.of scheduler levels (default=6, off=0)",
      "Кількість рівнів планувальника (default=6, off=0)"}},
    {971, {"Custom scheduler", "Custom scheduler", "Індивідуальний"}},
    {975,
     {"Użyj głównego wariantu jako wskazówek sortowania",
      "Use main variant as sort indications for engine (can speed up solving)",
      "Використовувати головний варіант як вказівки сортування (може пришвидшити розв'язування)"}},
    {961,
     {"Ilość poziomów observera (default=0, wyłączony=0)", "Num.of observer levels (default=0, off=0)",
      "Кількість рівнів спостерігача (default=0, off=0)"}},
    {968,
     {"Max. % pamięci RAM jaką mogą zajmować dane prekalkulowane",
      "Max. % of memory that precalculated/Nalimov data can occupy",
      "Макс. % пам'яті для попередньо обчислених даних (precalculated/Nalimov)"}},
    {965,
     {"Zawsze czyść rejestr na starcie rozwiązywania głównego problemu",
      "Always clear temporary data when starting solving",
      "Завжди очищати тимчасові дані на початку розв'язування"}},
    {930,
     {"Zawsze wyświetlaj okno wyboru heurystyk", "Always display heuristics selection dialog",
      "Завжди показувати вікно вибору евристик"}},
    {974,
     {"Wyświetlaj główny wariant przy przejściu do problemu",
      "Always display main variant when navigating to a problem",
      "Завжди показувати головний варіант при переході до задачі"}},
    {980,
     {"Minimalizuj program do notification area (sys.tray)", "Minimize program to notification area (sys.tray)",
      "Згортати програму в область сповіщень (sys.tray)"}},
    {985,
     {"Zapisuj pełny log analizy (niezalecane)", "Write full log of analysis (unrecommended)",
      "Записувати повний журнал аналізу (не рекомендується)"}},
    {992,
     {"Ostrzegaj o otwarciu kolejnej instancji programu", "Warn if not the first instance of program",
      "Попереджати, якщо це не перший екземпляр програми"}},
    {993,
     {"Zezwalaj na ręczne sterowanie silnikiem", "Enable manual engine control",
      "Увімкнути ручне керування двигуном"}},
    {996,
     {"Użyj predefiniowanych wskazówek dla znanych problemów",
      "Use predefined optimized settings for known compositions",
      "Використовувати готові оптимізовані налаштування для відомих композицій"}},
    {224,
     {"Automatyczny zapis danych tymczasowych", "Autosave of temporary data", "Автозбереження тимчасових даних"}},
    {227, {"co", "every", "кожні"}},
    {228, {"min.; rozmiar:", "min.; file size:", "хв.; розмір:"}},
};

const TText kNo{"Nie", "No", "Ні   "};
const TText kYes{"Tak", "Yes", "Так     "};

// Tooltips, English in every language.
struct TTip {
    // One text can serve up to three controls, for instance all the radio buttons of one row.
    // Slots left out of the initializer are 0 and are skipped, so 0 cannot be a control id.
    int ids[3];
    const char* text;
};

// Every id listed here must belong to a field, radio button or check box that the constructor has
// already made: the lookup there tries the three maps in that order and takes the last one
// untested.
const TTip kTips[] = {
    {{861},
     "Number of threads of the analysis. Threads apply only to the first move of the analysis; later moves run in "
     "one thread on the temporary data of the first, which is dropped when you navigate away. The number is chosen "
     "from the processor cores; the engine may force more threads where that helps."},
    {{866},
     "Number of levels of multithreading: how many of White's first moves are analysed in several threads (4^2 "
     "means up to 16 threads at once, more through the scheduler). The default is 1 level on machines with at most "
     "4 processors or cores and 2 otherwise; the engine may force another number in special positions."},
    {{921, 922},
     "* Safe mode means that position repetition will not trigger adding this position to temporary register of "
     "positions in which checkmate is doubtful. Quick mode is an implicit heuristic (never relaxed, off in the pass "
     "without heuristics) that adds every position after a repetition to the doubtful-mate register; the engine "
     "forces safe mode in some position types. The final pass without heuristics is not affected."},
    {{925},
     "Scheduler is a mechanism to 'juggle' threads. It works for White's moves beyond the multithreading levels (up "
     "to the 8th move by default): with 4^2 and 6 levels, moves 3 to 8 run single-threaded with time slices for the "
     "next-best moves, no more than 16 active at once. Default 6 levels, at most 9. It is off during passes with the "
     "FindForcedMate heuristic until that is relaxed, and it breaks the order of log lines."},
    {{972},
     "Custom scheduler is a possibility to use the scheduler in specific positions outside the range defined by "
     "scheduler levels. This option should be on (it may be off when in need to increase stability)"},
    {{951},
     "This field contains percentage ratio that specifies how much RAM can be occupied by temporary data (solved "
     "subproblems) of currently solved problem. When it is exceeded, the simplest solved positions (usually #2) are "
     "removed; lower it when several instances or problems run at once."},
    {{969},
     "This field contains percentage ratio that specifies how much RAM can be occupied by precalculated data "
     "(Nalimov endgame tablebases) loaded from local disk drive. When it is exceeded, the least recently used "
     "precalculated data is removed; the data are the program's own \".lz4\" and \".lzw\" files in the subfolder "
     "\"Precalc\". Lower it for several instances."},
    {{229, 230},
     "AutoSave option is meant for very long analyses: saving a 256 MB compressed \".tmpReg\" file every 4 hours is "
     "recommended. A size of 0 MB or an interval of 0 minutes switches auto-save off. After a forced shutdown the "
     "auto-save file is found at the next start and resuming is offered."},
    {{976, 977, 978},
     "This option has a direct effect on how engine analyzes position: moves in variant saved as 'Main variant' will "
     "be treated as an indication for the engine how to sort moves - white moves from this variant will be sorted as "
     "the best ones. It can speed up solving."},
    {{997, 998, 999},
     "Predefined optimized settings for known compositions let speed up solving considerably - but they are "
     "available for a limited set of moremover compositions. This option is recommended to be on. The third choice "
     "also marks every problem with built-in settings in green (green board border and description)."},
    {{987},
     "The engine can automatically take advantage of 7-piece Syzygy tablebases available online. The value is the "
     "number of White's first moves whose positions are looked up online; by default only the problem's own position "
     "(1 level). Answers are stored per problem in the subfolder \"SavedTmpSyzygyData\"."},
    {{966},
     "This option applies only to first move of analysis and lets force analyzing position once again (all the "
     "internal temporary data in memory are removed). It is useful mainly when testing the engine. In a typical usage "
     "this option should be off in order to let the engine speed up analysis by using all the available "
     "information."},
    {{940},
     "This option, when set on, causes to display heuristics selection dialog any time a search for mate (main "
     "problem/first move) is started. When this option is off, heuristics selection dialog will appear only when "
     "user holds Ctrl key while clicking Start button."},
    {{973},
     "This option should usually be set on. However there is one exception: if some user would like to seek "
     "solution(s) by himself/herself, automatically displayed main variant (usually containing solution) may be a "
     "spoiler (in such case this option should better be off)"},
    {{986},
     "Setting this option on is not recommented and should be used with caution: one log file is written per "
     "analysis thread, slowly, and the files grow huge; final moves before mate may be missing; each move is "
     "followed by the position id. The scheduler should be off (levels 0, custom scheduler off)."},
    {{982, 983, 984},
     "This option lets customize behaviour of program when user clicks Minimize button or uses Minimize from system "
     "menu. No: normal minimise. Yes: always to the notification area. Only with Ctrl key (the default): to the "
     "notification area when Ctrl is held."},
    {{989, 990, 991},
     "This option lets specify if (and how) to warn when starting a second (or further) instance of this program: "
     "no warning, a popup, or a text in the status bar only. Two instances risk changing the same \".cp\" file, and "
     "the memory ratios are meant for one instance."},
    {{995, 994},
     "This options lets switch on/off possibility to manually change behaviour of the engine. It is off by default: "
     "skipping White's moves can lose solutions and skipping Black's moves can give false ones. Skipping is reached "
     "by a right click on a move in the progress panel (\"Skip analysis to next move\"); best with the scheduler off "
     "and one thread shown; not available for the first Black move and the second White move with more than one "
     "multithreading level."},
};

// Every setting the apply may change, to put back after a refusal.
struct TSavedOptions {
    // Only settings that are written before the last check which can refuse need a place here.
    // QuickMode, the auto-save values and the others stored after that check are left out; a new
    // check placed below them would have to add them.
    uint8_t precalcRatio, tempRatio, levels, manual;
    int16_t scheduler, lichess;
    uint64_t threads, precalcBytes;

    // The values are matched to the fields by position, so this list must keep the order of the
    // declarations above. Swapping two fields of the same type would compile and restore each into
    // the other's setting.
    static TSavedOptions Take() {
        return {MaxMemRatioForPrecalculatedData.load(),
                MaxMemRatioForTempReg.load(),
                MultithreadingLevels.load(),
                EnableManualEngineControl.load(),
                SchedulerLevels.load(),
                LichessLevels.load(),
                g_nThreadsPerLevel.load(),
                PrecalcMemoryLimitBytes.load()};
    }
    // The byte limit for precalculated data is put back as saved, not worked out again from the
    // ratio. The size limit of the temporary register needs no restoring, because the apply
    // touches it only in its final step.
    void Restore() const {
        MaxMemRatioForPrecalculatedData = precalcRatio;
        MaxMemRatioForTempReg = tempRatio;
        MultithreadingLevels = levels;
        EnableManualEngineControl = manual;
        SchedulerLevels = scheduler;
        LichessLevels = lichess;
        g_nThreadsPerLevel = threads;
        PrecalcMemoryLimitBytes = precalcBytes;
    }
};

} // namespace

// A negative percent asks for the limit now in force, anything else for what that percent would
// give. Multiplying before dividing keeps the integer arithmetic exact enough: 25 percent of 16
// GiB is 4 GiB, shown as "4.0 GB", whereas 25 / 100 on its own would be 0.
QString FormatPrecalculatedDataMemory(int percent) {
    if (percent < 0) return FormatMemory(PrecalcMemoryLimitBytes.load());
    return FormatMemory(uint64_t(percent) * g_fnOptionsPhysicalMemory() / 100);
}

QString FormatTemporaryDataMemory(int percent) {
    // Widened before the shift, so that a limit of 4096 MiB or more does not overflow 32 bits when
    // turned into bytes.
    if (percent < 0) return FormatMemory(uint64_t(TempRegisterLimitMiB.load()) << 20);
    // A ratio below the smallest is applied as the smallest: the memory shown
    // is the one that will be used.
    const int64_t smallest = SettingRange("MaxMemRatioForTempReg").m_nMin;
    // This mirrors the apply step, which raises a too small ratio in the same way. With a minimum
    // of 5, for example, typing 2 would show the memory for 5 percent.
    if (percent < smallest) percent = int(smallest);
    return FormatMemory(uint64_t(percent) * g_fnOptionsPhysicalMemory() / 100);
}

// Accepts digits only, with blanks allowed around them: "50" is read, while "50%", "+5" and an
// empty field give false. On false the caller's value is left untouched, so it must not be used
// then.
bool ReadUnsignedFromControl(const QLineEdit* edit, uint32_t& value) {
    const std::string text = TrimSpaces(edit->text().left(254).toStdString());
    if (text.empty()) return false;
    uint32_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        // Saturates: a wrapped 32-bit value could fall back inside a range
        // ("4294967346" would read as 50) and be applied.
        const uint64_t next = uint64_t(v) * 10 + uint32_t(c - '0');
        // Once at the maximum the value stays there, since ten times the maximum plus a digit is
        // again above it. The sum is formed in 64 bits, where it cannot overflow.
        v = next > UINT32_MAX ? UINT32_MAX : uint32_t(next);
    }
    // Written only after the whole text has passed, so a bad character late in the field leaves no
    // partial number with the caller.
    value = v;
    return true;
}

// Lays the rows out from top to bottom, then attaches the tooltips, connects the signals and fills
// in the values. That order matters: tooltips, handlers and Fill look the controls up by id, so
// each control must be registered first. The widgets have the dialog as parent and are deleted
// with it.
TOptionsDialog::TOptionsDialog(TMainWindow& owner) : QDialog(&owner), m_owner(owner) {
    setObjectName(QStringLiteral("optionsDialog"));
    setWindowTitle(Pick(kCaption));
    auto* grid = new QGridLayout(this);
    int row = 0;
    auto label = [&](int id) {
        QString text;
        // The search does not stop at a match, so if an id stood twice in the table the later text
        // would win.
        for (const TLabelText& l : kLabels)
            if (l.id == id) text = Pick(l.text);
        auto* w = new QLabel(text, this);
        w->setObjectName(QStringLiteral("static%1").arg(id));
        m_labels[id] = w;
        return w;
    };
    auto edit = [&](int id, int width) {
        auto* w = new QLineEdit(this);
        w->setObjectName(QStringLiteral("edit%1").arg(id));
        w->setFixedWidth(width);
        m_edits[id] = w;
        return w;
    };
    // All radio buttons have the dialog itself as parent, and Qt would make them exclude one
    // another across the rows. The button group limits that to one row, so every row of choices
    // needs a group of its own.
    auto radio = [&](int id, const QString& text, QButtonGroup* group) {
        auto* w = new QRadioButton(text, this);
        w->setObjectName(QStringLiteral("radio%1").arg(id));
        group->addButton(w);
        m_radios[id] = w;
        return w;
    };
    auto check = [&](int id) {
        auto* w = new QCheckBox(this);
        w->setObjectName(QStringLiteral("check%1").arg(id));
        m_checks[id] = w;
        return w;
    };
    // The controls in the braces are created from left to right before the row is built, so the
    // Tab key visits them in the order in which they are shown. The stretch at the end keeps them
    // at the left of the column.
    auto line = [&](int labelId, std::initializer_list<QWidget*> controls) {
        grid->addWidget(label(labelId), row, 0);
        auto* box = new QHBoxLayout;
        for (QWidget* c : controls) box->addWidget(c);
        box->addStretch(1);
        grid->addLayout(box, row, 1);
        ++row;
    };
    auto group = [&] { return new QButtonGroup(this); };

    auto* caret = new QLabel(QStringLiteral("^"), this);
    caret->setObjectName(QStringLiteral("static865"));
    line(860, {edit(861, 40), caret, edit(866, 40)});
    QButtonGroup* g = group();
    line(910, {radio(921, Pick({"Tak (quick mode)", "Yes (quick mode)", "Так (quick mode)     "}), g),
               radio(922, Pick({"Nie (safe mode)", "No (safe mode)", "Ні (safe mode)    "}), g)});
    // The text is a computed amount of memory, so this label has no entry in the table and is
    // registered by hand for Fill and the change handler. Label 970 below works the same way.
    auto* temp = new QLabel(this);
    temp->setObjectName(QStringLiteral("static952"));
    m_labels[952] = temp;
    line(950, {edit(951, 44), temp});
    line(960, {edit(925, 44), label(971), check(972)});
    g = group();
    line(975, {radio(976, Pick(kNo), g), radio(977, Pick(kYes), g),
               radio(978, Pick({"Także pozostałe warianty", "Also other variants", "Також інші варіанти                   "}), g)});
    line(961, {edit(926, 44)});
    // The observer levels are shown for information: the field cannot be edited, and the apply
    // step does not read it.
    m_edits[926]->setEnabled(false);
    auto* precalc = new QLabel(this);
    precalc->setObjectName(QStringLiteral("static970"));
    m_labels[970] = precalc;
    line(968, {edit(969, 44), precalc});
    {
        // The tablebase line names the service's address.
        const QString address = TablebaseAddress();
        // Put together by hand because the caption holds an address known only at run time, while
        // the row helper takes captions from the fixed table. It must advance the row counter
        // itself, or the next row would be laid over this one.
        auto* w = new QLabel(Pick({"Ilość poziomów ruchów z rozwiązaniami pobieranymi z", "Num.of move levels with solutions taken from",
                                   "Кількість рівнів ходів з розв'язками, отриманими з"}) +
                                 QLatin1Char(' ') + address + QLatin1Char(' ') +
                                 Pick({"(default=1, wyłączony=0, także w GUI wyłączony=-1)", "(default=1, off=0, even in GUI off=-1)",
                                       "(default=1, off=0, навіть у GUI off=-1)"}),
                             this);
        w->setObjectName(QStringLiteral("static988"));
        m_labels[988] = w;
        grid->addWidget(w, row, 0);
        auto* box = new QHBoxLayout;
        box->addWidget(edit(987, 44));
        box->addStretch(1);
        grid->addLayout(box, row, 1);
        ++row;
    }
    line(965, {check(966)});
    line(930, {check(940)});
    line(974, {check(973)});
    g = group();
    line(980, {radio(982, Pick(kNo), g), radio(983, Pick(kYes), g),
               radio(984, Pick({"Tylko z klawiszem Ctrl", "Only with Ctrl key", "Тільки з клавішею Ctrl                    "}), g)});
    line(985, {check(986)});
    g = group();
    line(992, {radio(989, Pick(kNo), g), radio(990, Pick(kYes), g),
               radio(991, Pick({"Tylko informacja w pasku", "Only info in status bar", "Тільки інфо в рядку стану                         "}), g)});
    g = group();
    line(993, {radio(995, Pick(kNo), g),
               radio(994, Pick({"Tak (niezalecane)", "Yes (not recommended)", "Так (не рекомендується)                        "}), g)});
    g = group();
    line(996, {radio(997, Pick(kNo), g), radio(998, Pick(kYes), g),
               radio(999, Pick({"Tak+oznacz takie problemy", "Yes+mark such problems", "Так+позначити їх                 "}), g)});
    auto* mb = new QLabel(QStringLiteral("MB"), this);
    mb->setObjectName(QStringLiteral("static231"));
    line(224, {label(227), edit(229, 40), label(228), edit(230, 40), mb});

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(Pick({"&Zapamiętaj ustawienia", "&Save settings", "Збережіть налаштування "}), this);
    save->setObjectName(QStringLiteral("button955"));
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("button1"));
    // Return pressed in one of the fields triggers this button, so it applies the options.
    ok->setDefault(true);
    auto* cancel = new QPushButton(Pick({"&Anuluj", "&Cancel", "Анулювати"}), this);
    cancel->setObjectName(QStringLiteral("button2"));
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, row, 0, 1, 2);

    for (const TTip& tip : kTips)
        for (const int id : tip.ids) {
            if (id == 0) continue;
            // Tests with count first, because the right map is not known from the id; the casts
            // give the three branches the common type that the conditional operator needs.
            QWidget* w = m_edits.count(id)    ? static_cast<QWidget*>(m_edits[id])
                         : m_radios.count(id) ? static_cast<QWidget*>(m_radios[id])
                                              : static_cast<QWidget*>(m_checks[id]);
            TToolInfo info;
            CreateTooltip(this, info, nullptr, QString::fromUtf8(tip.text), w);
        }

    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSaveSettings(); });
    // Cancel has nothing to undo, since the settings are not touched until one of the other two
    // buttons runs the apply step.
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // Keeps the amount of memory in step with the typed percent. While the text is not a plain
    // number, for instance when the field has just been emptied, the last amount stays. The
    // handler for field 969 does the same for precalculated data.
    connect(m_edits[951], &QLineEdit::textChanged, this, [this] {
        uint32_t v;
        if (ReadUnsignedFromControl(m_edits[951], v)) m_labels[952]->setText(FormatTemporaryDataMemory(int(v)));
    });
    connect(m_edits[969], &QLineEdit::textChanged, this, [this] {
        uint32_t v;
        if (ReadUnsignedFromControl(m_edits[969], v)) m_labels[970]->setText(FormatPrecalculatedDataMemory(int(v)));
    });
    Fill();
}

// Setting a field's text fires the change handlers connected in the constructor, so the two memory
// labels have to be written after the fields or the handlers would replace their text.
void TOptionsDialog::Fill() {
    auto set = [&](int id, long long v) { m_edits[id]->setText(QString::number(v)); };
    set(861, (long long)g_nThreadsPerLevel.load());
    set(866, MultithreadingLevels.load());
    set(925, SchedulerLevels.load());
    set(926, ObserverLevels.load());
    set(969, MaxMemRatioForPrecalculatedData.load());
    set(951, MaxMemRatioForTempReg.load());
    set(987, LichessLevels.load());
    set(229, AutoSaveMinutes.load());
    set(230, AutoSaveMB.load());
    // The fields' change handlers wrote the memory for the typed percent;
    // on opening the current budgets stand beside them.
    m_labels[970]->setText(FormatPrecalculatedDataMemory(-1));
    m_labels[952]->setText(FormatTemporaryDataMemory(-1));
    // Maps 0 to the first button, 1 to the middle one and any other value to the last, so one
    // button is checked even for an unexpected value. A MinimizeToTray of 2, for example, selects
    // 984.
    auto three = [&](uint8_t v, int first, int middle, int last) {
        m_radios[v == 0 ? first : v == 1 ? middle : last]->setChecked(true);
    };
    m_radios[QuickMode.load() ? 921 : 922]->setChecked(true);
    three(UseMainVariantAsSortIndications.load(), 976, 977, 978);
    three(MinimizeToTray.load(), 982, 983, 984);
    const uint8_t warn = WarnAboutSecondInstanceOfProgram.load();
    // The stored numbers do not follow the order of the buttons: 2 is the plain Yes (990) and 1
    // the status bar text (991), so the helper above cannot be used. The apply step holds the
    // reverse mapping, and the two must be changed together.
    m_radios[warn == 0 ? 989 : warn == 2 ? 990 : 991]->setChecked(true);
    m_radios[EnableManualEngineControl.load() ? 994 : 995]->setChecked(true);
    three(UsePredefinedIndications.load(), 997, 998, 999);
    m_checks[972]->setChecked(CustomScheduler.load() != 0);
    m_checks[966]->setChecked(ClearRegisterOnStartSolving.load() != 0);
    m_checks[940]->setChecked(PromptHeuristics.load() != 0);
    m_checks[973]->setChecked(ShowMainVariant.load() != 0);
    m_checks[986]->setChecked(LogMoves.load() != 0);
}

// Shows a box with only an OK button through the main window, with caption and icon chosen by the
// warning flag. The apply step uses it both for refusals and for remarks after which it carries
// on.
int TOptionsDialog::Message(const QString& text, bool warning) {
    const QString caption = QString::fromStdWString(
        BoxCaption(warning ? TBoxKind::Warning : TBoxKind::Information, LanguageId.load()));
    return m_owner.ShowMessageBox(text, caption, warning ? QMessageBox::Warning : QMessageBox::Information,
                                  QMessageBox::Ok);
}

// Reads the fields and stores each accepted value in its global at once, so later steps already
// see the new values. At the first refused field it puts the saved settings back and returns
// false, and the dialog stays open with the user's input. threadsChanged is set only once the
// thread check has passed; after an earlier refusal it keeps the caller's value.
bool TOptionsDialog::ApplyOptionsDialog(bool& threadsChanged) {
    // Must come before the first store below, or a refusal would restore a value that had already
    // been changed.
    const TSavedOptions before = TSavedOptions::Take();
    // Read once, so that both memory limits are worked out from the same amount of RAM.
    const uint64_t physical = g_fnOptionsPhysicalMemory();
    auto refuse = [&](const QString& text, bool warning) {
        Message(text, warning);
        // Compared before Restore, which would wipe out the difference. The menus have to follow
        // only when the manual control setting had already been switched, which is the case if the
        // auto-save check below refuses. The lambda returns false so that callers can write it as
        // a return value.
        const bool manualChanged = EnableManualEngineControl.load() != before.manual;
        before.Restore();
        if (manualChanged) m_owner.UpdateManualEngineControlMenus();
        return false;
    };

    // Memory ratios.
    uint32_t ratio = 0;
    if (!ReadUnsignedFromControl(m_edits[969], ratio) || !SettingRange("MaxMemRatioForPrecalculatedData").Contains(ratio))
        return refuse(Pick({"Niepoprawna informacja w polu z ilością pamięci dla danych prekalkulowanych.",
                            "Improper value in field with memory ratio for precalculated data.",
                            "Неправильне значення в полі частки пам'яті для попередньо обчислених даних."}),
                      false);
    // The narrowing to eight bits relies on the range check above. The byte limit that belongs to
    // this ratio is in the snapshot too, so a refusal further down puts both back.
    MaxMemRatioForPrecalculatedData = uint8_t(ratio);
    ComputePrecalcMemoryLimit(physical);
    const TSettingRange& tempRange = SettingRange("MaxMemRatioForTempReg");
    // Only the upper bound refuses here; a value under the minimum is raised further down. If
    // reading fails, ratio still holds the number from the previous field, but the test ends
    // before looking at it.
    if (!ReadUnsignedFromControl(m_edits[951], ratio) || ratio > tempRange.m_nMax)
        return refuse(Pick({"Niepoprawna informacja w polu z ilością pamięci dla rejestru tymczasowego.",
                            "Improper value in field with memory ratio for temporary data.",
                            "Неправильне значення в полі частки пам'яті для тимчасових даних."}),
                      false);
    // The field takes 0 as the file does: as the smallest ratio, noted in the
    // log (a ratio of 0 would leave the register without a limit, growing
    // until memory runs out).
    if (ratio < tempRange.m_nMin) {
        NoteSettingOutOfRange("options dialog", tempRange.m_key, ratio, tempRange.m_nMin);
        ratio = uint32_t(tempRange.m_nMin);
    }
    MaxMemRatioForTempReg = uint8_t(ratio);
    // The next clean-up starts again from the smallest entries; the limit
    // itself changes at the end, together with the open problems' registers.
    ResetLastRemovedPlyCount();

    // Scheduler levels.
    bool zero = false, empty = false;
    int value = LeadingInteger(m_edits[925], 14, &zero, &empty);
    const TSettingRange& schedulerRange = SettingRange("SchedulerLevels");
    // A 0 switches the scheduler off, so it counts only if the trimmed text begins with the digit
    // 0. Otherwise text such as "abc" could pass as 0 and turn the scheduler off unasked.
    if (empty || !schedulerRange.Contains(value) || (value == 0 && !zero))
        return refuse(Pick({"Niepoprawna wartość ilości poziomów schedulera (min=0, max=",
                            "Invalid number of scheduler levels (min=0, max=",
                            "Неправильна кількість рівнів планувальника (min=0, max ="}) +
                          QString::number(schedulerRange.m_nMax) + QStringLiteral(")."),
                      false);
    SchedulerLevels = int16_t(value);

    // Online-tablebase levels.
    value = LeadingInteger(m_edits[987], 14, &zero, &empty);
    const TSettingRange& lichessRange = SettingRange("LichessLevels");
    // The zero test works as for the scheduler. It does not concern a negative entry such as -1,
    // which is not 0 and is judged by the range alone.
    if (empty || !lichessRange.Contains(value) || (value == 0 && !zero))
        return refuse(Pick({"Niepoprawna ilość poziomów analizy z rozwiązaniami pobieranymi z",
                            "Invalid number of levels of analysis with solutions dowanloaded from",
                            "Неправильна кількість рівнів аналізу з розв'язками, завантаженими з"}) +
                          QLatin1Char(' ') + TablebaseAddress() +
                          QStringLiteral(" (min=%1, max=%2).").arg(lichessRange.m_nMin).arg(lichessRange.m_nMax),
                      false);
    LichessLevels = int16_t(value);

    // Threads and levels.
    const TSettingRange& threadRange = SettingRange(kThreadsKey);
    const TSettingRange& levelRange = SettingRange("MultithreadingLevels");
    long long threads = LeadingInteger(m_edits[861], 254);
    // A negative count is treated like one that is too large and becomes the maximum, and a count
    // that is too small is raised to the minimum. Neither shows a message, unlike the levels
    // below.
    if (threads > threadRange.m_nMax || threads < 0) threads = threadRange.m_nMax;
    if (threads < threadRange.m_nMin) threads = threadRange.m_nMin;
    long long levels = 1;
    // With one thread further levels add nothing, so the levels become 1 and their field is not
    // read, whatever it contains.
    if (threads != 1) {
        levels = LeadingInteger(m_edits[866], 254);
        if (levels < 0) {
            levels = levelRange.m_nMin;
        } else if (!levelRange.Contains(levels)) {
            // The value is corrected, not refused: after the message the apply goes on with the
            // nearest allowed number of levels. A negative entry takes the branch above and
            // becomes the minimum without a message.
            levels = levelRange.Clamp(levels);
            Message(QStringLiteral("Improper value in multithreading levels option: value truncated/adjusted"), false);
        }
    }
    // Every thread of every level counted, under the thread table's bound.
    long long power = 1, sum = 0;
    // Adds up the threads of each level: 4 threads on 2 levels give 4 + 16 = 20. The sum can
    // refuse where the last level alone would fit: 181 on 2 levels gives 32761, but 32942 in
    // total. Testing inside the loop stops the product before it can grow out of range.
    for (long long l = 0; l < levels; ++l) {
        power *= threads;
        sum += power;
        if (power > 32766 || sum > 32766)
            return refuse(Pick({"Zbyt duża ilość wątków i/lub poziomów multithreadingu.",
                                "Too many threads and/or multithreading levels.",
                                "Занадто багато потоків та/або рівнів багатопоточності."}),
                          false);
    }
    g_nThreadsPerLevel = uint64_t(threads);
    MultithreadingLevels = uint8_t(levels);
    // Compared with the snapshot, because the globals already hold the new values by now.
    threadsChanged = uint64_t(threads) != before.threads || uint8_t(levels) != before.levels;

    // Manual engine control.
    const uint8_t manual = m_radios[994]->isChecked() ? 1 : 0;
    // The menus are refreshed only on a real change, and the warning appears only when the control
    // is being switched on, not when it is switched off or was on before.
    if (manual != before.manual) {
        if (manual)
            Message(Pick({"Uwaga: ręczne sterowanie silnikiem (dostępne z menu kontekstowego w obszarze informacji o "
                          "postępie) powinno być używane bardzo ostrożnie, inaczej może prowadzić do pominięcia "
                          "rozwiązań lub fałszywych rozwiązań.",
                          "Note that manual engine control (reachable from context menu in progress info area) "
                          "should be used very carefully, otherwise can result in skipping solutions or false "
                          "positives.",
                          "Зверніть увагу: ручним керуванням двигуном (доступним з контекстного меню в області "
                          "інформації про хід аналізу) слід користуватися дуже обережно, інакше можна пропустити "
                          "розв'язки або отримати хибні."}),
                    true);
        EnableManualEngineControl = manual;
        m_owner.UpdateManualEngineControlMenus();
    }

    // Auto-save.
    bool minutesZero = false, minutesEmpty = false, mbZero = false, mbEmpty = false;
    const int minutes = LeadingInteger(m_edits[229], 254, &minutesZero, &minutesEmpty);
    const int megabytes = LeadingInteger(m_edits[230], 254, &mbZero, &mbEmpty);
    // Stricter than the test for a leading zero: a result of 0 passes only if the field is empty
    // or holds exactly "0". Entries such as "00" or "0x" are refused. An empty field thus counts
    // as off here, while the scheduler and tablebase fields refuse it.
    const auto exactZeroOrEmpty = [](const QLineEdit* e) {
        const std::string t = TrimSpaces(e->text().toStdString());
        return t.empty() || t == "0";
    };
    if (!SettingRange("AutoSaveMinutes").Contains(minutes) || !SettingRange("AutoSaveMB").Contains(megabytes) ||
        (minutes == 0 && !exactZeroOrEmpty(m_edits[229])) ||
        (megabytes == 0 && !exactZeroOrEmpty(m_edits[230])))
        return refuse(Pick({"Nieprawidłowe wartości dla opcji autozapisu danych", "Invalid settings for auto save",
                            "Неправильні налаштування автозбереження"}),
                      true);

    // No step from here on can refuse, which is why these settings are stored without having been
    // saved first. Keep any new check that can refuse above this point.
    AutoSaveMinutes = minutes;
    AutoSaveMB = megabytes;
    QuickMode = m_radios[921]->isChecked() ? 1 : 0;
    PromptHeuristics = m_checks[940]->isChecked() ? 1 : 0;
    ShowMainVariant = m_checks[973]->isChecked() ? 1 : 0;
    LogMoves = m_checks[986]->isChecked() ? 1 : 0;
    MinimizeToTray = m_radios[982]->isChecked() ? 0 : m_radios[983]->isChecked() ? 1 : 2;
    // The reverse of the mapping in Fill: the plain Yes is stored as 2 and the status bar choice
    // as 1.
    WarnAboutSecondInstanceOfProgram = m_radios[989]->isChecked() ? 0 : m_radios[990]->isChecked() ? 2 : 1;
    ClearRegisterOnStartSolving = m_checks[966]->isChecked() ? 1 : 0;
    CustomScheduler = m_checks[972]->isChecked() ? 1 : 0;
    UseMainVariantAsSortIndications = m_radios[978]->isChecked() ? 2 : m_radios[977]->isChecked() ? 1 : 0;
    UsePredefinedIndications = m_radios[999]->isChecked() ? 2 : m_radios[998]->isChecked() ? 1 : 0;

    // This and the next message are advice only: the settings are already stored and stay as
    // chosen, whether or not they go well together.
    if (LogMoves.load() && SchedulerLevels.load() != 0)
        Message(QStringLiteral("Full analysis logging is on. It is highly recommended to switch off scheduler for "
                               "readability/linearity of log records."),
                true);
    // The ticked box is kept in the setting, so it still shows as ticked when the dialog is opened
    // again.
    if (SchedulerLevels.load() == 0 && CustomScheduler.load())
        Message(Pick({"Uwaga: Ponieważ SchedulerLevels=0, Custom scheduler nie będzie aktywny",
                      "Note: Due to SchedulerLevels=0, Custom scheduler will be off",
                      "Увага: оскільки SchedulerLevels=0, Custom scheduler буде вимкнено"}),
                true);
    {
        TMainWindowState& state = WindowState();
        // The lock covers the pass over the open problems, whose map must not change meanwhile. It
        // is taken after the last message box, so it is not held while the user is reading.
        TCriticalSectionLock hold(state.m_collectionLock);
        UpdateTempRegisterMemoryLimits(state.m_collection.m_problems, physical);
    }
    return true;
}

void TOptionsDialog::OnOk() {
    bool threadsChanged = false;
    // After a refusal the dialog stays open with everything the user typed, so only the refused
    // field needs correcting.
    if (!ApplyOptionsDialog(threadsChanged)) return;
    accept();
    m_owner.RedrawMainWindow(false);
}

void TOptionsDialog::OnSaveSettings() {
    bool threadsChanged = false;
    if (!ApplyOptionsDialog(threadsChanged)) return;
    // The thread count is kept in the file as "Threads", so no note that a
    // changed thread setting is not saved.
    // A write that fails is said: closing as if saved would lose the settings
    // the user asked to keep.
    if (!WriteOptions())
        Message(Pick({"Nie udało się zapisać ustawień.", "The settings could not be saved.",
                      "Не вдалося зберегти налаштування."}),
                true);
    // Reached after a failed write as well: the options have been applied and remain in force for
    // this run, even though the file does not hold them.
    accept();
    m_owner.RedrawMainWindow(false);
}

// A new dialog is built for each call, so its fields start from the settings in force at that
// moment and not from what was typed and cancelled earlier.
void ShowOptionsDialog(TMainWindow& window) {
    TOptionsDialog dialog(window);
    RunDialog(dialog);
}
