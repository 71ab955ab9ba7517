// The ".cp" reader on arbitrary bytes: an error message or problems, never a
// crash; what was read writes back to a text that reads to the same text.
#include <stdexcept>
#include <string>

#include "fuzz_common.h"
#include "problem/chess_exception.h"
#include "problem/problem_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TProblemMap problems;
    try {
        ParseProblemFileText(text, problems);
    } catch (const std::string&) {
        if (!problems.empty()) FuzzFail("a failed read changed the collection", std::string(text));
        return 0;
    } catch (const ChessException&) {
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
    const std::string written = ProblemFileText(problems);
    TProblemMap again;
    try {
        ParseProblemFileText(written, again);
    } catch (const std::string& e) {
        FuzzFail("written file does not read back", e + "\n" + written);
    }
    if (ProblemFileText(again) != written) FuzzFail("second write differs", written);
    return 0;
}
