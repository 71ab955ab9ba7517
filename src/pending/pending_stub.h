/*
 * Reports a chessboard operation by name on stderr, then aborts the process.
 */
#pragma once
#include <cstdio>
#include <cstdlib>
#include "board/chessboard.h"
#include "search/search_context.h"
/* The [[noreturn]] lets value-returning bodies end with this call; inline lets several source
   files include the definition. */
[[noreturn]] inline void PendingStub(const char* name) {
    std::fprintf(stderr, "not implemented yet: TChessboard::%s\n", name);
    std::abort();
}
