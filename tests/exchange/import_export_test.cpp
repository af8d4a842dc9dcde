// The import and export subcommands over a data directory: the catalogue and bank bytes they
// leave, nothing written when anything is refused, a full catalogue and a full disk, the lock
// of a running program, and the round trip of a bank through export and import.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "exchange/bank_question.h"
#include "exchange/exchange_formats.h"
#include "exchange/subcommands.h"
#include "files/directory_lock.h"
#include "flows/editing_flow_fixture.h"
#include "shell/main_menu.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

// The path hangs on the source directory the build passes in, so the tests find the file whatever
// folder they run from. Tests below depend on its contents: nine questions that can be imported, a
// file name that becomes the subject "cell_biology", and the exact lines of its skipped questions.
// Adding or removing a line in it moves those numbers.
const std::string fixture =
    std::string(SCHOLARKEEP_SOURCE_DIR) + "/tests/exchange/fixtures/cell_biology.gift";
// A learning platform's questions of one category, with words that fill a line to its last
// column and blanks where the lines break.
const std::string categoryFixture =
    std::string(SCHOLARKEEP_SOURCE_DIR) + "/tests/exchange/fixtures/questions_in_category.gift";

// A record as the importer lays it out: the lines, the answer, the reference text.
std::string recordOf(const std::vector<std::string>& lines, char answer,
                     const std::string& reference, bool keepOrder = false) {
    WorkingQuestion q;
    // Fields count from 1 and the vector from 0, so field 3 takes lines[2]. Fields without a line
    // are set to an empty text, which makes records built from short lists comparable byte for
    // byte; a twelfth line would be dropped without notice.
    for (int n = 1; n <= 11; ++n) {
        const auto i = static_cast<std::size_t>(n);
        q[i] = i <= lines.size() ? lines[i - 1] : "";
    }
    q[12] = std::string(1, answer);
    // Reference and keep-order mark share field 13, so a wrong mark shows up in these comparisons
    // as a difference in the reference bytes.
    q[13] = makeReferenceField(reference, keepOrder);
    return packQuestion(q);
}

// The interactive program started on the settings' data directory and waiting at its main
// menu; it ends when the object goes.
struct RunningProgram {
    // Members are initialised in the order they are declared below, whatever the order of this
    // list. The backend gets no keys, so runProgram comes to its first wait for input and leaves
    // through ScriptEnded.
    explicit RunningProgram(const Settings& settings)
        : directory(settings.drives, settings.dataHome),
          files(directory),
          printer(settings.printer),
          console(backend),
          app(console, files, printer, settings) {
        // The exception has to end here. If it left the constructor, the members already built
        // would be destroyed, the app and its lock among them, and there would be no running
        // program to test against.
        try {
            runProgram(app);
        } catch (const ScriptEnded&) {
        }
    }
    // The order of these members matters: files is built from directory, console from backend, and
    // app from console, files and printer. Moving app up would hand it members that are not yet
    // constructed. Destruction runs the other way, so app goes first.
    DataDirectory directory;
    FileRegistry files;
    Printer printer;
    ScriptedBackend backend;
    Console console;
    App app;
};

// Adds import and export calls to the editing fixture. The helpers share one pair of output
// streams, and a bank written by one call is what the next call finds, so the order of calls
// inside a test decides which slot a new subject gets.
class ExchangeTest : public EditingFlowTest {
protected:
    App& dataApp() {
        App& a = app();
        a.shell.dataPath = "C:\\";
        return a;
    }
    // Writes beside the data folder, not in it, so the input cannot be taken for one of the
    // program's own files. The name counts: without a subject in the request, mixed.gift becomes
    // the subject "mixed".
    std::string file(const std::string& name, const std::string& text) {
        const fs::path path = root() / name;
        writeFile(path, text);
        return path.string();
    }
    // Empties both streams first, so a check after the call sees the messages of this import
    // alone. The request is passed by value, and a test can change one field of its own copy and
    // import again.
    int import(ImportRequest request) {
        out_.str("");
        err_.str("");
        return importBank(dataApp(), request, out_, err_);
    }
    // The request names no output file, so the text arrives in out_. A failed status is recorded
    // without stopping, and err_ keeps the warnings of a successful export for the caller to
    // check.
    std::string exportText(char letter, ExchangeFormat format) {
        out_.str("");
        err_.str("");
        ExportRequest request;
        request.letter = letter;
        request.format = format;
        EXPECT_EQ(exportBank(dataApp(), request, out_, err_), exitStatus::ok) << err_.str();
        return out_.str();
    }
    // Exports subject letter and imports the text again as a new subject.
    void roundTrip(char letter, ExchangeFormat format, const char* extension) {
        // The file is written anew at each call, so two trips with one extension do not mix. As no
        // subject is named, the copy is called "again" and takes the next free slot: with one
        // subject present, the first trip fills bank 2 and the second bank 3.
        const std::string text = exportText(letter, format);
        ImportRequest request;
        request.file = file(std::string("again.") + extension, text);
        EXPECT_EQ(import(request), exitStatus::ok) << err_.str() << "\n" << text;
    }

    // Tests that call exportBank directly have to empty these themselves; only import() and
    // exportText() do it for them.
    std::ostringstream out_, err_;
};

TEST_F(ExchangeTest, NewSubjectTakesTheFirstFreeSlotWithItsRecordsAndCount) {
    writeCatalogue({{"Physics", 2}, {"NO DATA", 0}, {"NO DATA", 0}});
    writeBank(1, {"p1", "p2"});
    ImportRequest request;
    // The file name is longer than a subject name may be: the first 25 characters stay, which end
    // in the blank after "for". In the text, the title "Ch. 1" becomes the reference and the
    // comment "keep order" sets the mark of the question after it.
    request.file = file("Algebra and geometry for the upper school.gift",
                        "::Ch. 1::What is 2 + 3?{~4 =5 ~6}\n\n"
                        "// keep order\nPick the even one.{~1 =2 ~3}\n");
    ASSERT_EQ(import(request), exitStatus::ok) << err_.str();

    EXPECT_EQ(out_.str(),
              "Imported 2 questions into subject B \"Algebra and geometry for \" (new), 2 in "
              "all.\n");
    EXPECT_EQ(catalogue(), catalogueText({{"Physics", 2}, {"Algebra and geometry for ", 2}}));
    // The right answer is the second alternative both times, hence B. The importer adds the empty
    // line after the stem and the letters itself, and a question without a title gets the
    // reference "None Listed.".
    EXPECT_EQ(bank(2), recordOf({"What is 2 + 3?", "", "A. 4", "B. 5", "C. 6"}, 'B', "Ch. 1") +
                           recordOf({"Pick the even one.", "", "A. 1", "B. 2", "C. 3"}, 'B',
                                    "None Listed.", true));
    // The new subject has its own bank file, so the bank of Physics must not have changed by a
    // byte.
    EXPECT_EQ(bank(1), bankOf({"p1", "p2"}));
}

