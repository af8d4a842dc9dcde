#pragma once
// Flow tests with a review history: the fixture program of the study tests with a history in
// its data folder, on a clock the test sets, and the reviews read back from REVIEWS.DB.

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "history/question_identity.h"
#include "history/review_history.h"
#include "history/review_store.h"
#include "study/study_fixture.h"

namespace sk::test {

// 2026-12-22 10:00 UTC.
inline constexpr std::int64_t fixtureNowMs = 1797933600000;
inline constexpr std::int64_t dayMs = 86400000;

class HistoryFlowTest : public StudyFlowTest {
protected:
    // The program with a history (made on first use, so that a test can change the settings).
    App& historyApp() {
        App& a = app();
        if (!history_) {
            history_ = std::make_unique<ReviewHistory>(a.files.directory(), settings_.history,
                                                       [this] { return nowMs_; });
            a.history = history_.get();
        }
        return a;
    }
    ReviewHistory& history() {
        historyApp();
        return *history_;
    }
    std::filesystem::path databasePath() { return driveC() / reviewsFileName; }

    // The reviews on the disk, read through a store of their own.
    std::vector<Review> storedReviews() {
        ReviewStore store(databasePath());
        return store.reviews();
    }
    // A review of `question` `daysAgo` days before now, recorded through the history.
    void recordReview(const WorkingQuestion& question, int daysAgo, bool right,
                      const std::string& subject = "Biology") {
        const std::int64_t saved = nowMs_;
        nowMs_ -= daysAgo * dayMs;
        history().answerJudged("C:\\", {subject, question, "learn", right, 3, "", 0});
        nowMs_ = saved;
    }

    std::int64_t nowMs_ = fixtureNowMs;
    std::unique_ptr<ReviewHistory> history_;
};

// A second connection to a database, for holding its write lock from "another process".
class OtherConnection {
public:
    explicit OtherConnection(const std::filesystem::path& file) {
        sqlite3_open(file.c_str(), &db_);
    }
    ~OtherConnection() { sqlite3_close(db_); }
    int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    int prepare(const char* sql, sqlite3_stmt** stmt) {
        return sqlite3_prepare_v2(db_, sql, -1, stmt, nullptr);
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace sk::test
