// Power cuts at every point of a change. The file registry records each file operation of the
// change (creations, writes with their bytes, truncations, renames, removals, file and folder
// syncs); a model of the disk replays them and, after each one, rebuilds the states a power
// cut there may leave in the data folder:
// - entry changes (creations, renames, removals) made since the folder's last sync reach the
//   disk in order (a prefix of them: the file systems that keep that order), or in any subset
//   (the ones that promise only what a sync made durable);
// - writes not yet synced are absent, present, or present in part, page by page.
// Each state is then opened by the real start-up, which must find every question saved before
// the change exactly once with every count matching its bank, the change wholly done or wholly
// undone, and a new change working after it. Where the states are too many, they are sampled
// with a fixed seed. A change is one row of the table at the end: its name, the keys before
// it, the keys that make it (or any code, arm() called just before the change), and the size
// of subject A's bank. Only what goes through the file registry is recorded, and only the
// data folder's own files are rebuilt. A restore is a row too: after every state its next
// start leaves the data files byte for byte as the backup holds them or as they were before.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editing/key_script.h"
#include "exchange/subcommands.h"
#include "flows/change_fixture.h"
#include "flows/editing_flow_fixture.h"
#include "store/backup.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t pageBytes = 4096;

// The data folder as a power cut leaves it: each name with its bytes.
using FolderState = std::map<std::string, std::string>;

// What the disk holds of one folder and what may still change on it, replayed one recorded
// operation at a time. Files are known by a number of their own (an inode's number comes back
// once its file is freed).
class DiskModel {
public:
    enum class Order { kept, any };

    DiskModel(fs::path folder, const std::vector<std::pair<std::string, std::string>>& files)
        : folder_(fs::weakly_canonical(folder)) {
        for (const auto& [name, bytes] : files) {
            struct stat st {};
            ::stat((folder / name).c_str(), &st);
            const int id = newFile(st.st_ino);
            contents_[static_cast<std::size_t>(id)] = bytes;
            durable_[static_cast<std::size_t>(id)] = std::make_shared<const std::string>(bytes);
            names_[name] = id;
        }
        durableNames_ = names_;
    }

    void apply(const FileEvent& event) {
        switch (event.kind) {
            case FileEvent::Kind::create:
                if (!inFolder(event.path)) {
                    idOf_.erase(event.file);
                    return;
                }
                changeEntry({Entry::set, name(event.path), newFile(event.file), {}});
                break;
            case FileEvent::Kind::write:
            case FileEvent::Kind::truncate: {
                const auto found = idOf_.find(event.file);
                if (found == idOf_.end()) return;
                auto write = std::make_shared<const Write>(
                    Write{serial_++, event.kind == FileEvent::Kind::truncate, event.offset,
                          event.bytes, event.size});
                applyWrite(contents_[static_cast<std::size_t>(found->second)], *write,
                           ~std::uint64_t{0});
                pending_[static_cast<std::size_t>(found->second)].push_back(std::move(write));
                break;
            }
            case FileEvent::Kind::rename: {
                const bool from = inFolder(event.path), to = inFolder(event.to);
                const auto held = from ? names_.find(name(event.path)) : names_.end();
                if (held == names_.end()) return;
                // One entry change: the name moves whole, or not at all.
                changeEntry({to ? Entry::move : Entry::remove, name(event.path), held->second,
                             to ? name(event.to) : std::string()});
                break;
            }
            case FileEvent::Kind::unlink:
                if (inFolder(event.path) && names_.count(name(event.path)) != 0)
                    changeEntry({Entry::remove, name(event.path), 0, {}});
                break;
            case FileEvent::Kind::syncFile: {
                const auto found = idOf_.find(event.file);
                if (found == idOf_.end()) return;
                const auto id = static_cast<std::size_t>(found->second);
                durable_[id] = std::make_shared<const std::string>(contents_[id]);
                pending_[id].clear();
                ++versions_[id];
                break;
            }
            case FileEvent::Kind::syncFolder:
                if (fs::weakly_canonical(event.path) == folder_) {
                    durableNames_ = names_;
                    entries_.clear();
                }
                break;
        }
    }

