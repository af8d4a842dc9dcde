// The journal of a change of several files: a change failing at any file operation is
// finished by the next catalogue read; a journal that is damaged, cut short or hostile is set
// aside with the folder left as it was; a folder another program holds is left alone; and the
// leftovers of a killed program go, nothing else.

#include "store/change_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "files/directory_lock.h"
#include "files/errors.h"
#include "maintenance/bank_fixture.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

class StoreChangeJournal : public BankTest {
protected:
    fs::path journal() { return driveC() / journalFileName; }

    // Subject 2 of 3 deleted, as the delete flow does it, with its bank renamed away first.
    Change deletion() {
        readCatalogue(app().store());
        CatalogueState catalogue = app().catalogue;
        catalogue.subjectNames[1] = "Sub \"one\", first";
        catalogue.subjectNames[2] = catalogue.subjectNames[3];
        catalogue.questionCounts[2] = catalogue.questionCounts[3];
        catalogue.subjectNames[3] = freeSlotName;
        catalogue.questionCounts[3] = 0;
        Change change;
        change.steps.push_back(renameStep(testFileNameFor(2), oldBankName));
        change.steps.push_back(renameStep(testFileNameFor(3), testFileNameFor(2)));
        change.steps.push_back(catalogueStep(catalogue, 4));
        return change;
    }

    // The journal of `change` as the program writes it, no step run.
    void writeJournalOf(const Change& change) {
        runChange(app().store(), change, {}, 0);
        ASSERT_TRUE(fs::exists(journal()));
    }

    // The journal is refused: the next catalogue read sets it aside and says so, every other
    // file as it was; the read after that works.
    void expectSetAside(const std::string& why, bool regular = true) {
        if (!regular) {
            EXPECT_THROW(readCatalogue(app().store()), DeviceError) << why;
            app().closeAllFiles();
            EXPECT_FALSE(fs::exists(fs::symlink_status(journal()))) << why;
            EXPECT_TRUE(fs::exists(fs::symlink_status(driveC() / setAsideJournalName))) << why;
            EXPECT_NO_THROW(readCatalogue(app().store())) << why;
            fs::remove(driveC() / setAsideJournalName);
            return;
        }
        const std::string bytes = fileBytes(journal());
        auto before = directoryContents();
        std::erase_if(before, [](const auto& f) { return f.first == journalFileName; });
        try {
            readCatalogue(app().store());
            ADD_FAILURE() << why << ": the journal was carried through";
        } catch (const DeviceError& error) {
            EXPECT_EQ(error.code, errc::journalSetAside) << why;
        }
        app().closeAllFiles();
        EXPECT_FALSE(fs::exists(journal())) << why;
        EXPECT_EQ(fileBytes(driveC() / setAsideJournalName), bytes) << why;
        auto after = directoryContents();
        std::erase_if(after, [](const auto& f) { return f.first == setAsideJournalName; });
        EXPECT_EQ(after, before) << why;
        EXPECT_NO_THROW(readCatalogue(app().store())) << why;
        fs::remove(driveC() / setAsideJournalName);
    }
};

TEST_F(StoreChangeJournal, AChangeFailingAtAnyOperationIsFinishedByTheNextCatalogueRead) {
    writeSubjects(3);
    const auto initial = directoryContents();
    runChange(app().store(), deletion());
    const auto done = directoryContents();
    EXPECT_EQ(catalogueOnDisk(),
              catalogueText(
                  {{"Sub ''one'', first", 3}, {subjectOf(3), 5}, {"NO DATA", 0}, {"NO DATA", 0}}));
    EXPECT_EQ(fileBytes(bankPath(2)), bankBytes(tagOf(3), 5));
    int untouched = 0, finished = 0;
    for (int n = 1;; ++n) {
        for (const auto& entry : fs::directory_iterator(driveC())) fs::remove(entry.path());
        for (const auto& [name, bytes] : initial) writeFile(driveC() / name, bytes);
        const Change change = deletion();
        app().files.failOperation(n, errc::deviceIoError);
        bool failed = false;
        try {
            runChange(app().store(), change);
        } catch (const DeviceError&) {
            failed = true;
        }
        app().files.clearFaults();
        app().closeAllFiles();
        // What the next start does.
        if (failed) readCatalogue(app().store());
        app().closeAllFiles();
        removeLeftovers(app().store());
        // Failed before its journal was in place, the change never began.
        const auto found = directoryContents();
        EXPECT_TRUE(found == done || found == initial) << "failed at operation " << n;
        if (fs::exists(driveC() / newBankName) || found == initial)
            ++untouched;
        else
            ++finished;
        if (!failed || HasFailure()) break;
    }
    EXPECT_GT(finished, untouched);
}

