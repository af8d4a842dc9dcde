// Modifying a test database (G) from the main menu: browsing and going to a number, editing,
// deleting and inserting, with the bytes of the bank and the catalogue after each change.

#include <gtest/gtest.h>

#include "flows/editing_flow_fixture.h"

namespace sk::test {
namespace {

// Looks for the spaced heading anywhere in row 3, so the date and clock beside it cannot disturb
// the match.
bool showsMenu(const Screen& s) {
    return s.rowText(3).find("M A I N     M E N U") != std::string::npos;
}

// Cuts from rowBytes, which gives one byte a cell. In rowText a frame character takes three bytes,
// so offsets there shift. The 19 bytes from offset 56 hold exactly "Question   1 of   2".
std::string header(const Screen& s) {
    return s.rowBytes(3).substr(56, 19);
}

// The text of line k of the question drawn in the upper frame.
std::string shownLine(const Screen& s, int k) {
    std::string text = s.rowBytes(5 + k).substr(8, 65);
    // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased and "" comes back. The check for an emptied question after B depends on this.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The tests queue keys, checks and then-steps in the order the user would meet them, and
// runProgramToEnd plays them. What follows that call sees the files and tones as the program left
// them.
class ModifyDatabaseTest : public EditingFlowTest {
protected:
    // Biology with the given questions in slot 1, History with 2 in slot 2.
    void writeSubjects(const std::vector<std::string>& stems) {
        // The count is taken from the stems, so catalogue and bank agree at the start. History
        // gets a catalogue entry only; no bank is written for it here.
        writeCatalogue({{"Biology", static_cast<int>(stems.size())}, {"History", 2}});
        writeBank(1, stems);
    }
    // Compares the whole catalogue text, so a change that spills into History's entry fails too.
    void expectCatalogue(int biologyCount) {
        EXPECT_EQ(catalogue(), catalogueText({{"Biology", biologyCount}, {"History", 2}}));
    }
};

TEST_F(ModifyDatabaseTest, OpensOnQuestion1WithTheModificationMenu) {
    writeSubjects({"First", "Second"});
    // G opens the modification from the main menu and a picks subject A, Biology. The other tests
    // begin with the same two keys.
    keys("Ga");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(header(s), "Question   1 of   2");
        EXPECT_EQ(shownLine(s, 1), "First");
        EXPECT_EQ(shownLine(s, 4), "B. no");
        // The 33 characters of the title leave 45 of the 78 cells inside the frame, so the border
        // is uneven: 23 on the left and 22 on the right.
        EXPECT_EQ(s.rowText(20), "╔" + repeat("═", 23) + " Test Database Modification Menu " +
                                     repeat("═", 22) + "╗");
        EXPECT_EQ(s.rowText(21), "║" + std::string(78, ' ') + "║");
        EXPECT_EQ(s.rowText(22), "║" + std::string(78, ' ') + "║");
        EXPECT_EQ(s.rowText(23), "╠" + repeat("═", 78) + "╣");
        EXPECT_EQ(s.rowText(24),
                  "║ <Q>uestion   <N>ext   <P>revious   <E>dit   <I>nsert   <D>elete   "
                  "<M>ainmenu ║");
        EXPECT_EQ(s.rowText(25), "╚" + repeat("═", 78) + "╝");
        EXPECT_FALSE(s.cursor().visible);
    });
    keys("n");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(header(s), "Question   2 of   2");
        EXPECT_EQ(shownLine(s, 1), "Second");
        // Row 22 was blank when the question opened; after a move it carries the prompt, padded
        // with blanks to 72 cells.
        EXPECT_EQ(s.rowBytes(22).substr(3, 72),
                  "What would you like to do ...............                               ");
    });
    keys("m");
    backend_.check([&](const Screen& s) { EXPECT_TRUE(showsMenu(s)); });
    runProgramToEnd();
    // A check that is not reached cannot fail, so the test also asks whether the script was played
    // to its end.
    EXPECT_TRUE(backend_.scriptDone());
}

TEST_F(ModifyDatabaseTest, NextAndPreviousStopAtTheEndsWithATone) {
    writeSubjects({"First", "Second"});
    // P at question 1 has nowhere to go. Of the two N that follow, the first moves to question 2
    // and the second is refused there.
    keys("GaP");
    backend_.check([&](const Screen& s) { EXPECT_EQ(header(s), "Question   1 of   2"); });
    keys("NN");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(header(s), "Question   2 of   2");
        EXPECT_EQ(shownLine(s, 1), "Second");
    });
    keys("X");
    runProgramToEnd();
    // One tone each for P at the first question, N at the last and the unknown key X; the move
    // that worked is silent.
    EXPECT_EQ(backend_.tones(), beepsOf(3));
}

