#pragma once
// The backend of the subcommands, which run without a terminal: nothing is shown, no key
// comes, tones are silent; the clocks are the host's. The flows' code they call needs a
// console only because the program's state carries one.

#include <string>
#include <vector>

#include "console/backend.h"
#include "console/host_clock.h"

namespace sk {

class HeadlessBackend : public Backend {
public:
    void present(const Screen&) override {}
    std::vector<std::string> pollKeys(int) override { return {}; }
    double localTime() override { return hostLocalTime(); }
    double monotonicSeconds() override { return hostMonotonicSeconds(); }
    void tone(int, double) override {}
    void runCommandShell() override {}
    bool supportsWidth40() const override { return false; }
};

}  // namespace sk
