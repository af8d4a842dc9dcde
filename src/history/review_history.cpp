/*
 * Records judged answers in the REVIEWS.DB of a data folder and tells from it which questions are
 * due. One store is kept at a time, chosen by storeFor(); attempt() runs a piece of work on it and
 * turns store errors into notes, so a failing history does not interrupt the learner. Notes wait
 * in a text file, or in memory, until a later use of the database succeeds and writeNotes() moves
 * them in. answerJudged() must come before laterTry(), which adds to the review recorded last. Due
 * dates are read from kept schedules, which carry a fingerprint of what they were made with and
 * are rebuilt when it no longer matches.
 */
#include "history/review_history.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "console/calendar.h"
#include "files/bounded_text.h"
#include "files/errors.h"
#include "history/question_identity.h"
#include "history/scheduler.h"

namespace sk {

namespace {

std::string troubleText(StoreTrouble trouble) {
    // The switch has no default, so a compiler can warn when a new kind of trouble is left out;
    // other falls through to the general text below.
    switch (trouble) {
        case StoreTrouble::busy:
            return "another process held REVIEWS.DB";
        case StoreTrouble::damaged:
            return "REVIEWS.DB was damaged";
        case StoreTrouble::foreign:
            return "REVIEWS.DB was not a review history of this program";
        case StoreTrouble::notAFile:
            return "REVIEWS.DB is not a regular file (a link, a pipe or a device)";
        case StoreTrouble::tooLong:
            return "a statement on REVIEWS.DB ran too long and was stopped";
        case StoreTrouble::full:
            return "the disk was full";
        case StoreTrouble::readOnly:
            return "REVIEWS.DB or its folder could not be written";
        case StoreTrouble::other:
            break;
    }
    return "REVIEWS.DB could not be used";
}

}  // namespace

std::int64_t systemUtcMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int localDayOf(std::int64_t utcMs) {
    // Division rounds toward zero, so a negative remainder takes one more off to round down: -1500
    // ms gives -1 - 1 = -2 seconds, while -2000 stays -2.
    const std::time_t seconds = static_cast<std::time_t>(utcMs / 1000 - (utcMs % 1000 < 0));
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0. The number stands for the local calendar date,
    // so answers at 23:59 and 00:01 fall on different days though two minutes apart.
    return static_cast<int>(daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
}

// Milliseconds are dropped. The fixed layout, as in 2026-12-24T18:05:09Z, makes the texts sort in
// order of time.
std::string utcText(std::int64_t utcMs) {
    const std::time_t seconds = static_cast<std::time_t>(utcMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Moves the file to a name such as REVIEWS.DB.damaged-20261224-180509 in the same folder and
// returns that name. The caller must have closed the database first.
std::filesystem::path setAsideDamaged(const std::filesystem::path& file, std::int64_t utcMs) {
    const std::time_t seconds = static_cast<std::time_t>(utcMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::filesystem::path aside = file;
    aside += std::string(".damaged-") + stamp;
    std::error_code ec;
    // A second file set aside within the same second gets "-2", the next "-3"; without this the
    // rename would replace the earlier one.
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
        aside = file;
        aside += std::string(".damaged-") + stamp + "-" + std::to_string(n);
    }
    // Only this move has to succeed. If it fails, the exception tells attempt() that no fresh
    // database can be started.
    std::filesystem::rename(file, aside, ec);
    if (ec) throw StoreError(StoreTrouble::readOnly, file.string() + ": cannot be set aside");
    // The journal files belong to the damaged file; a fresh database must not take them up.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::filesystem::path journal = file;
        journal += suffix;
        std::filesystem::path journalAside = aside;
        // The suffix goes after the whole new name, so the journals still pair with the database
        // they were moved with.
        journalAside += suffix;
        if (std::filesystem::exists(journal, ec))
            std::filesystem::rename(journal, journalAside, ec);
    }
    return aside;
}

// Gives each data folder its own notes file under the program's data home rather than in the
// folder itself, which may be the very place that cannot be written.
std::filesystem::path unrecordedNotesFile(const DataDirectory& directory,
                                          const std::filesystem::path& folder) {
    std::error_code ec;
    // Different spellings of one folder, such as through a link or "..", lead to the same name;
    // the path as given serves when it cannot be resolved.
    std::filesystem::path where = std::filesystem::weakly_canonical(folder, ec);
    if (ec) where = folder;
    // FNV-1a of the folder's path names its file.
    std::uint64_t hash = 14695981039346656037ull;
    // The bytes are taken as unsigned, so those above 127 are not sign-extended into the upper
    // bits of the hash.
    for (unsigned char ch : where.string()) hash = (hash ^ ch) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.txt", static_cast<unsigned long long>(hash));
    return directory.dataHome().parent_path() / "unrecorded" / name;
}

std::vector<HistoryEvent> readUnrecordedNotes(const std::filesystem::path& notesFile) {
    // The notes of a session on a full disk are a few lines; a file in their place that is
    // no regular file, or its end past the bound, is not read.
    constexpr std::size_t largestNotes = 256 * 1024;
    std::vector<HistoryEvent> notes;
    std::istringstream in(readBoundedText(notesFile, largestNotes));
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        // Split at the first tab, so further tabs stay in the text; a line without one is skipped.
        if (tab != std::string::npos) notes.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return notes;
}

namespace {

// Appends a note to the notes file (made with its folder when missing); false when it cannot.
bool appendNote(const std::filesystem::path& notesFile, const HistoryEvent& event) {
    std::error_code ec;
    // A failure here is not looked at, because the open below then fails too and reports it.
    std::filesystem::create_directories(notesFile.parent_path(), ec);
    const int fd =
        ::open(notesFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // The layout readUnrecordedNotes() expects: time, tab, text, one note a line.
    const std::string line = event.at + "\t" + event.what + "\n";
    // A short write counts as a failure, so note() then keeps the whole event in memory.
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // close() stands first so that it runs even after a failed write; it can also report an error
    // of its own.
    return ::close(fd) == 0 && written;
}

}  // namespace

ReviewHistory::ReviewHistory(const DataDirectory& directory, HistorySettings settings,
                             UtcClock clock)
    : directory_(directory), settings_(settings), clock_(std::move(clock)) {}

ReviewHistory::~ReviewHistory() {
    putAway();
}

void ReviewHistory::putAway() noexcept {
    if (!store_) return;
    // One more try for the notes kept outside the database; still no room for them, they wait
    // in the notes file.
    if (!unwritten_.empty() || notesFileMayHold_) {
        try {
            // A failed attempt closes the store, so it is opened again before the notes are
            // written.
            store_->open();
            writeNotes(*store_);
        } catch (const std::exception&) {
            // Nothing of the history may end the program.
        }
    }
    // Reached whether or not the notes went in.
    store_->checkpointAndClose();
}

// Returns the store for the folder, or null when the path does not resolve. The pointer holds only
// until a call for another folder replaces the store.
ReviewStore* ReviewHistory::storeFor(const std::string& dataPath) {
    std::filesystem::path folder;
    try {
        folder = directory_.resolveFolder(dataPath);
    } catch (const DeviceError&) {
        return nullptr;
    }
    const std::filesystem::path file = folder / reviewsFileName;
    if (!store_ || store_->file() != file) {
        // The former store is checkpointed and closed before emplace destroys it.
        if (store_) store_->checkpointAndClose();
        store_.emplace(file);
        notesFile_ = unrecordedNotesFile(directory_, folder);
        // An earlier run may have left notes there.
        notesFileMayHold_ = true;
    }
    return &*store_;
}

void ReviewHistory::note(const std::string& what) {
    troubles_.push_back(what);
    const HistoryEvent event{utcText(clock_()), what};
    // The file comes first because it outlives the program; memory serves when no folder has been
    // chosen yet or the file cannot be written.
    if (!notesFile_.empty() && appendNote(notesFile_, event)) {
        notesFileMayHold_ = true;
    } else {
        unwritten_.push_back(event);
    }
}

void ReviewHistory::writeNotes(ReviewStore& store) {
    std::vector<HistoryEvent> notes;
    std::error_code ec;
    const bool fromFile = notesFileMayHold_ && std::filesystem::exists(notesFile_, ec);
    if (fromFile) notes = readUnrecordedNotes(notesFile_);
    notes.insert(notes.end(), unwritten_.begin(), unwritten_.end());
    // The notes are dropped from memory and disk only after this call returns. If it throws, both
    // keep them for the next try.
    if (!notes.empty()) store.noteEvents(notes);
    unwritten_.clear();
    if (fromFile) std::filesystem::remove(notesFile_, ec);
    notesFileMayHold_ = false;
}

// Runs use on the folder's store and returns whether it succeeded. After a damaged or foreign file
// has been set aside, use is run a second time on a fresh database, so it must bear being
// repeated.
bool ReviewHistory::attempt(const std::string& dataPath, const char* what,
                            const std::function<void(ReviewStore&)>& use) {
    ReviewStore* store = storeFor(dataPath);
    if (!store) return false;
    for (int round = 0; round < 2; ++round) {
        try {
            use(*store);
            // The notes kept while the database could not be written go in now.
            if (!unwritten_.empty() || notesFileMayHold_) writeNotes(*store);
            return true;
        } catch (const StoreError& error) {
            // Closed first, so that the file is not open while it is being renamed.
            store->close();
            const bool setAside =
                error.trouble == StoreTrouble::damaged || error.trouble == StoreTrouble::foreign;
            // Only a damaged or foreign file is moved away, and only once a call; a busy database
            // or a full disk leaves it where it is.
            if (setAside && round == 0) {
                try {
                    const auto aside = setAsideDamaged(store->file(), clock_());
                    note(std::string(error.trouble == StoreTrouble::damaged
                                         ? "REVIEWS.DB was damaged"
                                         : "REVIEWS.DB was not a review history of this program") +
                         "; it was set aside as " + aside.filename().string() +
                         " and a fresh one started");
                    // The next round works on the same path, now without a file, and the note just
                    // made goes into the fresh database.
                    continue;
                } catch (const StoreError&) {
                }
            }
            // Names the first error also when setting the file aside failed, as the inner catch
            // falls through to here.
            note(std::string(what) + " was not recorded: " + troubleText(error.trouble));
            return false;
        }
    }
    return false;
}

// Records one answer and, where the kept schedules are current, brings this question's row up to
// it, so that the next look at what is due needs no full rebuild.
void ReviewHistory::answerJudged(const std::string& dataPath, const JudgedAnswer& answer,
                                 std::optional<fsrs::Rating> rating) {
    Review review;
    review.question = questionIdentity(answer.question);
    review.subject = answer.subject;
    review.mode = answer.mode;
    review.utcMs = clock_();
    review.localDay = localDayOf(review.utcMs);
    // A rating given by the learner wins; otherwise a right answer counts as good and a wrong one
    // as again.
    review.rating = rating ? *rating : answer.right ? fsrs::Rating::good : fsrs::Rating::again;
    review.seconds = answer.seconds;
    review.chosen = answer.chosen;
    // The first answer of a run lends its time as the run's id: if run 3 starts at 1700000000000,
    // each further answer of run 3 is stored with that number.
    if (answer.run != runNumber_) {
        runNumber_ = answer.run;
        runId_ = review.utcMs;
    }
    review.run = runId_;
    // Cleared before the attempt, so that after a failure laterTry() does not add its try to an
    // older answer.
    lastReview_ = 0;
    lastDataPath_ = dataPath;
    attempt(dataPath, ("an answer at " + utcText(review.utcMs)).c_str(), [&](ReviewStore& store) {
        const std::string aims = aimsText();
        // Kept schedules that held before this review are brought up to it; stale
        // ones are left for the next read to make again.
        const bool held = store.scheduleMadeWith() == store.scheduleFingerprint(aims);
        lastReview_ = store.record(review);
        if (!held) return;
        const auto sequences = store.sequencesWithSubjects(review.question);
        if (sequences.empty()) return;
        // Worked out anew from the question's whole sequence rather than from the row kept before.
        const QuestionSchedule s = scheduleOf(store.weightsInForce(review.subject),
                                              sequences.front().sequence.reviews, settings_);
        store.putSchedule(
            {review.question, review.subject, s.dueDay, s.lastDay, static_cast<int>(review.rating)},
            store.scheduleFingerprint(aims));
    });
}

void ReviewHistory::laterTry(const std::string& dataPath, const std::string& chosen, int number) {
    // Zero means that the last answer was not recorded, so there is no review to add the try to.
    if (lastReview_ == 0) return;
    attempt(dataPath, "a later try",
            [&](ReviewStore& store) { store.recordTry(lastReview_, number, chosen); });
}

void ReviewHistory::questionChanged(const std::string& dataPath, const WorkingQuestion& before,
                                    const WorkingQuestion& after) {
    const QuestionId from = questionIdentity(before), to = questionIdentity(after);
    // A change that leaves the identity alone, such as other blanks at a line end, has no history
    // to move.
    if (from == to) return;
    attempt(dataPath, "the history of a changed question", [&](ReviewStore& store) {
        store.moveHistory(from, to);
        // The kept schedules still name the old identity, so they are dropped and made again when
        // next read.
        store.forgetSchedule();
    });
}

// Returns the order for one subject's questions, or nothing when the history cannot be read. The
// schedules are computed here with that subject's weights, not taken from the kept ones.
std::optional<std::vector<long>> ReviewHistory::dueFirstOrder(
    const std::string& dataPath, const std::string& subject,
    const std::vector<WorkingQuestion>& questions, long* dueCount) {
    std::vector<ReviewSequence> sequences;
    fsrs::Weights weights = fsrs::defaultWeights;
    const bool read = attempt(dataPath, "the due-first order", [&](ReviewStore& store) {
        sequences = store.reviewSequences();
        weights = store.weightsInForce(subject);
    });
    if (!read) return std::nullopt;
    std::vector<QuestionSchedule> schedules;
    std::vector<QuestionId> ids;
    schedules.reserve(sequences.size());
    for (const ReviewSequence& s : sequences) {
        schedules.push_back(scheduleOf(weights, s.reviews, settings_));
        ids.push_back(s.question);
    }
    // sequences come sorted by question
    std::vector<const QuestionSchedule*> byRecord;
    // Holds pointers into schedules, which is complete by now; adding to it later could move its
    // entries and leave them dangling.
    byRecord.reserve(questions.size());
    for (const WorkingQuestion& q : questions) {
        // ids[i] belongs to schedules[i], so the place found in one serves for the other. A
        // question without any review gets a null pointer.
        const auto it = std::lower_bound(ids.begin(), ids.end(), questionIdentity(q));
        byRecord.push_back(it != ids.end() && *it == questionIdentity(q)
                               ? &schedules[static_cast<std::size_t>(it - ids.begin())]
                               : nullptr);
    }
    const int today = localDayOf(clock_());
    // Overdue questions count as well as those due today; a question without a schedule or a
    // memory state does not.
    if (dueCount)
        *dueCount = std::count_if(byRecord.begin(), byRecord.end(), [today](const auto* s) {
            return s && s->memory && s->dueDay <= today;
        });
    // Qualified because the member function of the same name hides the free one.
    return sk::dueFirstOrder(weights, byRecord, today);
}

std::string ReviewHistory::aimsText() const {
    char text[64];
    // Seventeen digits tell any two doubles apart, so the slightest change of the retention
    // changes the fingerprint; 0.9 is written as 0.90000000000000002.
    std::snprintf(text, sizeof text, "%.17g %d", settings_.desiredRetention,
                  settings_.maximumInterval);
    return text;
}

void ReviewHistory::keepSchedulesCurrent(ReviewStore& store) {
    const std::string madeWith = store.scheduleFingerprint(aimsText());
    // A matching fingerprint means the rows still hold, and the costly pass over the whole history
    // is skipped.
    if (store.scheduleMadeWith() == madeWith) return;
    std::map<std::string, fsrs::Weights> weightsOf;
    std::vector<ScheduleRow> rows;
    for (const SubjectSequence& s : store.sequencesWithSubjects()) {
        // The weights are looked up once for each subject and reused for its other questions.
        auto w = weightsOf.find(s.subject);
        if (w == weightsOf.end())
            w = weightsOf.emplace(s.subject, store.weightsInForce(s.subject)).first;
        const QuestionSchedule schedule = scheduleOf(w->second, s.sequence.reviews, settings_);
        rows.push_back({s.sequence.question, s.subject, schedule.dueDay, schedule.lastDay,
                        static_cast<int>(s.sequence.reviews.back().rating)});
    }
    // The rows go in together with the fingerprint they were made with, which the next comparison
    // relies on.
    store.replaceSchedule(rows, madeWith);
}

// Runs use on a store whose schedules are current: an empty one in memory, a short-lived reader,
// or the kept store after a rebuild. Returns false when the folder does not resolve or the work
// fails.
bool ReviewHistory::readSchedules(const std::string& dataPath,
                                  const std::function<void(ReviewStore&)>& use) {
    std::filesystem::path file;
    try {
        file = directory_.resolveFolder(dataPath) / reviewsFileName;
    } catch (const DeviceError&) {
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0) {
        // Nothing recorded yet: nothing is due, and no file is made for saying so.
        ReviewStore none(":memory:");
        // An empty database in memory lets use run its ordinary queries and find no rows.
        none.open();
        use(none);
        return true;
    }
    if (!store_ || !store_->isOpen() || store_->file() != file) {
        try {
            ReviewStore reader(file);
            reader.open(true);
            // One pass over the schedules' index: the program at its menu stays small.
            reader.limitCache(128);
            // The reader serves only while the fingerprint matches; stale schedules have to be
            // rewritten, which is left to the kept store below.
            if (reader.scheduleMadeWith() == reader.scheduleFingerprint(aimsText())) {
                use(reader);
                return true;
            }
        } catch (const StoreError&) {
            // an older schema, or busy: the store below makes what is missing
        }
    }
    // The schedules are renewed before use sees them, within the same attempt.
    return attempt(dataPath, "a fresh copy of the schedules", [&](ReviewStore& store) {
        keepSchedulesCurrent(store);
        use(store);
    });
}

std::optional<DueSummary> ReviewHistory::dueSummary(const std::string& dataPath) {
    DueSummary summary;
    summary.today = today();
    if (!readSchedules(dataPath, [&](ReviewStore& store) {
            summary.bySubject = store.dueBySubject(summary.today);
        }))
        return std::nullopt;
    return summary;
}

// Looks past today only. With today 100 and questions due on 98, 101, 101 and 105, two are due
// tomorrow and the next due day is 101; with nothing ahead, the next due day stays empty.
std::optional<DaysAhead> ReviewHistory::daysAhead(const std::string& dataPath,
                                                  const std::string& subject) {
    DaysAhead ahead;
    const int day = today();
    if (!readSchedules(dataPath, [&](ReviewStore& store) {
            for (const ScheduleRow& row : store.scheduleOfSubject(subject)) {
                if (row.dueDay == day + 1) ahead.dueTomorrow += 1;
                if (row.dueDay > day && (!ahead.nextDueDay || row.dueDay < *ahead.nextDueDay))
                    ahead.nextDueDay = row.dueDay;
            }
        }))
        return std::nullopt;
    return ahead;
}

}  // namespace sk
