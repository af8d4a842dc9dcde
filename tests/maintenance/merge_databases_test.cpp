// Merging a second bank into the current one: the merge screen and its candidate stepping, the
// copy behind the current questions with its status lines, the catalogue written afterwards,
// and the merger error report for a failed space check (a real full disk where the machine
// lets the test mount one) or a missing second bank.

#include "maintenance/merge_databases.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>

#include "console/cp437.h"
#include "console/number_text.h"
#include "files/errors.h"
#include "maintenance/bank_fixture.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

class MergeDatabasesTest : public BankTest {
protected:
    void runMerge() {
        runFlow([](App& a) { mergeDatabases(a); });
    }
    // Subjects with the given counts, each with its bank "bank n".
    void writeSubjectsWithCounts(const std::vector<int>& counts) {
        std::vector<std::pair<std::string, int>> lines;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const int slot = static_cast<int>(i) + 1;
            lines.emplace_back(subjectOf(slot), counts[i]);
            writeBank(slot, tagOf(slot), counts[i]);
        }
        lines.emplace_back("NO DATA", 0);
        writeCatalogue(lines);
    }
    std::string candidateLetter() { return cells(11, 15, 3); }
};

TEST_F(MergeDatabasesTest, MergeScreenCellForCell) {
    writeSubjectsWithCounts({30, 7, 5});
    backend_.key("A").check([this](const Screen& s) {
        EXPECT_EQ(cells(2, 19, 42), "╔" + repeat("═", 40) + "╗") << s.dump();
        EXPECT_EQ(cells(3, 5, 70), "╔" + repeat("═", 13) +
                                       "╣     The Scholarkeep - Merge Status     ╠" +
                                       repeat("═", 13) + "╗");
        EXPECT_EQ(cells(4, 5, 70), "║" + std::string(13, ' ') + "╚" + repeat("═", 40) + "╝" +
                                       std::string(13, ' ') + "║");
        EXPECT_EQ(cells(5, 5, 70), "║" + std::string(68, ' ') + "║");
        EXPECT_EQ(cells(6, 6, 26), "    DATE: 12-22-2026      ");
        EXPECT_EQ(cells(7, 10, 64), "TEST: Subject 1" + std::string(24, ' ') +
                                        "TOTAL QUESTIONS:  30" + std::string(5, ' '));
        EXPECT_EQ(cells(9, 10, 59), "Select a Test Database you want MERGED to the Current Test:");
        EXPECT_EQ(cells(10, 10, 60), "┌" + repeat("─", 58) + "┐");
        EXPECT_EQ(cells(11, 10, 60), "│    <B> Subject 2" + std::string(21, ' ') +
                                         "   7 Questions" + std::string(6, ' ') + "│");
        EXPECT_EQ(cells(12, 10, 60), "└" + repeat("─", 58) + "┘");
        EXPECT_EQ(cells(15, 10, 62),
                  "<N>ext File     <P>revious File     <M>erge     <Esc>ape Merge");
        EXPECT_EQ(cells(18, 5, 70), "╚" + repeat("═", 68) + "╝");
        EXPECT_EQ(s.rowText(19), std::string(80, ' '));
    });
    runMerge();
}

// N and P step through the other subjects, wrapping at both ends and passing over the current
// one; Esc then leaves with nothing changed.
struct SteppingCase {
    int current;
    std::string keys;
    std::string shown;  // the candidate's letter first, then after each key
};

class MergeSteppingTest : public MergeDatabasesTest,
                          public ::testing::WithParamInterface<SteppingCase> {};

TEST_P(MergeSteppingTest, CandidatesNeverIncludeTheCurrentSubject) {
    const SteppingCase c = GetParam();
    writeSubjectsWithCounts({3, 4, 5, 6});
    const auto before = directoryContents();
    std::string shown;
    const auto note = [this, &shown](const Screen&) { shown += cells(11, 16, 1); };
    backend_.key(std::string(1, static_cast<char>('A' + c.current - 1))).check(note);
    for (const char key : c.keys) backend_.key(std::string(1, key)).check(note);
    backend_.key(keys::esc);
    runMerge();
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_TRUE(backend_.tones().empty());
    EXPECT_EQ(directoryContents(), before);
}