// A change's catalogue takes its new name before its content is synced, which a power cut
// can leave as an empty file under the name; the journal, still in place, writes it again.
TEST_F(StoreChangeJournal, ACatalogueLeftEmptyByAPowerCutIsWrittenAgainFromTheJournal) {
    writeSubjects(3);
    const auto initial = directoryContents();
    runChange(app().store(), deletion());
    const auto done = directoryContents();
    for (const auto& entry : fs::directory_iterator(driveC())) fs::remove(entry.path());
    for (const auto& [name, bytes] : initial) writeFile(driveC() / name, bytes);
    runChange(app().store(), deletion(), {}, 2);  // the renames made, the catalogue step not yet
    app().closeAllFiles();
    writeFile(driveC() / "SUBJECT.DAT", "");

    readCatalogue(app().store());
    app().closeAllFiles();
    removeLeftovers(app().store());
    EXPECT_EQ(directoryContents(), done);
}

// At the bounds a journal is the program's own and carried through: a move that fills a bank
// to exactly the most questions it may hold, and a catalogue step with every entry the
// catalogue has, the last one written too.
TEST_F(StoreChangeJournal, AJournalAtTheBoundsIsCarriedThroughWhole) {
    writeSubjects(3);
    const long most = largestQuestionCount;
    // A bank one short of full (the records past the third blank, as a sparse file).
    const std::string firstThree = fileBytes(bankPath(1));
    fs::resize_file(bankPath(1), static_cast<std::uintmax_t>(most - 1) * questionRecord::length);
    readCatalogue(app().store());
    CatalogueState catalogue = app().catalogue;
    catalogue.questionCounts[1] = static_cast<int>(most);
    std::string expected;
    for (int slot = 1; slot <= catalogueEntries; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        if (slot > 1) {
            catalogue.subjectNames[index] = "Subject " + std::to_string(slot);
            catalogue.questionCounts[index] = slot;
        }
        expected += "\"" + catalogue.subjectNames[index] + "\"," +
                    std::to_string(catalogue.questionCounts[index]) + "\r\n";
    }
    Change change;
    change.steps.push_back(moveStep("TEST.001", most - 1, most - 1, 1));
    change.steps.push_back(replaceStep("TEST.001"));
    change.steps.push_back(catalogueStep(catalogue, catalogueEntries));
    writeJournalOf(change);
    app().closeAllFiles();

    EXPECT_NO_THROW(readCatalogue(app().store()));
    app().closeAllFiles();
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_FALSE(fs::exists(driveC() / setAsideJournalName));
    EXPECT_EQ(fs::file_size(bankPath(1)),
              static_cast<std::uintmax_t>(most) * questionRecord::length);
    EXPECT_EQ(fileBytes(bankPath(1)).substr(0, firstThree.size()), firstThree);
    EXPECT_EQ(catalogueOnDisk(), expected);
}

