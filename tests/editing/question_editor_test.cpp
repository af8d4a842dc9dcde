// The question editor through scripted keys on a drawn subject screen: a table of key
// sequences with the grid, the cursor and the tones they leave (the screen must show what
// the question holds after every case), then the modes, the graphics label and the finishing
// sequence with its prompts and results.

#include "editing/question_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/screen_kit.h"
#include "editing/key_script.h"

namespace sk::test {
namespace {

std::string repeated(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

// Cuts as well as pads: text longer than the width loses its end. The default of 65 is the length
// of a question line.
std::string padded(std::string text, std::size_t width = 65) {
    text.resize(width, ' ');
    return text;
}

// Gives each test a blank question on a drawn subject screen. Entries 1 to 11 of the question are
// its text lines, 12 the answer letter and 13 the reference with its keep-order mark. backend_ has
// to be declared before console_, which is built on it.
class QuestionEditorTest : public ::testing::Test {
protected:
    QuestionEditorTest() : console_(backend_) {
        for (int k = 1; k <= 13; ++k) question_[static_cast<std::size_t>(k)] = padded("");
        drawSubjectScreen(console_, "Biology");
    }

    void setLines(const std::vector<std::string>& lines) {
        // The list counts from 0 and the question from 1. Lines beyond the list keep what they
        // held.
        for (std::size_t i = 0; i < lines.size(); ++i) question_[i + 1] = padded(lines[i]);
    }

    // Plays the script; empty when the editor was still reading keys at its end.
    std::optional<EditorResult> edit(const std::string& script, bool showOnly = false) {
        // The keys are added behind those a test has already queued, so a test can play keys, hook
        // in a check and pass the rest here. When the editor asks for a key after the last one,
        // the backend throws ScriptEnded; the question and the screen then stand as that last key
        // left them.
        playKeys(backend_, script);
        try {
            // 15 and 1 are the user's foreground and background colours, which the graphics label
            // test finds again in the cells.
            return editQuestion(console_, 15, 1, question_, showOnly);
        } catch (const ScriptEnded&) {
            return std::nullopt;
        }
    }

    const Screen& screen() const { return console_.screen(); }
    // Cells of a row as CP437 bytes.
    std::string cells(int row, int column, int n) const {
        // Columns count from 1 and string offsets from 0.
        return screen().rowBytes(row).substr(static_cast<std::size_t>(column - 1),
                                             static_cast<std::size_t>(n));
    }
    int wrongKeyTones() const {
        int n = 0;
        // Counts only the tone {1000, 2}, by adding 1 for each match; EditorRun::tones counts
        // every tone.
        for (const auto& tone : backend_.tones()) n += tone == ToneRecord{1000, 2};
        return n;
    }

    ScriptedBackend backend_;
    Console console_;
    WorkingQuestion question_;
};

// One script and the state it must leave. Line and column count from 1 within the grid, not the
// screen, and tones is the number of wrong-key tones. The name becomes part of the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct GridCase {
    const char* name;
    std::vector<std::string> start;  // lines 1 on (the rest blank)
    std::string keys;
    std::vector<std::string> expected;  // lines 1 on (the rest blank)
    int line;
    int column;
    int tones;
};

// Has to stand before gridCases, which uses it during start-up initialization. Its running digits
// show how far a line was shifted and what fell off its end.
const std::string full = repeated("0123456789", 6) + "01234";  // 65 characters

// Three wraps worked out. After 60 a's and a blank, "bcde" fills columns 62 to 65; the f does not
// fit, so the word moves down and its seven letters leave the cursor in column 8. "bcdef" pushed
// into a full line leaves room for 60 of its 65 characters, so the last five are lost. A tab
// before "word " and 58 y's makes 66 characters: one y falls off, and the other 57 move in front
// of "tail".
const GridCase gridCases[] = {
    {"FullLineWithoutBlankJumpsToTheNextLine",
     {"", "next"},
     std::string(65, 'x'),
     {std::string(65, 'x'), "next"},
     2,
     1,
     0},
    {"BlankTypedInColumn65ActsAsEnter",
     {"", "next"},
     std::string(64, 'x') + " ",
     {std::string(64, 'x'), "next"},
     2,
     1,
     0},
    {"InsertModeBlankInColumn65OpensAnEmptyLine",
     {"", "next"},
     "{Ins}" + std::string(64, 'x') + " ",
     {std::string(64, 'x'), "", "next"},
     2,
     1,
     0},
    {"WordWrapCarriesTheWordOn",
     {},
     std::string(60, 'a') + " bcdefgh",
     {std::string(60, 'a'), "bcdefgh"},
     2,
     8,
     0},
    {"WordWrapIntoAFullLineShiftsItAndDropsItsEnd",
     {std::string(59, 'a') + " bcde", full},
     "{CtrlRight}{Right}{Right}{Right}{Right}f",
     {std::string(59, 'a'), "bcdef" + full.substr(0, 60)},
     2,
     6,
     0},
    {"Line11KeepsOverwritingColumn65",
     {},
     repeated("{Down}", 10) + std::string(66, 'x') + "y",
     {"", "", "", "", "", "", "", "", "", "", std::string(64, 'x') + "y"},
     11,
     65,
     0},
    {"InsertModeEnterSplitsTheLine",
     {"abcdef", "next"},
     "{Right}{Right}{Right}{Ins}{Enter}",
     {"abc", "def", "next"},
     2,
     1,
     0},
    {"InsertModeEnterWithLine11InUseOnlyMovesDown",
     {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "l10", "l11"},
     "{Right}{Ins}{Enter}",
     {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "l10", "l11"},
     2,
     1,
     0},
    {"TabIndentsTheWholeLine", {"abc"}, "{Right}{Tab}", {"   abc"}, 1, 5, 0},
    {"TabPastColumn65WrapsTheLastWord",
     {"word " + std::string(58, 'y'), "tail"},
     repeated("{Right}", 62) + "{Tab}",
     {"   word", std::string(57, 'y') + "tail"},
     2,
     58,
     0},
    {"TabOnLine11StopsAtColumn65",
     {},
     repeated("{Down}", 10) + "abc" + repeated("{Tab}", 21),
     {"", "", "", "", "", "", "", "", "", "", std::string(63, ' ') + "ab"},
     11,
     65,
     0},
    {"BackspaceAtColumn1DeletesTheFirstCharacter", {"abc"}, "{BS}", {"bc"}, 1, 1, 0},
    {"BackspaceRemovesABlankLine", {"a", "", "c"}, "{Down}{BS}", {"a", "c"}, 2, 1, 0},
    {"BackspaceOfTheLastCharacterLeavesABlankLine",
     {"a", "b", "c"},
     "{Down}{Right}{BS}",
     {"a", "", "c"},
     2,
     1,
     0},
    {"DelPullsTheRestLeft", {"abc"}, "{Right}{Del}", {"ac"}, 1, 2, 0},
    {"DelThatBlanksALineRemovesIt", {"a", "b", "c"}, "{Down}{Del}", {"a", "c"}, 2, 1, 0},
    {"CtrlYErasesALineThenRemovesIt",
     {"a", "bcd", "e"},
     "{Down}{Right}{CtrlY}{CtrlY}",
     {"a", "e"},
     2,
     1,
     0},
    {"AltYErasesToTheEndOfTheLine", {"abcdef"}, "{Right}{Right}{AltY}", {"ab"}, 1, 3, 0},
    {"InsertIntoAFullLineLosesItsLastCharacter",
     {"a" + std::string(63, 'b') + "c"},
     "{Ins}x",
     {"xa" + std::string(63, 'b')},
     1,
     2,
     0},
    {"UpOnLine1ReturnsToColumn1", {"abcdef"}, "{Right}{Right}{Up}", {"abcdef"}, 1, 1, 1},
    {"LeftAtColumn1OfLine1", {}, "{Left}", {}, 1, 1, 1},
    {"LeftAtColumn1GoesAfterTheLineAbove",
     {"a", "hello"},
     "{Down}{Down}{Left}",
     {"a", "hello"},
     2,
     6,
     1},
    {"LeftUnderAFullLineStopsAtColumn65",
     {std::string(65, 'x')},
     "{Down}{Left}",
     {std::string(65, 'x')},
     1,
     65,
     1},
    {"RightAtColumn65GoesToTheNextLine", {}, repeated("{Right}", 65), {}, 2, 1, 0},
    {"RightAtColumn65OfLine11", {}, repeated("{Down}", 10) + repeated("{Right}", 65), {}, 11, 1, 1},
    {"DownOnLine11", {}, repeated("{Down}", 11), {}, 11, 1, 1},
    {"EndGoesToTheLastCharacter", {"abc", "de"}, "{End}", {"abc", "de"}, 2, 2, 0},
    {"EndWithAllLinesBlankStaysOnTheLine", {}, "{Down}{Down}{Right}{End}", {}, 3, 1, 0},
    {"HomeGoesToTheStart", {"abc", "de"}, "{PgDn}{Home}", {"abc", "de"}, 1, 1, 0},
    {"CtrlLeftFromAWordsEndGoesToThePreviousWord",
     {"one two  three"},
     "{End}{CtrlLeft}",
     {"one two  three"},
     1,
     5,
     0},
    {"CtrlRightGoesToTheNextWords",
     {"one two  three"},
     "{CtrlRight}{CtrlRight}",
     {"one two  three"},
     1,
     10,
     0},
    {"GraphicsModeMapsLettersAndEntersControlKeys",
     {},
     "{AltG}Ab!{Esc}{CtrlB}1 ",
     {"\xFB\xD4\x10\x1B\x02"
      "1"},
     1,
     8,
     0},
    {"GraphicsModeOffAgainTypesPlainLetters", {}, "{AltG}{AltG}Ab", {"Ab"}, 1, 3, 0},
    {"OverwriteAccepts127AndRefuses31", {}, "{#127}{#31}", {"\x7F"}, 1, 2, 1},
    {"InsertAccepts31AndRefuses127", {}, "{Ins}{#31}{#127}", {"\x1F"}, 1, 2, 1},
    {"EscAndControlKeysAreRefusedOutsideGraphics", {}, "{Esc}{CtrlB}", {}, 1, 1, 2},
    // The code page's upper half is typed as a national keyboard gave it, in both modes
    // ("caf\x82 \xA4 \x81" is "café ñ ü"); 255, the records' flag character, stays out.
    {"OverwriteTypesTheCodePagesLetters",
     {},
     "caf{#130} {#164} {#129}{#224}{#171}{#255}",
     {"caf\x82 \xA4 \x81\xE0\xAB"},
     1,
     11,
     1},
    {"InsertTypesTheCodePagesLetters",
     {"xy"},
     "{Right}{Ins}{#130}{#225}{#255}",
     {"x\x82\xE1y"},
     1,
     4,
     1},
    // A character the code page lacks goes in as "?" with the tone, in either mode.
    {"AMissingCharacterIsAQuestionMarkWithATone",
     {},
     "a{Unmappable}b{Ins}{Unmappable}",
     {"a?b?"},
     1,
     5,
     2},
    {"ExtendedKeyWithoutFunctionTonesOnlyInOverwrite", {}, "{F1}{Ins}{F1}", {}, 1, 1, 1},
};

// Each table row runs as a test of its own with a new fixture, so no case sees the question, modes
// or tones of another.
class EditorGridTest : public QuestionEditorTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(EditorGridTest, KeysLeaveTheGridTheCursorAndTheScreen) {
    const GridCase& c = GetParam();
    setLines(c.start);
    // No case may finish the editing: a result here would mean that a key had led into the prompts
    // and out of the editor.
    EXPECT_EQ(edit(c.keys), std::nullopt);
    for (int k = 1; k <= 11; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // Lines the case does not list must be blank, so text pushed too far down is noticed as
        // well.
        const std::string expected = padded(i <= c.expected.size() ? c.expected[i - 1] : "");
        EXPECT_EQ(question_[i], expected) << "line " << k;
        EXPECT_EQ(cells(5 + k, 9, 65), question_[i]) << "screen row of line " << k;
    }
    EXPECT_EQ(screen().cursor().row, 5 + c.line);
    EXPECT_EQ(screen().cursor().column, 8 + c.column);
    EXPECT_TRUE(screen().cursor().visible);
    EXPECT_EQ(wrongKeyTones(), c.tones);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditorGridTest, ::testing::ValuesIn(gridCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A question as a teacher copies it from a document: 300 characters in three paragraphs.
const std::string pastedQuestion =
    "Which of the following organelles is found in the cells of green plants but not in "
    "the cells of animals, and what does it do for the plant during the day?\n"
    "A. The mitochondrion, which releases energy from food\n"
    "B. The chloroplast, which makes sugar from light, water and carbon dioxide gas in the air!!";

// The editor after a script of keys, on a screen of its own.
struct EditorRun {
    // Does the fixture's work with a backend, console and question of its own, so that one test
    // can compare two runs. The script is a function because pastes are queued directly on the
    // backend. The result stays empty when the keys run out before the editor returns.
    explicit EditorRun(const std::function<void(ScriptedBackend&)>& script) {
        for (int k = 1; k <= 13; ++k) question[static_cast<std::size_t>(k)] = padded("");
        drawSubjectScreen(console, "Biology");
        script(backend);
        try {
            result = editQuestion(console, 15, 1, question, false);
        } catch (const ScriptEnded&) {
        }
    }
    int tones() const { return static_cast<int>(backend.tones().size()); }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        // Rows 6 to 16 hold the eleven text lines; whole rows are taken, so damage to the frame
        // beside them shows too.
        for (int row = 6; row <= 16; ++row) out.push_back(console.screen().rowBytes(row));
        return out;
    }

    ScriptedBackend backend;
    Console console{backend};
    WorkingQuestion question;
    std::optional<EditorResult> result;
};

TEST(EditorPaste, APasteLeavesTheGridThatTypingItWouldWithoutATone) {
    // The text is a literal in several pieces; this stops the test if an edit to it changes its
    // length.
    ASSERT_EQ(pastedQuestion.size(), 300u);
    // In overwrite and in insert mode, into an empty grid and in the middle of a question.
    for (const std::string before :
         {"", "{Ins}", "Q1. {Enter}{Enter}A. x{Up}{Home}", "{Ins}ab{Left}"}) {
        // Names the starting keys in each failure message, since all four starts share the checks
        // below.
        SCOPED_TRACE(before);
        EditorRun pasted([&](ScriptedBackend& b) {
            playKeys(b, before);
            // The whole text arrives as a single key, while the typed run gets one key per
            // character, with Enter for each line break.
            b.key(pasteKey(pastedQuestion));
        });
        EditorRun typed([&](ScriptedBackend& b) {
            playKeys(b, before);
            for (char ch : pastedQuestion) b.key(ch == '\n' ? keys::enter : std::string(1, ch));
        });
        EXPECT_EQ(pasted.result, std::nullopt) << "the paste ended the editing";
        EXPECT_EQ(pasted.rows(), typed.rows());
        EXPECT_EQ(pasted.question, typed.question);
        EXPECT_EQ(pasted.console.screen().cursor(), typed.console.screen().cursor());
        // Only the paste is held to silence; the typed run's tones are not compared.
        EXPECT_EQ(pasted.tones(), 0);
    }
    // The grid it leaves from an empty question: word wrap at column 65, a line a paragraph.
    EditorRun run([](ScriptedBackend& b) { b.key(pasteKey(pastedQuestion)); });
    // The first line is 64 characters long, so the blank after "green" falls in column 65 and acts
    // as Enter. Each later line break starts a new line in the same way.
    const std::vector<std::string> expected = {
        "Which of the following organelles is found in the cells of green",
        "plants but not in the cells of animals, and what does it do for",
        "the plant during the day?",
        "A. The mitochondrion, which releases energy from food",
        "B. The chloroplast, which makes sugar from light, water and",
        "carbon dioxide gas in the air!!",
    };
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(run.question[i + 1], padded(i < expected.size() ? expected[i] : "")) << i + 1;
    EXPECT_EQ(run.console.screen().cursor().row, 5 + 6);
    EXPECT_EQ(run.console.screen().cursor().column, 8 + 32);
}

TEST(EditorPaste, WhatTheElevenLinesCannotHoldIsDroppedWithOneTone) {
    // Far more than the grid holds, and a line break on line 11: neither reaches the
    // answer prompt, and the editor goes on reading keys.
    std::string longText;
    // 200 times 5 is 1000 characters, and the grid holds 11 times 65, or 715.
    for (int i = 0; i < 200; ++i) longText += "word ";
    EditorRun run([&](ScriptedBackend& b) { b.key(pasteKey(longText)); });
    EXPECT_EQ(run.result, std::nullopt);
    EXPECT_EQ(run.tones(), 1);
    // Thirteen times "word " is exactly 65 characters, so the last line is filled to its end
    // before anything is dropped. The rest costs one tone in all, not one per character.
    EXPECT_EQ(run.question[11], padded(repeated("word ", 13)));
    EXPECT_EQ(run.console.screen().cursor().row, 5 + 11);

    EditorRun lastLine([](ScriptedBackend& b) {
        playKeys(b, "{End}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}");
        b.key(pasteKey("end\nnot here"));
    });
    EXPECT_EQ(lastLine.result, std::nullopt);
    EXPECT_EQ(lastLine.question[11], padded("end"));
    EXPECT_EQ(lastLine.tones(), 1);
}

TEST(EditorPaste, GraphicsModeIsOffForThePasteAndUnknownCharactersAreQuestionMarks) {
    EditorRun run([](ScriptedBackend& b) {
        playKeys(b, "{AltG}");
        b.key(
            pasteKey("ab \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC"
                     "5 \xF0\x9F\x98\x80"));
        playKeys(b, "a");
    });
    // The paste as plain text, then the graphics mode still on for the typed a.
    EXPECT_EQ(run.question[1], padded("ab \"q\" ?5 ?\xAE"));
    EXPECT_EQ(run.tones(), 1);
}

TEST(EditorPaste, TheCodePagesLettersGoInAsTheyArePasted) {
    EditorRun run([](ScriptedBackend& b) {
        b.key(
            pasteKey("\xE2\x80\x9CWhich Greek letter is \xCE\xB1?\xE2\x80\x9D asked the "
                     "caf\xC3\xA9\xE2\x80\x99s owner \xC2\xBD"));
    });
    EXPECT_EQ(run.question[1],
              padded("\"Which Greek letter is \xE0?\" asked the caf\x82's owner \xAB"));
    // Replacing curly quotes and the apostrophe with plain ones does not count as a missing
    // character, so there is no tone.
    EXPECT_EQ(run.tones(), 0);
}

TEST_F(QuestionEditorTest, ShowOnlyDrawsTheQuestionAndRow18WithoutReadingKeys) {
    setLines({"What is red?", "", "A. Grass", "B. Blood"});
    question_[12] = "B";
    // The true is the keep-order mark, which row 18 shows as N after "Rnd. Distr.".
    question_[13] = makeReferenceField("Chapter 3", true);
    // The script is empty, so a single attempt to read a key would throw ScriptEnded and edit
    // would return no result.
    EXPECT_EQ(edit("", true), EditorResult::shown);
    EXPECT_EQ(cells(6, 9, 65), padded("What is red?"));
    EXPECT_EQ(cells(9, 9, 65), padded("B. Blood"));
    EXPECT_EQ(cells(18, 9, 33), "Correct Answer: B   Rnd. Distr. N");
    EXPECT_EQ(cells(18, 49, 25), "Ref: " + makeReferenceField("Chapter 3", true));
    EXPECT_TRUE(backend_.scriptDone());
}

TEST_F(QuestionEditorTest, InsertModeShowsABlockCursorAndOverwriteAnUnderline) {
    std::vector<std::pair<int, int>> shapes;
    const auto shape = [&](const Screen& s) {
        shapes.emplace_back(s.cursor().firstScanLine, s.cursor().lastScanLine);
    };
    backend_.check(shape);
    playKeys(backend_, "{Ins}");
    backend_.check(shape);
    playKeys(backend_, "{Ins}");
    backend_.check(shape);
    edit("");
    EXPECT_EQ(shapes, (std::vector<std::pair<int, int>>{{7, 7}, {0, 7}, {7, 7}}));
}

TEST_F(QuestionEditorTest, GraphicsLabelInItsColoursThenBlankedInTheUsersColours) {
    std::string label;
    Cell labelCell;
    backend_.key(keys::altG).check([&](const Screen& s) {
        // Offset 42 is column 43, where the 13-character label begins with a blank; its G is
        // therefore in column 44.
        label = s.rowBytes(3).substr(42, 13);
        labelCell = s.at(3, 44);
    });
    playKeys(backend_, "a{AltG}");
    edit("");
    EXPECT_EQ(label, " GRAPHICS ON ");
    EXPECT_EQ(labelCell, (Cell{'G', 12, 0}));
    EXPECT_EQ(cells(3, 43, 13), std::string(13, ' '));
    EXPECT_EQ(screen().at(3, 43), (Cell{' ', 15, 1}));
    // 174 is 0xAE, the graphics map's entry for a small a.
    EXPECT_EQ(screen().at(6, 9), (Cell{174, 15, 1}));  // the a typed in graphics mode
}

TEST(GraphicsMap, EveryMappedCharacterAndTheUnchangedOnes) {
    const std::string capitals =
        "\xFB\xDF\xC1\xC5\xC2\xB4\xDB\xDE\xF1\xF0\xF3\xF2\xAB"
        "\xAC\xF6\xE3\xB3\xBF\xC3\xDC\xF8\xD9\xDA\xC0\xDD\xC4";
    const std::string smalls =
        "\xAE\xD4\xCA\xCE\xCB\xB9\xC6\xD8\xD6\xB5\xC7\xD7\xBE"
        "\xCF\xD2\xB7\xBA\xBB\xCC\xD5\xB8\xBC\xC9\xC8\xD1\xCD";
    for (int i = 0; i < 26; ++i) {
        // The strings list the results in the order A to Z and a to z, 13 to a piece, so B gives
        // 0xDF. Both sides are made unsigned because a char may be signed, and 0xFB would then
        // compare as a negative number.
        EXPECT_EQ(graphicsCharacter(static_cast<std::uint8_t>('A' + i)),
                  static_cast<std::uint8_t>(capitals[static_cast<std::size_t>(i)]));
        EXPECT_EQ(graphicsCharacter(static_cast<std::uint8_t>('a' + i)),
                  static_cast<std::uint8_t>(smalls[static_cast<std::size_t>(i)]));
    }
    const std::vector<std::pair<int, int>> others = {
        {33, 16}, {34, 175},  {36, 17},   {37, 26},   {38, 25},  {40, 244}, {41, 18},
        {42, 27}, {43, 245},  {58, 182},  {60, 211},  {62, 208}, {63, 189}, {94, 24},
        {95, 23}, {123, 176}, {124, 178}, {125, 177}, {126, 159}};
    for (const auto& [typed, entered] : others)
        EXPECT_EQ(graphicsCharacter(static_cast<std::uint8_t>(typed)), entered) << typed;
    // Digits, the blank and codes such as 27 and 2 enter as themselves, which is how Esc and
    // Ctrl+B become characters in graphics mode.
    for (const int same :
         {32, 35, 39, 44, 45, 46, 47, 48, 57, 59, 61, 64, 91, 92, 93, 96, 27, 2, 127, 200})
        EXPECT_EQ(graphicsCharacter(static_cast<std::uint8_t>(same)), same) << same;
}

// A well-formed question typed line by line, for the finishing tests.
const std::string typedQuestion = "Which is red?{Enter}{Enter}A. Grass{Enter}B. Blood";

TEST_F(QuestionEditorTest, NewQuestionFinishesWithAnswerReferenceAndKeepOrderMark) {
    std::vector<std::string> rows;
    // Each grab adds rows 22 and 23, so the four prompts fill rows[0] to rows[7] in pairs: answer,
    // reference, randomize, changes.
    const auto grab = [&](const Screen& s) {
        rows.push_back(s.rowBytes(22).substr(5, 70));
        rows.push_back(s.rowBytes(23).substr(5, 70));
    };
    playKeys(backend_, typedQuestion + "{CtrlA}").check(grab);
    playKeys(backend_, "{Enter}b").check(grab);  // Enter with no letter yet is refused
    playKeys(backend_, "{Enter}").check(grab);   // an empty reference
    playKeys(backend_, "n").check(grab);
    // N answers the last prompt: no more changes, so the question is saved.
    EXPECT_EQ(edit("N"), EditorResult::save);

    EXPECT_EQ(rows[0],
              padded("Please Enter the Letter that will Indicate the Correct Answer.        ", 70));
    EXPECT_EQ(rows[1],
              padded("CORRECT ANSWER:                                                       ", 70));
    EXPECT_EQ(rows[2],
              padded("Reference for your Question?  You may enter up to 19 Characters for  ", 70));
    EXPECT_EQ(rows[3].substr(0, 16), "your REFERENCE: ");
    EXPECT_EQ(rows[4],
              padded("Can the Distractors in this question be RANDOMIZED?                  ", 70));
    EXPECT_EQ(rows[5],
              padded("Enter <N>o or any other key for YES.                                  ", 70));
    EXPECT_EQ(rows[6],
              padded("Do you want to make any changes to your question? <Y>es  or  <N>o   ", 70));
    EXPECT_EQ(rows[7], std::string(70, ' '));

    EXPECT_EQ(question_[12], "B");
    // An empty reference is stored as "None Listed." in 19 characters. The 20th, 0xFF, is the
    // keep-order mark, set because the randomize prompt was answered with n.
    EXPECT_EQ(question_[13], padded("None Listed.", 19) + "\xFF");
    EXPECT_EQ(cells(18, 9, 33), "Correct Answer: B   Rnd. Distr. N");
    EXPECT_EQ(cells(18, 49, 24), "Ref: " + padded("None Listed.", 19));
    // One refused Enter, then the randomize prompt's own beep.
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>(2, ToneRecord{1000, 2})));
    EXPECT_FALSE(screen().cursor().visible);
}

TEST_F(QuestionEditorTest, StoredQuestionKeepsItsLetterAndReferenceOnEnter) {
    setLines({"Which is red?", "", "A. Grass", "B. Blood", "C. Snow"});
    question_[12] = "C";
    question_[13] = makeReferenceField("Chapter 3", true);
    // The first Enter keeps the letter C and the second the stored reference. The y then allows
    // randomizing, so the mark that was set comes back cleared and row 18 shows Y.
    EXPECT_EQ(edit("{CtrlA}{Enter}{Enter}yN"), EditorResult::save);
    EXPECT_EQ(question_[12], "C");
    EXPECT_EQ(question_[13], makeReferenceField("Chapter 3", false));
    // The 33 characters that start in column 9 end in column 41, where the Y or N stands.
    EXPECT_EQ(cells(18, 41, 1), "Y");
}

TEST_F(QuestionEditorTest, ReferenceOver20CharactersIsAskedAgainAndATypedOneReplacesIt) {
    setLines({"Which is red?", "", "A. Grass", "B. Blood"});
    question_[12] = "A";
    int prompts = 0;
    // The 21 characters are refused on Enter. The check then finds the reference prompt again with
    // its input cells blank, so nothing of the refused text is carried over.
    playKeys(backend_, "{CtrlR}" + std::string(21, 'r') + "{Enter}").check([&](const Screen& s) {
        prompts += s.rowBytes(23).substr(5, 16) == "your REFERENCE: ";
        EXPECT_EQ(s.rowBytes(23).substr(21, 21), std::string(21, ' '));
    });
    // The x stands for "any other key" at the randomize prompt and counts as yes, hence the false
    // below.
    EXPECT_EQ(edit("Page 12{Enter}xN"), EditorResult::save);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(question_[12], "A");  // Ctrl+R starts after the answer prompt
    EXPECT_EQ(question_[13], makeReferenceField("Page 12", false));
    EXPECT_EQ(cells(18, 49, 12), "Ref: Page 12");
}

TEST_F(QuestionEditorTest, EnterOnLine11StartsTheAnswerPrompt) {
    std::string prompt;
    playKeys(backend_, repeated("{Down}", 10) + "{Enter}").check([&](const Screen& s) {
        prompt = s.rowBytes(22).substr(5, 20);
    });
    edit("");
    EXPECT_EQ(prompt, "Please Enter the Let");
}

TEST_F(QuestionEditorTest, CtrlCAtOnceSavesWithoutPromptsOrCheck) {
    // The question is blank, which the check would refuse, so the save shows that it was not run.
    // N answers the changes prompt, the only one on this path, and the letter and reference stay
    // as they were.
    EXPECT_EQ(edit("{CtrlC}N"), EditorResult::save);
    EXPECT_EQ(question_[12], padded(""));
    EXPECT_EQ(question_[13], padded(""));
    EXPECT_TRUE(backend_.tones().empty());
}

TEST_F(QuestionEditorTest, EmptyQuestionGivesTheInvalidMessageAndYRestarts) {
    std::vector<std::string> rows;
    // Ctrl+D goes straight to the randomize prompt, which the x answers, and the check follows.
    // For an empty question Y returns restart to the caller; a badly formatted one goes back to
    // the keys inside the editor.
    playKeys(backend_, "{CtrlD}x").check([&](const Screen& s) {
        rows.push_back(s.rowBytes(22).substr(5, 70));
        rows.push_back(s.rowBytes(23).substr(5, 70));
    });
    EXPECT_EQ(edit("Y"), EditorResult::restart);
    EXPECT_EQ(rows[0],
              padded("Invalid question!  It appears that either nothing has been entered or ", 70));
    EXPECT_EQ(rows[1],
              padded("the question is incorrectly formatted.  Try again?    <Y>es  or  <N>o ", 70));
}

TEST_F(QuestionEditorTest, BadlyFormattedQuestionReturnsToTheKeysWithTheLegendOrIsAbandoned) {
    setLines({"Which is red?", "", "A. Grass"});
    std::vector<std::string> legend;
    // The first Y returns to the keys, and the legend is taken there. Row 24 is converted to UTF-8
    // because its arrows are control codes 24 to 27 in CP437.
    playKeys(backend_, "{CtrlA}Bxx{Enter}yY").check([&](const Screen& s) {
        legend = {s.rowBytes(22).substr(3, 72), s.rowBytes(23).substr(3, 73),
                  cp437ToUtf8(s.rowBytes(24).substr(2, 76))};
    });
    // The check failed and nothing was typed since: Ctrl+C gives the message again.
    EXPECT_EQ(edit("{CtrlC}N"), EditorResult::abandon);
    EXPECT_EQ(legend[0],
              "Edit Field is Now Activated ......  Keys Below Are Now Available ....   ");
    EXPECT_EQ(legend[1], std::string(73, '\xC4'));
    EXPECT_EQ(legend[2],
              " <Esc>   <TAB>   <ENTER>   <INSERT>   <BS>   <DELETE>   <↑>  <↓>  <←>  <→>  ");
    // The letter and reference entered before the refusal stay in the question even though it is
    // abandoned.
    EXPECT_EQ(question_[12], "B");
    EXPECT_EQ(question_[13], makeReferenceField("xx", false));
    // The randomize beep, the message, the legend's beep, the message again.
    EXPECT_EQ(wrongKeyTones(), 4);
}

// A stem run into its alternatives is refused; after "Y" no finishing key hands it back
// unchecked, however it was edited, and the edit that mends it is taken at once.
TEST_F(QuestionEditorTest, AfterARefusalEveryFinishingKeyChecksTheQuestionAgain) {
    struct Case {
        const char* keys;  // after "Y" to the invalid-question message
        EditorResult result;
        const char* firstLine;
    };
    const Case cases[] = {
        {"X{CtrlC}N", EditorResult::abandon, "Xhich is red?"},
        {"X{CtrlC}Y{CtrlC}N", EditorResult::abandon, "Xhich is red?"},
        {"X{CtrlA}B{Enter}yN", EditorResult::abandon, "Xhich is red?"},
        {"X{CtrlR}{Enter}yN", EditorResult::abandon, "Xhich is red?"},
        {"X{CtrlD}yN", EditorResult::abandon, "Xhich is red?"},
        {"X{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}B{Enter}yN",
         EditorResult::abandon, "Xhich is red?"},
        // A blank line opened under the stem mends it.
        {"{Down}{Ins}{Enter}{CtrlC}N", EditorResult::save, "Which is red?"},
    };
    for (const Case& c : cases) {
        // The cases share one test, so each makes its own backend, console and question; leftover
        // keys or edits would carry into the next case.
        ScriptedBackend backend;
        Console console(backend);
        drawSubjectScreen(console, "Biology");
        WorkingQuestion question;
        for (int k = 1; k <= 13; ++k) question[static_cast<std::size_t>(k)] = padded("");
        question[1] = padded("Which is red?");
        question[2] = padded("A. Grass");
        question[3] = padded("B. Blood");
        std::string message;
        playKeys(backend, "{CtrlA}B{Enter}y").check([&](const Screen& s) {
            message = s.rowBytes(22).substr(5, 17);
        });
        playKeys(backend, std::string("Y") + c.keys);
        EXPECT_EQ(editQuestion(console, 15, 1, question, false), c.result) << c.keys;
        EXPECT_EQ(message, "Invalid question!") << c.keys;
        EXPECT_EQ(question[1], padded(c.firstLine)) << c.keys;
        // A key left unread would mean that the prompts came in another order than the script
        // assumes.
        EXPECT_TRUE(backend.scriptDone()) << c.keys;
    }
}

// The question the check found empty is refused again after the restart, by Ctrl+C too.
TEST_F(QuestionEditorTest, AfterARestartCtrlCChecksTheQuestionAgain) {
    std::string message;
    playKeys(backend_, "{CtrlC}").check([&](const Screen& s) {
        message = s.rowBytes(22).substr(5, 17);
    });
    playKeys(backend_, "N");
    // The final true tells the editor that the question was refused before. Without it Ctrl+C
    // saves even a blank question, as the test of Ctrl+C at once shows.
    EXPECT_EQ(editQuestion(console_, 15, 1, question_, false, true), EditorResult::abandon);
    EXPECT_EQ(message, "Invalid question!");
}

TEST_F(QuestionEditorTest, YesToTheChangesPromptGoesBackToLine1WithInsertModeOff) {
    setLines({"Which is red?", "", "A. Grass", "B. Blood"});
    question_[12] = "A";
    Cursor cursor;
    playKeys(backend_, "{Down}{Ins}{CtrlC}Y").check([&](const Screen& s) { cursor = s.cursor(); });
    EXPECT_EQ(edit("Z{CtrlC}N"), EditorResult::save);
    EXPECT_EQ((std::pair{cursor.row, cursor.column}), (std::pair{6, 9}));
    EXPECT_EQ(cursor.firstScanLine, 7);
    // Had insert mode survived, the line would begin with "ZWhich".
    EXPECT_EQ(question_[1], padded("Zhich is red?"));  // overwrite again
}

TEST(EditLegend, BeepsAroundTheNoticeAndTheKeyLegend) {
    ScriptedBackend backend;
    Console console(backend);
    drawSubjectScreen(console, "Biology");
    showEditLegend(console);
    EXPECT_EQ(console.screen().rowBytes(22).substr(3, 72),
              "Edit Field is Now Activated ......  Keys Below Are Now Available ....   ");
    // Row 23 stays blank here, while after a refusal the editor shows a rule of 0xC4 in it; this
    // call alone does not draw that rule.
    EXPECT_EQ(console.screen().rowText(23), "║" + std::string(78, ' ') + "║");
    EXPECT_EQ(cp437ToUtf8(console.screen().rowBytes(24).substr(2, 76)),
              " <Esc>   <TAB>   <ENTER>   <INSERT>   <BS>   <DELETE>   <↑>  <↓>  <←>  <→>  ");
    EXPECT_EQ(backend.tones(), (std::vector<ToneRecord>(2, ToneRecord{1000, 2})));
}

}  // namespace
}  // namespace sk::test
