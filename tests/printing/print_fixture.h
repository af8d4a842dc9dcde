#pragma once
// The program from its main menu into the print functions over a scripted console, with
// small banks written the way the program writes them and the printer's output read back
// line by line.

#include <string>
#include <utility>
#include <vector>

#include "flows/flow_fixture.h"
#include "store/question_record.h"
#include "study/score_log.h"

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

    // The bank BIOLOGY of three questions (one body with two empty lines in a row, two
    // references that keep the alternatives in order) and its listing, line for line.
    void writeThreeQuestionBank() {
        writeBank(
            "BIOLOGY",
            {makeQuestion({"Which organelle makes energy?", "", "A. Nucleus", "B. Mitochondrion"},
                          "B", "Bio 2.1"),
             makeQuestion({"Cells divide by", "", "", "A. mitosis", "B. osmosis"}, "A",
                          "Chapter 3 page 12", true),
             makeQuestion({"DNA is a protein.", "", "A. True", "B. False"}, "B",
                          "ABCDEFGHIJKLMNOPQRS", true)});
    }
    static std::vector<std::string> threeQuestionListing() {
        std::vector<std::string> lines = {
            "", "", "      TEST NAME: BIOLOGY", "      DATE PRINTED: 12-22-2026", "", ""};
        // The numbered first line, the rest of the body from column 10, an empty line, the
        // answer line (letter in column 20, flag in 37, reference from 51), two empty lines.
        const auto add = [&](const std::string& number, const std::vector<std::string>& body,
                             const std::string& answerLine) {
            lines.push_back("    " + number + padded(body[0], 65));
            for (std::size_t i = 1; i < body.size(); ++i)
                lines.push_back(std::string(9, ' ') + padded(body[i], 65));
            for (const std::string& line :
                 {std::string(), answerLine, std::string(), std::string()})
                lines.push_back(line);
        };
        add("  1. ", {"Which organelle makes energy?", "", "A. Nucleus", "B. Mitochondrion"},
            "      COR. ANSWER: B   RANDOM DIST: Y  REFERENCE: Bio 2.1            ");
        add("  2. ", {"Cells divide by", "", "A. mitosis", "B. osmosis"},
            "      COR. ANSWER: A   RANDOM DIST: N  REFERENCE: Chapter 3 page 12  ");
        add("  3. ", {"DNA is a protein.", "", "A. True", "B. False"},
            "      COR. ANSWER: B   RANDOM DIST: N  REFERENCE: ABCDEFGHIJKLMNOPQRS");
        // The page counter stands at 8 after the header and 8 more for each question.
        lines.insert(lines.end(), 66 - 32, "");
        return lines;
    }

    // Three logged scores of 80, 66.66 and 100 and their printout, line for line.
    void writeThreeScores() {
        writeFile(driveC() / "SCORES.DAT",
                  packScoreRecord("12-01-2026", "Biology", "Learn", 5, 80) +
                      packScoreRecord("12-01-2026", "Chemistry", "Test", 3, 66.66667f) +
                      packScoreRecord("12-01-2026", "Biology", "Match", 12, 100));
        writeFile(driveC() / "SCORE.CNT", "3\r\n");
    }
    static std::vector<std::string> threeScoresPrintout() {
        const std::string rule(78, '=');
        const auto line = [](const std::string& subject, const std::string& mode,
                             const std::string& asked, const std::string& score) {
            return "12-01-2026    " + padded(subject, 35) + padded(mode, 10) + asked + "     " +
                   score;
        };
        std::vector<std::string> lines = {
            "",
            "",
            "",
            "",
            "SCORES FROM: C:\\" + std::string(42, ' ') + "PRINTED: 12-22-2026",
            "",
            std::string(49, ' ') + "MODE      TOTAL     TOTAL",
            "TEST DATE     TESTED SUBJECT                     USED      ASKED     SCORE",
            rule,
            "",
            line("Biology", "Learn", "    5", " 80.00%"),
            line("Chemistry", "Test", "    3", " 66.66%"),
            line("Biology", "Match", "   12", "100.00%"),
            "END OF SCORES",
            rule,
            "TOTAL AVERAGE:  82.220%",
            "NUMBER OF TESTS TAKEN:    3" + std::string(12, ' ') +
                "Highest: 100.00%    Lowest:  66.66%"};
        lines.insert(lines.end(), (50 - 4) + 3, "");
        return lines;
    }
    // Lines joined with CR LF after each, as the printer sends them.
    static std::string printerBytes(const std::vector<std::string>& lines) {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        return bytes;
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
