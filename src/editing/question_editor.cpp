/*
 * Edits one question in place on a full-screen text grid and walks the user through the prompts
 * that finish it. run takes one key at a time and passes it to handle, which changes the lines and
 * the cursor and returns nothing while editing goes on, or the result that ends the call. finish
 * asks for answer letter, reference and randomize mark, starting at the one its caller names, then
 * checks the layout; finishNow turns the outcome into the changes prompt or the invalid-question
 * message. drawQuestion has to come before run, because it pads the lines to the full width that
 * the cursor code indexes without a check.
 */
#include "editing/question_editor.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "console/key_decoder.h"
#include "console/number_text.h"
#include "console/screen_kit.h"
#include "store/question_format.h"

namespace sk {

namespace {

constexpr int lineCount = questionRecord::textLineCount;
constexpr int lineWidth = static_cast<int>(questionRecord::textLineWidth);
// Text line k is drawn on row lineRowBase + k; its column c on screen column lineColumnBase + c.
constexpr int lineRowBase = 5;
constexpr int lineColumnBase = 8;
constexpr int overwriteScanLine = 7;  // an underline
constexpr int insertScanLine = 0;     // a block
// Both cursor shapes end on this scan line, so the start line alone tells them apart: 7 to 7 in
// overwrite mode, 0 to 7 in insert mode.
constexpr int lastScanLine = 7;

// The upper half of the code page (accented letters, Greek, fractions) is typed as a national
// keyboard layout gave it, in either mode; only 255, the flag character of question records,
// stays out.
bool isUpperHalf(std::uint8_t code) {
    return code >= 128 && code != 255;
}

constexpr const char* editFieldNotice =
    "Edit Field is Now Activated ......  Keys Below Are Now Available ....   ";
// The blanks at the end of the prompts and labels wipe what the previous prompt left on the row:
// finish clears the box once before the first prompt, not between them.
constexpr const char* answerPrompt =
    "Please Enter the Letter that will Indicate the Correct Answer.        ";
constexpr const char* answerLabel =
    "CORRECT ANSWER:                                                       ";
constexpr const char* referencePrompt =
    "Reference for your Question?  You may enter up to 19 Characters for  ";
constexpr const char* referenceLabel =
    "your REFERENCE:                                                       ";
constexpr const char* randomizePrompt =
    "Can the Distractors in this question be RANDOMIZED?                  ";
constexpr const char* randomizeLabel =
    "Enter <N>o or any other key for YES.                                  ";
constexpr const char* changesPrompt =
    "Do you want to make any changes to your question? <Y>es  or  <N>o   ";
constexpr const char* invalidFirstLine =
    "Invalid question!  It appears that either nothing has been entered or";
constexpr const char* invalidSecondLine = "the question is incorrectly formatted.  Try again";
constexpr const char* invalidChoice = "?    <Y>es  or  <N>o ";
constexpr const char* graphicsLabel = " GRAPHICS ON ";
constexpr const char* noReference = "None Listed.";
// A reference longer than this is asked for again.
constexpr std::size_t longestReference = 20;

// What graphics mode enters for A to Z and for a to z.
constexpr std::array<std::uint8_t, 26> capitalGraphics = {
    251, 223, 193, 197, 194, 180, 219, 222, 241, 240, 243, 242, 171,
    172, 246, 227, 179, 191, 195, 220, 248, 217, 218, 192, 221, 196};
constexpr std::array<std::uint8_t, 26> smallGraphics = {174, 212, 202, 206, 203, 185, 198, 216, 214,
                                                        181, 199, 215, 190, 207, 210, 183, 186, 187,
                                                        204, 213, 184, 188, 201, 200, 209, 205};
// Punctuation codes have gaps between them, so they are listed in pairs; the letters run without a
// gap and index their tables directly.
struct GraphicsPair {
    std::uint8_t typed;
    std::uint8_t entered;
};
constexpr GraphicsPair punctuationGraphics[] = {
    {33, 16}, {34, 175},  {36, 17},   {37, 26},   {38, 25},  {40, 244}, {41, 18},
    {42, 27}, {43, 245},  {58, 182},  {60, 211},  {62, 208}, {63, 189}, {94, 24},
    {95, 23}, {123, 176}, {124, 178}, {125, 177}, {126, 159}};

// The control keys with an editing function.
const std::string ctrlA = "\x01";
const std::string ctrlC = "\x03";
const std::string ctrlD = "\x04";
const std::string ctrlR = "\x12";
const std::string ctrlY = "\x19";

// An empty string counts as blank too, since the search finds nothing in it.
bool isBlank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// The editing methods rely on getting exactly 65 characters back, whether the text is longer (66
// after an insert) or shorter (64 after a delete).
std::string padded(std::string_view text) {
    return fitField(text, static_cast<std::size_t>(lineWidth));
}

// A lower-case letter fails here, so askAnswer folds the key with upperKey first. The size test
// keeps longer key strings out.
bool isCapitalLetter(const std::string& key) {
    return key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z';
}

// Where the finishing sequence starts: the answer prompt (Ctrl+A, Enter on line 11), the
// reference prompt (Ctrl+R) or the randomize prompt (Ctrl+D).
enum class FinishFrom { answer, reference, randomize };

// Holds the state of one editing call and works directly on the caller's question. Between keys
// two things must hold: each text line is 65 characters long, and the cursor stands on the grid.
// Methods that shorten, lengthen or leave a line restore both before run places the cursor again.
class QuestionEditor {
public:
    QuestionEditor(Console& console, int textColour, int backgroundColour,
                   WorkingQuestion& question, bool refusedBefore)
        : console_(console),
          textColour_(textColour),
          backgroundColour_(backgroundColour),
          question_(question),
          refused_(refusedBefore) {}

