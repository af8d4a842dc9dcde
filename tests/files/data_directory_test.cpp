/*
 * Checks how DOS-style names such as C:\TESTS\X become host paths below a temporary folder, and
 * which names or drives are refused. The fixture maps C to a folder that gets filled and D to one
 * that does not exist, so a single DataDirectory shows ready, not-ready and unconfigured letters.
 * Tables of names run through resolve, directly for the expected paths and through errorOf for the
 * error codes. The default data home is tested apart, with environment variables swapped for the
 * length of a scope.
 */
#include "files/data_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "console/temp_folder.h"
#include "files/errors.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

class DataDirectoryTest : public ::testing::Test {
protected:
    DataDirectoryTest() {
        fs::create_directories(temp.path() / "c" / "tests");
        test::writeBytes(temp.path() / "c" / "tests" / "subject.dat", "");
        fs::create_directories(temp.path() / "cwd");
        test::writeBytes(temp.path() / "cwd" / "ZEB.CRT", "");
    }

    // Gives 0 when the name resolves, so one comparison covers both success and a particular
    // DeviceError; another exception type would pass through and fail the test.
    int errorOf(const std::string& name) const {
        try {
            (void)directory.resolve(name);
        } catch (const DeviceError& e) {
            return e.code;
        }
        return 0;
    }

    // Must stay declared before directory, whose initialiser already uses temp.path(). The folders
    // themselves are made later, in the constructor body.
    test::TempFolder temp;
    // The second letter is lower case on purpose of the lookup: "D:\X.DAT" must still find this
    // entry, or it would fall through to home/D and resolve.
    DataDirectory directory{{{'C', temp.path() / "c"}, {'d', temp.path() / "missing"}},
                            temp.path() / "home"};
};

TEST_F(DataDirectoryTest, ResolvesDriveNames) {
    struct Case {
        const char* name;
        const char* expected;  // relative to the temporary folder
    };
    const Case cases[] = {
        // Existing components are found whatever their case; new ones keep the spelling.
        {"C:\\TESTS\\SUBJECT.DAT", "c/tests/subject.dat"},
        {"c:\\Tests\\TEST.001", "c/tests/TEST.001"},
        {"C:\\NEW\\TEST.001", "c/NEW/TEST.001"},
        {"C:/tests/Subject.Dat", "c/tests/subject.dat"},
        {"C:TEST.001", "c/TEST.001"},
        {"C:\\\\TESTS\\\\SUBJECT.DAT", "c/tests/subject.dat"},
        // ".." stops at the drive's root; "." is ignored.
        {"C:\\..\\..\\TEST.001", "c/TEST.001"},
        {"C:\\TESTS\\..\\TEST.001", "c/TEST.001"},
        {"C:\\.\\TESTS\\.\\X", "c/tests/X"},
        // DOS ignores blanks at the end of a name.
        {"C:\\TESTS \\SUBJECT.DAT  ", "c/tests/subject.dat"},
        // Letters nobody configured live under the data home.
        {"E:\\X.DAT", "home/E/X.DAT"},
        {"e:\\sub\\x.dat", "home/E/sub/x.dat"},
        // Bytes of the upper half become their glyphs in the host name.
        {"C:\\\x82T\x82.DAT", "c/\xC3\xA9T\xC3\xA9.DAT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(directory.resolve(c.name), temp.path() / c.expected) << c.name;
    }
    // Nothing in the fixture makes this folder, so resolving names on the unconfigured drive E has
    // to create it.
    EXPECT_TRUE(fs::is_directory(temp.path() / "home" / "E"));
}

// With no drive, the current folder acts as the root: "..\..\X" cannot climb above it and ends as
// cwd/X.
TEST_F(DataDirectoryTest, NamesWithoutADriveAreInTheCurrentFolder) {
    test::CurrentFolder here(temp.path() / "cwd");
    const fs::path cwd = fs::current_path();
    EXPECT_EQ(directory.resolve("zeb.crt"), cwd / "ZEB.CRT");
    EXPECT_EQ(directory.resolve("temp"), cwd / "temp");
    EXPECT_EQ(directory.resolve("..\\..\\X"), cwd / "X");
}

// Unlike resolve, which rejects "C:" and a trailing separator as naming no file, resolveFolder
// accepts both.
TEST_F(DataDirectoryTest, FoldersResolveWithOrWithoutTheTrailingSeparator) {
    EXPECT_EQ(directory.resolveFolder("C:\\TESTS\\"), temp.path() / "c" / "tests");
    EXPECT_EQ(directory.resolveFolder("C:\\TESTS"), temp.path() / "c" / "tests");
    EXPECT_EQ(directory.resolveFolder("C:"), temp.path() / "c");
}

TEST_F(DataDirectoryTest, BadNamesAndDrivesThatAreNotReady) {
    struct Case {
        // A std::string, because one case holds a NUL: the explicit length 6 keeps the B after it,
        // where a plain C string would end at "C:\A".
        std::string name;
        int code;
    };
    const Case cases[] = {
        {"", errc::badFileName},
        {"C:", errc::badFileName},
        {"C:\\", errc::badFileName},
        {"C:\\TESTS\\", errc::badFileName},
        {"C:\\TESTS\\   ", errc::badFileName},
        {"AB:\\X", errc::badFileName},
        {"1:\\X", errc::badFileName},
        {":X", errc::badFileName},
        {"C:\\A:B", errc::badFileName},
        {std::string("C:\\A\0B", 6), errc::badFileName},
        {"C:\\A\tB", errc::badFileName},
        {"D:\\X.DAT", errc::diskNotReady},
        {"d:\\SUB\\X.DAT", errc::diskNotReady},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.name), c.code) << c.name;

    EXPECT_TRUE(directory.driveReady('C'));
    EXPECT_TRUE(directory.driveReady('c'));
    EXPECT_TRUE(directory.driveReady('Q'));
    EXPECT_FALSE(directory.driveReady('D'));
    EXPECT_FALSE(directory.driveReady('1'));

    // The drive becomes ready once its folder is there.
    fs::create_directories(temp.path() / "missing");
    // The same object now answers differently, so readiness depends on the folder at the time of
    // the call, not at construction.
    EXPECT_TRUE(directory.driveReady('D'));
    EXPECT_EQ(errorOf("D:\\X.DAT"), 0);
}

// Sets a variable, or unsets it when value is null, and puts the former state back on destruction.
// The name is kept as a bare pointer, so it must outlive the object; the literals used here do.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        // The text is copied because setenv may invalidate what getenv returned. An empty old_
        // means the variable was not set, which differs from set to an empty string.
        if (const char* old = ::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvironmentVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataDirectoryDefaults, DataHomeFollowsXdgElseHome) {
    {
        EnvironmentVariable xdg("XDG_DATA_HOME", "/data");
        EXPECT_EQ(DataDirectory::defaultDataHome(), fs::path("/data/scholarkeep/drives"));
    }
    // XDG_DATA_HOME has to be absent here, since a value inherited from the environment would win
    // over HOME.
    EnvironmentVariable xdg("XDG_DATA_HOME", nullptr);
    EnvironmentVariable home("HOME", "/home/user");
    EXPECT_EQ(DataDirectory::defaultDataHome(),
              fs::path("/home/user/.local/share/scholarkeep/drives"));
}

}  // namespace
}  // namespace sk