    // A state a power cut now may leave, described by what it takes from the pending
    // changes; `key` tells two descriptions apart, `build` makes the folder.
    struct Write;
    struct CutFile {
        std::shared_ptr<const std::string> durable;
        std::vector<std::pair<std::shared_ptr<const Write>, std::uint64_t>> writes;
    };
    struct Cut {
        std::string key;
        std::map<std::string, CutFile> files;
    };

    // The states a power cut now may leave under `order`, at most `most` of the entry
    // subsets (sampled when there are more), each with a few choices of the pending writes.
    void cutsNow(Order order, std::mt19937& random, std::size_t most,
                 const std::function<void(Cut)>& take) const {
        const std::size_t m = entries_.size();
        std::vector<std::vector<bool>> subsets;
        for (std::size_t p = 0; p <= m; ++p) {
            std::vector<bool> prefix(m, false);
            std::fill_n(prefix.begin(), p, true);
            subsets.push_back(prefix);
        }
        if (order == Order::any && m > 1) {
            if (m < 20 && (std::size_t{1} << m) <= most) {
                subsets.clear();
                for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << m); ++bits) {
                    std::vector<bool> subset(m);
                    for (std::size_t k = 0; k < m; ++k) subset[k] = (bits >> k & 1u) != 0;
                    subsets.push_back(subset);
                }
            } else {
                // Each one entry change lost, then random subsets.
                for (std::size_t k = 0; k < m; ++k) {
                    std::vector<bool> subset(m, true);
                    subset[k] = false;
                    subsets.push_back(subset);
                }
                std::bernoulli_distribution coin(0.5);
                while (subsets.size() < most) {
                    std::vector<bool> subset(m);
                    for (std::size_t k = 0; k < m; ++k) subset[k] = coin(random);
                    subsets.push_back(subset);
                }
            }
        }
        for (const std::vector<bool>& subset : subsets) {
            std::map<std::string, int> names = durableNames_;
            for (std::size_t k = 0; k < m; ++k) {
                if (!subset[k]) continue;
                applyEntry(names, entries_[k]);
            }
            // The pending writes of the files named: all there, none, and two mixes where
            // each is there, missing or there in part.
            std::vector<std::size_t> written;
            for (const auto& [entryName, id] : names) {
                if (!pending_[static_cast<std::size_t>(id)].empty())
                    written.push_back(static_cast<std::size_t>(id));
            }
            std::sort(written.begin(), written.end());
            written.erase(std::unique(written.begin(), written.end()), written.end());
            const int mixes = written.empty() ? 1 : 4;
            for (int mix = 0; mix < mixes; ++mix) {
                // For each pending write a choice: 0 missing, ~0 whole, else a seed for the
                // pages kept; the same for a file under two names.
                std::map<std::size_t, std::vector<std::uint64_t>> choices;
                for (const std::size_t id : written) {
                    for (std::size_t w = 0; w < pending_[id].size(); ++w) {
                        std::uint64_t choice = mix == 0 ? ~std::uint64_t{0} : 0;
                        if (mix >= 2) {
                            const auto roll = random() % 3;
                            choice = roll == 0 ? 0 : roll == 1 ? ~std::uint64_t{0} : random() | 1;
                        }
                        choices[id].push_back(choice);
                    }
                }
                Cut cut;
                std::ostringstream key;
                for (const auto& [entryName, id] : names) {
                    const auto index = static_cast<std::size_t>(id);
                    CutFile& file = cut.files[entryName];
                    file.durable = durable_[index];
                    key << entryName << '=' << id << '@' << versions_[index];
                    const auto chosen = choices.find(index);
                    for (std::size_t w = 0; chosen != choices.end() && w < chosen->second.size();
                         ++w) {
                        if (chosen->second[w] == 0) continue;
                        file.writes.emplace_back(pending_[index][w], chosen->second[w]);
                        key << ',' << pending_[index][w]->serial << ':' << chosen->second[w];
                    }
                    key << ';';
                }
                cut.key = key.str();
                take(std::move(cut));
            }
        }
    }

    static FolderState build(const Cut& cut) {
        FolderState state;
        for (const auto& [entryName, file] : cut.files) {
            std::string bytes = *file.durable;
            for (const auto& [write, choice] : file.writes) applyWrite(bytes, *write, choice);
            state[entryName] = std::move(bytes);
        }
        return state;
    }

    struct Write {
        std::size_t serial;
        bool truncate;
        off_t offset;
        std::string bytes;
        off_t size;
    };

