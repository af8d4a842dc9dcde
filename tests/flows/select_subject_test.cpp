// The subject selection screen through the scripted console: the frame and the two-column
// list cell for cell, the running clock, the keys, listOnly, and the notice for a directory
// without subjects or without a catalogue, with where each of them leaves for.

#include "shell/select_subject.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/flow_exits.h"
#include "flows/flow_fixture.h"

namespace sk::test {
namespace {

// An 80-column row built by placing UTF-8 texts at columns (one character per cell).
class RowText {
public:
    // One string for each cell, so that a frame character of several bytes still takes up one
    // column.
    RowText() : cells_(80, " ") {}
    // Columns count from 1, and the text must end by column 80. Later calls overwrite earlier
    // cells, and the returned reference lets calls be chained.
    RowText& at(int column, const std::string& text) {
        std::size_t i = 0;
        int c = column;
        while (i < text.size()) {
            std::size_t n = 1;
            const auto lead = static_cast<unsigned char>(text[i]);
            // The first byte of a UTF-8 character tells its length. The frame's ║ starts with
            // 0xE2, so three bytes go into one cell.
            if (lead >= 0xF0)
                n = 4;
            else if (lead >= 0xE0)
                n = 3;
            else if (lead >= 0xC0)
                n = 2;
            cells_[static_cast<std::size_t>(c - 1)] = text.substr(i, n);
            i += n;
            ++c;
        }
        return *this;
    }
    // The result has 80 characters but more than 80 bytes once frame characters are in it, so it
    // is compared as a whole and not cut by offset.
    std::string str() const {
        std::string out;
        for (const auto& cell : cells_) out += cell;
        return out;
    }

private:
    std::vector<std::string> cells_;
};

// A frame row of the list: the sides and the divider, with texts placed inside.
RowText listRow() {
    // The sides and the divider leave 37 cells in each half, columns 3 to 39 and 41 to 77.
    return RowText().at(2, "║").at(40, "│").at(78, "║");
}

// Right-aligns in three cells, so 20 becomes " 20". The number may have three digits at most,
// since 3 - s.size() is unsigned and would wrap round.
std::string countText(int n) {
    std::string s = std::to_string(n);
    return std::string(3 - s.size(), ' ') + s;
}

class SelectSubjectTest : public FlowTest {
protected:
    // The tests call selectSubject() directly, so the data path and the score counter are set
    // here. The catalogue is left out on purpose: the tests of a missing one rely on that.
    void SetUp() override {
        app().shell.dataPath = "C:\\";
        writeFile(driveC() / "SCORE.CNT", "5\r\n");
    }

    // n subjects "Subject 1".. with counts 10, 20 ..., then free lines up to 20.
    void writeSubjects(int n) {
        std::vector<std::pair<std::string, int>> lines;
        for (int i = 1; i <= 20; ++i) {
            // Subject i counts i * 10 questions, so a count on the screen also tells which slot it
            // came from: 110 belongs to slot 11.
            lines.push_back(i <= n ? std::pair{"Subject " + std::to_string(i), i * 10}
                                   : std::pair{std::string("NO DATA"), 0});
        }
        writeCatalogue(lines);
    }

    // Exceptions such as GoToMainMenu pass through to the caller, which is how the tests see where
    // the screen leaves for.
    void select() {
        runFlow([](App& a) { selectSubject(a); });
    }

    std::vector<ToneRecord> wrongKeyTones(int n) {
        return std::vector<ToneRecord>(static_cast<std::size_t>(n), ToneRecord{1000, 2});
    }

    // Shows whether a file was replaced by a new one even when its bytes are the same. If stat
    // fails, the zeroed struct gives 0.
    ino_t inodeOf(const std::filesystem::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_ino;
    }

