// The review store on a real SQLite database: the schema made and versioned on first use, the
// reviews per question for the scheduler and the optimiser, the fitted weights, a history moved
// to another question, and a file that is no database.

#include "history/review_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "console/temp_folder.h"
#include "history/history_fixture.h"

namespace sk::test {
namespace {

Review reviewOf(QuestionId question, int day, fsrs::Rating rating, const std::string& subject) {
    Review r;
    r.question = question;
    r.subject = subject;
    r.mode = "learn";
    // The question's number is added as milliseconds, so reviews of different questions on one day
    // get different times: question 7 on day 20 is at 20 * dayMs + 7. Two reviews of the same
    // question on the same day would share a time.
    r.utcMs = static_cast<std::int64_t>(day) * dayMs + question;
    r.localDay = day;
    r.rating = rating;
    r.seconds = 2.5;
    return r;
}

// Reads the version through SQLite directly, so the store's own opening cannot bring the schema up
// to date first. A database without a schema gives 0, and -1 means that no row could be read. The
// statement is finalized before the close, because sqlite3_close refuses while one is still open.
int userVersion(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    const int version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return version;
}

class ReviewStoreTest : public ::testing::Test {
protected:
    // Must stay declared before file, whose initializer uses its path; members are initialized in
    // the order of declaration.
    TempFolder folder;
    std::filesystem::path file = folder.path() / reviewsFileName;
};

TEST_F(ReviewStoreTest, NothingIsMadeUntilFirstUseThenTheSchemaOfTheCurrentVersion) {
    {
        // Making the store leaves the disk alone; the first call that needs the database creates
        // it, and here a mere read is enough. The block closes the store before the version is
        // looked up.
        ReviewStore store(file);
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(store.reviews().size(), 0u);
    }
    EXPECT_EQ(userVersion(file), ReviewStore::schemaVersion);
}

TEST_F(ReviewStoreTest, AFirstVersionDatabaseKeepsItsReviewsWithoutLetters) {
    // The first schema as it was released, with two reviews in it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The schema is spelled out here and not taken from the store, so this stays a version 1
    // database whatever the current schema is. It has no columns for the letter chosen, the run or
    // the later tries.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE reviews(id INTEGER PRIMARY KEY, question INTEGER NOT NULL,"
                           " subject TEXT NOT NULL, mode TEXT NOT NULL, reviewed_at INTEGER NOT "
                           "NULL, local_day INTEGER NOT NULL, rating INTEGER NOT NULL, seconds "
                           "REAL NOT NULL);"
                           "CREATE INDEX reviews_by_question ON reviews(question, reviewed_at, "
                           "id, local_day, rating);"
                           "CREATE TABLE weights(id INTEGER PRIMARY KEY, fitted_at TEXT NOT NULL,"
                           " subject TEXT NULL, w TEXT NOT NULL);"
                           "CREATE TABLE events(id INTEGER PRIMARY KEY, at TEXT NOT NULL, what "
                           "TEXT NOT NULL);"
                           "INSERT INTO reviews VALUES(1, 7, 'Biology', 'test', 1000, 10, 3, 2.0);"
                           "INSERT INTO reviews VALUES(2, 7, 'Biology', 'learn', 2000, 11, 1, 4.0);"
                           "PRAGMA user_version=1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    ReviewStore store(file);
    // Day 12 puts this review at 12 * dayMs + 7, far beyond the 1000 and 2000 of the two old rows,
    // so it comes third when read back.
    Review later = reviewOf(7, 12, fsrs::Rating::again, "Biology");
    later.chosen = "C";
    later.run = 5000;
    later.laterTries = {"B", "A"};
    store.record(later);
    store.close();
    EXPECT_EQ(userVersion(file), ReviewStore::schemaVersion);

    const auto reviews = ReviewStore(file).reviews();
    ASSERT_EQ(reviews.size(), 3u);
    EXPECT_EQ(reviews[0].mode, "test");
    EXPECT_EQ(reviews[0].seconds, 2.0);
    EXPECT_EQ(reviews[1].rating, fsrs::Rating::again);
    // The old rows read back with an empty letter, run 0 and no later tries, which is how a review
    // without that information looks.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(reviews[static_cast<std::size_t>(k)].chosen, "");
        EXPECT_EQ(reviews[static_cast<std::size_t>(k)].run, 0);
        EXPECT_TRUE(reviews[static_cast<std::size_t>(k)].laterTries.empty());
    }
    EXPECT_EQ(reviews[2].chosen, "C");
    EXPECT_EQ(reviews[2].run, 5000);
    EXPECT_EQ(reviews[2].laterTries, (std::vector<std::string>{"B", "A"}));
    // The old and the new reviews share question 7, so they form one sequence of three across the
    // upgrade.
    EXPECT_EQ(ReviewStore(file).reviewSequences()[0].reviews.size(), 3u);
}

TEST_F(ReviewStoreTest, SequencesPerQuestionInTimeOrderForOneSubjectOrAll) {
    ReviewStore store(file);
    // Recorded out of time order and across subjects.
    store.record(reviewOf(7, 20, fsrs::Rating::good, "Biology"));
    store.record(reviewOf(5, 12, fsrs::Rating::again, "Biology"));
    store.record(reviewOf(7, 10, fsrs::Rating::again, "Biology"));
    store.record(reviewOf(7, 15, fsrs::Rating::good, "Chemistry"));

    // The sequences come in order of question, 5 before 7, and with no subject given the Chemistry
    // review counts towards question 7 as well.
    const auto all = store.reviewSequences();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].question, 5);
    ASSERT_EQ(all[1].reviews.size(), 3u);
    EXPECT_EQ(all[1].reviews[0].localDay, 10);
    EXPECT_EQ(all[1].reviews[0].rating, fsrs::Rating::again);
    EXPECT_EQ(all[1].reviews[1].localDay, 15);
    EXPECT_EQ(all[1].reviews[2].localDay, 20);

    // Limited to Biology, question 7 keeps days 10 and 20 and loses day 15, which was answered
    // under Chemistry.
    const auto biology = store.reviewSequences(std::string("Biology"));
    ASSERT_EQ(biology.size(), 2u);
    EXPECT_EQ(biology[1].reviews.size(), 2u);

    // Reopened, everything is still there, each field as written.
    store.close();
    const auto reviews = ReviewStore(file).reviews();
    ASSERT_EQ(reviews.size(), 4u);
    // The review recorded third comes first: reviews() goes by time, here days 10, 12, 15 and 20,
    // and not by the order of recording.
    EXPECT_EQ(reviews[0].question, 7);
    EXPECT_EQ(reviews[0].subject, "Biology");
    EXPECT_EQ(reviews[0].mode, "learn");
    EXPECT_EQ(reviews[0].seconds, 2.5);
    EXPECT_EQ(reviews[3].localDay, 20);
}