TEST_F(ExchangeTest, IntoAppendsAfterTheLastQuestionAndCountsThem) {
    writeCatalogue({{"Physics", 2}, {"Chemistry", 1}, {"NO DATA", 0}});
    // The bank holds three records but the catalogue counts two. The count decides where a subject
    // ends, so the new question has to replace "left over" and become the third record, not the
    // fourth.
    writeBank(1, {"p1", "p2", "left over"});
    writeBank(2, {"c1"});
    ImportRequest request;
    request.file = file("more.aiken", "Q3?\nA. x\nB. y\nANSWER: A\n");
    // A small letter is accepted; the refusal further down shows that the message gives the letter
    // as a capital.
    request.into = 'a';
    ASSERT_EQ(import(request), exitStatus::ok) << err_.str();
    EXPECT_EQ(catalogue(), catalogueText({{"Physics", 3}, {"Chemistry", 1}}));
    EXPECT_EQ(bank(1),
              bankOf({"p1", "p2"}) + recordOf({"Q3?", "", "A. x", "B. y"}, 'A', "None Listed."));

    // Slot C exists in the catalogue but is marked NO DATA, which counts as no subject. An append
    // needs a subject in use and does not start one in a free slot.
    request.into = 'c';
    EXPECT_EQ(import(request), exitStatus::refused);
    EXPECT_EQ(err_.str(), "scholarkeep: there is no subject C in C:\\; nothing imported\n");
}

TEST_F(ExchangeTest, ADirectoryWithoutACatalogueGetsAFreshOne) {
    ImportRequest request;
    request.file = fixture;
    // Blanks around a given name are dropped before it is stored. The name replaces the one that
    // would come from the file.
    request.subject = "  Cell biology  ";
    ASSERT_EQ(import(request), exitStatus::ok) << err_.str();
    EXPECT_EQ(catalogue(), catalogueText({{"Cell biology", 9}}));
    // Records have one fixed length, so the size of the bank proves the count: nine questions,
    // nine lengths, with no header and no remainder.
    EXPECT_EQ(fs::file_size(driveC() / "TEST.001"), 9u * questionRecord::length);
}

TEST_F(ExchangeTest, TheFixtureReportsItsSkippedKindsAndTheCutReference) {
    ImportRequest request;
    request.file = fixture;
    // Skipped kinds and a shortened reference are reported but do not refuse the import, so the
    // status is still ok.
    ASSERT_EQ(import(request), exitStatus::ok);
    const std::string f = fixture + ":";
    // Reports name file and line and come in the order of the file. The kept reference, "Ch. 2 p.
    // 38, figure", is exactly 19 characters long.
    EXPECT_EQ(err_.str(),
              f + "28: warning: reference cut to 19 characters: \"Ch. 2 p. 38, figure\"\n" + f +
                  "37: skipped: a short-answer question has no multiple-choice form here\n" + f +
                  "39: skipped: a matching question has no multiple-choice form here\n" + f +
                  "45: skipped: a numerical question has no multiple-choice form here\n" + f +
                  "65: skipped: an essay question has no multiple-choice form here\n");
    EXPECT_EQ(catalogue(), catalogueText({{"cell_biology", 9}}));
}

TEST_F(ExchangeTest, ARefusedQuestionStopsTheWholeImportUnlessSkipBadIsGiven) {
    writeCatalogue({{"Physics", 1}, {"NO DATA", 0}});
    writeBank(1, {"p1"});
    const std::string before = catalogue();
    ImportRequest request;
    request.file = file("mixed.gift", "Good?{=a ~b}\n\nBad?{~a ~b}\n\nAlso good?{=c ~d}\n");
    EXPECT_EQ(import(request), exitStatus::refused);
    EXPECT_EQ(err_.str(), request.file +
                              ":3: refused: no right answer: no answer starts with =\n"
                              "scholarkeep: 1 question refused; nothing imported (--skip-bad "
                              "imports the others)\n");
    EXPECT_EQ(catalogue(), before);
    EXPECT_FALSE(fs::exists(driveC() / "TEST.002"));

    // With skipBad the refused question is still named by its line, but the closing line about
    // nothing imported is gone. The two others become neighbours in the bank, with no gap where
    // the bad one stood.
    request.skipBad = true;
    ASSERT_EQ(import(request), exitStatus::ok);
    EXPECT_EQ(err_.str(), request.file + ":3: refused: no right answer: no answer starts with =\n");
    EXPECT_EQ(catalogue(), catalogueText({{"Physics", 1}, {"mixed", 2}}));
    EXPECT_EQ(bank(2), recordOf({"Good?", "", "A. a", "B. b"}, 'A', "None Listed.") +
                           recordOf({"Also good?", "", "A. c", "B. d"}, 'A', "None Listed."));
}

TEST_F(ExchangeTest, ADryRunChecksEverythingAndWritesNothing) {
    writeCatalogue({{"Physics", 1}, {"NO DATA", 0}});
    const std::string before = catalogue();
    ImportRequest request;
    request.file = fixture;
    request.dryRun = true;
    ASSERT_EQ(import(request), exitStatus::ok);
    EXPECT_EQ(out_.str(),
              "Dry run: 9 questions would go into subject B \"cell_biology\" (new), 9 in all; "
              "nothing written.\n");
    EXPECT_EQ(catalogue(), before);
    EXPECT_FALSE(fs::exists(driveC() / "TEST.002"));

    // Without a catalogue the dry run has to work out the fresh one it would make, which puts the
    // subject in slot A. The folder must stay empty: no catalogue, no bank and no helper file may
    // be left behind.
    fs::remove(driveC() / "SUBJECT.DAT");
    ASSERT_EQ(import(request), exitStatus::ok) << err_.str();
    EXPECT_EQ(out_.str(),
              "Dry run: 9 questions would go into subject A \"cell_biology\" (new), 9 in all; "
              "nothing written.\n");
    EXPECT_TRUE(fs::is_empty(driveC()));
}

