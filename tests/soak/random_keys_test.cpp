// A long random-key run of the whole program through the scripted console: tens of thousands
// of keys from the main menu on a virtual clock, weighted so that every flow is reached and
// goes deep, with the files checked each time the menu is back. The run must end without a
// crash, a hang, a sanitizer report or a catalogue whose counts disagree with its banks.
// Quitting (Q, Esc at the drive question) starts the program afresh over the same folders,
// with or without its command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "maintenance/bank_fixture.h"
#include "shell/main_menu.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t recordBytes = 736;
constexpr std::size_t scoreBytes = 55;

// The rows of a screen as one text, for finding what it shows.
std::string screenText(const Screen& s) {
    std::string text;
    for (int r = 1; r <= 25; ++r) text += s.rowText(r) + "\n";
    return text;
}

bool isMainMenu(const Screen& s) {
    return s.rowText(3).find("M A I N     M E N U") != std::string::npos;
}

// Screens worth knowing the run has seen, by a text each shows.
const std::vector<std::pair<std::string, std::vector<std::string>>> landmarks = {
    {"editor", {"Edit Field is Now Activated"}},
    {"subject selection", {"Please Select a Test Subject"}},
    {"final score", {"For a Final Score of"}},
    {"print menu", {"Print  MENU"}},
    {"attract screen", {"║  The Scholarkeep PLUS  ║", "║ Easy Testbank Creation ║"}},
};

// Entries worth typing whole at a prompt that random keys seldom fill sensibly: dates and times
// near midnight and leap days, counts at and past the ends, paths good and bad.
struct PromptEntries {
    const char* shown;   // the prompt is waiting when this is on screen
    const char* absent;  // ... and, when given, this is not (the next step's text)
    std::vector<std::string> entries;
    bool line = true;  // the entry is ended by Enter; else it is one key
};
const std::vector<PromptEntries> promptEntries = {
    {"Please Enter New Date",
     "Please Enter New Time",
     {"", "12-31-26", "02-29-2028", "12-22-2026", "01-01-80", "13-45-90"}},
    {"Please Enter New Time",
     "Your New Time is",
     {"", "23:59:50", "23:58", "00:00:00", "12:00", "25:00"}},
    {"want to work with, or 'ALL':", "with? ", {"ALL", "all", "0", "1", "2", "3", "99999"}},
    {"with? ", nullptr, {"0", "1", "2", "5", "99999"}},
    {"Please Enter Total Minutes", nullptr, {"0", "1", "2", "600"}},
    {"Enter Entire 'New Drive and Path'", nullptr, {"C", "C:\\", "A", "C:SUB", "5:\\X", ""}},
    {"Print Test Name As", nullptr, {"Quiz", "", "\"A, B\""}},
    // The editor's questions after the text, so that questions get saved.
    {"Indicate the Correct Answer", nullptr, {"A", "B", "b", "Z"}},
    {"You may enter up to 19 Characters", nullptr, {"", "p. 12", "a reference too long to keep"}},
    {"be RANDOMIZED?", nullptr, {"N", "Y"}, false},
    {"any changes to your question?", nullptr, {"N", "N", "Y"}, false},
    {"the question is incorrectly formatted", nullptr, {"N", "Y"}, false},
};

// A readable name of a key, for the trail printed when the run fails.
std::string keyName(const std::string& key) {
    if (key.size() == 2 && key[0] == '\0') return "<x" + std::to_string(std::uint8_t(key[1])) + ">";
    const auto code = static_cast<std::uint8_t>(key[0]);
    if (code == 13) return "<Enter>";
    if (code == 27) return "<Esc>";
    if (code < 32) return "<^" + std::string(1, char('@' + code)) + ">";
    return key;
}