private:
    struct Entry {
        enum Kind { set, remove, move } kind;
        std::string name;
        int id;
        std::string to;  // move
    };
    static void applyEntry(std::map<std::string, int>& names, const Entry& entry) {
        switch (entry.kind) {
            case Entry::set:
                names[entry.name] = entry.id;
                break;
            case Entry::remove:
                names.erase(entry.name);
                break;
            case Entry::move:
                names.erase(entry.name);
                names[entry.to] = entry.id;
                break;
        }
    }
    // The pages of a write a power cut keeps: all with `choice` ~0, else those the seed picks.
    static void applyWrite(std::string& file, const Write& write, std::uint64_t choice) {
        if (write.truncate) {
            file.resize(static_cast<std::size_t>(write.size), '\0');
            return;
        }
        const auto offset = static_cast<std::size_t>(write.offset);
        std::mt19937_64 pages(choice);
        for (std::size_t at = 0; at < write.bytes.size();) {
            // Pages of the file, not of the write.
            const std::size_t end = std::min(
                write.bytes.size(), (offset + at) / pageBytes * pageBytes + pageBytes - offset);
            const bool kept = choice == ~std::uint64_t{0} || (pages() & 1u) != 0;
            if (kept) {
                if (file.size() < offset + end) file.resize(offset + end, '\0');
                file.replace(offset + at, end - at, write.bytes, at, end - at);
            }
            at = end;
        }
    }

    bool inFolder(const fs::path& path) const {
        return fs::weakly_canonical(path.parent_path()) == folder_;
    }
    static std::string name(const fs::path& path) { return path.filename().string(); }

    int newFile(ino_t inode) {
        const int id = static_cast<int>(contents_.size());
        contents_.emplace_back();
        durable_.push_back(std::make_shared<const std::string>());
        pending_.emplace_back();
        versions_.push_back(0);
        idOf_[inode] = id;
        return id;
    }

    void changeEntry(Entry entry) {
        applyEntry(names_, entry);
        entries_.push_back(std::move(entry));
    }

    fs::path folder_;
    std::map<std::string, int> names_, durableNames_;
    std::vector<Entry> entries_;  // since the folder's last sync
    std::map<ino_t, int> idOf_;
    std::vector<std::string> contents_;
    std::vector<std::shared_ptr<const std::string>> durable_;         // as of each file's last sync
    std::vector<std::vector<std::shared_ptr<const Write>>> pending_;  // since each file's last sync
    std::vector<std::size_t> versions_;
    std::size_t serial_ = 0;
};

struct PowerCutCase;

// An operation as a failure shows it.
std::string describe(const FileEvent& event) {
    const auto name = [](const fs::path& path) { return path.filename().string(); };
    switch (event.kind) {
        case FileEvent::Kind::create:
            return "create " + name(event.path) + " #" + std::to_string(event.file);
        case FileEvent::Kind::write:
            return "write #" + std::to_string(event.file) + " " +
                   std::to_string(event.bytes.size()) + " bytes at " + std::to_string(event.offset);
        case FileEvent::Kind::truncate:
            return "truncate #" + std::to_string(event.file) + " to " + std::to_string(event.size);
        case FileEvent::Kind::rename:
            return "rename " + name(event.path) + " " + name(event.to);
        case FileEvent::Kind::unlink:
            return "unlink " + name(event.path);
        case FileEvent::Kind::syncFile:
            return "sync #" + std::to_string(event.file);
        case FileEvent::Kind::syncFolder:
            return "sync folder " + name(event.path);
    }
    return {};
}

class PowerCutTest : public ChangeTest, public ::testing::WithParamInterface<PowerCutCase> {
public:
    ScriptedBackend& backend() { return backend_; }
    void runToEnd() { runProgramToEnd(); }
    App& program() { return app(); }
    std::filesystem::path workFolder() const { return cwd(); }