TEST_F(ExchangeTest, AFullCatalogueIsAClearErrorWithNothingChanged) {
    std::vector<std::pair<std::string, int>> full;
    // Twenty names fill the catalogue. The NO DATA entry after them is the twenty-first, and the
    // import must not take it for a free slot.
    for (int n = 1; n <= 20; ++n) full.push_back({"Subject " + std::to_string(n), 1});
    full.push_back({"NO DATA", 0});
    writeCatalogue(full);
    const std::string before = catalogue();
    ImportRequest request;
    request.file = fixture;
    EXPECT_EQ(import(request), exitStatus::refused);
    // Takes the text from the last "scholarkeep:" on, so reports about the fixture's skipped
    // questions cannot disturb the comparison. If no such line was written, rfind gives npos and
    // substr throws, which fails the test too.
    EXPECT_EQ(err_.str().substr(err_.str().rfind("scholarkeep:")),
              "scholarkeep: the catalogue of C:\\ is full (20 subjects); nothing imported\n");
    EXPECT_EQ(catalogue(), before);
    EXPECT_FALSE(fs::exists(driveC() / "TEST.021"));
}

TEST_F(ExchangeTest, AFullDiskLeavesTheCatalogueAndTheBanksAsTheyWere) {
    writeCatalogue({{"Physics", 2}, {"NO DATA", 0}});
    writeBank(1, {"p1", "p2"});
    // A bank left in the free slot by an earlier subject: reused, and cut back on failure.
    writeBank(2, {"old"});
    const std::string before = catalogue();
    ImportRequest request;
    request.file = fixture;
    // Fail one operation after another further into the import, until it goes through.
    bool whole = false;
    // The nth file operation fails in round n, so each step of the import gets its turn. Every
    // round starts from what the failed one left, which is why the checks below compare the whole
    // state. The limit of 100 ends the loop if the import never succeeds.
    for (int nth = 1; nth <= 100 && !whole; ++nth) {
        SCOPED_TRACE(nth);
        dataApp().files.failOperation(nth, errc::diskFull);
        const int status = import(request);
        // Faults are taken away before anything is checked; one that has not struck yet would
        // otherwise hit a later operation.
        dataApp().files.clearFaults();
        if (status == exitStatus::ok) {
            // The fault fell after the last operation: then the import is whole.
            EXPECT_EQ(catalogue(), catalogueText({{"Physics", 2}, {"cell_biology", 9}}));
            whole = true;
            break;
        }
        EXPECT_EQ(status, exitStatus::refused);
        // The reason must be named at whatever step the disk ran full, so that no step fails with
        // a vague message.
        EXPECT_NE(err_.str().find("the disk is full"), std::string::npos) << err_.str();
        EXPECT_EQ(catalogue(), before);
        // The free slot's old bank is not in the catalogue, yet it has to come back as it was: a
        // failed import may neither delete it nor leave new records in it.
        EXPECT_EQ(bank(2), bankOf({"old"}));
        EXPECT_EQ(bank(1), bankOf({"p1", "p2"}));
    }
    // Fails when all 100 rounds were refused, since the checks in the loop would then have passed
    // without one complete import.
    EXPECT_TRUE(whole);
    // The same for an append. Here the records go behind questions still in use, so after the
    // failure the bank must end after p2 again.
    request.into = 'A';
    dataApp().files.failOperation(12, errc::diskFull);
    EXPECT_EQ(import(request), exitStatus::refused);
    EXPECT_EQ(bank(1), bankOf({"p1", "p2"}));
}

