// scholarkeep print-test: versions of one random test from a 12-question bank, read back from
// the text printer (orders, letters, the reference list, the answer sheet once), the
// alternatives shuffled but for a question marked to keep them, the same seed giving the same
// bytes, the usage errors, and the versions through the PDF printer.

#include <gtest/gtest.h>
#include <signal.h>

#include <iterator>
#include <map>
#include <sstream>

#include "cli/commands.h"
#include "printing/pdf/pdf_printer.h"
#include "printing/poppler.h"
#include "printing/print_fixture.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

// Question k: "Question k" and four alternatives, "right" under the answer letter, which runs
// A B C D in turn; every third question keeps its alternatives in order.
char answerOf(int k) {
    // Question 1 gives A, 4 gives D and 5 starts again at A.
    return static_cast<char>('A' + (k - 1) % 4);
}
bool keepsItsOrder(int k) {
    return k % 3 == 0;
}
// The wrong alternatives are numbered apart from their letters. Question 2, whose answer is B,
// gets "A. wrong 1", "B. right", "C. wrong 2" and "D. wrong 3", so a text still tells which
// alternative it was after a shuffle has changed its letter.
WorkingQuestion bankQuestion(int k) {
    std::vector<std::string> lines = {"Question " + std::to_string(k), ""};
    int wrong = 0;
    for (char letter = 'A'; letter <= 'D'; ++letter) {
        lines.push_back(
            std::string(1, letter) + ". " +
            (letter == answerOf(k) ? std::string("right") : "wrong " + std::to_string(++wrong)));
    }
    return makeQuestion(lines, std::string(1, answerOf(k)), "REF " + std::to_string(k),
                        keepsItsOrder(k));
}

// Removes trailing spaces only; the leading ones matter to readPrintout. For a text of nothing but
// spaces the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// What one version printed: each position's bank number and its alternatives as lettered.
struct PrintedVersion {
    std::string header;
    // Runs parallel to alternatives: entry i of both belongs to the question printed at position i
    // + 1.
    std::vector<int> records;
    std::vector<std::vector<std::string>> alternatives;
};
// One line of the reference list. Position and version count from 1 as printed, and record is the
// question's number in the bank. The defaulted comparison lets a whole list be checked with a
// single EXPECT_EQ.
struct ReferenceRow {
    int position, record;
    char letter;
    int version;
    bool operator==(const ReferenceRow&) const = default;
};
struct Printed {
    std::vector<PrintedVersion> versions;
    std::vector<ReferenceRow> references;
    std::string seedLine;
    int answerSheets = 0;
    // Where each version's header and the reference list begin, as lines from 0.
    std::vector<int> headerLines;
};

// An empty text is refused too, so a word that passes has at least one digit for std::stoi to
// read.
bool allDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Reads the text job line by line and sorts each line by what it contains. Once the reference list
// has begun, inReferences stays true, and later lines are no longer taken for questions or
// alternatives. The job must print a version's header before its questions and a question before
// its alternatives, because both are added to the last entry made so far.
Printed readPrintout(const std::string& bytes) {
    Printed printed;
    std::istringstream in(bytes);
    bool inReferences = false;
    int lineNumber = -1;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        // getline splits at the line feed, so a CRLF ending leaves a carriage return, which would
        // also keep trimmed() from reaching the spaces before it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = trimmed(line);
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        const std::size_t question = line.find(". Question ");
        if (line.find("TEST NAME:") != std::string::npos) {
            printed.versions.push_back({line, {}, {}});
            printed.headerLines.push_back(lineNumber);
        } else if (line.find("REFERENCE FOR:") != std::string::npos) {
            // Only the first heading of the list is noted, so a list that repeats it on further
            // pages still adds a single entry.
            if (!inReferences) printed.headerLines.push_back(lineNumber);
            inReferences = true;
        } else if (line.find("VERSIONS:") != std::string::npos) {
            printed.seedLine = line;
        } else if (line.find(" - Answer Sheet") != std::string::npos) {
            ++printed.answerSheets;
        } else if (!inReferences && question != std::string::npos) {
            // The text searched for is 11 characters long, so the number begins 11 after the
            // match; for "1. Question 4" the match is at 1 and std::stoi reads from 12.
            printed.versions.back().records.push_back(std::stoi(line.substr(question + 11)));
            // Opens an empty list for this question, which the alternative lines that follow fill.
            printed.versions.back().alternatives.emplace_back();
        } else if (!inReferences && line.size() > 11 &&
                   line.compare(0, 9, std::string(9, ' ')) == 0 && line[9] >= 'A' &&
                   line[9] <= 'D' && line[10] == '.') {
            // An alternative is known by nine spaces, a letter from A to D and a full stop. The
            // size is tested first, so that the characters at 9 and 10 exist. Cutting at 9 leaves
            // text such as "A. right", the form in which the bank stores it.
            printed.versions.back().alternatives.back().push_back(line.substr(9));
        } else if (inReferences && w.size() >= 6 && allDigits(w[0]) && w[3] == "REF") {
            // The reference "REF 4" splits into two words, hence at least six in a row. The words
            // 1 4 D REF 4 1 become position 1, record 4, letter D and version 1, the version being
            // read from the end of the line.
            printed.references.push_back(
                {std::stoi(w[0]), std::stoi(w[1]), w[2][0], std::stoi(w.back())});
        }
    }
    return printed;
}

