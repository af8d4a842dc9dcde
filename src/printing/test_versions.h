#pragma once
// Several versions of one printed test, so that neighbours cannot copy: the questions of a
// random test drawn once, each version with its own order of them (and, when asked, its own
// order of each question's alternatives, but for the questions marked to keep theirs),
// printed one after another in the page model, masks and columns of a printed test with
// "VERSION k OF V" beside the test name; then one reference list for all of them and one
// answer sheet.

#include <cstdint>
#include <vector>

#include "app/app.h"
#include "store/question_record.h"

namespace sk {

struct VersionRequest {
    long count = 1;  // questions on the test; the whole bank when it has fewer
    int versions = 1;
    std::uint32_t seed = 0;
    bool shuffleAnswers = false;
};

// One version: its bank question numbers in order, and each question as it stands on it.
struct TestVersion {
    std::vector<long> records;
    std::vector<WorkingQuestion> questions;
};

// The versions the seed gives, from the open test database of the chosen subject. The same
// seed gives the same versions on any machine.
std::vector<TestVersion> drawTestVersions(App& app, const VersionRequest& request);

// Prints the versions, their reference list (which names the seed) and the answer sheet as
// one job under printJobTitle. A printer failure is a DeviceError; the job is then given up.
void printTestVersions(App& app, const std::vector<TestVersion>& versions,
                       const VersionRequest& request);

}  // namespace sk
