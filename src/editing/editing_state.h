#pragma once
// What the create, add and modify flows keep while they run.

#include <array>
#include <string>

namespace sk {

struct EditingState {
    // How many catalogue entries each rewrite during the flow writes back.
    int catalogueLength = 0;
    // The number after "Question" in the header while a new question is typed.
    long questionNumber = 0;
    // Entries 1 to 4: the first text lines of the question before an insertion point.
    std::array<std::string, 5> previousLines{};
};

}  // namespace sk
