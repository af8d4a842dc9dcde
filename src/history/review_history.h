#pragma once
// The review history as the program uses it while it runs: each judged answer recorded in the
// data directory's REVIEWS.DB, the due-first order of a bank, a changed question's history
// moved to its new text. It never stands in the study's way: when the database cannot be had
// (damaged, held by another process, a full or read-only disk) nothing is recorded, nothing
// is thrown, and a note of what happened is kept for `scholarkeep stats`.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "files/data_directory.h"
#include "history/review_store.h"
#include "store/question_record.h"

namespace sk {

// UTC milliseconds since 1970.
using UtcClock = std::function<std::int64_t()>;
std::int64_t systemUtcMs();
// The local day (days since 1970-01-01 in the local time zone) of a moment.
int localDayOf(std::int64_t utcMs);
// "2026-12-24T08:30:00Z"
std::string utcText(std::int64_t utcMs);

// An answer the program judged.
struct JudgedAnswer {
    std::string subject;       // as the catalogue spells it
    WorkingQuestion question;  // as stored in the bank (not as shuffled on screen)
    std::string mode;          // "learn", "test", "timed" or "match"
    bool right = false;        // right at the first try
    double seconds = 0;
    std::string chosen;  // the bank's letter of the alternative chosen; empty for a typed one
    long run = 0;        // which study run of the program it belongs to (each run a new number)
};

// What is due, for the screens: one query on the kept schedules.
struct DueSummary {
    int today = 0;
    std::map<std::string, SubjectDue> bySubject;  // by subject name as the reviews carry it
};

// The days ahead of one subject: how many fall due tomorrow, and the first day after today on
// which any does.
struct DaysAhead {
    long dueTomorrow = 0;
    std::optional<int> nextDueDay;
};

class ReviewHistory {
public:
    ReviewHistory(const DataDirectory& directory, HistorySettings settings,
                  UtcClock clock = systemUtcMs);
    // Tries once more to write the notes of answers passed over (the other process may have
    // let the database go by now).
    ~ReviewHistory();
    ReviewHistory(const ReviewHistory&) = delete;
    ReviewHistory& operator=(const ReviewHistory&) = delete;

    // Records the answer in the history of the data directory dataPath, rated Good when right
    // and Again when wrong, or as the learner rated it (flash cards).
    void answerJudged(const std::string& dataPath, const JudgedAnswer& answer,
                      std::optional<fsrs::Rating> rating = std::nullopt);
    // A later try of the question last recorded (learn asks again until the answer is right):
    // the bank's letter chosen at try `number`.
    void laterTry(const std::string& dataPath, const std::string& chosen, int number);
    // The history of `before` goes to `after` (the question changed in the editor).
    void questionChanged(const std::string& dataPath, const WorkingQuestion& before,
                         const WorkingQuestion& after);
    // Record numbers 1 .. questions.size() in due-first order (history/scheduler.h), for the
    // bank whose records are `questions`; nothing when the history cannot be read.
    // dueCount, when given, is set to how many lead the order because they are due.
    std::optional<std::vector<long>> dueFirstOrder(const std::string& dataPath,
                                                   const std::string& subject,
                                                   const std::vector<WorkingQuestion>& questions,
                                                   long* dueCount = nullptr);
    // How many are due today by subject; nothing when the history cannot be read. A history
    // not made yet has nothing due.
    std::optional<DueSummary> dueSummary(const std::string& dataPath);
    std::optional<DaysAhead> daysAhead(const std::string& dataPath, const std::string& subject);
    // The local day of now, and now.
    int today() const { return localDayOf(clock_()); }
    std::int64_t now() const { return clock_(); }

    // Puts every answer recorded into REVIEWS.DB itself and lets the database go (the main
    // menu and the way out call it), after one more try to write the notes of answers passed
    // over. The next answer opens it again.
    void putAway() noexcept;

    // What kept answers out of the history in this run, latest last (also noted in the
    // database as soon as it can be written again, and until then in the notes file of the
    // folder, unrecordedNotesFile).
    const std::vector<std::string>& troubles() const { return troubles_; }
    const HistorySettings& settings() const { return settings_; }

private:
    // The store of dataPath's folder, or nothing when the folder cannot be had.
    ReviewStore* storeFor(const std::string& dataPath);
    // Runs a use of the store; on trouble notes it and returns false. A damaged database is
    // set aside and the use tried once more on a fresh one.
    bool attempt(const std::string& dataPath, const char* what,
                 const std::function<void(ReviewStore&)>& use);
    void note(const std::string& what);
    // The notes kept outside the database go in, in one change.
    void writeNotes(ReviewStore& store);

    // The scheduler's settings as the kept schedules note them.
    std::string aimsText() const;
    // The kept schedules made afresh from the reviews when they do not hold now.
    void keepSchedulesCurrent(ReviewStore& store);
    // Runs a read of the kept schedules on a read-only connection (no check of the whole
    // file, nothing written); when they are missing or stale, on the store, which makes
    // them again. False when neither could be had.
    bool readSchedules(const std::string& dataPath, const std::function<void(ReviewStore&)>& use);

    const DataDirectory& directory_;
    HistorySettings settings_;
    UtcClock clock_;
    std::optional<ReviewStore> store_;
    std::vector<std::string> troubles_;
    std::vector<HistoryEvent> unwritten_;  // notes in neither the database nor the notes file
    std::filesystem::path notesFile_;      // the notes file of the store's folder
    bool notesFileMayHold_ = false;        // it may hold notes the database has not
    std::string lastDataPath_;             // where the last answer went
    long runNumber_ = -1;                  // the program's run the run id is for
    std::int64_t runId_ = 0;               // the UTC ms of that run's first answer
    std::int64_t lastReview_ = 0;          // the last review recorded, 0 when it was not
};

// Where the notes of answers the history of `folder` could not take wait while its database
// cannot be written (a read-only or full disk): a file of its own for each data folder under
// the program's data home, `unrecorded/` beside `drives/`, outside the folder that cannot take
// them. Its lines are the notes' times and texts; it goes once the notes are in the database.
std::filesystem::path unrecordedNotesFile(const DataDirectory& directory,
                                          const std::filesystem::path& folder);
std::vector<HistoryEvent> readUnrecordedNotes(const std::filesystem::path& notesFile);

// Sets a damaged database aside under a dated name beside it (its journal files with it) and
// returns the new name.
std::filesystem::path setAsideDamaged(const std::filesystem::path& file, std::int64_t utcMs);

}  // namespace sk
