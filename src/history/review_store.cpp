#include "history/review_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

namespace sk {

namespace {

// The migrations from each version to the next; entry n takes version n to n + 1.
const char* const migrations[] = {
    // 0 -> 1: the reviews, the fitted weights and the notes of trouble.
    "CREATE TABLE reviews("
    " id INTEGER PRIMARY KEY,"
    " question INTEGER NOT NULL,"
    " subject TEXT NOT NULL,"
    " mode TEXT NOT NULL,"
    " reviewed_at INTEGER NOT NULL,"  // UTC milliseconds since 1970
    " local_day INTEGER NOT NULL,"    // days since 1970-01-01 in local time
    " rating INTEGER NOT NULL,"
    " seconds REAL NOT NULL);"
    // What the scheduler reads of each question, in its order, from the index alone.
    "CREATE INDEX reviews_by_question ON reviews(question, reviewed_at, id, local_day, rating);"
    "CREATE TABLE weights("
    " id INTEGER PRIMARY KEY,"
    " fitted_at TEXT NOT NULL,"
    " subject TEXT NULL,"
    " w TEXT NOT NULL);"
    "CREATE TABLE events("
    " id INTEGER PRIMARY KEY,"
    " at TEXT NOT NULL,"
    " what TEXT NOT NULL);",
    // 1 -> 2: the letter chosen and the run of each review, and learn's later tries. The
    // reviews already there keep no letter and no run.
    "ALTER TABLE reviews ADD COLUMN chosen TEXT NULL;"
    "ALTER TABLE reviews ADD COLUMN run INTEGER NULL;"
    "CREATE TABLE tries("
    " review INTEGER NOT NULL REFERENCES reviews(id),"
    " number INTEGER NOT NULL,"
    " chosen TEXT NOT NULL,"
    " PRIMARY KEY(review, number));",
    // 2 -> 3: each question's schedule as the scheduler last made it, so that the screens
    // count what is due with one query instead of replaying every review. Only a copy: it is
    // made again from the reviews whenever what it was made with (the last review, the
    // weights, the aims) is not what holds now.
    "CREATE TABLE schedule("
    " question INTEGER PRIMARY KEY,"
    " subject TEXT NOT NULL,"
    " due_day INTEGER NOT NULL,"
    " last_day INTEGER NOT NULL,"
    " last_rating INTEGER NOT NULL);"
    "CREATE INDEX schedule_by_subject ON schedule(subject, due_day);"
    "CREATE INDEX schedule_by_day ON schedule(due_day);"
    "CREATE TABLE schedule_made(id INTEGER PRIMARY KEY CHECK(id = 1), made_with TEXT NOT NULL);",
};
constexpr int migrationCount = static_cast<int>(sizeof migrations / sizeof migrations[0]);
static_assert(migrationCount == ReviewStore::schemaVersion);

StoreTrouble troubleOf(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StoreTrouble::busy;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return StoreTrouble::damaged;
        case SQLITE_FULL:
            return StoreTrouble::full;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
        case SQLITE_AUTH:
            return StoreTrouble::readOnly;
        default:
            return StoreTrouble::other;
    }
}

// One prepared statement, finalised when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql, const std::function<void(int, const char*)>& fail)
        : fail_(fail) {
        const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
        if (rc != SQLITE_OK) fail_(rc, "preparing a statement");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int n, std::int64_t value) {
        check(sqlite3_bind_int64(stmt_, n, value));
        return *this;
    }
    Statement& bind(int n, double value) {
        check(sqlite3_bind_double(stmt_, n, value));
        return *this;
    }
    Statement& bind(int n, const std::string& text) {
        check(sqlite3_bind_text(stmt_, n, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindNull(int n) {
        check(sqlite3_bind_null(stmt_, n));
        return *this;
    }
    // True while there is a row.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail_(rc, "reading or writing");
        return false;
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    double real(int column) const { return sqlite3_column_double(stmt_, column); }
    std::string text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail_(rc, "binding a value");
    }
    sqlite3_stmt* stmt_ = nullptr;
    std::function<void(int, const char*)> fail_;
};

std::string weightsText(const fsrs::Weights& weights) {
    std::string text;
    char number[32];
    for (double w : weights) {
        std::snprintf(number, sizeof number, "%.17g", w);
        if (!text.empty()) text += ' ';
        text += number;
    }
    return text;
}

std::optional<fsrs::Weights> weightsFrom(const std::string& text) {
    std::istringstream in(text);
    fsrs::Weights weights{};
    for (double& w : weights)
        if (!(in >> w)) return std::nullopt;
    std::string rest;
    if (in >> rest) return std::nullopt;
    return weights;
}

}  // namespace

ReviewStore::ReviewStore(std::filesystem::path file) : file_(std::move(file)) {}

ReviewStore::~ReviewStore() {
    close();
}

void ReviewStore::close() noexcept {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void ReviewStore::fail(int code, const char* doing) const {
    std::string what = file_.string() + ": " + doing + ": ";
    what += db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    throw StoreError(troubleOf(code), what);
}

void ReviewStore::open(bool readOnly) {
    if (db_) return;
    readOnly_ = readOnly;
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
        SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const int code = db_ ? sqlite3_extended_errcode(db_) : rc;
        close();
        fail(code, "opening");
    }
    try {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, busyTimeoutMs);
        const auto run = [this](const char* sql) {
            const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
            if (code != SQLITE_OK) fail(code, sql);
        };
        // A file that is no database shows here, at the first read of its header.
        if (!readOnly) {
            // WAL: a reader (the stats command) never blocks the recording program, and an
            // answer is in the file once its transaction ends, so a kill loses nothing
            // recorded. NORMAL syncs the log at its checkpoints rather than at every answer: a
            // power cut may cost the last answers, never the database, and an answer costs
            // microseconds instead of a disk sync.
            run("PRAGMA journal_mode=WAL");
            run("PRAGMA synchronous=NORMAL");
        }
        // A damaged page shows at once instead of part way through a report; the stats
        // (read only) leave that to the reads.
        if (!readOnly) {
            Statement check(db_, "PRAGMA quick_check(1)",
                            [this](int code, const char* doing) { fail(code, doing); });
            if (!check.step() || check.text(0) != "ok")
                throw StoreError(StoreTrouble::damaged, file_.string() + ": damaged");
        }
        migrate();
    } catch (...) {
        close();
        throw;
    }
}

