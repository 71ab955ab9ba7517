// The commits of the tag selector and of the problem selector. GUI thread
// only.
#pragma once

#include <string>

// Enter in the tag selector: adds its tag to the current problem (asking
// first for a tag the file does not know yet) or, in remove mode, removes
// it after asking.
void CommitTagEntry();

// A selection in the problem selector: the problem the item names is shown
// at once; a final selection also closes the selector.
void OnProblemChooserSelection(bool finalSelection, const std::wstring& itemText);

// The leading decimal number of a text (blanks and a sign allowed), 0 when
// it has none.
int LeadingNumberOf(const std::wstring& text);
