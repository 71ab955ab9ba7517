/*
 * Runs the problem search dialog and shows what the search found. The dialog is filled from
 * criteria that outlive it, and OK reads the fields back, checks them, and runs the search on the
 * same thread while progress calls repaint the dialog and let Stop be clicked. Results and error
 * texts go into a shared result record; a separate function then picks the first, next or previous
 * hit from it and navigates there. A shared running flag is raised around each search, and Stop
 * lowers it.
 */
#include "gui/find_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <regex>

#include "board/chessboard.h"
#include "gui/main_window.h"
#include "gui/navigation.h"
#include "gui/small_dialogs.h"
#include "gui/solving_progress.h"
#include "gui/window_state.h"
#include "heuristics/special_heuristic_names.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/tag_names.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/text_utils.h"

// Keeps the entries from one opening of the dialog to the next. OK writes the fields one after
// another, so when a later field is refused, the earlier ones have already been stored.
TFindCriteria g_findCriteria;

namespace {

// Lets the free progress function reach the dialog; null while none exists, for instance when
// similar positions are searched without it.
TFindDialog* g_pOpenFindDialog = nullptr;

QString Pick(const char* pl, const char* en, const char* uk) {
    // Language 0 takes the Polish text, 2 the Ukrainian, and any other value the English one.
    const int language = LanguageId.load();
    return QString::fromUtf8(language == 0 ? pl : language == 2 ? uk : en);
}

std::wstring TrW(const wchar_t* pl, const wchar_t* en, const wchar_t* uk) {
    return SelectTextByLanguage(std::wstring(pl), std::wstring(en), std::wstring(uk));
}

// The count rows: label id, its texts, the edits (from, to) and the refusal.
struct TCountRow {
    // A label of 0 marks the black half of a white/black pair: it gets no caption and sits on the
    // same grid line as the row before it.
    int label;
    const char* pl;
    const char* en;
    const char* uk;
    // These ids are the keys of the dialog's edit map and part of the widget names. The "from" and
    // "to" captions use the edit's id minus 2.
    int fromEdit, toEdit;
    const char* messagePl;
    const char* messageEn;
    const char* messageUk;
};

// In the order the criteria are read; the first is the stipulation.
const TCountRow kRows[13] = {
    {740, "Mat w (ilość posunięć):", "Mate in (stipulation):", "Мат в (кількість ходів):", 744, 748,
     "Nieprawidłowy zakres ilości posunięć", "Improper number of moves", "Неправильна кількість ходів"},
    {750, "Ilość bierek na szachownicy:", "Num.of pieces on board:", "Кількість штук на дошці:", 754, 758,
     "Nieprawidłowy zakres ilości bierek na szachownicy.", "Improper number of pieces on chessboard.",
     "Неправильна кількість штук на дошці."},
    {760, "Ilość figur na szachownicy:", "Num.of figures on board:", "Кількість фігур на дошці:", 764, 768,
     "Nieprawidłowy zakres ilości figur na szachownicy.", "Improper number of figures on chessboard.",
     "Неправильна кількість фігур на дошці."},
    {770, "w tym białych/czarnych:", "including white/black pieces:", "У тому числі білі/чорні:", 774, 778,
     "Nieprawidłowy zakres ilości białych bierek na szachownicy.", "Improper number of white pieces on chessboard.",
     "Неправильна кількість білих штук на дошці."},
    {0, "", "", "", 773, 777, "Nieprawidłowy zakres ilości czarnych bierek na szachownicy.",
     "Improper number of black pieces on chessboard.", "Неправильна кількість чорних штук на дошці."},
    {780, "w tym białych/czarnych:", "including white/black figures:", "У тому числі білі/чорні:", 784, 788,
     "Nieprawidłowy zakres ilości białych figur na szachownicy.", "Improper number of white figures on chessboard.",
     "Неправильна кількість білих фігур на дошці."},
    {0, "", "", "", 783, 787, "Nieprawidłowy zakres ilości czarnych figur na szachownicy.",
     "Improper number of black figures on chessboard.", "Неправильна кількість чорних фігур на дошці."},
    {790, "Ilość ciężkich figur:", "Number of major figures:", "Кількість основних фігур:", 794, 798,
     "Nieprawidłowy zakres ilości ciężkich figur na szachownicy.", "Improper number of major figures on chessboard.",
     "Неправильна кількість основних фігур на дошці."},
    {800, "w tym białych/czarnych:", "incl.white/black major figures:", "У тому числі білі/чорні:", 802, 804,
     "Nieprawidłowy zakres ilości białych ciężkich figur na szachownicy.", "Improper number of white major figures.",
     "Неправильна кількість білих основних фігур."},
    {0, "", "", "", 793, 797, "Nieprawidłowy zakres ilości czarnych ciężkich figur na szachownicy.",
     "Improper number of black major figures.", "Неправильна кількість чорних основних фігур."},
    {805, "Ilość pionków:", "Number of pawns:", "Кількість пішаків:", 807, 809,
     "Nieprawidłowy zakres ilości pionków na szachownicy.", "Improper number of pawns on chessboard.",
     "Неправильна кількість пішаків на дошці."},
    {810, "w tym białych/czarnych:", "Including white/black pawns:", "У тому числі білі/чорні:", 812, 814,
     "Nieprawidłowy zakres ilości białych pionków na szachownicy.", "Improper number of white pawns on chessboard.",
     "Неправильна кількість білих пішаків на дошці."},
    {0, "", "", "", 763, 767, "Nieprawidłowy zakres ilości czarnych pionków na szachownicy.",
     "Improper number of black pawns on chessboard.", "Неправильна кількість чорних пішаків на дошці."},
};

// Row i of kRows reads into: 0 the stipulation, else count i - 1 in the
// search's order (men, figures, white men, black men, ...).
const int kCountOfRow[13] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// The heuristic list's item codes.
constexpr int kDontLetKingMove = 5;
constexpr int kDontLetKingMoveExceptions = 6;
// List codes, not bit masks. 512 is also the value of bit 9, but 513 and 511, like 5 and 6 above,
// would mix several bits, so OK has to translate them before searching.
constexpr int kFFMWithout = 512, kFFMWith = 513, kFFMPartially = 511;

void FillHeuristicList(QComboBox* box) {
    box->clear();
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t value = 1u << bit;
        const QString name = QString::fromLatin1(GetSpecialHeuristicName(value));
        // Bits whose name begins with a dot are not offered.
        if (name.startsWith(QLatin1Char('.'))) continue;
        if (bit == 2) {
            // This bit appears three times: two entries with their own codes and the plain name
            // with the bit's value, 4.
            box->addItem(QStringLiteral("SH_DONTLETKINGMOVE"), kDontLetKingMove);
            box->addItem(QStringLiteral("SH_DONTLETKINGMOVE with exceptions"), kDontLetKingMoveExceptions);
            box->addItem(name, int(value));
        } else if (bit == 9) {
            box->addItem(name + QStringLiteral(" without other heuristics"), kFFMWithout);
            box->addItem(name + QStringLiteral(" with other heuristics"), kFFMWith);
            box->addItem(name + QStringLiteral(" partially with other heuristics"), kFFMPartially);
        } else {
            // The 64-bit value keeps bit 31 positive (2147483648); as an int it would turn
            // negative.
            box->addItem(name, qlonglong(value));
        }
    }
    // Adding the first item to an empty combo box selects it. Without this reset, a dialog nobody
    // touched would search by the first heuristic.
    box->setCurrentIndex(-1);
}

} // namespace

