#pragma once
// What the study runs share: how many questions a run works with and where it stands, its
// counts of answers, the random order, the display copy of the question on screen and the
// state of the drills. One set for the program, overwritten by each run. modeNumber and
// flashFlow live with the flags every main-menu entry resets (FlowFlags).

#include <array>
#include <string>
#include <vector>

namespace sk {

struct StudyState {
    long workCount = 0;      // questions the run works with, 1 to bankCount
    long displayNumber = 0;  // running number shown in front of the question
    float askedCount = 0;    // answers given
    float wrongCount = 0;    // wrong answers
    long passedOver = 0;     // questions that could not be judged, counted nowhere
    std::string scoreMode;   // "Learn", "Match", "Test" or "Time"

    // Entry k (from 1) is the record number of the k-th question of a random run; entry 0
    // and the entry after the last drawn one stay 0, so a read-ahead past the end reads
    // nothing. Sized to the run, so any bank size fits.
    std::vector<long> orderList;
    // Entry r is 1 once record r has been drawn.
    std::vector<char> drawnFlags;
    long orderPosition = 0;

    // The question as shown and judged (entries 1 to 13, like workingQuestion), so that the
    // working question can already hold the next one.
    std::array<std::string, 14> displayQuestion{};
    // The same question as the bank holds it, unshuffled: what the review history records.
    std::array<std::string, 14> askedQuestion{};
    int alternativeCount = 0;  // letter number (A = 1) of the last lettered line
    // Entry m: the bank's letter of the alternative shown as letter m (A = 1).
    std::array<char, 27> bankLetters{};
    long runNumber = 0;  // one more at the start of each study run
    // With the due-first order: how many due questions lead the run when it holds every one
    // due in the bank (else 0, and 0 with the random order), and whether the learner took
    // the due ones as the run.
    long dueInRun = 0;
    bool tookDue = false;
    int tries = 0;
    // A timed practice test and its deadline, on the console's reading that never wraps.
    double deadline = 0;
    bool hurryFlag = false;
    std::array<std::string, 6> answerLines{};  // entries 1 to 5 of the answer box

    // Flash drills and perfect match.
    int stemEnd = 12;
    bool answerShown = false;
    long secondsPerCard = 0;
    double advanceAt = 0;  // on the never-wrapping reading, like the deadline
    std::string expectedAnswer;
    std::string typedAnswer;
    int matchResult = 0;
};

}  // namespace sk
