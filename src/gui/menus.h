// The menus of the main window in three languages: the menu bar and the
// popups, each item carrying its command id, and the rules that enable,
// gray and check the items from the program state. Texts are chosen by
// language: 0 Polish, 2 Ukrainian, any other value English.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QImage;
class QMenu;
class QMenuBar;
class QWidget;

enum class TMenuEntryKind { Item, Separator, SubmenuBegin, SubmenuEnd };

// One line of a menu table. A submenu's title is the SubmenuBegin line
// (id 0); its items follow up to the matching SubmenuEnd.
struct TMenuEntry {
    TMenuEntryKind kind;
    int id;
    const char* en;
    const char* pl;
    const char* ua;
};

// One popup of the menu bar: its title and its lines.
struct TMenuBarPopup {
    const char* en;
    const char* pl;
    const char* ua;
    std::vector<TMenuEntry> entries;
};

// Popup menus other than the menu bar's, by their resource number.
enum class TPopupMenu { Tray = 105, Progress = 110, MainVariantButton = 115, MoveList = 117, Link = 118, VariantList = 119 };

// The picked text of a table line for the language.
const char* MenuTextIn(const char* en, const char* pl, const char* ua, int languageId);

const std::vector<TMenuBarPopup>& MenuBarTable();
// The width the menu bar needs to show every visible title on one row,
// measured the way the bar lays its items out.
int MenuBarFullWidth(const QMenuBar& bar);
const std::vector<TMenuEntry>& PopupMenuTable(TPopupMenu popup);
const std::vector<TPopupMenu>& AllPopupMenus();

// Items whose texts are never rewritten (the language items and the
// start-up thread's extra Help item), and the menu-bar title that stays.
bool IsFixedTextMenuItem(int id);
constexpr int kLanguagePopupPosition = 8;
constexpr int kPriorityPopupPosition = 6;
constexpr int kAffinityItemBase = 2000;
// The extra Help item of the customized version: added at start-up only
// when the setting is 1 and Ctrl and Shift are both held.
constexpr int kBonusHelpItem = 166;
bool WantsBonusHelpItem(int customizedVersion, bool ctrlHeld, bool shiftHeld);
// The File item that start-up grays.
constexpr int kStartupGrayedFileItem = 127;

// The items that steer a running analysis; enabled only with manual engine
// control.
const std::array<int, 5>& EngineControlProgressItems();
constexpr int kSkipMoveMenuItem = 149;

// Tools of the main window that have a tooltip.
enum class TMainTool {
    StipulationArrows,
    MoveBack,
    Redo,
    Save,
    PositionSetting,
    ThreadCount,
    Description,
    Tags,
    ProgressPanelSize,
    ProblemNumber,
    TempRegisterCounter,
    StartStop,
    PreviousProblem,
    NextProblem,
    ThreadPeek,
    RemainingMoves,
    MainVariant,
    Options,
    Count
};
constexpr int kMainToolCount = int(TMainTool::Count);

// Tooltip title: English for language 1, Ukrainian for 2, empty otherwise.
QString ToolTipTitle(TMainTool tool, int languageId);
// The Polish body a tool's tooltip is created with; the tools the menu
// state does not rewrite keep it.
QString ToolTipCreationText(TMainTool tool);

// Everything the menu state depends on, read from the program state by the
// window. Fields after hasBoardAndProblem matter only when it is set.
struct TMenuStateInput {
    bool ready = false;
    bool hasBoardAndProblem = false;
    bool busy = false;
    bool moved = false;
    bool redoAvailable = false;
    bool whiteToMove = true;
    bool pliesPlayed = false;
    int pliesLeft = 0;
    bool pausedAll = false;
    bool modified = false;
    int wholeVariant = 0; // 0 none, 1 running, 2 paused
    int animation = 0;    // 0 none, 1 running, 2 paused
    int peekThread = -1;  // -1: information from various threads
    int problemType = 1;
    bool undoHistoryNotEmpty = false;
    bool onlyTextDiffersFromUndoTop = false;
    bool redoHistoryNotEmpty = false;
    bool onlyTextDiffersFromRedoTop = false;
    bool collectionEmpty = true;
    bool isFirstProblem = true;
    bool hasVariant = false;
    bool hasMainVariant = false; // a variant under the main-variant name of the language
    bool searchFoundProblems = false;
    int historyPosition = 0;
    bool historyAtLastEntry = true;
    int threadCount = 1;
    std::vector<std::wstring> tags; // in the order of the problem's tag set
};

