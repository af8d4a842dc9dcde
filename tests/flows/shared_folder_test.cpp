// One data folder, several programs: while the program has an insertion open, a listing, a
// second program and an import change nothing (the change is the first program's own to
// finish); a second program is refused with a message naming the folder; and a program that
// starts while an import holds the folder waits for it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "cli/commands.h"
#include "editing/key_script.h"
#include "exchange/subcommands.h"
#include "files/directory_lock.h"
#include "flows/change_fixture.h"
#include "flows/editing_flow_fixture.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

class SharedFolderTest : public ChangeTest {
protected:
    // A subcommand as a user types it, on this test's drive C.
    int subcommand(std::vector<std::string> arguments, std::string& said) {
        arguments.push_back("--drive");
        arguments.push_back("C=" + driveC().string());
        arguments.push_back("/C:\\");
        std::ostringstream out, err;
        const int status = runSubcommand(
            arguments, [](const char*) -> const char* { return nullptr; }, out, err);
        said = out.str() + err.str();
        return status;
    }

    // A second interactive program on the folder, run until it waits at its menu or ends.
    std::optional<ProgramExit> secondProgram(Screen* shown = nullptr) {
        DataDirectory directory(settings_.drives, settings_.dataHome);
        FileRegistry files(directory);
        Printer printer(settings_.printer);
        ScriptedBackend backend;
        Console console(backend);
        App second(console, files, printer, settings_);
        std::optional<ProgramExit> ended;
        try {
            runProgram(second);
        } catch (const ScriptEnded&) {
        } catch (const ProgramExit& exit) {
            ended = exit;
        }
        if (shown) *shown = console.screen();
        return ended;
    }
};

TEST_F(SharedFolderTest, WhileAnInsertionIsOpenNoOtherProgramFinishesOrChangesAnything) {
    writeSubjects(2);
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The editor open on a question inserted before question 1.
        playKeys(backend_, "GaIB");
        backend_.then([&] {
            char c = 'r';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(go[0], &c, 1);
        });
        playKeys(backend_, questionKeys("Inserted"));
        runProgramToEnd();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const auto held = directoryContents();
    ASSERT_TRUE(fs::exists(driveC() / journalFileName));

    std::string said;
    EXPECT_EQ(subcommand({"subjects"}, said), exitStatus::ok) << said;
    EXPECT_NE(said.find("Subject 1"), std::string::npos) << said;
    EXPECT_EQ(directoryContents(), held) << "the listing changed the folder";

    writeFile(cwd() / "more.txt", "More?\nA. yes\nB. no\nANSWER: A\n");
    EXPECT_EQ(subcommand({"import", (cwd() / "more.txt").string()}, said), exitStatus::refused);
    EXPECT_NE(said.find("in use"), std::string::npos) << said;

    const std::optional<ProgramExit> second = secondProgram();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->status, 1);
    EXPECT_NE(second->message.find(driveC().string()), std::string::npos) << second->message;
    EXPECT_NE(second->message.find("in use"), std::string::npos) << second->message;
    EXPECT_EQ(directoryContents(), held) << "the second program changed the folder";

    ASSERT_EQ(::write(go[1], &c, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The inserted question in its place, every old one after it.
    EXPECT_FALSE(fs::exists(driveC() / journalFileName));
    const SavedState found = savedState();
    ASSERT_EQ(found.subjects[0].second, countOf(1) + 1);
    EXPECT_EQ(found.banks[0].substr(questionRecord::length), bankBytes(tagOf(1), countOf(1)));
    EXPECT_EQ(found.banks[0].substr(0, 8), "Inserted");
}

TEST_F(SharedFolderTest, AProgramStartingWhileAnImportHoldsTheFolderWaitsForIt) {
    writeSubjects(2);
    DirectoryLock import;
    ASSERT_TRUE(import.tryHold(driveC(), true));
    const auto start = std::chrono::steady_clock::now();
    std::thread done([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        import.release();
    });
    Screen shown;
    const std::optional<ProgramExit> ended = secondProgram(&shown);
    done.join();
    EXPECT_FALSE(ended.has_value()) << ended->message;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_TRUE(showsMenu(shown)) << shown.dump();
}

}  // namespace
}  // namespace sk::test
