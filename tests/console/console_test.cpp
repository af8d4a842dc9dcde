/*
 * Drives a Console against a ScriptedBackend that plays queued keys and pauses on a simulated
 * clock, so timing is exact and no test really waits. A test queues its script first, then calls
 * the console, which consumes the script and moves the clock, and last compares the returned text,
 * the screen, the clock or the recorded tones. A call that wants more input than the script holds
 * ends in ScriptEnded. Table-driven tests build a new backend and console for each row, so no
 * cursor, clock or leftover key carries over.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/key_decoder.h"
#include "console/scripted_backend.h"
#include "files/errors.h"

namespace sk {
namespace {

class ConsoleTest : public ::testing::Test {
protected:
    ScriptedBackend backend{ScriptedBackend::localTimeOf(2026, 12, 22, 9, 30, 15)};
    // Must stay below backend: members are constructed in declaration order, and the console works
    // on that same backend object throughout the test.
    Console console{backend};
};

TEST_F(ConsoleTest, ReadKeyReturnsAtOnceWithNothingWaitingAndPresentsTheScreen) {
    // The key is due one second into the script, so it stays out of reach until something lets the
    // clock move.
    backend.wait(1).key("x");
    console.print("hello");
    // Work that reads the keys between its steps is not slowed: no time passes.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(console.readKey(), "");
    EXPECT_EQ(backend.presented().rowText(1).substr(0, 5), "hello");
    EXPECT_EQ(console.elapsedSeconds(), 0.0);
    EXPECT_EQ(console.waitKey(), "x");
    EXPECT_NEAR(console.elapsedSeconds(), 1.0, 1e-9);
    // The only key is used up, so even a read that does not wait throws here instead of returning
    // an empty string.
    EXPECT_THROW(console.readKey(), ScriptEnded);
}

TEST_F(ConsoleTest, WaitForKeySleepsNoFurtherThanItsDeadline) {
    // The clock reads 09:30:15.000: its next second is a second away.
    EXPECT_NEAR(console.nextSecond(), 1.0, 0.002);
    // Due at 0.25 s, past the first deadline of 0.1 s, so the first loop must end without it.
    // waitForKey may return empty early, which is why its callers loop.
    backend.wait(0.25).key("k");
    while (console.elapsedSeconds() < 0.1) ASSERT_EQ(console.waitForKey(0.1), "");
    EXPECT_NEAR(console.elapsedSeconds(), 0.1, 0.002);
    std::string key;
    while (key.empty()) key = console.waitForKey(console.nextSecond());
    EXPECT_EQ(key, "k");
    EXPECT_NEAR(console.elapsedSeconds(), 0.25, 1e-9);
    // From the middle of a second the wait ends just after the clock shows the next one.
    backend.wait(5);
    // nextSecond gives a point on the elapsedSeconds scale, not a duration: at 0.25 s the clock
    // stands at 09:30:15.25 and next is about 1.0, not 0.75.
    const double next = console.nextSecond();
    while (console.elapsedSeconds() < next) ASSERT_EQ(console.waitForKey(next), "");
    EXPECT_EQ(console.timeText(), "09:30:16");
    EXPECT_NEAR(console.elapsedSeconds(), 1.0, 0.002);
}

TEST_F(ConsoleTest, KeyLoopThatNeverWaitsIsCaughtWhileTheUserIsAway) {
    backend.wait(1);
    // Has no exit of its own: readKey lets no time pass, so the scripted second never runs out and
    // only the exception ends the loop. The thousand idle reads in the first test must stay below
    // the limit that triggers it.
    const auto spin = [&] {
        while (true) console.readKey();
    };
    EXPECT_THROW(spin(), SpinningWait);
}

// A backend whose first poll brings a long paste at once.
class PasteBackend : public ScriptedBackend {
public:
    std::vector<std::string> pollKeys(int waitMs) override {
        if (!pasted_) {
            pasted_ = true;
            std::vector<std::string> keys;
            // The digits repeat in order, so the text read back shows which keys were kept.
            for (int i = 0; i < 2000; ++i) keys.push_back(std::to_string(i % 10));
            return keys;
        }
        return ScriptedBackend::pollKeys(waitMs);
    }

private:
    bool pasted_ = false;
};

TEST(ConsoleTypeAhead, AtMostFifteenKeysWaitAndTheRestIsDropped) {
    PasteBackend backend;
    backend.key("q");
    Console console(backend);
    std::string read;
    for (std::size_t i = 0; i < Console::typeAheadKeys; ++i) read += console.readKey();
    // The oldest fifteen survive: 0 to 9, then 0 to 4. Keeping the newest instead would read
    // 567890123456789.
    EXPECT_EQ(read, "012345678901234");
    // The next key is the one typed after the paste.
    std::string key;
    while (key.empty()) key = console.readKey();
    EXPECT_EQ(key, "q");
}

TEST_F(ConsoleTest, InputLineEchoesAndErasesWithBackspace) {
    backend.type("abx").key(keys::backspace).type("c").key(keys::enter);
    console.locate(9, 20);
    EXPECT_EQ(console.inputLine("Name: ", LineForm::wholeLine), "abc");
    // Columns count from 1, so index 19 is column 20. The c stands where the erased x was echoed.
    EXPECT_EQ(console.screen().rowText(9).substr(19, 10), "Name: abc ");
    EXPECT_EQ(console.screen().cursor().row, 10);
    EXPECT_EQ(console.screen().cursor().column, 1);
}

TEST(ConsolePaste, PasteIntoALineEntryFillsItsRoomAndALineBreakIsEnter) {
    struct Case {
        std::string pasted;  // as the terminal sends it (UTF-8)
        std::string typedAfter;
        std::string text;
        int tones;
    } cases[] = {
        {"plain\tline", "\r", "plain line", 0},
        {"ends here\n", "", "ends here", 0},
        {"first\nsecond", "", "first", 1},
        {std::string(30, 'x'), "\r", std::string(10, 'x'), 1},
        // A character the code page lacks is "?"; its tone is not lost to the line break.
        {"\u20AC\n", "", "?", 1},
        {"\u20AC1\r\nmore", "", "?1", 1},
    };
    for (const Case& c : cases) {
        ScriptedBackend b;
        Console con(b);
        b.key(pasteKey(c.pasted)).type(c.typedAfter);
        con.locate(3, 60);
        // The prompt starts at column 60 and takes six columns, so the entry runs from 66 to the
        // limit, 75: ten characters. "plain line" just fits, while thirty x are cut to ten.
        EXPECT_EQ(con.inputLine("Name: ", LineForm::wholeLine, false, 75), c.text) << c.pasted;
        // One paste sounds at most one tone, however much is refused: twenty surplus x give one,
        // and so do a replaced character and dropped text together.
        EXPECT_EQ(b.tones().size(), static_cast<std::size_t>(c.tones)) << c.pasted;
        // Rows with nothing typed afterwards prove that the pasted line break itself ended the
        // entry; the others need the typed Enter.
        EXPECT_TRUE(b.scriptDone()) << c.pasted;
    }
}

// What a paste puts in the entry is on the screen too, the cursor after it, as if typed.
TEST(ConsolePaste, APasteIntoALineEntryShowsOnItsRowWithTheCursorAfterIt) {
    struct Case {
        std::string pasted;  // as the terminal sends it (UTF-8)
        std::string shown;   // from the prompt on
        // Entry start 66 plus the length shown: 69 after three characters, 76 after ten, one past
        // the last usable column.
        int cursorColumn;
    } cases[] = {
        {"abc", "Name: abc ", 69},
        {std::string(30, 'x'), "Name: " + std::string(10, 'x') + " ", 76},
        {"\u20AC\t1", "Name: ? 1 ", 69},
    };
    for (const Case& c : cases) {
        ScriptedBackend b;
        Console con(b);
        std::string row;
        Cursor cursor;
        // The check is queued between paste and Enter because Enter moves the cursor off the row.
        b.key(pasteKey(c.pasted)).check([&](const Screen& s) {
            row = s.rowText(3).substr(59, c.shown.size());
            cursor = s.cursor();
        });
        b.key(keys::enter);
        con.locate(3, 60);
        con.inputLine("Name: ", LineForm::wholeLine, false, 75);
        EXPECT_EQ(row, c.shown) << c.pasted;
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ((std::pair{cursor.row, cursor.column}), (std::pair{3, c.cursorColumn}))
            << c.pasted;
        EXPECT_TRUE(cursor.visible) << c.pasted;
    }
}

TEST_F(ConsoleTest, InputLineCanStayOnTheRow) {
    backend.type("7").key(keys::enter);
    console.locate(5, 1);
    // The last argument keeps the cursor on the row after Enter; without it the entry would end on
    // row 6.
    console.inputLine(">", LineForm::wholeLine, true);
    EXPECT_EQ(console.screen().cursor().row, 5);
}

// Outer blanks go, a quoted item ends at its closing quote with the rest ignored, and an unclosed
// quote runs to the end of the line.
TEST_F(ConsoleTest, SingleItemFormTrimsAndTakesQuotedText) {
    struct Case {
        const char* typed;
        const char* item;
    } cases[] = {
        {"  c:tests  ", "c:tests"}, {"\"a, b\" rest", "a, b"}, {"", ""}, {"\"open", "open"}};
    for (const Case& c : cases) {
        ScriptedBackend b;
        Console con(b);
        b.type(c.typed).key(keys::enter);
        EXPECT_EQ(con.inputLine(">", LineForm::singleItem), c.item) << c.typed;
    }
}

TEST_F(ConsoleTest, CommaOutsideQuotesAsksAgainWithRedoFromStart) {
    backend.type("a,b").key(keys::enter);
    backend.type("\"a\",b").key(keys::enter);  // after the closing quote is outside too
    backend.type("ok").key(keys::enter);
    console.locate(9, 20);
    EXPECT_EQ(console.inputLine("Date: ", LineForm::singleItem), "ok");
    // Each refusal uses two rows, the entry and the message: entries land on 9, 11 and 13. The
    // repeated prompt starts at column 1, not at the original column 20.
    EXPECT_EQ(console.screen().rowText(10).substr(0, 15), "Redo from start");
    EXPECT_EQ(console.screen().rowText(11).substr(0, 11), "Date: \"a\",b");
    EXPECT_EQ(console.screen().rowText(12).substr(0, 15), "Redo from start");
    EXPECT_EQ(console.screen().rowText(13).substr(0, 8), "Date: ok");
}

TEST_F(ConsoleTest, NumberFormRefusesWhatIsNotANumber) {
    backend.type("ten").key(keys::enter).type(" 12 ").key(keys::enter);
    EXPECT_EQ(console.inputNumber("How many? "), 12.0f);
    EXPECT_EQ(console.screen().rowText(2).substr(0, 15), "Redo from start");
}

TEST_F(ConsoleTest, ClockTextsFollowTheProgramClock) {
    EXPECT_EQ(console.dateText(), "12-22-2026");
    EXPECT_EQ(console.timeText(), "09:30:15");
    EXPECT_DOUBLE_EQ(console.secondsSinceMidnight(), 9 * 3600 + 30 * 60 + 15);
}

// Three seconds from 23:59:59 lead to 00:00:02, so the seconds since midnight fall to about 2
// while elapsedSeconds reaches 3 and passes the deadline of 2. Deadlines therefore have to be
// built on elapsedSeconds.
TEST(ConsoleClock, SecondsSinceMidnightStartsAgainAtMidnightButDeadlinesDoNot) {
    ScriptedBackend backend(ScriptedBackend::localTimeOf(2026, 12, 31, 23, 59, 59));
    Console console(backend);
    const double deadline = console.elapsedSeconds() + 2;
    backend.wait(3).key("x");
    console.waitKey();
    EXPECT_LT(console.secondsSinceMidnight(), 5);
    EXPECT_EQ(console.dateText(), "01-01-2027");
    EXPECT_GT(console.elapsedSeconds(), deadline);
}

// Either separator works, single digits are padded and year 27 becomes 2027. February 29 passes in
// leap year 2028, while February 30, missing parts and a three-digit year are refused.
TEST_F(ConsoleTest, SetDateAcceptsItsFormsAndRefusesTheRestWithCodeFive) {
    struct Case {
        const char* text;
        const char* date;  // nullptr: refused
    } cases[] = {
        {"03-15-27", "03-15-2027"},
        {"3/5/1999", "03-05-1999"},
        {"12-31-2026", "12-31-2026"},
        {"02-29-2028", "02-29-2028"},
        {"13-45-90", nullptr},
        {"02-30-2027", nullptr},
        {"1-2", nullptr},
        {"a-b-c", nullptr},
        {"01-02-203", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        ScriptedBackend b(ScriptedBackend::localTimeOf(2026, 12, 22, 9, 30, 15));
        Console con(b);
        if (c.date) {
            con.setDate(c.text);
            EXPECT_EQ(con.dateText(), c.date) << c.text;
            EXPECT_EQ(con.timeText(), "09:30:15") << c.text;
        } else {
            try {
                con.setDate(c.text);
                ADD_FAILURE() << "accepted " << c.text;
            } catch (const DeviceError& e) {
                EXPECT_EQ(e.code, 5);
            }
            // A refused date leaves the clock as it was.
            EXPECT_EQ(con.dateText(), "12-22-2026");
        }
    }
}

// Parts left out count as zero, so "14" is 14:00:00. Setting the time keeps the date.
TEST_F(ConsoleTest, SetTimeAcceptsHoursMinutesAndSeconds) {
    struct Case {
        const char* text;
        const char* time;  // nullptr: refused
    } cases[] = {{"14", "14:00:00"}, {"7:05", "07:05:00"}, {"23:59:59", "23:59:59"},
                 {"24:00", nullptr}, {"12:60", nullptr},   {"1:2:3:4", nullptr},
                 {"noon", nullptr},  {"", nullptr}};
    for (const Case& c : cases) {
        ScriptedBackend b(ScriptedBackend::localTimeOf(2026, 12, 22, 9, 30, 15));
        Console con(b);
        if (c.time) {
            con.setTime(c.text);
            EXPECT_EQ(con.timeText(), c.time) << c.text;
            EXPECT_EQ(con.dateText(), "12-22-2026");
        } else {
            EXPECT_THROW(con.setTime(c.text), DeviceError) << c.text;
            EXPECT_EQ(con.timeText(), "09:30:15");
        }
    }
}

TEST_F(ConsoleTest, ToneBlocksForItsTicksOnTheClock) {
    const double before = console.elapsedSeconds();
    console.tone(1000, 2);
    console.tone(0, 2);
    // Ticks run at 18.2 per second, so both calls together take 4 / 18.2, about 0.22 s. Frequency
    // 0 takes its time and is recorded like any other tone.
    EXPECT_NEAR(console.elapsedSeconds() - before, 4 / 18.2, 1e-9);
    EXPECT_EQ(backend.tones(), (std::vector<ToneRecord>{{1000, 2}, {0, 2}}));
}

TEST_F(ConsoleTest, RandomFractionsStayBelowOne) {
    console.reseedRandom();
    for (int i = 0; i < 10000; ++i) {
        const float f = console.randomFraction();
        ASSERT_GE(f, 0.0f);
        // One itself must be excluded: a double just below 1 can round up to 1.0f when narrowed to
        // float.
        ASSERT_LT(f, 1.0f);
    }
}

TEST_F(ConsoleTest, FortyColumnsRefusedWhereTheDisplayHasNone) {
    backend.setSupportsWidth40(false);
    EXPECT_THROW(console.setWidth(40), DeviceError);
    // The width must be unchanged after the refusal.
    EXPECT_EQ(console.screen().width(), 80);
}

}  // namespace
}  // namespace sk
