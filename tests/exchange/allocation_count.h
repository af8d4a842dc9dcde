#pragma once
// What a piece of work allocates: the blocks and bytes operator new hands out on this thread
// while a count runs. A measure of the work itself that, unlike its time, does not change with
// the build or the load of the machine.

#include <cstddef>

namespace sk::test {

struct Allocations {
    std::size_t blocks = 0;
    std::size_t bytes = 0;
};

// Counts from its making until it goes (one at a time on a thread).
class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    const Allocations& counted() const { return counted_; }

private:
    Allocations counted_;
};

}  // namespace sk::test