    void expectNotice(const std::string& directory) {
        EXPECT_EQ(cells(6, 30, 20), "********************");
        EXPECT_EQ(cells(7, 30, 20), "**      NOTE      **");
        EXPECT_EQ(cells(8, 30, 20), "********************");
        EXPECT_EQ(cells(12, 20, 38), "There isn't any Test Data Bases in the");
        // The whole row is compared, so nothing may be left over after the directory's name.
        EXPECT_EQ(row(13), RowText().at(20, "Directory: " + directory).str());
        EXPECT_EQ(cells(20, 20, 33), "Press any Key to Continue........");
        // A blank last row shows that the selection prompt is not on the screen with the notice.
        EXPECT_EQ(row(25), std::string(80, ' ')) << screen().dump();
    }
};

TEST_F(SelectSubjectTest, OneSubjectScreenCellForCell) {
    writeSubjects(1);
    select();  // the script is used up inside the key loop
    std::vector<std::string> expected(25);
    expected[0] = RowText().at(2, "╔" + repeat("═", 75) + "╗").str();
    expected[1] =
        RowText()
            .at(2, "║")
            .at(4, "12-22-2026          The Scholarkeep - Test Bank Manager          09:00:00")
            .at(78, "║")
            .str();
    expected[2] = RowText().at(2, "╠" + repeat("═", 37) + "╤" + repeat("═", 37) + "╣").str();
    // Rows 4 to 23 start as empty list rows; the line after this loop then replaces row 5, at
    // index 4, with the one subject.
    for (int r = 4; r <= 23; ++r) expected[static_cast<std::size_t>(r - 1)] = listRow().str();
    expected[4] = listRow().at(4, "<A> Subject 1").at(34, " 10").str();
    expected[23] = RowText().at(2, "╚" + repeat("═", 37) + "╧" + repeat("═", 37) + "╝").str();
    expected[24] =
        RowText().at(5, "Please Select a Test Subject or Press <RETURN> for Main Menu.").str();
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(row(r), expected[static_cast<std::size_t>(r - 1)]) << "row " << r << "\n"
                                                                     << screen().dump();
    // One subject in slot 1 makes slot 2 the first free one.
    EXPECT_EQ(app().catalogue.firstFreeSlot, 2);
    EXPECT_EQ(app().shell.scoreCount, 5.0f);
}

TEST_F(SelectSubjectTest, ElevenSubjectsFillTheLeftHalfAndStartTheRight) {
    writeSubjects(11);
    // L would be slot 12, which is free, so it is refused with a tone and the screen waits on for
    // K.
    backend_.key("L").key("K");
    select();
    for (int slot = 2; slot <= 10; ++slot) {
        // Subjects stand on every second row: slot 2 on row 7, slot 10 on row 23, with an empty
        // row above each.
        const int r = 5 + 2 * (slot - 1);
        const std::string letter(1, static_cast<char>('A' + slot - 1));
        EXPECT_EQ(row(r), listRow()
                              .at(4, "<" + letter + "> Subject " + std::to_string(slot))
                              .at(34, countText(slot * 10))
                              .str())
            << slot;
        EXPECT_EQ(row(r - 1), listRow().str()) << slot;
    }
    // Slot 11 starts the right half on the same row as slot 1.
    EXPECT_EQ(row(5), listRow()
                          .at(4, "<A> Subject 1")
                          .at(34, " 10")
                          .at(42, "<K> Subject 11")
                          .at(73, "110")
                          .str());
    EXPECT_EQ(cells(7, 41, 37), std::string(37, ' '));
    EXPECT_EQ(backend_.tones(), wrongKeyTones(1));  // L is not listed
    EXPECT_EQ(app().catalogue.subjectIndex, 11);
    EXPECT_EQ(app().catalogue.testFileName, "TEST.011");
    EXPECT_EQ(app().catalogue.subjectName, "Subject 11");
    EXPECT_EQ(app().catalogue.bankCount, 110);
    EXPECT_EQ(app().catalogue.firstFreeSlot, 12);
}

TEST_F(SelectSubjectTest, TwentySubjectsAndLongNames) {
    writeSubjects(20);
    std::string catalogue = fileBytes(driveC() / "SUBJECT.DAT");
    const std::string longName = "Anatomy and Physiology of the Horse";  // 35 characters
    // The 11 characters replaced are the name and its closing quote, which the new text puts back
    // so that the line stays well formed.
    catalogue.replace(catalogue.find("Subject 10\""), 11, longName + "\"");
    writeFile(driveC() / "SUBJECT.DAT", catalogue);
    backend_.key("J");
    select();
    // The list cuts the name to 25 characters, columns 8 to 32, which keeps it clear of the count
    // at column 34.
    EXPECT_EQ(row(23), listRow()
                           .at(4, "<J> " + longName.substr(0, 25))
                           .at(34, "100")
                           .at(42, "<T> Subject 20")
                           .at(73, "200")
                           .str());
    EXPECT_EQ(row(21), listRow()
                           .at(4, "<I> Subject 9")
                           .at(34, " 90")
                           .at(42, "<S> Subject 19")
                           .at(73, "190")
                           .str());
    // With all twenty slots taken, the first free slot is one past the last.
    EXPECT_EQ(app().catalogue.firstFreeSlot, 21);
    EXPECT_EQ(app().catalogue.subjectIndex, 10);
    EXPECT_EQ(app().catalogue.testFileName, "TEST.010");
    // The cut is for the screen alone; the chosen subject keeps its full 35 characters.
    EXPECT_EQ(app().catalogue.subjectName, longName);
    EXPECT_EQ(app().catalogue.bankCount, 100);
}

TEST_F(SelectSubjectTest, ASubjectWithoutQuestionsEndsTheList) {
    // Beta's count of 0 ends the list, so Gamma is not offered although it has 7 questions.
    writeCatalogue({{"Alpha", 12}, {"Beta", 0}, {"Gamma", 7}});
    backend_.key("B").key("C").key("D").key("1").key(keys::up).key("A");
    select();
    EXPECT_EQ(row(5), listRow().at(4, "<A> Alpha").at(34, " 12").str());
    EXPECT_EQ(row(7), listRow().str());
    EXPECT_EQ(row(9), listRow().str());
    // B, C, D, 1 and the up arrow are each refused with one tone; A is accepted without one.
    EXPECT_EQ(backend_.tones(), wrongKeyTones(5));
    EXPECT_EQ(app().catalogue.firstFreeSlot, 2);
    EXPECT_EQ(app().catalogue.subjectIndex, 1);
    EXPECT_EQ(app().catalogue.testFileName, "TEST.001");
    EXPECT_EQ(app().catalogue.bankCount, 12);
}

TEST_F(SelectSubjectTest, LowerCaseLetterSelectsLikeItsCapital) {
    writeSubjects(3);
    backend_.key("c");
    select();
    EXPECT_TRUE(backend_.tones().empty());
    EXPECT_EQ(app().catalogue.subjectIndex, 3);
    EXPECT_EQ(app().catalogue.testFileName, "TEST.003");
    EXPECT_EQ(app().catalogue.subjectName, "Subject 3");
}

TEST_F(SelectSubjectTest, EnterLeavesForTheMainMenuWithoutWritingTheCatalogue) {
    writeSubjects(2);
    const auto path = driveC() / "SUBJECT.DAT";
    const std::string before = fileBytes(path);
    const ino_t inode = inodeOf(path);
    // Set to a value no listed subject has, so that the last check can tell that Enter selected
    // nothing.
    app().catalogue.subjectIndex = 0;
    backend_.key(keys::enter);
    EXPECT_THROW(select(), GoToMainMenu);
    EXPECT_EQ(fileBytes(path), before);
    // Equal bytes alone would not rule out that the catalogue was written afresh and put in place
    // of the old file.
    EXPECT_EQ(inodeOf(path), inode);
    EXPECT_EQ(app().catalogue.subjectIndex, 0);
}

TEST_F(SelectSubjectTest, ClockRunsOnRowTwo) {
    writeSubjects(1);
    backend_.wait(3).check([](const Screen& s) {
        EXPECT_NE(s.rowText(2).find("Manager          09:00:03"), std::string::npos) << s.dump();
    });
    select();
    EXPECT_EQ(cells(2, 4, 73),
              "12-22-2026          The Scholarkeep - Test Bank Manager          09:00:03");
    // The running clock ends in column 76 and must leave the blank and the frame's side after it
    // as they were.
    EXPECT_EQ(cells(2, 77, 2), " ║");
}

TEST_F(SelectSubjectTest, NameStartingWithABlankLeavesForTheMainMenu) {
    writeCatalogue({{"  Indented", 4}});
    backend_.key("A");
    EXPECT_THROW(select(), GoToMainMenu);
    // One blank follows the bracket and two belong to the name, so the name is shown as it is
    // stored.
    EXPECT_EQ(cells(5, 4, 14), "<A>   Indented");
    // The exit comes after the choice: the index is already 1 when GoToMainMenu is thrown.
    EXPECT_EQ(app().catalogue.subjectIndex, 1);
}

TEST_F(SelectSubjectTest, ListOnlyReturnsWithTheListOnScreen) {
    writeSubjects(3);
    app().catalogue.listOnly = true;
    select();
    EXPECT_EQ(cells(9, 4, 13), "<C> Subject 3");
    EXPECT_EQ(row(25), std::string(80, ' '));
    EXPECT_EQ(app().catalogue.firstFreeSlot, 4);
    // In this mode the index is no choice of the user's but the first free slot, here 4 after
    // three subjects.
    EXPECT_EQ(app().catalogue.subjectIndex, 4);
    EXPECT_EQ(backend_.presentCount(), 0);  // no key was waited for
}

TEST_F(SelectSubjectTest, ListOnlyWithAFullCatalogueDrawsNothing) {
    writeSubjects(20);
    std::string catalogue = fileBytes(driveC() / "SUBJECT.DAT");
    // A free line after twenty subjects makes 21 lines, yet there is no free slot among the
    // twenty.
    writeFile(driveC() / "SUBJECT.DAT", catalogue + "\"NO DATA\",0\r\n");
    app().catalogue.listOnly = true;
    // Marks the screen beforehand: if the list were drawn or the screen cleared, the text would be
    // gone.
    app().console.printAt(1, 1, "untouched");
    select();
    EXPECT_EQ(cells(1, 1, 9), "untouched");
    EXPECT_EQ(row(5), std::string(80, ' '));
    EXPECT_EQ(app().catalogue.firstFreeSlot, 21);
    EXPECT_EQ(app().catalogue.subjectIndex, 21);
}

TEST_F(SelectSubjectTest, ListOnlyCountsSubjectsNotLines) {
    // 19 subjects and two free lines, as a delete of one of twenty leaves the file.
    writeSubjects(19);
    std::string catalogue = fileBytes(driveC() / "SUBJECT.DAT");
    writeFile(driveC() / "SUBJECT.DAT", catalogue + "\"NO DATA\",0\r\n");
    app().catalogue.listOnly = true;
    select();
    EXPECT_EQ(cells(21, 42, 14), "<S> Subject 19");
    // The file has 21 lines, but the slot after 19 subjects is 20; counting lines would give a
    // different number.
    EXPECT_EQ(app().catalogue.firstFreeSlot, 20);
    EXPECT_EQ(app().catalogue.subjectIndex, 20);
}

TEST_F(SelectSubjectTest, ListOnlyWithNoSubjectsGivesSlotOne) {
    writeSubjects(0);
    // With this flag an empty catalogue gives the empty frame and slot 1; without it the next test
    // gets the notice and GoToMainMenu.
    app().catalogue.listOnly = true;
    select();
    EXPECT_EQ(app().catalogue.firstFreeSlot, 1);
    EXPECT_EQ(app().catalogue.subjectIndex, 1);
    EXPECT_EQ(row(5), listRow().str());
}

TEST_F(SelectSubjectTest, NoSubjectsGivesTheNoticeThenTheMainMenu) {
    writeSubjects(0);
    const std::string before = fileBytes(driveC() / "SUBJECT.DAT");
    backend_.check([&](const Screen&) { expectNotice("C:\\"); }).key("x");
    EXPECT_THROW(select(), GoToMainMenu);
    EXPECT_EQ(fileBytes(driveC() / "SUBJECT.DAT"), before);
}

TEST_F(SelectSubjectTest, MissingCatalogueOnADiskDriveGoesOnToTheDriveScreen) {
    // Here the counter is gone before the screen starts, and the way still leads to the drive
    // screen. Two tests further on it vanishes during the notice, and the exit is the main menu.
    std::filesystem::remove(driveC() / "SCORE.CNT");
    backend_.check([&](const Screen&) {
        expectNotice("C:\\");
        // The fresh catalogue must not exist yet while the notice is shown; it is found after the
        // key.
        EXPECT_FALSE(std::filesystem::exists(driveC() / "SUBJECT.DAT"));
    });
    backend_.key(keys::esc);
    EXPECT_THROW(select(), GoToDriveDirectory);
    std::string fresh;
    // A fresh catalogue is twenty free lines, one for each slot.
    for (int i = 0; i < 20; ++i) fresh += "\"NO DATA\",0\r\n";
    EXPECT_EQ(fileBytes(driveC() / "SUBJECT.DAT"), fresh);
    EXPECT_EQ(fileBytes(driveC() / "SCORE.CNT"), "0\r\n");
    EXPECT_EQ(app().shell.scoreCount, 0.0f);
}

TEST_F(SelectSubjectTest, MissingCatalogueOnADisketteGoesToTheMainMenu) {
    // Drive A is not configured, so it lives under the data home.
    app().shell.dataPath = "A:\\";
    backend_.check([&](const Screen&) { expectNotice("A:\\"); }).key(" ");
    EXPECT_THROW(select(), GoToMainMenu);
    // The fresh catalogue is written for the diskette too, although the exit is a different one.
    EXPECT_TRUE(std::filesystem::exists(root() / "home" / "A" / "SUBJECT.DAT"));
}

TEST_F(SelectSubjectTest, MissingCatalogueAndLostCounterGoToTheMainMenu) {
    // The counter disappears while the notice waits: recreating it skips the drive screen.
    backend_.then([&] { std::filesystem::remove(driveC() / "SCORE.CNT"); }).key(" ");
    EXPECT_THROW(select(), GoToMainMenu);
    EXPECT_TRUE(std::filesystem::exists(driveC() / "SUBJECT.DAT"));
    EXPECT_EQ(fileBytes(driveC() / "SCORE.CNT"), "0\r\n");
}

TEST_F(SelectSubjectTest, UnreadableCatalogueGivesTheNoticeAndNoFreshOne) {
    // A directory under the catalogue's name exists but cannot be read as a file, which sets this
    // apart from a missing catalogue.
    std::filesystem::create_directories(driveC() / "SUBJECT.DAT");
    backend_.check([&](const Screen&) { expectNotice("C:\\"); }).key(" ");
    EXPECT_THROW(select(), GoToMainMenu);
    EXPECT_TRUE(std::filesystem::is_directory(driveC() / "SUBJECT.DAT"));
}

TEST_F(SelectSubjectTest, DamagedLineEndsTheListWithoutHarm) {
    // The second line lacks its closing quote. The list ends there, so Art is not offered even
    // though its own line is sound.
    writeFile(driveC() / "SUBJECT.DAT", "\"Biology\",12\r\n\"Chem,3\r\n\"Art\",4\r\n");
    // B is refused with the one tone, and the small a then still selects Biology.
    backend_.key("B").key("a");
    select();
    EXPECT_EQ(row(7), listRow().str());
    EXPECT_EQ(backend_.tones(), wrongKeyTones(1));
    EXPECT_EQ(app().catalogue.subjectName, "Biology");
}

TEST_F(SelectSubjectTest, UnreadableScoreCounterIsRecreated) {
    std::filesystem::remove(driveC() / "SCORE.CNT");
    // A leftover count in memory, so that the 0 checked below must come from recreating the
    // counter.
    app().shell.scoreCount = 9;
    writeSubjects(1);
    backend_.key("A");
    select();
    EXPECT_EQ(app().shell.scoreCount, 0.0f);
    EXPECT_EQ(fileBytes(driveC() / "SCORE.CNT"), "0\r\n");
}

}  // namespace
}  // namespace sk::test
