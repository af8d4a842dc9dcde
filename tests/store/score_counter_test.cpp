// The score counter: read when it is there, recreated holding 0 whenever it cannot be read.

#include "store/score_counter.h"

#include <gtest/gtest.h>

#include "flows/flow_fixture.h"

namespace sk::test {
namespace {

// Writes a counter file with chosen bytes, calls the store's read or write function, then checks
// the return value, the count in memory and the bytes on disk. A true result means the count was
// taken from the file, false that the file was replaced by one holding 0. SetUp points the data
// path at the temporary drive C, so counterPath names the same file the store opens.
class StoreScoreCounter : public FlowTest {
protected:
    void SetUp() override { app().shell.dataPath = "C:\\"; }
    std::filesystem::path counterPath() { return driveC() / "SCORE.CNT"; }
};

TEST_F(StoreScoreCounter, ReadsTheCount) {
    writeFile(counterPath(), "37\r\n");
    EXPECT_TRUE(readOrRecreateScoreCounter(app().store(), app().shell.scoreCount));
    EXPECT_EQ(app().shell.scoreCount, 37.0f);
    EXPECT_EQ(fileBytes(counterPath()), "37\r\n");
}

TEST_F(StoreScoreCounter, MissingOrEmptyCounterIsRecreatedHoldingZero) {
    for (bool present : {false, true}) {
        if (present) writeFile(counterPath(), "\r\n");
        // A count other than 0 beforehand shows that the failed read itself resets it.
        app().shell.scoreCount = 12;
        EXPECT_FALSE(readOrRecreateScoreCounter(app().store(), app().shell.scoreCount)) << present;
        EXPECT_EQ(app().shell.scoreCount, 0.0f);
        EXPECT_EQ(fileBytes(counterPath()), "0\r\n");
        std::filesystem::remove(counterPath());
    }
}

TEST_F(StoreScoreCounter, CountThatNoLogCanHaveIsRecreatedHoldingZero) {
    // The next score would be written as record scoreCount + 1 of the log.
    std::string longer = "5\r\n";
    // Starts with a valid 5, so only its length, one byte over the limit, can make it fail.
    longer.resize(scoreCounterBytes + 1, ' ');
    // With -1 the next score would go to record 0, and with 2.5 to record 3.5.
    for (const std::string damaged : {"-1\r\n", "2.5\r\n", "-7\r\n", longer.c_str()}) {
        writeFile(counterPath(), damaged);
        EXPECT_FALSE(readOrRecreateScoreCounter(app().store(), app().shell.scoreCount)) << damaged;
        EXPECT_EQ(app().shell.scoreCount, 0.0f) << damaged;
        EXPECT_EQ(fileBytes(counterPath()), "0\r\n") << damaged;
    }
    // Both ends of the range, 0 and 100, are accepted, and a good read leaves the bytes alone,
    // blanks around 99 included.
    for (const char* kept : {"0\r\n", "100\r\n", " 99 \r\n"}) {
        writeFile(counterPath(), kept);
        EXPECT_TRUE(readOrRecreateScoreCounter(app().store(), app().shell.scoreCount)) << kept;
        EXPECT_EQ(fileBytes(counterPath()), kept);
    }
}

TEST_F(StoreScoreCounter, AWholeNumberPastAFullLogIsAFullLog) {
    // Each is read as 100 rather than reset to 0; 1E+44 is even beyond the range of a float.
    for (const char* full : {"101\r\n", "150\r\n", "1E+30\r\n", "1E+44\r\n"}) {
        writeFile(counterPath(), full);
        EXPECT_TRUE(readOrRecreateScoreCounter(app().store(), app().shell.scoreCount)) << full;
        EXPECT_EQ(app().shell.scoreCount, 100.0f) << full;
    }
}

TEST_F(StoreScoreCounter, WritesTheCountWithoutBlanks) {
    app().shell.scoreCount = 100;
    writeScoreCounter(app().store(), app().shell.scoreCount);
    EXPECT_EQ(fileBytes(counterPath()), "100\r\n");
    EXPECT_EQ(app().files.openCount(), 0);
}

}  // namespace
}  // namespace sk::test
