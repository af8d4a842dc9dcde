/*
 * Draws one random test, arranges it in several versions and prints them as a single job.
 * drawTestVersions fixes the set of questions first, reads each one once from the bank, and then
 * gives each version its own order over that shared set, so versions differ in arrangement and not
 * in content. All randomness comes from one SeededDraw used in a fixed sequence, so adding,
 * removing or moving a draw changes what an existing seed yields. printTestVersions takes the
 * finished versions and sends their pages, the common reference list and the answer sheet to the
 * printer, passing each question through app.question.workingQuestion.
 */
#include "printing/test_versions.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <string>

#include "files/errors.h"
#include "printing/bank_listing.h"
#include "printing/print_job.h"
#include "printing/printed_test.h"
#include "store/test_database.h"
#include "study/question_display.h"

namespace sk {
namespace {

// Draws from the seed alone: the Mersenne twister's numbers are the same everywhere, and a
// number below n is taken from them without the library's distributions, which differ.
class SeededDraw {
public:
    explicit SeededDraw(std::uint32_t seed) : random_(seed) {}

    // The limit is the largest multiple of n within the generator's 2^32 values, and numbers from
    // it upwards are drawn again, so that each remainder is equally likely. For n = 10 the limit
    // is 4294967290, and only the top six values are rejected. n must be at least 1, since it is a
    // divisor.
    long below(long n) {
        const auto range = static_cast<std::uint64_t>(n);
        const std::uint64_t limit = (std::uint64_t{1} << 32) / range * range;
        std::uint64_t r = 0;
        do {
            r = random_();
        } while (r >= limit);
        return static_cast<long>(r % range);
    }

    // Swaps from the end downwards, each item with one at or before it, but never with one before
    // from. With from = 1 the item at index 0 keeps its place.
    template <typename T>
    void shuffle(std::vector<T>& items, std::size_t from = 0) {
        for (std::size_t i = items.size(); i > from + 1; --i)
            std::swap(items[i - 1],
                      items[from + static_cast<std::size_t>(below(static_cast<long>(i - from)))]);
    }

private:
    std::mt19937 random_;
};

// Tries for a version's order that no earlier version has, before one is taken as it comes
// (a test of two questions has only two orders).
constexpr int distinctOrderTries = 100;

}  // namespace

std::vector<TestVersion> drawTestVersions(App& app, const VersionRequest& request) {
    SeededDraw draw(request.seed);
    const long bankCount = app.catalogue.bankCount;
    const long count = std::min(request.count, bankCount);
    std::vector<long> pool(static_cast<std::size_t>(bankCount));
    std::iota(pool.begin(), pool.end(), 1L);
    // Only the first count places are shuffled, each filled from the numbers not yet taken, so no
    // question is drawn twice. With 5 in the bank and 2 wanted, place 0 swaps with one of 0 to 4,
    // then place 1 with one of 1 to 4.
    for (long i = 0; i < count; ++i)
        std::swap(pool[static_cast<std::size_t>(i)],
                  pool[static_cast<std::size_t>(i + draw.below(bankCount - i))]);
    const std::vector<long> drawn(pool.begin(), pool.begin() + count);

    std::vector<WorkingQuestion> stored;
    for (const long record : drawn) {
        app.question.currentRecord = record;
        readQuestion(app.question, app.catalogue.bankCount);
        stored.push_back(app.question.workingQuestion);
    }

    // How many orders the questions have, as far as it matters: no more versions are asked.
    std::size_t orders = 1;
    // The factorial stops growing once it exceeds the versions asked for, which keeps it from
    // overflowing on a long test. Four questions and five versions stop at 6.
    for (std::size_t n = 2; n <= drawn.size() && orders <= std::size_t(request.versions); ++n)
        orders *= n;
    std::set<std::vector<std::size_t>> seen;
    std::vector<TestVersion> versions;
    for (int k = 1; k <= request.versions; ++k) {
        std::vector<std::size_t> order(drawn.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        // With two questions and three versions, orders is 2: the second version is redrawn until
        // it differs from the first, and the third finds both orders used and takes its first
        // shuffle.
        const bool distinct = seen.size() < orders;
        // Version 1 skips the loop and keeps the order in which the questions were drawn. After
        // the last try the order stands even if it repeats an earlier one.
        for (int tries = 0; k > 1 && tries < distinctOrderTries; ++tries) {
            draw.shuffle(order);
            if (!distinct || !seen.contains(order)) break;
        }
        seen.insert(order);
        TestVersion version;
        for (const std::size_t i : order) {
            // A copy, so that one version's reordered alternatives do not carry over into the
            // next.
            WorkingQuestion q = stored[i];
            const AlternativeLines at = findAlternatives(q);
            if (request.shuffleAnswers && !keepsOrder(q[questionRecord::referenceEntry]) &&
                at.count() > 1) {
                // Alternatives are numbered from 1, so index 0 is only a filler that the shuffle
                // leaves alone.
                std::vector<int> letters(static_cast<std::size_t>(at.count()) + 1);
                std::iota(letters.begin(), letters.end(), 0);
                draw.shuffle(letters, 1);
                q = reorderAlternatives(q, at, letters, false);
            }
            version.records.push_back(drawn[i]);
            version.questions.push_back(q);
        }
        versions.push_back(std::move(version));
    }
    return versions;
}

void printTestVersions(App& app, const std::vector<TestVersion>& versions,
                       const VersionRequest& request) {
    PrintState& p = app.printing;
    const std::string date = app.console.dateText();
    const std::string of = " OF " + std::to_string(versions.size());
    // A page fill unless a fill has just begun a page.
    const auto newPage = [&] {
        if (p.printLineCount > 4)
            printEmptyLines(app, static_cast<int>(printPageLines - p.printLineCount) + 4);
        p.printLineCount = 4;
    };
    nameJob(app, p.printJobTitle);
    try {
        p.printLineCount = 1;
        printEmptyLines(app, 2);
        for (std::size_t k = 0; k < versions.size(); ++k) {
            if (k > 0) newPage();
            printTestHeader(app, date, "VERSION " + std::to_string(k + 1) + of);
            for (std::size_t i = 0; i < versions[k].questions.size(); ++i) {
                app.question.workingQuestion = versions[k].questions[i];
                printTestQuestion(app, static_cast<long>(i) + 1);
                pageCheck(app);
            }
        }
        newPage();
        ReferenceList list(app,
                           "VERSIONS: " + std::to_string(versions.size()) +
                               "   SEED: " + std::to_string(request.seed),
                           true);
        for (std::size_t k = 0; k < versions.size(); ++k) {
            for (std::size_t i = 0; i < versions[k].questions.size(); ++i) {
                const WorkingQuestion& q = versions[k].questions[i];
                list.add(static_cast<float>(i + 1), static_cast<float>(versions[k].records[i]),
                         q[questionRecord::answerEntry], q[questionRecord::referenceEntry],
                         static_cast<int>(k + 1));
            }
        }
        list.end();
        // The first version can stand for all of them, because drawTestVersions puts the same
        // number of questions on each.
        if (!versions.empty())
            printAnswerSheet(app, static_cast<long>(versions.front().questions.size()));
        app.printer.endJob();
    } catch (const DeviceError&) {
        // The job is given up before the error goes on to the caller, so no half-printed test
        // stays open on the printer.
        app.printer.abandonJob();
        throw;
    }
}

}  // namespace sk
