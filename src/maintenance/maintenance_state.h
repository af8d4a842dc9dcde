#pragma once
// What deleting a subject and merging two banks keep while they run.

#include <string>

namespace sk {

struct MaintenanceState {
    // Delete: the slots from the deleted one to the last kept entry, and the bar's scale.
    int deleteSteps = 0;
    float deleteScale = 0;
    // Merge: the second subject offered, its file and its count, the record being copied.
    int mergeCandidate = 0;
    std::string mergeFileName;
    int mergeCount = 0;
    long sourceRecord = 0;
    float mergeScale = 0;
};

}  // namespace sk
