#pragma once
// Printed tests: a sequential or a random written test drawn from one bank, the answer-key
// file TEMP that collects each printed question's number in the bank, answer and reference,
// the reference list printed from it, and the custom answer sheet.

#include "app/app.h"

namespace sk {

enum class TestOrder { sequential, random };

inline constexpr const char* answerKeyFileName = "TEMP";

// Print-menu choices B and C: the set-up (subject, count, start or random order, the answer
// key created empty), the title confirmation, then the test, its reference list and answer
// sheet under the printer error report.
void printTest(App& app, TestOrder order);

// The reference list from the answer-key file dataPath + TEMP, 50 records to a page under
// its header; then the end fill. Each line is read back as two numbers and two texts.
void printReferenceList(App& app);

// The answer sheet for questionCount questions: four columns of 50 rows to a page, then the
// totals, the last page filled to its end.
void printAnswerSheet(App& app, long questionCount);

}  // namespace sk
