// A user's whole day with the built program on a real terminal, from an empty data folder: a
// subject is created and three questions typed (a word wrap, graphics characters, insert
// mode), one is changed and one inserted at the front; a learn run and a practice test are
// taken and the scores reviewed; a random test with its answer sheet goes to the spool file;
// a second subject is typed in bursts, merged into the first and deleted; the program is left,
// a GIFT file is imported from the command line, and the imported subject is learned. After
// every step the screen rows and the bytes on disk are checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/temp_folder.h"
#include "store/question_record.h"
#include "terminal/tmux_session.h"

namespace sk {
namespace {

using test::TmuxSession;

// Characters 1.. of a UTF-8 text, counted as the terminal counts columns.
std::vector<std::string> characters(const std::string& utf8) {
    // A UTF-8 continuation byte has the form 10xxxxxx, so it is joined to the entry before it,
    // while other bytes start a new entry. "28\xC2\xB0C" is five bytes but gives four entries: 2,
    // 8, the degree sign and C. A continuation byte with nothing before it gets an entry of its
    // own, so back() is not called on an empty vector. One entry stands for one screen column,
    // which holds for the letters, borders and arrows checked here.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if ((byte & 0xC0) == 0x80 && !out.empty()) {
            out.back() += utf8[i];
        } else {
            out.emplace_back(1, utf8[i]);
        }
    }
    return out;
}

// The text of screen columns col to col + width - 1 of a captured row.
std::string columns(const std::string& row, int col, int width) {
    // Columns count from 1, so col must be at least 1. Captured rows come without their trailing
    // blanks; columns past the end are therefore filled with blanks, and the result has exactly
    // width characters. This lets a check for blank text succeed on a short or empty row.
    const auto chars = characters(row);
    std::string out;
    for (int c = col; c < col + width; ++c) {
        out += c - 1 < static_cast<int>(chars.size()) ? chars[c - 1] : " ";
    }
    return out;
}

// The std::string fill constructor repeats a single byte, which cannot build a border from "═",
// three bytes long in UTF-8. This appends the whole text count times instead; a count of zero
// gives an empty string.
std::string repeat(const std::string& text, int count) {
    std::string out;
    for (int k = 0; k < count; ++k) out += text;
    return out;
}