    // A backup of the folder as it stands, then the folder changed since: subject A's bank
    // one question shorter and of other questions, a fourth subject, a third score logged.
    void backUpThenChange(int questions) {
        backupName_ = backUpFolder(driveC(), "by hand", backupTime).name;
        ASSERT_FALSE(backupName_.empty());
        writeBank(1, "since", questions - 1);
        writeBank(4, tagOf(4), countOf(4));
        writeCatalogue({{subjectOf(1), questions - 1},
                        {subjectOf(2), countOf(2)},
                        {subjectOf(3), countOf(3)},
                        {subjectOf(4), countOf(4)},
                        {"NO DATA", 0}});
        writeFile(driveC() / scoreLog::fileName, std::string(3 * scoreLog::recordLength, 's'));
        writeFile(driveC() / "SCORE.CNT", "3\r\n");
    }
    // That backup given back, with a copy of what is there made first.
    void restoreTheBackup(const std::function<void()>& arm) {
        std::vector<std::pair<std::string, std::string>> backup;
        for (const auto& entry : fs::directory_iterator(driveC() / backupFolderName / backupName_))
            if (entry.path().filename() != "BACKUP.TXT")
                backup.emplace_back(entry.path().filename().string(), fileBytes(entry.path()));
        std::sort(backup.begin(), backup.end());
        BackupOptions options;
        options.keep = 10;
        arm();
        const RestoreOutcome restored =
            restoreBackup(app().store(), backupName_, backupTime + 600, options);
        ASSERT_TRUE(restored.done) << restored.why;
        ASSERT_FALSE(restored.savedAs.empty());
        ASSERT_EQ(directoryContents(), backup);
    }

protected:
    static constexpr std::time_t backupTime = 1798000000;
    std::string backupName_;

    PowerCutTest() { settings_.backupsKept = 0; }

    // Runs the change, recording from arm() on, then checks the states a cut may leave.
    void checkEveryCut(const PowerCutCase& row);

    // The program started afresh on the folder of a state, until it waits at the main menu,
    // or at the notice that the restore the state holds the journal of has been carried
    // through.
    void startAfreshAfterCut(bool restoreUnderWay, const std::string& where) {
        DataDirectory directory(settings_.drives, settings_.dataHome);
        FileRegistry files(directory);
        Printer printer(settings_.printer);
        ScriptedBackend backend;
        Console console(backend);
        App fresh(console, files, printer, settings_);
        try {
            runProgram(fresh);
        } catch (const ScriptEnded&) {
        }
        const Screen& screen = console.screen();
        if (restoreUnderWay) {
            EXPECT_NE(screen.dump().find("A restore of a backup was cut short"), std::string::npos)
                << where << screen.dump();
        } else {
            EXPECT_TRUE(showsMenu(screen)) << where << screen.dump();
        }
    }

    // The program started afresh on the folder, then question 1 of subject A deleted.
    void deleteFirstQuestionAfresh() {
        DataDirectory directory(settings_.drives, settings_.dataHome);
        FileRegistry files(directory);
        Printer printer(settings_.printer);
        ScriptedBackend backend;
        playKeys(backend, "GaDy");
        Console console(backend);
        App fresh(console, files, printer, settings_);
        try {
            runProgram(fresh);
        } catch (const ScriptEnded&) {
        }
    }

    // The data files as the state has them; the folders in the data folder (the backups),
    // which the model does not follow, stay as the change left them.
    void restoreState(const FolderState& state) {
        for (const auto& entry : fs::directory_iterator(driveC())) {
            if (!entry.is_directory()) fs::remove(entry.path());
        }
        for (const auto& [name, bytes] : state) writeFile(driveC() / name, bytes);
    }

    void expectNothingLeftBehind(const std::string& where) {
        for (const auto& entry : fs::directory_iterator(driveC())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.rfind("CHANGE.", 0) != 0 && name[0] != '.' && name != "TEMPA" &&
                        name != "SCORES.NEW")
                << where << ": " << name << " is left";
        }
    }
};

struct PowerCutCase {
    const char* name;
    int bankQuestions;  // subject A's bank; over 1 MiB from 1,425 questions
    bool backups;
    std::function<void(PowerCutTest&, const std::function<void()>& arm)> run;
    int subjects = 3;
    bool changes = true;  // false: the change is undone by the program itself
    // Done to the folder before the change, once the rows' common files are written.
    std::function<void(PowerCutTest&, int bankQuestions)> prepare = {};
    // A restore: every data file after the next start is as before the change or as the
    // change leaves it, and the start says so when it carried the restore through.
    bool restore = false;
};