TEST_F(ReviewStoreTest, FittedWeightsForASubjectBeforeThoseForAllThenTheDefaults) {
    ReviewStore store(file);
    EXPECT_EQ(store.weightsInForce(), fsrs::defaultWeights);
    fsrs::Weights all = fsrs::defaultWeights, biology = fsrs::defaultWeights;
    all[0] = 0.5;
    // Has more digits than the six decimals std::to_string would write, so a store that shortened
    // the numbers would fail the exact comparison below.
    biology[0] = 0.123456789012345;
    store.storeFittedWeights(biology, "2026-12-20", std::string("Biology"));
    store.storeFittedWeights(all, "2026-12-21");
    // The shared set is stored after Biology's and with a later date, yet Biology still gets its
    // own: the subject counts before the date.
    EXPECT_EQ(store.weightsInForce(), all);
    EXPECT_EQ(store.weightsInForce(std::string("Biology")), biology);  // every digit kept
    EXPECT_EQ(store.weightsInForce(std::string("Chemistry")), all);
    // Clears the subject sets along with the shared one. Had the shared set survived, Biology
    // would fall back to it and not to the defaults.
    store.resetWeights();
    EXPECT_EQ(store.weightsInForce(std::string("Biology")), fsrs::defaultWeights);
}

// A stored set is used only when it is 21 finite numbers within the model's bounds: any other
// is passed over with a note, for the next set or the defaults.
TEST_F(ReviewStoreTest, StoredWeightsOutsideTheModelsBoundsAreNeverUsed) {
    // Writes a set as text with the number at index i replaced. The others are cut to six
    // decimals, which does no harm as they only have to stay within bounds. An empty value at
    // index 20, the last, leaves twenty numbers.
    const auto text = [](const fsrs::Weights& w, std::size_t i, const std::string& value) {
        std::string out;
        for (std::size_t k = 0; k < fsrs::weightCount; ++k) {
            if (k) out += ' ';
            out += k == i ? value : std::to_string(w[k]);
        }
        return out;
    };
    const fsrs::Weights& d = fsrs::defaultWeights;
    struct Case {
        std::string name, stored;
    };
    const std::vector<Case> cases = {
        {"a huge stability", text(d, 0, "1e308")},
        {"not a number", text(d, 3, "nan")},
        {"infinite", text(d, 8, "inf")},
        {"beyond the top of its bound", text(d, 16, "6.5")},
        {"below the bottom of its bound", text(d, 20, "0.05")},
        {"an initial stability of 0", text(d, 0, "0")},
        {"a negative difficulty", text(d, 4, "-3")},
        {"twenty numbers", text(d, 20, "")},
    };
    fsrs::Weights good = d;
    // Differs from the defaults in one weight, so falling back to this older set can be told from
    // falling back to the defaults.
    good[0] = 0.5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no database, so the notes counted below come from its own rows.
        std::filesystem::remove(file);
        ReviewStore store(file);
        store.storeFittedWeights(good, "2026-12-19T08:00:00Z");
        store.close();
        OtherConnection db(file);
        sqlite3_stmt* insert = nullptr;
        const char* sql = "INSERT INTO weights(fitted_at, subject, w) VALUES(?, ?, ?)";
        // With a null subject the second parameter stays unbound, which SQLite stores as NULL, the
        // mark of a set for every subject. The cast gives both list entries the type const char*,
        // without which the loop would not compile.
        for (const char* subject : {static_cast<const char*>(nullptr), "Biology"}) {
            ASSERT_EQ(db.prepare(sql, &insert), SQLITE_OK);
            sqlite3_bind_text(insert, 1, "2026-12-21T09:30:00Z", -1, SQLITE_TRANSIENT);
            if (subject) sqlite3_bind_text(insert, 2, subject, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, c.stored.c_str(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_finalize(insert);
        }
        std::vector<std::string> notes;
        // the newer set for every subject is passed over for the older good one
        EXPECT_EQ(store.weightsInForce({}, &notes), good);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0],
                  "the weights stored as fitted at 2026-12-21T09:30:00Z are not 21 numbers within "
                  "the memory model's bounds: those fitted at 2026-12-19T08:00:00Z are used in "
                  "their place");
        // the subject's own, and then the one for every subject, both passed over
        notes.clear();
        // Two sets are passed over here, Biology's own and then the shared one, and each leaves
        // its note before the older good set is reached.
        EXPECT_EQ(store.weightsInForce(std::string("Biology"), &notes), good);
        EXPECT_EQ(notes.size(), 2u);
        // With the good set gone just the two bad rows remain, so the search runs out and the last
        // note must name the defaults.
        ASSERT_EQ(db.exec("DELETE FROM weights WHERE fitted_at = '2026-12-19T08:00:00Z'"),
                  SQLITE_OK);
        notes.clear();
        EXPECT_EQ(store.weightsInForce(std::string("Biology"), &notes), d);
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_TRUE(notes[1].ends_with(": the default weights are used in their place"))
            << notes[1];
    }
    // every bound itself is within
    fsrs::Weights low, high;
    // Each pair in weightBounds holds the lowest and then the highest value. Both ends count as
    // within, and the sets must also come back exactly equal.
    for (std::size_t i = 0; i < fsrs::weightCount; ++i) {
        low[i] = fsrs::weightBounds[i][0];
        high[i] = fsrs::weightBounds[i][1];
    }
    for (const fsrs::Weights& w : {low, high}) {
        std::filesystem::remove(file);
        ReviewStore store(file);
        store.storeFittedWeights(w, "2026-12-21T09:30:00Z");
        EXPECT_EQ(store.weightsInForce(), w);
    }
}