TEST_F(StoreChangeJournal, AJournalThatIsNotWholeOrNamesOtherFilesIsSetAside) {
    writeSubjects(3);
    fs::create_directories(root() / "OTHER");
    writeFile(root() / "OTHER" / "TEST.001", "another folder's bank");

    // Written whole, but asking for what no change of the program does.
    struct Hostile {
        const char* why;
        ChangeStep step;
    };
    readCatalogue(app().store());
    CatalogueState beyond = app().catalogue;
    beyond.questionCounts[1] = largestQuestionCount + 1;
    const Hostile hostile[] = {
        {"a move whose last record is below its first", moveStep("TEST.001", 3, 1, 1)},
        {"a move by ten million places", moveStep("TEST.001", 1, 1, 10000000)},
        {"a move past the count bound", moveStep("TEST.001", 1, 3709551615L, 1)},
        {"a move past the bank's records", moveStep("TEST.001", 1, 50, 1)},
        {"a rename into another folder", renameStep("TEST.003", "..\\OTHER\\TEST.001")},
        {"a rename of another folder's bank", renameStep("..\\OTHER\\TEST.001", "TEST.009")},
        {"a rename to a name not the folder's own", renameStep("TEST.003", "TES")},
        {"a replacement of the catalogue", replaceStep("SUBJECT.DAT")},
        {"a count past the bound", catalogueStep(beyond, 4)},
        {"a restore putting in place a file not the program's", putStep("notes.txt")},
        {"a restore removing another folder's bank", removeStep("..\\OTHER\\TEST.001")},
        {"a restore removing a bank by a path", removeStep("../OTHER/TEST.001")},
        {"a restore putting the journal itself in place", putStep("CHANGE.JNL")},
    };
    for (const Hostile& h : hostile) {
        Change change;
        change.steps.push_back(h.step);
        change.steps.push_back(replaceStep("TEST.001"));
        writeJournalOf(change);
        expectSetAside(h.why);
    }
    EXPECT_EQ(fileBytes(root() / "OTHER" / "TEST.001"), "another folder's bank");

    // A whole journal of the program's own, then cut short or changed.
    writeJournalOf(deletion());
    const std::string whole = fileBytes(journal());
    const std::size_t quote = whole.find("TEST.003") + 4;
    const std::size_t afterRename = whole.find("\r\n", quote) + 2;
    const std::size_t mark = whole.find('-');
    struct Damaged {
        const char* why;
        std::string bytes;
    };
    std::string changedByte = whole;
    changedByte[quote] = '4';
    std::string badMark = whole;
    badMark[mark] = '*';
    const Damaged damaged[] = {
        {"empty", ""},
        {"cut inside a quote", whole.substr(0, quote)},
        {"cut after a step line", whole.substr(0, afterRename)},
        {"cut inside its end line", whole.substr(0, whole.size() - 5)},
        {"a byte changed", changedByte},
        {"a mark that is no mark", badMark},
        {"longer than any journal", whole + std::string(70000, ' ')},
    };
    for (const Damaged& d : damaged) {
        writeFile(journal(), d.bytes);
        expectSetAside(d.why);
    }

    // No regular file.
    ASSERT_EQ(::mkfifo(journal().c_str(), 0600), 0);
    expectSetAside("a named pipe", false);
    fs::create_symlink(root() / "OTHER" / "TEST.001", journal());
    expectSetAside("a symbolic link", false);
    EXPECT_EQ(fileBytes(root() / "OTHER" / "TEST.001"), "another folder's bank");
}

// Each journal set aside keeps a name of its own: a later one never takes the place of (or
// is stopped by) one set aside before, file or folder.
TEST_F(StoreChangeJournal, ALaterJournalSetAsideGetsANameOfItsOwn) {
    writeSubjects(3);
    fs::create_directory(driveC() / "CHANGE.DEL-2-C");  // set aside as a folder
    EXPECT_THROW(readCatalogue(app().store()), DeviceError);
    app().closeAllFiles();
    ASSERT_TRUE(fs::is_directory(driveC() / setAsideJournalName));
    const auto before = directoryContents();
    for (const char* bytes : {"first", "second"}) {
        writeFile(journal(), bytes);
        try {
            readCatalogue(app().store());
            ADD_FAILURE() << bytes << ": carried through";
        } catch (const DeviceError& error) {
            EXPECT_EQ(error.code, errc::journalSetAside) << bytes;
        }
        app().closeAllFiles();
        EXPECT_FALSE(fs::exists(journal())) << bytes;
    }
    EXPECT_TRUE(fs::is_directory(driveC() / setAsideJournalName));
    EXPECT_EQ(fileBytes(driveC() / "CHANGE.BAD-2"), "first");
    EXPECT_EQ(fileBytes(driveC() / "CHANGE.BAD-3"), "second");
    EXPECT_EQ(app().storeNotes.journalSetAsideAs, "CHANGE.BAD-3");
    EXPECT_NO_THROW(readCatalogue(app().store()));
    auto after = directoryContents();
    std::erase_if(after, [](const auto& f) { return f.first.starts_with("CHANGE.BAD-"); });
    EXPECT_EQ(after, before);
}