INSTANTIATE_TEST_SUITE_P(MergeDatabases, MergeSteppingTest,
                         ::testing::Values(SteppingCase{2, "NNNNPPPP", "ACDACADCA"},
                                           SteppingCase{1, "NNnpP", "BCDBDC"},
                                           SteppingCase{4, "NNNP", "ABCAC"}),
                         [](const auto& paramInfo) {
                             return "Current" + std::to_string(paramInfo.param.current);
                         });

TEST_F(MergeDatabasesTest, SevenIntoThirtyAppendsRecordsThirtyOneToThirtySeven) {
    writeSubjectsWithCounts({30, 7, 5});
    const std::string second = fileBytes(bankPath(2));
    backend_.key("A").key("m");
    runMerge();
    EXPECT_EQ(fileBytes(bankPath(1)), bankBytes("bank 1", 30) + bankBytes("bank 2", 7));
    EXPECT_EQ(fileBytes(bankPath(2)), second);
    EXPECT_EQ(
        catalogueOnDisk(),
        catalogueText({{"Subject 1", 37}, {"Subject 2", 7}, {"Subject 3", 5}, {"NO DATA", 0}}));
    EXPECT_FALSE(fs::exists(driveC() / "TEMPA"));
    EXPECT_EQ(app().files.openCount(), 0);
    // The status lines as the last question was copied.
    EXPECT_EQ(cells(7, 10, 59), "TEST: Subject 1" + std::string(24, ' ') + "TOTAL QUESTIONS:  30");
    EXPECT_EQ(cells(10, 10, 59), "START ►" + repeat("█", 44) + "◄ FINISH");
    EXPECT_EQ(cells(13, 10, 59),
              "Reading Question #   7" + std::string(16, ' ') + "Saving Question #  37");
    EXPECT_EQ(cells(9, 10, 60), std::string(60, ' '));
    EXPECT_TRUE(backend_.tones().empty());
}

// Text of a presented screen's row from a column, n cells long (UTF-8).
std::string cellsIn(const Screen& s, int row, int column, int n) {
    return cp437ToUtf8(
        s.rowBytes(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(n)));
}

TEST_F(MergeDatabasesTest, TheCountersAndTheBarShowWhileTheRecordsAreCopied) {
    writeSubjectsWithCounts({30, 2000, 5});
    backend_.key("A").then([this] { backend_.recordFrames(); }).key("m");
    runMerge();
    ASSERT_EQ(catalogueOnDisk(),
              catalogueText(
                  {{"Subject 1", 2030}, {"Subject 2", 2000}, {"Subject 3", 5}, {"NO DATA", 0}}));
    const std::vector<Screen>& frames = backend_.frames();
    const auto checking = std::find_if(frames.begin(), frames.end(), [](const Screen& s) {
        return cellsIn(s, 9, 16, 46) == "Stand by .... Checking Disk Space .........   ";
    });
    ASSERT_NE(checking, frames.end());
    // The first record's counters and the bar's first step are shown before the copy goes
    // on, with the space check's line gone.
    const std::string firstCounters =
        "Reading Question #   1" + std::string(16, ' ') + "Saving Question #  31";
    const auto first = std::find_if(checking, frames.end(), [&](const Screen& s) {
        return cellsIn(s, 13, 10, 59) == firstCounters;
    });
    ASSERT_NE(first, frames.end());
    EXPECT_EQ(cellsIn(*first, 9, 10, 60), std::string(60, ' '));
    EXPECT_EQ(cellsIn(*first, 10, 10, 59), "START ►" + std::string(44, ' ') + "◄ FINISH");
    EXPECT_EQ(cellsIn(frames.back(), 13, 10, 59),
              "Reading Question #2000" + std::string(16, ' ') + "Saving Question #2030");
}