TEST_F(ReviewStoreTest, MovingAHistoryTakesEveryReviewOfTheQuestion) {
    ReviewStore store(file);
    store.record(reviewOf(1, 10, fsrs::Rating::good, "Biology"));
    store.record(reviewOf(1, 11, fsrs::Rating::good, "Biology"));
    store.record(reviewOf(2, 11, fsrs::Rating::good, "Biology"));
    // Question 3 has no history of its own before the move. Afterwards nothing is left under 1,
    // and question 2, reviewed on one of the same days, is untouched.
    store.moveHistory(1, 3);
    const auto sequences = store.reviewSequences();
    ASSERT_EQ(sequences.size(), 2u);
    EXPECT_EQ(sequences[0].question, 2);
    EXPECT_EQ(sequences[1].question, 3);
    EXPECT_EQ(sequences[1].reviews.size(), 2u);
}

TEST_F(ReviewStoreTest, AFileThatIsNoDatabaseIsReportedDamaged) {
    // The first content lacks the SQLite header. The second has the full 16 bytes of it, with the
    // zero byte added separately because a literal would end there, and nonsense after it, so the
    // damage shows only past the header.
    for (const std::string& bytes :
         {std::string("not a database at all, just text\n"),
          std::string("SQLite format 3") + std::string(1, '\0') + std::string(4000, '\x7f')}) {
        writeBytes(file, bytes);
        ReviewStore store(file);
        try {
            // The constructor does not touch the file, so the trouble comes up at the first use,
            // here a write.
            store.record(reviewOf(1, 1, fsrs::Rating::good, "Biology"));
            ADD_FAILURE() << "no error";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.trouble, StoreTrouble::damaged) << error.what();
        }
        EXPECT_EQ(readBytes(file), bytes);  // left as it was
    }
}

