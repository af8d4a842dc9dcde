// The journal of a change of several files: what it holds while a change is under way, a
// change left by a failed step and finished by the next catalogue read in the same run, names
// with quotes and commas carried through it, and a journal that cannot be read.

#include "store/change_journal.h"

#include <gtest/gtest.h>

#include "console/errors.h"
#include "maintenance/bank_fixture.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

class StoreChangeJournal : public BankTest {
protected:
    fs::path journal() { return driveC() / journalFileName; }
};

TEST_F(StoreChangeJournal, AFailedStepLeavesTheJournalAndTheNextCatalogueReadFinishesIt) {
    writeSubjects(3);
    readCatalogue(app());
    app().catalogue.subjectNames[1] = "Sub \"one\", first";
    Change change;
    change.steps.push_back(catalogueStep(app().catalogue, 4));
    change.steps.push_back(removeStep(testFileNameFor(3)));
    change.steps.push_back(renameStep(testFileNameFor(2), testFileNameFor(3)));
    // The journal is written (open, four lines, close), the catalogue (open, four lines,
    // close), the progress line (open, write, sync, close); then the removal fails.
    app().files.failOperation(17, errc::deviceIoError);
    EXPECT_THROW(runChange(app(), change), DeviceError);
    app().closeAllFiles();
    ASSERT_TRUE(fs::exists(journal()));
    // The step under way is the removal.
    EXPECT_EQ(fileBytes(journal()).substr(0, 19), "\"NEXT\",\"0000000001\"");
    EXPECT_TRUE(fs::exists(bankPath(3)));

    readCatalogue(app());
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_EQ(app().catalogue.subjectNames[1], "Sub \"one\", first");
    EXPECT_EQ(
        catalogueOnDisk(),
        catalogueText(
            {{"Sub ''one'', first", 3}, {subjectOf(2), 4}, {subjectOf(3), 5}, {"NO DATA", 0}}));
    EXPECT_FALSE(fs::exists(bankPath(2)));
    EXPECT_EQ(fileBytes(bankPath(3)), bankBytes(tagOf(2), 4));
}

TEST_F(StoreChangeJournal, AJournalThatCannotBeReadIsDroppedAndChangesNothing) {
    writeSubjects(2);
    const auto before = directoryContents();
    for (const std::string text : {"", "\"NEXT\",\"x\"\r\n",
                                   "\"NEXT\",\"0000000000\",\"0000000000\",\"0000000000\","
                                   "\"----------------\"\r\n\"SHRED\",\"TEST.001\"\r\n"}) {
        writeFile(journal(), text);
        readCatalogue(app());
        EXPECT_FALSE(fs::exists(journal())) << text;
        EXPECT_EQ(directoryContents(), before) << text;
    }
}

}  // namespace
}  // namespace sk::test