// Gives every test a twelve-question bank, BIOLOGY, written in the constructor, and runs the
// command inside the test process with string streams in place of the standard ones. Printouts go
// below root(), where the tests read them back.
class PrintTestCommandTest : public PrintFlowTest {
protected:
    PrintTestCommandTest() {
        std::vector<WorkingQuestion> bank;
        for (int k = 1; k <= 12; ++k) bank.push_back(bankQuestion(k));
        writeBank("BIOLOGY", bank);
    }

    // Runs the command with the drive and the printer given; returns its exit status.
    int run(std::vector<std::string> arguments, const std::string& printer) {
        arguments.insert(arguments.begin(), "print-test");
        for (const std::string& a :
             {std::string("--drive"), "C=" + driveC().string(), std::string("--printer"), printer})
            arguments.push_back(a);
        // The streams outlive a run, so they are emptied first; otherwise a check could match text
        // left by the run before.
        out_.str("");
        err_.str("");
        // The lookup handed in answers null for every name, so a printer or drive set in the
        // environment of whoever runs the tests does not come in this way.
        return runSubcommand(
            arguments, [](const char*) -> const char* { return nullptr; }, out_, err_);
    }
    std::string spool(const std::string& name) { return (root() / name).string(); }

    std::ostringstream out_, err_;
};

TEST_F(PrintTestCommandTest, TwoVersionsOf5From12WithAFixedSeed) {
    ASSERT_EQ(run({"A", "--count", "5", "--versions", "2", "--seed", "7"}, spool("out.txt")), 0)
        << err_.str();
    EXPECT_EQ(out_.str(),
              "Printed 2 versions of a test of 5 questions of subject A \"BIOLOGY\", seed 7.\n");
    const Printed printed = readPrintout(fileBytes(root() / "out.txt"));
    ASSERT_EQ(printed.versions.size(), 2u);
    EXPECT_EQ(printed.versions[0].header,
              "         TEST NAME: BIOLOGY                      VERSION 1 OF 2");
    EXPECT_EQ(printed.versions[1].header,
              "         TEST NAME: BIOLOGY                      VERSION 2 OF 2");
    // The draw of seed 7: the same five questions, each version in an order of its own.
    const std::vector<std::vector<int>> orders = {{4, 5, 1, 6, 8}, {5, 4, 8, 6, 1}};
    EXPECT_EQ(printed.versions[0].records, orders[0]);
    EXPECT_EQ(printed.versions[1].records, orders[1]);

    std::vector<ReferenceRow> expected;
    for (int v = 0; v < 2; ++v)
        for (int i = 0; i < 5; ++i) {
            // Built version by version and, within each, by position, the order the list must
            // have. Version 1 starts with questions 4 and 5, giving the rows 1, 4, D, 1 and 2, 5,
            // A, 1.
            const int k = orders[static_cast<std::size_t>(v)][static_cast<std::size_t>(i)];
            expected.push_back({i + 1, k, answerOf(k), v + 1});
        }
    EXPECT_EQ(printed.references, expected);
    EXPECT_EQ(printed.seedLine, "    VERSIONS: 2   SEED: 7");
    EXPECT_EQ(printed.answerSheets, 1);
    // Each version, and the reference list, begins a page of its own, on its third line.
    EXPECT_EQ(printed.headerLines, (std::vector<int>{2, 66 + 2, 2 * 66 + 2}));
    // Without shuffling, every question keeps its alternatives as stored.
    EXPECT_EQ(printed.versions[0].alternatives[2],
              (std::vector<std::string>{"A. right", "B. wrong 1", "C. wrong 2", "D. wrong 3"}));
}

