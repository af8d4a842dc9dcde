// Creating a subject (E) and adding questions (F) from the main menu, with the bytes of
// SUBJECT.DAT and the test database checked after every step.

#include <gtest/gtest.h>

#include <filesystem>

#include "console/key_decoder.h"
#include "editing/create_subject.h"
#include "flows/editing_flow_fixture.h"
#include "store/catalogue.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

// Recognises the main menu by its heading in row 3 alone, spacing included, so a change to that
// heading or its row fails each test here that waits for the menu.
bool showsMenu(const Screen& s) {
    return s.rowText(3).find("M A I N     M E N U") != std::string::npos;
}

// Twenty "NO DATA" lines, as a fresh catalogue holds them.
const std::vector<std::pair<std::string, int>> freeLines(20, {"NO DATA", 0});

// n subjects "Subject 1".. with one question each, then free lines up to 20.
std::vector<std::pair<std::string, int>> subjects(int n, int lines = 20) {
    // With the default, subjects(10) gives ten subjects and ten free lines; subjects(10, 10) gives
    // the ten alone, the form the expected lists start from before they push the new subject.
    std::vector<std::pair<std::string, int>> entries;
    for (int i = 1; i <= lines; ++i)
        entries.push_back(i <= n ? std::pair{"Subject " + std::to_string(i), 1}
                                 : std::pair{std::string("NO DATA"), 0});
    return entries;
}

// Adds nothing to the fixture; it gives these tests their own suite name.
class CreateAndAddTest : public EditingFlowTest {};

TEST_F(CreateAndAddTest, FirstSubjectOfAnEmptyCatalogueIsCreatedAndFilled) {
    writeCatalogue(freeLines);
    // Filled by the check below while the program runs and compared only afterwards. The lambda
    // holds a reference, so the string has to outlive runProgramToEnd.
    std::string letter;
    keys("E");
    backend_.check([&](const Screen& s) { letter = s.rowBytes(5).substr(3, 3); });
    keys("Biology{Enter}");
    then([&] {
        // Before anything is typed: the subject with 0 questions and one free line after it,
        // and an empty test database.
        EXPECT_EQ(catalogue(), catalogueText({{"Biology", 0}, {"NO DATA", 0}}));
        // Existence is tested apart from the contents, so that an empty database is told from a
        // missing one.
        EXPECT_TRUE(fs::exists(driveC() / "TEST.001"));
        EXPECT_EQ(bank(1), "");
        EXPECT_FALSE(fs::exists(driveC() / "TEMPA"));
    });
    backend_.check([&](const Screen& s) {
        // The counter includes the question being entered: with none stored it reads 1 of 1, and
        // after one save 2 of 2.
        EXPECT_EQ(s.rowBytes(3).substr(56, 19), "Question   1 of   1");
        EXPECT_EQ(cells(22, 6, 72),
                  "Enter a Question and Alternative Answers (A, B, C, D, E, etc.)          ");
        EXPECT_EQ(cells(23, 6, 72),
                  "Auto-Wrap Around exists, but, you may End a Line with the <ENTER> Key.  ");
    });
    keys(questionKeys("What is red?"));
    then([&] {
        EXPECT_EQ(bank(1), questionRecordOf("What is red?"));
        // The first save raises the count from 0 to 1 and also drops the free line that creation
        // had left behind the subject.
        EXPECT_EQ(catalogue(), catalogueText({{"Biology", 1}}));
    });
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(s.rowBytes(22).substr(5, 70),
                  "Your Question has been saved...                                       ");
        EXPECT_EQ(s.rowBytes(23).substr(5, 70),
                  "Do you want add more questions to this test database?  <Y>es  or  <N>o");
        // The saved question stays on the screen until the next one starts.
        EXPECT_EQ(s.rowBytes(6).substr(8, 12), "What is red?");
    });
    keys("y");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(s.rowBytes(3).substr(56, 19), "Question   2 of   2");
        // The stem's cells are blank again although the first question was still displayed at the
        // prompt; nothing of it may leak into the second record.
        EXPECT_EQ(s.rowBytes(6).substr(8, 65), std::string(65, ' '));
        // The first question was saved with answer A, so blanks after the label show that the
        // letter was cleared too, while Rnd. Distr. starts at Y.
        EXPECT_EQ(s.rowBytes(18).substr(8, 33), "Correct Answer:     Rnd. Distr. Y");
        EXPECT_EQ(s.rowBytes(18).substr(48, 25), "Ref: " + std::string(20, ' '));
    });
    // questionKeys already ends in the N for the changes prompt; the extra n answers the prompt
    // for more questions and leads to the menu.
    keys(questionKeys("What is blue?") + "n");
    backend_.check([&](const Screen& s) { EXPECT_TRUE(showsMenu(s)); });
    runProgramToEnd();

    EXPECT_EQ(letter, "<A>");
    EXPECT_EQ(bank(1), questionRecordOf("What is red?") + questionRecordOf("What is blue?"));
    EXPECT_EQ(catalogue(), catalogueText({{"Biology", 2}}));
    // Without this, a script step the program never reached would go unnoticed, along with the
    // expectations inside it.
    EXPECT_TRUE(backend_.scriptDone());
}

