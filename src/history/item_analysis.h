#pragma once
// Item analysis of a multiple-choice bank from the review history: per question the answers at
// the first try in the practice test and in learn, how often it is answered right, how well it
// tells the stronger runs from the weaker, how often each alternative is chosen, and the flags
// a teacher acts on.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sk {

// One answer at the first try: in which run, to which question of the bank, which letter (as
// the bank has it) and whether it was right.
struct ItemAttempt {
    std::int64_t run = 0;
    long record = 0;
    char chosen = ' ';
    bool right = false;
};

// One question of the bank: its right letter and its number of alternatives.
struct ItemKey {
    long record = 0;
    char answer = 'A';
    int alternatives = 0;
};

struct ItemFigures {
    long record = 0;
    char answer = 'A';
    int attempts = 0;
    double facility = 0;                   // share answered right
    std::optional<double> discrimination;  // none: too few runs to tell
    int runs = 0;                          // the runs of five questions or more it was in
    std::vector<double> shares;            // entry k: the share choosing letter 'A' + k
    std::vector<std::string> flags;
};

// A discrimination needs the question in this many runs of at least five questions.
inline constexpr int fewestRunsForDiscrimination = 5;
inline constexpr int shortestRun = 5;

// The figures of each question with at least one attempt, the most flagged first (then in the
// bank's order).
std::vector<ItemFigures> analyseItems(const std::vector<ItemKey>& bank,
                                      const std::vector<ItemAttempt>& attempts);

}  // namespace sk
