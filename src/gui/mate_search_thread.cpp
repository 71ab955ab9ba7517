#include "gui/mate_search_thread.h"

void MateSearchThreadProc() {}