// The first ten subjects take letters A to J, so the eleventh gets K, in the right-hand column at
// offset 41 instead of 3. The typed name has 29 characters and 25 are kept: the final "rs.." is
// lost.
TEST_F(CreateAndAddTest, EleventhSubjectIsNamedOnTheRightAndALongNameIsCut) {
    writeCatalogue(subjects(10));
    std::string letter;
    keys("E");
    backend_.check([&](const Screen& s) { letter = cp437ToUtf8(s.rowBytes(5).substr(41, 3)); });
    keys("A name of thirty characters..{Enter}");
    then([&] {
        // Starts from ten subjects without free lines, because creation writes back just one NO
        // DATA line after the new subject, not the ten that were there.
        auto expected = subjects(10, 10);
        expected.push_back({"A name of thirty characte", 0});
        expected.push_back({"NO DATA", 0});
        EXPECT_EQ(catalogue(), catalogueText(expected));
        EXPECT_EQ(bank(11), "");
    });
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(s.rowBytes(3).substr(5, 34), "SUBJECT: A name of thirty characte");
    });
    runProgramToEnd();
    EXPECT_EQ(letter, "<K>");
}

TEST_F(CreateAndAddTest, APastedNameFillsTheEntryAndItsLineBreakIsEnter) {
    writeCatalogue(subjects(2));
    keys("E");
    // The tab turns into a space and the name is cut at 25 characters, which is exactly "Cell
    // biology and genetics"; the comma and what follows on that line do not fit.
    backend_.key(pasteKey("Cell biology\tand genetics, year two\r\nchapter 1"));
    backend_.check([&](const Screen& s) {
        // Takes 35 cells: 9 for the label, 25 for the name and one more that has to be blank, so
        // an overrun of the name would show.
        EXPECT_EQ(s.rowBytes(3).substr(5, 35), "SUBJECT: Cell biology and genetics ");
    });
    runProgramToEnd();
    auto expected = subjects(2, 2);
    expected.push_back({"Cell biology and genetics", 0});
    expected.push_back({"NO DATA", 0});
    EXPECT_EQ(catalogue(), catalogueText(expected));
    // What came after the line break was dropped, with one tone; nothing of it was typed.
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>{{1000, 2}}));
    EXPECT_EQ(bank(3), "");
}

TEST_F(CreateAndAddTest, EmptyOrBlankNameReturnsToTheMenuWritingNothing) {
    writeCatalogue(subjects(2));
    const std::string before = catalogue();
    keys("E{Enter}");
    backend_.check([&](const Screen& s) { EXPECT_TRUE(showsMenu(s)); });
    // Three spaces count as no name. Typing E again also shows that the menu still accepts choices
    // after the first refusal.
    keys("E   {Enter}");
    backend_.check([&](const Screen& s) { EXPECT_TRUE(showsMenu(s)); });
    runProgramToEnd();
    EXPECT_EQ(catalogue(), before);
    // With two subjects the next slot is 3, so TEST.003 is the file that a wrongly accepted name
    // would have created.
    EXPECT_FALSE(fs::exists(driveC() / "TEST.003"));
}

TEST_F(CreateAndAddTest, TwentySubjectsGiveTheFullDirectoryMessageAndChangeNothing) {
    auto lines = subjects(20);
    // Puts a free line at position 21. It must not count as a slot: the limit is twenty subjects,
    // whatever follows them.
    lines.push_back({"NO DATA", 0});
    writeCatalogue(lines);
    const std::string before = catalogue();
    keys("E");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(s.rowText(6).substr(29, 18), "**     NOTE     **");
        EXPECT_EQ(s.rowText(12).substr(9, 60),
                  "Sorry... You can't Create any Test Database Subjects in this");
        EXPECT_EQ(s.rowText(13).substr(9, 61),
                  "Test Data Directory... The current directory contains 20 Test");
        EXPECT_EQ(s.rowText(17).substr(9, 34), "drives to create a new test.......");
        EXPECT_EQ(s.rowText(24).substr(19, 40), "Press any Key to Return to Main Menu....");
    });
    keys(" ");
    backend_.check([&](const Screen& s) { EXPECT_TRUE(showsMenu(s)); });
    runProgramToEnd();
    EXPECT_EQ(catalogue(), before);
    // The flow sounds one tone with the message; addSubject called directly refuses in silence, as
    // the last test shows.
    EXPECT_EQ(backend_.tones(), beepsOf(1));
}