TEST_F(ModifyDatabaseTest, GoToANumberIsClampedAndRefusesOtherCharacters) {
    writeSubjects({"First", "Second", "Third"});
    keys("GaQ");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(s.rowBytes(22).substr(3, 32), "Enter Question You need to see: ");
    });
    // The entry is refused as a whole: had only the x been dropped, Enter would have gone to
    // question 2. Instead the field is emptied and the prompt stays for a new number.
    keys("2x{Enter}");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(s.rowBytes(22).substr(3, 40),
                  "Enter Question You need to see: " + std::string(8, ' '));
    });
    // Three questions exist, so 99 becomes 3; below, 0 becomes 1.
    keys("99{Enter}");
    backend_.check([&](const Screen& s) { EXPECT_EQ(shownLine(s, 1), "Third"); });
    keys("Q0{Enter}");
    backend_.check([&](const Screen& s) { EXPECT_EQ(shownLine(s, 1), "First"); });
    keys("Q2{Enter}");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(header(s), "Question   2 of   3");
        EXPECT_EQ(shownLine(s, 1), "Second");
    });
    // An empty entry is not an error: it leads to question 1, as 0 does.
    keys("Q{Enter}");
    backend_.check([&](const Screen& s) { EXPECT_EQ(shownLine(s, 1), "First"); });
    // Twenty digits exceed a signed 64-bit integer. The number must still clamp to the last
    // question and not wrap round to a small or negative one.
    keys("Q12345678901234567890{Enter}");
    backend_.check([&](const Screen& s) { EXPECT_EQ(shownLine(s, 1), "Third"); });
    runProgramToEnd();
    // The one beep belongs to "2x". Numbers out of range are clamped in silence.
    EXPECT_EQ(backend_.tones(), beepsOf(1));
}

TEST_F(ModifyDatabaseTest, EditSavesIntoTheSameRecordWithTheCountsUnchanged) {
    writeSubjects({"First", "Second", "Third"});
    keys("GaN");
    keys("E");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(s.rowBytes(22).substr(3, 72),
                  "Edit Field is Now Activated ......  Keys Below Are Now Available ....   ");
        EXPECT_EQ(s.cursor().row, 6);
        EXPECT_EQ(s.cursor().column, 9);
    });
    // End goes to the last character of the question's text and Right steps past it, so the mark
    // lands behind "B. no". The N after CtrlC still belongs to the edit: as a browsing key it
    // would have moved on to Third.
    keys("{End}{Right}!{CtrlC}N");
    then([&] {
        // Records are 736 bytes, so question 2 starts at offset 736. Its fourth line starts 3 * 65
        // = 195 bytes further on, and the five characters of "B. no" put the mark at 736 + 195 + 5
        // = 936. Every other byte must be unchanged.
        EXPECT_EQ(bank(1), bankOf({"First", "Second", "Third"}).replace(736 + 3 * 65 + 5, 1, "!"));
        expectCatalogue(3);
    });
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(shownLine(s, 1), "Second");
        EXPECT_EQ(shownLine(s, 4), "B. no!");
        EXPECT_EQ(s.rowText(22), "║" + std::string(78, ' ') + "║");
    });
    runProgramToEnd();
    // The two beeps of the legend.
    EXPECT_EQ(backend_.tones(), beepsOf(2));
}

TEST_F(ModifyDatabaseTest, AbandonedEditSavesNothing) {
    writeSubjects({"First", "Second"});
    // Read before the program runs, so the comparison at the end covers the whole file, padding
    // included.
    const std::string before = bank(1);
    keys("GaE{CtrlA}Z{Enter}yN");  // no alternative Z.: the invalid-question message
    backend_.check([&](const Screen& s) { EXPECT_TRUE(showsMenu(s)); });
    runProgramToEnd();
    EXPECT_EQ(bank(1), before);
}

TEST_F(ModifyDatabaseTest, DeleteQuestionPOfNMovesTheLaterOnesDown) {
    writeSubjects({"First", "Second", "Third", "Fourth"});
    keys("GaND");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(s.rowBytes(22).substr(2, 76),
                  "              Are you sure you want to DELETE this question?                ");
        EXPECT_EQ(s.rowBytes(24).substr(2, 76),
                  "                     Please Enter   <Y>es   or   <N>o                       ");
    });
    // Declining must bring back the browsing keys in row 24 as well as leave the bank alone, since
    // the confirmation had overwritten that row.
    keys("n");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(shownLine(s, 1), "Second");
        // rowText counts bytes: three for the frame character and one for the blank, so the first
        // key starts at offset 4.
        EXPECT_EQ(s.rowText(24).substr(4, 10), "<Q>uestion");
        EXPECT_EQ(bank(1), bankOf({"First", "Second", "Third", "Fourth"}));
    });
    keys("Dy");
    then([&] {
        // The file keeps its length; the last record stays as it was, past the count.
        EXPECT_EQ(bank(1), bankOf({"First", "Third", "Fourth", "Fourth"}));
        expectCatalogue(3);
    });
    backend_.check([&](const Screen& s) {
        // The position stays at 2 while the total falls to 3, so the question that moved down into
        // the gap is the one shown.
        EXPECT_EQ(header(s), "Question   2 of   3");
        EXPECT_EQ(shownLine(s, 1), "Third");
    });
    runProgramToEnd();
    // The confirmation's two beeps with a pause between them, twice.
    const std::vector<ToneRecord> confirm = {{1000, 2}, {0, 2}, {1000, 2}};
    std::vector<ToneRecord> expected = confirm;
    expected.insert(expected.end(), confirm.begin(), confirm.end());
    EXPECT_EQ(backend_.tones(), expected);
}

