#pragma once
// The question record of a test database: 736 bytes, thirteen fixed-width fields with no
// separators. Eleven text lines of 65, the answer letter, and a 20-byte reference field whose
// last byte is the randomize mark.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sk {

namespace questionRecord {
inline constexpr std::size_t length = 736;
inline constexpr int fieldCount = 13;
inline constexpr int textLineCount = 11;
inline constexpr std::size_t textLineWidth = 65;
inline constexpr int answerEntry = 12;
inline constexpr std::size_t answerOffset = 715;
inline constexpr std::size_t answerWidth = 1;
inline constexpr int referenceEntry = 13;
inline constexpr std::size_t referenceOffset = 716;
inline constexpr std::size_t referenceWidth = 20;
// The reference text proper: positions 1 to 19 of the reference field.
inline constexpr std::size_t referenceTextWidth = 19;
// Position 20 of the reference field (byte 735 of the record).
inline constexpr std::size_t markOffset = 735;
// This mark keeps the alternatives in their stored order; anything else lets them shuffle.
inline constexpr std::uint8_t keepOrderMark = 255;
}  // namespace questionRecord

// workingQuestion: entries 1 to 13 (entry 0 unused).
using WorkingQuestion = std::array<std::string, 14>;

// A fixed-width field of a record: the text padded with blanks or cut to width.
std::string fitField(std::string_view text, std::size_t width);

// Byte offset and width of entry 1..13 within the record.
std::size_t fieldOffset(int entry);
std::size_t fieldWidth(int entry);

// "TEST.001" to "TEST.020" for slots 1 to 20.
std::string testFileNameFor(int slot);

// The record bytes of a working question: each entry padded with blanks or cut to its field.
std::string packQuestion(const WorkingQuestion& question);
// The same bytes added at the end of records, for a run of them written at once.
void appendPackedQuestion(std::string& records, const WorkingQuestion& question);
// Each field of a record into entries 1 to 13, at its full width; a short record reads as if
// padded with blanks.
void unpackQuestion(std::string_view record, WorkingQuestion& question);

// The reference field from a reference text and the mark: the text padded or cut to 19
// characters, then the mark (code 255 to keep the order, a blank to allow shuffling).
std::string makeReferenceField(std::string_view reference, bool keepOrder);
// Whether a reference field's mark forbids shuffling the alternatives.
bool keepsOrder(std::string_view referenceField);

}  // namespace sk
