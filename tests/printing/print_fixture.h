#pragma once
// The program from its main menu into the print functions over a scripted console, with
// small banks written the way the program writes them and the printer's output read back
// line by line.

#include <string>
#include <utility>
#include <vector>

#include "flows/flow_fixture.h"
#include "store/question_record.h"

namespace sk::test {

// A question: its text lines (line 1 first, the rest blank), answer letter and reference.
inline WorkingQuestion makeQuestion(const std::vector<std::string>& lines,
                                    const std::string& answer, const std::string& reference,
                                    bool keepOrder = false) {
    WorkingQuestion q{};
    for (int i = 1; i <= questionRecord::textLineCount; ++i) {
        q[i] = i <= static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(i - 1)] : "";
        q[i].resize(questionRecord::textLineWidth, ' ');
    }
    q[questionRecord::answerEntry] = answer;
    q[questionRecord::referenceEntry] = makeReferenceField(reference, keepOrder);
    return q;
}

// A text padded with blanks to a width.
inline std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

class PrintFlowTest : public FlowTest {
protected:
    // Subject 1 holds the questions; its catalogue line counts them.
    void writeBank(const std::string& name, const std::vector<WorkingQuestion>& questions) {
        std::string bytes;
        for (const WorkingQuestion& q : questions) bytes += packQuestion(q);
        writeFile(driveC() / "TEST.001", bytes);
        std::vector<std::pair<std::string, int>> lines = {{name, int(questions.size())}};
        for (int slot = 2; slot <= 20; ++slot) lines.emplace_back("NO DATA", 0);
        writeCatalogue(lines);
    }
    // n questions "Question k" with answer letters A B C D in turn and reference "REF k".
    void writeNumberedBank(const std::string& name, int n) {
        std::vector<WorkingQuestion> questions;
        for (int k = 1; k <= n; ++k) {
            questions.push_back(
                makeQuestion({"Question " + std::to_string(k), "", "A. yes", "B. no"},
                             std::string(1, char('A' + (k - 1) % 4)), "REF " + std::to_string(k)));
        }
        writeBank(name, questions);
    }

    // What reached the printer (the spool file), as bytes.
    std::string printed() { return fileBytes(root() / "printer.txt"); }
    // The printed lines without their CR LF; fails the test on a bare line feed or form feed.
    std::vector<std::string> printedLines() {
        const std::string bytes = printed();
        EXPECT_EQ(bytes.find('\f'), std::string::npos) << "a form feed was printed";
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < bytes.size()) {
            const std::size_t end = bytes.find("\r\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "the output does not end in CR LF";
                break;
            }
            lines.push_back(bytes.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    // Main menu J, then the print-menu key and the subject (A), then the key for the
    // printer-ready prompt.
    void startListing() { backend_.key("J").key("A").key("A").key(" "); }
    // Empty polls for as long as a job of a few hundred questions needs (one per question).
    void letJobRun() { backend_.wait(30); }

    bool showsMainMenu(const Screen& s) {
        return s.rowText(23).substr(33, 15) == "Q. QUIT Program";
    }
    bool showsPrintMenu(const Screen& s) {
        return s.rowText(3).find("Print  MENU") != std::string::npos;
    }
};

}  // namespace sk::test