TEST_F(CreateAndAddTest, AFreeSlotAmongTwentyOneLinesIsTaken) {
    // A delete of one of twenty subjects leaves 19 subjects and two free lines.
    auto lines = subjects(19);
    // subjects(19) already ends in a free line at position 20; this adds the second, at 21.
    lines.push_back({"NO DATA", 0});
    writeCatalogue(lines);
    keys("ENew one{Enter}");
    // The new subject takes position 20 and a single free line follows at 21. That line disappears
    // at the first saved question, so the final list below has exactly twenty entries.
    then([&] {
        auto expected = subjects(19, 19);
        expected.push_back({"New one", 0});
        expected.push_back({"NO DATA", 0});
        EXPECT_EQ(catalogue(), catalogueText(expected));
    });
    keys(questionKeys("Last slot") + "n");
    runProgramToEnd();
    auto expected = subjects(19, 19);
    expected.push_back({"New one", 1});
    EXPECT_EQ(catalogue(), catalogueText(expected));
    EXPECT_EQ(bank(20), questionRecordOf("Last slot"));
}

TEST_F(CreateAndAddTest, AbandonedFirstQuestionLeavesAFreeSlotThatTheNextSubjectTakes) {
    writeCatalogue(subjects(1));
    // Slot 2 comes next after one subject, so creating Chemistry meets a file that already has
    // this name.
    writeFile(driveC() / "TEST.002", "left over");
    keys("EChemistry{Enter}");
    // Nothing typed: the check finds the question empty; "N" abandons it.
    keys("{CtrlD}xN");
    backend_.check([&](const Screen& s) {
        EXPECT_TRUE(showsMenu(s));
        EXPECT_EQ(catalogue(), catalogueText({{"Subject 1", 1}, {"Chemistry", 0}, {"NO DATA", 0}}));
        // An existing file of the subject's name is reused as it is.
        EXPECT_EQ(bank(2), "left over");
    });
    keys("EPhysics{Enter}");
    then([&] {
        // A line with count 0 is free whatever its name, so Physics replaces Chemistry in slot 2
        // instead of moving on to slot 3.
        EXPECT_EQ(catalogue(), catalogueText({{"Subject 1", 1}, {"Physics", 0}, {"NO DATA", 0}}));
    });
    runProgramToEnd();
}

TEST_F(CreateAndAddTest, SubjectsBehindAFreeSlotAreKeptWhenItIsReused) {
    // A hand-edited catalogue with a subject of no questions before another subject.
    writeCatalogue({{"Subject 1", 1}, {"Empty", 0}, {"Subject 3", 4}});
    // New takes slot 2, the first line with count 0. Subject 3 has to stay third, because a test
    // database is found by its slot number: moved up, it would be paired with the file of slot 2.
    keys("ENew{Enter}" + questionKeys("Q") + "n");
    runProgramToEnd();
    EXPECT_EQ(catalogue(), catalogueText({{"Subject 1", 1}, {"New", 1}, {"Subject 3", 4}}));
}

TEST_F(CreateAndAddTest, AddingToASubjectAppendsAndRewritesOnlyTheSubjects) {
    writeCatalogue({{"Biology", 1}, {"History", 3}, {"NO DATA", 0}});
    writeBank(1, {"Old question"});
    // F chooses adding and a picks the subject in the first slot, Biology.
    keys("Fa");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(s.rowBytes(3).substr(56, 19), "Question   2 of   2");
        // A question abandoned now changes nothing on the disk.
        EXPECT_EQ(catalogue(), catalogueText({{"Biology", 1}, {"History", 3}, {"NO DATA", 0}}));
    });
    keys(questionKeys("New question"));
    then([&] {
        EXPECT_EQ(bank(1), bankOf({"Old question", "New question"}));
        // Biology goes from 1 to 2 and History keeps its 3; only the free line is left out of the
        // rewritten catalogue.
        EXPECT_EQ(catalogue(), catalogueText({{"Biology", 2}, {"History", 3}}));
    });
    keys("Y{CtrlD}xN");  // the next question is abandoned: the saved one stays
    backend_.check([&](const Screen& s) { EXPECT_TRUE(showsMenu(s)); });
    runProgramToEnd();
    // Checked again after the abandoned question, which must neither add a record nor raise the
    // count a second time.
    EXPECT_EQ(bank(1), bankOf({"Old question", "New question"}));
    EXPECT_EQ(catalogue(), catalogueText({{"Biology", 2}, {"History", 3}}));
}

