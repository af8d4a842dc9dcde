// The display copy: the shuffle of the alternatives as blocks with their continuation lines,
// the new correct letter, and questions whose layout or answer letter gives nothing sound to
// shuffle or judge.

#include "study/question_display.h"

#include <gtest/gtest.h>

#include <set>

#include "study/study_fixture.h"

namespace sk::test {
namespace {

class QuestionDisplayTest : public StudyFlowTest {
protected:
    std::string display(int n) {
        // For a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
        // is an empty string.
        std::string line = app().study.displayQuestion[static_cast<std::size_t>(n)];
        return line.substr(0, line.find_last_not_of(' ') + 1);
    }
};

TEST_F(QuestionDisplayTest, ShuffleMovesEachAlternativeWithItsContinuationLines) {
    app().question.workingQuestion =
        makeQuestion({"Which treaty ended the war", "of independence?"},
                     {"A. The Treaty of Ghent", "B. The Treaty of Paris, signed in", "   1783",
                      "C. The Treaty of Utrecht"},
                     "B", "Ch. 4");
    std::set<std::string> orders;
    for (int round = 0; round < 12; ++round) {
        backend_.advanceTick();  // a new clock reading reseeds the shuffle
        copyShuffled(app());
        EXPECT_EQ(display(1), "Which treaty ended the war");
        EXPECT_EQ(display(2), "of independence?");
        EXPECT_EQ(display(3), "");
        std::string order;
        for (int j = 4; j <= 7; ++j) {
            const std::string line = display(j);
            // A continuation line such as "   1783" has a blank in second place, so it is passed
            // over here and checked together with its alternative.
            if (line.size() > 1 && line[1] == '.') {
                // Lower-case letters in order a, b, c.
                EXPECT_EQ(line[0], 'a' + static_cast<char>(order.size())) << line;
                order += line.substr(17, 1);  // G, P or U
                if (line.find("Paris") != std::string::npos) {
                    EXPECT_EQ(display(j + 1), "   1783");
                    // The letter was appended just above, so size - 1 is this alternative's
                    // position: Paris shown second gives size 2 and the answer 'B'.
                    EXPECT_EQ(display(12),
                              std::string(1, static_cast<char>('A' + order.size() - 1)));
                }
            }
        }
        EXPECT_EQ(order.size(), 3u);
        EXPECT_EQ(display(8), "");
        EXPECT_EQ(app().study.alternativeCount, 3);
        EXPECT_EQ(app().study.displayQuestion[13], app().question.workingQuestion[13]);
        orders.insert(order);
    }
    // Three alternatives have six possible orders; at least three of them must turn up in the
    // twelve rounds.
    EXPECT_GT(orders.size(), 2u);
}

TEST_F(QuestionDisplayTest, AnAnswerLetterThatNamesNoAlternativeIsKeptAsItStands) {
    app().question.workingQuestion = numberedQuestion(1, "B", false);
    copyShuffled(app());
    ASSERT_EQ(display(12).size(), 1u);
    for (const std::string answer : {" ", "", "F"}) {
        app().question.workingQuestion = numberedQuestion(2, answer, false);
        // The raw field is compared because display() would trim " " to "" and hide a difference
        // between the two.
        copyShuffled(app());
        // Never the letter the previous question left behind.
        EXPECT_EQ(app().study.displayQuestion[12], answer) << "'" << answer << "'";
    }
}

TEST_F(QuestionDisplayTest, LetteredLinesWithAGapAreShownAsStored) {
    app().question.workingQuestion =
        makeQuestion({"Stem"}, {"A. One", "C. Three", "D. Four"}, "C", "R");
    copyShuffled(app());
    EXPECT_EQ(display(3), "A. One");
    EXPECT_EQ(display(4), "C. Three");
    EXPECT_EQ(display(12), "C");
    // The expected count is 4 although three lettered lines are stored.
    EXPECT_EQ(app().study.alternativeCount, 4);
}

TEST_F(QuestionDisplayTest, KeptOrderIsCopiedPlainly) {
    app().question.workingQuestion = numberedQuestion(3, "C", true);
    copyForStudy(app());
    // The capital A shows the line was not relettered; shuffled alternatives come out with
    // lower-case letters.
    EXPECT_EQ(display(3), "A. First 3");
    EXPECT_EQ(display(5), "C. Third 3");
    EXPECT_EQ(display(12), "C");
}

}  // namespace
}  // namespace sk::test
