// The layout check a question passes before it is saved, as a table of question shapes.

#include "store/question_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace sk {
namespace {

// Each row gives a question's lines, its answer letter and the state checkQuestionFormat must
// return for them. questionOf turns a row into a full WorkingQuestion, and the one parameterised
// test compares the check's result with the row's expected state. A new shape therefore needs only
// a new row, with a name of its own.
struct FormatCase {
    const char* name;
    std::vector<std::string> lines;  // lines 1 onwards; the rest are blank
    std::string answer;
    QuestionFormat expected;
};

// Elements 1 to 11 start as 65 blanks, and the row's lines then replace them from element 1
// without padding. A row may hold at most 11 lines, since a twelfth would land in the answer's
// element.
WorkingQuestion questionOf(const FormatCase& c) {
    WorkingQuestion q;
    for (int n = 1; n <= 11; ++n) q[static_cast<std::size_t>(n)] = std::string(65, ' ');
    for (std::size_t i = 0; i < c.lines.size(); ++i) q[i + 1] = c.lines[i];
    q[12] = c.answer;
    q[13] = std::string(20, ' ');
    return q;
}

const std::vector<std::string> fullStem = {"s1", "s2", "s3", "s4", "s5",
                                           "s6", "s7", "s8", "s9", "s10"};

const FormatCase formatCases[] = {
    {"WellFormed", {"Which is red?", "", "A. Grass", "B. Blood"}, "B", QuestionFormat::correct},
    {"LowerCaseLetterMatches", {"Which?", "", "a. one", "b. two"}, "B", QuestionFormat::correct},
    {"LetterOnContinuationLine",
     {"Q?", "", "A. one", "   two", "C. three"},
     "C",
     QuestionFormat::correct},
    {"AnswerNamesNoAlternative", {"Q?", "", "A. one", "B. two"}, "D", QuestionFormat::incorrect},
    {"BlankAnswerLetter", {"Q?", "", "A. one", "B. two"}, " ", QuestionFormat::incorrect},
    {"LetterWithoutFullStop", {"Q?", "", "A one", "B two"}, "A", QuestionFormat::incorrect},
    {"NothingTyped", {}, "A", QuestionFormat::empty},
    {"StemStartsAfterColumnTen", {"           late stem", "", "A. x"}, "A", QuestionFormat::empty},
    {"NoBlankLine",
     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "A. eleven"},
     "A",
     QuestionFormat::incorrect},
    {"StemFillsTenLines", fullStem, "", QuestionFormat::correct},
    {"NothingAfterTheBlankLine", {"Q?", "A. one"}, "A", QuestionFormat::incorrect},
    {"AlternativeAboveTheBlankLineOnly",
     {"Q?", "A. one", "", "more text"},
     "A",
     QuestionFormat::incorrect},
};

class StoreQuestionFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(StoreQuestionFormat, GivesTheCheckState) {
    EXPECT_EQ(checkQuestionFormat(questionOf(GetParam())), GetParam().expected);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StoreQuestionFormat, ::testing::ValuesIn(formatCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace sk