// Blank text gives the default; otherwise an optional sign and the digits up to the first other
// character are read. "12abc" gives 12, and "abc" gives 0, not the default.
int ReadIntOrDefault(const std::wstring& text, int defaultValue) {
    const std::wstring trimmed = TrimWideChar(text, L' ');
    if (trimmed.empty()) return defaultValue;
    size_t i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed[i] == L'+' || trimmed[i] == L'-')) negative = trimmed[i++] == L'-';
    long long v = 0;
    // Capping at 2^31 after every digit keeps a long digit string from overflowing. The clamp
    // below then gives INT32_MAX for a huge positive number and INT32_MIN for a huge negative one.
    for (; i < trimmed.size() && trimmed[i] >= L'0' && trimmed[i] <= L'9'; ++i) v = std::min(v * 10 + (trimmed[i] - L'0'), 1LL << 31);
    v = negative ? -v : v;
    return int(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

void TrimSearchTextIfFEN() {
    std::wstring& text = g_findCriteria.m_sText;
    // Blanks at the ends of an ordinary search text are significant and stay; they are removed
    // only if what remains is a valid FEN.
    if (text.empty() || (text.front() != L' ' && text.back() != L' ')) return;
    const std::wstring trimmed = TrimWideChar(text, L' ');
    if (IsValidFEN(WideToAnsi(trimmed))) text = trimmed;
}

// Builds the widgets and enters the edits, checks and combos in maps by id, which the other
// methods use for access. Fill comes last because it looks up these entries. The widgets belong to
// the dialog through Qt's parent link and are deleted with it.
TFindDialog::TFindDialog(TMainWindow& owner) : QDialog(&owner), m_owner(owner) {
    setObjectName(QStringLiteral("findDialog"));
    setWindowTitle(Pick("Znajdź", "Find", "Знайти"));
    g_pOpenFindDialog = this;
    auto* grid = new QGridLayout(this);
    int row = 0;
    auto label = [&](int id, const QString& text) {
        auto* w = new QLabel(text, this);
        w->setObjectName(QStringLiteral("static%1").arg(id));
        return w;
    };
    auto edit = [&](int id, int width) {
        auto* w = new QLineEdit(this);
        w->setObjectName(QStringLiteral("edit%1").arg(id));
        // A width of 0 leaves the edit free to stretch with its grid cells.
        if (width) w->setFixedWidth(width);
        m_edits[id] = w;
        return w;
    };
    auto check = [&](int id, const QString& text) {
        auto* w = new QCheckBox(text, this);
        w->setObjectName(QStringLiteral("check%1").arg(id));
        m_checks[id] = w;
        return w;
    };
    auto combo = [&](int id) {
        auto* w = new QComboBox(this);
        w->setObjectName(QStringLiteral("combo%1").arg(id));
        w->setEditable(true);
        // Text typed into the box is not added to its list when Enter is pressed.
        w->setInsertPolicy(QComboBox::NoInsert);
        m_combos[id] = w;
        return w;
    };
    const QString from = Pick("od", "from", "від"), to = Pick("do", "to", "до");

    grid->addWidget(label(720, Pick("Szukaj w nazwie problemu\n(lub podaj FEN/id pozycji):",
                                    "Search in problem description\n(or provide FEN/id):",
                                    "Шукати в описі проблеми\n(або надайте FEN/id ):")),
                    row, 0, 3, 1);
    grid->addWidget(edit(710, 0), row++, 1, 1, 8);
    grid->addWidget(check(730, Pick("Uwzgl.wielkość znaków", "Case sensitive", "Чутливий до регістру                    ")), row++, 1, 1, 8);
    grid->addWidget(check(735, Pick("Wyrażenie regularne", "Regular expression", "Регулярний вираз                    ")), row++, 1, 1, 8);
    // The dialog's own order: the men by colour come before the figures.
    static constexpr int kLayoutOrder[13] = {0, 1, 3, 4, 2, 5, 6, 7, 8, 9, 10, 11, 12};
    // k is the place on screen, i the row in the table. At k = 2, i = 3 opens a new grid line for
    // the white men; at k = 3, i = 4 has no label, so it stays on that line and starts at column
    // 5; k = 4 then goes back to i = 2 for the figures.
    for (int k = 0; k < 13; ++k) {
        const int i = kLayoutOrder[k];
        const TCountRow& r = kRows[i];
        const bool black = r.label == 0;
        if (!black) {
            if (k > 0) ++row;
            grid->addWidget(label(r.label, Pick(r.pl, r.en, r.uk)), row, 0);
        }
        const int column = black ? 5 : 1;
        grid->addWidget(label(r.fromEdit - 2, from), row, column);
        grid->addWidget(edit(r.fromEdit, 40), row, column + 1);
        grid->addWidget(label(r.toEdit - 2, to), row, column + 2);
        grid->addWidget(edit(r.toEdit, 40), row, column + 3);
    }
    // The loop advances before a captioned row, not after one, so the last count line has to be
    // left here.
    ++row;
    grid->addWidget(check(815, Pick("Tylko gdy czarny król na bandzie", "Only when black king on the edge",
                                    "Тільки коли чорний король на краю    ")),
                    row++, 0, 1, 9);
    grid->addWidget(check(816, Pick("Tylko nierozwiązane problemy", "Only unsolved problems",
                                    "Тільки нерозв'язані проблеми    ")),
                    row++, 0, 1, 9);
    grid->addWidget(label(820, Pick("Szukaj wg FEN (pozycja):", "Search by FEN code:", "Пошук за кодом FEN: ")), row, 0);
    grid->addWidget(edit(825, 0), row++, 1, 1, 8);
    grid->addWidget(label(830, Pick("Szukaj wg taga/tagów:", "Search by tag(s):", "Пошук за тегом/тегами:")), row++, 0);
    grid->addWidget(combo(835), row, 0, 1, 4);
    grid->addWidget(combo(836), row++, 4, 1, 5);
    grid->addWidget(label(840, Pick("Szukaj wg heurystyk:", "Search by heuristics:", "Пошук за евристикою:")), row, 0);
    grid->addWidget(check(842, Pick("uwzgl.rozluźnianie heurystyk:", "Incl.relaxed heuristics:",
                                    "Враховувати послаблені евристики:    ")),
                    row++, 1, 1, 8);
    grid->addWidget(combo(845), row++, 0, 1, 9);
    grid->addWidget(check(855, Pick("Tylko z wymuszonym SafeMode", "Only with forced SafeMode",
                                    "Тільки з примусовим SafeMode    ")),
                    row++, 0, 1, 9);
    m_pProgress = label(850, QString());
    grid->addWidget(m_pProgress, row++, 0, 1, 9);
    auto* buttons = new QHBoxLayout;
    auto* reset = new QPushButton(Pick("Reset", "Reset", "Скинути"), this);
    reset->setObjectName(QStringLiteral("button817"));
    m_pOk = new QPushButton(QStringLiteral("&OK"), this);
    m_pOk->setObjectName(QStringLiteral("button1"));
    m_pOk->setDefault(true);
    auto* stop = new QPushButton(Pick("&Stop", "&Stop", "&Cтоп"), this);
    stop->setObjectName(QStringLiteral("button2"));
    buttons->addWidget(reset);
    buttons->addStretch(1);
    buttons->addWidget(m_pOk);
    buttons->addWidget(stop);
    grid->addLayout(buttons, row, 0, 1, 9);
    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(stop, &QPushButton::clicked, this, [this] { OnStop(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    Fill();
}

TFindDialog::~TFindDialog() {
    // The comparison protects the pointer of another dialog that may have registered itself in the
    // meantime.
    if (g_pOpenFindDialog == this) g_pOpenFindDialog = nullptr;
}

// Shows the stored criteria. A limit equal to its neutral value appears as an empty field, and OK
// reads an empty field back as that same value: a stipulation of 3 to 300 shows "3" and a blank,
// and returns as 3 to 300.
void TFindDialog::Fill() {
    const TFindCriteria& c = g_findCriteria;
    m_edits[710]->setText(QString::fromStdWString(c.m_sText));
    m_edits[825]->setText(QString::fromStdWString(AnsiStringToWide(c.m_sFen)));
    m_checks[730]->setChecked(c.m_bCaseSensitive);
    m_checks[735]->setChecked(c.m_bRegex);
    m_checks[815]->setChecked(c.m_bBlackKingOnEdge);
    m_checks[816]->setChecked(c.m_bUnsolvedOnly);
    m_checks[855]->setChecked(c.m_bForcedSafeModeOnly);
    // This choice and the heuristic are not stored in the criteria; OK passes them to one search
    // only, so both start unset here.
    m_checks[842]->setChecked(false);
    for (int i = 0; i < 13; ++i) {
        const TCountRange& value = i == 0 ? c.m_stipulation : c.m_counts[kCountOfRow[i]];
        const TCountRange neutral = i == 0 ? TCountRange{1, 300} : kNeutralCounts[kCountOfRow[i]];
        m_edits[kRows[i].fromEdit]->setText(value.m_nFrom == neutral.m_nFrom ? QString() : QString::number(value.m_nFrom));
        m_edits[kRows[i].toEdit]->setText(value.m_nTo == neutral.m_nTo ? QString() : QString::number(value.m_nTo));
    }
    QStringList tags;
    {
        // The lock covers just the copying of the names and is released before the combo boxes are
        // changed.
        std::lock_guard<std::mutex> hold(g_allTagNamesLock);
        for (const std::wstring& t : g_collectionTags) tags << QString::fromStdWString(t);
    }
    // The two boxes take the first two stored tags in the set's order.
    auto it = c.m_tags.begin();
    for (const int id : {835, 836}) {
        QComboBox* box = m_combos[id];
        box->clear();
        box->addItems(tags);
        box->setCurrentIndex(-1);
        box->setEditText(QString());
        if (it != c.m_tags.end()) {
            // Selects the first item that begins with the stored tag; a tag without such an item
            // leaves its box empty.
            const int found = box->findText(QString::fromStdWString(*it), Qt::MatchStartsWith);
            if (found >= 0) box->setCurrentIndex(found);
            ++it;
        }
    }
    FillHeuristicList(m_combos[845]);
    m_combos[845]->setEditText(QString());
}

int TFindDialog::Message(const QString& text, int icon, int buttons, bool question) {
    const QString caption =
        QString::fromStdWString(BoxCaption(question ? TBoxKind::Question : TBoxKind::Information, LanguageId.load()));
    return m_owner.ShowMessageBox(text, caption, icon, buttons);
}

// Returns false and leaves the dialog open when an entry is refused or the user declines the
// question. Once the search has been started, the dialog closes with result 1 whatever the
// outcome, since errors are shown later from the result record.
bool TFindDialog::OnOk() {
    TFindCriteria& c = g_findCriteria;
    const auto info = [&](const QString& text) {
        Message(text, QMessageBox::Information, QMessageBox::Ok);
        return false;
    };
    // The search text and the FEN placement.
    c.m_sText = m_edits[710]->text().left(254).toStdWString();
    const std::string fen = TrimSpaces(WideToAnsi(m_edits[825]->text().left(254).toStdWString()));
    c.m_sFen = fen;
    if (!fen.empty() && !IsValidFEN(fen)) {
        // A placement that reads is refused for the rule its position breaks.
        const std::string rule = FenPositionRule(fen, true);
        return info(Pick("Nieprawidłowy kod FEN.", "Improper FEN code.", "Недійсний код FEN.") +
                    (rule.empty() ? QString() : QStringLiteral("\n") + QString::fromStdString(rule)));
    }
    c.m_bCaseSensitive = m_checks[730]->isChecked();
    c.m_bRegex = m_checks[735]->isChecked();
    // The pairs, each tested as read before it is stored.
    for (int i = 0; i < 13; ++i) {
        const TCountRow& r = kRows[i];
        const TCountRange neutral = i == 0 ? TCountRange{1, 300} : kNeutralCounts[kCountOfRow[i]];
        // An empty field takes the neutral limit, so a stipulation with "from" blank and "to" 5 is
        // read as 1 to 5. A "from" of 0 is refused there as below 1, and 7 to 5 is refused as
        // reversed.
        const int lo = ReadIntOrDefault(m_edits[r.fromEdit]->text().left(62).toStdWString(), neutral.m_nFrom);
        const int hi = ReadIntOrDefault(m_edits[r.toEdit]->text().left(62).toStdWString(), neutral.m_nTo);
        // The major-figure and pawn ranges (rows 7 on) have no lower bound; their
        // values are kept as read, since a negative "from" narrowed to a byte
        // would be 255 and the range would match nothing instead of every count.
        const bool boundedBelow = i < 7;
        if ((boundedBelow && lo < neutral.m_nFrom) || hi > neutral.m_nTo || lo > hi) {
            QString text = Pick(r.messagePl, r.messageEn, r.messageUk);
            if (i == 0 && hi > 300) text += QStringLiteral("\n\nmax = 300");
            return info(text);
        }
        TCountRange& target = i == 0 ? c.m_stipulation : c.m_counts[kCountOfRow[i]];
        target = {lo, hi};
    }
    c.m_bBlackKingOnEdge = m_checks[815]->isChecked();
    c.m_bUnsolvedOnly = m_checks[816]->isChecked();
    c.m_bForcedSafeModeOnly = m_checks[855]->isChecked();
    TTagSet tags;
    for (const int id : {835, 836}) {
        QComboBox* box = m_combos[id];
        // A listed tag that is still selected is taken in full; typed text is cut to 127
        // characters. Empty boxes add nothing, and the set merges two equal tags.
        const QString text = box->currentIndex() >= 0 && box->currentText() == box->itemText(box->currentIndex())
                                 ? box->currentText()
                                 : box->currentText().left(127);
        const std::wstring tag = TrimWideChar(text.toStdWString(), L' ');
        if (!tag.empty()) tags.insert(tag);
    }
    c.m_tags = tags;
    // The chosen item, or the name typed exactly.
    QComboBox* heuristics = m_combos[845];
    long long code = 0;
    const int selected = heuristics->currentIndex();
    // Typing can leave the index on the item chosen earlier, so its code counts only while the
    // text still matches that item.
    if (selected >= 0 && heuristics->currentText() == heuristics->itemText(selected)) {
        code = heuristics->itemData(selected).toLongLong();
    } else {
        const std::string typed = WideToAnsi(heuristics->currentText().left(127).toStdWString());
        // A typed name must match exactly. The name of bit 9 means the "without other heuristics"
        // entry and that of bit 2 the plain bit. An unknown name leaves the code at 0, which
        // searches without a heuristic.
        for (int bit = 0; bit < 32 && !typed.empty(); ++bit)
            if (typed == GetSpecialHeuristicName(1u << bit)) {
                code = bit == 9 ? kFFMWithout : bit == 2 ? 4 : (1LL << bit);
                break;
            }
    }
    // Copies the criteria as they are now; a later change to them has to be copied over again, as
    // is done for the text below.
    TProblemSearchArgs args = c;
    args.m_nHeuristic = uint32_t(code);
    if (code == kFFMWith || code == kFFMPartially || code == kFFMWithout) {
        // Turns a list code into the bit plus a mode: 513 becomes 0x200 with mode 1, 511 the same
        // bit with 255, and 512 with 0. Likewise 5 and 6 become 0x4 with modes 1 and 2. Used
        // directly, 513 would also set bit 0.
        args.m_nHeuristic = 0x200;
        args.m_nFFMMode = code == kFFMWith ? 1 : code == kFFMPartially ? 255 : 0;
    } else if (code == kDontLetKingMove || code == kDontLetKingMoveExceptions) {
        args.m_nHeuristic = 0x4;
        args.m_nKingMoveMode = code == kDontLetKingMove ? 1 : 2;
    }
    // Searches that analyse problems: refused while one is solved, and asked for.
    if (args.m_nHeuristic != 0 || c.m_bForcedSafeModeOnly) {
        // Checked before the question, so the user is not asked about a search that cannot start.
        if (!IsNoProblemBeingSolved()) {
            Message(Pick("Rozwiązywanie problemu w toku - do jego zakończenia przeszukiwanie problemów wg heurystyk "
                         "nie jest dostępne.",
                         "Problem solving is pending - search by heuristics is unavailable until solving is complete.",
                         "Розв'язування задачі триває - пошук за евристиками недоступний до його завершення."),
                    QMessageBox::NoIcon, QMessageBox::Ok);
            return false;
        }
        if (Message(Pick("Wybrane są heurystyki - poszukiwanie może być czasochłonne. Czy kontynuować?",
                         "Search by heuristics is selected - such search may be time-consuming. Do you want to "
                         "continue?",
                         "Вибрано пошук за евристиками - він може тривати довго. Продовжити?"),
                    QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel, true) != QMessageBox::Ok)
            return false;
        args.m_bIncludeRelaxed = m_checks[842]->isChecked();
        // Progress calls process events during the search, so a second click on OK would enter
        // this method again while the first is still running.
        m_pOk->setEnabled(false);
    }
    // Raised before the search and lowered after both handlers, so an exception does not leave it
    // set. Stop relies on it to tell a running search from an idle dialog.
    g_bProblemSearchRunning = true;
    TrimSearchTextIfFEN();
    // The trimming changed the stored criteria after args was copied from them.
    args.m_sText = c.m_sText;
    try {
        SearchProblems(args);
    } catch (const std::regex_error& e) {
        // A faulty pattern is reported with the library's own details. The text goes into the
        // result record, where ShowSearchResult looks first.
        g_problemSearchResults.m_sError =
            TrW(L"Nieprawidłowe wyrażenie regularne.\n\nSzczegóły błędu:\n", L"Illegal regular expression.\n\nError details:\n",
                L"Неправильний регулярний вираз.\n\nДеталі помилки:\n") +
            AnsiStringToWide(e.what());
    } catch (...) {
        g_problemSearchResults.m_sError = TrW(L"Wystąpił błąd podczas wyszukiwania", L"An error occurred during search",
                                              L"Під час пошуку сталася помилка");
    }
    g_bProblemSearchRunning = false;
    m_pOk->setEnabled(true);
    done(1);
    return true;
}

// Has two meanings. During a search it only lowers the flag, and the dialog stays open until the
// search returns to OnOk, which closes it. Otherwise it closes the dialog itself with result 2.
void TFindDialog::OnStop() {
    if (g_bProblemSearchRunning.load()) {
        g_bProblemSearchRunning = false;
        return;
    }
    done(2);
}

void TFindDialog::OnReset() {
    TFindCriteria& c = g_findCriteria;
    // A copy, because the next line overwrites the criteria that hold the tags.
    const TTagSet tags = c.m_tags;
    c = TFindCriteria{};
    // The tags stay: the boxes select them again.
    c.m_tags = tags;
    for (const int id : {835, 836, 845}) m_combos[id]->clear();
    Fill();
}

void ShowSearchProgress(double fraction, size_t found) {
    if (g_pOpenFindDialog) g_pOpenFindDialog->ShowProgress(fraction, found);
}

// Called from within the search. A fraction of 0.256 is shown as "25.6%". The translated texts
// serve as printf formats, so each must keep exactly one %d for the int passed below.
void TFindDialog::ShowProgress(double fraction, size_t found) {
    const QByteArray format =
        Pick("Znalezione problemy: %d...", "Problems found: %d...", "Знайдено задач: %d...").toUtf8();
    char count[128], line[32];
    std::snprintf(count, sizeof count, format.constData(), int(found));
    std::snprintf(line, sizeof line, "%0.1f%%", fraction * 100.0);
    m_pProgress->setText(QString::fromUtf8(count) + QLatin1Char('\n') + QString::fromLatin1(line));
    // Paints at once, without waiting for the event loop.
    m_pProgress->repaint();
    // The Stop button works while the search runs on this thread.
    QApplication::processEvents();
}

int ShowFindDialog(TMainWindow& owner) {
    TFindDialog dialog(owner);
    // Whatever way the dialog ends other than with 1, including closing its window, is reported as
    // 2.
    return RunDialog(dialog) == 1 ? 1 : 2;
}

// Reports a stored error first, then picks a target by mode: the smallest number found, or the
// neighbour of the current problem in the wanted direction. Returns true if it navigated, and
// false after an error or when there is no target.
bool ShowSearchResult(TMainWindow& owner, bool first, bool backwards, bool quiet) {
    TProblemSearchResults& r = g_problemSearchResults;
    const QString information = QString::fromStdWString(BoxCaption(TBoxKind::Information, LanguageId.load()));
    if (!r.m_sError.empty()) {
        owner.ShowMessageBox(QString::fromStdWString(r.m_sError), information, QMessageBox::Information, QMessageBox::Ok);
        return false;
    }
    // State 1 means the notice is still due, and 2 that it has been given, so it appears once per
    // result. A quiet call leaves the state at 1, and a later call that is not quiet still shows
    // it.
    if (r.m_nSimilarState == 1 && !quiet) {
        owner.ShowMessageBox(QString::fromStdWString(TrW(L"Znalezione jedynie podobne pozycje", L"Only similar positions found",
                                                         L"Знайдено лише схожі позиції")),
                             information, QMessageBox::Information, QMessageBox::Ok);
        r.m_nSimilarState = 2;
    }
    // The target among the listed numbers.
    bool hasTarget = false;
    uint32_t target = 0;
    if (first) {
        if (!r.m_found.empty()) {
            hasTarget = true;
            target = *r.m_found.begin();
        }
    } else {
        const TChessProblem* current = CurrentProblem();
        // Without a current problem the search for a neighbour starts from 0.
        const uint32_t m = current ? current->m_nNumber : 0;
        if (!backwards) {
            // With hits 3, 7 and 12, problem 7 finds itself and steps on to 12, while 8, which is
            // not a hit, gets 12 directly. From 12 there is no target, as the search does not wrap
            // round.
            auto it = r.m_found.lower_bound(m);
            if (it != r.m_found.end() && *it == m) ++it;
            if (it != r.m_found.end()) hasTarget = true, target = *it;
        } else {
            // The mirror case with the same hits: from 7 the bound is 12, one step back is 7
            // itself, and another gives 3. From 8 one step back already gives 7, and from 3
            // nothing is left.
            auto it = r.m_found.upper_bound(m);
            if (it != r.m_found.begin()) {
                --it;
                if (*it == m) {
                    if (it != r.m_found.begin()) hasTarget = true, target = *std::prev(it);
                } else {
                    hasTarget = true, target = *it;
                }
            }
        }
    }
    if (hasTarget) {
        r.m_nCurrent = target;
        // Counted from 0; the status text below adds 1.
        r.m_nPlace = size_t(std::distance(r.m_found.begin(), r.m_found.find(target)));
        const std::wstring count = std::to_wstring(r.m_found.size());
        std::wstring status;
        if (first) {
            status = r.m_nSimilarState != 0
                         ? TrW(L"Znalezione podobne problemy: ", L"Found similar problems: ", L"Знайдено схожі задачі: ")
                         : TrW(L"Znalezione problemy spełniające kryteria: ", L"Found problems that match criteria: ",
                               L"Знайдено задачі, що відповідають критеріям: ");
            status += count;
            if (r.m_found.size() > 1)
                status += TrW(L" (F3/Shift+F3 - przejście do następnego/poprzedniego problemu)",
                              L" (use F3/Shift+F3 to navigate to next/previous matching problem)",
                              L" (F3/Shift+F3 - перехід до наступної/попередньої задачі)");
        } else {
            status = TrW(L"Problem ", L"Problem ", L"Задача ") + std::to_wstring(r.m_nPlace + 1) +
                     TrW(L" z ", L" of ", L" з ") + count +
                     TrW(L" spełniających kryteria", L" that match criteria", L", що відповідають критеріям");
        }
        // Handed over before navigation starts, so that the text is already set when the problem
        // changes.
        SetPendingNavigationStatus(status);
        NavigateToProblem(int(target), true, true, false);
        return true;
    }
    std::wstring text = TrW(L"Nie znaleziono problemu spełniającego kryteria", L"No problem found that matches search criteria",
                            L"Не знайдено задачі, що відповідає критеріям");
    // The descriptions are listed one per line, set off by blank lines.
    if (!r.m_descriptions.empty()) {
        text += L"\n";
        for (const std::wstring& d : r.m_descriptions) text += L"\n" + d;
        text += L"\n";
    }
    SetStatusMessage(L"");
    owner.RedrawMainWindow(false);
    owner.ShowMessageBox(QString::fromStdWString(text), information, QMessageBox::Information, QMessageBox::Ok);
    return false;
}

// Searches with fresh arguments, so the criteria stored by the dialog play no part. The shown
// position is used, or the current problem's start position if none is shown. The outcome is left
// in the shared result record and nothing is displayed here.
void FindSimilarPositions() {
    TChessProblem* problem = CurrentProblem();
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    if (!shown && problem) shown = problem->m_pStartPosition;
    // An empty collection has no position to compare with (a crash on a null
    // position).
    if (!shown) return;
    TProblemSearchArgs args;
    args.m_sText = AnsiStringToWide(ToFENString(*shown, true));
    args.m_bSimilar = true;
    g_bProblemSearchRunning = true;
    // An exception ends the search silently, and the flag is still lowered afterwards.
    try {
        SearchProblems(args);
    } catch (...) {
    }
    g_bProblemSearchRunning = false;
}