void PrintTo(const PowerCutCase& row, std::ostream* out) {
    *out << row.name << " at " << row.bankQuestions << " questions";
}

// At most this many states are opened for a change, drawn with a fixed seed from all found.
constexpr std::size_t statesOpened = 160;
// Entry subsets tried at one point under the weak order, at most.
constexpr std::size_t subsetsTried = 64;

void PowerCutTest::checkEveryCut(const PowerCutCase& row) {
    const auto initial = directoryContents();
    const SavedState before = savedState();
    std::vector<FileEvent> events;
    row.run(*this, [this, &events] {
        app().files.recordTo([&events](const FileEvent& event) { events.push_back(event); });
    });
    app().files.recordTo({});
    app().closeAllFiles();
    if (::testing::Test::HasFatalFailure()) return;
    // Each fresh start takes the folder's lock.
    app().dataLock.release();
    const SavedState after = savedState();
    const auto finalFiles = directoryContents();
    if (row.changes) {
        ASSERT_NE(before, after) << "the change changed nothing";
    } else {
        ASSERT_EQ(before, after) << "the change was not undone";
    }
    ASSERT_FALSE(events.empty());
    settings_.backupsKept = 0;

    // Every state, each under the orders it arises in, found once.
    std::mt19937 random(20270103);
    std::map<std::string, std::pair<DiskModel::Cut, std::string>> cuts;
    DiskModel disk(driveC(), initial);
    std::size_t point = 0;
    const auto collect = [&] {
        for (const auto order : {DiskModel::Order::kept, DiskModel::Order::any}) {
            disk.cutsNow(order, random, subsetsTried, [&](DiskModel::Cut cut) {
                const std::string key = cut.key;
                const std::string where =
                    std::string(order == DiskModel::Order::kept ? "entries in order"
                                                                : "entries in any order") +
                    ", cut after operation " + std::to_string(point);
                cuts.try_emplace(key, std::move(cut), where);
            });
        }
    };
    collect();
    for (const FileEvent& event : events) {
        disk.apply(event);
        ++point;
        collect();
    }

    std::vector<const std::pair<DiskModel::Cut, std::string>*> chosen;
    for (const auto& [key, cut] : cuts) chosen.push_back(&cut);
    if (chosen.size() > statesOpened) {
        std::shuffle(chosen.begin(), chosen.end(), random);
        chosen.resize(statesOpened);
    }
    std::string operations;
    for (std::size_t k = 0; k < events.size(); ++k)
        operations += "\n  " + std::to_string(k + 1) + ": " + describe(events[k]);
    for (const auto* cut : chosen) {
        std::string where = cut->second + "; the folder holds";
        for (const auto& [name, file] : cut->first.files) where += " " + name;
        where += "; the operations:" + operations + "\n";
        const FolderState state = DiskModel::build(cut->first);
        restoreState(state);
        try {
            startAfreshAfterCut(row.restore && state.contains(journalFileName), where);
        } catch (const DeviceError& error) {
            ADD_FAILURE() << where << ": the start-up failed with " << error.code;
            break;
        }
        const SavedState found = savedState();
        EXPECT_TRUE(found == before || found == after)
            << where << ":\n found  " << found << "\n before " << before << "\n after  " << after;
        if (row.restore) {
            const auto files = directoryContents();
            std::string names;
            for (const auto& [name, bytes] : files) names += " " + name;
            EXPECT_TRUE(files == initial || files == finalFiles)
                << where << ": the data files are neither those before nor the backup's:" << names;
        }
        expectNothingLeftBehind(where);
        // A change after it works: question 1 of subject A goes, the rest stays.
        try {
            deleteFirstQuestionAfresh();
        } catch (const DeviceError& error) {
            ADD_FAILURE() << where << ": deleting a question afterwards failed with " << error.code;
            break;
        }
        SavedState expected = found;
        if (!expected.subjects.empty()) {
            --expected.subjects[0].second;
            expected.banks[0].erase(0, questionRecord::length);
        }
        EXPECT_EQ(savedState(), expected) << where << ": deleting a question afterwards";
        if (::testing::Test::HasFailure()) break;
    }
    RecordProperty("states", static_cast<int>(cuts.size()));
    RecordProperty("opened", static_cast<int>(chosen.size()));
}

