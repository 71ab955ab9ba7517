// The sort-indication parser on arbitrary bytes; accepted text writes back to
// a text that is accepted and writes the same.
#include <string>

#include "fuzz_common.h"
#include "problem/sort_indications.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string written;
    if (!TryParseSortIndicationText(text, written)) return 0;
    std::string again;
    if (!TryParseSortIndicationText(written, again)) FuzzFail("written indications do not read back", written);
    if (again != written) FuzzFail("second write differs", written + "\n" + again);
    return 0;
}
