#pragma once
// Counting the heap allocations of a piece of code. The test programs that
// include this header are linked with counted_allocation.cpp, which replaces
// the global allocation functions (once per program) so that they note the
// allocations made on the current thread while a count is armed.
#include <cstddef>

namespace testing_support {

// Arms the count on this thread for allocations of at least `minBytes`.
void StartCountingAllocations(std::size_t minBytes = 0);
// Disarms it and answers the allocations counted since the start.
int StopCountingAllocations();

// Heap allocations of at least `minBytes` made on this thread while `f` runs.
template <class F>
int AllocationsDuring(F&& f, std::size_t minBytes = 0) {
    StartCountingAllocations(minBytes);
    f();
    return StopCountingAllocations();
}

}  // namespace testing_support