    void drawQuestion();
    EditorResult run();

private:
    // Lines count from 1 and line k is entry k of the question, so the grid does not touch entry
    // 0.
    std::string& line(int k) { return question_[static_cast<std::size_t>(k)]; }
    char underCursor() { return line(editLine_)[static_cast<std::size_t>(editColumn_ - 1)]; }
    void drawLine(int k);
    void drawRow18();

    std::optional<EditorResult> handle(const std::string& key);
    void paste(std::string_view text);
    void refuseKey();
    void enterCharacter(const std::string& key);
    void typeCharacter(std::uint8_t ch);
    void insertCharacter(std::uint8_t ch);
    void afterColumn65();
    void wrapLine();
    bool newLine();
    void splitLine();
    void indentLine();
    void deleteLeft();
    void deleteUnderCursor();
    void deleteAtCursor();
    void eraseOrRemoveLine();
    void removeLine();
    void eraseToEndOfLine();
    void goToEndOfText();
    void previousWord();
    void nextWord();
    void moveBy(int lines, int columns);
    void switchInsertMode();
    void switchGraphicsMode();

    std::optional<EditorResult> finish(FinishFrom from);
    std::optional<EditorResult> finishNow();
    void clearLowerBox();
    void askAnswer();
    void askReference();
    void askRandomize();
    std::optional<EditorResult> askForChanges();
    std::optional<EditorResult> reportInvalidQuestion();
    void showLegend();

    Console& console_;
    int textColour_;
    int backgroundColour_;
    WorkingQuestion& question_;

