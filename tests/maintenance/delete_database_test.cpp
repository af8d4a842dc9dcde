// Deleting a subject with its bank: the confirmation box and its keys, the progress line, the
// catalogue closed up and the later banks renamed, and the checks that refuse a deletion that
// could not be carried through.

#include "maintenance/delete_database.h"

#include <gtest/gtest.h>

#include "app/flow_exits.h"
#include "console/error_code_of.h"
#include "console/screen_kit.h"
#include "files/errors.h"
#include "maintenance/bank_fixture.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

const ToneRecord beep{1000, 2};

class DeleteDatabaseTest : public BankTest {
protected:
    void runDelete() {
        runFlow([](App& a) { deleteTestDatabase(a); });
    }
    // The slot's letter on the selection screen.
    static std::string letterOf(int slot) {
        return std::string(1, static_cast<char>('A' + slot - 1));
    }
};

TEST_F(DeleteDatabaseTest, ConfirmationBoxOverTheSelectionWithItsRunningClock) {
    writeSubjects(3);
    writeCatalogue({{"Subject 1", 3}, {"Organic chemistry, second year", 4}, {"NO DATA", 0}});
    backend_.key("b").wait(2).check([this](const Screen& s) {
        EXPECT_EQ(cells(2, 4, 73),
                  "12-22-2026          The Scholarkeep - Test Bank Manager          09:00:02")
            << s.dump();
        EXPECT_FALSE(s.cursor().visible);
        const std::string side = " ║" + std::string(60, ' ') + "║ ";
        EXPECT_EQ(cells(5, 8, 64), std::string(64, ' '));
        EXPECT_EQ(cells(6, 8, 64), " ╔" + repeat("═", 60) + "╗ ");
        EXPECT_EQ(cells(7, 8, 64), side);
        EXPECT_EQ(cells(8, 8, 64),
                  " ║   Are you Sure you want to delete the Test Database        ║ ");
        EXPECT_EQ(cells(9, 8, 64), side);
        // The name in capitals, cut to 25 characters; column 39 keeps what was under the box.
        EXPECT_EQ(cells(10, 8, 64),
                  " ║   ORGANIC CHEMISTRY, SECOND?  Please answer <Y>es or <N>o  ║ ");
        EXPECT_EQ(cells(11, 8, 64), side);
        EXPECT_EQ(cells(12, 8, 64), " ╚" + repeat("═", 60) + "╝ ");
        EXPECT_EQ(cells(13, 8, 60), std::string(60, ' '));
        // The selection screen stays around the box.
        EXPECT_EQ(cells(5, 2, 5), "║ <A>");
        EXPECT_EQ(cells(13, 68, 11), "          ║");
    });
    runDelete();
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>{beep, beep}));
}

TEST_F(DeleteDatabaseTest, EscOnlySoundsTheToneAndNLeavesEverythingAsItWas) {
    writeSubjects(3);
    const auto before = directoryContents();
    backend_.key("B").key(keys::esc).key("x").key(keys::enter).key("n");
    runDelete();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>(5, beep)));
    EXPECT_EQ(directoryContents(), before);
}

TEST_F(DeleteDatabaseTest, SlotTwoOfFiveMovesTheLaterSubjectsAndTheirBanksUpOneSlot) {
    writeSubjects(5);
    backend_.key("B").key("y");
    runDelete();
    EXPECT_EQ(catalogueOnDisk(), catalogueText({{"Subject 1", 3},
                                                {"Subject 3", 5},
                                                {"Subject 4", 6},
                                                {"Subject 5", 7},
                                                {"NO DATA", 0},
                                                {"NO DATA", 0}}));
    EXPECT_EQ(fileBytes(bankPath(1)), bankBytes("bank 1", 3));
    EXPECT_EQ(fileBytes(bankPath(2)), bankBytes("bank 3", 5));
    EXPECT_EQ(fileBytes(bankPath(3)), bankBytes("bank 4", 6));
    EXPECT_EQ(fileBytes(bankPath(4)), bankBytes("bank 5", 7));
    EXPECT_FALSE(fs::exists(bankPath(5)));

    EXPECT_EQ(cells(8, 9, 62),
              "║    Stand by ........ Deleting: SUBJECT 2" + std::string(19, ' ') + "║");
    EXPECT_EQ(cells(10, 10, 59), " START ►" + repeat("█", 43) + "◄ FINISH");
}