TEST_F(PrintTestCommandTest, ShuffledAnswersFollowTheirLettersAndMarkedQuestionsKeepOrder) {
    ASSERT_EQ(run({"A", "--count", "ALL", "--versions", "3", "--seed", "2024", "--shuffle-answers"},
                  spool("out.txt")),
              0)
        << err_.str();
    const Printed printed = readPrintout(fileBytes(root() / "out.txt"));
    ASSERT_EQ(printed.versions.size(), 3u);
    // Twelve questions in each of three versions give 36 rows. This is asserted because the loop
    // below takes its work from these rows and would check little if they were few.
    ASSERT_EQ(printed.references.size(), 36u);
    // Twelve questions of eight lines take two pages a version.
    EXPECT_EQ(printed.headerLines, (std::vector<int>{2, 2 * 66 + 2, 4 * 66 + 2, 6 * 66 + 2}));
    int reordered = 0;
    for (const ReferenceRow& row : printed.references) {
        // The printed numbers count from 1, the vectors from 0.
        const PrintedVersion& version = printed.versions[static_cast<std::size_t>(row.version - 1)];
        const std::size_t at = static_cast<std::size_t>(row.position - 1);
        // Ties the row to the question really printed at that position; the checks after it would
        // mean nothing for another question.
        ASSERT_EQ(version.records[at], row.record);
        const std::vector<std::string>& shown = version.alternatives[at];
        // Four alternatives must have been read before the letter is used as an index into them.
        ASSERT_EQ(shown.size(), 4u) << row.record;
        // The letter in the list picks the alternative as shuffled: C picks index 2, and dropping
        // the three characters "C. " must leave "right".
        EXPECT_EQ(shown[static_cast<std::size_t>(row.letter - 'A')].substr(3), "right")
            << "version " << row.version << ", question " << row.record;
        std::vector<std::string> stored;
        // Entries 3 to 6 of the question are its alternatives, after the question's text and an
        // empty line. They are trimmed like the printed lines, so that padding cannot make them
        // differ.
        for (int i = 3; i <= 6; ++i) stored.push_back(trimmed(bankQuestion(row.record)[i]));
        if (keepsItsOrder(row.record)) {
            EXPECT_EQ(shown, stored)
                << "question " << row.record << " was marked to keep its order";
            EXPECT_EQ(row.letter, answerOf(row.record));
        } else {
            // The comparison adds 1 when the order differs and 0 when the shuffle happened to give
            // the stored one, which is allowed.
            reordered += shown != stored;
        }
    }
    // Questions 3, 6, 9 and 12 keep their order, leaving 8 in each of 3 versions, or 24 that may
    // change. More than half must; the seed is fixed, so the count does not vary from run to run.
    EXPECT_GT(reordered, 12) << "the alternatives were hardly shuffled";
}

TEST_F(PrintTestCommandTest, TheSeedPrintedPrintsTheSameBytesAgain) {
    // No --seed here: the command picks one itself, and the test learns it from the printout.
    ASSERT_EQ(run({"A", "--count", "5", "--versions", "3", "--shuffle-answers"}, spool("1.txt")),
              0);
    const std::string seedLine = readPrintout(fileBytes(root() / "1.txt")).seedLine;
    const std::string seed = seedLine.substr(seedLine.find("SEED: ") + 6);
    ASSERT_FALSE(seed.empty());
    // The full stop belongs to the search, so that a seed of 12 is not found in a message that
    // names 123.
    EXPECT_NE(out_.str().find("seed " + seed + "."), std::string::npos) << out_.str();
    for (const char* again : {"2.txt", "3.txt"}) {
        ASSERT_EQ(run({"A", "--count", "5", "--versions", "3", "--shuffle-answers", "--seed", seed},
                      spool(again)),
                  0);
        EXPECT_EQ(fileBytes(root() / again), fileBytes(root() / "1.txt")) << again;
    }
}

TEST_F(PrintTestCommandTest, UsageAndRefusals) {
    // Status 2 stands for a command line that cannot be accepted, 1 for a well-formed request that
    // fails, here because the bank has only subject A. The seed 4294967296 is 2 to the power 32,
    // one more than 32 unsigned bits can hold.
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* says;
    } cases[] = {
        {{"A", "--versions", "2"}, 2, "give --count N"},
        {{"A", "--count", "5"}, 2, "give --versions V"},
        {{"A", "--count", "0", "--versions", "2"}, 2, "--count takes"},
        {{"A", "--count", "5", "--versions", "0"}, 2, "--versions takes"},
        {{"A", "--count", "5", "--versions", "2", "--seed", "4294967296"}, 2, "--seed takes"},
        {{"AB", "--count", "5", "--versions", "2"}, 2, "the letter of a subject"},
        {{"--count", "5", "--versions", "2"}, 2, "which subject LETTER?"},
        {{"B", "--count", "5", "--versions", "2"}, 1, "no subject B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.arguments, spool("out.txt")), c.status) << c.says;
        EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
    }
    // Checked after the whole table, as all the cases name the same file and none may have created
    // it.
    EXPECT_FALSE(fs::exists(root() / "out.txt"));
}