TEST_F(CreateAndAddTest, CtrlCAtOnceSavesABlankQuestionWithABlankAnswerLetter) {
    writeCatalogue({{"Biology", 1}});
    writeBank(1, {"Old question"});
    // Ctrl+C saves the untouched grid without the layout check; N and n then answer the same two
    // prompts as after a typed question.
    keys("Fa{CtrlC}Nn");
    runProgramToEnd();
    // A blank question still takes a full record, 736 spaces with the answer letter among them,
    // and it counts: the catalogue goes from 1 to 2.
    EXPECT_EQ(bank(1), bankOf({"Old question"}) + std::string(736, ' '));
    EXPECT_EQ(catalogue(), catalogueText({{"Biology", 2}}));
}

// A question the layout check refused is never saved by the edits that follow it: here the
// stem runs into its alternatives, one character is typed after "Y", then Ctrl+C; and an
// empty question after its restart.
TEST_F(CreateAndAddTest, ARefusedQuestionIsCheckedAgainBeforeItIsSaved) {
    for (const std::string refused :
         {"Which is red?{Enter}A. Grass{Enter}B. Blood{CtrlA}b{Enter}yYX", "{CtrlD}xY"}) {
        // Both files are rewritten for each script, since the program runs once per pass and the
        // second pass must start from the same single question.
        writeCatalogue({{"Biology", 1}});
        writeBank(1, {"Old question"});
        keys("Fa" + refused + "{CtrlC}");
        backend_.check([](const Screen& s) {
            // Ctrl+C would save a blank grid that was never checked, as the test above shows.
            // After a refusal it has to run the check again and report the question instead.
            EXPECT_EQ(s.rowBytes(22).substr(5, 17), "Invalid question!") << s.dump();
        });
        keys("N");
        backend_.check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
        runProgramToEnd();
        // The script is added to the failure message because both passes share these lines.
        EXPECT_EQ(bank(1), bankOf({"Old question"})) << refused;
        EXPECT_EQ(catalogue(), catalogueText({{"Biology", 1}})) << refused;
    }
}

TEST_F(CreateAndAddTest, AddSubjectNeedsNoScreenAndRefusesAFullCatalogue) {
    // Set by hand, as no start-up runs here to choose the data directory.
    app().shell.dataPath = "C:\\";
    writeCatalogue(subjects(2));
    // Loads the catalogue into the program's state before addSubject is called; the second half
    // reads again because the file has been replaced on disk.
    readCatalogue(app().store());
    // The cut to 25 characters comes before the quotes are replaced. Each double quote is written
    // as two apostrophes, so the name in the file has 27 characters, while the one in memory keeps
    // its quotes and has 25.
    const AddedSubject added = addSubject(app().store(), "A \"quoted\" name that is far too long");
    EXPECT_EQ(added.slot, 3);
    EXPECT_EQ(catalogue(), catalogueText({{"Subject 1", 1},
                                          {"Subject 2", 1},
                                          {"A ''quoted'' name that is f", 0},
                                          {"NO DATA", 0}}));
    EXPECT_EQ(app().catalogue.subjectName, "A \"quoted\" name that is f");
    EXPECT_EQ(app().catalogue.testFileName, "TEST.003");
    // Counts the subjects up to the new one; the file has a fourth line, the free one.
    EXPECT_EQ(added.catalogueLength, 3);
    EXPECT_EQ(bank(3), "");
    EXPECT_EQ(app().files.openCount(), 0);

    writeCatalogue(subjects(20));
    const std::string full = catalogue();
    readCatalogue(app().store());
    // Slot 0 reports the refusal, since real slots start at 1. The caller must test for it before
    // using the slot.
    EXPECT_EQ(addSubject(app().store(), "One too many").slot, 0);
    EXPECT_EQ(catalogue(), full);
    EXPECT_TRUE(backend_.tones().empty());
}

}  // namespace
}  // namespace sk::test
