#pragma once
// Fixture banks for the study runs: questions built from a stem and lettered alternatives,
// written as 736-byte records with the store's own packing, with a catalogue naming them.

#include <string>
#include <vector>

#include "flows/flow_fixture.h"
#include "store/question_record.h"

namespace sk::test {

// A question of the usual layout: the stem lines, one blank line, then the alternative lines
// as given (each "A. text", or a continuation line).
inline WorkingQuestion makeQuestion(const std::vector<std::string>& stem,
                                    const std::vector<std::string>& alternatives,
                                    const std::string& answer, const std::string& reference,
                                    bool keepOrder = false) {
    WorkingQuestion q{};
    std::size_t line = 1;
    for (const auto& text : stem) q[line++] = text;
    q[line++] = "";
    for (const auto& text : alternatives) q[line++] = text;
    for (std::size_t i = 1; i <= 11; ++i) q[i].resize(questionRecord::textLineWidth, ' ');
    q[12] = answer;
    q[13] = makeReferenceField(reference, keepOrder);
    return q;
}

// Question n of a plain fixture bank: four alternatives, the answer A unless given.
inline WorkingQuestion numberedQuestion(int n, const std::string& answer = "A",
                                        bool keepOrder = true) {
    const std::string s = std::to_string(n);
    return makeQuestion({"Question " + s + " stem"},
                        {"A. First " + s, "B. Second " + s, "C. Third " + s, "D. Fourth " + s},
                        answer, "Ref " + s, keepOrder);
}

// Text of a screen row from a column, n cells long (UTF-8).
inline std::string cellsOf(const Screen& screen, int r, int column, int n) {
    return cp437ToUtf8(screen.rowBytes(r).substr(static_cast<std::size_t>(column - 1),
                                                 static_cast<std::size_t>(n)));
}

class StudyFlowTest : public FlowTest {
protected:
    // Writes the bank as TEST.001 of the subject "Biology" (slot 1) with its count.
    void writeBank(const std::vector<WorkingQuestion>& questions,
                   const std::string& subject = "Biology") {
        std::string bytes;
        for (const auto& q : questions) bytes += packQuestion(q);
        writeFile(driveC() / "TEST.001", bytes);
        writeCatalogue({{subject, static_cast<int>(questions.size())}, {"NO DATA", 0}});
        if (!std::filesystem::exists(driveC() / "SCORE.CNT"))
            writeFile(driveC() / "SCORE.CNT", "0\r\n");
    }
    // A bank of n plain questions with the stored order kept, all answered A.
    void writeNumberedBank(int n) {
        std::vector<WorkingQuestion> questions;
        for (int i = 1; i <= n; ++i) questions.push_back(numberedQuestion(i));
        writeBank(questions);
    }

    // What the main menu needs before a study key: a started program on drive C.
    void enterMenuFirst() {
        app().shell.dataPath = "C:\\";
        app().shell.startedFlag = true;
    }

    // The selection as selectSubject leaves it, for the set-up dialogues on their own.
    void selectFixture(int bankCount, const std::string& name = "Biology") {
        app().shell.dataPath = "C:\\";
        app().catalogue.subjectIndex = 1;
        app().catalogue.testFileName = "TEST.001";
        app().catalogue.subjectName = name;
        app().catalogue.bankCount = bankCount;
    }

    std::string scoreLog() { return fileBytes(driveC() / "SCORES.DAT"); }
    std::string scoreCounter() { return fileBytes(driveC() / "SCORE.CNT"); }

    int countTones(int hz, double ticks) {
        int n = 0;
        for (const auto& t : backend_.tones()) n += t.hz == hz && t.ticks == ticks;
        return n;
    }
};

}  // namespace sk::test