TEST_F(ExchangeTest, AFullRealDiskLeavesTheCatalogueAsItWasAndNoBank) {
    // Two pages: the catalogue and its replacement fit, the nine records do not.
    if (::mount("tmpfs", driveC().c_str(), "tmpfs", 0, "size=8k") != 0) {
        // Mounting needs rights that an ordinary test run lacks, so the test is skipped there and
        // not failed.
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    // Written after the mount, so it lands on the small disk; anything put there earlier would be
    // hidden under it. The catalogue takes one of the two 4096-byte pages. Nine records of eleven
    // 65-column lines need 6435 bytes and more, which the other page cannot hold.
    writeCatalogue({{"Physics", 1}, {"NO DATA", 0}});
    const std::string before = catalogue();
    ImportRequest request;
    request.file = fixture;
    EXPECT_EQ(import(request), exitStatus::refused);
    EXPECT_EQ(err_.str().substr(err_.str().rfind("scholarkeep:")),
              "scholarkeep: C:\\TEST.002: the disk is full; nothing imported\n");
    EXPECT_EQ(catalogue(), before);
    EXPECT_FALSE(fs::exists(driveC() / "TEST.002"));
    // A file still open on the mount would make umount fail as busy. The checks above are EXPECT
    // and not ASSERT, so a failed one still gets here and the mount does not stay behind.
    app().closeAllFiles();
    EXPECT_EQ(::umount(driveC().c_str()), 0);
}

TEST_F(ExchangeTest, ARunningProgramsLockRefusesTheImportUntilItQuits) {
    writeCatalogue({{"Physics", 1}, {"NO DATA", 0}});
    {
        // The inner braces set the life of the program: at the closing one it is destroyed and its
        // lock goes, and the same import must then succeed.
        const RunningProgram program(settings_);
        // Without this check a program that failed to take the lock would make the refusal below
        // look like a fault of the import.
        ASSERT_TRUE(program.app.dataLock.held());
        ImportRequest request;
        request.file = fixture;
        EXPECT_EQ(import(request), exitStatus::refused);
        EXPECT_EQ(err_.str().substr(err_.str().rfind("scholarkeep:")),
                  "scholarkeep: C:\\ is in use by a running Scholarkeep PLUS; quit it there "
                  "first. Nothing imported.\n");
        EXPECT_EQ(catalogue(), catalogueText({{"Physics", 1}, {"NO DATA", 0}}));
    }
    ImportRequest request;
    request.file = fixture;
    EXPECT_EQ(import(request), exitStatus::ok) << err_.str();
}

// The loser of two writers is told what holds the folder.
TEST_F(ExchangeTest, AnImportRefusedByTheLockNamesWhatHoldsTheFolder) {
    writeCatalogue({{"Physics", 1}, {"NO DATA", 0}});
    using Holder = DirectoryLock::Holder;
    // The backup holds the folder without exclusion, as it only copies, and the import is refused
    // all the same, because it would change files during the copy. The other holders exclude
    // everyone.
    const struct {
        Holder holder;
        bool exclusive;
        const char* told;
    } cases[] = {
        {Holder::import, true,
         "is in use by a scholarkeep import, which is adding questions there; try again when it "
         "is done"},
        {Holder::restore, true,
         "is in use by a scholarkeep restore, which is putting a backup back there; try again "
         "when it is done"},
        {Holder::backup, false,
         "is in use by a scholarkeep backup, which is copying it; try again when it is done"},
        {Holder::command, true,
         "is in use by another scholarkeep command, which is finishing a change there; try "
         "again when it is done"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so each lock is gone before the next case asks for its own.
        // Both sides live in one process here, so the lock must also keep out a second holder in
        // the same process.
        DirectoryLock other;
        ASSERT_TRUE(other.tryHold(driveC(), c.exclusive, c.holder));
        err_.str("");
        ImportRequest request;
        request.file = fixture;
        EXPECT_EQ(import(request), exitStatus::refused) << c.told;
        // The whole error text is compared. The fixture's warnings are not in it, so the refusal
        // comes before any report on the file's questions.
        EXPECT_EQ(err_.str(), std::string("scholarkeep: C:\\ ") + c.told + ". Nothing imported.\n");
    }
    EXPECT_EQ(catalogue(), catalogueText({{"Physics", 1}, {"NO DATA", 0}}));
}

TEST_F(ExchangeTest, GiftAndCsvGiveBackTheImportersRecordsByteForByte) {
    ImportRequest request;
    request.file = fixture;
    ASSERT_EQ(import(request), exitStatus::ok);
    // A record in the editor's layout with breaks the word wrap would not make, an indented
    // line and a two-line alternative typed with its break.
    std::string typed = recordOf(
        {"First line of the stem", "  an indented second line", "", "A. " + std::string(40, 'x'),
         "and its second line", "B. e.g. a short one", "C. the last"},
        'C', "Typed by hand", true);
    // The typed record is one the importer would not lay out itself: its first alternative takes
    // 43 columns, so "and" would still have fitted on that line. The break can come back only if
    // the export writes it down.
    writeFile(driveC() / "TEST.001", bank(1) + typed);
    // The record was added behind the program's back, so the count is raised by hand from 9 to 10.
    // With 9 in the catalogue the export would stop before it.
    writeCatalogue({{"cell_biology", 10}, {"NO DATA", 0}});

    roundTrip('A', ExchangeFormat::gift, "gift");
    roundTrip('A', ExchangeFormat::csv, "csv");
    EXPECT_EQ(catalogue(), catalogueText({{"cell_biology", 10}, {"again", 10}, {"again", 10}}));
    EXPECT_EQ(bank(2), bank(1));
    EXPECT_EQ(bank(3), bank(1));
}

// The texts of the questions of a reading: stem and alternatives, and the reference where
// the format has a place for it.
std::vector<std::string> textsOf(const ReadResult& read, bool references) {
    // Each question becomes one line, such as "[Stem] (first) (second) Ch. 1", with "-" for a
    // missing reference. Brackets keep the parts apart, and a blank lost at the edge of a text
    // still makes two lines differ.
    std::vector<std::string> texts;
    for (const ImportedQuestion& q : read.questions) {
        texts.push_back("[" + q.stem + "]");
        for (const std::string& a : q.alternatives) texts.back() += " (" + a + ")";
        if (references) texts.back() += " " + q.reference.value_or("-");
    }
    return texts;
}

TEST_F(ExchangeTest, APlatformsTextsComeBackThroughEveryFormatWithEveryBlank) {
    ImportRequest request;
    request.file = categoryFixture;
    ASSERT_EQ(import(request), exitStatus::ok) << err_.str();
    const std::string filled =
        "src=\"https://media.example.org/french/lessons/bonjour.mp3\">Listen";
    // The case depends on a word that takes the whole width of a line. The check stops the test if
    // an edit of the text above makes it shorter or longer than 65 characters.
    ASSERT_EQ(filled.size(), 65u);
    // The word that fills the second line keeps its blank at the start of the third, as the
    // editor puts a blank typed after such a word.
    EXPECT_EQ(bank(1).substr(0, questionRecord::length),
              recordOf({"Which greeting do you hear in the recording? <audio", filled,
                        " to this greeting</audio>", "", "A. Bonjour", "B. Bonsoir", "C. Salut"},
                       'A', "Bonjour"));
    // The fixture's own texts are the measure for the exports. Comparing texts and not records
    // lets Aiken be checked as well, although it drops references and line breaks.
    const ReadResult original =
        readQuestions(ExchangeFormat::gift, fileBytes(categoryFixture), false);
    ASSERT_EQ(original.questions.size(), 4u);
    const struct {
        ExchangeFormat format;
        const char* extension;
    } formats[] = {{ExchangeFormat::gift, "gift"},
                   {ExchangeFormat::aiken, "aiken"},
                   {ExchangeFormat::csv, "csv"}};
    // Follows the bank each trip fills: GIFT goes to slot 2, Aiken to 3 and CSV to 4. It has to
    // count Aiken too, although that bank is not compared.
    int slot = 1;
    for (const auto& [format, extension] : formats) {
        SCOPED_TRACE(extension);
        const std::string text = exportText('A', format);
        const bool references = format != ExchangeFormat::aiken;
        const std::vector<std::string> texts =
            textsOf(readQuestions(format, text, false), references);
        ASSERT_FALSE(texts.empty()) << text;
        // Looks for the word with exactly one blank after it. The record holds that blank at the
        // start of a line, where an export that joins lines carelessly would lose or double it.
        EXPECT_NE(texts[0].find(filled + " to this greeting"), std::string::npos) << text;
        EXPECT_EQ(texts, textsOf(original, references)) << text;
        roundTrip('A', format, extension);
        ++slot;
        // Aiken gives back neither references nor line breaks, so its bank cannot match byte for
        // byte; the comparison of texts above covers it.
        if (references) {
            EXPECT_EQ(bank(slot), bank(1)) << text;
        }
    }
}

TEST_F(ExchangeTest, ABankTypedInTheEditorComesBackByteForByte) {
    writeCatalogue(std::vector<std::pair<std::string, int>>(20, {"NO DATA", 0}));
    // A stem long enough to wrap, an alternative that wraps, a reference and the keep-order
    // mark; then a stem broken by Enter in the middle.
    keys("ETyped bank{Enter}");
    keys(
        "Which part of a plant cell holds the green pigment that captures the light for "
        "photosynthesis?{Enter}{Enter}A. The cell wall{Enter}B. The chloroplast, a small "
        "body with its own membranes and its own DNA inside it{Enter}C. The vacuole");
    keys("{CtrlA}bCh. 3 p. 12{Enter}nN");
    keys("y");
    keys(
        "Short one?{Enter}a second line after Enter{Enter}{Enter}A. yes{Enter}B. no"
        "{CtrlA}a{Enter}yN");
    keys("n");
    // Stands between the last answer to the editor and the Q, so it proves that the program is
    // back at its main menu, where Q quits.
    backend_.check([](const Screen& s) {
        EXPECT_NE(s.rowText(3).find("M A I N     M E N U"), std::string::npos);
    });
    keys("Q");
    EXPECT_TRUE(runProgramToEnd());
    // The program has quit; its process would end here and let the lock go with it.
    app().dataLock.release();
    ASSERT_EQ(catalogue(), catalogueText({{"Typed bank", 2}}));
    ASSERT_EQ(bank(1).size(), 2 * questionRecord::length);
    // Five lines of 65 columns, each padded with blanks. The first holds 64 characters and a
    // blank, and "the" would need columns 66 to 68, so it wraps to the second. Then come the empty
    // line, alternative A and the first line of B.
    EXPECT_EQ(bank(1).substr(0, 65 * 5),
              std::string("Which part of a plant cell holds the green pigment that captures ") +
                  "the light for photosynthesis?                                    " +
                  std::string(65, ' ') +
                  "A. The cell wall                                                 " +
                  "B. The chloroplast, a small body with its own membranes and its  ");

    roundTrip('A', ExchangeFormat::gift, "gift");
    roundTrip('A', ExchangeFormat::csv, "csv");
    EXPECT_EQ(catalogue(), catalogueText({{"Typed bank", 2}, {"again", 2}, {"again", 2}}));
    EXPECT_EQ(bank(2), bank(1));
    EXPECT_EQ(bank(3), bank(1));
}

TEST_F(ExchangeTest, AQuestionAFormatCannotHoldStopsTheExportUnlessSkipBadIsGiven) {
    writeCatalogue({{"Odd", 3}, {"NO DATA", 0}});
    // Three records: one with text but no alternative after the empty line, one with a single
    // alternative, and one that GIFT can hold. Both bad ones must be named before the export gives
    // up.
    writeFile(driveC() / "TEST.001", recordOf({"Stem only", "", "no letters here"}, 'A', "x") +
                                         recordOf({"Only one?", "", "A. yes"}, 'A', "y") +
                                         recordOf({"Fine?", "", "A. yes", "B. no"}, 'B', "z"));
    ExportRequest request;
    request.letter = 'A';
    request.format = ExchangeFormat::gift;
    EXPECT_EQ(exportBank(dataApp(), request, out_, err_), exitStatus::refused);
    // The third question is fine, yet not even the heading may come out, as a reader of the output
    // could take part of a bank for all of it.
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(),
              "scholarkeep: question 1: cannot be exported: line 3 after the blank line is no "
              "alternative\n"
              "scholarkeep: question 2: cannot be exported: it has one alternative, which GIFT "
              "reads as a short-answer question\n"
              "scholarkeep: 2 questions cannot be exported; nothing exported (--skip-bad leaves "
              "them out)\n");

    err_.str("");
    request.skipBad = true;
    EXPECT_EQ(exportBank(dataApp(), request, out_, err_), exitStatus::ok);
    // The heading counts what is written, 1, and not the 3 in the catalogue, so the unfit
    // questions are known before the first line goes out.
    EXPECT_EQ(out_.str(),
              "// Odd: 1 questions from Scholarkeep PLUS\n$CATEGORY: Odd\n\n"
              "::z::Fine? {\n\t~yes\n\t=no\n}\n");
    EXPECT_EQ(err_.str(),
              "scholarkeep: warning: question 1: left out: line 3 after the blank line is no "
              "alternative\n"
              "scholarkeep: warning: question 2: left out: it has one alternative, which GIFT "
              "reads as a short-answer question\n");

    // CSV has a place for one alternative.
    out_.str("");
    err_.str("");
    request.format = ExchangeFormat::csv;
    EXPECT_EQ(exportBank(dataApp(), request, out_, err_), exitStatus::ok);
    // One alternative is no obstacle in CSV, so only the record without any is left out. The comma
    // after "yes" opens the empty cell for B, a column the question with two alternatives needs.
    EXPECT_NE(out_.str().find("\"Only one?\",A,\"y\",yes,\"yes\","), std::string::npos)
        << out_.str();
}

// Records of every shape the program can hold, out through each format and in again.
TEST_F(ExchangeTest, EveryShapeOfRecordComesBackOrIsNamed) {
    // The word has 78 letters. A line of 65 columns cuts it into 65 and 13, and behind "B. " into
    // 62 and 16. The export must join the pieces without a blank, and the import must cut at the
    // same places.
    const std::string longWord =
        "pneumonoultramicroscopicsilicovolcanoconiosis-and-antidisestablishmentarianism";
    // The last three fields have defaults, so a case names them only when a format treats it
    // differently.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        char answer;
        // The record Aiken gives back, which has no place for line breaks; none: the same.
        std::vector<std::string> aikenLines = {};
        // Why GIFT and Aiken cannot hold it; none: they can.
        std::string unheld = {};
        // A text every format writes as it stands.
        std::string whole = {};
    };
    const std::string filled =
        "src=\"https://media.example.org/lessons/french/bonjour.mp3\">Listen";
    // In the case that uses this sentence, three blanks are expected before "Then": one for the
    // line break and the two the next line starts with.
    const std::string sentence = "A sentence that runs on and on until it fills the line up.";
    const std::vector<Case> cases = {
        {"one alternative",
         {"Only one way?", "", "A. Only answer"},
         'A',
         {},
         "it has one alternative"},
        {"alternatives that start like weights",
         {"How many?", "", "A. %50% of them", "B. %25% is", "C. %100%"},
         'C'},
        {"alternatives that start like a format marker",
         {"Which?", "", "A. [html] is not it", "B. [plain] nor this", "C. this"},
         'C'},
        {"blank lines between the alternatives",
         {"Which?", "", "A. one", "", "B. two", "", "", "C. three"},
         'B',
         {"Which?", "", "A. one", "B. two", "C. three"}},
        {"a further line ten blanks in",
         {"Which?", "", "A. the first", "          and more of it", "B. the second"},
         'A',
         {"Which?", "", "A. the first and more of it", "B. the second"}},
        {"a word cut at the last column",
         {longWord.substr(0, 65), longWord.substr(65) + " is it?", "", "A. yes",
          "B. " + longWord.substr(0, 62), longWord.substr(62)},
         'A',
         {},
         {},
         longWord + " is it?"},
        {"a word that fills its line, then a blank",
         {"Which one? <audio", filled, " to this greeting</audio>", "", "A. yes",
          "B. " + filled.substr(0, 62), " and no"},
         'A',
         {},
         {},
         filled + " to this greeting</audio>"},
        {"a word that fills its line, then none",
         {"Which one? <audio", filled, "to this greeting", "", "A. yes", "B. no"},
         'B',
         {},
         {},
         filled + "to this greeting"},
        {"a line that starts with blanks after a full one",
         {sentence, "  Then two more", "", "A. yes", "B. " + filled.substr(0, 62), "  a"},
         'A',
         {},
         {},
         sentence + "   Then two more"},
    };
    const struct {
        ExchangeFormat format;
        const char* extension;
    } formats[] = {{ExchangeFormat::gift, "gift"},
                   {ExchangeFormat::aiken, "aiken"},
                   {ExchangeFormat::csv, "csv"}};
    for (const Case& c : cases) {
        for (const auto& [format, extension] : formats) {
            SCOPED_TRACE(std::string(c.name) + " as " + extension);
            // Each round begins with one subject in slot A, so the import always goes to slot 2.
            writeCatalogue({{"Shapes", 1}, {"NO DATA", 0}});
            // Removes the bank of the round before, which could otherwise pass for the result of
            // an import that wrote nothing. In the first round there is no such file, and remove
            // just returns false.
            fs::remove(driveC() / "TEST.002");
            writeFile(driveC() / "TEST.001", recordOf(c.lines, c.answer, "None Listed."));
            ExportRequest request;
            request.letter = 'A';
            request.format = format;
            out_.str("");
            err_.str("");
            const int status = exportBank(dataApp(), request, out_, err_);
            // CSV is left out of the refusal since it has a cell for a lone alternative. For the
            // other two there is no text to read back, so the round ends here.
            if (!c.unheld.empty() && format != ExchangeFormat::csv) {
                EXPECT_EQ(status, exitStatus::refused);
                EXPECT_EQ(out_.str(), "");
                EXPECT_NE(err_.str().find("question 1: cannot be exported: " + c.unheld),
                          std::string::npos)
                    << err_.str();
                continue;
            }
            ASSERT_EQ(status, exitStatus::ok) << err_.str();
            const std::string text = out_.str();
            // A text the record holds in pieces is written whole, not a blank more or less.
            if (!c.whole.empty()) {
                // The text is read back before any import lays it out in lines again, so a blank
                // added or lost at a joint shows here even if a later wrap would hide it.
                const std::vector<std::string> texts =
                    textsOf(readQuestions(format, text, false), false);
                ASSERT_EQ(texts.size(), 1u) << text;
                EXPECT_NE(texts[0].find(c.whole), std::string::npos) << text;
            }
            ImportRequest again;
            again.file = file(std::string("again.") + extension, text);
            ASSERT_EQ(import(again), exitStatus::ok) << err_.str() << "\n" << text;
            // Only Aiken has a second expected form. With empty lines between the alternatives,
            // for example, eight lines go out and five come back; cases without such a form must
            // match in all formats.
            const bool lossy = format == ExchangeFormat::aiken && !c.aikenLines.empty();
            EXPECT_EQ(bank(2), recordOf(lossy ? c.aikenLines : c.lines, c.answer, "None Listed."))
                << text;
        }
    }
}