// A subject deletion's file holds the catalogue it leaves and, in its name, its plan: one cut
// short is carried through; one the program would not have written is set aside, the folder
// left as it was.
TEST_F(StoreChangeJournal, ADeletionFileIsCarriedThroughOrSetAside) {
    writeSubjects(3);
    const auto initial = directoryContents();
    const auto deleteSubject2 = [&] {
        readCatalogue(app().store());
        app().catalogue.subjectNames[2] = app().catalogue.subjectNames[3];
        app().catalogue.questionCounts[2] = app().catalogue.questionCounts[3];
        app().catalogue.subjectNames[3] = freeSlotName;
        app().catalogue.questionCounts[3] = 0;
    };
    const SubjectDeletion plan{2, 1u << 2 | 1u << 3};
    EXPECT_EQ(deletionFileName(plan), "CHANGE.DEL-2-C");
    deleteSubject2();
    runSubjectDeletion(app().store(), plan, 4, true);
    const auto done = directoryContents();
    EXPECT_EQ(fileBytes(bankPath(2)), bankBytes(tagOf(3), 5));

    // Cut short in either round of renames: the next read carries the deletion through. In
    // the second, bank 3 is under neither of its first two names, which tells the rounds apart.
    const auto cutShort = [&](const std::function<void()>& renamesMade) {
        for (const auto& entry : fs::directory_iterator(driveC())) fs::remove(entry.path());
        for (const auto& [name, bytes] : initial) writeFile(driveC() / name, bytes);
        deleteSubject2();
        writeCatalogueAs(app().store(), deletionFileName(plan), 4, TextFile::Durability::whole);
        renamesMade();
        readCatalogue(app().store());
        app().closeAllFiles();
        EXPECT_EQ(directoryContents(), done);
        EXPECT_EQ(app().catalogue.subjectNames[2], subjectOf(3));
    };
    cutShort([&] { fs::rename(bankPath(3), driveC() / stagedBankName(3)); });
    cutShort([&] {
        fs::rename(bankPath(2), driveC() / stagedBankName(2));
        fs::rename(bankPath(3), driveC() / stagedBankName(3));
    });
    cutShort([&] {
        fs::rename(bankPath(2), driveC() / stagedBankName(2));
        fs::rename(bankPath(3), bankPath(2));
    });

    // Staged banks without their plan (lost to a power cut): each goes back under its name.
    for (const auto& entry : fs::directory_iterator(driveC())) fs::remove(entry.path());
    for (const auto& [name, bytes] : initial) writeFile(driveC() / name, bytes);
    fs::rename(bankPath(2), driveC() / stagedBankName(2));
    readCatalogue(app().store());
    app().closeAllFiles();
    EXPECT_EQ(directoryContents(), initial);
    cutShort([] {});

    struct Hostile {
        const char* why;
        std::string name;
        std::string bytes;
    };
    const std::string catalogue = fileBytes(driveC() / "SUBJECT.DAT");
    const Hostile hostile[] = {
        {"slot 0", "CHANGE.DEL-0-1", catalogue},
        {"slot 21", "CHANGE.DEL-21-200000", catalogue},
        {"a slot spelled with a leading zero", "CHANGE.DEL-02-C", catalogue},
        {"a file below the deleted slot", "CHANGE.DEL-2-E", catalogue},
        {"a file past slot 20", "CHANGE.DEL-2-200004", catalogue},
        {"hexadecimal in small letters", "CHANGE.DEL-4-1c", catalogue},
        {"no plan at all", "CHANGE.DEL-", catalogue},
        {"a catalogue with a line that is no entry", "CHANGE.DEL-2-C", catalogue + "junk\r\n"},
        {"a count past the bound", "CHANGE.DEL-2-C", "\"A\",100001\r\n"},
        {"more lines than a catalogue", "CHANGE.DEL-2-C",
         [] {
             std::string lines;
             for (int k = 0; k < 22; ++k) lines += "\"A\",1\r\n";
             return lines;
         }()},
        {"no entry for the deleted slot", "CHANGE.DEL-2-C", "\"Subject 1\",3\r\n"},
        {"only blank lines", "CHANGE.DEL-2-C", std::string(66, '\n')},
    };
    for (const Hostile& h : hostile) {
        writeFile(driveC() / h.name, h.bytes);
        const auto before = directoryContents();
        try {
            readCatalogue(app().store());
            ADD_FAILURE() << h.why << ": carried through";
        } catch (const DeviceError& error) {
            EXPECT_EQ(error.code, errc::journalSetAside) << h.why;
        }
        app().closeAllFiles();
        auto after = directoryContents();
        std::erase_if(after, [](const auto& f) { return f.first == setAsideJournalName; });
        auto expected = before;
        std::erase_if(expected, [&](const auto& f) { return f.first == h.name; });
        EXPECT_EQ(after, expected) << h.why;
        EXPECT_EQ(fileBytes(driveC() / setAsideJournalName), h.bytes) << h.why;
        EXPECT_NO_THROW(readCatalogue(app().store())) << h.why;
        fs::remove(driveC() / setAsideJournalName);
    }
    // A folder of such a name is no deletion of the program's either.
    fs::create_directory(driveC() / "CHANGE.DEL-2-C");
    EXPECT_THROW(readCatalogue(app().store()), DeviceError);
    app().closeAllFiles();
    EXPECT_TRUE(fs::is_directory(driveC() / setAsideJournalName));
    fs::remove_all(driveC() / setAsideJournalName);
    EXPECT_NO_THROW(readCatalogue(app().store()));
    // Two at once: the program never leaves more than one.
    writeFile(driveC() / "CHANGE.DEL-2-C", catalogue);
    writeFile(driveC() / "CHANGE.DEL-3-8", catalogue);
    EXPECT_THROW(readCatalogue(app().store()), DeviceError);
    app().closeAllFiles();
    EXPECT_FALSE(fs::exists(driveC() / "CHANGE.DEL-2-C"));
    EXPECT_FALSE(fs::exists(driveC() / "CHANGE.DEL-3-8"));
    EXPECT_EQ(fileBytes(bankPath(2)), bankBytes(tagOf(3), 5));
}

