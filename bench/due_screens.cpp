// What the due counts cost where the learner studies, with the due-first order on: 20
// subjects of 5,000 questions and 100,000 reviews of them. Timed through the calls the program
// makes on the scripted console: the start-up to the drawn main menu with today's due count
// (a fresh program and review history each time), the subject screen with the due counts
// under each subject (from the menu's L to the drawn list), and recording a flash card's
// rating (noteFlashRating). The aims are under 20 ms, under 10 ms and under 1 ms (medians).
// Making the kept schedules afresh from the reviews (after an optimisation, say) is timed
// once, and so are the statistics screen's figures. The data folder is left where it is told, for
// the start-up benchmark of the built program.
//
// due_screens_bench FOLDER [runs] [leave the data folder as]

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "console/program_exit.h"
#include "console/scripted_backend.h"
#include "history/flow_history.h"
#include "history/question_identity.h"
#include "history/review_history.h"
#include "shell/main_menu.h"
#include "store/question_record.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int subjects = 20;
constexpr int questionsPerSubject = 5000;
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

void makeFixture(const fs::path& drive, std::int64_t nowMs) {
    fs::create_directories(drive);
    std::string catalogue;
    std::vector<sk::QuestionId> ids[subjects + 1];
    for (int subject = 1; subject <= subjects; ++subject) {
        std::string bank;
        for (int n = 1; n <= questionsPerSubject; ++n) {
            bank += sk::packQuestion(questionOf(subject, n));
            ids[subject].push_back(sk::questionIdentity(questionOf(subject, n)));
        }
        writeBytes(drive / sk::testFileNameFor(subject), bank);
        catalogue += "\"Subject " + std::to_string(subject) + "\"," +
                     std::to_string(questionsPerSubject) + "\r\n";
    }
    writeBytes(drive / "SUBJECT.DAT", catalogue);
    writeBytes(drive / "SCORE.CNT", "0\r\n");
    { sk::ReviewStore(drive / sk::reviewsFileName).reviews(); }  // the schema

    sqlite3* db = nullptr;
    sqlite3_open((drive / sk::reviewsFileName).c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO reviews(question, subject, mode, reviewed_at, local_day, "
                       "rating, seconds) VALUES(?, ?, 'flash', ?, ?, ?, 4.5)",
                       -1, &insert, nullptr);
    std::mt19937 random(7);
    const std::int64_t start = nowMs - 84LL * 86400000;
    for (int k = 0; k < reviewCount; ++k) {
        const int subject = 1 + k % subjects;
        const std::int64_t at = start + (84LL * 86400000 * k) / reviewCount;
        const std::string name = "Subject " + std::to_string(subject);
        sqlite3_bind_int64(insert, 1, ids[subject][random() % 2500]);
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, at);
        sqlite3_bind_int64(insert, 4, sk::localDayOf(at));
        sqlite3_bind_int(insert, 5, 1 + static_cast<int>(random() % 4));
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

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: due_screens_bench FOLDER [runs] [leave the data folder as]\n");
        return 2;
    }
    const fs::path folder = fs::path(argv[1]) / ("due-screens-bench-" + std::to_string(::getpid()));
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const fs::path drive = folder / "c";
    const std::int64_t nowMs = sk::systemUtcMs();
    makeFixture(drive, nowMs);

    sk::Settings settings;
    settings.drives['C'] = drive;
    settings.dataHome = folder / "home";
    settings.commandLine = "/C:\\";
    settings.backupsKept = 0;
    settings.history.dueFirst = true;
    sk::DataDirectory directory(settings.drives, settings.dataHome);
    sk::FileRegistry files(directory);
    sk::Printer printer(settings.printer);

    {
        sk::ReviewHistory history(directory, settings.history);
        const auto t0 = Clock::now();
        const auto summary = history.dueSummary("C:\\");
        std::printf("making the kept schedules afresh from %d reviews: %.1f ms (%s)\n", reviewCount,
                    seconds(t0, Clock::now()) * 1e3,
                    summary ? "done" : "the history could not be read");
    }

    std::vector<double> menus, subjectScreens;
    long shownDue = -1;
    for (int r = 0; r < runs; ++r) {
        sk::ScriptedBackend backend;
        sk::Console console(backend);
        Clock::time_point start = Clock::now(), menu, listed;
        backend.check([&](const sk::Screen& s) {
            menu = Clock::now();
            shownDue = std::atol(s.rowText(23).substr(20).c_str());
        });
        backend.key("L");
        backend.check([&](const sk::Screen&) { listed = Clock::now(); });
        {
            sk::App app(console, files, printer, settings);
            sk::ReviewHistory history(directory, settings.history);
            app.history = &history;
            start = Clock::now();
            try {
                sk::runProgram(app);
            } catch (const sk::ScriptEnded&) {
            }
        }
        menus.push_back(seconds(start, menu));
        subjectScreens.push_back(seconds(menu, listed));
    }
    std::printf(
        "start-up to the drawn main menu with today's due count (%ld), %d subjects of %d "
        "questions, %d reviews: median %.2f ms of %d (aim < 20 ms)\n",
        shownDue, subjects, questionsPerSubject, reviewCount, median(menus) * 1e3, runs);
    std::printf("the subject screen with its due counts: median %.2f ms of %d (aim < 10 ms)\n",
                median(subjectScreens) * 1e3, runs);

    {
        sk::ScriptedBackend backend;
        sk::Console console(backend);
        sk::App app(console, files, printer, settings);
        sk::ReviewHistory history(directory, settings.history);
        app.history = &history;
        app.shell.dataPath = "C:\\";
        app.catalogue.subjectName = "Subject 1";
        auto t0 = Clock::now();
        sk::noteFlashRating(app, questionOf(1, 1), sk::fsrs::Rating::good, 3);
        const double first = seconds(t0, Clock::now());
        std::vector<double> ratings;
        for (int k = 0; k < 200; ++k) {
            t0 = Clock::now();
            sk::noteFlashRating(app, questionOf(1, 1 + k % questionsPerSubject),
                                static_cast<sk::fsrs::Rating>(1 + k % 4), 3);
            ratings.push_back(seconds(t0, Clock::now()));
        }
        std::printf(
            "recording a flash card's rating: median %.3f ms of 200 (aim < 1 ms); the first of a "
            "run, opening and checking the database, %.1f ms\n",
            median(ratings) * 1e3, first * 1e3);
        if (!history.troubles().empty())
            std::printf("  trouble: %s\n", history.troubles().back().c_str());

        // The statistics screen reads every bank and replays every review (no aim).
        t0 = Clock::now();
        const auto stats = sk::learnerStatistics(app);
        std::printf(
            "the statistics screen's figures (every bank read, every review replayed): %.0f ms%s\n",
            seconds(t0, Clock::now()) * 1e3, stats ? "" : " (could not be read)");

        // The schedules are current again for the program started from this folder.
        history.dueSummary("C:\\");
    }
    // Copied once the history has let the database go, its log checkpointed into it, as the
    // program leaves it when it ends.
    if (argc > 3) {
        fs::remove_all(argv[3]);
        fs::copy(drive, argv[3], fs::copy_options::recursive);
    }
    fs::remove_all(folder);
    return 0;
}