// A damaged database set aside is named by the second it was found in; a second one found in
// the same second gets "-2", a third "-3", its journal files going along, and none is lost.
TEST(SetAsideDamaged, ASecondInTheSameSecondGetsANumber) {
    namespace fs = std::filesystem;
    TempFolder folder;
    const fs::path file = folder.path() / reviewsFileName;
    // The 999 milliseconds show that the time is cut to the second and not rounded up: the name
    // still ends in 40.
    const std::int64_t found = 1798000000000 + 999;  // 2026-12-23 04:26:40.999 UTC
    const std::string stamp = "REVIEWS.DB.damaged-20261223-042640";
    for (const std::string& suffix : {std::string(), std::string("-2"), std::string("-3")}) {
        // Written anew each time round because the call moves the file away. The suffix in the
        // contents tells afterwards which file ended up under which name.
        writeBytes(file, "damaged" + suffix);
        writeBytes(fs::path(file.string() + "-wal"), "wal" + suffix);
        const fs::path aside = setAsideDamaged(file, found);
        EXPECT_EQ(aside, folder.path() / (stamp + suffix));
        EXPECT_FALSE(fs::exists(file));
        // The journal takes the whole new name of its database before its own ending, as in the
        // stamp followed by -2-wal, so the two still belong together.
        EXPECT_EQ(readBytes(folder.path() / (stamp + suffix + "-wal")), "wal" + suffix);
    }
    for (const std::string& suffix : {std::string(), std::string("-2"), std::string("-3")})
        EXPECT_EQ(readBytes(folder.path() / (stamp + suffix)), "damaged" + suffix);
    // The next second starts without a number again.
    writeBytes(file, "later");
    // One millisecond more reaches the next full second, so the stamp ends in 41 and, with that
    // name free, no number is added.
    EXPECT_EQ(setAsideDamaged(file, found + 1),
              folder.path() / "REVIEWS.DB.damaged-20261223-042641");
}

}  // namespace
}  // namespace sk::test

namespace sk::test {
namespace {

// A statement that runs past its step budget is stopped and told as such; the same reads go
// through within the budget every history has.
TEST_F(ReviewStoreTest, AStatementPastItsStepBudgetIsStoppedAsTooLong) {
    {
        // One review for each of 300 questions, spread over days 10 to 16. The block closes this
        // store, so the reading starts from a store without a budget set.
        ReviewStore store(file);
        for (int q = 1; q <= 300; ++q)
            store.record(reviewOf(q, 10 + q % 7, fsrs::Rating::good, "Biology"));
    }
    ReviewStore store(file);
    // Opened before the small budget is set, so that the work of opening does not use it up and
    // the reading is the statement that gets stopped.
    store.open();
    store.setStepBudget(3000);
    try {
        store.reviews();
        ADD_FAILURE() << "the reading went through";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.trouble, StoreTrouble::tooLong) << error.what();
    }
    store.close();
    // The same store goes on after being stopped: closed and given back the usual budget, it opens
    // again by itself at the next read and yields all 300 reviews.
    store.setStepBudget(ReviewStore::defaultStepBudget);
    EXPECT_EQ(store.reviews().size(), 300u);
}

}  // namespace
}  // namespace sk::test