TEST_P(PowerCutTest, EveryStateACutLeavesOpensWithTheChangeWhollyDoneOrUndone) {
    const PowerCutCase& row = GetParam();
    writeSubjects(row.subjects);
    writeBank(1, tagOf(1), row.bankQuestions);
    std::vector<std::pair<std::string, int>> entries = {{subjectOf(1), row.bankQuestions}};
    for (int slot = 2; slot <= row.subjects; ++slot)
        entries.emplace_back(subjectOf(slot), countOf(slot));
    entries.emplace_back("NO DATA", 0);
    writeCatalogue(entries);
    writeFile(driveC() / scoreLog::fileName, std::string(2 * scoreLog::recordLength, 'o'));
    writeFile(driveC() / "SCORE.CNT", "2\r\n");
    if (row.prepare) row.prepare(*this, row.bankQuestions);
    if (::testing::Test::HasFatalFailure()) return;
    if (row.backups) settings_.backupsKept = 10;
    checkEveryCut(row);
}

// The keys up to the change, arm(), then the keys that make it, run to their end.
std::function<void(PowerCutTest&, const std::function<void()>&)> keysRun(std::string before,
                                                                         std::string change) {
    return [before, change](PowerCutTest& test, const std::function<void()>& arm) {
        playKeys(test.backend(), before);
        test.backend().then(arm);
        playKeys(test.backend(), change);
        test.runToEnd();
    };
}

// An import from the command line into subject A.
void importIntoA(PowerCutTest& test, const std::function<void()>& arm) {
    std::string aiken;
    for (int k = 1; k <= 3; ++k)
        aiken += "Imported " + std::to_string(k) + "?\nA. yes\nB. no\nANSWER: A\n\n";
    std::ofstream(test.workFolder() / "more.txt", std::ios::binary) << aiken;
    ImportRequest request;
    request.file = (test.workFolder() / "more.txt").string();
    request.into = 'A';
    test.program().shell.dataPath = "C:\\";
    std::ostringstream out, err;
    arm();
    ASSERT_EQ(importBank(test.program(), request, out, err), 0) << err.str();
}

const std::string logAScore = "LA1{Enter}1{Enter}";

// The changes, each at a small bank and at one over 1 MiB. Another change is another row.
std::vector<PowerCutCase> powerCutCases() {
    const std::vector<PowerCutCase> changes = {
        {"InsertBeforeQuestion1", 0, false, keysRun("GaI", "B" + questionKeys("Inserted"))},
        {"DeleteQuestion2", 0, false, keysRun("GaN", "Dy")},
        // The room made, then the new question abandoned: the room closed again.
        {"AbandonAnInsertion", 0, false, keysRun("GaI", "B{CtrlD}xN"), 3, false},
        {"AddAtTheEnd", 0, false, keysRun("Fa", questionKeys("Added"))},
        {"DeleteSubjectA", 0, false, keysRun("HA", "Y")},
        {"DeleteSubjectAWithItsBackup", 0, true, keysRun("HA", "Y")},
        // Twenty banks renamed: far more states than are opened.
        {"DeleteSubjectAOfTwenty", 0, false, keysRun("HA", "Y"), 20},
        {"MergeBIntoA", 0, false, keysRun("IA", "M")},
        {"ImportIntoA", 0, false, importIntoA},
        {"LogAScore", 0, false, keysRun(logAScore, "A")},
        // The banks, the catalogue and the score log given back, and a bank made since
        // removed.
        {"RestoreABackup", 0, false,
         [](PowerCutTest& test, const std::function<void()>& arm) { test.restoreTheBackup(arm); },
         3, true, [](PowerCutTest& test, int questions) { test.backUpThenChange(questions); },
         true},
    };
    std::vector<PowerCutCase> rows;
    for (const int questions : {4, 1500}) {
        for (PowerCutCase row : changes) {
            row.bankQuestions = questions;
            rows.push_back(row);
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(PowerCut, PowerCutTest, ::testing::ValuesIn(powerCutCases()),
                         [](const auto& paramInfo) {
                             return std::string(paramInfo.param.name) +
                                    (paramInfo.param.bankQuestions > 1000 ? "_OverAMebibyte"
                                                                          : "_Small");
                         });

}  // namespace
}  // namespace sk::test