TEST_F(DeleteDatabaseTest, AHandEditedTwentyFirstLineIsWrittenAsAFreeEntry) {
    writeSubjects(20);
    std::vector<std::pair<std::string, int>> lines;
    for (int slot = 1; slot <= 20; ++slot) lines.emplace_back(subjectOf(slot), countOf(slot));
    lines.emplace_back("Typed in by hand", 4);
    writeCatalogue(lines);
    backend_.key("A").key("y");
    runDelete();
    std::vector<std::pair<std::string, int>> expected(lines.begin() + 1, lines.begin() + 20);
    expected.emplace_back("NO DATA", 0);
    expected.emplace_back("NO DATA", 0);
    EXPECT_EQ(catalogueOnDisk(), catalogueText(expected));
    EXPECT_EQ(fileBytes(bankPath(19)), bankBytes(tagOf(20), countOf(20)));
    EXPECT_FALSE(fs::exists(bankPath(20)));
}

// Any deleted slot and any number of subjects: the others keep their order in slots 1 on,
// each with its own bank, then two free entries; the bar grows with each renamed bank.
struct DeleteCase {
    int subjects;
    int slot;
    int barCells;
};

class DeleteDatabaseTableTest : public DeleteDatabaseTest,
                                public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteDatabaseTableTest, OthersKeepTheirOrderAndTheirBanks) {
    const DeleteCase c = GetParam();
    writeSubjects(c.subjects);
    backend_.key(letterOf(c.slot)).key("Y");
    runDelete();
    std::vector<std::pair<std::string, int>> expected;
    for (int old = 1; old <= c.subjects; ++old) {
        if (old == c.slot) continue;
        const int slot = static_cast<int>(expected.size()) + 1;
        expected.emplace_back(subjectOf(old), countOf(old));
        EXPECT_EQ(fileBytes(bankPath(slot)), bankBytes(tagOf(old), countOf(old)))
            << "slot " << slot;
    }
    expected.emplace_back("NO DATA", 0);
    expected.emplace_back("NO DATA", 0);
    EXPECT_EQ(catalogueOnDisk(), catalogueText(expected));
    EXPECT_FALSE(fs::exists(bankPath(c.subjects)));
    EXPECT_EQ(cells(10, 18, 44), repeat("█", c.barCells) + std::string(43 - c.barCells, ' ') + "◄");
}

INSTANTIATE_TEST_SUITE_P(
    DeleteDatabase, DeleteDatabaseTableTest,
    ::testing::Values(DeleteCase{5, 2, 43},   // 4 steps: full at the first rename already
                      DeleteCase{3, 3, 2},    // the last subject: no bank is renamed
                      DeleteCase{1, 1, 2},    // the only subject: two free entries remain
                      DeleteCase{20, 1, 43},  // 21 entries written, TEST.020 renamed last
                      DeleteCase{20, 20, 2}, DeleteCase{20, 12, 43}),
    [](const auto& paramInfo) {
        return "Delete" + std::to_string(paramInfo.param.slot) + "Of" +
               std::to_string(paramInfo.param.subjects);
    });

TEST_F(DeleteDatabaseTest, OnlySubjectLeavesNoTestDatabaseToSelect) {
    writeSubjects(1);
    backend_.key("A").key("Y");
    runDelete();
    EXPECT_EQ(catalogueOnDisk(), catalogueText({{"NO DATA", 0}, {"NO DATA", 0}}));
    EXPECT_FALSE(fs::exists(bankPath(1)));
    backend_
        .check([](const Screen& s) {
            EXPECT_EQ(s.rowText(12).substr(19, 38), "There isn't any Test Data Bases in the");
        })
        .key("x");
    EXPECT_THROW(runDelete(), GoToMainMenu);
}

// A hand-edited catalogue can name subjects after a 0-question entry. They are not listed, but
// a deletion before them moves them up with their banks instead of dropping them.
TEST_F(DeleteDatabaseTest, SubjectsAfterAZeroQuestionEntryMoveUpWithTheirBanks) {
    writeCatalogue(
        {{"Subject 1", 3}, {"Emptied", 0}, {"Subject 3", 5}, {"Subject 4", 6}, {"NO DATA", 0}});
    writeBank(1, "bank 1", 3);
    // The emptied subject still has its old file; its records are not questions any more.
    writeBank(2, "old bank 2", 2);
    writeBank(3, "bank 3", 5);
    writeBank(4, "bank 4", 6);
    backend_.key("A").key("Y");
    runDelete();
    EXPECT_EQ(
        catalogueOnDisk(),
        catalogueText(
            {{"Emptied", 0}, {"Subject 3", 5}, {"Subject 4", 6}, {"NO DATA", 0}, {"NO DATA", 0}}));
    EXPECT_EQ(fileBytes(bankPath(1)), bankBytes("old bank 2", 2));
    EXPECT_EQ(fileBytes(bankPath(2)), bankBytes("bank 3", 5));
    EXPECT_EQ(fileBytes(bankPath(3)), bankBytes("bank 4", 6));
    EXPECT_FALSE(fs::exists(bankPath(4)));
}

