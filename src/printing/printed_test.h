#pragma once
// Printed tests: a sequential or a random written test drawn from one bank, the answer-key
// file TEMP that collects each printed question's number in the bank, answer and reference,
// the reference list printed from it, and the custom answer sheet.

#include <string>

#include "app/app.h"

namespace sk {

enum class TestOrder { sequential, random };

inline constexpr const char* answerKeyFileName = "TEMP";

// Print-menu choices B and C: the set-up (subject, count, start or random order, the answer
// key created empty), the title confirmation, then the test, its reference list and answer
// sheet under the printer error report.
void printTest(App& app, TestOrder order);

// A test's header at the top of its first page: the test name (and beside it, from column 50,
// the text given) and the date, then two empty lines; the page counter then stands at 8.
void printTestHeader(App& app, const std::string& date, const std::string& besideName = {});
// One question of a test as readQuestion left it: its number, its body and two empty lines.
void printTestQuestion(App& app, long position);

// The reference list: 50 records to a page under a header of six lines, then the end fill.
// The header's second line is empty unless a text is given; the versions of one test add a
// column with each record's version.
class ReferenceList {
public:
    // Prints the first header.
    explicit ReferenceList(App& app, std::string secondLine = {}, bool versionColumn = false);
    void add(float position, float record, const std::string& answer, const std::string& reference,
             int version = 0);
    // (57 - the lines on the last page) empty lines.
    void end();

private:
    void header();

    App& app_;
    std::string date_;
    std::string secondLine_;
    bool versionColumn_;
    int lineCount_ = 1;
};

// The reference list from the answer-key file dataPath + TEMP; each line is read back as two
// numbers and two texts.
void printReferenceList(App& app);

// The answer sheet for questionCount questions: four columns of 50 rows to a page, then the
// totals, the last page filled to its end.
void printAnswerSheet(App& app, long questionCount);

}  // namespace sk