TEST_F(PrintTestCommandTest, VersionsAsPdfSayWhatTheTextJobSays) {
    if (!popplerInstalled()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    // Shared by both runs, seed included, so the text job and the PDF hold the same draw and the
    // same shuffles.
    const std::vector<std::string> arguments = {"A", "--count", "12", "--versions",
                                                "2", "--seed",  "99", "--shuffle-answers"};
    ASSERT_EQ(run(arguments, spool("out.txt")), 0);
    ASSERT_EQ(run(arguments, "pdf:" + spool("pdf")), 0) << err_.str();
    std::vector<fs::path> pdfs;
    for (const auto& entry : fs::directory_iterator(root() / "pdf")) pdfs.push_back(entry.path());
    // Both versions belong in one document, not in a file each.
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_NE(pdfs[0].filename().string().find("_BIOLOGY.pdf"), std::string::npos);
    const auto expected = textJobPages(fileBytes(root() / "out.txt"));
    EXPECT_EQ(pdfPageTexts(pdfs[0]), expected);
    EXPECT_EQ(pdfInfo(pdfs[0], "Pages"), std::to_string(expected.size()));
    // Starts above the limit checked at the end, so that check passes only if reading the words
    // has brought it down.
    double offGrid = 1;
    EXPECT_EQ(pdfPlacedWords(pdfs[0], 18, 0, offGrid),
              textJobPlacedWords(fileBytes(root() / "out.txt")));
    EXPECT_LT(offGrid, 0.02);
}

// A printer command that takes the whole job and fails only as it ends: the job is not
// printed, and the command says so.
TEST_F(PrintTestCommandTest, APrinterCommandFailingAtTheEndOfTheJobIsReported) {
    // The path is built once because the expected message must repeat the printer command to the
    // letter.
    const std::string taken = spool("taken.txt");
    EXPECT_EQ(run({"A", "--count", "5", "--versions", "2"}, "|cat > '" + taken + "'; exit 3"), 1);
    EXPECT_EQ(err_.str(), "scholarkeep print-test: the printer failed (|cat > '" + taken +
                              "'; exit 3); the printout is not complete\n");
    // The line that reports success must not appear when the printer's failure comes only at the
    // end.
    EXPECT_EQ(out_.str(), "");
    EXPECT_NE(fileBytes(taken).find("VERSION 2 OF 2"), std::string::npos);  // the whole job

    // So too where the program was started with SIGCHLD ignored, which would have the kernel
    // reap the command before its failure is read.
    struct sigaction ignore {
    }, before{};
    // The disposition belongs to the whole process, test runner included, so the old one is saved
    // in before and must be put back.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &before), 0);
    // The status is kept and checked later, so the old disposition is restored before an
    // expectation is evaluated.
    const int status =
        run({"A", "--count", "5", "--versions", "2"}, "|cat > '" + taken + "'; exit 3");
    ::sigaction(SIGCHLD, &before, nullptr);
    EXPECT_EQ(status, 1) << out_.str();
    EXPECT_NE(err_.str().find("the printout is not complete"), std::string::npos) << err_.str();
}

TEST_F(PrintTestCommandTest, HelpExitsZeroAndPrintsNothing) {
    // run() still adds the drive and the printer, so this also shows that help wins over a command
    // line with other options on it.
    EXPECT_EQ(run({"--help"}, spool("out.txt")), 0);
    EXPECT_TRUE(out_.str().starts_with("Usage: scholarkeep print-test")) << out_.str();
    EXPECT_EQ(err_.str(), "");
    EXPECT_FALSE(fs::exists(root() / "out.txt"));
}

TEST_F(PrintTestCommandTest, APrinterThatFailsIsReported) {
    // A plain file stands where the printer would need a folder, so blocked/pdf cannot be created,
    // whatever rights the user running the tests has.
    writeFile(root() / "blocked", "a file, not a folder");
    EXPECT_EQ(run({"A", "--count", "5", "--versions", "2"}, "pdf:" + spool("blocked/pdf")), 1);
    EXPECT_NE(err_.str().find("the printer cannot be reached or its file made"), std::string::npos)
        << err_.str();
    EXPECT_EQ(out_.str(), "");
}

}  // namespace
}  // namespace sk::test
