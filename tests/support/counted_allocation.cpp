// The global allocation functions of the test programs that count heap
// allocations (see counted_allocation.h). Linked into each of those programs
// once: a second definition in the same program would not link.
#include "support/counted_allocation.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_bCounting = false;
thread_local std::size_t t_nMinBytes = 0;
thread_local int t_nAllocations = 0;

void* CountedAllocation(std::size_t size) {
    if (t_bCounting && size >= t_nMinBytes) ++t_nAllocations;
    return std::malloc(size ? size : 1);
}

} // namespace

namespace testing_support {

void StartCountingAllocations(std::size_t minBytes) {
    t_nMinBytes = minBytes;
    t_nAllocations = 0;
    t_bCounting = true;
}

int StopCountingAllocations() {
    t_bCounting = false;
    return t_nAllocations;
}

}  // namespace testing_support

// The replacements pair malloc with free themselves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (void* p = CountedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = CountedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