TEST_F(ExchangeTest, TheWrittenFormsThatKeepAnAlternativeAsItIs) {
    writeCatalogue({{"Forms", 1}, {"NO DATA", 0}});
    // Each alternative looks like something else in GIFT: the first like a weight, the second like
    // a format marker. The third is followed by an empty line that belongs to the record.
    writeFile(driveC() / "TEST.001", recordOf({"How many?", "", "A. %50% of them",
                                               "B. [html] is not it", "C. all", "", "D. none"},
                                              'A', "None Listed."));
    // A real weight or marker goes in front, so a reader uses that one up and leaves the rest as
    // text: after %100% comes "%50% of them", after [plain] comes "[html] is not it". The empty
    // line after "all" is written as a backslash and an n, followed by the true end of the line.
    EXPECT_EQ(exportText('A', ExchangeFormat::gift),
              "// Forms: 1 questions from Scholarkeep PLUS\n$CATEGORY: Forms\n\n"
              "How many? {\n\t=%100%%50% of them\n\t~[plain][html] is not it\n\t~all\\n\n"
              "\t~none\n}\n");
}

TEST_F(ExchangeTest, ExportNeverWritesOverADataFoldersOwnFiles) {
    writeCatalogue({{"Physics", 1}, {"NO DATA", 0}});
    writeBank(1, {"p1"});
    writeFile(driveC() / "REVIEWS.DB", "the review history");
    fs::create_directories(driveC() / "BACKUP" / "2026-12-24T0712");
    writeFile(driveC() / "BACKUP" / "2026-12-24T0712" / "TEST.001", "a copy");
    const fs::path other = root() / "other";
    fs::create_directories(other);
    // A catalogue in small letters is enough to make this a data folder, although no program has
    // it open. The targets in it below must be refused as well.
    writeFile(other / "subject.dat", "\"Chemistry\",0\r\n");
    // The same files by other names: links, a hard link, a path through "..", one relative
    // to the current folder.
    fs::create_symlink(driveC() / "REVIEWS.DB", root() / "history.gift");
    // This link points to a file that does not exist yet. Writing through it would create that
    // file, so the target has to be judged by where it leads and not by whether it is there.
    fs::create_symlink(driveC() / "REVIEWS.DB-wal", root() / "not-yet.gift");
    // A hard link has no target to follow and its path gives nothing away. It can be recognised
    // only as the same file on the disk.
    fs::create_hard_link(driveC() / "REVIEWS.DB", root() / "same.gift");
    fs::create_directory_symlink(driveC(), root() / "data-link");
    // Catalogue, bank and history are joined into one text, so a single comparison after the loop
    // shows whether any of the attempts changed one of them.
    const std::string before = catalogue() + bank(1) + fileBytes(driveC() / "REVIEWS.DB");
    for (const fs::path& target : {driveC() / "TEST.001",
                                   driveC() / "subject.dat",
                                   driveC() / "SCORES.DAT",
                                   driveC() / "." / "Change.jnl",
                                   driveC() / "CHANGE.OLD",
                                   driveC() / "change.new",
                                   driveC() / "CHANGE.BAD",
                                   driveC() / "CHANGE.DEL-3-12",
                                   driveC() / "TEMPA",
                                   driveC() / "SCORES.NEW",
                                   driveC() / "REVIEWS.DB",
                                   driveC() / "reviews.db-wal",
                                   driveC() / "REVIEWS.DB-shm",
                                   driveC() / "REVIEWS.DB-journal",
                                   driveC() / ".TEST.001.restoring",
                                   driveC() / ".subject.dat.RESTORING",
                                   driveC() / ".SUBJECT.DAT.new-4711-2",
                                   driveC() / "BACKUP",
                                   driveC() / "backup" / "2026-12-24T0712" / "TEST.001",
                                   driveC() / "BACKUP" / "2026-12-24T0712" / "export.gift",
                                   driveC() / ".." / driveC().filename() / "." / "reviews.db",
                                   fs::relative(driveC() / "reviews.db", fs::current_path()),
                                   root() / "history.gift",
                                   root() / "not-yet.gift",
                                   root() / "same.gift",
                                   root() / "data-link" / "Test.001",
                                   other / "TEST.004",
                                   other / "SCORE.CNT"}) {
        SCOPED_TRACE(target.string());
        ExportRequest request;
        request.letter = 'A';
        request.output = target.string();
        out_.str("");
        err_.str("");
        EXPECT_EQ(exportBank(dataApp(), request, out_, err_), exitStatus::refused);
        // The message repeats the path as the user gave it, not the file it leads to, so it
        // matches what was typed even for a link.
        EXPECT_EQ(err_.str(), "scholarkeep: " + target.string() +
                                  ": one of a data folder's own files; an export never writes "
                                  "over them. Nothing exported.\n");
    }
    EXPECT_EQ(catalogue() + bank(1) + fileBytes(driveC() / "REVIEWS.DB"), before);
    EXPECT_EQ(fileBytes(driveC() / "BACKUP" / "2026-12-24T0712" / "TEST.001"), "a copy");
    // The catalogue of the other folder is 15 bytes long: 11 for the quoted name, 2 for the comma
    // and the 0, 2 for the line end. A target refused too late, after the file was opened for
    // writing, would leave it empty.
    EXPECT_EQ(fs::file_size(other / "subject.dat"), 15u);
    EXPECT_FALSE(fs::exists(other / "TEST.004"));
    EXPECT_FALSE(fs::exists(driveC() / "REVIEWS.DB-wal"));

    // The same names anywhere else are ordinary files, and so is a file of the data folder
    // that the program does not keep.
    for (const fs::path& target :
         {root() / "TEST.001", root() / "REVIEWS.DB", driveC() / "physics.csv"}) {
        SCOPED_TRACE(target.string());
        ExportRequest request;
        request.letter = 'A';
        request.format = ExchangeFormat::csv;
        request.output = target.string();
        EXPECT_EQ(exportBank(dataApp(), request, out_, err_), exitStatus::ok) << err_.str();
    }
}

