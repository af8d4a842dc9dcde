// The score counter: read when it is there, recreated holding 0 whenever it cannot be read.

#include "store/score_counter.h"

#include <gtest/gtest.h>

#include "flows/flow_fixture.h"

namespace sk::test {
namespace {

class StoreScoreCounter : public FlowTest {
protected:
    void SetUp() override { app().shell.dataPath = "C:\\"; }
    std::filesystem::path counterPath() { return driveC() / "SCORE.CNT"; }
};

TEST_F(StoreScoreCounter, ReadsTheCount) {
    writeFile(counterPath(), "37\r\n");
    EXPECT_TRUE(readOrRecreateScoreCounter(app()));
    EXPECT_EQ(app().shell.scoreCount, 37.0f);
    EXPECT_EQ(fileBytes(counterPath()), "37\r\n");
}

TEST_F(StoreScoreCounter, MissingOrEmptyCounterIsRecreatedHoldingZero) {
    for (bool present : {false, true}) {
        if (present) writeFile(counterPath(), "\r\n");
        app().shell.scoreCount = 12;
        EXPECT_FALSE(readOrRecreateScoreCounter(app())) << present;
        EXPECT_EQ(app().shell.scoreCount, 0.0f);
        EXPECT_EQ(fileBytes(counterPath()), "0\r\n");
        std::filesystem::remove(counterPath());
    }
}

TEST_F(StoreScoreCounter, WritesTheCountWithoutBlanks) {
    app().shell.scoreCount = 100;
    writeScoreCounter(app());
    EXPECT_EQ(fileBytes(counterPath()), "100\r\n");
    EXPECT_EQ(app().files.openCount(), 0);
}

}  // namespace
}  // namespace sk::test