TEST_F(ModifyDatabaseTest, DeletingTheLastQuestionShowsTheNewLastOne) {
    writeSubjects({"First", "Second", "Third"});
    // With nothing behind question 3 there is no record to move. Only the count changes, from 3 to
    // 2, and the position has to follow it down because 3 is now past the end.
    keys("GaNNDy");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(header(s), "Question   2 of   2");
        EXPECT_EQ(shownLine(s, 1), "Second");
        expectCatalogue(2);
        // The deleted record is still in the file; the catalogue's count alone puts it out of
        // reach.
        EXPECT_EQ(bank(1), bankOf({"First", "Second", "Third"}));
    });
    runProgramToEnd();
}

TEST_F(ModifyDatabaseTest, TheOnlyQuestionOfABankIsNotDeleted) {
    writeSubjects({"Alone"});
    keys("GaD");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(s.rowBytes(22).substr(3, 72),
                  "Only question left:  remove the whole subject with <H> at the Main Menu.");
        EXPECT_EQ(shownLine(s, 1), "Alone");
    });
    runProgramToEnd();
    EXPECT_EQ(bank(1), bankOf({"Alone"}));
    expectCatalogue(1);
    // A single beep, not the beep, pause and beep of the confirmation: the refusal comes before
    // the user is asked anything.
    EXPECT_EQ(backend_.tones(), beepsOf(1));
}

TEST_F(ModifyDatabaseTest, InsertingAtQuestion1PreviewsAndSavesInFront) {
    writeSubjects({"First", "Second"});
    keys("GaI");
    backend_.check([&](const Screen& s) {
        // No question stands before number 1, so the upper frame shows this joke in its place.
        EXPECT_EQ(s.rowBytes(6).substr(3, 71),
                  "     Before Questions Were Ever Thought Of!                            ");
        EXPECT_EQ(s.rowText(10), "  ╚" + repeat("═", 74) + "╝  ");
        EXPECT_EQ(s.rowText(11),
                  "  ◄ New Question #  1 will go here.  Question #  1 will become Question #  2 ► "
                  " ");
        EXPECT_EQ(s.rowText(12), "  ╔" + repeat("═", 74) + "╗  ");
        // The lower frame repeats the question layout eight rows further down: the stem is in row
        // 14 instead of 6, and "B. no" in row 17 instead of 9.
        EXPECT_EQ(s.rowBytes(14).substr(3, 10), "  1. First");
        EXPECT_EQ(s.rowBytes(17).substr(8, 5), "B. no");
        // While browsing, row 18 holds the correct answer; the insertion screen has to clear it.
        EXPECT_EQ(s.rowBytes(18).substr(3, 70), std::string(70, ' '));
        EXPECT_EQ(s.rowBytes(24).substr(2, 76),
                  "<Q>uestion   <N>ext   <P>revious   <B>egin Insertion   <A>bandon Insertion  ");
    });
    keys("B");
    then([&] {
        // The room is made and counted before the new question is typed.
        EXPECT_EQ(bank(1), bankOf({"First", "First", "Second"}));
        expectCatalogue(3);
    });
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(header(s), "Question   1 of   3");
        EXPECT_EQ(shownLine(s, 1), "");
    });
    keys(questionKeys("New"));
    then([&] {
        EXPECT_EQ(bank(1), bankOf({"New", "First", "Second"}));
        expectCatalogue(3);
    });
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(s.rowBytes(22).substr(3, 41), "What would you like to do ...............");
        EXPECT_EQ(header(s), "Question   1 of   3");
    });
    keys("N");
    backend_.check([&](const Screen& s) { EXPECT_EQ(shownLine(s, 1), "First"); });
    runProgramToEnd();
}

