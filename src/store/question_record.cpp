/*
 * Translates between the thirteen entries in memory and the bytes of a record. Packing appends the
 * fields in entry order while unpacking cuts them out by offset, so widths and offsets must
 * describe one layout: the text lines fill bytes 0 to 714, the answer is byte 715 and the
 * reference runs from 716 to 735.
 */
#include "store/question_record.h"

#include <algorithm>

namespace sk {

std::string fitField(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::size_t fieldOffset(int entry) {
    if (entry <= questionRecord::textLineCount) {
        // Entry 2 starts at byte 65 and entry 11 at 650. Entry 0 would wrap round to a huge
        // offset.
        return static_cast<std::size_t>(entry - 1) * questionRecord::textLineWidth;
    }
    return entry == questionRecord::answerEntry ? questionRecord::answerOffset
                                                : questionRecord::referenceOffset;
}

std::size_t fieldWidth(int entry) {
    if (entry <= questionRecord::textLineCount) return questionRecord::textLineWidth;
    return entry == questionRecord::answerEntry ? questionRecord::answerWidth
                                                : questionRecord::referenceWidth;
}

std::string testFileNameFor(int slot) {
    const std::string digits = std::to_string(slot);
    if (digits.size() == 1) return "TEST.00" + digits;
    if (digits.size() == 2) return "TEST.0" + digits;
    return "TEST." + digits;
}

std::string packQuestion(const WorkingQuestion& question) {
    std::string record;
    record.reserve(questionRecord::length);
    appendPackedQuestion(record, question);
    return record;
}

void appendPackedQuestion(std::string& records, const WorkingQuestion& question) {
    for (int entry = 1; entry <= questionRecord::fieldCount; ++entry) {
        // Each field cut or filled out with blanks to its width, in place.
        const std::string& field = question[static_cast<std::size_t>(entry)];
        const std::size_t width = fieldWidth(entry);
        records.append(field, 0, width);
        // The min keeps the unsigned subtraction from wrapping: 60 characters in a 65-wide field
        // get 5 blanks, 70 get none.
        records.append(width - std::min(field.size(), width), ' ');
    }
}

void unpackQuestion(std::string_view record, WorkingQuestion& question) {
    // Padded first because substr throws when its start lies past the end, as it would for a short
    // record.
    const std::string whole = fitField(record, questionRecord::length);
    for (int entry = 1; entry <= questionRecord::fieldCount; ++entry) {
        question[static_cast<std::size_t>(entry)] =
            whole.substr(fieldOffset(entry), fieldWidth(entry));
    }
}

std::string makeReferenceField(std::string_view reference, bool keepOrder) {
    return fitField(reference, questionRecord::referenceTextWidth) +
           static_cast<char>(keepOrder ? questionRecord::keepOrderMark : ' ');
}

bool keepsOrder(std::string_view referenceField) {
    // A field too short to hold the mark allows shuffling. The cast matters where char is signed:
    // byte 255 would read as -1 and never match.
    return referenceField.size() >= questionRecord::referenceWidth &&
           static_cast<std::uint8_t>(referenceField[questionRecord::referenceWidth - 1]) ==
               questionRecord::keepOrderMark;
}

}  // namespace sk
