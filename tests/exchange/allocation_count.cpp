#include "exchange/allocation_count.h"

#include <dlfcn.h>

#include <cstdlib>
#include <new>

namespace {

thread_local sk::test::Allocations* running = nullptr;

using NewFunction = void* (*)(std::size_t);

// The operator new this one stands in front of (the sanitizer's or the C++ library's), so
// that what it hands out is freed by the operator delete that goes with it.
NewFunction nextNew() {
    static const auto next = reinterpret_cast<NewFunction>(dlsym(RTLD_NEXT, "_Znwm"));
    return next;
}

}  // namespace

void* operator new(std::size_t size) {
    if (running) {
        ++running->blocks;
        running->bytes += size;
    }
    if (const NewFunction next = nextNew()) return next(size);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

namespace sk::test {

AllocationCount::AllocationCount() {
    running = &counted_;
}

AllocationCount::~AllocationCount() {
    running = nullptr;
}

}  // namespace sk::test