    int editLine_ = 1;
    int editColumn_ = 1;
    bool insertMode_ = false;
    bool graphicsMode_ = false;
    // Has to change together with insertMode_, as switchInsertMode and clearLowerBox do; run hands
    // it to the console at its next turn.
    int cursorStart_ = overwriteScanLine;
    // Outcome of the latest layout check. It starts as correct, so Ctrl+C before any check leads
    // straight to the changes prompt.
    QuestionFormat checkState_ = QuestionFormat::correct;
    // The check refused the question once, in this call or the one before a restart: from
    // then on Ctrl+C checks it again, so no edit since can hand a refused question back.
    bool refused_;
    int charactersTyped_ = 0;  // into the grid, in either mode
    bool pasting_ = false;
    bool pasteRefused_ = false;  // a character of the paste was refused or did not fit
};

// Draws the full width, blanks included, so a line that became shorter leaves nothing of its old
// text on the screen.
void QuestionEditor::drawLine(int k) {
    console_.locate(lineRowBase + k, lineColumnBase + 1);
    console_.printLine(line(k));
}

void QuestionEditor::drawRow18() {
    const std::string& answer = question_[questionRecord::answerEntry];
    const std::string& reference = question_[questionRecord::referenceEntry];
    // The flag is the reverse of the stored mark: a question that keeps its order shows N. A
    // question without an answer yet shows a blank in place of the letter.
    console_.printAt(18, 9,
                     "Correct Answer: " + std::string(1, answer.empty() ? ' ' : answer[0]) +
                         "   Rnd. Distr. " + (keepsOrder(reference) ? "N" : "Y"));
    console_.printAt(18, 49, "Ref: " + reference.substr(0, questionRecord::referenceWidth));
}

void QuestionEditor::drawQuestion() {
    for (int k = 1; k <= lineCount; ++k) {
        line(k) = padded(line(k));
        drawLine(k);
    }
    drawRow18();
}

EditorResult QuestionEditor::run() {
    while (true) {
        // Handlers only update the members, and drawing moves the console's own cursor, so
        // position and shape are set afresh before each key.
        console_.locate(lineRowBase + editLine_, lineColumnBase + editColumn_, true, cursorStart_,
                        lastScanLine);
        if (const std::optional<EditorResult> result = handle(console_.waitKey())) return *result;
    }
}

// Codes above 31 are text and go straight to enterCharacter; control and extended keys are then
// matched one by one. A key that matches none also ends in enterCharacter, which refuses or
// ignores it according to the mode.
std::optional<EditorResult> QuestionEditor::handle(const std::string& key) {
    if (isPasteKey(key)) {
        paste(pastedText(key));
    } else if (static_cast<std::uint8_t>(key[0]) > 31 || key == keys::esc) {
        // Esc has no editing function: in text mode it is refused, while in graphics mode it goes
        // into the grid as code 27.
        enterCharacter(key);
    } else if (key == ctrlA) {
        return finish(FinishFrom::answer);
    } else if (key == ctrlC) {
        return finishNow();
    } else if (key == ctrlD) {
        return finish(FinishFrom::randomize);
    } else if (key == keys::backspace) {
        deleteLeft();
    } else if (key == ctrlR) {
        return finish(FinishFrom::reference);
    } else if (key == ctrlY) {
        eraseOrRemoveLine();
    } else if (key == keys::home || key == keys::pageUp) {
        editLine_ = 1;
        editColumn_ = 1;
    } else if (key == keys::end || key == keys::pageDown) {
        goToEndOfText();
    } else if (key == keys::del) {
        deleteUnderCursor();
    } else if (key == keys::altY) {
        eraseToEndOfLine();
    } else if (key == keys::ctrlLeft) {
        previousWord();
    } else if (key == keys::ctrlRight) {
        nextWord();
    } else if (key == keys::enter) {
        if (newLine()) return finish(FinishFrom::answer);
    } else if (key == keys::tab) {
        indentLine();
    } else if (key == keys::insert) {
        switchInsertMode();
    } else if (key == keys::altG) {
        switchGraphicsMode();
    } else if (key == keys::up) {
        moveBy(-1, 0);
    } else if (key == keys::down) {
        moveBy(1, 0);
    } else if (key == keys::left) {
        moveBy(0, -1);
    } else if (key == keys::right) {
        moveBy(0, 1);
    } else {
        enterCharacter(key);
    }
    return std::nullopt;
}

// A paste goes in as if it were typed: each character by the rules of its key, a line break
// as Enter, with graphics mode off for it. It ends where the grid does (a character typed into
// column 65 of line 11, or a line break there, which would start the finishing prompts); the
// rest is dropped. A character the code page lacks goes in as "?". What was refused or dropped
// costs one tone for the whole paste.
void QuestionEditor::paste(std::string_view text) {
    // Insert mode, unlike graphics mode, stays as it is, so a line break in the paste can split a
    // line.
    const bool graphics = graphicsMode_;
    graphicsMode_ = false;
    pasting_ = true;
    pasteRefused_ = false;
    bool gridFull = false;
    for (char ch : text) {
        if (gridFull || (ch == '\r' && editLine_ == lineCount)) {
            pasteRefused_ = true;
            break;
        }
        const bool lastCell = editLine_ == lineCount && editColumn_ == lineWidth;
        const int typedBefore = charactersTyped_;
        if (ch == '\r') {
            handle(keys::enter);
        } else if (ch == '\0') {
            handle("?");
            pasteRefused_ = true;
        } else {
            handle(std::string(1, ch));
        }
        gridFull = lastCell && charactersTyped_ != typedBefore;
    }
    pasting_ = false;
    graphicsMode_ = graphics;
    if (pasteRefused_) wrongKeyTone(console_);
}

void QuestionEditor::refuseKey() {
    if (pasting_) {
        pasteRefused_ = true;
    } else {
        wrongKeyTone(console_);
    }
}

// A character the code page lacks arrives as the unmappable key and goes in as "?" with the
// wrong-key tone.
void QuestionEditor::enterCharacter(const std::string& key) {
    if (key == unmappableKey && !graphicsMode_) {
        enterCharacter("?");
        refuseKey();
        return;
    }
    const bool extended = key[0] == '\0';
    const auto code = static_cast<std::uint8_t>(key[0]);
    // The modes differ in more than the way of entering. Insert mode passes over extended keys in
    // silence, while overwrite mode refuses them; without graphics, insert takes codes 31 to 126
    // and overwrite 32 to 127. Graphics mode tests no range in either.
    if (insertMode_) {
        if (extended) return;
        if (graphicsMode_) {
            insertCharacter(graphicsCharacter(code));
        } else if ((code >= 31 && code <= 126) || isUpperHalf(code)) {
            insertCharacter(code);
        } else {
            refuseKey();
        }
        return;
    }
    if (extended) {
        refuseKey();
    } else if (graphicsMode_) {
        typeCharacter(graphicsCharacter(code));
    } else if ((code >= 32 && code <= 127) || isUpperHalf(code)) {
        typeCharacter(code);
    } else {
        refuseKey();
    }
}

void QuestionEditor::typeCharacter(std::uint8_t ch) {
    ++charactersTyped_;
    checkState_ = QuestionFormat::correct;
    line(editLine_)[static_cast<std::size_t>(editColumn_ - 1)] = static_cast<char>(ch);
    console_.printAt(lineRowBase + editLine_, lineColumnBase + editColumn_,
                     std::string(1, static_cast<char>(ch)));
    ++editColumn_;
    afterColumn65();
}

void QuestionEditor::insertCharacter(std::uint8_t ch) {
    ++charactersTyped_;
    std::string& current = line(editLine_);
    const auto at = static_cast<std::size_t>(editColumn_ - 1);
    // With "abc" and the cursor in column 2, "x" gives "axbc" and the cursor moves to column 3.
    // What is pushed out of column 65 is cut: wrapping starts when the cursor passes the edge, not
    // when the text does.
    current = padded(current.substr(0, at) + static_cast<char>(ch) + current.substr(at));
    drawLine(editLine_);
    ++editColumn_;
    afterColumn65();
}

// After a character went into column 65 (or Tab pushed the cursor past it): a wrap on lines
// 1 to 10; on line 11 the cursor stays in column 65.
void QuestionEditor::afterColumn65() {
    if (editColumn_ <= lineWidth) return;
    if (editLine_ < lineCount) {
        wrapLine();
    } else {
        editColumn_ = lineWidth;
    }
}

// The word that reached column 65 moves to the front of the next line, pushing that line's
// text right (what falls off its end is lost); a blank in column 65 is taken as Enter.
void QuestionEditor::wrapLine() {
    const int from = editLine_;
    std::string& current = line(from);
    if (current[static_cast<std::size_t>(lineWidth - 1)] == ' ') {
        newLine();
        return;
    }
    // The search starts at index 63, column 64, since column 65 is already known to hold no blank.
    const auto blank = current.find_last_of(' ', static_cast<std::size_t>(lineWidth - 2));
    // One word fills the whole line, so there is nothing to carry over: the text stays, the next
    // line is not pushed, and typing goes on at its start.
    if (blank == std::string::npos) {
        editLine_ = from + 1;
        editColumn_ = 1;
        return;
    }
    // With the last blank in column 60, the fragment is columns 61 to 65, five characters. Six
    // cells from column 60 on are wiped on the screen, the next line keeps its first 60 characters
    // behind the fragment, and the cursor lands in column 6.
    const int blankColumn = static_cast<int>(blank) + 1;
    const std::string fragment = current.substr(static_cast<std::size_t>(blankColumn));
    const auto fragmentLength = static_cast<int>(fragment.size());
    console_.printAt(lineRowBase + from, lineColumnBase + blankColumn,
                     std::string(static_cast<std::size_t>(lineWidth + 1 - blankColumn), ' '));
    current = padded(current.substr(0, static_cast<std::size_t>(blankColumn)));
    std::string& next = line(from + 1);
    next = fragment + next.substr(0, static_cast<std::size_t>(lineWidth - fragmentLength));
    editLine_ = from + 1;
    editColumn_ = fragmentLength + 1;
    drawLine(editLine_);
}

// Enter; true when it left line 11, which starts the finishing sequence.
bool QuestionEditor::newLine() {
    if (insertMode_ && editLine_ < lineCount && isBlank(line(lineCount))) {
        splitLine();
        return false;
    }
    line(editLine_) = padded(line(editLine_));
    ++editLine_;
    editColumn_ = 1;
    return editLine_ > lineCount;
}

// Insert-mode Enter: the text from the cursor on opens a new line below; the lines under it
// move down one, the blank line 11 dropping out.
void QuestionEditor::splitLine() {
    const int at = editLine_;
    // When wrapLine leads here the cursor is already past the edge, at column 66 to 68. Without
    // the limit, 66 or 67 would lie beyond the 65 characters and substr would throw; at 65 it
    // gives an empty tail, so a blank line opens.
    const auto cut = static_cast<std::size_t>(std::min(editColumn_ - 1, lineWidth));
    for (int k = lineCount; k >= at + 2; --k) line(k) = line(k - 1);
    line(at + 1) = padded(line(at).substr(cut));
    line(at) = padded(line(at).substr(0, cut));
    editLine_ = at + 1;
    editColumn_ = 1;
    for (int k = at; k <= lineCount; ++k) drawLine(k);
}

// Tab puts three blanks in front of the whole line, not at the cursor.
void QuestionEditor::indentLine() {
    line(editLine_) = padded("   " + line(editLine_));
    drawLine(editLine_);
    // The cursor stays on the same character, which also moved three columns. Text pushed past
    // column 65 is cut.
    editColumn_ += 3;
    afterColumn65();
}

void QuestionEditor::deleteLeft() {
    // In column 1 the cursor cannot move, so the character under it is deleted; the line is not
    // joined to the one above.
    editColumn_ = std::max(1, editColumn_ - 1);
    if (isBlank(line(editLine_))) {
        removeLine();
        return;
    }
    deleteAtCursor();
}

void QuestionEditor::deleteUnderCursor() {
    deleteAtCursor();
    // Deleting the last visible character removes the line at once, so the text below moves up
    // under the cursor.
    if (isBlank(line(editLine_))) removeLine();
}

// The rest of the line moves one column left; a blank enters at column 65.
void QuestionEditor::deleteAtCursor() {
    std::string& current = line(editLine_);
    current.erase(static_cast<std::size_t>(editColumn_ - 1), 1);
    current = padded(current);
    drawLine(editLine_);
}

void QuestionEditor::eraseOrRemoveLine() {
    // The first Ctrl+Y empties a line with text, and a second one closes the gap.
    if (isBlank(line(editLine_))) {
        removeLine();
        return;
    }
    line(editLine_) = padded("");
    editColumn_ = 1;
    drawLine(editLine_);
}

// A blank line goes: the lines below move up one and line 11 becomes blank.
void QuestionEditor::removeLine() {
    for (int k = editLine_; k < lineCount; ++k) line(k) = line(k + 1);
    line(lineCount) = padded("");
    for (int k = editLine_; k <= lineCount; ++k) drawLine(k);
}

void QuestionEditor::eraseToEndOfLine() {
    std::string& current = line(editLine_);
    current = padded(current.substr(0, static_cast<std::size_t>(editColumn_ - 1)));
    drawLine(editLine_);
}

void QuestionEditor::goToEndOfText() {
    for (int k = lineCount; k >= 1; --k) {
        const auto last = line(k).find_last_not_of(' ');
        if (last != std::string::npos) {
            editLine_ = k;
            // A zero-based index plus one is the column of the last character itself, not the one
            // after it, so in overwrite mode the next key replaces that character.
            editColumn_ = static_cast<int>(last) + 1;
            return;
        }
    }
    // With no text at all only the column changes; the cursor stays on its line.
    editColumn_ = 1;
}

// Leaves the current word, crosses the blanks and runs back over the word before them. In "one two
// three" with the cursor in column 10 the loops stop at columns 8, 7 and 4. It stays on the line.
void QuestionEditor::previousWord() {
    while (underCursor() != ' ' && editColumn_ > 1) --editColumn_;
    while (underCursor() == ' ' && editColumn_ > 1) --editColumn_;
    while (underCursor() != ' ' && editColumn_ > 1) --editColumn_;
    // The last loop stops on the blank before the word, so one step right reaches its first
    // letter, column 5 in the example. In column 1 there is no step to take.
    if (editColumn_ > 1) ++editColumn_;
}

// Stops on the first letter of the next word, or in column 65 when the line has none; it does not
// go on to the next line.
void QuestionEditor::nextWord() {
    while (underCursor() != ' ' && editColumn_ < lineWidth) ++editColumn_;
    while (underCursor() == ' ' && editColumn_ < lineWidth) ++editColumn_;
}

// An arrow key, then the rules that keep the cursor on the grid.
void QuestionEditor::moveBy(int lines, int columns) {
    editLine_ += lines;
    editColumn_ += columns;
    if (editColumn_ > lineWidth) {
        ++editLine_;
        editColumn_ = 1;
    }
    if (editLine_ < 1) {
        wrongKeyTone(console_);
        editLine_ = 1;
        editColumn_ = 1;
    }
    if (editColumn_ < 1) {
        wrongKeyTone(console_);
        if (editLine_ == 1) {
            editColumn_ = 1;
        } else {
            --editLine_;
            // Stepping left out of column 1 goes to just behind the text of the line above: column
            // 21 for 20 characters, column 1 for a blank line, and at most column 65.
            const auto last = line(editLine_).find_last_not_of(' ');
            const int length = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
            editColumn_ = std::min(length + 1, lineWidth);
        }
    }
    if (editLine_ > lineCount) {
        wrongKeyTone(console_);
        editLine_ = lineCount;
    }
}

void QuestionEditor::switchInsertMode() {
    insertMode_ = !insertMode_;
    cursorStart_ = insertMode_ ? insertScanLine : overwriteScanLine;
}

void QuestionEditor::switchGraphicsMode() {
    graphicsMode_ = !graphicsMode_;
    if (graphicsMode_) {
        console_.setColours(12, 0);
        console_.locate(3, 43);
        console_.printLine(graphicsLabel);
        console_.setColours(textColour_, backgroundColour_);
    } else {
        // Thirteen blanks are exactly the length of the graphics label.
        console_.printAt(3, 43, std::string(13, ' '));
    }
}

// A later starting point skips the prompts before it, but the randomize prompt is asked in each
// case: the mark is kept in the reference field, so a new reference would otherwise lose it.
std::optional<EditorResult> QuestionEditor::finish(FinishFrom from) {
    clearLowerBox();
    if (from == FinishFrom::answer) askAnswer();
    if (from != FinishFrom::randomize) askReference();
    askRandomize();
    checkState_ = checkQuestionFormat(question_);
    return finishNow();
}

std::optional<EditorResult> QuestionEditor::finishNow() {
    // Ctrl+C comes here without the prompts and relies on the stored outcome, which typing in
    // overwrite mode sets back to correct. Once a check has failed, that outcome no longer counts
    // and the question is checked as it stands.
    if (refused_) checkState_ = checkQuestionFormat(question_);
    return checkState_ == QuestionFormat::correct ? askForChanges() : reportInvalidQuestion();
}

// Besides the box this resets the typing state, so editing resumes after the prompts in overwrite
// mode and in column 1. Graphics mode is left as it was.
void QuestionEditor::clearLowerBox() {
    drawMessageBox(console_);
    insertMode_ = false;
    cursorStart_ = overwriteScanLine;
    editColumn_ = 1;
}

void QuestionEditor::askAnswer() {
    std::string& answer = question_[questionRecord::answerEntry];
    const std::string current(1, answer.empty() ? ' ' : answer[0]);
    console_.showCursor(false);
    console_.printAt(22, 6, answerPrompt);
    console_.printAt(23, 6, answerLabel);
    console_.printAt(23, 22, current);
    console_.locate(23, 22, true, cursorStart_, lastScanLine);
    std::string letter;
    while (letter.empty()) {
        const std::string key = upperKey(console_.waitKey());
        if (isCapitalLetter(key)) {
            // Enter keeps the letter shown, but only if there is one; on a question without an
            // answer it sounds the tone and the prompt waits on.
            letter = key;
        } else if (key == keys::enter && isCapitalLetter(current)) {
            letter = current;
        } else {
            wrongKeyTone(console_);
        }
    }
    answer = letter;
    console_.printAt(23, 22, letter);
    console_.locate(18, 9);
    console_.printLine("Correct Answer: " + letter);
}

void QuestionEditor::askReference() {
    std::string text;
    while (true) {
        console_.showCursor(false);
        console_.printAt(22, 6, referencePrompt);
        // Blank what a refused entry left beyond the label first.
        console_.printAt(23, 6, std::string(74, ' '));
        console_.printAt(23, 6, referenceLabel);
        console_.locate(23, 22, true, cursorStart_, lastScanLine);
        text = console_.inputLine("", LineForm::wholeLine, true);
        if (text.size() <= longestReference) break;
    }
    std::string& reference = question_[questionRecord::referenceEntry];
    // An empty entry keeps the stored reference. The length test tells a new question's blank
    // field from a stored reference, and the resize below brings each case to the field's fixed
    // width.
    if (!text.empty()) {
        reference = text;
    } else if (reference.size() > longestReference) {
        reference = noReference;  // a new question's field still holds its 65 blanks
    }
    reference.resize(questionRecord::referenceWidth, ' ');
    console_.printAt(18, 49, "Ref: " + reference);
}

void QuestionEditor::askRandomize() {
    std::string& reference = question_[questionRecord::referenceEntry];
    console_.showCursor(false);
    console_.printAt(22, 6, randomizePrompt);
    console_.printAt(23, 6, randomizeLabel);
    console_.tone(1000, 2);
    // Only N in either case keeps the order; any other key, Enter included, allows randomizing.
    const bool keepOrder = upperKey(console_.waitKey()) == "N";
    // Cutting the field to its text part drops the old mark before the new one is set.
    reference =
        makeReferenceField(reference.substr(0, questionRecord::referenceTextWidth), keepOrder);
    // Matches the layout of drawRow18: from column 9, 17 characters of answer text and 15 of flag
    // label put the flag in column 41.
    console_.locate(18, 41);
    console_.printLine(keepOrder ? "N" : "Y");
}

std::optional<EditorResult> QuestionEditor::askForChanges() {
    clearLowerBox();
    console_.showCursor(false);
    console_.printAt(22, 6, changesPrompt);
    console_.printAt(23, 6, std::string(69, ' '));
    while (true) {
        const std::string key = upperKey(console_.waitKey());
        if (key == "N") return EditorResult::save;
        if (key == "Y") {
            editLine_ = 1;
            editColumn_ = 1;
            showLegend();
            // Returning nothing sends run back to its key loop with text, answer and reference as
            // they are.
            return std::nullopt;
        }
        wrongKeyTone(console_);
    }
}

std::optional<EditorResult> QuestionEditor::reportInvalidQuestion() {
    // Set before the user replies, so that whatever is edited next, finishNow checks the question
    // again.
    refused_ = true;
    clearLowerBox();
    wrongKeyTone(console_);
    console_.showCursor(false);
    console_.locate(22, 6);
    console_.printLine(invalidFirstLine);
    console_.locate(23, 6);
    console_.printLine(std::string(invalidSecondLine) + invalidChoice);
    editLine_ = 1;
    while (true) {
        const std::string key = upperKey(console_.waitKey());
        if (key == "N") return EditorResult::abandon;
        if (key == "Y") {
            // An empty question ends the call instead of resuming it. The next call builds a new
            // editor, so the caller has to pass refusedBefore for the refusal to be remembered.
            if (checkState_ == QuestionFormat::empty) return EditorResult::restart;
            editColumn_ = 1;
            showLegend();
            return std::nullopt;
        }
        wrongKeyTone(console_);
    }
}

void QuestionEditor::showLegend() {
    console_.tone(1000, 2);
    console_.printAt(22, 4, editFieldNotice);
    console_.printAt(23, 4, repeatChar(73, glyph::singleHorizontal));
    console_.printAt(24, 3, editKeyLegend());
}

}  // namespace

std::uint8_t graphicsCharacter(std::uint8_t typed) {
    // The offset from the first letter is the index: "B" gives 1 and so 223. Digits, the blank and
    // other codes without an entry come back unchanged at the end.
    if (typed >= 'A' && typed <= 'Z') return capitalGraphics[typed - 'A'];
    if (typed >= 'a' && typed <= 'z') return smallGraphics[typed - 'a'];
    for (const GraphicsPair& pair : punctuationGraphics) {
        if (pair.typed == typed) return pair.entered;
    }
    return typed;
}

std::string editKeyLegend() {
    return " <Esc>   <TAB>   <ENTER>   <INSERT>   <BS>   <DELETE>   <" + glyphText(24) + ">  <" +
           glyphText(25) + ">  <" + glyphText(27) + ">  <" + glyphText(26) + ">  ";
}

void showEditLegend(Console& console) {
    console.tone(1000, 2);
    console.printAt(22, 4, editFieldNotice);
    console.printAt(24, 3, editKeyLegend());
    console.tone(1000, 2);
}

EditorResult editQuestion(Console& console, int textColour, int backgroundColour,
                          WorkingQuestion& question, bool showOnly, bool refusedBefore) {
    // The editor lives for this call alone; the edits outlast it because it holds the caller's
    // question by reference.
    QuestionEditor editor(console, textColour, backgroundColour, question, refusedBefore);
    editor.drawQuestion();
    if (showOnly) return EditorResult::shown;
    return editor.run();
}

}  // namespace sk
