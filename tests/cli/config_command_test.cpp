// scholarkeep config: the settings in force and where each came from, and config set.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "cli/commands.h"
#include "console/temp_folder.h"

namespace sk {
namespace {

using Environment = std::map<std::string, std::string>;

// Refers to the map without copying it, so the map has to live as long as the function is used.
std::function<const char*(const char*)> lookUp(const Environment& env) {
    return [&env](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
}

// config set: the line replaced in place (comments and other lines kept), added when new,
// and the file replaced whole, with nothing left beside it.
TEST(ConfigCommand, SetWritesOneLineAndShowShowsWhereEachCameFrom) {
    test::TempFolder folder;
    const Environment env{{"XDG_CONFIG_HOME", folder.path().string()}};
    const std::filesystem::path file = folder.path() / "scholarkeep" / "config";
    std::ostringstream out, err;
    // Neither the folder nor the file exists yet; the first set has to create both.
    ASSERT_EQ(runSubcommand({"config", "set", "order", "due"}, lookUp(env), out, err), 0)
        << err.str();
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Lines are added by hand after the one written by the program, so that the next calls have a
    // comment and foreign lines to preserve.
    test::writeBytes(file, test::readBytes(file) + "# my printer\nprinter = |lp\ndrive = C=/a\n");
    ASSERT_EQ(runSubcommand({"config", "set", "order", "random"}, lookUp(env), out, err), 0);
    // A drive line is matched by its letter, whatever the case: c=/b takes the place of C=/a and
    // is written as typed. D has no line yet, so the next call adds one at the end.
    ASSERT_EQ(runSubcommand({"config", "set", "drive", "c=/b"}, lookUp(env), out, err), 0);
    ASSERT_EQ(runSubcommand({"config", "set", "drive", "D=/d"}, lookUp(env), out, err), 0);
    EXPECT_EQ(test::readBytes(file),
              "order = random\n# my printer\nprinter = |lp\ndrive = c=/b\ndrive = D=/d\n");
    // One entry in the folder means that only the settings file is there and no temporary file has
    // stayed behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                            std::filesystem::directory_iterator{}),
              1);

    err.str("");
    // The value is checked before anything is written, and a bad one is a usage error, status 2,
    // like the missing value below.
    EXPECT_EQ(runSubcommand({"config", "set", "order", "sideways"}, lookUp(env), out, err), 2);
    EXPECT_EQ(err.str(), "scholarkeep config: order: the order is random or due\n");
    EXPECT_EQ(runSubcommand({"config", "set", "order"}, lookUp(env), out, err), 2);

    out.str("");
    Environment withOrder = env;
    withOrder["SCHOLARKEEP_BACKUPS"] = "4";
    // Each of the three sources gives one setting here, so the listing must show a different
    // origin for each.
    ASSERT_EQ(runSubcommand({"config", "--paper", "a4"}, lookUp(withOrder), out, err), 0);
    const std::string shown = out.str();
    EXPECT_NE(shown.find("order              = random                    settings file " +
                         file.string() + ", line 1\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("backups            = 4                         environment "
                         "SCHOLARKEEP_BACKUPS\n"),
              std::string::npos);
    EXPECT_NE(shown.find("paper              = a4                        command line\n"),
              std::string::npos);
    EXPECT_NE(shown.find("drive              = D=/d"), std::string::npos);

    // A line it cannot take: said, and the settings shown without the file.
    test::writeBytes(file, "order = due\nnonsense\n");
    out.str("");
    err.str("");
    // Status 1 reports the bad line, yet the listing is still printed. The good first line is
    // dropped with the rest, so the order shows as random from the default and not as due.
    EXPECT_EQ(runSubcommand({"config"}, lookUp(env), out, err), 1);
    EXPECT_NE(err.str().find(file.string() + ":2: a setting is NAME = VALUE"), std::string::npos);
    EXPECT_NE(out.str().find("order              = random                    default"),
              std::string::npos);
}

}  // namespace
}  // namespace sk
