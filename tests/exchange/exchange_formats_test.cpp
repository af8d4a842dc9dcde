// The readers and the record layout: small GIFT, Aiken and CSV inputs and the records they
// give, and the inputs that are refused with the message each gives.

#include "exchange/exchange_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "exchange/allocation_count.h"
#include "store/question_record.h"

namespace sk {
namespace {

// The text lines of a record up to its last non-blank one, trailing blanks cut.
std::vector<std::string> textLines(const WorkingQuestion& q) {
    std::vector<std::string> lines;
    // Element 0 is passed over because the text lines of a record are numbered from 1; the answer
    // letter and the reference sit after them, at 12 and 13, and are checked on their own.
    for (int n = 1; n <= questionRecord::textLineCount; ++n) {
        std::string line = q[static_cast<std::size_t>(n)];
        // For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so
        // erase(0) empties the line. For "B. y   " it gives 3 and everything from 4 on goes.
        line.erase(line.find_last_not_of(' ') + 1);
        // Empty lines are kept at this point, since the blank line between the stem and
        // alternative A is part of the expected layout. Only those after the last text are
        // dropped, by the loop below.
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// What both stages of an import left behind. The two lists do not run in parallel: a refused
// question gives a message and no record, and a question that was only warned about gives both.
struct Imported {
    std::vector<WorkingQuestion> records;
    std::vector<std::string> messages;  // "line: text" of every refusal, skip and warning
};

// Runs an input through reading and then through the layout of each question read, and puts the
// outcome of both in one list. The order is fixed: file error, refusals, skips, reader warnings,
// then the layout's messages question by question. Expected lists have to follow that order, which
// is not the order of the file when kinds are mixed.
Imported importText(ExchangeFormat format, const std::string& text, bool replace = false) {
    Imported out;
    const ReadResult read = readQuestions(format, text, replace);
    const auto note = [&](const Notice& n, const char* kind) {
        std::string where = std::to_string(n.line);
        // Column 0 means that the notice is about a whole line, and the place is then the line
        // alone: "2: refused: ..." against "2:10: refused: ...".
        if (n.column > 0) where += ":" + std::to_string(n.column);
        out.messages.push_back(where + ": " + kind + ": " + n.text);
    };
    if (read.fileError) note(*read.fileError, "error");
    for (const Notice& n : read.refused) note(n, "refused");
    for (const Notice& n : read.skipped) note(n, "skipped");
    for (const Notice& n : read.warnings) note(n, "warning");
    for (const ImportedQuestion& q : read.questions) {
        // Reading well does not mean fitting: a question can pass the reader and still be refused
        // here, for instance for needing 13 lines where 11 fit.
        const LaidOutQuestion laid = layOutQuestion(q);
        // Noted before the record is looked at, so warnings of a question that is then refused are
        // not lost. The layout knows no place in the file, so its messages get the line of the
        // question and column 0.
        for (const std::string& w : laid.warnings) note({q.line, 0, w}, "warning");
        if (laid.record) {
            out.records.push_back(*laid.record);
        } else {
            // Layout refusals get the same "refused" label as the reader's, so a case cannot tell
            // from the label which stage turned the question down.
            note({q.line, 0, laid.refusal}, "refused");
        }
    }
    return out;
}

// One input that must give exactly one record. The cases fill the fields by position, so a case
// that expects messages has to write keepOrder too, even when it is false. The name becomes part
// of the test's name, which googletest wants unique in the suite and made of letters, digits and
// underscores.
struct RecordCase {
    const char* name;
    ExchangeFormat format;
    std::string input;
    std::vector<std::string> lines;
    char answer;
    // The plain text of the reference, not the form it has in the record; the test passes it
    // through makeReferenceField together with keepOrder before comparing.
    std::string reference;
    bool keepOrder = false;
    std::vector<std::string> messages = {};
};

// 76 characters, 79 with "A. " in front, so it cannot stay on one line. The words up to "roots"
// take 62 columns with the letter; " up" would make it 65, so the expected break comes before
// "up".
const std::string longAlternative =
    "It moves water and the salts dissolved in it from the roots up to the leaves";

class ImportedRecordTest : public ::testing::TestWithParam<RecordCase> {};

// The messages are compared first and without stopping, so that when no record comes out the
// failure still shows why the input was refused.
TEST_P(ImportedRecordTest, GivesTheRecordTheEditorWouldHaveSaved) {
    const RecordCase& c = GetParam();
    const Imported got = importText(c.format, c.input);
    EXPECT_EQ(got.messages, c.messages);
    // Has to stop the test: with no record, the records[0] below would read past the end of an
    // empty vector.
    ASSERT_EQ(got.records.size(), 1u);
    const WorkingQuestion& q = got.records[0];
    EXPECT_EQ(textLines(q), c.lines);
    EXPECT_EQ(q[12], std::string(1, c.answer));
    // The reference and the keep-order mark share this one field, so a lost mark fails here just
    // as a wrong reference does. A reference of "None Listed." in a case is what a question
    // without one gets.
    EXPECT_EQ(q[13], makeReferenceField(c.reference, c.keepOrder));
}

// In the long stem, 60 a's, a blank and "bbbb" make 65 columns and already wrap, while a single
// word too long for a line is cut at 65: 70 c's give 65 and then "ccccc d". A continuation such as
// "e.g. this" is set in by three blanks so that it is not taken for a lettered line. String
// literals are split after some \x escapes because an escape swallows every hex digit that
// follows: "\xA7" "ais" written in one piece would take the a as well.
INSTANTIATE_TEST_SUITE_P(
    Readers, ImportedRecordTest,
    ::testing::Values(
        RecordCase{"GiftEscapes",
                   ExchangeFormat::gift,
                   "::Ch\\: 1::What does \\~ mean in \\{braces\\}?"
                   "{=about ~exactly \\= ~nothing \\# at all}\n",
                   {"What does ~ mean in {braces}?", "", "A. about",
                    "B. exactly =", "C. nothing # at all"},
                   'A',
                   "Ch: 1"},
        RecordCase{"GiftTitleCommentsCategoryFeedback",
                   ExchangeFormat::gift,
                   "// unit 1\n$CATEGORY: Biology/Cells\n\n// before the question\n"
                   "::Q1 title:: Which is a gas?{~Iron#no, a metal =Neon#right ~Salt}\n",
                   {"Which is a gas?", "", "A. Iron", "B. Neon", "C. Salt"},
                   'B',
                   "Q1 title"},
        RecordCase{"GiftMultiLineStemIsOneParagraph",
                   ExchangeFormat::gift,
                   "Which of the following\n   is the right one?\n{\n\t~x\n\t=y\n}\n",
                   {"Which of the following is the right one?", "", "A. x", "B. y"},
                   'B',
                   "None Listed."},
        RecordCase{"GiftLineBreakEscapeKeepsTheBreak",
                   ExchangeFormat::gift,
                   "First line\\n\n  indented second line{=a ~b}",
                   {"First line", "  indented second line", "", "A. a", "B. b"},
                   'A',
                   "None Listed."},
        RecordCase{"GiftBlanksBetweenTheBreakEscapeAndTheLineEnd",
                   ExchangeFormat::gift,
                   "One\\n  \t\n   two\n  three{=a ~b}",
                   {"One", "   two three", "", "A. a", "B. b"},
                   'A',
                   "None Listed."},
        RecordCase{"GiftBackslashAtTheEndOfALineEscapesNothingOnTheNext",
                   ExchangeFormat::gift,
                   "The folder C:\\\n{=exists\\\n~is missing}",
                   {"The folder C:\\", "", "A. exists\\", "B. is missing"},
                   'A',
                   "None Listed."},
        RecordCase{"GiftTwoLineAlternative",
                   ExchangeFormat::gift,
                   "What does the xylem do?{=" + longAlternative + " ~It makes sugar}",
                   {"What does the xylem do?", "",
                    "A. It moves water and the salts dissolved in it from the roots",
                    "up to the leaves", "B. It makes sugar"},
                   'A',
                   "None Listed."},
        RecordCase{
            "GiftLongStemWrapsBeforeTheLastColumn",
            ExchangeFormat::gift,
            std::string(60, 'a') + " bbbb " + std::string(70, 'c') + " d{=x ~y}",
            {std::string(60, 'a'), "bbbb", std::string(65, 'c'), "ccccc d", "", "A. x", "B. y"},
            'A',
            "None Listed."},
        RecordCase{"GiftTrueFalse",
                   ExchangeFormat::gift,
                   "The sky is green.{FALSE#It is blue.}",
                   {"The sky is green.", "", "A. True", "B. False"},
                   'B',
                   "None Listed."},
        RecordCase{"GiftTrueShort",
                   ExchangeFormat::gift,
                   "::T::Water is wet.{T}",
                   {"Water is wet.", "", "A. True", "B. False"},
                   'A',
                   "T"},
        RecordCase{"GiftMissingWord",
                   ExchangeFormat::gift,
                   "Grant is {~buried =entombed ~living} in Grant's tomb.",
                   {"Grant is _____ in Grant's tomb.", "", "A. buried", "B. entombed", "C. living"},
                   'B',
                   "None Listed."},
        RecordCase{"GiftKeepOrderAndLongTitle",
                   ExchangeFormat::gift,
                   "// keep order\n::Chapter 12, section 4, page 301::Pick one.{=1 ~2 ~3}",
                   {"Pick one.", "", "A. 1", "B. 2", "C. 3"},
                   'A',
                   "Chapter 12, section",
                   true,
                   {"2: warning: reference cut to 19 characters: \"Chapter 12, section\""}},
        RecordCase{"GiftContinuationThatWouldReadAsALetter",
                   ExchangeFormat::gift,
                   "Which?{=" + std::string(60, 'x') + " e.g. this ~that}",
                   {"Which?", "", "A. " + std::string(60, 'x'), "   e.g. this", "B. that"},
                   'A',
                   "None Listed."},
        RecordCase{"GiftCodePageLetters",
                   ExchangeFormat::gift,
                   "::Fran\xC3\xA7"
                   "ais::\xC3\x89t\xC3\xA9 ou hiver ?{=\xC3\xA9t\xC3\xA9 ~hiver}",
                   {"\x90t\x82 ou hiver ?", "", "A. \x82t\x82", "B. hiver"},
                   'A',
                   "Fran\x87"
                   "ais"},
        RecordCase{"AikenWithBothLetterForms",
                   ExchangeFormat::aiken,
                   "\xEF\xBB\xBFWhat is 2 + 2?\r\nA. 3\r\nB) 4\r\nC. 5\r\nANSWER: B\r\n",
                   {"What is 2 + 2?", "", "A. 3", "B. 4", "C. 5"},
                   'B',
                   "None Listed."},
        RecordCase{"AikenQuestionOverTwoLines",
                   ExchangeFormat::aiken,
                   "\n\nWhich planet is\nthe largest?\nA) Mars\nB) Jupiter\nANSWER:  b\n\n",
                   {"Which planet is the largest?", "", "A. Mars", "B. Jupiter"},
                   'B',
                   "None Listed."},
        RecordCase{"AikenFirstLineIsTheQuestionThoughItLooksLettered",
                   ExchangeFormat::aiken,
                   "A. B. or C. first?\nA. A\nB) B\nANSWER: B\n",
                   {"A. B. or C. first?", "", "A. A", "B. B"},
                   'B',
                   "None Listed."},
        RecordCase{"AikenLettersWithoutABlankAfterTheParenthesis",
                   ExchangeFormat::aiken,
                   "Which is right?\nA)Incorrect\nB)Correct\nANSWER: B\n",
                   {"Which is right?", "", "A. Incorrect", "B. Correct"},
                   'B',
                   "None Listed."},
        RecordCase{"AikenFullStopNeedsItsBlankSoTheQuestionGoesOn",
                   ExchangeFormat::aiken,
                   "Which of the\nU.S. states is largest?\nA) Alaska\nB) Texas\nANSWER: A\n",
                   {"Which of the U.S. states is largest?", "", "A. Alaska", "B. Texas"},
                   'A',
                   "None Listed."},
        RecordCase{"GiftEmptyTitle",
                   ExchangeFormat::gift,
                   "::::What is two plus two? {=four ~three}",
                   {"What is two plus two?", "", "A. four", "B. three"},
                   'A',
                   "None Listed."},
        RecordCase{"GiftWeightsThatSayWhatTheMarksSay",
                   ExchangeFormat::gift,
                   "How many?{~%0%%50% of them =%100%%25% is ~%0% all}",
                   {"How many?", "", "A. %50% of them", "B. %25% is", "C. all"},
                   'B',
                   "None Listed."},
        RecordCase{"GiftMarkerBeforeAnAlternative",
                   ExchangeFormat::gift,
                   "Which?{=[plain][html] is not it ~[html]<b>bold</b>}",
                   {"Which?", "", "A. [html] is not it", "B. <b>bold</b>"},
                   'A',
                   "None Listed."},
        RecordCase{"CsvQuotesCommasBreaksAndShuffle",
                   ExchangeFormat::csv,
                   "Question,Answer,Reference,Shuffle,A,B,C\r\n"
                   "\"He said \"\"hi\"\", then left.\r\nWhat did he say?\",c,Unit 3,no,"
                   "\"bye, then\",nothing,hi\r\n",
                   {"He said \"hi\", then left.", "What did he say?", "", "A. bye, then",
                    "B. nothing", "C. hi"},
                   'C',
                   "Unit 3",
                   true},
        RecordCase{"CsvBlankLinesInAnAlternativeOnlyAfterItsText",
                   ExchangeFormat::csv,
                   "Question,Answer,A,B\nWhich?,B,\"one\r\n\r\nmore\r\n\r\n\",two\n",
                   {"Which?", "", "A. one", "more", "", "", "B. two"},
                   'B',
                   "None Listed."},
        RecordCase{"CsvColumnsInAnyOrderAndOtherColumnsIgnored",
                   ExchangeFormat::csv,
                   "b,a,Notes,question,ANSWER\nno,yes,mine,Is it?,a",
                   {"Is it?", "", "A. yes", "B. no"},
                   'A',
                   "None Listed.",
                   false,
                   {"1: warning: the column \"Notes\" is not one this program reads; ignored"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// An input that must give no record at all. "Refused" is meant broadly: the messages may be
// refusals, skipped kinds of question or an error that ends the whole file, and the list must be
// complete.
struct RefusedCase {
    const char* name;
    ExchangeFormat format;
    std::string input;
    std::vector<std::string> messages;
};

class RefusedInputTest : public ::testing::TestWithParam<RefusedCase> {};

// Both checks run on every case. An input with a good question among the bad ones does not fit
// here, unless a file error follows it: the case with the overlong line starts with a good
// question and still expects no record.
TEST_P(RefusedInputTest, NamesTheLineAndTheReason) {
    const RefusedCase& c = GetParam();
    const Imported got = importText(c.format, c.input);
    EXPECT_TRUE(got.records.empty());
    EXPECT_EQ(got.messages, c.messages);
}

// Ten lines that stay apart in the record, because each break is written as the escape \n followed
// by a real line end; a bare line end would be joined into one paragraph. With the blank line and
// two alternatives this comes to 10 + 1 + 2 = 13 lines, the number in the refusal.
std::string tenLineStem() {
    std::string stem = "line 1";
    for (int n = 2; n <= 10; ++n) stem += "\\n\nline " + std::to_string(n);
    return stem;
}

INSTANTIATE_TEST_SUITE_P(
    Readers, RefusedInputTest,
    ::testing::Values(
        RefusedCase{"TooLong",
                    ExchangeFormat::gift,
                    "\n" + tenLineStem() + "{=a ~b}",
                    {"2: refused: the question needs 13 lines; 11 fit"}},
        RefusedCase{"TooManyAlternatives",
                    ExchangeFormat::gift,
                    "Count?{=1 ~2 ~3 ~4 ~5 ~6 ~7 ~8 ~9 ~10}",
                    {"1: refused: 10 alternatives; at most 9 fit (A to I)"}},
        RefusedCase{"GiftNoRightAnswer",
                    ExchangeFormat::gift,
                    "// the first\n\nQ2?{~a ~b}",
                    {"3: refused: no right answer: no answer starts with ="}},
        RefusedCase{"AikenNoAnswerLine",
                    ExchangeFormat::aiken,
                    "Q?\nA. x\nB. y\n",
                    {"1: refused: no right answer: the question has no ANSWER: line"}},
        RefusedCase{"AikenAnswerNamesNoAlternative",
                    ExchangeFormat::aiken,
                    "Q?\nA. x\nB. y\nANSWER: D\n",
                    {"4: refused: no right answer: ANSWER: D names no alternative"}},
        RefusedCase{"CsvNoRightAnswer",
                    ExchangeFormat::csv,
                    "Question,Answer,A,B\nQ?,,x,y\n",
                    {"2: refused: no right answer: the Answer cell is empty"}},
        RefusedCase{"CsvAnswerThatIsNoLetter",
                    ExchangeFormat::csv,
                    "Question,Answer,A,B\n\"Two\nlines\",,x,y\nQ?,1,x,y\n\nQ?,ab,x,y\n",
                    {"2: refused: no right answer: the Answer cell is empty",
                     "4: refused: the Answer \"1\" is not a letter",
                     "6: refused: the Answer \"AB\" is not a letter"}},
        RefusedCase{"AikenAnswerLineRightAfterTheQuestion",
                    ExchangeFormat::aiken,
                    "\n\nNo alternatives\nover two lines\nANSWER: A\n",
                    {"3: refused: no alternatives before the ANSWER: line"}},
        RefusedCase{"CsvGapInTheAlternatives",
                    ExchangeFormat::csv,
                    "Question,Answer,A,B,C\nQ?,A,x,,z\n",
                    {"2: refused: alternative B is empty, but C is not"}},
        RefusedCase{"MatchingQuestion",
                    ExchangeFormat::gift,
                    "// kinds without a multiple-choice form\nMatch.{=a -> 1 =b -> 2}\n\n"
                    "Name it.{=x =y}\n\nHow many?{#3}\n\nDiscuss.{}\n\nJust a text.\n\n"
                    "Weighted.{~%50%a ~%50%b ~c}\n\nTwo right.{=a =b ~c}",
                    {"2: skipped: a matching question has no multiple-choice form here",
                     "4: skipped: a short-answer question has no multiple-choice form here",
                     "6: skipped: a numerical question has no multiple-choice form here",
                     "8: skipped: an essay question has no multiple-choice form here",
                     "10: skipped: a description without answers has no multiple-choice form "
                     "here",
                     "12: skipped: weighted answers (%...%) have no multiple-choice form here",
                     "14: skipped: several right answers have no multiple-choice form here"}},
        RefusedCase{"CharacterOutsideTheCodePage",
                    ExchangeFormat::gift,
                    "::T::\nWhich is \xF0\x9F\x98\x80?{=a ~b}",
                    {"2:10: refused: the character '\xF0\x9F\x98\x80' (U+1F600) has no form in "
                     "the program's code page"}},
        RefusedCase{"ByteOrderMarkPastTheStartOfTheFile",
                    ExchangeFormat::gift,
                    "\xEF\xBB\xBF// c\n\xEF\xBB\xBF// not a comment?{=a ~b}",
                    {"2:1: refused: the character '\xEF\xBB\xBF' (U+FEFF) has no form in the "
                     "program's code page"}},
        RefusedCase{"ControlCharacter",
                    ExchangeFormat::aiken,
                    "Q\x01?\nA. x\nB. y\nANSWER: A",
                    {"1:2: refused: the control character U+0001 has no form in the program's "
                     "code page"}},
        RefusedCase{"CsvTextAfterAClosingQuote",
                    ExchangeFormat::csv,
                    "Question,Answer,A\n\"abc\"x,A,b\n",
                    {"2:6: error: text after the closing quote of a cell; a quote inside a "
                     "quoted cell is written twice"}},
        RefusedCase{"CsvQuoteInsideAPlainCell",
                    ExchangeFormat::csv,
                    "Question,Answer,A\nab\"c,A,b\n",
                    {"2:3: error: a quote inside a cell that does not start with one; such a "
                     "cell is written in quotes with the quote doubled"}},
        RefusedCase{"CsvQuoteNeverClosed",
                    ExchangeFormat::csv,
                    "Question,Answer,A\nQ?,A,\"open\r\nQ2?,A,x\n",
                    {"2:6: error: the quoted cell opened here is never closed"}},
        RefusedCase{"CsvHeaderWithoutTheColumns",
                    ExchangeFormat::csv,
                    "Stem,Right,A\nQ?,A,x\n",
                    {"1: error: the header row must name the columns Question, Answer and A "
                     "(and may name Reference, Shuffle and B, C ...)"}},
        RefusedCase{
            "NotUtf8", ExchangeFormat::gift, "Q?{=caf\xE9 ~tea}", {"1:8: error: not UTF-8 text"}},
        RefusedCase{"GiftTwoQuestionsWithoutABlankLine",
                    ExchangeFormat::gift,
                    "Q1?{=a ~b}\nQ2?{=c ~d}",
                    {"2: refused: a second answer block; questions are separated by a blank "
                     "line"}},
        RefusedCase{"AikenOneAlternative",
                    ExchangeFormat::aiken,
                    "\nOnly one?\nA. yes\nANSWER: A\n",
                    {"2: refused: one alternative; a question needs at least two"}},
        RefusedCase{"GiftAnswerWithoutAMarkIsAShortAnswer",
                    ExchangeFormat::gift,
                    "How do you write 1? {One}\n\n::T:: Also {two}",
                    {"1: skipped: a short-answer question has no multiple-choice form here",
                     "3: skipped: a short-answer question has no multiple-choice form here"}},
        RefusedCase{"GiftWeightsThatShareTheMarks",
                    ExchangeFormat::gift,
                    "Which?{=%50%a ~b}\n\nWhich?{~%100%a ~%0%b}",
                    {"1: skipped: weighted answers (%...%) have no multiple-choice form here",
                     "3: skipped: weighted answers (%...%) have no multiple-choice form here"}},
        RefusedCase{"CsvEmptyQuestion",
                    ExchangeFormat::csv,
                    "Question,Answer,A,B\n  ,A,x,y\n",
                    {"2: refused: no question text"}},
        RefusedCase{"LineLongerThanAnyBank",
                    ExchangeFormat::gift,
                    "Q?{=a ~b}\n\n" + std::string(exchange::maxLineBytes + 1, 'x'),
                    {"3: error: the line is longer than 1048576 bytes, which no question bank "
                     "has"}},
        RefusedCase{"QuestionLongerThanAnyBank",
                    ExchangeFormat::aiken,
                    [] {
                        // The text is spread over lines of 1000 characters so that each stays far
                        // below the bound for one line; a single long line would be stopped by
                        // that bound and give the other error.
                        std::string lines = "Q?\n";
                        // The <= gives one round past the bound: with 1048576 characters allowed,
                        // held runs from 0 to 1048000, which is 1049 rounds and 1049000
                        // characters.
                        for (std::size_t held = 0; held <= exchange::maxQuestionChars; held += 1000)
                            lines += std::string(1000, 'w') + "\n";
                        return lines;
                    }(),
                    {"1: error: the question is longer than 1048576 characters, which no "
                     "question bank has"}},
        RefusedCase{"GiftAnswersNeverClosed",
                    ExchangeFormat::gift,
                    "Q?\n{=a ~b\n",
                    {"2: refused: the answers after { are never closed with }"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(ExchangeText, ReplaceGivesQuestionMarksForCharactersTheCodePageLacks) {
    const Imported got =
        importText(ExchangeFormat::gift, "Which is \xF0\x9F\x98\x80?{=\xE2\x82\xAC ~b}", true);
    // Replacing is silent: the caller asked for it, so neither a refusal nor a warning may appear.
    EXPECT_TRUE(got.messages.empty());
    ASSERT_EQ(got.records.size(), 1u);
    EXPECT_EQ(textLines(got.records[0]),
              (std::vector<std::string>{"Which is ??", "", "A. ?", "B. b"}));
}

// What a reading gives, as text to compare.
std::string summary(const ReadResult& read) {
    // Holds the places in the file as well as the content, so two readings are equal here only if
    // their line and column counts agree too. The keep-order mark and the kind of a notice are not
    // part of the text.
    std::string out;
    for (const ImportedQuestion& q : read.questions) {
        // The answer is printed as its index, counted from 0, and a question without a reference
        // shows as "-".
        out += std::to_string(q.line) + " [" + q.stem + "]";
        for (const std::string& a : q.alternatives) out += " (" + a + ")";
        out += " " + std::to_string(q.answer) + " " + q.reference.value_or("-") + "\n";
    }
    // Goes over pointers, so the three lists are visited in a fixed order without being copied.
    for (const auto* notices : {&read.refused, &read.skipped, &read.warnings}) {
        for (const Notice& n : *notices)
            out += std::to_string(n.line) + ":" + std::to_string(n.column) + " " + n.text + "\n";
    }
    // Of a file error only the line is compared; it comes last, after whatever the reading had
    // gathered before it.
    if (read.fileError) out += "error " + std::to_string(read.fileError->line) + "\n";
    return out;
}

// Text arrives in whatever blocks the caller reads, so a cut may fall anywhere: inside the byte
// order mark, between \r and \n, in the middle of a two-byte letter, or between the two quotes of
// a doubled one. The inputs mix \r\n, \n and lone \r line ends to put such places close together.
TEST(ExchangeReader, FedInPiecesOfAnySizeReadsAsTheWholeFile) {
    const struct {
        ExchangeFormat format;
        std::string text;
    } files[] = {
        {ExchangeFormat::gift,
         "\xEF\xBB\xBF// c\r\n::T::Q1\r\nmore?{=a\r\n~b}\r\n\r\r\n\rBad?{~x ~y}\r\rQ\\n\n"
         "  3?{~\xC3\xA9 =f}"},
        {ExchangeFormat::aiken, "Q1?\r\nA) x\r\nB)y\r\nANSWER: B\r\r\nQ2?\rA. u\rB. v\rANSWER: A"},
        {ExchangeFormat::csv,
         "\xEF\xBB\xBFQuestion,Answer,A,B\r\n\"Two\r\n\r\nlines\",b,\"x,\"\"y\"\"\",z\r\n"
         "Q2,A,\"u\r\n\",v\r\n,A,x,y\n\"never closed,A,x"},
    };
    for (const auto& [format, text] : files) {
        const std::string whole = summary(readQuestions(format, text, false));
        // Guards the comparison itself: if the whole file gave nothing, pieces that also gave
        // nothing would pass.
        ASSERT_NE(whole.find('\n'), std::string::npos);
        // Size 1 cuts at every byte; the others shift the cuts, so that some pairs and sequences
        // arrive whole and others split.
        for (const std::size_t size : {1, 2, 3, 7}) {
            SCOPED_TRACE(text + " in pieces of " + std::to_string(size));
            // A new reader for each size, since a reader carries its state from one feed to the
            // next.
            QuestionReader reader(format, false);
            bool going = true;
            // substr shortens the last piece by itself when fewer than size bytes are left. A
            // false from feed ends the loop and the rest of the text is not offered.
            for (std::size_t at = 0; at < text.size() && going; at += size)
                going = reader.feed(std::string_view(text).substr(at, size));
            // finish is called only when every piece was accepted. It matters for these texts:
            // each stops without a line end, so the last question or row is still open when the
            // pieces run out.
            if (going) reader.finish();
            EXPECT_EQ(summary(reader.result()), whole);
        }
    }
}

// What each question of a reading is and why each other one was passed over, without the
// places in the file.
std::vector<std::string> kept(const ReadResult& read) {
    // Unlike summary, this leaves out lines and columns, because a question read alone stands at
    // another line than in its bank. It adds the keep-order mark, one of the things that could
    // leak into the next question.
    std::vector<std::string> out;
    for (const ImportedQuestion& q : read.questions) {
        // The opening bracket is also what the bank test goes by to tell questions from notices,
        // so it has to stay the first character.
        std::string text = "[" + q.stem + "]";
        for (const std::string& a : q.alternatives) text += " (" + a + ")";
        out.push_back(text + " " + std::to_string(q.answer) + " " + q.reference.value_or("-") +
                      (q.keepOrder ? " keep order" : ""));
    }
    for (const auto* notices : {&read.refused, &read.skipped, &read.warnings}) {
        for (const Notice& n : *notices) out.push_back(n.text);
    }
    return out;
}

// The readers keep the room of one question for the next: a bank of questions of every kind
// one after another reads as each question alone, nothing of a title, a keep-order mark, a
// missing word's gap, a refusal or a question's lines carried into the question after it.
TEST(ExchangeReader, EachQuestionOfABankReadsAsItReadsAlone) {
    // Each question that leaves something unusual behind (a title, a keep-order mark, a gap, a
    // refusal, an indented line) has another one after it, where a leftover would show. When
    // adding one, put it before the end of its list, or nothing checks what it leaves.
    const struct {
        ExchangeFormat format;
        std::string header;     // before each question, read alone or as the bank
        std::string separator;  // between the questions of the bank
        std::vector<std::string> questions;
    } banks[] = {
        {ExchangeFormat::gift,
         "",
         "\n\n",
         {"// keep order\n::T1::Which one?{=a ~b}", "Plain?{~x =y}",
          "The {=sun ~moon} rises in the east.", "Short?{=a ~b}", "::T2::Is it?{T}",
          "Three?{=c ~d ~e}", "Bad?{~x ~y}", "After the bad one?{=p ~q}", "::Never closed {=a ~b}",
          "[html]Marked?{=%0%%5% ~v}", "Q\\n\n  indented{=a ~b}", "Last one?{~f =g}"}},
        {ExchangeFormat::aiken,
         "",
         "\n\n",
         {"Q1?\nA. a\nB. b\nANSWER: B", "One alternative?\nA. a\nANSWER: A",
          "Q3 on a line\nand another\nA) x\nB) y\nC) z\nANSWER: C",
          "Without an answer?\nA. a\nB. b", "Q5?\nA. p\nB. q\nANSWER: A",
          "Bad letter?\nA. p\nB. q\nANSWER: Q", "Q7?\nA. r\nB. s\nANSWER: B"}},
        {ExchangeFormat::csv,
         "Question,Answer,Reference,Shuffle,A,B,C\n",
         "\n",
         {"Q1?,A,Ref 1,no,a,b,c", "\"Two\nlines\",B,,,x,y,", "Bad,Z,,,a,b,", "Q4?,A,,,\"u\n\n\",v,",
          "Q5?,C,Ref 5,,,,", "Q6?,B,,,m,n,o"}},
    };
    for (const auto& bank : banks) {
        // The header goes into the bank once, but in front of every question that is read alone,
        // since a CSV row means nothing without its header row.
        std::string whole = bank.header;
        std::vector<std::string> alone;
        for (std::size_t k = 0; k < bank.questions.size(); ++k) {
            if (k > 0) whole += bank.separator;
            whole += bank.questions[k];
            // kept returns strings of its own, so they may be moved from, and the loop can go on
            // after the ReadResult they were made from is gone.
            for (std::string& part :
                 kept(readQuestions(bank.format, bank.header + bank.questions[k], false)))
                alone.push_back(std::move(part));
        }
        SCOPED_TRACE(whole);
        std::vector<std::string> together = kept(readQuestions(bank.format, whole, false));
        // The questions first, then the notices, in the order of the file in each.
        const auto isQuestion = [](const std::string& t) { return t.starts_with("["); };
        // Reading one by one leaves questions and notices mixed, while the whole bank gives all
        // questions first. The partition must be stable to keep the file order within both groups.
        // It does not sort notices by kind, so a bank has to have its refusals before its skips
        // and those before its warnings, the order in which kept lists them.
        std::stable_partition(alone.begin(), alone.end(), isQuestion);
        EXPECT_EQ(together, alone);
    }
}

// A question on one line of almost the whole bound is refused as too long for the record
// with work that grows with the line, not with its square: eight times the text allocates
// about eight times the blocks and bytes (a copy of the rest of the text at each of its
// lines, or a block for each of its characters, would be 64 times).
TEST(ExchangeReader, AQuestionOnOneLongLineCostsItsLength) {
    // Builds a line of the given number of words, five bytes each, and gives what importing it
    // allocates. The text is one paragraph far too long for a record, so a single refusal is the
    // expected outcome.
    const auto allocations = [](std::size_t words) {
        std::string line;
        for (std::size_t k = 0; k < words; ++k) line += "word ";
        line += "?{=a ~b}";
        // Started only after the line is built, so the growth of that string is not counted as
        // work of the import.
        const test::AllocationCount count;
        const Imported got = importText(ExchangeFormat::gift, line);
        EXPECT_TRUE(got.records.empty());
        EXPECT_EQ(got.messages.size(), 1u);
        // counted() gives a reference into count, which goes at the end of the lambda. The
        // lambda's deduced return type is a plain value, so the numbers are copied out first;
        // returning a reference would leave it dangling.
        return count.counted();
    };
    // The two runs follow each other and never overlap: the first count has gone before the second
    // starts, as only one can be active on a thread.
    const test::Allocations small = allocations(24'000);
    // 192000 words make 960000 bytes and 8 more for the end of the line, just under the bound of
    // 1048576. A larger factor or longer words would run into the bound and measure the wrong
    // refusal.
    const test::Allocations large = allocations(8 * 24'000);
    // The reading holds the text at least once, so the count saw it.
    EXPECT_GT(small.bytes, 24'000u * 5);
    // 16 lies between the 8 of linear growth and the 64 of quadratic growth. Twice the ideal
    // leaves room for buffers that grow in steps, and a quadratic step that dominates still fails.
    EXPECT_LT(large.blocks, 16 * small.blocks) << small.blocks << " and " << large.blocks;
    EXPECT_LT(large.bytes, 16 * small.bytes) << small.bytes << " and " << large.bytes;
}

// Names and extensions match in any case, and a path in front of the file name does not matter. An
// unknown name or extension gives nullopt instead of falling back to some format.
TEST(ExchangeFormatNames, FromTheOptionOrTheExtension) {
    EXPECT_EQ(formatNamed("GIFT"), ExchangeFormat::gift);
    EXPECT_EQ(formatNamed("aiken"), ExchangeFormat::aiken);
    EXPECT_EQ(formatNamed("xml"), std::nullopt);
    EXPECT_EQ(formatOfFile("bank.gift"), ExchangeFormat::gift);
    EXPECT_EQ(formatOfFile("/x/Bank.CSV"), ExchangeFormat::csv);
    EXPECT_EQ(formatOfFile("q.aiken"), ExchangeFormat::aiken);
    // A plain .txt file counts as Aiken, though "txt" is not the name of a format.
    EXPECT_EQ(formatOfFile("q.txt"), ExchangeFormat::aiken);
    EXPECT_EQ(formatOfFile("q.doc"), std::nullopt);
}

}  // namespace
}  // namespace sk

namespace sk {
namespace {

// Questions of random words, some longer than a line, some that would read as a lettered
// line, some paragraphs with leading blanks, and the characters the formats give a meaning to.
class QuestionMaker {
public:
    // The same seed gives the same questions on each run of one build. Another standard library
    // may give others, because the results of uniform_int_distribution and the order in which
    // operands are evaluated are not fixed by the language.
    explicit QuestionMaker(unsigned seed) : random_(seed) {}

    // All parts are drawn from one generator in turn, so an extra draw anywhere changes every
    // question after it, and with them how many fit a record.
    ImportedQuestion make() {
        ImportedQuestion q;
        q.stem = text(2, 20);
        const int count = pick(2, 4);
        for (int k = 0; k < count; ++k) q.alternatives.push_back(text(2, 8));
        // An index from 0 into the alternatives, so the last valid value is count - 1.
        q.answer = pick(0, count - 1);
        // About one question in four goes without a reference. The length stops at 19 because a
        // longer one is cut to 19 characters when the question is laid out.
        if (pick(0, 3) > 0) q.reference = word(pick(1, 19));
        q.keepOrder = pick(0, 1) == 1;
        return q;
    }

private:
    // Both ends are included: pick(0, 3) gives one of four values.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::string word(int length) {
        static const std::string letters =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789.,;?!'\"()~=#{}:\\%-"
            "\x82\x87\x90\xE1\x01";
        std::string w;
        for (int k = 0; k < length; ++k) w += letters[static_cast<std::size_t>(pick(0, 56))];
        return w;
    }

    // Between one and most words, joined by blanks, with none at the start or the end. Leading
    // blanks are added by text, and only to a paragraph after the first.
    std::string paragraph(int most) {
        std::string p;
        const int words = pick(1, most);
        for (int k = 0; k < words; ++k) {
            // Of 31 equally likely values, 0 makes a word of 60 to 80 characters, around or over
            // the length of a line, and 1 makes "e.g.", which looks like a lettered line when it
            // falls at the start of one.
            const int kind = pick(0, 30);
            std::string w = kind == 0 ? word(pick(60, 80)) : kind == 1 ? "e.g." : word(pick(1, 12));
            // Now and then two blanks, as after a full stop.
            p += (p.empty() ? "" : pick(0, 10) == 0 ? "  " : " ") + w;
        }
        return p;
    }

    std::string text(int paragraphs, int words) {
        std::string t = paragraph(words);
        // With paragraphs at 2, this is no further paragraph or one more, so about half of the
        // texts have a line break.
        const int more = pick(0, paragraphs - 1);
        for (int k = 0; k < more; ++k)
            t += "\n" + std::string(pick(0, 1) * pick(1, 4), ' ') + paragraph(words);
        // The first factor decides whether the paragraph is indented at all and the second by how
        // much, so about half of them start without a blank and the rest with one to four.
        return t;
    }

    std::mt19937 random_;
};

// Takes each question to a record, from there to a bank question, to text, and back through the
// reader to a second record. The records are what is compared, so a difference in how the text is
// spelled does not count, while a changed wrap, answer, reference or keep-order mark does.
TEST(ExchangeRoundTrip, LaidOutQuestionsComeBackThroughEveryLosslessFormat) {
    QuestionMaker maker(20261222);
    int laidOut = 0;
    int withBreaks = 0;  // stems with a line break the word wrap would not make
    for (int n = 0; n < 400; ++n) {
        const ImportedQuestion made = maker.make();
        const LaidOutQuestion first = layOutQuestion(made);
        if (!first.record) continue;  // too long for the record
        ++laidOut;
        const BankQuestion bank = readBankQuestion(*first.record);
        // The record came from the layout just before, so nothing in it may be unreadable; going
        // on with such a question would only give confusing failures further down.
        ASSERT_EQ(bank.unreadable, "") << packQuestion(*first.record);
        // A text of one paragraph is read back from the record as it was, blank for blank.
        if (made.stem.find('\n') == std::string::npos) {
            // The record may hold the paragraph wrapped over several lines; reading it back has to
            // join them into one element, doubled blanks included. Texts with a break of their own
            // are left to the record comparison below.
            EXPECT_EQ(bank.stem, std::vector<std::string>{made.stem})
                << packQuestion(*first.record);
        }
        for (std::size_t k = 0; k < made.alternatives.size(); ++k) {
            if (made.alternatives[k].find('\n') == std::string::npos) {
                EXPECT_EQ(bank.alternatives[k], std::vector<std::string>{made.alternatives[k]})
                    << packQuestion(*first.record);
            }
        }
        if (bank.stem.size() > 1) ++withBreaks;
        // Aiken is left out because it has no place for a line break, and many of these stems have
        // one.
        for (const ExchangeFormat format : {ExchangeFormat::gift, ExchangeFormat::csv}) {
            std::vector<Notice> warnings;
            const std::string text = writeQuestions(format, {bank}, "Random", warnings);
            const ReadResult read = readQuestions(format, text, false);
            // Stops the test before questions[0] is used, and shows the written text, without
            // which a failure on random input could not be followed.
            ASSERT_EQ(read.questions.size(), 1u) << text;
            const LaidOutQuestion again = layOutQuestion(read.questions[0]);
            ASSERT_TRUE(again.record) << again.refusal << "\n" << text;
            ASSERT_EQ(packQuestion(*again.record), packQuestion(*first.record)) << text;
        }
    }
    // Questions that do not fit are passed over, so without these two minimums the test could pass
    // after checking next to nothing. They are set well below the 400 rounds because the exact
    // numbers depend on the random draws.
    EXPECT_GT(laidOut, 100);
    EXPECT_GT(withBreaks, 20);
}

// Question texts that start like a line the format gives a meaning to (an Aiken alternative
// or answer line, a GIFT comment or format marker) still come back as those questions.
TEST(ExchangeRoundTrip, QuestionTextThatLooksLikeTheFormatsOwnLines) {
    struct Case {
        std::string stem;
        bool lineBreak;  // Aiken has no place for one
    };
    // Covers each format's own marks at the start of a stem, with and without blanks before them.
    // In the last two the mark follows a break instead, so that it can come to stand at the start
    // of a line in the written file.
    const Case cases[] = {{"A. or B. first?", false},    {"B) then?", false},
                          {"Answer: C", false},          {"ANSWER: D is?", false},
                          {"// not a comment", false},   {"  //indented", false},
                          {"[html]<b>shown</b>", false}, {"[plain] too", false},
                          {"First\n// second", true},    {"First\n  // second", true}};
    for (const Case& c : cases) {
        ImportedQuestion q;
        q.stem = c.stem;
        q.alternatives = {"yes", "no"};
        // The second alternative, so a reading that simply falls back on the first one does not
        // look right by chance.
        q.answer = 1;
        const LaidOutQuestion first = layOutQuestion(q);
        ASSERT_TRUE(first.record) << first.refusal;
        for (const ExchangeFormat format :
             {ExchangeFormat::gift, ExchangeFormat::aiken, ExchangeFormat::csv}) {
            if (format == ExchangeFormat::aiken && c.lineBreak) continue;
            std::vector<Notice> warnings;
            const std::string text =
                writeQuestions(format, {readBankQuestion(*first.record)}, "", warnings);
            const ReadResult read = readQuestions(format, text, false);
            // Checked before the number of questions: a stem mistaken for a comment or an answer
            // line would mostly leave a question without its text or alternatives, and the refusal
            // tells more than a count.
            EXPECT_TRUE(read.refused.empty()) << text;
            ASSERT_EQ(read.questions.size(), 1u) << text;
            const LaidOutQuestion again = layOutQuestion(read.questions[0]);
            ASSERT_TRUE(again.record) << again.refusal;
            // Compares the text lines as laid out, stem and alternatives together, so a character
            // dropped from the mark or left over from escaping it shows up here.
            EXPECT_EQ(textLines(*again.record), textLines(*first.record)) << text;
        }
    }
}

}  // namespace
}  // namespace sk
