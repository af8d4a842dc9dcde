// Files in the data folder and its backups that the program never writes there: a named pipe,
// a link to a device that never ends, a device, a plan's name with a line end in it, texts
// with control characters, a sparse history of 1 GB. Against each, a start of the program and
// the commands that read the folder run in a child with a time limit, so that a hang fails
// the case instead of holding up the run; each must come to its end, and do it right.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "console/temp_folder.h"
#include "history/review_store.h"
#include "maintenance/bank_fixture.h"
#include "store/backup.h"
#include "terminal/tmux_session.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

constexpr int timeLimit = 60;  // seconds; far past what any case takes on a loaded machine

struct HostileCase {
    const char* name;
    // Puts the hostile file in place; the folder holds two subjects and one backup, `copy`.
    std::function<void(const fs::path& folder, const std::string& copy)> make;
    // Looks at the folder and at what each command printed, once all have run.
    std::function<void(const fs::path& folder, const std::vector<CommandResult>& results)> check =
        {};
    bool backupsOff = false;
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

class HostileFilesTest : public BankTest, public ::testing::WithParamInterface<HostileCase> {
protected:
    // The program started in a child that gives up after the time limit; true when it came
    // to its first screen (the menu, or the error screen telling what the start found).
    bool startsWithinTheLimit() {
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(timeLimit);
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
            const Screen& s = console.screen();
            const bool shown = showsMenu(s) || s.dump().find("Error Status") != std::string::npos;
            ::_exit(shown ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_FALSE(WIFSIGNALED(status)) << "the start was stopped by signal " << WTERMSIG(status);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    bool showsMenu(const Screen& s) {
        return s.rowText(3).find("M A I N     M E N U") != std::string::npos;
    }

    CommandResult run(std::vector<std::string> arguments, bool backupsOff) {
        arguments.insert(arguments.begin(), SCHOLARKEEP_BINARY);
        arguments.push_back("/C:\\");
        return runCommand(arguments,
                          {"SCHOLARKEEP_DRIVE_C=" + driveC().string(),
                           "XDG_DATA_HOME=" + (root() / "home").string(), "HOME=" + root().string(),
                           backupsOff ? "SCHOLARKEEP_BACKUPS=0" : "SCHOLARKEEP_BACKUPS"},
                          "/dev/null", timeLimit);
    }
    fs::path root() const { return driveC().parent_path(); }
};

TEST_P(HostileFilesTest, TheStartAndEveryCommandComeToTheirEnd) {
    const HostileCase& c = GetParam();
    writeSubjects(2);
    const std::string copy = backUpFolder(driveC(), "by hand", 1798000000).name;
    ASSERT_FALSE(copy.empty());
    c.make(driveC(), copy);
    settings_.backupsKept = c.backupsOff ? 0 : 10;

    EXPECT_TRUE(startsWithinTheLimit());
    std::vector<CommandResult> results;
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"subjects"}, {"backup", "--list"}, {"backup"}, {"stats"}, {"restore", copy}}) {
        results.push_back(run(command, c.backupsOff));
        const CommandResult& r = results.back();
        EXPECT_NE(r.status, 128 + SIGKILL) << command[0] << " ran past the time limit";
        EXPECT_LT(r.status, 128) << command[0] << ": " << r.err;
        EXPECT_EQ(r.err.find("bad file name"), std::string::npos) << command[0] << ": " << r.err;
    }
    if (c.check) c.check(driveC(), results);
}

void makeFifo(const fs::path& file) {
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0) << file;
}

// A history whose notes hold text with control characters: a window title and a bell.
void historyWithEvent(const fs::path& folder, const std::string& what) {
    {
        ReviewStore store(folder / "REVIEWS.DB");
        store.open();
        store.noteEvent({"2026-12-24 12:00", what});
    }
}

const std::string titleSequence = "\x1b]0;taken over\x07";
const std::string titleShown = "^[]0;taken over^G";

