// Linked into every test binary: each proxy variable of the process points at
// a closed local port (local addresses excepted), so no test reaches outside.
// A solve of a small position asks the online tablebase on a thread of its
// own; with a proxy it fails at once, whatever network the machine has.
#include <cstdlib>
#include <initializer_list>

namespace {

[[maybe_unused]] const bool g_bProxiesClosed = [] {
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        ::setenv(name, "http://127.0.0.1:9", 1);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    return true;
}();

} // namespace
