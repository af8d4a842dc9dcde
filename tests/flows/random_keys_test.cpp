// Tens of thousands of random keys through the whole program on the scripted console, with
// the virtual clock: from the main menu every flow is reachable, a quit starts the program
// again, and long pauses bring the attract screen. The run must end without a crash, a hang or
// a sanitizer report, and every catalogue it leaves must count no question its bank does not
// hold. A failure names its seed; the run is the same every time for a seed.

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <random>

#include "flows/flow_fixture.h"
#include "shell/main_menu.h"
#include "store/catalogue.h"
#include "store/question_record.h"

namespace sk::test {
namespace {

struct RandomRun {
    unsigned seed;
    bool commandLinePath;  // else each start asks for the drive
};

void PrintTo(const RandomRun& run, std::ostream* out) {
    *out << "seed " << run.seed << (run.commandLinePath ? "" : ", asking for the drive");
}

class RandomKeysTest : public FlowTest, public ::testing::WithParamInterface<RandomRun> {
protected:
    static constexpr int keyCount = 20000;

    // A key a user might press: mostly the ones the screens ask for, then any other.
    static std::string randomKey(std::mt19937& random) {
        // clang-format off
        static const std::vector<std::string> common = {
            keys::backspace, keys::tab, keys::up, keys::down, keys::left, keys::right,
            keys::home, keys::end, keys::pageUp, keys::pageDown, keys::insert, keys::del,
            keys::ctrlLeft, keys::ctrlRight, keys::altD, keys::altG, keys::altY,
            "Y", "N", "y", "n", " ", "1", "5", "0", ".", ":", "-", "\\"};
        // clang-format on
        const int kind = std::uniform_int_distribution<int>(0, 99)(random);
        // Enter and Esc often: they end entries and leave screens, so that no screen keeps
        // the run for long (an entry of random text is refused and asked again).
        if (kind < 12) return keys::enter;
        if (kind < 17) return keys::esc;
        if (kind < 50) {
            // A letter, the menu's and the subjects' keys among them (Q, which quits, less).
            char letter =
                static_cast<char>('A' + std::uniform_int_distribution<int>(0, 25)(random));
            if (letter == 'Q' && kind % 3 != 0) letter = 'E';
            return std::string(1, kind % 2 ? letter : static_cast<char>(std::tolower(letter)));
        }
        if (kind < 80)
            return common[std::uniform_int_distribution<std::size_t>(0, common.size() - 1)(random)];
        if (kind < 85)
            return keys::extended(std::uniform_int_distribution<int>(59, 68)(random));  // F1-F10
        if (kind < 90)
            return std::string(
                1, static_cast<char>(std::uniform_int_distribution<int>(1, 26)(random)));
        if (kind < 95)
            return std::string(
                1, static_cast<char>(std::uniform_int_distribution<int>(0x20, 0xFE)(random)));
        return keys::extended(std::uniform_int_distribution<int>(0, 255)(random));
    }

    // Every catalogue under the test's folder, on every drive the run used: each subject the
    // listing would show must have a bank holding its count of records.
    void expectCataloguesMatchTheirBanks() {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root())) {
            std::string name = entry.path().filename().string();
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (name != catalogueFileName) continue;
            std::istringstream lines(fileBytes(entry.path()));
            int slot = 0;
            for (std::string line; std::getline(lines, line) && slot < catalogueSlots;) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                ++slot;
                const auto subject = parseCatalogueLine(line);
                if (!subject || subject->name == freeSlotName || subject->count < 1) break;
                const auto bank = entry.path().parent_path() / testFileNameFor(slot);
                std::error_code ec;
                const auto size = std::filesystem::file_size(bank, ec);
                EXPECT_FALSE(ec) << bank << " is missing for " << line;
                EXPECT_GE(size,
                          static_cast<std::uintmax_t>(subject->count) * questionRecord::length)
                    << entry.path() << ": " << line;
            }
        }
    }
};

TEST_P(RandomKeysTest, ProgramSurvivesAndKeepsItsCountsTrue) {
    const RandomRun& run = GetParam();
    if (!run.commandLinePath) settings_.commandLine.clear();
    // Something to work on: two subjects with questions.
    writeCatalogue({{"Biology", 3}, {"History", 2}, {freeSlotName, 0}});
    for (const auto& [slot, count] : {std::pair{1, 3}, std::pair{2, 2}}) {
        std::string bank;
        for (int q = 1; q <= count; ++q) {
            WorkingQuestion question;
            question[1] = "Question " + std::to_string(q) + " of subject " + std::to_string(slot);
            question[3] = "A. yes";
            question[4] = "B. no";
            question[12] = "A";
            bank += packQuestion(question);
        }
        writeFile(driveC() / testFileNameFor(slot), bank);
    }

    std::mt19937 random(run.seed);
    std::deque<std::string> recent;  // the last keys played, for the report of a failure
    for (int i = 0; i < keyCount; ++i) {
        const std::string key = randomKey(random);
        const int pause = std::uniform_int_distribution<int>(0, 999)(random);
        if (pause < 3) {
            backend_.wait(130);  // past the menu's two idle minutes
        } else if (pause < 60) {
            backend_.wait(pause / 10.0);
        }
        backend_.then([&recent, key] {
            recent.push_back(key);
            if (recent.size() > 30) recent.pop_front();
        });
        backend_.key(key);
    }

    int starts = 0;
    try {
        while (!backend_.scriptDone()) {
            ++starts;
            if (!runProgramToEnd()) break;
            // Quit (or Esc at the drive question): start the program again on the same data;
            // start-up reads everything afresh.
        }
    } catch (const std::exception& error) {
        std::string keysPlayed;
        for (const auto& key : recent) keysPlayed += testing::PrintToString(key) + " ";
        FAIL() << "seed " << run.seed << ": " << error.what() << "\nlast keys: " << keysPlayed;
    }
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_GT(starts, 1);  // it quit and started again along the way
    expectCataloguesMatchTheirBanks();
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomKeysTest,
                         ::testing::Values(RandomRun{1, true}, RandomRun{2, true},
                                           RandomRun{3, false}),
                         [](const auto& info) {
                             return "Seed" + std::to_string(info.param.seed) +
                                    (info.param.commandLinePath ? "" : "AskingForTheDrive");
                         });

}  // namespace
}  // namespace sk::test