TEST_F(MergeDatabasesTest, TheCopiedRecordsAreSyncedBeforeTheCatalogueCountsThem) {
    // A power cut loses what was written but not synced, so wherever the merge stops, a
    // catalogue that counts the copied records must come after their data sync.
    bool whole = false;
    for (int nth = 1; nth <= 80 && !whole; ++nth) {
        SCOPED_TRACE(nth);
        writeSubjectsWithCounts({30, 2000, 5});
        const long syncs = app().files.dataSyncs();
        // Counted from the choice of the second bank: every failure is the merge's own.
        backend_.key("A")
            .then([this, nth] { app().files.failOperation(nth, errc::deviceIoError); })
            .key("m")
            .key(" ");
        runMerge();
        whole = app().files.faultPending();
        app().files.clearFaults();
        if (catalogueOnDisk().starts_with(catalogueText({{"Subject 1", 2030}}))) {
            EXPECT_GT(app().files.dataSyncs(), syncs);
        }
    }
    EXPECT_TRUE(whole);
}

TEST_F(MergeDatabasesTest, IntoALaterSubjectAndAfterAZeroQuestionEntryKeepsEveryEntry) {
    // A hand-edited catalogue: a subject after a 0-question entry is kept as it stands.
    writeCatalogue({{"Subject 1", 3}, {"Subject 2", 2}, {"Emptied", 0}, {"Subject 4", 6}});
    writeBank(1, "bank 1", 3);
    writeBank(2, "bank 2", 2);
    writeBank(4, "bank 4", 6);
    backend_.key("B").key("M");
    runMerge();
    EXPECT_EQ(fileBytes(bankPath(2)), bankBytes("bank 2", 2) + bankBytes("bank 1", 3));
    EXPECT_EQ(catalogueOnDisk(), catalogueText({{"Subject 1", 3},
                                                {"Subject 2", 5},
                                                {"Emptied", 0},
                                                {"Subject 4", 6},
                                                {"NO DATA", 0}}));
}

TEST_F(MergeDatabasesTest, WithOneSubjectThereIsNothingToMerge) {
    writeSubjectsWithCounts({4});
    const auto before = directoryContents();
    backend_.key("A")
        .check([this](const Screen&) {
            EXPECT_EQ(cells(11, 15, 53), "<B> NO DATA" + std::string(23, ' ') + "   0 Questions" +
                                             std::string(5, ' '));
        })
        .key("M")
        .key("N")
        .check([this](const Screen&) { EXPECT_EQ(cells(11, 15, 3), "<A>"); })
        .key("M")
        .key(keys::esc);
    runMerge();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>(2, ToneRecord{1000, 2})));
    EXPECT_EQ(directoryContents(), before);
}

// The report box with the message of the code, written over the merge screen.
void expectReport(const Screen& s, const std::string& message) {
    const auto cellsOf = [&s](int r, int column, int n) {
        return cp437ToUtf8(s.rowBytes(r).substr(static_cast<std::size_t>(column - 1),
                                                static_cast<std::size_t>(n)));
    };
    EXPECT_EQ(cellsOf(20, 5, 70), "╔" + repeat("═", 16) + " Test Database - Merger Error Report " +
                                      repeat("═", 15) + "╗")
        << s.dump();
    EXPECT_EQ(cellsOf(21, 5, 70), "║" + std::string(68, ' ') + "║");
    EXPECT_EQ(cellsOf(22, 5, 70), "║  " + message + std::string(66 - message.size(), ' ') + "║");
    EXPECT_EQ(cellsOf(23, 5, 70), "║" + std::string(68, ' ') + "║");
    EXPECT_EQ(cellsOf(24, 5, 70), "╚" + repeat("═", 68) + "╝");
    EXPECT_EQ(cellsOf(25, 18, 44), "Press any Key to Return to the Main Menu....");
}

