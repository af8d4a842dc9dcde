#pragma once
// How a subcommand ends, as its exit status: done, refused (or failed), or a usage error.

#include <string>

namespace sk {

namespace exitStatus {
enum Value : int { ok = 0, refused = 1, usage = 2 };
}  // namespace exitStatus
using ExitStatus = exitStatus::Value;

// Why a command goes no further: the status it ends with and the lines for standard error
// (none when they were said already).
struct Refusal {
    ExitStatus status = exitStatus::refused;
    std::string message;
};

}  // namespace sk
