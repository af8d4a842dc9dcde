// The record operations on a test database in a temporary drive C: opening, reading and
// writing questions, moving records to make room or close a gap, and the free-space test.

#include "store/test_database.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/error_code_of.h"
#include "files/errors.h"
#include "flows/flow_fixture.h"
#include "store/progress_throttle.h"
#include "store/question_record.h"

namespace sk::test {
namespace {

// A record whose every byte is the marker letter, so moved records are easy to tell apart.
std::string recordOf(char marker) {
    return std::string(questionRecord::length, marker);
}

class StoreTestDatabase : public FlowTest {
protected:
    void SetUp() override {
        app().shell.dataPath = "C:\\";
        app().catalogue.testFileName = "TEST.001";
    }

    std::filesystem::path bankPath() { return driveC() / "TEST.001"; }

    // A bank of records 'A', 'B', ... on disk, counted in bankCount, opened.
    void makeBank(const std::string& markers) {
        std::string bytes;
        for (char m : markers) bytes += recordOf(m);
        writeFile(bankPath(), bytes);
        app().catalogue.bankCount = static_cast<int>(markers.size());
        openTestDatabase(app().store());
    }

    // The marker of each record in the file ('?' for a mixed one).
    std::string markersOnDisk() {
        const std::string bytes = fileBytes(bankPath());
        std::string out;
        for (std::size_t at = 0; at < bytes.size(); at += questionRecord::length) {
            const std::string rec = bytes.substr(at, questionRecord::length);
            out += rec.find_first_not_of(rec[0]) == std::string::npos &&
                           rec.size() == questionRecord::length
                       ? rec[0]
                       : '?';
        }
        return out;
    }
};

TEST_F(StoreTestDatabase, OpeningCreatesAnEmptyFileAndReplacesTheOneOpen) {
    openTestDatabase(app().store());
    EXPECT_TRUE(std::filesystem::exists(bankPath()));
    EXPECT_EQ(std::filesystem::file_size(bankPath()), 0u);
    app().catalogue.testFileName = "TEST.002";
    openTestDatabase(app().store());
    EXPECT_EQ(app().files.openCount(), 1);
    EXPECT_TRUE(std::filesystem::exists(driveC() / "TEST.002"));
}

TEST_F(StoreTestDatabase, WrittenQuestionReadsBackAndLandsAtItsRecord) {
    openTestDatabase(app().store());
    auto& q = app().question.workingQuestion;
    q.fill("");
    q[1] = "Which planet is largest?";
    q[3] = "A. Jupiter";
    q[12] = "A";
    q[13] = makeReferenceField("Astronomy 1", true);
    app().question.currentRecord = 3;
    writeQuestion(app().question);

    const std::string bytes = fileBytes(bankPath());
    ASSERT_EQ(bytes.size(), 3 * questionRecord::length);  // writing past the end lengthens
    EXPECT_EQ(bytes.substr(0, 2 * questionRecord::length),
              std::string(2 * questionRecord::length, ' '));
    EXPECT_EQ(bytes.substr(2 * questionRecord::length), packQuestion(q));

    app().catalogue.bankCount = 3;
    q.fill("stale");
    readQuestion(app().question, app().catalogue.bankCount);
    EXPECT_EQ(q[1], "Which planet is largest?" + std::string(41, ' '));
    EXPECT_EQ(q[12], "A");
    EXPECT_TRUE(keepsOrder(q[13]));
}

TEST_F(StoreTestDatabase, ReadingOutsideTheCountChangesNothing) {
    makeBank("AB");
    auto& q = app().question.workingQuestion;
    for (long record : {0L, 3L, -1L}) {
        q.fill("kept");
        app().question.currentRecord = record;
        readQuestion(app().question, app().catalogue.bankCount);
        for (int e = 1; e <= 13; ++e) EXPECT_EQ(q[static_cast<std::size_t>(e)], "kept") << record;
    }
    // A brand-new bank counts no question, so nothing is read from it.
    app().catalogue.bankCount = 0;
    app().question.currentRecord = 1;
    readQuestion(app().question, app().catalogue.bankCount);
    EXPECT_EQ(q[1], "kept");
}

TEST_F(StoreTestDatabase, RecordsMissingFromAShortFileReadAsBlanks) {
    // The count says three, the file holds one record and part of a second.
    writeFile(bankPath(), recordOf('A') + std::string(100, 'B'));
    app().catalogue.bankCount = 3;
    openTestDatabase(app().store());
    auto& q = app().question.workingQuestion;
    app().question.currentRecord = 2;
    readQuestion(app().question, app().catalogue.bankCount);
    EXPECT_EQ(q[1], std::string(65, 'B'));
    EXPECT_EQ(q[2], std::string(35, 'B') + std::string(30, ' '));
    EXPECT_EQ(q[13], std::string(20, ' '));
    app().question.currentRecord = 3;
    readQuestion(app().question, app().catalogue.bankCount);
    for (int e = 1; e <= 13; ++e)
        EXPECT_EQ(q[static_cast<std::size_t>(e)], std::string(fieldWidth(e), ' '));
}

TEST_F(StoreTestDatabase, WithoutAnOpenDatabaseReadAndWriteFail) {
    app().catalogue.bankCount = 1;
    app().question.currentRecord = 1;
    EXPECT_EQ(codeOf([&] { readQuestion(app().question, app().catalogue.bankCount); }),
              errc::badFileNumber);
    EXPECT_EQ(codeOf([&] { writeQuestion(app().question); }), errc::badFileNumber);
    EXPECT_EQ(codeOf([&] { storeQuestion(app().question); }), errc::badFileNumber);
    EXPECT_EQ(codeOf([&] { syncTestDatabase(app().question); }), errc::badFileNumber);
}

// A saved question is on the disk when writeQuestion returns: it syncs the bank's data; a
// stored one waits for syncTestDatabase.
TEST_F(StoreTestDatabase, SavingAQuestionSyncsTheBank) {
    openTestDatabase(app().store());
    app().question.workingQuestion.fill("");
    app().question.currentRecord = 1;
    const long before = app().files.dataSyncs();
    writeQuestion(app().question);
    EXPECT_EQ(app().files.dataSyncs(), before + 1);
    app().question.currentRecord = 2;
    storeQuestion(app().question);
    EXPECT_EQ(app().files.dataSyncs(), before + 1);
    syncTestDatabase(app().question);
    EXPECT_EQ(app().files.dataSyncs(), before + 2);
}

struct MoveCase {
    const char* name;
    bool makeRoom;
    long p;
    const char* after;  // markers of the records in the file afterwards
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class StoreTestDatabaseMoves : public StoreTestDatabase,
                               public ::testing::WithParamInterface<MoveCase> {};

TEST_P(StoreTestDatabaseMoves, MovesTheRightRecords) {
    const MoveCase& c = GetParam();
    makeBank("ABCDE");
    long lastDone = 0, lastTotal = 0;
    const MoveProgress progress = [&](long done, long total) {
        EXPECT_GT(done, lastDone);
        lastDone = done;
        lastTotal = total;
    };
    if (c.makeRoom) {
        makeRoom(app().question, app().catalogue.bankCount, c.p, progress);
    } else {
        closeGap(app().question, app().catalogue.bankCount, c.p, progress);
    }
    EXPECT_EQ(markersOnDisk(), c.after);
    EXPECT_EQ(lastDone, lastTotal);
}

INSTANTIATE_TEST_SUITE_P(
    StoreSmallBank, StoreTestDatabaseMoves,
    ::testing::Values(MoveCase{"RoomAtTwo", true, 2, "ABBCDE"},
                      MoveCase{"RoomAtOne", true, 1, "AABCDE"},
                      // p = bankCount moves exactly one record
                      MoveCase{"RoomAtLast", true, 5, "ABCDEE"},
                      // the file keeps its length; the last record lies past the count
                      MoveCase{"GapAtTwo", false, 2, "ACDEE"},
                      MoveCase{"GapAtOne", false, 1, "BCDEE"},
                      // p = bankCount moves nothing
                      MoveCase{"GapAtLast", false, 5, "ABCDE"}),
    [](const ::testing::TestParamInfo<MoveCase>& paramInfo) {
        return std::string(paramInfo.param.name);
    });

TEST_F(StoreTestDatabase, MakingRoomPastRecordsBeyondTheCountOverwritesThem) {
    // Records left behind after the count by earlier deletions are not questions.
    makeBank("ABCXY");
    app().catalogue.bankCount = 3;
    makeRoom(app().question, app().catalogue.bankCount, 1);
    EXPECT_EQ(markersOnDisk(), "AABCY");
}

TEST_F(StoreTestDatabase, ClosingAGapInAShortFileNeverLengthensIt) {
    // The catalogue counts more questions than the file holds (a file cut short).
    makeBank("ABCD");
    app().catalogue.bankCount = 1000;
    closeGap(app().question, app().catalogue.bankCount, 2);
    EXPECT_EQ(markersOnDisk(), "ACDD");
    closeGap(app().question, app().catalogue.bankCount, 50);
    EXPECT_EQ(markersOnDisk(), "ACDD");
}

TEST_F(StoreTestDatabase, NothingToMoveReportsNothing) {
    makeBank("");
    int reports = 0;
    makeRoom(app().question, app().catalogue.bankCount, 1, [&](long, long) { ++reports; });
    closeGap(app().question, app().catalogue.bankCount, 1, [&](long, long) { ++reports; });
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(std::filesystem::file_size(bankPath()), 0u);
}

TEST_F(StoreTestDatabase, FreeSpaceTestLeavesNoScratchFile) {
    checkFreeSpace(app().store());
    EXPECT_FALSE(std::filesystem::exists(driveC() / "TEMPA"));
    EXPECT_EQ(app().files.openCount(), 0);
}

TEST_F(StoreTestDatabase, FreeSpaceTestWritesTenRecordsBeforeDeleting) {
    // Fail the delete (open, ten writes, sync, close, then the delete): what was written stays.
    app().files.failOperation(14, errc::permissionDenied);
    try {
        checkFreeSpace(app().store());
        FAIL() << "the delete should have failed";
    } catch (const DeviceError& e) {
        EXPECT_EQ(e.code, errc::permissionDenied);
    }
    EXPECT_EQ(std::filesystem::file_size(driveC() / "TEMPA"), 7360u);
}

TEST_F(StoreTestDatabase, FreeSpaceFailureReachesTheCaller) {
    app().files.failOperation(3, errc::diskFull);
    try {
        checkFreeSpace(app().store());
        FAIL() << "the write should have failed";
    } catch (const DeviceError& e) {
        EXPECT_EQ(e.code, errc::diskFull);
    }
    EXPECT_EQ(app().files.openCount(), 0);
}

TEST_F(StoreTestDatabase, ProgressIsShownAtMostOncePerTick) {
    int drawn = 0;
    const MoveProgress progress = throttledProgress(app().console, [&](long, long) { ++drawn; });
    const int presentsBefore = backend_.presentCount();
    progress(1, 100);  // the first report is shown
    progress(2, 100);  // same tick: not drawn
    progress(3, 100);
    EXPECT_EQ(drawn, 1);
    backend_.advanceTick();
    progress(4, 100);
    progress(5, 100);
    EXPECT_EQ(drawn, 2);
    progress(100, 100);  // the last report always
    EXPECT_EQ(drawn, 3);
    EXPECT_EQ(backend_.presentCount() - presentsBefore, 3);
}

}  // namespace
}  // namespace sk::test
