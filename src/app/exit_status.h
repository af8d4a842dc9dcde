#pragma once
// How a subcommand ends, as its exit status: done, refused (or failed), or a usage error.

namespace sk {

namespace exitStatus {
enum Value : int { ok = 0, refused = 1, usage = 2 };
}  // namespace exitStatus
using ExitStatus = exitStatus::Value;

}  // namespace sk
