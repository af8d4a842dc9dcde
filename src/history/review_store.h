#pragma once
// The review history on the disk: one SQLite database (REVIEWS.DB) in the data directory. One
// connection, opened when first needed; statements with bound parameters only; every change in
// a transaction; the schema's version in user_version, brought up to date by numbered
// migrations when the database is opened.
//
// The file is treated as coming from outside, since anything can be put in its place:
//  1. REVIEWS.DB (and its -wal, -shm and -journal) is a regular file or absent; a link, a pipe
//     or a device is never opened (notAFile).
//  2. Before any statement runs on it, its schema is exactly the one the numbered migrations
//     make for the version it claims: no other table, index, view or trigger, no column more
//     or less (foreign otherwise). SQLite's defensive mode is on, the schema is not trusted,
//     and triggers and views are off, since the program has none.
//  3. No one statement runs for more than stepBudget virtual-machine steps; one that would is
//     stopped (tooLong).
//  4. A new database gets its whole schema in one transaction.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "history/fsrs_model.h"

struct sqlite3;

namespace sk {

inline constexpr const char* reviewsFileName = "REVIEWS.DB";

// Why the database could not be used.
enum class StoreTrouble {
    busy,      // another process holds it past the busy timeout
    damaged,   // not a database, or a damaged one
    foreign,   // a database, but not with the schema this program makes
    notAFile,  // a link, a pipe, a device or a folder in its place
    tooLong,   // a statement ran past its step budget and was stopped
    full,      // the disk is full
    readOnly,  // the disk or the file may not be written
    other,
};

struct StoreError : std::runtime_error {
    StoreError(StoreTrouble trouble_, const std::string& what)
        : std::runtime_error(what), trouble(trouble_) {}
    StoreTrouble trouble;
};

// A question's identity: from its content, so that it keeps its history wherever the question
// moves (history/question_identity.h).
using QuestionId = std::int64_t;

// One judged answer.
struct Review {
    QuestionId question = 0;
    std::string subject;     // the subject's name as the catalogue spells it (code page)
    std::string mode;        // "learn", "test", "timed" or "match"
    std::int64_t utcMs = 0;  // when it was judged
    int localDay = 0;        // days since 1970-01-01 in local time
    fsrs::Rating rating = fsrs::Rating::good;
    double seconds = 0;  // from the question shown to the answer judged
    // The letter chosen at the first try as the bank has it (not as shuffled on screen); empty
    // for a typed answer and for the reviews recorded before letters were.
    std::string chosen;
    std::int64_t run = 0;  // the study run it belongs to; 0 for those recorded before runs were
    std::vector<std::string> laterTries;  // learn's later letters, the wrong ones before the right
};

// What the scheduler needs of one review.
struct ReviewPoint {
    int localDay = 0;
    fsrs::Rating rating = fsrs::Rating::good;
};

// The reviews of one question in time order.
struct ReviewSequence {
    QuestionId question = 0;
    std::vector<ReviewPoint> reviews;
};

// A question's schedule as the screens count it: the subject of its last review, the local day
// it falls due, the day and rating of its last review.
struct ScheduleRow {
    QuestionId question = 0;
    std::string subject;
    int dueDay = 0;
    int lastDay = 0;
    int lastRating = 0;
};

// The questions of a subject (by the name its reviews carry) that have a schedule, and how
// many of them are due.
struct SubjectDue {
    long due = 0;
    long reviewed = 0;
};

// The reviews of one question with the subject its last review was given under.
struct SubjectSequence {
    ReviewSequence sequence;
    std::string subject;
};

// A note of something that kept an answer out of the history, or set a damaged file aside.
struct HistoryEvent {
    std::string at;  // UTC, ISO 8601
    std::string what;
};

class ReviewStore {
public:
    static constexpr int schemaVersion = 3;
    static constexpr int busyTimeoutMs = 200;
    // Far more than the largest history needs for any one statement (the stats of 100,000
    // reviews take a few million), far less than an endless query gets through.
    static constexpr long defaultStepBudget = 500'000'000;