TEST_F(ModifyDatabaseTest, InsertingAtQuestionPOfNShowsTheQuestionBefore) {
    writeSubjects({"First", "Second", "Third"});
    keys("GaNNI");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(s.rowBytes(6).substr(3, 11), "  2. Second");
        EXPECT_EQ(s.rowBytes(9).substr(8, 5), "B. no");
        EXPECT_EQ(
            s.rowText(11),
            "  ◄ New Question #  3 will go here.  Question #  3 will become Question #  4 ►  ");
        EXPECT_EQ(s.rowBytes(14).substr(3, 10), "  3. Third");
    });
    keys("p");  // moving keeps the insertion screen, one place earlier
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(s.rowBytes(6).substr(3, 10), "  1. First");
        EXPECT_EQ(s.rowBytes(14).substr(3, 11), "  2. Second");
        EXPECT_EQ(header(s), "Question   2 of   3");
    });
    // The p moved the place from 3 to 2, so Inserted goes between First and Second, and both later
    // questions move up by one.
    keys("B" + questionKeys("Inserted"));
    runProgramToEnd();
    EXPECT_EQ(bank(1), bankOf({"First", "Inserted", "Second", "Third"}));
    expectCatalogue(4);
}

TEST_F(ModifyDatabaseTest, AbandonedNewQuestionOfAnInsertionTakesTheRoomBackOut) {
    writeSubjects({"First", "Second", "Third"});
    // B at question 2 makes room and raises the count to 4. Giving up the new question must undo
    // both: the later records move back down and the count returns to 3.
    keys("GaNIB{CtrlD}xN");
    backend_.check([&](const Screen& s) {
        EXPECT_TRUE(showsMenu(s));
        // Questions 1 to 3 as before and counted as before; the record the move added past
        // the end is not counted.
        EXPECT_EQ(bank(1).substr(0, 3 * 736), bankOf({"First", "Second", "Third"}));
        expectCatalogue(3);
    });
    runProgramToEnd();
}

TEST_F(ModifyDatabaseTest, InsertionOnAFullDiskMovesNothing) {
    writeSubjects({"First", "Second"});
    // The scratch file of the free-space test cannot be written.
    std::filesystem::create_directory(driveC() / "TEMPA");
    keys("GaIB");
    backend_.check([&](const Screen& s) {
        EXPECT_NE(s.dump().find("Error # 75"), std::string::npos) << s.dump();
        // The bank and the count are untouched, which shows that the space test runs before the
        // first record is moved.
        EXPECT_EQ(bank(1), bankOf({"First", "Second"}));
        expectCatalogue(2);
    });
    runProgramToEnd();
}

TEST_F(ModifyDatabaseTest, AbandonInsertionRedrawsTheQuestionAndEndsThePendingState) {
    writeSubjects({"First", "Second"});
    keys("GaIA");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(shownLine(s, 1), "First");
        // In the insertion screen row 10 is the bottom edge of the upper frame. A side piece
        // followed by blanks shows that the single large frame is back.
        EXPECT_EQ(s.rowText(10).substr(0, 8), "  ║   ");
        EXPECT_EQ(s.rowBytes(18).substr(8, 16), "Correct Answer: ");
        EXPECT_EQ(s.rowText(24).substr(4, 30), "<Q>uestion   <N>ext   <P>revio");
    });
    keys("B");  // no insertion pending: B is a wrong key
    runProgramToEnd();
    EXPECT_EQ(bank(1), bankOf({"First", "Second"}));
    EXPECT_EQ(backend_.tones(), beepsOf(1));
}

TEST_F(ModifyDatabaseTest, PendingInsertionAtTheLastQuestionKeepsItsKeyRules) {
    writeSubjects({"First", "Second"});
    // N at the last question in the insertion loop: a tone, and the browsing keys again,
    // where B is refused while Q brings the insertion screen back.
    keys("GaNINB");
    backend_.check([&](const Screen& s) {
        // Row 24 still offers B, although the key was refused just before: the insertion is
        // pending, but the browsing keys are being read.
        EXPECT_EQ(s.rowBytes(24).substr(2, 76),
                  "<Q>uestion   <N>ext   <P>revious   <B>egin Insertion   <A>bandon Insertion  ");
    });
    keys("Q1{Enter}");
    backend_.check([&](const Screen& s) {
        EXPECT_EQ(s.rowBytes(6).substr(3, 20), "     Before Question");
        EXPECT_EQ(s.rowBytes(14).substr(3, 10), "  1. First");
    });
    keys("B" + questionKeys("Front"));
    runProgramToEnd();
    // N and B refused, then the randomize prompt's beep.
    EXPECT_EQ(backend_.tones(), beepsOf(3));
    // Q1 moved the pending insertion from question 2 to question 1, so Front comes first and both
    // old questions move up.
    EXPECT_EQ(bank(1), bankOf({"Front", "First", "Second"}));
    expectCatalogue(3);
}

}  // namespace
}  // namespace sk::test
