// The free-text answer box: overwrite typing with word wrap, Backspace across a line start,
// the bounds of the cursor, and how the lines are joined into the answer.

#include "study/answer_box.h"

#include <gtest/gtest.h>

#include "study/study_fixture.h"

namespace sk::test {
namespace {

class AnswerBoxTest : public StudyFlowTest {
protected:
    TypedAnswer type() {
        TypedAnswer result;
        runFlow([&](App& a) { result = typeAnswer(a); });
        return result;
    }
    std::string line(int r) { return app().study.answerLines[static_cast<std::size_t>(r)]; }
    static std::string padded(std::string text) {
        text.resize(65, ' ');
        return text;
    }
};

TEST_F(AnswerBoxTest, WordsOnTwoLinesAreJoinedByOneBlank) {
    backend_.type("  PARIS").key(keys::down).key(keys::left).type("FRANCE  ").key(keys::enter);
    const TypedAnswer answer = type();
    EXPECT_FALSE(answer.escaped);
    EXPECT_EQ(answer.text, "PARIS FRANCE");
    EXPECT_EQ(line(2), padded(std::string(6, ' ') + "FRANCE"));
    EXPECT_EQ(cells(16, 8, 14), "      FRANCE  ");
    EXPECT_EQ(cells(24, 8, 59), "Press <ENTER> after the answer has been entered completely.");
}

TEST_F(AnswerBoxTest, AnAnswerOnTheThirdLineAloneIsThatLine) {
    backend_.key(keys::down).key(keys::down).type(" The Nile ").key(keys::enter);
    EXPECT_EQ(type().text, "The Nile");
}

TEST_F(AnswerBoxTest, SeventyCharactersWithoutABlankGoOnAtTheStartOfLineTwo) {
    backend_.type(std::string(70, 'x')).key(keys::enter);
    EXPECT_EQ(type().text, std::string(65, 'x') + " xxxxx");
    EXPECT_EQ(line(1), std::string(65, 'x'));
    EXPECT_EQ(line(2), padded("xxxxx"));
}

TEST_F(AnswerBoxTest, AWordAcrossTheEndOfTheLineMovesToTheNextLine) {
    // Line 2 already holds text: the moved word pushes it right.
    backend_.key(keys::down).type("end").key(keys::up);
    for (int i = 0; i < 3; ++i) backend_.key(keys::left);
    backend_.type(std::string(60, 'a') + " word").type("s").key(keys::enter);
    const TypedAnswer answer = type();
    EXPECT_EQ(line(1), padded(std::string(60, 'a') + " "));
    // "word" moved before "end", and "s" is typed over the "e" after it.
    EXPECT_EQ(line(2), padded("wordsnd"));
    EXPECT_EQ(cells(15, 68, 5), "     ");
    EXPECT_EQ(cells(16, 8, 8), "wordsnd ");
    EXPECT_EQ(answer.text, std::string(60, 'a') + " wordsnd");
}

TEST_F(AnswerBoxTest, BackspaceAtTheStartOfALineGoesToTheEndOfTheOneAbove) {
    backend_.type("abc").key(keys::down).key(keys::left).key(keys::left).key(keys::left);
    // Column 1 of line 2: Backspace deletes nothing and moves up.
    backend_.key(keys::backspace).check([](const Screen& s) {
        EXPECT_EQ(s.cursor().row, 15);
        EXPECT_EQ(s.cursor().column, 72);
    });
    // Z typed in column 65 wraps on to line 2 as a word of its own.
    backend_.type("Z").key(keys::enter);
    EXPECT_EQ(type().text, "abc Z");
    EXPECT_EQ(line(1), padded("abc"));
    EXPECT_TRUE(backend_.tones().empty());
}

TEST_F(AnswerBoxTest, BackspaceRemovesTheCharacterBeforeTheCursor) {
    backend_.type("abXc").key(keys::left).key(keys::backspace).key(keys::enter);
    EXPECT_EQ(type().text, "abc");
    EXPECT_EQ(cells(15, 8, 5), "abc  ");
}

TEST_F(AnswerBoxTest, TheCursorStaysInsideTheBox) {
    backend_.key(keys::up).key(keys::left).key(keys::backspace);
    for (int i = 0; i < 5; ++i) backend_.key(keys::down);
    backend_.key(keys::extended(59)).key("~");  // F1 and ~ are refused
    backend_.check([](const Screen& s) {
        EXPECT_EQ(s.cursor().row, 19);
        EXPECT_EQ(s.cursor().column, 8);
    });
    backend_.key(keys::esc);
    const TypedAnswer answer = type();
    EXPECT_TRUE(answer.escaped);
    EXPECT_EQ(answer.text, "");
    EXPECT_EQ(backend_.tones().size(), 6u);
}

TEST_F(AnswerBoxTest, FillingTheLineBelowTheBoxEndsTheAnswer) {
    for (int r = 1; r <= 6; ++r) backend_.type(std::string(65, static_cast<char>('a' + r - 1)));
    const TypedAnswer answer = type();
    EXPECT_FALSE(answer.escaped);
    EXPECT_EQ(answer.text.size(), 5u * 65 + 4);
    EXPECT_EQ(answer.text.substr(0, 3), "aaa");
    EXPECT_EQ(answer.text.substr(answer.text.size() - 3), "eee");
    EXPECT_EQ(cells(20, 8, 65), std::string(65, 'f'));
}

}  // namespace
}  // namespace sk::test