std::string fileText(const fs::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::string bytes;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

int openDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// One run of the program: fresh services over the same folders and the same script.
struct Program {
    Program(const Settings& settings, ScriptedBackend& backend)
        : directory(settings.drives, settings.dataHome),
          files(directory),
          printer(settings.printer),
          console(backend),
          app(console, files, printer, settings) {}
    DataDirectory directory;
    FileRegistry files;
    Printer printer;
    Console console;
    App app;
};

// Ends the process with the trail when the run takes far longer than it ever should.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, std::function<void()> report)
        : thread_([this, limit, report] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                  report();
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

struct RunCase {
    unsigned seed;
    int keys;
    int subjects;    // banks of 3, 4, 5 ... questions in slots 1 on
    int scoreLines;  // lines already in the score log
};

class RandomKeyRun : public BankTest, public ::testing::WithParamInterface<RunCase> {
protected:
    void SetUp() override {
        BankTest::SetUp();
        writeSubjects(GetParam().subjects);
        std::string log;
        for (int line = 1; line <= GetParam().scoreLines; ++line) {
            std::string record = "12-01-2026Subject 1                     Learn 10  80";
            record.resize(scoreBytes, ' ');
            log += record;
        }
        if (!log.empty()) writeFile(driveC() / "SCORES.DAT", log);
        writeFile(driveC() / "SCORE.CNT", std::to_string(GetParam().scoreLines) + "\r\n");
        random_.seed(GetParam().seed);
    }

    // The next steps of the script, chosen from what is on screen now; then this again.
    void nextStep(const Screen& s) {
        if (HasFatalFailure() || played_ >= GetParam().keys) return;
        ++played_;
        ASSERT_LE(program_->files.openCount(), FileRegistry::maxOpenFiles) << trail();
        const std::string text = screenText(s);
        for (const auto& [name, marks] : landmarks)
            for (const auto& mark : marks)
                if (text.find(mark) != std::string::npos) reached_.insert(name);
        if (text.find("Error Status") != std::string::npos) ++errorScreens_;
        // A screen that no key leads away from is a hang on the virtual clock.
        if (isMainMenu(s)) lastMenuKey_ = played_;
        longestAway_ = std::max(longestAway_, played_ - lastMenuKey_);
        ASSERT_LT(played_ - lastMenuKey_, 5000) << "no way back to the main menu" << trail();
        if (isMainMenu(s)) {
            checkFiles("at the main menu");
            if (HasFatalFailure()) return;
            menuKey();
        } else if (promptEntry(text)) {
        } else if (text.find("Edit Field is Now Activated") != std::string::npos) {
            editorKey();
        } else {
            dialogueKey();
        }
        backend_.check([this](const Screen& screen) { nextStep(screen); });
    }

    int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(roll(static_cast<int>(items.size())))];
    }

    void press(const std::string& key) {
        trail_.push_back(keyName(key));
        if (trail_.size() > 120) trail_.pop_front();
        backend_.key(key);
    }
    void pause(double seconds) {
        trail_.push_back("<wait " + std::to_string(int(seconds)) + "s>");
        if (trail_.size() > 120) trail_.pop_front();
        backend_.wait(seconds);
    }
    void typeText(std::string_view text) {
        for (const char ch : text) press(std::string(1, ch));
    }
    void printable() { press(std::string(1, char(32 + roll(95)))); }
    void anyLetter() { press(std::string(1, char((roll(2) ? 'A' : 'a') + roll(26)))); }

    void menuKey() {
        const int r = roll(1000);
        if (r < 920) {
            const char letter = char('A' + roll(16));  // A to P
            dispatched_.insert(letter);
            press(std::string(1, roll(4) ? letter : char(letter + 32)));
        } else if (r < 935) {
            dispatched_.insert('Q');
            press("Q");
        } else if (r < 955) {
            press(keys::altD);
        } else if (r < 970) {
            pause(125);  // long enough for the attract screen
        } else {
            press(pick(std::vector<std::string>{"1", keys::enter, keys::esc, keys::up, "R"}));
        }
    }

    void editorKey() {
        static const std::vector<std::string> moves = {
            keys::up,   keys::down,      keys::left,     keys::right,    keys::home,
            keys::end,  keys::pageUp,    keys::pageDown, keys::ctrlLeft, keys::ctrlRight,
            keys::tab,  keys::backspace, keys::del,      keys::insert,   keys::altG,
            keys::altY, "\x19" /* Ctrl+Y */};
        static const std::vector<std::string> finishes = {"\x01", "\x03", "\x04", "\x12"};
        const int r = roll(100);
        if (r < 4) {
            // Now and then a question of the right shape, so that saving is reached too.
            typeText("Which one?");
            press(keys::enter);
            press(keys::enter);
            typeText("A. this one");
            press(keys::enter);
            typeText("B. that one");
            press("\x01");
        } else if (r < 50) {
            printable();
        } else if (r < 55) {
            press(pick(std::vector<std::string>{"A", "B", "C", ".", " "}));
        } else if (r < 80) {
            press(pick(moves));
        } else if (r < 90) {
            press(keys::enter);
        } else if (r < 95) {
            press(pick(finishes));
        } else if (r < 97) {
            press(keys::esc);
        } else {
            press(keys::extended(59 + roll(10)));  // F1 to F10
        }
    }

    // Half the time at a prompt of the table, one of its entries.
    bool promptEntry(const std::string& text) {
        for (const PromptEntries& prompt : promptEntries) {
            if (text.find(prompt.shown) == std::string::npos ||
                (prompt.absent && text.find(prompt.absent) != std::string::npos))
                continue;
            if (roll(2)) return false;
            typeText(pick(prompt.entries));
            if (prompt.line) press(keys::enter);
            return true;
        }
        return false;
    }

    void dialogueKey() {
        const int r = roll(1000);
        if (r < 130) {
            press(pick(std::vector<std::string>{"Y", "N", "y", "n"}));
        } else if (r < 300) {
            press(std::string(1, char('0' + roll(10))));
        } else if (r < 450) {
            press(keys::enter);
        } else if (r < 600) {
            press(std::string(1, char('A' + roll(6))));  // the subjects and the choices
        } else if (r < 680) {
            anyLetter();
        } else if (r < 730) {
            press(keys::esc);
        } else if (r < 800) {
            printable();
        } else if (r < 880) {
            press(pick(std::vector<std::string>{keys::up, keys::down, keys::left, keys::right,
                                                keys::backspace, keys::del, keys::insert, keys::tab,
                                                keys::altG, keys::altY, "\x19", "\x03", "\x01"}));
        } else if (r < 960) {
            pause(1 + roll(10));
        } else if (r < 975) {
            pause(60 + roll(200));  // a timed test's deadline, a slow flash overview
        } else {
            press(
                pick(std::vector<std::string>{"ALL", ":", "-", "/", "\\", ",", "\""}).substr(0, 1));
        }
    }

    // The files of every data folder the run has used must agree with each other.
    void checkFiles(const std::string& where) {
        ASSERT_EQ(program_->files.openCount(), 0) << where << trail();
        // One descriptor more is the lock the program holds on its data directory.
        ASSERT_LE(openDescriptors(), baseDescriptors_ + 1) << where << trail();
        for (const auto& entry : fs::recursive_directory_iterator(root())) {
            if (!entry.is_regular_file()) continue;
            if (upperText(entry.path().filename().string()) == "SUBJECT.DAT")
                checkCatalogue(entry.path().parent_path(), where);
            if (upperText(entry.path().filename().string()) == "SCORE.CNT")
                checkScores(entry.path().parent_path(), where);
            if (upperText(entry.path().filename().string()) == "TEMPA")
                FAIL() << "TEMPA left in " << entry.path() << " " << where << trail();
            if (HasFatalFailure()) return;
        }
    }

    static std::map<std::string, fs::path> filesOf(const fs::path& folder) {
        std::map<std::string, fs::path> out;
        for (const auto& entry : fs::directory_iterator(folder))
            out[upperText(entry.path().filename().string())] = entry.path();
        return out;
    }

    void checkCatalogue(const fs::path& folder, const std::string& where) {
        const std::string text = fileText(folder / "SUBJECT.DAT");
        const auto files = filesOf(folder);
        std::vector<std::pair<std::string, long>> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t stop = text.find("\r\n", start);
            ASSERT_NE(stop, std::string::npos) << "unended catalogue line in " << folder << where;
            const std::string line = text.substr(start, stop - start);
            start = stop + 2;
            const std::size_t comma = line.rfind(',');
            ASSERT_TRUE(comma != std::string::npos && line.size() >= 2 && line[0] == '"' &&
                        line[comma - 1] == '"')
                << "catalogue line <" << line << "> in " << folder << " " << where << trail();
            lines.emplace_back(line.substr(1, comma - 2), std::atol(line.c_str() + comma + 1));
        }
        ASSERT_LE(lines.size(), 21u) << folder << where << trail();
        if (folder == driveC() && text != lastCatalogue_) {
            lastCatalogue_ = text;
            ++catalogueChanges_;
        }
        bool listEnded = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& [name, count] = lines[i];
            const bool free = name == "NO DATA" || count < 1;
            if (free) {
                listEnded = true;
                continue;
            }
            ASSERT_FALSE(listEnded)
                << "subject " << i + 1 << " \"" << name << "\" follows a free slot in " << folder
                << " " << where << "\n"
                << text << trail();
            const auto bank = files.find(upperText(testFileNameFor(int(i + 1))));
            const std::uintmax_t size = bank == files.end() ? 0 : fs::file_size(bank->second);
            ASSERT_LE(static_cast<std::uintmax_t>(count) * recordBytes, size)
                << "subject " << i + 1 << " counts " << count << " questions, its bank holds "
                << size << " bytes, in " << folder << " " << where << trail();
            const std::string bytes = fileText(bank->second);
            for (long k = 0; k < count; ++k) {
                const char answer = bytes[static_cast<std::size_t>(k) * recordBytes + 715];
                ASSERT_TRUE(answer == ' ' || (answer >= 'A' && answer <= 'Z'))
                    << "question " << k + 1 << " of subject " << i + 1 << " has the answer <"
                    << answer << "> in " << folder << " " << where << trail();
            }
        }
    }

    void checkScores(const fs::path& folder, const std::string& where) {
        const std::string counter = fileText(folder / "SCORE.CNT");
        const auto files = filesOf(folder);
        const auto log = files.find("SCORES.DAT");
        const std::uintmax_t size = log == files.end() ? 0 : fs::file_size(log->second);
        const long count = std::atol(counter.c_str());
        mostScores_ = std::max(mostScores_, count);
        ASSERT_EQ(size % scoreBytes, 0u) << folder << where << trail();
        const std::string lines = log == files.end() ? std::string() : fileText(log->second);
        static const std::set<std::string> modes = {"Learn", "Match", "Test ", "Time "};
        for (std::size_t at = 0; at + scoreBytes <= lines.size(); at += scoreBytes) {
            const std::string line = lines.substr(at, scoreBytes);
            ASSERT_TRUE(line[2] == '-' && line[5] == '-' && modes.count(line.substr(40, 5)))
                << "score line " << at / scoreBytes + 1 << " <" << line << "> in " << folder << " "
                << where << trail();
        }
        ASSERT_EQ(static_cast<std::uintmax_t>(count), size / scoreBytes)
            << "SCORE.CNT <" << counter << "> against " << size / scoreBytes << " score lines in "
            << folder << " " << where << trail();
    }

    std::string trail() const {
        std::string out = "\nseed " + std::to_string(GetParam().seed) + ", key " +
                          std::to_string(played_) + ", last keys:";
        for (const auto& k : trail_) out += " " + k;
        if (program_) out += "\n" + program_->console.screen().dump();
        return out;
    }

    std::mt19937 random_;
    int played_ = 0;
    int baseDescriptors_ = 0;
    std::deque<std::string> trail_;
    std::set<char> dispatched_;
    std::set<std::string> reached_;
    int errorScreens_ = 0;
    std::string lastCatalogue_;
    int catalogueChanges_ = 0;
    long mostScores_ = 0;
    int lastMenuKey_ = 0;
    int longestAway_ = 0;
    Program* program_ = nullptr;
};