TEST_F(ExchangeTest, AnExportFileThatCannotBeMadeIsNamed) {
    writeCatalogue({{"Physics", 1}, {"NO DATA", 0}});
    writeBank(1, {"p1"});
    ExportRequest request;
    request.letter = 'A';
    request.format = ExchangeFormat::csv;
    // The folder is missing, not just the file. The export does not create it and does not fall
    // back to the standard output.
    request.output = (root() / "no such folder" / "out.csv").string();
    EXPECT_EQ(exportBank(dataApp(), request, out_, err_), exitStatus::refused);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "scholarkeep: " + *request.output + ": cannot be written\n");
}

TEST_F(ExchangeTest, AnExportTheBankFailsPartWayLeavesNoFile) {
    writeCatalogue({{"Physics", 3}, {"NO DATA", 0}});
    writeBank(1, {"p1", "p2", "p3"});
    ExportRequest request;
    request.letter = 'A';
    request.format = ExchangeFormat::gift;
    request.output = (root() / "out.gift").string();
    // Fail one operation after another further into the export, until it goes through.
    bool whole = false;
    // As with the full disk, each round fails one operation later. A round that fails must leave
    // no output file, so the next one starts clean and the file seen at the end comes from the
    // round that succeeded.
    for (int nth = 1; nth <= 100 && !whole; ++nth) {
        SCOPED_TRACE(nth);
        dataApp().files.failOperation(nth, errc::deviceIoError);
        out_.str("");
        err_.str("");
        const int status = exportBank(dataApp(), request, out_, err_);
        dataApp().files.clearFaults();
        whole = status == exitStatus::ok;
        if (!whole) {
            EXPECT_EQ(status, exitStatus::refused);
            EXPECT_NE(err_.str().find("a disk error"), std::string::npos) << err_.str();
            EXPECT_FALSE(fs::exists(*request.output));
        }
    }
    EXPECT_TRUE(whole);
    // The last question stands in the file, so the status ok means the whole bank and not a part
    // of it.
    EXPECT_NE(fileBytes(*request.output).find("p3"), std::string::npos);
}

