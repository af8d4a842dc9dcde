// The question record byte for byte: where each field lies, padding and cutting, the
// randomize mark, and the test database file names.

#include "store/question_record.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

// Keeps a running sum of the widths: eleven lines of 65 end at 715, the answer letter takes one
// byte, and the reference takes 20 from 716, which gives a record of 736 bytes.
TEST(StoreQuestionRecord, FieldsLieAtTheirOffsets) {
    int expectedOffset = 0;
    for (int entry = 1; entry <= 11; ++entry) {
        EXPECT_EQ(fieldOffset(entry), static_cast<std::size_t>(expectedOffset)) << entry;
        EXPECT_EQ(fieldWidth(entry), 65u) << entry;
        expectedOffset += 65;
    }
    EXPECT_EQ(fieldOffset(12), 715u);
    EXPECT_EQ(fieldWidth(12), 1u);
    EXPECT_EQ(fieldOffset(13), 716u);
    EXPECT_EQ(fieldWidth(13), 20u);
    EXPECT_EQ(fieldOffset(13) + fieldWidth(13), questionRecord::length);
}

TEST(StoreQuestionRecord, PackPadsCutsAndPlacesEveryField) {
    WorkingQuestion q;
    for (int entry = 1; entry <= 11; ++entry)
        q[static_cast<std::size_t>(entry)] = "Line " + std::to_string(entry);
    q[3] = std::string(65, 'x') + "Y";  // 66 characters: the last is cut
    q[12] = "B";
    // The mark takes the last of the field's 20 places, so the reference keeps 19 characters and
    // loses its "T".
    q[13] = makeReferenceField("ABCDEFGHIJKLMNOPQRST", true);  // 20 characters of reference

    const std::string record = packQuestion(q);
    ASSERT_EQ(record.size(), 736u);
    EXPECT_EQ(record.substr(0, 65), "Line 1" + std::string(59, ' '));
    EXPECT_EQ(record.substr(65, 65), "Line 2" + std::string(59, ' '));
    EXPECT_EQ(record.substr(130, 65), std::string(65, 'x'));
    EXPECT_EQ(record.substr(195, 65), "Line 4" + std::string(59, ' '));
    EXPECT_EQ(record.substr(650, 65), "Line 11" + std::string(58, ' '));
    EXPECT_EQ(record[715], 'B');
    EXPECT_EQ(record.substr(716, 19), "ABCDEFGHIJKLMNOPQRS");
    // The cast is needed because char may be signed, in which case the byte would compare as -1
    // and not 255.
    EXPECT_EQ(static_cast<unsigned char>(record[735]), 255);
}

TEST(StoreQuestionRecord, UnpackGivesFullWidthEntriesAndBlanksForAShortRecord) {
    WorkingQuestion q;
    q[1] = "What is two and two?";
    q[12] = "C";
    q[13] = makeReferenceField("Page 4", false);
    WorkingQuestion back;
    // Entries never set, such as the second line, are packed as blanks and come back at full
    // width, not empty.
    unpackQuestion(packQuestion(q), back);
    EXPECT_EQ(back[1], "What is two and two?" + std::string(45, ' '));
    EXPECT_EQ(back[2], std::string(65, ' '));
    EXPECT_EQ(back[12], "C");
    EXPECT_EQ(back[13], "Page 4" + std::string(14, ' '));

    // 100 bytes fill the first line and 35 places of the second. The same target is used again on
    // purpose: the answer "C" and "Page 4" from the first unpacking must give way to blanks.
    unpackQuestion(std::string(100, 'z'), back);
    EXPECT_EQ(back[1], std::string(65, 'z'));
    EXPECT_EQ(back[2], std::string(35, 'z') + std::string(30, ' '));
    EXPECT_EQ(back[12], " ");
    EXPECT_EQ(back[13], std::string(20, ' '));
}

TEST(StoreQuestionRecord, MarkOfCode255KeepsTheOrder) {
    EXPECT_TRUE(keepsOrder(makeReferenceField("None Listed.", true)));
    EXPECT_FALSE(keepsOrder(makeReferenceField("None Listed.", false)));
    // An ordinary character in the twentieth place is not a mark, and neither is a field too short
    // to have that place.
    EXPECT_FALSE(keepsOrder(std::string(19, ' ') + "N"));
    EXPECT_FALSE(keepsOrder("short"));
}

// The slot number is padded with zeros to three digits, so slot 7 gives "007" and slot 12 gives
// "012".
TEST(StoreQuestionRecord, TestFileNamesHaveThreeDigits) {
    const std::pair<int, const char*> cases[] = {
        {1, "TEST.001"}, {7, "TEST.007"}, {10, "TEST.010"}, {12, "TEST.012"}, {20, "TEST.020"}};
    for (const auto& [slot, name] : cases) EXPECT_EQ(testFileNameFor(slot), name);
}

}  // namespace
}  // namespace sk