    // Nothing is opened until the first call that needs the database.
    explicit ReviewStore(std::filesystem::path file);
    ~ReviewStore();
    ReviewStore(const ReviewStore&) = delete;
    ReviewStore& operator=(const ReviewStore&) = delete;

    const std::filesystem::path& file() const { return file_; }
    // Opens (making the database if it is missing, and migrating it); throws StoreError.
    // readOnly opens an existing database for reading only and makes nothing; where the file
    // can be written it is opened for writing all the same (but changes nothing), so that the
    // last connection to close puts the log into the file and leaves no -wal or -shm.
    void open(bool readOnly = false);
    bool isOpen() const { return db_ != nullptr; }
    void close() noexcept;
    // Puts every answer of the log into REVIEWS.DB itself and closes: the way out of the
    // program, so that the file alone holds the history.
    void checkpointAndClose() noexcept;
    // The steps any one statement may take (tests lower it).
    void setStepBudget(long steps) { stepBudget_ = steps; }

    // Each of these opens the database when it is not open yet and throws StoreError.
    // record returns the new review's number, for the later tries of learn.
    std::int64_t record(const Review& review);
    // Learn's try `number` (2 on) of a question already recorded as review `review`.
    void recordTry(std::int64_t review, int number, const std::string& chosen);
    // The later reviews of one question count for another (a question changed in the editor).
    void moveHistory(QuestionId from, QuestionId to);
    void noteEvent(const HistoryEvent& event);
    // Several notes in one change.
    void noteEvents(const std::vector<HistoryEvent>& events);
    std::vector<HistoryEvent> events();

    // Every review in time order, with its letters.
    std::vector<Review> reviews();
    // The reviews of each question that has any, in time order; only those given the subject's
    // name when one is given.
    std::vector<ReviewSequence> reviewSequences(const std::optional<std::string>& subject = {});

    // The weights the scheduler uses: the last set fitted for the subject, else the last one
    // fitted for all subjects, else the defaults. A stored set that is not 21 finite numbers
    // within the model's bounds is never used: it is passed over, and a note saying so and
    // what is used in its place is added to `notes` when given.
    fsrs::Weights weightsInForce(const std::optional<std::string>& subject = {},
                                 std::vector<std::string>* notes = nullptr);
    // Weights fitted on `fittedAt` (a date text); the subject they were fitted for, if only one.
    void storeFittedWeights(const fsrs::Weights& weights, const std::string& fittedAt,
                            const std::optional<std::string>& subject = {});
    // Back to the default weights: every fitted set is removed.
    void resetWeights();

    // Holds at most about `kibibytes` of the file's pages in memory (a reader that passes
    // over an index once needs few).
    void limitCache(int kibibytes);

    // The kept schedules (history/review_history.h keeps them in step with the reviews).
    // What a schedule made now would be made with: the last review, the last weights fitted,
    // and `aims` (the scheduler's settings as text).
    std::string scheduleFingerprint(const std::string& aims);
    // What the kept schedules were made with; nothing when they must be made afresh.
    std::optional<std::string> scheduleMadeWith();
    void replaceSchedule(const std::vector<ScheduleRow>& rows, const std::string& madeWith);
    void putSchedule(const ScheduleRow& row, const std::string& madeWith);
    // The kept schedules no longer hold (the reviews of a question moved to another).
    void forgetSchedule();
    // By subject name: the questions with a schedule and those due on `today` or before.
    std::map<std::string, SubjectDue> dueBySubject(int today);
    // The kept schedules of the questions last reviewed under the subject's name.
    std::vector<ScheduleRow> scheduleOfSubject(const std::string& subject);
    // The reviews of every question (or of one), with the subject of each one's last review.
    std::vector<SubjectSequence> sequencesWithSubjects(
        const std::optional<QuestionId>& question = {});

private:
    void need();
    void checkSchema(int version);
    void migrate(int found);
    static int onProgress(void* store);
    static int onStatement(unsigned type, void* store, void*, void*);
    [[noreturn]] void fail(int code, const char* doing) const;

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    bool readOnly_ = false;
    long stepBudget_ = defaultStepBudget;
    long stepsTaken_ = 0;  // by the statement running, in progress-handler calls
};

}  // namespace sk