TEST_F(ExchangeTest, OnlyARegularFileOfABoundedSizeIsImported) {
    writeCatalogue({{"Physics", 1}, {"NO DATA", 0}});
    const std::string before = catalogue();
    const fs::path fifo = root() / "pipe.gift";
    // Opening a pipe for reading waits until somebody writes to it, and nobody does here. An
    // import that opens it in the plain way before checking its kind would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path sparse = root() / "huge.gift";
    writeFile(sparse, "");
    // One byte past the limit. The file is only stretched, not filled, so it takes next to no room
    // on disks that support holes.
    fs::resize_file(sparse, exchange::maxFileBytes + 1);
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"/dev/zero", "/dev/zero: not a regular file (a link, a device, a pipe or a socket)"},
        {fifo.string(),
         fifo.string() + ": not a regular file (a link, a device, a pipe or a socket)"},
        {root().string(), root().string() + ": is a directory"},
        {sparse.string(), sparse.string() +
                              ": larger than 1073741824 bytes, which no question bank is; nothing "
                              "imported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ImportRequest request;
        request.file = c.file;
        // The format is given because names such as /dev/zero do not tell it; the refusal must
        // come from the kind or the size of the file.
        request.format = ExchangeFormat::gift;
        EXPECT_EQ(import(request), exitStatus::refused);
        EXPECT_EQ(err_.str(), "scholarkeep: " + c.message + "\n");
    }
    EXPECT_EQ(catalogue(), before);
    EXPECT_FALSE(fs::exists(driveC() / "TEST.002"));
}