TEST_P(RandomKeyRun, EndsWithFilesThatAgree) {
    const auto began = std::chrono::steady_clock::now();
    Watchdog watchdog(std::chrono::seconds(240),
                      [this] { std::fprintf(stderr, "random-key run hung%s\n", trail().c_str()); });
    int starts = 0;
    std::unique_ptr<Program> program;
    backend_.check([this](const Screen& screen) { nextStep(screen); });
    while (!HasFatalFailure()) {
        // Every other start on average has no command line, so the drive question comes.
        settings_.commandLine = starts == 0 || roll(2) ? "/C:\\" : "";
        program = std::make_unique<Program>(settings_, backend_);
        program_ = program.get();
        if (starts++ == 0) baseDescriptors_ = openDescriptors();
        try {
            runProgram(program->app);
        } catch (const ScriptEnded&) {
            break;
        } catch (const ProgramExit&) {
            continue;
        } catch (const std::exception& error) {
            FAIL() << "escaped: " << error.what() << trail();
        }
    }
    if (HasFatalFailure()) return;
    EXPECT_EQ(played_, GetParam().keys);
    // The script may end in the middle of a flow: what is on disk must agree even then.
    program->app.closeAllFiles();
    checkFiles("after the run");

    std::string seen;
    for (const auto& name : reached_) seen += " [" + name + "]";
    std::printf(
        "seed %u: %d keys, %d starts, %d shell hand-overs, %d error screens, "
        "%d catalogues, up to %ld scores, at most %d keys away from the menu, %.1f s; seen%s\n",
        GetParam().seed, played_, starts, backend_.shellRuns(), errorScreens_, catalogueChanges_,
        mostScores_, longestAway_,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(),
        seen.c_str());
    for (char letter = 'A'; letter <= 'Q'; ++letter)
        EXPECT_TRUE(dispatched_.count(letter)) << "menu letter " << letter << " never chosen";
    EXPECT_GT(backend_.shellRuns(), 0);
    for (const auto& [name, marks] : landmarks)
        EXPECT_TRUE(reached_.count(name)) << name << " never shown";
}

// A run of 20,000 keys over each of three data folders: a few small banks, a full catalogue,
// and a score log two lines short of full. SCHOLARKEEP_SOAK_SEEDS=n adds n runs of 50,000 keys
// (seeds from 101) for a longer search.
std::vector<RunCase> runCases() {
    std::vector<RunCase> cases = {{1, 20000, 4, 0}, {2, 20000, 20, 0}, {3, 20000, 3, 98}};
    const char* more = std::getenv("SCHOLARKEEP_SOAK_SEEDS");
    const int extra = more ? std::atoi(more) : 0;
    for (int i = 0; i < extra; ++i) {
        const int folder = i % 3;
        cases.push_back({101u + unsigned(i), 50000,
                         folder == 0   ? 4
                         : folder == 1 ? 20
                                       : 3,
                         folder == 2 ? 98 : 0});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Soak, RandomKeyRun, ::testing::ValuesIn(runCases()),
                         [](const auto& paramInfo) {
                             return "Seed" + std::to_string(paramInfo.param.seed);
                         });

}  // namespace
}  // namespace sk::test
