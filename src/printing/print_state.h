#pragma once
// What a print job keeps while it runs: the title it prints, the page position and the
// progress of its questions.

#include <string>

namespace sk {

struct PrintState {
    // Starts as the subject's name; the title confirmation may replace it for this job only.
    std::string printJobTitle;
    // In: printerReadyOnly shows only the printer-ready prompt, offerRename offers the rename
    // dialog first. Out: cancelled when the user cancelled there.
    enum class TitleConfirmation { offerRename, cancelled, printerReadyOnly };
    TitleConfirmation titleConfirmationMode = TitleConfirmation::offerRename;
    // Line position on the printed page of 66 lines.
    float printLineCount = 1;
    // 1 for the first question of a job, raised after each question sent.
    float printProgress = 1;
    // Bar cells per question: 44 divided by the questions of the job.
    float progressScale = 0;
    // The key read at the start of the question being printed, upper-cased; "" for none.
    std::string printKey;
};

}  // namespace sk