TEST_F(ExchangeTest, ARefusalAfterManyWrittenQuestionsTakesThemAllBack) {
    writeCatalogue({{"Physics", 2}, {"NO DATA", 0}});
    // Past the count: a record an earlier subject left, which the import writes over.
    writeBank(1, {"p1", "p2", "left over"});
    const std::string before = catalogue() + bank(1);
    std::string text;
    for (int n = 1; n <= 2500; ++n) text += "Q" + std::to_string(n) + "?{=a ~b}\n\n";
    ImportRequest request;
    request.file = file("many.gift", text + "Bad?{~a ~b}\n");
    // Once as an append to A and once as a new subject, as the two undo different things: records
    // written into a bank in use, and a bank file that did not exist.
    for (const std::optional<char> into : {std::optional<char>('A'), std::optional<char>()}) {
        request.into = into;
        EXPECT_EQ(import(request), exitStatus::refused);
        EXPECT_EQ(err_.str(), request.file +
                                  ":5001: refused: no right answer: no answer starts with =\n"
                                  "scholarkeep: 1 question refused; nothing imported (--skip-bad "
                                  "imports the others)\n");
        // The bank must come back with its "left over" record as well, although the catalogue does
        // not count it; cutting the file back to two records would not be enough.
        EXPECT_EQ(catalogue() + bank(1), before);
        EXPECT_FALSE(fs::exists(driveC() / "TEST.002"));
    }

    // Without the bad one: every record in its place, the runs joined without a seam.
    request.file = file("many.gift", text);
    request.into = 'A';
    ASSERT_EQ(import(request), exitStatus::ok) << err_.str();
    // 2 questions were there and 2500 come in. The bank has exactly 2502 records, not 2503, as the
    // first new one takes the place of "left over".
    EXPECT_EQ(catalogue(), catalogueText({{"Physics", 2502}}));
    const std::string records = bank(1);
    ASSERT_EQ(records.size(), 2502 * questionRecord::length);
    // Looks at the first and last question and at the pairs on both sides of 1024 and 2048, where
    // a seam between runs would show. p1 and p2 come first, so question n is at index n + 1:
    // question 1 follows two records at index 2.
    for (const int n : {1, 1024, 1025, 2048, 2049, 2500}) {
        EXPECT_EQ(
            records.substr((n + 1) * questionRecord::length, questionRecord::length),
            recordOf({"Q" + std::to_string(n) + "?", "", "A. a", "B. b"}, 'A', "None Listed."));
    }
}

TEST_F(ExchangeTest, AikenAndCsvTextsOfABank) {
    writeCatalogue({{"Mixed", 2}, {"NO DATA", 0}});
    writeFile(
        driveC() / "TEST.001",
        recordOf({"Which \"one\", then?", "", "A. this, here", "B. that"}, 'A', "Ref") +
            recordOf({"Two", "lines", "", "A. x", "B. y", "C. z"}, 'C', "None Listed.", true));
    // The two stem lines "Two" and "lines" are joined with a blank, and quotes and commas stay as
    // they are, since Aiken goes by lines.
    EXPECT_EQ(exportText('A', ExchangeFormat::aiken),
              "Which \"one\", then?\nA. this, here\nB. that\nANSWER: A\n\n"
              "Two lines\nA. x\nB. y\nC. z\nANSWER: C\n");
    // Both questions count, for different reasons: the first loses its reference, the second its
    // keep-order mark and its line break.
    EXPECT_EQ(err_.str(),
              "scholarkeep: warning: Aiken has no place for references, keep-order marks or line "
              "breaks; 2 of the questions lose some of them\n");
    // The text begins with the UTF-8 byte order mark. The widest question sets the columns A to C,
    // so the one with two alternatives ends in an empty cell. Quotes are doubled, a break inside a
    // cell is a CR LF within the quotes, and the keep-order mark turns Shuffle to no.
    EXPECT_EQ(exportText('A', ExchangeFormat::csv),
              "\xEF\xBB\xBFQuestion,Answer,Reference,Shuffle,A,B,C\r\n"
              "\"Which \"\"one\"\", then?\",A,\"Ref\",yes,\"this, here\",\"that\",\r\n"
              "\"Two\r\nlines\",C,,no,\"x\",\"y\",\"z\"\r\n");
}

// "None Listed." is how the editor and the readers say a question names no reference: no
// format writes it as a reference, and every one gives it back.
TEST_F(ExchangeTest, TheDefaultReferenceIsWrittenByNoFormatAndComesBack) {
    // The first question has the default reference and the second a real one, so a format that
    // dropped every reference could not pass for one that handles the default rightly.
    const std::string records = recordOf({"Unnamed?", "", "A. yes", "B. no"}, 'B', "None Listed.") +
                                recordOf({"Named?", "", "A. yes", "B. no"}, 'A', "Unit 4");
    const struct {
        ExchangeFormat format;
        const char* extension;
        bool keepsReferences;
    } formats[] = {{ExchangeFormat::gift, "gift", true},
                   {ExchangeFormat::aiken, "aiken", false},
                   {ExchangeFormat::csv, "csv", true}};
    for (const auto& [format, extension, keepsReferences] : formats) {
        SCOPED_TRACE(extension);
        writeCatalogue({{"Refs", 2}, {"NO DATA", 0}});
        fs::remove(driveC() / "TEST.002");
        writeFile(driveC() / "TEST.001", records);
        const std::string text = exportText('A', format);
        EXPECT_EQ(text.find("None Listed"), std::string::npos) << text;
        // The real reference must appear exactly where the format has a place for it. This also
        // guards the check above, which a text without any references would pass.
        EXPECT_EQ(text.find("Unit 4") != std::string::npos, keepsReferences) << text;
        ImportRequest again;
        again.file = file(std::string("again.") + extension, text);
        ASSERT_EQ(import(again), exitStatus::ok) << err_.str() << "\n" << text;
        // The first record has nothing a format could lose, so it must come back whole even from
        // Aiken. The second is compared below for the formats that keep "Unit 4".
        EXPECT_EQ(bank(2).substr(0, questionRecord::length),
                  records.substr(0, questionRecord::length));
        if (keepsReferences) {
            EXPECT_EQ(bank(2), records);
        }
    }
}

}  // namespace
}  // namespace sk::test
