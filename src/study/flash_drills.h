#pragma once
// The three card drills of one flow, told apart by modeNumber: flash-card review, the
// self-running flash overview and perfect match, the answer typed in words, scored
// and logged as "Match".

#include "app/app.h"

namespace sk {

// From the main menu with modeNumber set; back to the main menu, or for perfect match to
// the final score.
void runFlashDrill(App& app);

// The card screens. showStem sets stemEnd; showAnswerText sets answerShown.
void showStem(App& app);
void showAnswerText(App& app);
void showReference(App& app);
void showWholeQuestion(App& app);

// The correct alternative's text with its continuation lines, upper case, each line trimmed
// and joined by one blank; empty when the answer letter heads no line of the question.
std::string expectedAnswerOf(const App& app);

// 0 when the typed answer matches the expected one as it stands, with a full stop after it
// or in double quotes; 1 otherwise.
int judgeTypedAnswer(const std::string& typed, const std::string& expected);

}  // namespace sk
