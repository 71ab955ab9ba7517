// The right-button press of the main window and its context popups: the
// analysis-thread menu, the variant menu of the main-variant mark, the
// comment menu of the list of moves, the link menu and the variant list of a
// branch marker. The handler is TMainWindow::HandleRightButtonDown; the
// popups are built from the menu tables in the user's language.
#pragma once

#include <string>
#include <vector>

#include "gui/main_window.h"
#include "problem/position_transforms.h"

// Items of the variant list popup for the variants of a marker at ply
// `item`: "Variant <key> (<move label> e.t.c.)" per variant, then, after a
// separator, "<move label> (<key>)" grouped by label. `keys` and `labels`
// get one entry per id from 1900 on (separators included).
std::vector<TMainWindow::TPopupItemState> BuildVariantListMenu(const TVariantPtrSet& variants, int item,
                                                               std::vector<std::wstring>& keys,
                                                               std::vector<std::wstring>& labels);

// The enabled and grayed states of the variant menu (ids 270-280) for the
// current problem, the shown board and the animation state.
std::vector<TMainWindow::TPopupItemState> VariantMenuItems();