void ReviewStore::migrate() {
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    Statement version(db_, "PRAGMA user_version", failHere);
    const int found = version.step() ? static_cast<int>(version.integer(0)) : 0;
    if (found > schemaVersion)
        throw StoreError(StoreTrouble::other, file_.string() +
                                                  ": written by a newer Scholarkeep PLUS (schema " +
                                                  std::to_string(found) + ")");
    if (found == schemaVersion || readOnly_) return;
    // Each migration and its new version number in one transaction.
    const auto run = [this](const std::string& sql) {
        const int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) fail(code, "migrating");
    };
    for (int v = found; v < schemaVersion; ++v) {
        run("BEGIN IMMEDIATE");
        try {
            run(migrations[v]);
            run("PRAGMA user_version=" + std::to_string(v + 1));
            run("COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

void ReviewStore::need() {
    if (!db_) open();
}

namespace {

// BEGIN IMMEDIATE .. COMMIT around a change; ROLLBACK when it throws.
template <class Change>
void inTransaction(sqlite3* db, const std::function<void(int, const char*)>& fail,
                   Change&& change) {
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(rc, "starting a change");
    try {
        change();
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) fail(rc, "ending a change");
    } catch (...) {
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace

std::int64_t ReviewStore::record(const Review& review) {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    std::int64_t id = 0;
    inTransaction(db_, failHere, [&] {
        Statement insert(db_,
                         "INSERT INTO reviews(question, subject, mode, reviewed_at, local_day, "
                         "rating, seconds, chosen, run) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         failHere);
        insert.bind(1, review.question)
            .bind(2, review.subject)
            .bind(3, review.mode)
            .bind(4, review.utcMs)
            .bind(5, static_cast<std::int64_t>(review.localDay))
            .bind(6, static_cast<std::int64_t>(review.rating))
            .bind(7, review.seconds);
        if (review.chosen.empty())
            insert.bindNull(8);
        else
            insert.bind(8, review.chosen);
        if (review.run == 0)
            insert.bindNull(9);
        else
            insert.bind(9, review.run);
        insert.step();
        id = sqlite3_last_insert_rowid(db_);
        for (std::size_t k = 0; k < review.laterTries.size(); ++k) {
            Statement tryInsert(db_, "INSERT INTO tries(review, number, chosen) VALUES(?, ?, ?)",
                                failHere);
            tryInsert.bind(1, id)
                .bind(2, static_cast<std::int64_t>(k) + 2)
                .bind(3, review.laterTries[k]);
            tryInsert.step();
        }
    });
    return id;
}

void ReviewStore::recordTry(std::int64_t review, int number, const std::string& chosen) {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    inTransaction(db_, failHere, [&] {
        Statement insert(db_, "INSERT INTO tries(review, number, chosen) VALUES(?, ?, ?)",
                         failHere);
        insert.bind(1, review).bind(2, static_cast<std::int64_t>(number)).bind(3, chosen);
        insert.step();
    });
}

void ReviewStore::moveHistory(QuestionId from, QuestionId to) {
    if (from == to) return;
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    inTransaction(db_, failHere, [&] {
        Statement update(db_, "UPDATE reviews SET question = ? WHERE question = ?", failHere);
        update.bind(1, to).bind(2, from);
        update.step();
    });
}

void ReviewStore::noteEvent(const HistoryEvent& event) {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    inTransaction(db_, failHere, [&] {
        Statement insert(db_, "INSERT INTO events(at, what) VALUES(?, ?)", failHere);
        insert.bind(1, event.at).bind(2, event.what);
        insert.step();
    });
}

std::vector<HistoryEvent> ReviewStore::events() {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    Statement select(db_, "SELECT at, what FROM events ORDER BY id", failHere);
    std::vector<HistoryEvent> found;
    while (select.step()) found.push_back({select.text(0), select.text(1)});
    return found;
}

std::vector<Review> ReviewStore::reviews() {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    Statement select(db_,
                     "SELECT question, subject, mode, reviewed_at, local_day, rating, seconds, "
                     "chosen, run, id FROM reviews ORDER BY reviewed_at, id",
                     failHere);
    Statement tries(db_, "SELECT review, chosen FROM tries ORDER BY review, number", failHere);
    std::vector<std::pair<std::int64_t, std::string>> later;
    while (tries.step()) later.emplace_back(tries.integer(0), tries.text(1));
    std::vector<Review> found;
    while (select.step()) {
        Review r;
        r.question = select.integer(0);
        r.subject = select.text(1);
        r.mode = select.text(2);
        r.utcMs = select.integer(3);
        r.localDay = static_cast<int>(select.integer(4));
        r.rating = static_cast<fsrs::Rating>(select.integer(5));
        r.seconds = select.real(6);
        r.chosen = select.text(7);
        r.run = select.integer(8);
        const std::int64_t id = select.integer(9);
        auto it = std::lower_bound(later.begin(), later.end(), std::make_pair(id, std::string()));
        for (; it != later.end() && it->first == id; ++it) r.laterTries.push_back(it->second);
        found.push_back(std::move(r));
    }
    return found;
}

std::vector<ReviewSequence> ReviewStore::reviewSequences(
    const std::optional<std::string>& subject) {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    Statement select(db_,
                     subject ? "SELECT question, local_day, rating FROM reviews WHERE subject = ? "
                               "ORDER BY question, reviewed_at, id"
                             : "SELECT question, local_day, rating FROM reviews "
                               "ORDER BY question, reviewed_at, id",
                     failHere);
    if (subject) select.bind(1, *subject);
    std::vector<ReviewSequence> found;
    while (select.step()) {
        const QuestionId question = select.integer(0);
        if (found.empty() || found.back().question != question) found.push_back({question, {}});
        found.back().reviews.push_back(
            {static_cast<int>(select.integer(1)), static_cast<fsrs::Rating>(select.integer(2))});
    }
    return found;
}

fsrs::Weights ReviewStore::weightsInForce(const std::optional<std::string>& subject) {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    // The subject's own set before one fitted for all subjects, the newest first.
    Statement select(db_,
                     "SELECT w FROM weights WHERE subject IS NULL OR subject = ? "
                     "ORDER BY subject IS NULL, id DESC",
                     failHere);
    if (subject)
        select.bind(1, *subject);
    else
        select.bindNull(1);
    // A set that does not read as 21 numbers is passed over.
    while (select.step())
        if (const auto weights = weightsFrom(select.text(0))) return *weights;
    return fsrs::defaultWeights;
}

void ReviewStore::storeFittedWeights(const fsrs::Weights& weights, const std::string& fittedAt,
                                     const std::optional<std::string>& subject) {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    inTransaction(db_, failHere, [&] {
        Statement insert(db_, "INSERT INTO weights(fitted_at, subject, w) VALUES(?, ?, ?)",
                         failHere);
        insert.bind(1, fittedAt);
        if (subject)
            insert.bind(2, *subject);
        else
            insert.bindNull(2);
        insert.bind(3, weightsText(weights));
        insert.step();
    });
}

void ReviewStore::resetWeights() {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    inTransaction(db_, failHere, [&] {
        Statement remove(db_, "DELETE FROM weights", failHere);
        remove.step();
    });
}

void ReviewStore::limitCache(int kibibytes) {
    need();
    const std::string sql = "PRAGMA cache_size=" + std::to_string(-std::max(1, kibibytes));
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(rc, "limiting the cache");
}

std::string ReviewStore::scheduleFingerprint(const std::string& aims) {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    Statement select(db_,
                     "SELECT (SELECT ifnull(max(id), 0) FROM reviews), "
                     "(SELECT ifnull(max(id), 0) FROM weights)",
                     failHere);
    select.step();
    return std::to_string(select.integer(0)) + " " + std::to_string(select.integer(1)) + " " + aims;
}

std::optional<std::string> ReviewStore::scheduleMadeWith() {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    Statement select(db_, "SELECT made_with FROM schedule_made WHERE id = 1", failHere);
    if (!select.step()) return std::nullopt;
    return select.text(0);
}

namespace {

void putRow(sqlite3* db, const std::function<void(int, const char*)>& fail,
            const ScheduleRow& row) {
    Statement insert(db,
                     "INSERT OR REPLACE INTO schedule(question, subject, due_day, last_day, "
                     "last_rating) VALUES(?, ?, ?, ?, ?)",
                     fail);
    insert.bind(1, row.question)
        .bind(2, row.subject)
        .bind(3, static_cast<std::int64_t>(row.dueDay))
        .bind(4, static_cast<std::int64_t>(row.lastDay))
        .bind(5, static_cast<std::int64_t>(row.lastRating));
    insert.step();
}

void putMadeWith(sqlite3* db, const std::function<void(int, const char*)>& fail,
                 const std::string& madeWith) {
    Statement made(db, "INSERT OR REPLACE INTO schedule_made(id, made_with) VALUES(1, ?)", fail);
    made.bind(1, madeWith);
    made.step();
}

}  // namespace

void ReviewStore::replaceSchedule(const std::vector<ScheduleRow>& rows,
                                  const std::string& madeWith) {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    inTransaction(db_, failHere, [&] {
        Statement remove(db_, "DELETE FROM schedule", failHere);
        remove.step();
        for (const ScheduleRow& row : rows) putRow(db_, failHere, row);
        putMadeWith(db_, failHere, madeWith);
    });
}

void ReviewStore::putSchedule(const ScheduleRow& row, const std::string& madeWith) {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    inTransaction(db_, failHere, [&] {
        putRow(db_, failHere, row);
        putMadeWith(db_, failHere, madeWith);
    });
}

void ReviewStore::forgetSchedule() {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    inTransaction(db_, failHere, [&] {
        Statement remove(db_, "DELETE FROM schedule_made", failHere);
        remove.step();
    });
}

std::map<std::string, SubjectDue> ReviewStore::dueBySubject(int today) {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    Statement select(db_,
                     "SELECT subject, count(*), sum(due_day <= ?) FROM schedule GROUP BY subject",
                     failHere);
    select.bind(1, static_cast<std::int64_t>(today));
    std::map<std::string, SubjectDue> found;
    while (select.step())
        found[select.text(0)] = {static_cast<long>(select.integer(2)),
                                 static_cast<long>(select.integer(1))};
    return found;
}

std::vector<ScheduleRow> ReviewStore::scheduleOfSubject(const std::string& subject) {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    Statement select(db_,
                     "SELECT question, due_day, last_day, last_rating FROM schedule "
                     "WHERE subject = ? ORDER BY question",
                     failHere);
    select.bind(1, subject);
    std::vector<ScheduleRow> found;
    while (select.step())
        found.push_back({select.integer(0), subject, static_cast<int>(select.integer(1)),
                         static_cast<int>(select.integer(2)), static_cast<int>(select.integer(3))});
    return found;
}

std::vector<SubjectSequence> ReviewStore::sequencesWithSubjects(
    const std::optional<QuestionId>& question) {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    Statement select(db_,
                     question ? "SELECT question, local_day, rating, subject FROM reviews "
                                "WHERE question = ? ORDER BY question, reviewed_at, id"
                              : "SELECT question, local_day, rating, subject FROM reviews "
                                "ORDER BY question, reviewed_at, id",
                     failHere);
    if (question) select.bind(1, *question);
    std::vector<SubjectSequence> found;
    while (select.step()) {
        const QuestionId id = select.integer(0);
        if (found.empty() || found.back().sequence.question != id) found.push_back({{id, {}}, {}});
        found.back().sequence.reviews.push_back(
            {static_cast<int>(select.integer(1)), static_cast<fsrs::Rating>(select.integer(2))});
        found.back().subject = select.text(3);
    }
    return found;
}

}  // namespace sk
