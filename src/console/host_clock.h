#pragma once
// The host's clocks, as the backends that run on it read them.

namespace sk {

// Local wall-clock time in seconds since 1970-01-01 00:00 local time, with fractions: the
// program's dates are local dates.
double hostLocalTime();
// Seconds on a clock that never jumps (its start is arbitrary).
double hostMonotonicSeconds();

}  // namespace sk