bool IsIdle(const TMenuStateInput& s);
// (command id, enabled) for every item whose state follows the program.
std::vector<std::pair<int, bool>> ComputeMenuItemStates(const TMenuStateInput& s);
// The Polish bodies of the tooltips (empty hides the body) and the tags
// tooltip in the language; no value for a tool whose body the menu state
// leaves as it was created.
std::array<std::optional<QString>, kMainToolCount> ComputeToolTipBodies(const TMenuStateInput& s, int languageId);


// The language rebuild decision: the language of the last build (initially
// Polish, as the resources are) and the first-build flag.
class TMenuLanguageState {
public:
    struct TDecision {
        bool rewrite = false;         // texts must be rewritten
        bool languageChanged = false; // and the language-dependent data follow
    };
    TDecision Next(int languageId);
    int LastBuilt() const { return m_lastBuilt; }

private:
    int m_lastBuilt = 0;
    bool m_firstBuild = true;
};

// The window's menus: the menu bar's popups and the context popups, with
// every item's action keyed by command id. Triggering an item emits
// commandTriggered with its id.
class TMenus : public QObject {
    Q_OBJECT

public:
    // Fills the menu bar (Polish texts, as the resources hold them) and
    // creates the popups owned by `popupParent` (null: by these menus).
    TMenus(QMenuBar* menuBar, QWidget* popupParent);
    ~TMenus() override;

    QMenuBar* MenuBar() const { return m_menuBar; }
    QMenu* MenuBarPopup(int position) const;
    QMenu* Popup(TPopupMenu popup) const;
    QMenu* ProblemTypeMenu() const { return m_problemTypeMenu; }
    QMenu* AffinityMenu() const { return m_affinityMenu; }
    // Every action carrying the id (an id may stand in the menu bar and in
    // a popup).
    std::vector<QAction*> Actions(int id) const;
    QAction* MenuBarAction(int id) const;
    QAction* PopupAction(TPopupMenu popup, int id) const;

    // Adds an item to the Help popup whose text stays as given.
    QAction* AppendHelpItem(int id, const QString& text);
    // The customized version's extra Help item, added once.
    QAction* AppendBonusHelpItem();
    // The picture shown beside every item of the id.
    void SetItemPicture(int id, const QImage& picture);
    // "Procesor 0" and one checkable item per further processor of the
    // system mask, checked by the process mask; a single processor (or
    // unknown masks) leaves "Procesor 0" checked and grayed. The one-argument
    // form reads the masks of this process.
    void BuildAffinityItems(int processorCount);
    void BuildAffinityItems(int processorCount, bool masksKnown, uint64_t systemMask, uint64_t processMask);

    // Rewrites every rewritable text in the language, keeping ids and
    // submenus.
    void RewriteTexts(int languageId);
    void RewriteEngineControlItems(int languageId, bool enabled);
    void CheckLanguageItems(int languageId);

    // Enables or grays every action of the id.
    void SetEnabled(int id, bool enabled);
    // Disables every action of the id without graying it: the item looks
    // as usual but choosing it sends nothing.
    void SetDisabledNotGrayed(int id);
    void SetChecked(int id, bool checked);
    // A command id that some menu holds and that is enabled there; ids no
    // menu holds count as enabled (their handlers guard themselves).
    bool IsCommandEnabled(int id) const;

    TMenuLanguageState& Language() { return m_language; }

signals:
    void commandTriggered(int id);

private:
    struct TRewrite {
        QAction* action;
        const TMenuEntry* entry;
    };

    QAction* AddItem(QMenu* menu, const TMenuEntry& entry, std::map<int, QAction*>& ids);
    void FillMenu(QMenu* menu, const std::vector<TMenuEntry>& entries, std::map<int, QAction*>& ids);
    void OnTriggered(QAction* action);

    QMenuBar* m_menuBar;
    std::vector<QMenu*> m_barPopups;
    std::map<TPopupMenu, QMenu*> m_popups;
    bool m_bOwnsPopups = false;
    QMenu* m_problemTypeMenu = nullptr;
    QMenu* m_affinityMenu = nullptr;
    std::map<int, QAction*> m_barIds;
    std::map<TPopupMenu, std::map<int, QAction*>> m_popupIds;
    std::vector<TRewrite> m_rewrites;
    std::vector<std::pair<QAction*, const TMenuEntry*>> m_submenuTitles;
    TMenuLanguageState m_language;
};
