// The review history at scale, through the calls the program makes: recording a judged answer
// (noteJudgedAnswer, what learn, the practice test and perfect match call) into a history of
// 100,000 reviews, and `scholarkeep stats` (historyCommand) over the same history of two
// subjects of 1,000 questions each. The aims are under 1 ms a recording (median) and under
// 200 ms for the stats. It also leaves the 100,000-review REVIEWS.DB where it is told, for the
// start-up benchmark.
//
// review_history_bench FOLDER [runs] [copy REVIEWS.DB to]

#include "history/review_history.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "console/scripted_backend.h"
#include "history/flow_history.h"
#include "history/history_commands.h"
#include "history/question_identity.h"
#include "store/question_record.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int questionsPerSubject = 1000;
constexpr int reviewCount = 100000;

sk::WorkingQuestion questionOf(int subject, int n) {
    sk::WorkingQuestion q{};
    q[1] = "Subject " + std::to_string(subject) + " question " + std::to_string(n) + " stem";
    q[3] = "A. first";
    q[4] = "B. second";
    q[5] = "C. third";
    q[12] = "A";
    q[13] = sk::makeReferenceField("Ref", false);
    return q;
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Two banks of 1,000 questions and 100,000 reviews of them over the last twelve weeks, written
// in one transaction (the program writes one a transaction; that is what is timed below).
void makeFixture(const fs::path& drive, std::int64_t nowMs) {
    fs::create_directories(drive);
    for (int subject = 1; subject <= 2; ++subject) {
        std::string bank;
        for (int n = 1; n <= questionsPerSubject; ++n)
            bank += sk::packQuestion(questionOf(subject, n));
        writeBytes(drive / sk::testFileNameFor(subject), bank);
    }
    writeBytes(drive / "SUBJECT.DAT",
               "\"Subject 1\",1000\r\n\"Subject 2\",1000\r\n\"NO DATA\",0\r\n");
    writeBytes(drive / "SCORE.CNT", "0\r\n");
    { sk::ReviewStore(drive / sk::reviewsFileName).reviews(); }  // the schema

    sqlite3* db = nullptr;
    sqlite3_open((drive / sk::reviewsFileName).c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO reviews(question, subject, mode, reviewed_at, local_day, "
                       "rating, seconds) VALUES(?, ?, 'learn', ?, ?, ?, 4.5)",
                       -1, &insert, nullptr);
    std::mt19937 random(7);
    std::vector<sk::QuestionId> ids[3];
    for (int subject = 1; subject <= 2; ++subject)
        for (int n = 1; n <= questionsPerSubject; ++n)
            ids[subject].push_back(sk::questionIdentity(questionOf(subject, n)));
    const std::int64_t start = nowMs - 84LL * 86400000;
    for (int k = 0; k < reviewCount; ++k) {
        const int subject = 1 + k % 2;
        const std::int64_t at = start + (84LL * 86400000 * k) / reviewCount;
        const std::string name = "Subject " + std::to_string(subject);
        sqlite3_bind_int64(insert, 1, ids[subject][random() % questionsPerSubject]);
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, at);
        sqlite3_bind_int64(insert, 4, sk::localDayOf(at));
        sqlite3_bind_int(insert, 5, random() % 4 == 0 ? 1 : 3);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: review_history_bench FOLDER [runs] [copy REVIEWS.DB to]\n");
        return 2;
    }
    const fs::path folder =
        fs::path(argv[1]) / ("review-history-bench-" + std::to_string(::getpid()));
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path drive = folder / "c";
    const std::int64_t nowMs = sk::systemUtcMs();
    makeFixture(drive, nowMs);
    if (argc > 3)
        fs::copy_file(drive / sk::reviewsFileName, argv[3], fs::copy_options::overwrite_existing);

    sk::Settings settings;
    settings.drives['C'] = drive;
    settings.dataHome = folder / "home";
    sk::DataDirectory directory(settings.drives, settings.dataHome);
    sk::FileRegistry files(directory);
    sk::Printer printer(settings.printer);
    sk::ScriptedBackend backend;
    sk::Console console(backend);
    sk::App app(console, files, printer, settings);
    sk::ReviewHistory history(files.directory(), settings.history);
    app.history = &history;
    app.shell.dataPath = "C:\\";
    app.catalogue.subjectName = "Subject 1";
    app.study.scoreMode = "Learn";

    // The first answer of a run opens the database and checks it; the rest are the usual cost.
    auto t0 = Clock::now();
    sk::noteJudgedAnswer(app, questionOf(1, 1), true, 3);
    const double first = std::chrono::duration<double>(Clock::now() - t0).count();
    std::vector<double> recordings;
    for (int k = 0; k < 200; ++k) {
        t0 = Clock::now();
        sk::noteJudgedAnswer(app, questionOf(1, 1 + k % questionsPerSubject), k % 3 != 0, 3);
        recordings.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::printf(
        "recording a judged answer into 100,000 reviews: median %.3f ms of 200 (aim < 1 ms); "
        "the first of a run, opening and checking the database, %.1f ms\n",
        median(recordings) * 1e3, first * 1e3);
    if (!history.troubles().empty())
        std::printf("  trouble: %s\n", history.troubles().back().c_str());

    std::vector<double> stats;
    std::size_t bytes = 0;
    for (int r = 0; r < runs; ++r) {
        std::ostringstream out, err;
        sk::HistoryRequest request;
        request.command = "stats";
        request.nowMs = nowMs;
        t0 = Clock::now();
        sk::historyCommand(app, request, out, err);
        stats.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        bytes = out.str().size();
    }
    std::printf(
        "stats over %d reviews of 2,000 questions: median %.1f ms of %d (aim < 200 ms), "
        "%zu bytes of text\n",
        reviewCount + 201, median(stats) * 1e3, runs, bytes);
    fs::remove_all(folder);
    return 0;
}
