// The Variant menu and the variant context menu: saving the moves made on
// the board as a named variant (or as the main variant), showing a stored
// variant at once or move by move on a thread of its own, stopping that
// animation, renaming and removing variants, and the variant list popup.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/variant_animation_state.h"
#include "gui/window_state.h"
#include "problem/tags_variants.h"

class TMainWindow;
class TChessboard;

// What the variant list editor does with the name typed or picked in it.
enum TVariantEditorMode : uint8_t {
    VEM_SAVE_AS = 0,
    VEM_SHOW = 1,
    VEM_ANIMATE = 2,
    VEM_REMOVE = 3,
    VEM_RENAME = 4,
};
extern uint8_t g_nVariantEditorMode;
// The name of the variant "Rename this variant..." acts on (GUI thread).
extern std::optional<std::wstring> g_pVariantToRename;
// Replays in progress; the tablebase query waits while it is not 0.
inline std::atomic<int32_t>& g_nVariantShowsInProgress = g_mainWindowFlags.m_nVariantsPlaying;

// The entry's squares are on the board and it is a legal move there.
bool IsVariantMoveLegal(const TChessboard& position, const TVariantMove& entry);

// Appends the moves made on the board (with the comments of the variants
// they follow) to the variant.
void BuildVariantFromBoard(TProblemVariant& variant);
// Stores the variant in the current problem; asks before replacing a
// different variant of the same name. False when nothing was stored.
bool SaveVariant(const TProblemVariant& variant);
void SaveMovesAsMainVariant();
// Plays the current problem's main variant; without force only while the
// board shows the start position with no found moves.
bool PlayMainVariant(bool force, bool stepBackAfter, bool animate, bool resetProgress);
// Plays a variant of the current problem on the board from its start
// position; animated move by move (on the animation thread) or at once.
bool PlayOnBoard(const TProblemVariant& variant, bool stepBackAfter, bool animate, bool resetProgress);

// Thread procedures of the animations; they catch every exception.
void AnimateMainVariantThreadProc();
void AnimateVariantThreadProc();
// Starts an animation thread (the main variant, or a copy of `variant`);
// false while one runs.
bool StartVariantAnimation(const TProblemVariant* variant);
// Waits for the animation thread to end (closing, tests).
void JoinVariantAnimation();
// Asks a playing or paused animation to end and waits for its thread.
void StopVariantAnimation();

// Enter in the variant list editor: acts by g_nVariantEditorMode on the
// text; true when the editor closes (the drop-down list is closed then).
bool CommitVariantListEditor(const std::wstring& text);
// Opens the variant list editor in g_nVariantEditorMode and commits each
// name entered until the editor closes or is cancelled.
void OpenVariantListEditor(TMainWindow* window);
// Tests answer the editor here: (mode, names listed, prefilled text) ->
// the text entered, or nothing for Cancel.
inline std::function<std::optional<std::wstring>(uint8_t, const std::vector<std::wstring>&, const std::wstring&)>
    g_variantListEditorHook;

// Finds the rename target when the variant context menu opens; true when
// "Rename this variant..." is enabled.
bool PrepareVariantToRename();

// The variant list popup (ids 1900-1999): per item the variant's key and a
// move label ("3. " or "3..." for a variant shown from that move, empty for
// the whole variant).
void SetVariantListMenuEntries(std::vector<std::wstring> keys, std::vector<std::wstring> labels);
void OnVariantListCommand(int index);

// Binds the variant commands, the about window and the link commands.
void InitVariantCommands(TMainWindow& window);