// A row of 80 columns: blanks with the given texts placed at their columns.
std::string rowOf(const std::map<int, std::string>& texts) {
    // One cell holds one whole character, however many bytes it has, so the texts land on screen
    // columns rather than byte offsets. Texts must end by column 80, as the writes into cells are
    // not bounds-checked. {1, "║"} and {80, "║"} give two borders with 78 blanks between them.
    // Trailing blanks are dropped so that the result can equal a captured row.
    std::vector<std::string> cells(80, " ");
    for (const auto& [col, text] : texts) {
        int c = col;
        for (const auto& ch : characters(text)) cells[c++ - 1] = ch;
    }
    std::string out;
    for (const auto& cell : cells) out += cell;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// One question serves both as what is typed and as what must be on disk afterwards. Its text lines
// and reference use the program's one-byte character codes, because they are packed into records,
// whereas right is UTF-8, because it is compared with the captured screen. For the degree sign
// that means \xF8 in lines and \xC2\xB0 in right.
struct Question {
    std::vector<std::string> lines;  // text lines 1.., unpadded
    char answer;
    std::string reference;
    bool keepOrder;
    std::string right;  // the right alternative's text, to find its letter on screen

    // Builds the record in memory: entries 1 to 11 take the text lines, and lines the question
    // does not have become empty strings. The mark for keeping the order of the alternatives has
    // no entry of its own here; makeReferenceField combines it with the reference text. A change
    // to keepOrder alone therefore changes the reference entry.
    WorkingQuestion record() const {
        WorkingQuestion q{};
        for (std::size_t k = 1; k <= 11; ++k) q[k] = k <= lines.size() ? lines[k - 1] : "";
        q[questionRecord::answerEntry] = std::string(1, answer);
        q[questionRecord::referenceEntry] = makeReferenceField(reference, keepOrder);
        return q;
    }
    // The packed form is what the question files are compared with, byte for byte, so one expected
    // record covers the text, the answer, the reference and the order mark together.
    std::string bytes() const { return packQuestion(record()); }
    // The record as the program reads it back: every field padded to its width.
    WorkingQuestion stored() const {
        // Packing and unpacking again gives the padded fields without repeating their widths in
        // the test. The printout checks need this form, since they look at the first ten
        // characters of a field and expect its padding on paper.
        WorkingQuestion q{};
        unpackQuestion(bytes(), q);
        return q;
    }
};

// A question file is the records one after another, with no header and no separator, so the order
// of the vector is the order of the record numbers. An empty list gives an empty file.
std::string bankOf(const std::vector<Question>& questions) {
    std::string bytes;
    for (const auto& q : questions) bytes += q.bytes();
    return bytes;
}

// The program in a tmux window, with the checks a day needs.
class Day {
public:
    // exec makes the program take the place of the shell, so the pane dies when the program ends
    // and ended() can see it. The drive, the printer and the data folders all point at paths given
    // by the caller, which keeps the user's own files out of the run. The UTF-8 locale fits the
    // UTF-8 texts the checks compare. The single quotes around the last argument keep its
    // backslash from the shell.
    Day(const std::filesystem::path& home, const std::filesystem::path& drive,
        const std::filesystem::path& spool)
        : session_(
              "exec env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 SCHOLARKEEP_BELL=1 "
              "HOME=" +
                  test::shellQuote(home.string()) +
                  " XDG_DATA_HOME=" + test::shellQuote((home / "data").string()) +
                  " SCHOLARKEEP_DRIVE_C=" + test::shellQuote(drive.string()) +
                  " SCHOLARKEEP_PRINTER=" + test::shellQuote(spool.string()) + " " +
                  test::shellQuote(SCHOLARKEEP_BINARY) + " '/C:\\'",
              home) {}

    TmuxSession& session() { return session_; }
    std::string screen() const { return session_.capture(); }

    // Row r (from 1) of the pane.
    std::string row(int r) const {
        // Takes a fresh capture on each call, so two calls can see two different moments. A row
        // below the last captured one reads as empty instead of going out of range.
        const auto rows = session_.rows();
        return r - 1 < static_cast<int>(rows.size()) ? rows[r - 1] : "";
    }
    // Waits until text stands somewhere on the screen.
    bool shows(const std::string& text, double seconds = 10) const {
        // Used where the place of the text does not matter, mostly for screen titles. It returns a
        // plain bool, so callers add the screen to the failure message themselves.
        return session_.waitFor(text, seconds);
    }
    // Waits until text stands at row r, column col.
    testing::AssertionResult showsAt(int r, int col, const std::string& text,
                                     double seconds = 10) const {
        // The width is counted in characters, not bytes: "C. About 60°C" is 13 columns though it
        // has 14 bytes. The row is captured again on each poll, so a screen that is still being
        // drawn gets time to settle. Text before col or after the width is ignored, which is why
        // some expected texts end in blanks: these prove that an older, longer message has been
        // wiped.
        const int width = static_cast<int>(characters(text).size());
        if (test::waitUntil([&] { return columns(row(r), col, width) == text; }, seconds))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "row " << r << ", column " << col << " reads \"" << columns(row(r), col, width)
               << "\", not \"" << text << "\"";
    }
    // Waits until row r reads exactly expected (trailing blanks dropped).
    testing::AssertionResult rowReads(int r, const std::string& expected,
                                      double seconds = 10) const {
        // Stricter than showsAt, because stray text anywhere in the row makes it fail. It suits
        // borders and rows that must be empty apart from their frame.
        if (test::waitUntil([&] { return row(r) == expected; }, seconds))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "row " << r << " reads\n\"" << row(r) << "\", not\n\"" << expected << "\"";
    }
    // Waits until the terminal's cursor is shown at row r, column col.
    testing::AssertionResult cursorAt(int r, int col) const {
        // tmux counts the cursor position from 0, while the test counts rows and columns from 1.
        // Row 5, column 18 thus becomes "17,4,1". The last figure is the visibility flag, so a
        // cursor at the right place but hidden does not pass.
        const std::string want = std::to_string(col - 1) + "," + std::to_string(r - 1) + ",1";
        const auto cursor = [&] {
            return session_.format("#{cursor_x},#{cursor_y},#{cursor_flag}");
        };
        if (test::waitUntil([&] { return cursor() == want; })) return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "cursor (x,y,shown from 0) " << cursor() << ", not " << want;
    }
    bool cursorHidden() const {
        return test::waitUntil([&] { return session_.format("#{cursor_flag}") == "0"; });
    }
    // Whether row r shows a running clock hh:mm:ss from column col.
    bool clockAt(int r, int col) const {
        // Looks once without waiting, so the caller must know that the screen is already drawn.
        // columns() gives eight characters of at least one byte each, which makes the indexes 0 to
        // 7 valid. Only the shape is tested, since the time itself changes from run to run.
        const std::string t = columns(row(r), col, 8);
        for (int k : {0, 1, 3, 4, 6, 7})
            if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
        return t[2] == ':' && t[5] == ':';
    }

    // Takes tmux key names such as "Enter", "C-a" (Ctrl+A), "M-g" (Alt+G) and "IC" (Insert).
    // Single letters can go in the same list, which sends them together with the named keys in one
    // call.
    void keys(const std::vector<std::string>& names) const { session_.sendKeys(names); }
    void type(const std::string& text) const { session_.sendText(text); }
    // Types text one character at a time, waiting for each to be echoed at row r from col.
    bool typeEchoed(int r, int col, const std::string& text) const {
        // After character k the first k + 1 characters must stand on the row before the next one
        // is sent, so a lost or doubled character stops the typing where it happens. The text is
        // cut by bytes, so it must be ASCII, and it must fit on one row because the start column
        // stays fixed.
        for (std::size_t k = 0; k < text.size(); ++k) {
            session_.sendText(text.substr(k, 1));
            if (!showsAt(r, col, text.substr(0, k + 1))) return false;
        }
        return true;
    }

    // The letter under which a study screen shows the alternative text (rows 8 to 16,
    // "a. text" or "A. text" from column 10), or 0.
    char letterOf(const std::string& text) const {
        // Study screens may shuffle the alternatives, so a letter has to be looked up by its text.
        // For "About 28°C", ten characters, 13 columns are compared: the letter, a dot, a blank
        // and the text. What follows those columns is not looked at, so the text must not be the
        // beginning of another alternative in the same question. Upper and lower case letters both
        // come back as upper case. There is no waiting, so callers first wait for the answer
        // prompt.
        for (int r = 7; r <= 16; ++r) {
            const std::string line = row(r);
            const std::string shown =
                columns(line, 10, static_cast<int>(characters(text).size()) + 3);
            if (shown.size() >= 3 && shown.substr(1, 2) == ". " && shown.substr(3) == text &&
                std::isalpha(static_cast<unsigned char>(shown[0])))
                return static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
        }
        return 0;
    }

    // Waits for the process to end, which must come before exitStatus() is read.
    bool ended() const {
        return test::waitUntil([&] { return session_.paneDead(); });
    }

private:
    TmuxSession session_;
};

const std::string mainMenu = "M A I N     M E N U";

// The catalogue's lines.
std::string catalogue(const std::vector<std::pair<std::string, int>>& entries) {
    // Each subject is a quoted name, a comma and the question count, closed by CR LF: {"Ocean
    // Life", 3} becomes "Ocean Life",3 with the quotes around the name. The order of the entries
    // matters, as the first is subject A and the second subject B.
    std::string out;
    for (const auto& [name, count] : entries)
        out += "\"" + name + "\"," + std::to_string(count) + "\r\n";
    return out;
}

// One 55-byte line of the score log.
std::string scoreLine(const std::string& date, const std::string& subject, const std::string& mode,
                      const std::string& asked, const std::string& score) {
    // resize both pads short text with blanks and cuts long text, so the fields keep their places:
    // 10 + 30 + 5 + 4 + 6 = 55 bytes. No line ending is added, and the tests join these lines
    // directly to get the expected log.
    auto pad = [](std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text;
    };
    return pad(date, 10) + pad(subject, 30) + pad(mode, 5) + pad(asked, 4) + pad(score, 6);
}

// The questions of the day, as the user types them.
const Question whale{
    {"Which animal is the largest that has ever lived in all the ", "oceans of Earth?", "",
     "A. Blue whale", "B. Great white shark", "C. Giant squid"},
    'A',
    "Nature p. 12",
    false,
    "Blue whale"};
// The degree sign is byte \xF8 in the record. The literals are split before the C because a hex
// escape takes in all hex digits that follow, and C is one; unsplit, the escape would be \xF8C,
// which does not fit a char. The same split is needed after \xB0 in the UTF-8 text.
const Question warmth{{"How warm is the sea surface at the equator?", "",
                       "A. About 28\xF8"
                       "C",
                       "B. About 5\xF8"
                       "C",
                       "C. About 60\xF8"
                       "C"},
                      'A',
                      "None Listed.",
                      true,
                      "About 28\xC2\xB0"
                      "C"};
const Question tides{{"What pulls the tides?", "", "A. The Moon", "B. The wind", "C. Whales"},
                     'A',
                     "Tide tables",
                     false,
                     "The Moon"};
// The second question as it stands after the day's change.
const Question warmthChanged{{"How warm is the sea surface at the equator?", "",
                              "A. About 28\xF8"
                              "C",
                              "B. About 5\xF8"
                              "C",
                              "C. About 35\xF8"
                              "C"},
                             'A',
                             "Ocean atlas",
                             true,
                             "About 28\xC2\xB0"
                             "C"};
const Question pacific{
    {"Which ocean is the largest?", "", "A. Pacific", "B. Atlantic", "C. Indian"},
    'A',
    "Atlas p. 1",
    false,
    "Pacific"};
// The reference is the text the program fills in itself when Enter is pressed at the reference
// prompt without typing anything.
const Question nile{{"Which is the longest river?", "", "A. Nile", "B. Thames"},
                    'A',
                    "None Listed.",
                    false,
                    "Nile"};
const Question danube{{"Where does the Danube end?", "", "A. Black Sea", "B. North Sea"},
                      'A',
                      "Atlas 9",
                      true,
                      "Black Sea"};

// Which of the day's questions a study screen shows, by its first line at row 6.
const Question* shownQuestion(const Day& day, const std::vector<const Question*>& bank) {
    // Reads the row once, so callers wait for the question number first. Trailing blanks of the
    // stored line are cut, because the first line of whale ends in the blank left by the word
    // wrap. The first match wins, and warmth and warmthChanged share their first line, so a bank
    // passed here should hold just one of them. The result is a pointer into the bank, which lets
    // callers compare questions by address, or null when nothing matches.
    const std::string line = day.row(6);
    for (const Question* q : bank) {
        std::string first = q->lines[0];
        while (!first.empty() && first.back() == ' ') first.pop_back();
        if (line.find(first) != std::string::npos) return q;
    }
    return nullptr;
}

// The saved-question prompt after a question of the add loop, answered with yesOrNo.
void expectSavedAndAnswer(Day& day, const std::string& yesOrNo) {
    // A failed ASSERT in a helper returns from the helper, not from the test that called it. The
    // test would carry on and stop at its next ASSERT about the screen. Both rows are waited for
    // before the key is sent, so that the answer reaches this prompt and not the one before it.
    ASSERT_TRUE(day.showsAt(22, 6, "Your Question has been saved...")) << day.screen();
    ASSERT_TRUE(day.showsAt(
        23, 6, "Do you want add more questions to this test database?  <Y>es  or  <N>o"))
        << day.screen();
    day.type(yesOrNo);
}

TEST(DayTerminalTest, AWholeDayFromAnEmptyDataFolder) {
    // Without tmux there is no terminal to test on, so the test is skipped. A missing program is a
    // failed build, so that fails instead.
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::filesystem::exists(SCHOLARKEEP_BINARY)) << SCHOLARKEEP_BINARY;
    test::TempFolder folder;
    const std::filesystem::path home = folder.path();
    const std::filesystem::path drive = home / "drive-c";
    const std::filesystem::path spool = home / "spool.txt";
    std::filesystem::create_directories(drive);
    test::writeBytes(home / "ZEB.CRT", " 15 " + std::string(10, ' ') + " 0 \r\n");

    // The session is held by pointer so that it can be closed in the middle of the test and a
    // second one started on the same folders. That shows what the program finds again from disk
    // alone.
    auto day = std::make_unique<Day>(home, drive, spool);
    ASSERT_TRUE(day->session().started());
    ASSERT_TRUE(day->shows(mainMenu)) << day->screen();
    EXPECT_TRUE(day->cursorHidden());
    // The date is taken from the menu and reused in all later expectations for screens, the score
    // log and the printout. They must agree with what the program shows, so the test needs no date
    // formatting of its own. The size check makes sure that the ten columns are ten bytes, which
    // the indexes below rely on.
    const std::string today = columns(day->row(3), 8, 10);
    ASSERT_EQ(today.size(), 10u) << day->screen();
    EXPECT_EQ(today[2], '-');
    EXPECT_EQ(today[5], '-');

    // --- A first subject from an empty data folder ---------------------------------------
    // No catalogue yet: the notice, a fresh catalogue, and the drive and directory screen.
    day->keys({"e"});
    // Through the whole test, ASSERT guards the screens on which the next key depends, since a key
    // sent to the wrong screen would make all later results meaningless. EXPECT is used for
    // details whose failure still lets the day go on.
    ASSERT_TRUE(day->showsAt(12, 20, "There isn't any Test Data Bases in the")) << day->screen();
    EXPECT_TRUE(day->showsAt(13, 20, "Directory: C:\\")) << day->screen();
    EXPECT_TRUE(day->showsAt(20, 20, "Press any Key to Continue........")) << day->screen();
    day->keys({"Space"});
    ASSERT_TRUE(day->shows("C H A N G E   DRIVE/DIRECTORY")) << day->screen();
    // The files are read after the next screen has appeared, as there is no other sign that the
    // program has finished writing. The fresh catalogue has twenty placeholder entries, and the
    // score counter starts at 0.
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"), repeat("\"NO DATA\",0\r\n", 20));
    EXPECT_EQ(test::readBytes(drive / "SCORE.CNT"), "0\r\n");
    day->keys({"n"});
    ASSERT_TRUE(day->shows(mainMenu)) << day->screen();

    day->keys({"e"});
    ASSERT_TRUE(day->showsAt(2, 4, today + "          The Scholarkeep - Test Bank Manager"))
        << day->screen();
    ASSERT_TRUE(day->showsAt(5, 3, " <A> ")) << day->screen();
    // The name starts at column 8 and has ten characters, which puts the cursor at column 18.
    ASSERT_TRUE(day->typeEchoed(5, 8, "Ocean Life")) << day->screen();
    EXPECT_TRUE(day->cursorAt(5, 18));
    day->keys({"Enter"});
    ASSERT_TRUE(day->showsAt(3, 57, "Question   1 of   1")) << day->screen();
    EXPECT_TRUE(day->showsAt(3, 6, "SUBJECT: Ocean Life")) << day->screen();
    EXPECT_TRUE(day->showsAt(
        22, 6, "Enter a Question and Alternative Answers (A, B, C, D, E, etc.)          "))
        << day->screen();
    EXPECT_TRUE(day->showsAt(
        23, 6, "Auto-Wrap Around exists, but, you may End a Line with the <ENTER> Key.  "))
        << day->screen();
    EXPECT_TRUE(day->showsAt(18, 9, "Correct Answer:     Rnd. Distr. Y       Ref: "))
        << day->screen();
    // Naming the subject replaces the twenty placeholders by the used entry and one free one. The
    // count stays 0, and the question file is created empty, until the first question is saved.
    // The save then writes the catalogue without the free entry, as the check after question 1
    // shows.
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"),
              catalogue({{"Ocean Life", 0}, {"NO DATA", 0}}));
    ASSERT_TRUE(std::filesystem::exists(drive / "TEST.001"));
    EXPECT_EQ(std::filesystem::file_size(drive / "TEST.001"), 0u);

    // Question 1, typed key by key: "oceans" crosses column 65 and wraps to line 2 whole.
    const std::string stem = "Which animal is the largest that has ever lived in all the oceans";
    // The whole stem has 65 characters, and the first 64 end in "ocean". They are checked to stay
    // on one line before the final "s" is sent by itself, so the wrap is tied to exactly that key.
    ASSERT_TRUE(day->typeEchoed(6, 9, stem.substr(0, 64))) << day->screen();
    day->type("s");
    // The first line must shrink to its 59 characters, including the blank after "the". The whole
    // row is compared, so a leftover "ocean" in front of the right border would be noticed.
    ASSERT_TRUE(day->rowReads(6, rowOf({{3, "║"}, {9, whale.lines[0]}, {78, "║"}})))
        << day->screen();
    ASSERT_TRUE(day->showsAt(7, 9, "oceans ")) << day->screen();
    EXPECT_TRUE(day->cursorAt(7, 15));  // just after the fragment that moved down
    day->type(" of Earth?");
    ASSERT_TRUE(day->showsAt(7, 9, "oceans of Earth?")) << day->screen();
    day->keys({"Enter", "Enter"});
    for (const std::string& line : whale.lines) {
        if (line.empty() || line[1] != '.') continue;
        day->type(line);
        const int r = line[0] == 'A' ? 9 : line[0] == 'B' ? 10 : 11;
        ASSERT_TRUE(day->showsAt(r, 9, line)) << day->screen();
        if (line[0] != 'C') day->keys({"Enter"});
    }
    day->keys({"C-a"});
    ASSERT_TRUE(day->showsAt(
        22, 6, "Please Enter the Letter that will Indicate the Correct Answer.        "))
        << day->screen();
    EXPECT_TRUE(day->showsAt(23, 6, "CORRECT ANSWER: ")) << day->screen();
    // The prompt starts at column 6 and has 16 characters with its final blank, so input begins at
    // column 22. The reference below starts there too, and its 12 characters take the cursor to
    // column 34.
    EXPECT_TRUE(day->cursorAt(23, 22));
    // The small letter is accepted and shown as a capital on row 18, which is also how it must be
    // stored.
    day->type("a");
    ASSERT_TRUE(day->showsAt(
        22, 6, "Reference for your Question?  You may enter up to 19 Characters for  "))
        << day->screen();
    EXPECT_TRUE(day->showsAt(18, 9, "Correct Answer: A")) << day->screen();
    EXPECT_TRUE(day->showsAt(23, 6, "your REFERENCE: ")) << day->screen();
    ASSERT_TRUE(day->typeEchoed(23, 22, "Nature p. 12")) << day->screen();
    EXPECT_TRUE(day->cursorAt(23, 34));
    day->keys({"Enter"});
    ASSERT_TRUE(day->showsAt(
        22, 6, "Can the Distractors in this question be RANDOMIZED?                  "))
        << day->screen();
    EXPECT_TRUE(day->showsAt(
        23, 6, "Enter <N>o or any other key for YES.                                  "))
        << day->screen();
    EXPECT_TRUE(day->showsAt(18, 49, "Ref: Nature p. 12")) << day->screen();
    day->type("y");
    ASSERT_TRUE(
        day->showsAt(22, 6, "Do you want to make any changes to your question? <Y>es  or  <N>o   "))
        << day->screen();
    EXPECT_EQ(test::readBytes(drive / "TEST.001"), "");  // nothing is saved before the answer
    day->type("n");
    expectSavedAndAnswer(*day, "y");
    // The helper has already waited for the saved notice, and the test relies on the record being
    // on disk by then. Comparing the whole file also proves that nothing was written after the
    // single record.
    EXPECT_EQ(test::readBytes(drive / "TEST.001"), whale.bytes());
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"), catalogue({{"Ocean Life", 1}}));

    // Question 2: the degree signs come from graphics mode (Alt+G, then U).
    ASSERT_TRUE(day->showsAt(3, 57, "Question   2 of   2")) << day->screen();
    ASSERT_TRUE(day->showsAt(18, 9, "Correct Answer:     Rnd. Distr. Y       Ref: "))
        << day->screen();
    // No waiting between characters here: the text goes in as one burst, which tests that the
    // program keeps up with typing that arrives faster than it echoes.
    day->type("How warm is the sea surface at the equator?");
    day->keys({"Enter", "Enter"});
    // The graphics indicator is awaited both on and off for each amount. Without the first wait
    // the U could be taken as a letter, and without the second the C after the degree sign could
    // still be read as a graphics key. The indicator is 13 columns wide, so 13 blanks show that it
    // has been wiped completely.
    for (const char* amountText : {"A. About 28", "B. About 5", "C. About 60"}) {
        const std::string amount = amountText;
        day->type(amount);
        day->keys({"M-g"});
        ASSERT_TRUE(day->showsAt(3, 43, " GRAPHICS ON ")) << day->screen();
        day->keys({"U", "M-g"});
        ASSERT_TRUE(day->showsAt(3, 43, "             ")) << day->screen();
        day->type("C");
        if (amount[0] != 'C') day->keys({"Enter"});
    }
    ASSERT_TRUE(day->showsAt(10, 9, "C. About 60°C")) << day->screen();
    EXPECT_TRUE(day->showsAt(8, 9, "A. About 28°C")) << day->screen();
    // The answer, the reference and the mark in one burst: Enter keeps "None Listed.", and
    // N keeps the alternatives in their order.
    day->keys({"C-a", "a", "Enter", "n"});
    ASSERT_TRUE(day->showsAt(22, 6, "Do you want to make any changes to your question?"))
        << day->screen();
    EXPECT_TRUE(day->showsAt(18, 9, "Correct Answer: A   Rnd. Distr. N       Ref: None Listed."))
        << day->screen();
    day->type("n");
    expectSavedAndAnswer(*day, "y");
    EXPECT_EQ(test::readBytes(drive / "TEST.001"), whale.bytes() + warmth.bytes());
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"), catalogue({{"Ocean Life", 2}}));

    // Question 3: "the " is put in with insert mode, the cursor a block meanwhile.
    ASSERT_TRUE(day->showsAt(3, 57, "Question   3 of   3")) << day->screen();
    day->type("What pulls tides?");
    ASSERT_TRUE(day->showsAt(6, 9, "What pulls tides?")) << day->screen();
    // The cursor stands behind the question mark after typing. "tides?" has six characters, so six
    // steps left put it on the "t", and Insert switches the mode.
    day->keys({"Left", "Left", "Left", "Left", "Left", "Left", "IC"});
    for (std::size_t k = 1; k <= 4; ++k) {
        day->type(std::string(1, "the "[k - 1]));
        // After each letter the rest of the line must have moved right by one: after the first it
        // reads "What pulls ttides?". The blank at the end of the expected text shows that the
        // moved part left nothing behind it.
        ASSERT_TRUE(
            day->showsAt(6, 9, "What pulls " + std::string("the ").substr(0, k) + "tides? "))
            << day->screen();
    }
    // Insert is switched off first, so that later typing overwrites as before. The cursor is then
    // still in the middle of the line, and Enter moves to the next line without splitting this
    // one; the record compared further down holds the question in one piece.
    day->keys({"IC", "Enter", "Enter"});
    // A carriage return inside typed text acts as the Enter key, so a whole block of lines can be
    // sent in one burst.
    day->type("A. The Moon\rB. The wind\rC. Whales");
    ASSERT_TRUE(day->showsAt(10, 9, "C. Whales")) << day->screen();
    day->keys({"C-a", "a"});
    ASSERT_TRUE(day->showsAt(23, 6, "your REFERENCE: ")) << day->screen();
    day->type("Tide tables\r");
    ASSERT_TRUE(day->showsAt(22, 6, "Can the Distractors in this question be RANDOMIZED?"))
        << day->screen();
    // The prompt takes any key but N as yes. Space tests that, and it is why tides has keepOrder
    // set to false.
    day->keys({"Space"});
    ASSERT_TRUE(day->showsAt(22, 6, "Do you want to make any changes to your question?"))
        << day->screen();
    day->type("n");
    // N leaves the add loop and goes back to the main menu, whereas Y opened an empty form for the
    // next question.
    expectSavedAndAnswer(*day, "n");
    ASSERT_TRUE(day->shows(mainMenu)) << day->screen();
    EXPECT_EQ(test::readBytes(drive / "TEST.001"), bankOf({whale, warmth, tides}));
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"), catalogue({{"Ocean Life", 3}}));

    // --- Modify: change question 2, then insert a new question 1 ---------------------------
    day->keys({"g"});
    ASSERT_TRUE(day->showsAt(5, 3, " <A> Ocean Life")) << day->screen();
    day->keys({"a"});
    ASSERT_TRUE(day->showsAt(3, 57, "Question   1 of   3")) << day->screen();
    EXPECT_TRUE(day->showsAt(
        24, 3, "<Q>uestion   <N>ext   <P>revious   <E>dit   <I>nsert   <D>elete   <M>ainmenu"))
        << day->screen();
    EXPECT_TRUE(day->rowReads(
        20, "╔" + repeat("═", 23) + " Test Database Modification Menu " + repeat("═", 22) + "╗"))
        << day->screen();
    EXPECT_TRUE(day->showsAt(6, 9, whale.lines[0])) << day->screen();
    day->keys({"n"});
    ASSERT_TRUE(day->showsAt(3, 57, "Question   2 of   3")) << day->screen();
    ASSERT_TRUE(day->showsAt(6, 9, "How warm is the sea surface")) << day->screen();
    EXPECT_TRUE(day->showsAt(
        22, 4, "What would you like to do ...............                               "))
        << day->screen();
    day->keys({"e"});
    ASSERT_TRUE(day->showsAt(
        22, 4, "Edit Field is Now Activated ......  Keys Below Are Now Available ....   "))
        << day->screen();
    EXPECT_TRUE(day->showsAt(
        24, 3, " <Esc>   <TAB>   <ENTER>   <INSERT>   <BS>   <DELETE>   <↑>  <↓>  <←>  <→>  "))
        << day->screen();
    // To line 5, two words on, and overwrite "60" with "35".
    day->keys({"Down", "Down", "Down", "Down", "C-Right", "C-Right"});
    day->type("35");
    ASSERT_TRUE(day->showsAt(10, 9, "C. About 35°C")) << day->screen();
    // Ctrl+R goes straight to the reference prompt, so the stored answer A is kept. In the burst
    // that follows, the carriage return ends the reference and the N keeps the alternatives in
    // their order.
    day->keys({"C-r"});
    ASSERT_TRUE(day->showsAt(23, 6, "your REFERENCE: ")) << day->screen();
    day->type("Ocean atlas\rn");
    ASSERT_TRUE(day->showsAt(22, 6, "Do you want to make any changes to your question?"))
        << day->screen();
    day->type("n");
    // Back to browsing, the edited question on show as the editor left it.
    ASSERT_TRUE(day->showsAt(24, 3, "<Q>uestion   <N>ext")) << day->screen();
    EXPECT_TRUE(day->showsAt(18, 49, "Ref: Ocean atlas")) << day->screen();
    // Only the second record may differ from before, and the count stays at 3: an edit replaces a
    // record in place. Comparing the whole file would also show a neighbour that had been moved or
    // damaged.
    EXPECT_EQ(test::readBytes(drive / "TEST.001"), bankOf({whale, warmthChanged, tides}));
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"), catalogue({{"Ocean Life", 3}}));

    day->keys({"p"});
    ASSERT_TRUE(day->showsAt(3, 57, "Question   1 of   3")) << day->screen();
    day->keys({"i"});
    ASSERT_TRUE(day->showsAt(
        24, 3, "<Q>uestion   <N>ext   <P>revious   <B>egin Insertion   <A>bandon Insertion  "))
        << day->screen();
    // Insertion goes in front of the question on show. At question 1 there is nothing before it,
    // so the upper half has this text in place of a previous question, and the lower half shows
    // the question that will move down.
    EXPECT_TRUE(day->showsAt(
        6, 4, "     Before Questions Were Ever Thought Of!                            "))
        << day->screen();
    EXPECT_TRUE(day->rowReads(11,
                              "  ◄ New Question #  1 will go here.  Question #  1 will "
                              "become Question #  2 ►"))
        << day->screen();
    EXPECT_TRUE(day->showsAt(14, 4, "  1.")) << day->screen();
    EXPECT_TRUE(day->showsAt(14, 9, whale.lines[0])) << day->screen();
    day->keys({"b"});
    ASSERT_TRUE(day->showsAt(3, 57, "Question   1 of   4")) << day->screen();
    ASSERT_TRUE(day->showsAt(22, 6, "Enter a Question and Alternative Answers")) << day->screen();
    // Room is made before anything is typed: record 1 is still the old first question.
    EXPECT_EQ(test::readBytes(drive / "TEST.001"), bankOf({whale, whale, warmthChanged, tides}));
    // The count goes up together with the file, before the new text exists, so file and catalogue
    // agree even at this point. Record 1 is still a copy of the old first question and is
    // overwritten once the new one is saved.
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"), catalogue({{"Ocean Life", 4}}));
    // The new question in one burst, as a fast typist sends it.
    day->type("Which ocean is the largest?\r\rA. Pacific\rB. Atlantic\rC. Indian");
    day->keys({"C-a", "a"});
    day->type("Atlas p. 1\ry");
    ASSERT_TRUE(day->showsAt(22, 6, "Do you want to make any changes to your question?"))
        << day->screen();
    day->type("n");
    ASSERT_TRUE(day->showsAt(22, 4, "What would you like to do")) << day->screen();
    EXPECT_TRUE(day->showsAt(3, 57, "Question   1 of   4")) << day->screen();
    // The new question has taken the place of the copy, and the old ones follow in their former
    // order, each one number higher.
    EXPECT_EQ(test::readBytes(drive / "TEST.001"), bankOf({pacific, whale, warmthChanged, tides}));
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"), catalogue({{"Ocean Life", 4}}));
    day->keys({"m"});
    ASSERT_TRUE(day->shows(mainMenu)) << day->screen();

    // The same order as the file, so a question at index n - 1 is record n. The learn run, the
    // decoding of the answer key and the expected printout depend on this; a change to the typed
    // bank has to be made here as well.
    const std::vector<const Question*> oceanBank = {&pacific, &whale, &warmthChanged, &tides};

    // --- Learn the whole subject: one wrong answer on the way -----------------------------
    day->keys({"l"});
    ASSERT_TRUE(day->showsAt(5, 3, " <A> Ocean Life")) << day->screen();
    EXPECT_TRUE(
        day->showsAt(25, 5, "Please Select a Test Subject or Press <RETURN> for Main Menu."))
        << day->screen();
    day->keys({"a"});
    ASSERT_TRUE(day->showsAt(22, 5, "You have 4 questions in the Test")) << day->screen();
    EXPECT_TRUE(day->showsAt(23, 5, "Bank: Ocean Life")) << day->screen();
    EXPECT_TRUE(day->showsAt(22, 43, "Enter the NUMBER of questions you")) << day->screen();
    ASSERT_TRUE(day->showsAt(23, 43, "want to work with, or 'ALL':")) << day->screen();
    // Three spellings are used during the test, "All" here, "all" for printing and "ALL" after the
    // import, so upper and lower case must count as the same.
    ASSERT_TRUE(day->typeEchoed(23, 71, "All")) << day->screen();
    day->keys({"Enter"});
    for (int n = 1; n <= 4; ++n) {
        const std::string number = "  " + std::to_string(n) + ". ";
        ASSERT_TRUE(day->showsAt(6, 5, number)) << day->screen();
        ASSERT_TRUE(day->showsAt(
            22, 5, "               What do you think the CORRECT answer is?                   "))
            << day->screen();
        ASSERT_TRUE(day->showsAt(
            23, 5, "               (Enter: A - C)  or  <Escape> to Exit               "))
            << day->screen();
        // Learn keeps the stored order of the questions.
        const Question* shown = shownQuestion(*day, oceanBank);
        // A fatal check, because shown is used through the pointer right after this and would be
        // null if row 6 held none of the known questions.
        ASSERT_EQ(shown, oceanBank[n - 1]) << day->screen();
        EXPECT_TRUE(day->showsAt(3, 6, "SUBJECT: Ocean Life")) << day->screen();
        EXPECT_TRUE(day->clockAt(3, 68)) << day->screen();
        // The letter is read from the screen on each round, since the alternatives of a question
        // without the order mark may stand in any order.
        const char right = day->letterOf(shown->right);
        ASSERT_NE(right, 0) << day->screen();
        if (shown == &warmthChanged) {
            EXPECT_EQ(right, 'A') << day->screen();  // kept in its stored order
        }
        if (shown == &whale) {
            // The letter is sent in lower case here and in upper case for the right answers, so
            // both are tried. The wrong alternative is also found by its text, because its letter
            // depends on the shuffle.
            const char wrong = day->letterOf("Giant squid");
            day->type(std::string(1, static_cast<char>(std::tolower(wrong))));
            ASSERT_TRUE(day->showsAt(21, 5, "                             INCORRECT!"))
                << day->screen();
            EXPECT_TRUE(day->showsAt(22, 5, "Please Check the Reference!")) << day->screen();
            EXPECT_TRUE(day->showsAt(22, 48, "Reference: Nature p. 12")) << day->screen();
            EXPECT_TRUE(day->showsAt(
                24, 5, "           Please Try Again...     Press any Key to Continue...        "))
                << day->screen();
            day->keys({"Space"});
            // The same question comes back after a wrong answer in a learn run, under the same
            // number. The right letter is therefore looked up again below and not taken from
            // right, which was read before a possible shuffle.
            ASSERT_TRUE(day->showsAt(22, 5, "               What do you think the CORRECT"))
                << day->screen();
            // The same question again, its alternatives shuffled afresh or not.
            ASSERT_TRUE(day->showsAt(6, 5, number)) << day->screen();
        }
        day->type(std::string(1, day->letterOf(shown->right)));
        // Waits for the next number before the loop goes round, so that the next read of row 6
        // cannot find the question just answered. After the fourth there is no next number, and
        // the result screen is awaited instead.
        if (n < 4) {
            ASSERT_TRUE(day->showsAt(6, 5, "  " + std::to_string(n + 1) + ". ")) << day->screen();
        }
    }
    // The wrong attempt counts as a question of its own: four right answers and one wrong make
    // five, and 4 / 5 gives 80.00%.
    ASSERT_TRUE(day->showsAt(
        21, 5, " You Answered 5 Questions.  Scoring 4 out of 5 Questions Correctly    "))
        << day->screen();
    EXPECT_TRUE(day->showsAt(22, 5, "                    For a Final Score of   80.00%"))
        << day->screen();
    EXPECT_TRUE(day->showsAt(
        24, 5, "                     Press any Key to Continue...                     "))
        << day->screen();
    // The log keeps numbers with a leading blank and without needless decimals, so the score is "
    // 80" here although the screen shows 80.00%. SCORE.CNT holds the number of lines in the log.
    const std::string learnLine = scoreLine(today, "Ocean Life", "Learn", " 5", " 80");
    EXPECT_EQ(test::readBytes(drive / "SCORES.DAT"), learnLine);
    EXPECT_EQ(test::readBytes(drive / "SCORE.CNT"), "1\r\n");
    day->keys({"Enter"});
    ASSERT_TRUE(day->shows(mainMenu)) << day->screen();

    // --- A standard practice test of three: right, wrong, right ---------------------------
    day->keys({"o"});
    ASSERT_TRUE(day->showsAt(5, 3, " <A> Ocean Life")) << day->screen();
    day->keys({"a"});
    ASSERT_TRUE(day->showsAt(23, 43, "want to work with, or 'ALL':")) << day->screen();
    day->type("3\r");
    ASSERT_TRUE(day->showsAt(22, 5,
                             "       Do you want to take a Timed Base Test or a Standard "
                             "Test?     "))
        << day->screen();
    // The drawing's message is gone again: the choice blanks rows 21 and 24.
    EXPECT_TRUE(day->rowReads(21, rowOf({{1, "║"}, {80, "║"}}))) << day->screen();
    EXPECT_TRUE(day->showsAt(
        23, 5, "             Please enter <T>imed or <S>tandard (Not Timed)          "))
        << day->screen();
    day->keys({"s"});
    // A test draws its questions in no fixed order, so each is identified by its text and
    // collected here. A question seen before would mean that the draw repeated itself.
    std::vector<const Question*> asked;
    for (int n = 1; n <= 3; ++n) {
        const std::string number = "  " + std::to_string(n) + ". ";
        ASSERT_TRUE(day->showsAt(6, 5, number)) << day->screen();
        ASSERT_TRUE(day->showsAt(22, 5, "               What do you think the CORRECT answer is?"))
            << day->screen();
        const Question* shown = shownQuestion(*day, oceanBank);
        ASSERT_NE(shown, nullptr) << day->screen();
        for (const Question* before : asked) EXPECT_NE(shown, before) << "asked twice";
        asked.push_back(shown);
        const char right = day->letterOf(shown->right);
        ASSERT_NE(right, 0) << day->screen();
        if (n == 2) {
            // The letter needs no lookup by text: each question in the bank has at least the
            // alternatives A and B, so one of these two is wrong and on the screen.
            const char wrong = right == 'A' ? 'B' : 'A';
            day->type(std::string(1, wrong));
            ASSERT_TRUE(day->showsAt(21, 5, "                             INCORRECT!"))
                << day->screen();
            // Unlike the learn run, a test reveals the right letter and then moves on without
            // asking again. That makes three answers in all, two of them right. The reference
            // follows its label without a blank here, where the learn screen has one.
            EXPECT_TRUE(day->showsAt(22, 5, std::string("Correct Answer: ") + right))
                << day->screen();
            std::string reference = shown->reference;
            EXPECT_TRUE(day->showsAt(22, 48, "Reference:" + reference)) << day->screen();
            EXPECT_TRUE(day->showsAt(
                24, 5, "                     Press any Key to Continue...                     "))
                << day->screen();
            day->keys({"Space"});
        } else {
            day->type(std::string(1, right));
        }
    }
    ASSERT_TRUE(day->showsAt(
        21, 5, " You Answered 3 Questions.  Scoring 2 out of 3 Questions Correctly    "))
        << day->screen();
    EXPECT_TRUE(day->showsAt(22, 5, "                    For a Final Score of   66.67%"))
        << day->screen();
    // After a test the question is taken off the screen.
    EXPECT_TRUE(day->rowReads(6, rowOf({{3, "║"}, {78, "║"}}))) << day->screen();
    // 2 of 3 is 66.666... per cent. The result screen rounds it to 66.67, but the log line is cut
    // after the second decimal to 66.66, and the score review shows the value from the log. The
    // two expectations differ on purpose.
    const std::string testLine = scoreLine(today, "Ocean Life", "Test", " 3", " 66.66");
    EXPECT_EQ(test::readBytes(drive / "SCORES.DAT"), learnLine + testLine);
    EXPECT_EQ(test::readBytes(drive / "SCORE.CNT"), "2\r\n");
    day->keys({"Space"});
    ASSERT_TRUE(day->shows(mainMenu)) << day->screen();

    // --- Review the scores ----------------------------------------------------------------
    day->keys({"p"});
    // The prompt on the bottom row is awaited first; the rows above it are then checked one by
    // one.
    ASSERT_TRUE(day->showsAt(25, 25, "Press any Key to Continue......")) << day->screen();
    EXPECT_TRUE(day->rowReads(1, "╔" + repeat("═", 78) + "╗")) << day->screen();
    EXPECT_TRUE(day->rowReads(2, rowOf({{1, "║"},
                                        {4, "TEST DATE"},
                                        {18, "SUBJECT AREA"},
                                        {55, "MODE"},
                                        {63, "ASKED"},
                                        {72, "SCORES"},
                                        {80, "║"}})))
        << day->screen();
    EXPECT_TRUE(day->rowReads(4, rowOf({{1, "║"},
                                        {4, today},
                                        {18, "Ocean Life"},
                                        {55, "Learn"},
                                        {63, "    5"},
                                        {72, " 80.00%"},
                                        {80, "║"}})))
        << day->screen();
    EXPECT_TRUE(day->rowReads(5, rowOf({{1, "║"},
                                        {4, today},
                                        {18, "Ocean Life"},
                                        {55, "Test"},
                                        {63, "    3"},
                                        {72, " 66.66%"},
                                        {80, "║"}})))
        << day->screen();
    // The first row after the two entries must be empty inside its frame, so the review shows no
    // more lines than the log holds.
    EXPECT_TRUE(day->rowReads(6, rowOf({{1, "║"}, {80, "║"}}))) << day->screen();
    EXPECT_TRUE(day->rowReads(24, "╚" + repeat("═", 78) + "╝")) << day->screen();
    day->keys({"x"});
    ASSERT_TRUE(day->shows(mainMenu)) << day->screen();

    // --- Print a random test of the whole bank with its answer sheet ----------------------
    day->keys({"j"});
    ASSERT_TRUE(day->showsAt(3, 17, "║ " + today + "      Print  MENU       ")) << day->screen();
    EXPECT_TRUE(day->showsAt(10, 21, "C. Print a RANDOM TEST")) << day->screen();
    EXPECT_TRUE(day->showsAt(14, 21, "PATH=> C:\\")) << day->screen();
    day->keys({"c"});
    ASSERT_TRUE(day->showsAt(5, 3, " <A> Ocean Life")) << day->screen();
    day->keys({"a"});
    ASSERT_TRUE(day->showsAt(23, 43, "want to work with, or 'ALL':")) << day->screen();
    day->type("all\r");
    ASSERT_TRUE(day->showsAt(7, 15, "Current test title will be printed as:")) << day->screen();
    EXPECT_TRUE(day->showsAt(3, 5,
                             "╔" + repeat("═", 13) +
                                 "╣     The Scholarkeep - Print "
                                 "Status     ╠" +
                                 repeat("═", 13) + "╗"))
        << day->screen();
    EXPECT_TRUE(day->showsAt(9, 34, "\"Ocean Life\"")) << day->screen();
    EXPECT_TRUE(day->showsAt(16, 10,
                             "<R>ename Test Title     <P>roceed With Printing     "
                             "<C>ancel "))
        << day->screen();
    day->keys({"p"});
    ASSERT_TRUE(day->showsAt(8, 16, "Please make sure your printer is turned ON and"))
        << day->screen();
    EXPECT_TRUE(day->showsAt(16, 25, "Press any Key when ready ........")) << day->screen();
    day->keys({"Space"});
    ASSERT_TRUE(day->showsAt(5, 20, "   Preparing Custom Answer Sheet for:   ")) << day->screen();
    EXPECT_TRUE(day->showsAt(7, 34, "\"Ocean Life\"")) << day->screen();
    EXPECT_TRUE(day->showsAt(12, 20, "  Press <ENTER> to Print Answer Sheet   ")) << day->screen();
    EXPECT_TRUE(day->showsAt(16, 29, "Press <Escape> to Cancel")) << day->screen();
    // By the time the answer sheet is offered, the test and its reference list must already be in
    // the spool file. Keeping its content at this moment gives the border between the two
    // printouts, since the sheet is added to the same file.
    const std::string beforeSheet = test::readBytes(spool);
    day->keys({"Enter"});
    ASSERT_TRUE(day->shows("Print  MENU")) << day->screen();

    // The answer key names the drawn order: every question once.
    const std::string key = test::readBytes(drive / "TEMP");
    std::vector<int> order;
    {
        // at walks through the key file one line at a time. A line holds the printed position, the
        // record number, the answer and the reference, so 2,4,"A",... says that the second printed
        // question is record 4. One digit is enough for the record, as the bank has four
        // questions; a bigger bank would need real number parsing here.
        std::size_t at = 0;
        for (int position = 1; position <= 4; ++position) {
            const std::string prefix = std::to_string(position) + ",";
            ASSERT_EQ(key.compare(at, prefix.size(), prefix), 0) << key;
            const int record = key[at + prefix.size()] - '0';
            ASSERT_TRUE(record >= 1 && record <= 4) << key;
            order.push_back(record);
            const Question& q = *oceanBank[record - 1];
            const std::string line = prefix + std::to_string(record) + ",\"" + q.answer + "\",\"" +
                                     q.record()[questionRecord::referenceEntry] + "\"\r\n";
            ASSERT_EQ(key.compare(at, line.size(), line), 0) << key;
            at += line.size();
        }
        // The lines checked must use up the whole file, so there is no fifth entry. Sorting a copy
        // then shows that each record was drawn exactly once, while order itself keeps the printed
        // sequence for the checks below.
        EXPECT_EQ(at, key.size()) << key;
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4}));
    }

    // The printout, line by line: the test, the reference list on a new page, the sheet.
    {
        // The spool file is expected in UTF-8, while the records hold one-byte codes. Just the two
        // special codes used by these questions are translated and other bytes pass unchanged, so
        // a question with another graphics character would need a further case.
        auto utf8 = [](const std::string& cp437) {
            std::string out;
            for (char c : cp437) {
                if (c == '\xF8') {
                    out += "\xC2\xB0";
                } else if (c == '\xFF') {
                    out += "\xC2\xA0";
                } else {
                    out += c;
                }
            }
            return out;
        };
        // A printed line with each text from its column.
        auto at = [](const std::vector<std::pair<int, std::string>>& texts) {
            // Fills up with blanks to each column and then appends the text. {10, "1"} and {25,
            // "3"} give nine blanks, the 1, fourteen blanks and the 3. The columns must rise and
            // the texts must not overlap: a negative gap would turn into a huge unsigned count.
            std::string out;
            int width = 0;
            for (const auto& [col, text] : texts) {
                out += std::string(static_cast<std::size_t>(col - 1 - width), ' ') + text;
                width = col - 1 + static_cast<int>(characters(text).size());
            }
            return out;
        };
        // Six header lines: two empty, the name, the date and two empty. The page calculation
        // further down subtracts these six, so both places have to change together.
        std::vector<std::string> lines = {
            "", "", at({{10, "TEST NAME: Ocean Life"}}), at({{10, "DATE PRINTED: " + today}}),
            "", ""};
        for (int position = 1; position <= 4; ++position) {
            // The drawn position leads through order to the record number and from there to the
            // question. The padded form is used because the printed lines keep the trailing blanks
            // of the fields.
            const WorkingQuestion q = oceanBank[order[position - 1] - 1]->stored();
            lines.push_back(at({{5, "  " + std::to_string(position) + ". " + utf8(q[1])}}));
            // Only the first empty line of the body is printed.
            int blanks = 0;
            for (int k = 2; k <= 11; ++k) {
                if (q[k].substr(0, 10) == std::string(10, ' ')) ++blanks;
                if (blanks <= 1) lines.push_back(at({{10, utf8(q[k])}}));
                if (blanks == 2) blanks = 1;
            }
            lines.insert(lines.end(), {"", ""});
        }
        // The page counter stood at 8 after the header and counted each question line since;
        // the fill takes the reference list to a new page.
        const int pageLine = 8 + static_cast<int>(lines.size()) - 6;
        // The four questions take 7, 8, 7 and 7 lines with their gaps, 29 in all and the same in
        // any order. With the header that is 35 lines, so pageLine is 8 + 35 - 6 = 37 and 66 - 37
        // + 4 = 33 empty lines follow.
        for (int k = 0; k < 66 - pageLine + 4; ++k) lines.push_back("");
        lines.push_back(at({{5, "REFERENCE FOR:Ocean Life"}, {60, today}}));
        lines.insert(lines.end(), {"", ""});
        lines.push_back(at({{5, "QUESTION"}, {20, "TESTBANK"}, {35, "CORRECT"}}));
        lines.push_back(at({{5, "NUMBER"}, {20, "NUMBER"}, {35, "ANSWER"}, {50, "REFFERENCE"}}));
        lines.push_back("");
        for (int position = 1; position <= 4; ++position) {
            // The list is in printed order and gives the record number beside it, so a reader can
            // get from a question on paper back to the question in the bank.
            const int record = order[position - 1];
            const WorkingQuestion q = oceanBank[record - 1]->stored();
            lines.push_back(at({{10, std::to_string(position)},
                                {25, std::to_string(record)},
                                {39, q[12]},
                                {50, utf8(q[13])}}));
        }
        // The reference list's counter stands at 5 after four records.
        for (int k = 0; k < 57 - 5; ++k) lines.push_back("");
        std::string expected;
        for (const auto& line : lines) expected += line + "\r\n";
        ASSERT_GE(beforeSheet.size(), expected.size());
        // Compare line by line, so that a difference names its line.
        std::size_t from = 0;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // from is the start of the current line, and the two bytes of CR LF are stepped over
            // each time. A missing line end stops the loop, as end would otherwise be used as a
            // position.
            const std::size_t end = beforeSheet.find("\r\n", from);
            ASSERT_NE(end, std::string::npos) << "line " << k + 1;
            EXPECT_EQ(beforeSheet.substr(from, end - from), lines[k]) << "line " << k + 1;
            from = end + 2;
        }
        EXPECT_EQ(from, beforeSheet.size()) << "nothing more before the answer sheet";

        const std::string printed = test::readBytes(spool);
        const std::string rule(80, '=');
        // The heading "Ocean Life - Answer Sheet " has 26 characters and is filled up to 65, where
        // the page number begins. The value of a question is 100 points shared among the four:
        // 25.0000.
        const std::string sheet =
            "\r\n\r\nStudent: _________________________     Date: _______________     "
            "Class:______\r\n" +
            rule + "\r\n" + "Ocean Life - Answer Sheet " + std::string(65 - 26, ' ') +
            "Page:  1 \r\n" + "QUESTION/ANSWER     \r\n" + rule + "\r\n" +
            "      1./______ \r\n      2./______ \r\n      3./______ \r\n      4./______ \r\n" +
            "END OF TEST\r\n" + rule + "\r\n" + "Total questions on Test:    4\r\n" +
            "Value Each Question: 25.0000 Point(s)\r\n";
        // Must be fatal, because substr throws when its start lies beyond the end of the text.
        // After the sheet itself only line ends may follow; how many there are is left open.
        ASSERT_GE(printed.size(), beforeSheet.size() + sheet.size());
        EXPECT_EQ(printed.substr(beforeSheet.size(), sheet.size()), sheet);
        const std::string tail = printed.substr(beforeSheet.size() + sheet.size());
        EXPECT_EQ(tail.find_first_not_of("\r\n"), std::string::npos) << tail;
    }
    day->keys({"Escape"});
    ASSERT_TRUE(day->shows(mainMenu)) << day->screen();

    // --- A second subject, typed in bursts ------------------------------------------------
    day->keys({"e"});
    // Subjects stand two rows apart, A on row 5 and B on row 7. The next free letter is offered
    // for a new name, and the count at column 34 comes from the catalogue.
    ASSERT_TRUE(day->showsAt(7, 3, " <B> ")) << day->screen();
    EXPECT_TRUE(day->showsAt(5, 3, " <A> Ocean Life")) << day->screen();
    EXPECT_TRUE(day->showsAt(5, 34, "  4")) << day->screen();
    day->type("Rivers\r");
    ASSERT_TRUE(day->showsAt(3, 57, "Question   1 of   1")) << day->screen();
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"),
              catalogue({{"Ocean Life", 4}, {"Rivers", 0}, {"NO DATA", 0}}));
    day->type("Which is the longest river?\r\rA. Nile\rB. Thames");
    day->keys({"C-a", "a", "Enter", "y"});
    ASSERT_TRUE(day->showsAt(22, 6, "Do you want to make any changes to your question?"))
        << day->screen();
    day->type("n");
    expectSavedAndAnswer(*day, "y");
    ASSERT_TRUE(day->showsAt(3, 57, "Question   2 of   2")) << day->screen();
    day->type("Where does the Danube end?\r\rA. Black Sea\rB. North Sea");
    day->keys({"C-a", "a"});
    // One burst answers three prompts: the carriage return ends the reference, the first N keeps
    // the order of the alternatives, and the second declines further changes. This leads straight
    // to the saved notice.
    day->type("Atlas 9\rnn");
    expectSavedAndAnswer(*day, "n");
    ASSERT_TRUE(day->shows(mainMenu)) << day->screen();
    EXPECT_EQ(test::readBytes(drive / "TEST.002"), bankOf({nile, danube}));
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"),
              catalogue({{"Ocean Life", 4}, {"Rivers", 2}}));

    // --- Merge the rivers into the oceans, then delete the rivers -------------------------
    day->keys({"i"});
    ASSERT_TRUE(day->showsAt(7, 3, " <B> Rivers")) << day->screen();
    // The subject chosen first is the one that grows; the source is picked on the next screen,
    // which offers the other subject.
    day->keys({"a"});
    ASSERT_TRUE(day->showsAt(3, 5,
                             "╔" + repeat("═", 13) +
                                 "╣     The Scholarkeep - Merge "
                                 "Status     ╠" +
                                 repeat("═", 13) + "╗"))
        << day->screen();
    EXPECT_TRUE(day->showsAt(6, 10, "DATE: " + today)) << day->screen();
    EXPECT_TRUE(day->showsAt(7, 10, "TEST: Ocean Life")) << day->screen();
    EXPECT_TRUE(day->showsAt(7, 49, "TOTAL QUESTIONS:   4")) << day->screen();
    EXPECT_TRUE(day->showsAt(9, 10, "Select a Test Database you want MERGED to the Current Test:"))
        << day->screen();
    EXPECT_TRUE(day->showsAt(11, 10, "│    <B> Rivers" + std::string(24, ' ') + "   2 Questions"))
        << day->screen();
    EXPECT_TRUE(
        day->showsAt(15, 10, "<N>ext File     <P>revious File     <M>erge     <Esc>ape Merge"))
        << day->screen();
    day->keys({"n"});  // only one other subject: N comes back to it
    ASSERT_TRUE(day->showsAt(11, 15, "<B> Rivers")) << day->screen();
    day->keys({"m"});
    ASSERT_TRUE(day->shows(mainMenu)) << day->screen();
    // The merged records are added at the end, so the existing record numbers stay valid. The
    // source keeps its file and its count, and the work file TEMPA must be gone when the menu is
    // back.
    EXPECT_EQ(test::readBytes(drive / "TEST.001"),
              bankOf({pacific, whale, warmthChanged, tides, nile, danube}));
    EXPECT_EQ(test::readBytes(drive / "TEST.002"), bankOf({nile, danube}));
    EXPECT_FALSE(std::filesystem::exists(drive / "TEMPA"));
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"),
              catalogue({{"Ocean Life", 6}, {"Rivers", 2}, {"NO DATA", 0}}));

    day->keys({"h"});
    ASSERT_TRUE(day->showsAt(7, 3, " <B> Rivers")) << day->screen();
    EXPECT_TRUE(day->showsAt(5, 3, " <A> Ocean Life")) << day->screen();
    EXPECT_TRUE(day->showsAt(5, 34, "  6")) << day->screen();
    // Counted before the key is sent, because the first tone may sound as soon as the subject is
    // chosen. Comparing with this start value makes the check independent of earlier tones.
    const int bellsBeforeBox = day->session().bellCount();
    day->keys({"b"});
    ASSERT_TRUE(day->showsAt(10, 40, " Please answer <Y>es or <N>o  ║ ")) << day->screen();
    // A tone before the box is drawn and one after it.
    EXPECT_TRUE(test::waitUntil([&] { return day->session().bellCount() >= bellsBeforeBox + 2; }));
    EXPECT_TRUE(
        day->showsAt(8, 8, " ║   Are you Sure you want to delete the Test Database        ║ "))
        << day->screen();
    EXPECT_TRUE(day->showsAt(10, 8, " ║   RIVERS?")) << day->screen();
    // Esc is a wrong key here (only N leaves). A Y that followed the lone ESC at once would
    // read as Alt+Y, so the user hears the tone before pressing it.
    const int bellsBefore = day->session().bellCount();
    const auto escaped = std::chrono::steady_clock::now();
    day->keys({"Escape"});
    // Both conditions have to hold: the tone proves that the program has dealt with Esc, and the
    // 200 milliseconds keep the Y apart from it even when the tone comes at once.
    EXPECT_TRUE(test::waitUntil([&] {
        return day->session().bellCount() > bellsBefore &&
               std::chrono::steady_clock::now() - escaped > std::chrono::milliseconds(200);
    })) << "no tone for Esc";
    // The box is still up, so Esc neither deleted the subject nor left the question. The name is
    // shown in capitals here although the catalogue has "Rivers".
    EXPECT_TRUE(day->showsAt(10, 8, " ║   RIVERS?")) << day->screen();
    day->keys({"y"});
    ASSERT_TRUE(day->shows(mainMenu)) << day->screen();
    // The deleted subject turns into a placeholder in its own slot, in front of the free entry
    // that was there already. Its question file is removed, but the copies merged into the first
    // subject stay.
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"),
              catalogue({{"Ocean Life", 6}, {"NO DATA", 0}, {"NO DATA", 0}}));
    EXPECT_FALSE(std::filesystem::exists(drive / "TEST.002"));
    EXPECT_EQ(test::readBytes(drive / "TEST.001"),
              bankOf({pacific, whale, warmthChanged, tides, nile, danube}));

    // --- Leave the program --------------------------------------------------------------
    day->keys({"q"});
    ASSERT_TRUE(day->ended()) << day->screen();
    EXPECT_EQ(day->session().exitStatus(), 0);
    // Closes the first session before the import, so that the command line program is the only one
    // working on the data folder.
    day.reset();

    // --- Import a GIFT file from the command line and learn it ----------------------------
    const std::filesystem::path gift = home / "seas.gift";
    // The two questions use two layouts, one on a single line and one with its alternatives on
    // lines of their own. In GIFT, = marks the right alternative and ~ a wrong one, and the text
    // between double colons is the title, which the import is expected to store as the reference.
    test::writeBytes(gift,
                     "// two questions about the seas\n"
                     "::Salt p. 4:: Which sea is the saltiest? {=Dead Sea ~Red Sea ~Baltic Sea}\n"
                     "\n"
                     "::Waves p. 7:: What makes most ocean waves? {\n"
                     "  =The wind\n"
                     "  ~Whales\n"
                     "}\n");
    // Runs without a terminal but on the same drive folder as the sessions, so the new subject
    // must appear beside the one typed by hand.
    const test::CommandResult imported = test::runCommand(
        {SCHOLARKEEP_BINARY, "import", gift.string(), "--subject", "Seas", "/C:\\"},
        {"SCHOLARKEEP_DRIVE_C=" + drive.string(), "HOME=" + home.string(),
         "XDG_DATA_HOME=" + (home / "data").string()});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "Imported 2 questions into subject B \"Seas\" (new), 2 in all.\n");
    // The import takes slot B, which the deletion had freed, and with it the file name TEST.002.
    // The placeholders are no longer in the catalogue.
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"), catalogue({{"Ocean Life", 6}, {"Seas", 2}}));
    // The expected record has the same layout as a typed question: an empty line after the stem
    // and letters given in file order. The right alternative comes first in the file, so the
    // answer is A.
    const Question salt{
        {"Which sea is the saltiest?", "", "A. Dead Sea", "B. Red Sea", "C. Baltic Sea"},
        'A',
        "Salt p. 4",
        false,
        "Dead Sea"};
    const Question waves{{"What makes most ocean waves?", "", "A. The wind", "B. Whales"},
                         'A',
                         "Waves p. 7",
                         false,
                         "The wind"};
    EXPECT_EQ(test::readBytes(drive / "TEST.002"), bankOf({salt, waves}));

    // A new process on the old folders: the subjects, the score log and its counter have to come
    // from disk.
    day = std::make_unique<Day>(home, drive, spool);
    ASSERT_TRUE(day->session().started());
    ASSERT_TRUE(day->shows(mainMenu)) << day->screen();
    day->keys({"l"});
    ASSERT_TRUE(day->showsAt(7, 3, " <B> Seas")) << day->screen();
    EXPECT_TRUE(day->showsAt(7, 34, "  2")) << day->screen();
    day->keys({"b"});
    ASSERT_TRUE(day->showsAt(22, 5, "You have 2 questions in the Test")) << day->screen();
    day->type("ALL\r");
    // A learn run goes through the records in stored order, so number and text can be expected
    // together. The prompt is awaited before the letter is looked up, because letterOf reads the
    // screen without waiting.
    for (const Question* q : {&salt, &waves}) {
        ASSERT_TRUE(day->showsAt(6, 5, std::string(q == &salt ? "  1. " : "  2. ") + q->lines[0]))
            << day->screen();
        ASSERT_TRUE(day->showsAt(22, 5, "               What do you think the CORRECT answer is?"))
            << day->screen();
        const char right = day->letterOf(q->right);
        ASSERT_NE(right, 0) << day->screen();
        day->type(std::string(1, right));
    }
    ASSERT_TRUE(day->showsAt(
        21, 5, " You Answered 2 Questions.  Scoring 2 out of 2 Questions Correctly    "))
        << day->screen();
    EXPECT_TRUE(day->showsAt(22, 5, "                    For a Final Score of  100.00%"))
        << day->screen();
    // The line is added behind those of the first session and the counter goes on from 2 to 3, so
    // leaving and restarting the program loses no scores. A full score is stored as " 100", again
    // without decimals.
    EXPECT_EQ(test::readBytes(drive / "SCORES.DAT"),
              learnLine + testLine + scoreLine(today, "Seas", "Learn", " 2", " 100"));
    EXPECT_EQ(test::readBytes(drive / "SCORE.CNT"), "3\r\n");
    day->keys({"Enter"});
    ASSERT_TRUE(day->shows(mainMenu)) << day->screen();
    day->keys({"q"});
    ASSERT_TRUE(day->ended()) << day->screen();
    EXPECT_EQ(day->session().exitStatus(), 0);
}

}  // namespace
}  // namespace sk
