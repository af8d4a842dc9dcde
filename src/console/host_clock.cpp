/*
 * Converts the system clock to local seconds by adding the zone offset, and reads the steady clock
 * separately.
 */
#include "console/host_clock.h"

#include <chrono>
#include <ctime>

namespace sk {

double hostLocalTime() {
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    auto whole = duration_cast<seconds>(now);
    // The cast truncates toward zero: -1.25 gives -1, stepped down to -2, leaving fraction 0.75.
    if (whole > now) whole -= seconds(1);
    const auto t = static_cast<std::time_t>(whole.count());
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is seconds east of UTC, daylight saving included.
    return static_cast<double>(whole.count() + local.tm_gmtoff) +
           duration<double>(now - whole).count();
}

double hostMonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace sk