TEST_F(DeleteDatabaseTest, AZeroQuestionEntryWithoutAFileHasNothingToMove) {
    writeCatalogue({{"Subject 1", 3}, {"Emptied", 0}, {"Subject 3", 5}});
    writeBank(1, "bank 1", 3);
    writeBank(3, "bank 3", 5);
    backend_.key("A").key("Y");
    runDelete();
    EXPECT_EQ(catalogueOnDisk(),
              catalogueText({{"Emptied", 0}, {"Subject 3", 5}, {"NO DATA", 0}, {"NO DATA", 0}}));
    EXPECT_FALSE(fs::exists(bankPath(1)));
    EXPECT_EQ(fileBytes(bankPath(2)), bankBytes("bank 3", 5));
    EXPECT_FALSE(fs::exists(bankPath(3)));
}

TEST_F(DeleteDatabaseTest, ASubjectWhoseFileIsAlreadyGoneIsStillDeleted) {
    writeSubjects(3);
    fs::remove(bankPath(2));
    backend_.key("B").key("Y");
    runDelete();
    EXPECT_EQ(catalogueOnDisk(),
              catalogueText({{"Subject 1", 3}, {"Subject 3", 5}, {"NO DATA", 0}, {"NO DATA", 0}}));
    EXPECT_EQ(fileBytes(bankPath(2)), bankBytes("bank 3", 5));
    EXPECT_FALSE(fs::exists(bankPath(3)));
}

// The catalogue written anew keeps the permissions the user gave it.
TEST_F(DeleteDatabaseTest, TheCatalogueKeepsItsPermissions) {
    writeSubjects(3);
    fs::permissions(driveC() / "SUBJECT.DAT", fs::perms::owner_read | fs::perms::owner_write);
    backend_.key("B").key("Y");
    runDelete();
    EXPECT_EQ(fs::status(driveC() / "SUBJECT.DAT").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fileBytes(bankPath(2)), bankBytes("bank 3", 5));
}

// A bank copied in under another spelling of its name moves down like the others.
TEST_F(DeleteDatabaseTest, ABankSpelledInSmallLettersMovesDownToo) {
    writeSubjects(4);
    fs::rename(bankPath(3), driveC() / "test.003");
    backend_.key("B").key("Y");
    runDelete();
    EXPECT_EQ(catalogueOnDisk(), catalogueText({{"Subject 1", 3},
                                                {"Subject 3", 5},
                                                {"Subject 4", 6},
                                                {"NO DATA", 0},
                                                {"NO DATA", 0}}));
    EXPECT_EQ(fileBytes(bankPath(2)), bankBytes("bank 3", 5));
    EXPECT_EQ(fileBytes(bankPath(3)), bankBytes("bank 4", 6));
    EXPECT_FALSE(fs::exists(driveC() / "test.003"));
}

// A deletion that would stop half-way is refused before anything changes: a later bank's file
// is missing, or a second spelling of a name would be in the way once the first is renamed.
TEST_F(DeleteDatabaseTest, MissingLaterBankChangesNothing) {
    writeSubjects(5);
    fs::remove(bankPath(4));
    const auto before = directoryContents();
    backend_.key("B").key("Y");
    EXPECT_EQ(codeOf([this] { runDelete(); }), errc::fileNotFound);
    EXPECT_EQ(directoryContents(), before);
}

TEST_F(DeleteDatabaseTest, NameInTheWayChangesNothing) {
    writeSubjects(5);
    writeFile(driveC() / "test.003", "a copy put here by hand");
    const auto before = directoryContents();
    backend_.key("B").key("Y");
    EXPECT_EQ(codeOf([this] { runDelete(); }), errc::fileAlreadyExists);
    EXPECT_EQ(directoryContents(), before);
}

}  // namespace
}  // namespace sk::test
