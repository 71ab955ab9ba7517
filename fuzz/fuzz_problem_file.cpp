// The ".cp" reader on arbitrary bytes: an error message or problems, never a
// crash; what was read writes back to a text that reads to the same text,
// with and without the texts of the problems it left out.
#include <stdexcept>
#include <string>

#include "fuzz_common.h"
#include "problem/chess_exception.h"
#include "problem/problem_file.h"

namespace {

// With a list for them, the problems the reader leaves out are kept as
// text: the file written with them reads back to the same problems and the
// same list, whatever the order of numbers and faults.
void CheckKeptTexts(std::string_view text) {
    TProblemMap problems;
    TSkippedProblems skipped;
    try {
        ParseProblemFileText(text, problems, nullptr, &skipped);
    } catch (...) {
        if (!problems.empty()) FuzzFail("a failed read changed the collection", std::string(text));
        return;
    }
    const std::string written = ProblemFileText(problems, true, &skipped);
    TProblemMap again;
    TSkippedProblems skippedAgain;
    try {
        ParseProblemFileText(written, again, nullptr, &skippedAgain);
    } catch (const std::string& e) {
        FuzzFail("written file with kept texts does not read back", e + "\n" + written);
    }
    if (again.size() != problems.size() || skippedAgain.size() != skipped.size())
        FuzzFail("kept texts read back to other problems", written);
    if (ProblemFileText(again, true, &skippedAgain) != written) FuzzFail("second write with kept texts differs", written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckKeptTexts(text);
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
