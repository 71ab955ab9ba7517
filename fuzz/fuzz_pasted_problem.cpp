// The pasted one-problem reader on arbitrary bytes.
#include <stdexcept>
#include <string>

#include "fuzz_common.h"
#include "problem/chess_exception.h"
#include "problem/problem_file.h"

// Hands each input to the reader with one static root, whose board carries over between calls; the
// three caught exception kinds count as an ordinary refusal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzRoot root;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        ReadProblemFromText(root.board, text);
    } catch (const std::string&) {
    } catch (const ChessException&) {
    } catch (const std::exception&) {
    }
    return 0;
}