INSTANTIATE_TEST_SUITE_P(
    Hostile, HostileFilesTest,
    ::testing::Values(
        HostileCase{"SkippedListAPipe",
                    [](const fs::path& folder, const std::string&) {
                        makeFifo(folder / "BACKUP" / "SKIPPED.TXT");
                    }},
        HostileCase{"SkippedListALinkToDevZero",
                    [](const fs::path& folder, const std::string&) {
                        fs::create_symlink("/dev/zero", folder / "BACKUP" / "SKIPPED.TXT");
                    },
                    [](const fs::path& folder, const std::vector<CommandResult>& results) {
                        // The list is told as empty; the link was never written through.
                        EXPECT_EQ(results[1].out.find("Skipped:"), std::string::npos);
                        EXPECT_TRUE(fs::is_symlink(folder / "BACKUP" / "SKIPPED.TXT"));
                    }},
        HostileCase{"NoteALinkToDevZero",
                    [](const fs::path& folder, const std::string& copy) {
                        const fs::path note = folder / "BACKUP" / copy / "BACKUP.TXT";
                        fs::remove(note);
                        fs::create_symlink("/dev/zero", note);
                    }},
        HostileCase{"NoteAPipe",
                    [](const fs::path& folder, const std::string& copy) {
                        makeFifo(folder / "BACKUP" / copy / "BACKUP.TXT");
                    }},
        HostileCase{"SkippedListADevice",
                    [](const fs::path& folder, const std::string&) {
                        // A character device where the program can make one (as root); a
                        // link to one where it cannot.
                        const fs::path file = folder / "BACKUP" / "SKIPPED.TXT";
                        if (::mknod(file.c_str(), S_IFCHR | 0644, ::makedev(1, 5)) != 0)
                            fs::create_symlink("/dev/urandom", file);
                    }},
        HostileCase{"DeletionPlanNameWithALineEnd",
                    [](const fs::path& folder, const std::string&) {
                        fs::copy_file(folder / "SUBJECT.DAT", folder / "CHANGE.DEL-1-2\n");
                    },
                    [](const fs::path& folder, const std::vector<CommandResult>& results) {
                        // Set aside at the start, as any plan the program did not write.
                        EXPECT_FALSE(fs::exists(folder / "CHANGE.DEL-1-2\n"));
                        EXPECT_TRUE(fs::exists(folder / "CHANGE.BAD"));
                        EXPECT_NE(results[0].out.find("Subject 2"), std::string::npos)
                            << results[0].out << results[0].err;
                    }},
        HostileCase{"JournalNameWithALineEnd",
                    [](const fs::path& folder, const std::string&) {
                        writeBytes(folder / "CHANGE.JNL\n", "\"MARKS\",\"-\"\r\n");
                    },
                    [](const fs::path& folder, const std::vector<CommandResult>&) {
                        EXPECT_FALSE(fs::exists(folder / "CHANGE.JNL\n"));
                        EXPECT_TRUE(fs::exists(folder / "CHANGE.BAD"));
                    }},
        HostileCase{
            "ControlCharactersInANoteAndTheHistory",
            [](const fs::path& folder, const std::string& copy) {
                writeBytes(folder / "BACKUP" / copy / "BACKUP.TXT", titleSequence + "\n");
                writeBytes(folder / "BACKUP" / "SKIPPED.TXT",
                           "2026-12-01T0000\t" + titleSequence + "\tfull\x1b[2J\n");
                historyWithEvent(folder, "optimised " + titleSequence);
            },
            [](const fs::path&, const std::vector<CommandResult>& results) {
                for (const std::size_t k : {std::size_t{1}, std::size_t{3}}) {
                    EXPECT_EQ(results[k].out.find('\x1b'), std::string::npos) << results[k].out;
                    EXPECT_EQ(results[k].out.find('\x07'), std::string::npos) << results[k].out;
                    EXPECT_NE(results[k].out.find(titleShown), std::string::npos) << results[k].out;
                }
                EXPECT_NE(results[1].out.find("full^[[2J"), std::string::npos) << results[1].out;
            }},
        HostileCase{"HistoryAPipe", [](const fs::path& folder,
                                       const std::string&) { makeFifo(folder / "REVIEWS.DB"); }},
        HostileCase{
            "HistoryALinkToDevZero",
            [](const fs::path& folder,
               const std::string&) { fs::create_symlink("/dev/zero", folder / "REVIEWS.DB"); }},
        HostileCase{"SparseHistoryOfAGigabyte",
                    [](const fs::path& folder, const std::string&) {
                        historyWithEvent(folder, "made");
                        fs::resize_file(folder / "REVIEWS.DB", std::uintmax_t{1} << 30);
                    },
                    [](const fs::path& folder, const std::vector<CommandResult>&) {
                        // Every copy made since holds what the history holds, not its length.
                        for (const BackupCopy& b : listBackups(folder)) {
                            struct stat st {};
                            const fs::path file = folder / "BACKUP" / b.name / "REVIEWS.DB";
                            if (::lstat(file.c_str(), &st) != 0) continue;
                            EXPECT_LT(static_cast<std::uintmax_t>(st.st_blocks) * 512,
                                      std::uintmax_t{4} << 20)
                                << b.name;
                        }
                    }},
        HostileCase{"ACopyLeftHalfMadeByAKilledBackup",
                    [](const fs::path& folder, const std::string&) {
                        fs::create_directories(folder / "BACKUP" / "2026-12-24T0700.partial");
                        writeBytes(folder / "BACKUP" / "2026-12-24T0700.partial" / "TEST.001",
                                   "half");
                    },
                    [](const fs::path& folder, const std::vector<CommandResult>&) {
                        EXPECT_FALSE(fs::exists(folder / "BACKUP" / "2026-12-24T0700.partial"));
                    },
                    true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace sk::test
