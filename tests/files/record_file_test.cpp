/*
 * Exercises files of fixed-length, blank-padded records numbered from 1, comparing what RecordFile
 * reports with the raw bytes on the host. Files are opened through a FileRegistry whose drive C is
 * the temporary folder, so host("X") and "C:\X" are the same file. Moves of record ranges are
 * checked against a simple in-memory model, and device faults are injected through the registry.
 */
#include "files/record_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console/error_code_of.h"
#include "console/temp_folder.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

using test::codeOf;

class RecordFileTest : public ::testing::Test {
protected:
    fs::path host(const std::string& name) const { return temp.path() / name; }

    test::TempFolder temp;
    FileRegistry registry{DataDirectory({{'C', temp.path()}}, temp.path() / "home")};
};

TEST_F(RecordFileTest, WhatIsNotInTheFileReadsAsBlanks) {
    test::writeBytes(host("TEST.001"), "abcdefghij");
    RecordFile file(registry, "C:\\TEST.001", 4);
    // A partial record counts: 10 bytes at length 4 are two whole records and a third of 2 bytes.
    EXPECT_EQ(file.recordCount(), 3);
    EXPECT_EQ(file.byteLength(), 10u);
    EXPECT_EQ(file.read(1), "abcd");
    EXPECT_EQ(file.read(2), "efgh");
    EXPECT_EQ(file.read(3), "ij  ");  // cut short
    EXPECT_EQ(file.read(4), "    ");  // past the end
    EXPECT_EQ(file.read(1000000), "    ");
    EXPECT_EQ(file.byteLength(), 10u);  // reading never lengthens
    EXPECT_EQ(codeOf([&] { file.read(0); }), errc::illegalArgument);
    EXPECT_EQ(codeOf([&] { file.write(-1, "x"); }), errc::illegalArgument);
}

TEST_F(RecordFileTest, WritesArePaddedOrCutAndLengthenTheFileWithBlanks) {
    {
        RecordFile file(registry, "C:\\TEST.002", 4);  // created empty
        EXPECT_EQ(file.recordCount(), 0);
        // Record 3 starts at byte 8, so records 1 and 2 come into being as blanks and the file
        // becomes 12 bytes long. The later write of "123456" is cut to "1234" and leaves record 2
        // alone.
        file.write(3, "xy");
        EXPECT_EQ(file.recordCount(), 3);
        file.write(1, "123456");
        file.sync();
        file.close();
    }
    EXPECT_EQ(test::readBytes(host("TEST.002")), "1234    xy  ");

    // A file that ends inside a record: the gap up to a later record is blank, not zero.
    test::writeBytes(host("TEST.003"), "abcdef");
    RecordFile file(registry, "C:\\TEST.003", 4);
    // The file ends at byte 6 and record 3 starts at byte 8, so bytes 6 and 7 must be filled with
    // blanks.
    file.write(3, "zzzz");
    EXPECT_EQ(test::readBytes(host("TEST.003")), "abcdef  zzzz");
    EXPECT_EQ(file.read(2), "ef  ");
}

// The record-by-record definition the chunked move must match.
std::vector<std::string> movedOneByOne(std::vector<std::string> records, long first, long last,
                                       long by, std::size_t length) {
    // Returns record r, counted from 1, first growing the list with blank records if it is too
    // short. The caller must keep r and r + by at 1 or more, as nothing checks the lower end.
    auto at = [&](long r) -> std::string& {
        if (static_cast<std::size_t>(r) > records.size())
            records.resize(r, std::string(length, ' '));
        return records[r - 1];
    };
    // Ranges may overlap, so an upward move starts at the last record and a downward one at the
    // first. Moving 1..8 by +1 from the front would overwrite record 2 before it was read.
    if (by > 0) {
        for (long r = last; r >= first; --r) {
            // A copy, not a reference, because the next call to at may resize the vector and
            // invalidate references into it.
            const std::string copy = at(r);
            at(r + by) = copy;
        }
    } else {
        for (long r = first; r <= last; ++r) {
            const std::string copy = at(r);
            at(r + by) = copy;
        }
    }
    return records;
}

TEST_F(RecordFileTest, MoveRecordsMatchesCopyingOneRecordAtATime) {
    struct Case {
        std::size_t length;
        long records, first, last, by;
    };
    // 300000-byte records make the mover work in chunks of three.
    const Case cases[] = {
        {736, 20, 5, 20, +1},   // make room for a question at 5
        {736, 20, 20, 20, +1},  // make room at the end: one record moves
        {736, 20, 6, 20, -1},   // close the gap left by question 5
        {736, 20, 21, 20, -1},  // close the gap after the last: nothing moves
        {55, 100, 2, 100, -1},  // the score log drops its oldest line
        {300000, 8, 1, 8, +1}, {300000, 8, 2, 8, -1}, {300000, 8, 1, 8, +5},
        {300000, 8, 4, 8, -3}, {300000, 5, 4, 7, +1},  // records past the end move as blanks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.length << " " << c.first << ".." << c.last << " by " << c.by);
        std::vector<std::string> records;
        std::string bytes;
        for (long r = 1; r <= c.records; ++r) {
            // The fill letter repeats after 26 records, so the number written at the front is what
            // tells records 1 and 27 apart.
            std::string record(c.length, static_cast<char>('A' + r % 26));
            record.replace(0, std::to_string(r).size(), std::to_string(r));
            records.push_back(record);
            bytes += record;
        }
        test::writeBytes(host("MOVE.DAT"), bytes);
        std::vector<std::string> expected = movedOneByOne(records, c.first, c.last, c.by, c.length);

        RecordFile file(registry, "C:\\MOVE.DAT", c.length);
        std::vector<long> reports;
        file.moveRecords(c.first, c.last, c.by, [&](long done, long total) {
            EXPECT_EQ(total, c.last - c.first + 1);
            reports.push_back(done);
        });
        file.close();

        std::string expectedBytes;
        for (const std::string& r : expected) expectedBytes += r;
        // Compared inside EXPECT_TRUE, so a mismatch does not print strings that can be millions
        // of bytes long.
        EXPECT_TRUE(test::readBytes(host("MOVE.DAT")) == expectedBytes);
        if (c.last >= c.first) {
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports.back(), c.last - c.first + 1);
            EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
            if (c.length == 300000) {
                // This is the record count divided by three, rounded up, giving one report per
                // chunk: 1..8 gives (7 + 3) / 3 = 3, and 4..8 gives (4 + 3) / 3 = 2.
                EXPECT_EQ(reports.size(), static_cast<std::size_t>((c.last - c.first + 3) / 3));
            }
        } else {
            EXPECT_TRUE(reports.empty());
        }
    }
}

TEST_F(RecordFileTest, FaultsAndClosedFiles) {
    RecordFile file(registry, "C:\\TEST.004", 8);
    // Set after the file is open, so the first write still succeeds and the second meets the
    // fault. The failed write must leave the record count at 1.
    registry.failOperation(2, errc::diskFull);
    file.write(1, "one");
    EXPECT_EQ(codeOf([&] { file.write(2, "two"); }), errc::diskFull);
    EXPECT_EQ(file.recordCount(), 1);
    file.close();
    EXPECT_EQ(codeOf([&] { file.read(1); }), errc::badFileNumber);
    EXPECT_EQ(registry.openCount(), 0);
    EXPECT_EQ(codeOf([&] { RecordFile f(registry, "C:\\TEST.004", 0); }), errc::illegalArgument);
}

}  // namespace
}  // namespace sk
