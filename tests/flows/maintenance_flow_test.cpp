// Deleting and merging as a user meets them from the main menu: H and I run their flows and
// come back to a fresh menu; a deletion that cannot be carried through ends on the error status
// screen with nothing changed; a failed merge ends on its own report, then the menu.

#include <gtest/gtest.h>

#include "maintenance/bank_fixture.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

bool showsMenu(const Screen& s) {
    return s.rowText(3).find("M A I N     M E N U") != std::string::npos;
}

class MaintenanceFlowTest : public BankTest {};

TEST_F(MaintenanceFlowTest, DeleteFromTheMenuAndTheSelectionListsTheRest) {
    writeSubjects(3);
    backend_.key("h").key("A").key("y").check(
        [](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    backend_.key("H").check([this](const Screen& s) {
        EXPECT_EQ(cells(5, 4, 33), "<A> Subject 2                   4") << s.dump();
        EXPECT_EQ(cells(7, 4, 33), "<B> Subject 3                   5");
        EXPECT_EQ(cells(9, 4, 3), "   ");
    });
    backend_.key(keys::enter).check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_EQ(fileBytes(bankPath(1)), bankBytes("bank 2", 4));
    EXPECT_EQ(fileBytes(bankPath(2)), bankBytes("bank 3", 5));
}

// Deleting one of twenty subjects leaves 19 and two free lines, 21 lines in all; creating a
// subject then takes the free slot instead of reporting a full directory.
TEST_F(MaintenanceFlowTest, CreateAfterDeletingOneOfTwentyTakesTheFreeSlot) {
    writeSubjects(20);
    backend_.key("H").key("A").key("Y").check(
        [](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    backend_.key("E");
    for (const char c : std::string("Geology")) backend_.key(std::string(1, c));
    backend_.key(keys::enter).check([this](const Screen& s) {
        EXPECT_NE(s.rowText(3).find("Question   1 of   1"), std::string::npos) << s.dump();
        std::vector<std::pair<std::string, int>> expected;
        for (int slot = 2; slot <= 20; ++slot)
            expected.emplace_back(subjectOf(slot), countOf(slot));
        expected.emplace_back("Geology", 0);
        expected.emplace_back("NO DATA", 0);
        EXPECT_EQ(catalogueOnDisk(), catalogueText(expected));
        EXPECT_TRUE(std::filesystem::exists(bankPath(20)));
    });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
}

// The refused deletion goes to the central recovery as any failure of an editing flow does.
struct RefusedCase {
    const char* name;
    bool removeLaterBank;  // else a second spelling of a later name is in the way
    std::string first;
    std::string second;
};

class RefusedDeleteTest : public MaintenanceFlowTest,
                          public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDeleteTest, ErrorStatusScreenThenTheMenuWithNothingChanged) {
    writeSubjects(4);
    if (GetParam().removeLaterBank)
        fs::remove(bankPath(3));
    else
        writeFile(driveC() / "Test.003", "kept by hand");
    const auto before = directoryContents();
    backend_.key("H").key("B").key("Y").check([this](const Screen& s) {
        EXPECT_EQ(cells(3, 20, 40), "     The Scholarkeep - Error Status     ") << s.dump();
        EXPECT_EQ(cells(7, 11, static_cast<int>(GetParam().first.size())), GetParam().first);
        EXPECT_EQ(cells(8, 11, static_cast<int>(GetParam().second.size())), GetParam().second);
    });
    backend_.key("x").check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_EQ(directoryContents(), before);
}

INSTANTIATE_TEST_SUITE_P(
    MaintenanceFlow, RefusedDeleteTest,
    ::testing::Values(RefusedCase{"MissingLaterBank", true,
                                  "The Disk is almost FULL, you'll have to start another TEST",
                                  "DATA DISK to enter another question."},
                      RefusedCase{"NameInTheWay", false,
                                  "An unexpected error has occured, If you report this error, ",
                                  "report Error # 58  to 555-0100."}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(MaintenanceFlowTest, MergeFromTheMenuAndTheSelectionShowsTheNewCount) {
    writeSubjects(2);
    backend_.key("I").key("B").key("M").check(
        [](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    backend_.key("I").check([this](const Screen& s) {
        EXPECT_EQ(cells(7, 4, 33), "<B> Subject 2                   7") << s.dump();
    });
    runProgramToEnd();
    EXPECT_EQ(fileBytes(bankPath(2)), bankBytes("bank 2", 4) + bankBytes("bank 1", 3));
}

TEST_F(MaintenanceFlowTest, FailedMergeShowsItsReportThenTheMenuWithTempaGone) {
    writeSubjects(2);
    backend_.key("I")
        .key("A")
        .then([this] { app().files.failOperation(3, 61); })
        .key("M")
        .check([this](const Screen& s) {
            EXPECT_EQ(cells(22, 8, 64),
                      "The selected diskette does not have enough space to merge files!")
                << s.dump();
            EXPECT_TRUE(fs::exists(driveC() / "TEMPA"));
        })
        .key("x")
        .check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_FALSE(fs::exists(driveC() / "TEMPA"));
    EXPECT_EQ(fileBytes(bankPath(1)), bankBytes("bank 1", 3));
}

// Whichever file operation of a merge fails (the space check, a read, a write, the one data
// sync of the copied questions, the catalogue's rewrite), the catalogue never counts a
// question that was not copied, and the current subject's questions are as they were.
TEST_F(MaintenanceFlowTest, AMergeFailingAtAnyFileOperationCountsOnlyWhatIsOnTheDisk) {
    const std::string before = bankBytes("bank 1", 3);
    const std::string after = before + bankBytes("bank 2", 4);
    int failed = 0;
    for (int nth = 1; nth <= 40; ++nth) {
        writeSubjects(2);
        backend_.key("I")
            .key("A")
            .then([this, nth] { app().files.failOperation(nth, 61); })
            .key("M")
            .key("x");
        runProgramToEnd();
        app().files.clearFaults();
        const std::string catalogue = catalogueOnDisk();
        const std::string bank = fileBytes(bankPath(1));
        if (catalogue.starts_with("\"Subject 1\",7\r\n")) {
            EXPECT_EQ(bank, after) << nth;
        } else {
            ++failed;
            EXPECT_TRUE(catalogue.starts_with("\"Subject 1\",3\r\n")) << nth << catalogue;
            EXPECT_EQ(bank.substr(0, before.size()), before) << nth;
        }
        EXPECT_FALSE(fs::exists(driveC() / "TEMPA")) << nth;
    }
    // The faults reached every operation of the merge and beyond it.
    EXPECT_GT(failed, 10);
    EXPECT_LT(failed, 40);
}

}  // namespace
}  // namespace sk::test