const std::vector<ToneRecord> reportBeeps{{1000, 2}, {0, 3}, {1000, 2}, {0, 3}, {1000, 2}};

const std::string diskFullMessage =
    "The selected diskette does not have enough space to merge files!";

// A failure at the space check, after TEMPA was opened: the message of the code, then after a
// key every file closed, TEMPA removed and nothing else changed.
struct ReportCase {
    int code;
    std::string message;
};

class MergeReportTest : public MergeDatabasesTest,
                        public ::testing::WithParamInterface<ReportCase> {};

TEST_P(MergeReportTest, SpaceCheckFailureShowsItsMessageAndChangesNothing) {
    writeSubjectsWithCounts({3, 4});
    const auto before = directoryContents();
    bool reported = false;
    backend_.key("A")
        .then([this] { app().files.failOperation(2, GetParam().code); })
        .key("M")
        .check([this, &reported](const Screen& s) {
            expectReport(s, GetParam().message);
            // The space check's line stays above the report; the keys' line is gone.
            const std::string standBy = "Stand by .... Checking Disk Space .........   ";
            EXPECT_EQ(cells(9, 10, 60),
                      std::string(6, ' ') + standBy + std::string(54 - standBy.size(), ' '));
            EXPECT_EQ(cells(15, 6, 68), std::string(68, ' '));
            reported = true;
        })
        .key("x");
    runMerge();
    EXPECT_TRUE(reported);
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_EQ(backend_.tones(), reportBeeps);
    EXPECT_EQ(app().files.openCount(), 0);
    EXPECT_EQ(directoryContents(), before);
}

INSTANTIATE_TEST_SUITE_P(
    MergeDatabases, MergeReportTest,
    ::testing::Values(
        ReportCase{24, "    A fault has been detected: Is your Disk Drive turned on?    "},
        ReportCase{25, "    Your Disk Drive has a fault, You'll have to START OVER!     "},
        ReportCase{61, diskFullMessage},
        ReportCase{68, "    The Selected Disk Drive does not appear to be available!    "},
        ReportCase{71, "There is an error in the diskette, You may need to reformat it!"},
        ReportCase{72, "There is an error in the diskette, You may need to reformat it!"},
        ReportCase{57, "     An unexpected error occured. Call 555-0100 and report # 57 "}),
    [](const auto& paramInfo) { return "Code" + std::to_string(paramInfo.param.code); });

TEST_F(MergeDatabasesTest, MissingSecondBankIsReportedInsteadOfCopiedAsBlanks) {
    writeSubjectsWithCounts({3, 4});
    fs::remove(bankPath(2));
    const auto before = directoryContents();
    backend_.key("A").key("M").check([](const Screen& s) {
        expectReport(s, "     An unexpected error occured. Call 555-0100 and report # 53 ");
    });
    backend_.key("x");
    runMerge();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_EQ(directoryContents(), before);
}

// A real disk too small for the second bank and ten more records.
class MergeSmallDiskTest : public MergeDatabasesTest {
protected:
    void SetUp() override {
        if (::mount("tmpfs", driveC().c_str(), "tmpfs", 0, "size=160k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        mounted_ = true;
        MergeDatabasesTest::SetUp();
    }
    void TearDown() override {
        app().closeAllFiles();
        if (mounted_) ::umount(driveC().c_str());
    }
    bool mounted_ = false;
};

TEST_F(MergeSmallDiskTest, DiskTooFullStopsAtTheSpaceCheck) {
    writeSubjectsWithCounts({2, 120});
    const auto before = directoryContents();
    backend_.key("A").key("M").check([](const Screen& s) { expectReport(s, diskFullMessage); });
    backend_.key("x");
    runMerge();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_FALSE(fs::exists(driveC() / "TEMPA"));
    EXPECT_EQ(directoryContents(), before);
}

}  // namespace
}  // namespace sk::test
