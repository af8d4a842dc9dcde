// The advisory lock on a data directory: the running program's shared lock keeps a writer's
// exclusive one out, follows the program to another directory and goes with it.

#include "files/directory_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "console/temp_folder.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

TEST(DirectoryLock, SharedLocksKeepAnExclusiveOneOutUntilAllAreGone) {
    test::TempFolder temp;
    auto program = std::make_unique<DirectoryLock>();
    DirectoryLock another, writer;
    ASSERT_TRUE(program->tryHold(temp.path(), false));
    EXPECT_TRUE(another.tryHold(temp.path(), false));
    EXPECT_FALSE(writer.tryHold(temp.path(), true));
    program.reset();
    EXPECT_FALSE(writer.tryHold(temp.path(), true));
    another.release();
    ASSERT_TRUE(writer.tryHold(temp.path(), true));
    // And a writer keeps a starting program out for as long as it writes.
    EXPECT_FALSE(another.tryHold(temp.path(), false));
    EXPECT_FALSE(another.held());
}

TEST(DirectoryLock, FollowsTheDataPathToItsFolder) {
    test::TempFolder temp;
    fs::create_directories(temp.path() / "c" / "Tests");
    fs::create_directories(temp.path() / "d");
    const DataDirectory directory({{'C', temp.path() / "c"}, {'D', temp.path() / "d"}},
                                  temp.path() / "home");
    DirectoryLock program, writer;
    program.follow(directory, "C:\\TESTS\\");
    EXPECT_EQ(program.folder(), fs::canonical(temp.path() / "c" / "Tests"));
    EXPECT_FALSE(writer.tryHold(temp.path() / "c" / "Tests", true));

    program.follow(directory, "D:\\");
    EXPECT_TRUE(writer.tryHold(temp.path() / "c" / "Tests", true));
    EXPECT_FALSE(DirectoryLock().tryHold(temp.path() / "d", true));

    // A drive whose folder is gone, or no data directory at all: no lock, and no error.
    program.follow(directory, "");
    EXPECT_FALSE(program.held());
    const DataDirectory broken({{'E', temp.path() / "missing"}}, temp.path() / "home");
    program.follow(broken, "E:\\");
    EXPECT_FALSE(program.held());
}

TEST(DirectoryLock, TellsWhatHoldsTheFolderForAsLongAsItHoldsIt) {
    test::TempFolder temp;
    using Holder = DirectoryLock::Holder;
    EXPECT_EQ(DirectoryLock::holderOf(temp.path()), std::nullopt);
    EXPECT_EQ(DirectoryLock::holderOf(temp.path() / "missing"), std::nullopt);
    for (const Holder who :
         {Holder::program, Holder::import, Holder::restore, Holder::backup, Holder::command}) {
        DirectoryLock lock;
        ASSERT_TRUE(lock.tryHold(temp.path(), who != Holder::backup, who));
        EXPECT_EQ(DirectoryLock::holderOf(temp.path()), who);
        lock.release();
        EXPECT_EQ(DirectoryLock::holderOf(temp.path()), std::nullopt);
    }
    // Moved to another folder, the lock tells nothing of the first any more.
    fs::create_directory(temp.path() / "other");
    DirectoryLock lock;
    ASSERT_TRUE(lock.tryHold(temp.path(), true, Holder::import));
    ASSERT_TRUE(lock.tryHold(temp.path() / "other", true, Holder::import));
    EXPECT_EQ(DirectoryLock::holderOf(temp.path()), std::nullopt);
    EXPECT_EQ(DirectoryLock::holderOf(temp.path() / "other"), Holder::import);
    EXPECT_EQ(inUseText(temp.path() / "other"),
              "is in use by a scholarkeep import, which is adding questions there; try again "
              "when it is done");
    lock.release();
    EXPECT_EQ(inUseText(temp.path()),
              "is in use by a running Scholarkeep PLUS or a scholarkeep command; try again when "
              "it is done");
    ASSERT_TRUE(lock.tryHold(temp.path(), true));
    EXPECT_EQ(inUseText(temp.path()),
              "is in use by a running Scholarkeep PLUS; quit it there first");
}

}  // namespace
}  // namespace sk
