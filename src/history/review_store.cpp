/*
 * Keeps reviews, fitted weights, notes of trouble and a copy of the schedules in one SQLite file,
 * and throws a StoreError naming the kind of trouble when a read or change fails. The methods that
 * touch data call need, which opens the file at first use; open checks that the schema is the
 * program's before it changes anything, then brings an older version up to date. Changes run
 * inside inTransaction, so each is kept whole or not at all. The schedule rows hold only while
 * scheduleMadeWith equals scheduleFingerprint; nothing here compares the two, so callers must do
 * it before relying on the rows.
 */
#include "history/review_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

#include "console/program_exit.h"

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
// A new version needs a new entry at the end of the list and schemaVersion raised with it, or the
// build stops here. The text of an entry that has already made databases must stay as it is:
// checkSchema compares their SQL with what these entries make, and a changed column would turn
// existing histories into foreign ones.
constexpr int migrationCount = static_cast<int>(sizeof migrations / sizeof migrations[0]);
static_assert(migrationCount == ReviewStore::schemaVersion);

// The low byte of an extended result code is its primary code, so the finer variants fall in with
// their family: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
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
        case SQLITE_INTERRUPT:
            return StoreTrouble::tooLong;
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
    // The failure function is expected to throw. The destructor does not run for a constructor
    // that throws, but after a failed prepare SQLite leaves stmt_ null, so there is nothing to
    // finalise.
    Statement(sqlite3* db, const char* sql, const std::function<void(int, const char*)>& fail)
        : fail_(fail) {
        const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
        if (rc != SQLITE_OK) fail_(rc, "preparing a statement");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the columns read below count from 0. A plain int would fit
    // this overload and the double one equally well and not compile, hence the casts to
    // std::int64_t at the calls.
    Statement& bind(int n, std::int64_t value) {
        check(sqlite3_bind_int64(stmt_, n, value));
        return *this;
    }
    Statement& bind(int n, double value) {
        check(sqlite3_bind_double(stmt_, n, value));
        return *this;
    }
    Statement& bind(int n, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may be a temporary that
        // is gone before step runs.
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
        // An INSERT, UPDATE or DELETE here gives back no rows, so a single call runs it to its end
        // and returns false. False therefore means finished, not failed; failure goes to fail_.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail_(rc, "reading or writing");
        return false;
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    double real(int column) const { return sqlite3_column_double(stmt_, column); }
    std::string text(int column) const {
        // The text is fetched before its length, because fetching it may convert the value and
        // change the byte count. NULL comes back as an empty string, which is how a review without
        // a chosen letter is read.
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

// Seventeen significant digits bring a double back exactly when weightsFrom reads it: 0.1 is
// written as 0.10000000000000001. The longest such number, with sign and exponent, is 24
// characters and fits the buffer.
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

// The weights a stored text holds, when it holds 21 numbers the model is defined for.
std::optional<fsrs::Weights> weightsFrom(const std::string& text) {
    std::istringstream in(text);
    fsrs::Weights weights{};
    for (double& w : weights)
        if (!(in >> w)) return std::nullopt;
    // Anything left after the last weight means the text is not one whole set, so 22 numbers are
    // refused just as 20 are.
    std::string rest;
    if (in >> rest) return std::nullopt;
    // Numbers that parse may still lie where the model has no meaning; such a set is refused here,
    // and weightsInForce goes on to the next one.
    if (!fsrs::withinBounds(weights)) return std::nullopt;
    return weights;
}

// The progress handler is asked every this many virtual-machine steps.
constexpr int stepsPerProgressCall = 1000;

// Every object of a schema as sqlite_schema lists it: type, name, table and SQL text.
using SchemaRows = std::vector<std::array<std::string, 4>>;

// nullopt when the schema cannot be read.
std::optional<SchemaRows> schemaOf(sqlite3* db, int& rc) {
    // Rows come sorted by type and name, so two schemas can be compared as plain lists whatever
    // order their objects were made in. Indexes SQLite makes by itself, such as the one for the
    // primary key of tries, have no SQL text and are listed with an empty one.
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db,
                            "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_schema "
                            "ORDER BY type, name",
                            -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return std::nullopt;
    SchemaRows rows;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto& row = rows.emplace_back();
        for (int c = 0; c < 4; ++c) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row[static_cast<std::size_t>(c)] = p ? p : "";
        }
        // The SQL text without its layout: the same statement, however it was spaced or
        // cased (the schema has no quoted text whose blanks would count).
        std::string& sql = row[3];
        std::erase_if(sql, [](unsigned char ch) { return std::isspace(ch) != 0; });
        for (char& ch : sql) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    sqlite3_finalize(stmt);
    // The loop also ends on an error, so only SQLITE_DONE means the list is complete; otherwise rc
    // keeps the code for the caller to report.
    if (rc != SQLITE_DONE) return std::nullopt;
    rc = SQLITE_OK;
    return rows;
}

// The schema the migrations make for each version, made once in a database in memory.
const SchemaRows& programSchema(int version) {
    // Running the real migrations, rather than keeping a second description of the tables, gives
    // the same text a migrated file has: ALTER TABLE ADD COLUMN changes the stored CREATE
    // statement, and that altered text has to match. Entry 0 is the empty schema of a new file,
    // entry 1 the one after migrations[0], and so on. The list ends at schemaVersion, so open
    // turns newer files away before asking.
    static const std::vector<SchemaRows> schemas = [] {
        std::vector<SchemaRows> made;
        sqlite3* db = nullptr;
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
        int rc = SQLITE_OK;
        for (int v = 0; v <= ReviewStore::schemaVersion; ++v) {
            if (v > 0) sqlite3_exec(db, migrations[v - 1], nullptr, nullptr, nullptr);
            made.push_back(schemaOf(db, rc).value_or(SchemaRows{}));
        }
        sqlite3_close(db);
        return made;
    }();
    return schemas[static_cast<std::size_t>(version)];
}

// Present and anything but a regular file (a symbolic link, a pipe, a device, a folder).
bool presentButNoFile(const std::filesystem::path& path) {
    // lstat looks at the link itself where stat would follow it to its target. A path that does
    // not exist gives false, so a history not made yet passes.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

ReviewStore::ReviewStore(std::filesystem::path file) : file_(std::move(file)) {}

ReviewStore::~ReviewStore() {
    close();
}

// sqlite3_close_v2 accepts a connection that still has statements and frees it once the last is
// finalised. With db_ null again, the next call to need opens the file afresh.
void ReviewStore::close() noexcept {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Never returns normally. While the connection is open, the text comes from its latest error, so
// this must be called before any other SQLite call on it; once closed, only the general text for
// the code is left.
void ReviewStore::fail(int code, const char* doing) const {
    std::string what = file_.string() + ": " + doing + ": ";
    what += db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    throw StoreError(troubleOf(code), what);
}

int ReviewStore::onProgress(void* store) {
    auto* self = static_cast<ReviewStore*>(store);
    // A result other than 0 makes SQLite stop the statement with SQLITE_INTERRUPT, which troubleOf
    // reports as tooLong. Calls are counted, not steps: with a budget of 5,000,000 steps the limit
    // is 5000 calls, and the 5001st stops the statement.
    return ++self->stepsTaken_ > self->stepBudget_ / stepsPerProgressCall ? 1 : 0;
}

int ReviewStore::onStatement(unsigned, void* store, void*, void*) {
    // Each statement starts its budget afresh.
    static_cast<ReviewStore*>(store)->stepsTaken_ = 0;
    return 0;
}

void ReviewStore::checkpointAndClose() noexcept {
    if (!db_) return;
    // The forced end after an exit signal waits for this: a checkpoint cut short is no harm,
    // but the file alone would not hold every answer.
    const ExitDeferral whole;
    // A reader must leave the log alone, and a file SQLite could only open read-only cannot take
    // it in. The result is not looked at: if the checkpoint cannot finish, the answers remain in
    // the log and are read from there at the next opening.
    if (!readOnly_ && !sqlite3_db_readonly(db_, "main"))
        sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    close();
}

void ReviewStore::open(bool readOnly) {
    // An open connection is kept as it is, whatever readOnly asks for this time; changing from
    // reading to writing needs a close first.
    if (db_) return;
    readOnly_ = readOnly;
    // SQLite opens the log, shared-memory and journal files by name beside the database, so each
    // of them is held to the same rule as the database itself.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::path path = file_;
        path += suffix;
        if (presentButNoFile(path))
            throw StoreError(StoreTrouble::notAFile,
                             path.string() + ": not a regular file (a link, a pipe or a device)");
    }
    std::error_code ec;
    // Both are looked up before SQLite opens the file, because opening and reading may make them.
    // Afterwards a log found here could not be told from one this connection made.
    const bool hadLog = std::filesystem::exists(file_.string() + "-wal", ec);
    const bool hadShared = std::filesystem::exists(file_.string() + "-shm", ec);
    // Read-write without create when only reading: SQLite opens a file it may not write
    // read-only by itself.
    int flags = (readOnly ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    std::string name = file_.string();
    // On a read-only medium the log's shared memory cannot be made beside it. With no log
    // there either, nothing can change the file while it is read: it is opened as immutable.
    if (readOnly && ::access(file_.parent_path().c_str(), W_OK) != 0 && !hadLog) {
        // As a URI the path has to be escaped, or a "?" or "#" in a folder name would end it early
        // and a "%" would start an escape. Letters, digits and the few marks listed stay; a space
        // becomes %20.
        flags = (flags & ~SQLITE_OPEN_READWRITE) | SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        std::string uri = "file:";
        for (unsigned char ch : name) {
            if (std::isalnum(ch) || std::strchr("/-._~", ch)) {
                uri += static_cast<char>(ch);
            } else {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", ch);
                uri += escaped;
            }
        }
        name = uri + "?immutable=1";
    }
    const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. Its extended code is
        // taken first, then it is closed, so fail finds db_ null and words the message from the
        // code alone.
        const int code = db_ ? sqlite3_extended_errcode(db_) : rc;
        close();
        fail(code, "opening");
    }
    try {
        // From here on a failure leaves an open connection behind; the handlers at the end close
        // it, so that a store whose opening failed can be opened again.
        sqlite3_extended_result_codes(db_, 1);
        int set = 0;
        // The file may come from elsewhere, so SQLite is told to block SQL that could corrupt it,
        // to distrust functions named in its schema, and to run no triggers or views. The
        // program's own schema uses neither.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, &set);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &set);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &set);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &set);
        // Until its schema is found to be the program's, closing must not put a log found
        // beside it into the file: the log may be another database's.
        if (hadLog) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &set);
        // Both callbacks are given this object's address, so the store must stay where it is in
        // memory while the connection is open.
        sqlite3_progress_handler(db_, stepsPerProgressCall, &ReviewStore::onProgress, this);
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &ReviewStore::onStatement, this);
        // Another process holding the lock is waited for up to this long before SQLite reports
        // busy.
        sqlite3_busy_timeout(db_, busyTimeoutMs);
        const auto run = [this](const char* sql) {
            const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
            if (code != SQLITE_OK) fail(code, sql);
        };
        const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
        // A file that is no database shows here, at the first read of its header.
        int found = 0;
        {
            Statement version(db_, "PRAGMA user_version", failHere);
            // A file just created has user_version 0 and an empty schema, which is what
            // programSchema(0) holds, so it passes checkSchema and gets its tables from migrate.
            // Another program's database also often has version 0, but its tables make it foreign.
            found = version.step() ? static_cast<int>(version.integer(0)) : 0;
        }
        if (found > schemaVersion)
            throw StoreError(StoreTrouble::other,
                             file_.string() + ": written by a newer Scholarkeep PLUS (schema " +
                                 std::to_string(found) + ")");
        checkSchema(found);
        // The schema is the program's, so the log beside it is too, and closing may fold it into
        // the file again.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, &set);
        if (readOnly) {
            // The connection may have been opened read-write, so this is what keeps a reader from
            // changing the data. A reader also returns before migrate: the file stays at the
            // version found, and a statement on a table that only a later version has fails when
            // it is prepared.
            run("PRAGMA query_only=1");
            return;
        }
        // WAL: a reader (the stats command) never blocks the recording program, and an
        // answer is in the file once its transaction ends, so a kill loses nothing
        // recorded. NORMAL syncs the log at its checkpoints rather than at every answer: a
        // power cut may cost the last answers, never the database, and an answer costs
        // microseconds instead of a disk sync.
        run("PRAGMA journal_mode=WAL");
        run("PRAGMA synchronous=NORMAL");
        // A damaged page shows at once instead of part way through a report; the stats
        // (read only) leave that to the reads.
        {
            // The argument 1 stops the check at the first problem, which is enough to refuse the
            // file. It runs before migrate, so that no migration is written into a damaged
            // database.
            Statement check(db_, "PRAGMA quick_check(1)", failHere);
            if (!check.step() || check.text(0) != "ok")
                throw StoreError(StoreTrouble::damaged, file_.string() + ": damaged");
        }
        migrate(found);
    } catch (const StoreError& error) {
        // The connection has to be closed before the -shm file is removed, since it is in use
        // until then. The file goes only when it was not there before this opening.
        close();
        // A reader leaves a history it does not take as it found it; the program sets it
        // aside with its log.
        if (readOnly && error.trouble == StoreTrouble::foreign && !hadShared)
            std::filesystem::remove(file_.string() + "-shm", ec);
        throw;
    } catch (...) {
        close();
        throw;
    }
}

void ReviewStore::checkSchema(int version) {
    int rc = SQLITE_OK;
    const auto rows = schemaOf(db_, rc);
    if (!rows) fail(rc, "reading the schema");
    // Compares everything in the schema, so one extra table or index is enough for foreign. That
    // includes tables SQLite adds on request: an ANALYZE would leave sqlite_stat1 behind and the
    // history would no longer be accepted.
    if (*rows != programSchema(version))
        throw StoreError(StoreTrouble::foreign,
                         file_.string() + ": not the schema of a review history of version " +
                             std::to_string(version));
}

void ReviewStore::migrate(int found) {
    if (found == schemaVersion) return;
    // Every migration due and the new version number in one transaction: a power cut leaves
    // the database as it was or wholly brought up to date.
    const auto run = [this](const std::string& sql) {
        const int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) fail(code, "migrating");
    };
    // The version number is kept in the database header and takes part in the transaction like any
    // row. A file of version 1 gets entries 1 and 2, then user_version=3, and all of it appears at
    // the COMMIT.
    run("BEGIN IMMEDIATE");
    try {
        for (int v = found; v < schemaVersion; ++v) run(migrations[v]);
        run("PRAGMA user_version=" + std::to_string(schemaVersion));
        run("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void ReviewStore::need() {
    // Only a closed store is opened here. One opened for reading stays so, and a change tried on
    // it fails instead of reopening the file for writing.
    if (!db_) open();
}

namespace {

// BEGIN IMMEDIATE .. COMMIT around a change; ROLLBACK when it throws.
template <class Change>
void inTransaction(sqlite3* db, const std::function<void(int, const char*)>& fail,
                   Change&& change) {
    // IMMEDIATE takes the write lock at the start, so waiting for another process, or giving up as
    // busy, happens before any of the change is done. The change must not call a method that uses
    // inTransaction itself, because SQLite refuses a BEGIN inside a transaction.
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(rc, "starting a change");
    try {
        change();
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) fail(rc, "ending a change");
    } catch (...) {
        // After some errors, a full disk among them, SQLite may already have rolled back by itself
        // and be in autocommit mode again; a ROLLBACK would then be an error of its own. The
        // message of the first error is already in the exception.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace

// Returns the new row's id, which recordTry needs to attach later tries to this review. The kept
// schedule is not touched, but the new id changes scheduleFingerprint, so the schedule counts as
// stale until putSchedule or replaceSchedule marks it again.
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
        // No letter and no run are stored as NULL, the same as in reviews older than those
        // columns. reviews() turns NULL back into an empty string and 0, so both kinds read alike.
        if (review.chosen.empty())
            insert.bindNull(8);
        else
            insert.bind(8, review.chosen);
        if (review.run == 0)
            insert.bindNull(9);
        else
            insert.bind(9, review.run);
        insert.step();
        // Has to be read before the tries are inserted, as each insert replaces the last row id.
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

// review is the id that record returned. A number can be used once for each review, because the
// two form the primary key; a second insert of the same pair throws and changes nothing.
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

// If the target already has reviews, the two histories merge and are read together in order of
// time. Later tries hang on the review's id and come along by themselves. No id changes, so
// scheduleFingerprint does not show a move; forgetSchedule is the way to have the kept schedule
// count as stale.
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

// All the notes go in or none does, so after a failure the caller can offer the same list again
// without any note appearing twice.
void ReviewStore::noteEvents(const std::vector<HistoryEvent>& events) {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    inTransaction(db_, failHere, [&] {
        for (const HistoryEvent& event : events) {
            Statement insert(db_, "INSERT INTO events(at, what) VALUES(?, ?)", failHere);
            insert.bind(1, event.at).bind(2, event.what);
            insert.step();
        }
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
    // All later tries are read once into a sorted list, instead of running a query for each
    // review.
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
        // The list is sorted by review and then by number, not by letter. The search still works,
        // because no string sorts before the empty one: for review 7 with tries C and A it lands
        // on C, the first entry of 7, and the loop then takes them in the order they were made.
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
        // Rows arrive sorted by question, so a new sequence starts whenever the question differs
        // from the last one. Rows for questions 5, 5 and 9 give two sequences, the first with two
        // reviews in order of time. Without that sorting a question would be split into several.
        if (found.empty() || found.back().question != question) found.push_back({question, {}});
        found.back().reviews.push_back(
            {static_cast<int>(select.integer(1)), static_cast<fsrs::Rating>(select.integer(2))});
    }
    return found;
}

fsrs::Weights ReviewStore::weightsInForce(const std::optional<std::string>& subject,
                                          std::vector<std::string>* notes) {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    // The subject's own set before one fitted for all subjects, the newest first.
    Statement select(db_,
                     "SELECT w, fitted_at FROM weights WHERE subject IS NULL OR subject = ? "
                     "ORDER BY subject IS NULL, id DESC",
                     failHere);
    // With no subject NULL is bound, and "subject = NULL" is never true in SQL, so only the sets
    // fitted for all subjects are left. With a subject, "subject IS NULL" is 0 for its own sets
    // and 1 for the general ones, which puts its own first.
    if (subject)
        select.bind(1, *subject);
    else
        select.bindNull(1);
    std::vector<std::string> passedOver;  // when each set passed over was fitted
    fsrs::Weights inForce = fsrs::defaultWeights;
    std::string inForceText = "the default weights are used";
    while (select.step()) {
        // The first readable set wins. If the subject's newest set is unusable, its next older one
        // is tried, then the general ones, and the default weights remain when none will do.
        if (const auto weights = weightsFrom(select.text(0))) {
            inForce = *weights;
            inForceText = "those fitted at " + select.text(1) + " are used";
            break;
        }
        passedOver.push_back(select.text(1));
    }
    if (notes) {
        // The notes are made after the search, because each one also tells which weights are used
        // in the end.
        for (const std::string& fittedAt : passedOver)
            notes->push_back("the weights stored as fitted at " + fittedAt +
                             " are not 21 numbers within the memory model's bounds: " +
                             inForceText + " in their place");
    }
    return inForce;
}

// Adds a set and leaves the earlier ones in place; the newer id is what makes it win in
// weightsInForce, and the older sets remain to fall back on. No subject means a set for all
// subjects.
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

// Removes the sets of every subject and the general ones alike, after which weightsInForce gives
// the default weights.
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
    // A negative cache_size counts in KiB, a positive one in pages: 2048 becomes -2048, a cache of
    // about 2 MiB. Zero or less is raised to 1 to keep the sign negative. The limit belongs to
    // this connection and is gone once it closes.
    const std::string sql = "PRAGMA cache_size=" + std::to_string(-std::max(1, kibibytes));
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(rc, "limiting the cache");
}

// With 412 as the highest review id, 3 as the highest weights id and aims "x", this gives "412 3
// x". A new review, a newly fitted set or other aims each change the text; an empty table counts
// as 0.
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
    // Nothing here means the schedule was never made or was given up by forgetSchedule; either way
    // it has to be made from the reviews.
    if (!select.step()) return std::nullopt;
    return select.text(0);
}

namespace {

void putRow(sqlite3* db, const std::function<void(int, const char*)>& fail,
            const ScheduleRow& row) {
    // The question is the primary key, so a question's earlier row is replaced and never stands
    // beside the new one.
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
    // The table accepts only id 1, so there is one mark for the whole schedule and writing it
    // replaces the last.
    Statement made(db, "INSERT OR REPLACE INTO schedule_made(id, made_with) VALUES(1, ?)", fail);
    made.bind(1, madeWith);
    made.step();
}

}  // namespace

// Questions missing from rows lose their schedule, since the old rows are all deleted first. Rows
// and mark change in one transaction, so the mark cannot stand over a half-written schedule.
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

// Writes one row, yet the mark speaks for the whole table. Use it only when the other rows were
// current before the review that changed this one; otherwise stale rows would pass as current.
void ReviewStore::putSchedule(const ScheduleRow& row, const std::string& madeWith) {
    need();
    const auto failHere = [this](int code, const char* doing) { fail(code, doing); };
    inTransaction(db_, failHere, [&] {
        putRow(db_, failHere, row);
        putMadeWith(db_, failHere, madeWith);
    });
}

// Takes away only the mark. The rows stay and dueBySubject would still count them, so the schedule
// is given up only for callers that look at scheduleMadeWith first.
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
    // The comparison is 1 or 0 for each row, so its sum counts the rows due. Due days 19, 20 and
    // 23 with today 20 give 2 due out of 3. A subject with no schedule row is absent from the map,
    // not listed with 0.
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

// With a question given, the result has one sequence, or none when it has no reviews; without one,
// every reviewed question is covered. Grouping relies on the sort order, as in reviewSequences.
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
        // Set again at each row, so the subject of the latest review is the one that remains when
        // a question's reviews carry different subjects.
        found.back().subject = select.text(3);
    }
    return found;
}

}  // namespace sk
