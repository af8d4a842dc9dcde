#pragma once
// The error code a call raises, or 0 when it raises none.

#include <utility>

#include "files/errors.h"

namespace sk::test {

template <typename F>
int codeOf(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const DeviceError& e) {
        return e.code;
    }
    return 0;
}

}  // namespace sk::test