TEST_F(StoreChangeJournal, AChangeIsLeftAloneWhileAnotherProgramHoldsTheFolder) {
    writeSubjects(3);
    writeJournalOf(deletion());
    const auto held = directoryContents();
    {
        DirectoryLock other;
        ASSERT_TRUE(other.tryHold(driveC(), true));
        readCatalogue(app().store());
        app().closeAllFiles();
        EXPECT_EQ(directoryContents(), held);
        // As it stands: the catalogue before the change.
        EXPECT_EQ(app().catalogue.subjectNames[2], subjectOf(2));
    }
    readCatalogue(app().store());
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_EQ(app().catalogue.subjectNames[2], subjectOf(3));
}

TEST_F(StoreChangeJournal, LeftoversOfAKilledProgramGoAndNothingElse) {
    writeSubjects(2);
    const auto kept = directoryContents();
    const char* own[] = {"TEMPA",
                         newBankName,
                         oldBankName,
                         ".SUBJECT.DAT.new-4242-0",
                         ".SCORE.CNT.new-17-3",
                         ".TEST.001.restoring",
                         ".SUBJECT.DAT.restoring"};
    const char* others[] = {"NOTES.TXT",
                            ".SUBJECT.DAT.new-x",
                            ".profile",
                            "TEST.NEW",
                            ".SUBJECT.DAT.new-12",
                            ".NOTES.TXT.restoring",
                            "SUBJECT.DAT.restoring"};
    for (const char* name : own) writeFile(driveC() / name, "left");
    for (const char* name : others) writeFile(driveC() / name, "user's");
    removeLeftovers(app().store());
    auto after = directoryContents();
    for (const char* name : others) {
        EXPECT_TRUE(fs::exists(driveC() / name)) << name;
        std::erase_if(after, [name](const auto& f) { return f.first == name; });
    }
    EXPECT_EQ(after, kept);

    // A journal that still needs the new bank keeps it.
    writeFile(driveC() / newBankName, "needed");
    writeFile(journal(), "a journal");
    removeLeftovers(app().store());
    EXPECT_TRUE(fs::exists(driveC() / newBankName));
}

}  // namespace
}  // namespace sk::test
