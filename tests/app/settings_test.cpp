/*
 * Settings come from a file, the environment and the command line, and these cases pin down what
 * each may say and which one wins. The parsing cases hand parseSettings a map in place of the real
 * environment and, where one is wanted, a settings file built in memory, then look at the values,
 * at the error text and at the record of where a value came from. Text from a file is judged line
 * by line, and its errors carry the line number. The last two cases need real folders, since they
 * deal with pipes, file sizes and host folders that become drive roots.
 */
#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "console/temp_folder.h"

namespace sk {
namespace {

using Environment = std::map<std::string, std::string>;

// The function returned holds a reference to the map and hands out pointers into its strings, so
// the map must outlive it. A temporary map is good only until the end of the full expression that
// makes it. A name not in the map gives nullptr, which is not the same as a variable set to an
// empty text.
std::function<const char*(const char*)> lookUp(const Environment& env) {
    return [&env](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
}

// Runs without any settings file, so only the arguments and the map can change a default.
SettingsResult parse(const std::vector<std::string>& args, const Environment& env = {}) {
    return parseSettings(args, lookUp(env));
}

// The same with a settings file of this text.
SettingsResult parseWithFile(const std::string& text, const std::vector<std::string>& args = {},
                             const Environment& env = {},
                             std::vector<std::string>* operands = nullptr) {
    // Filled in by hand, so nothing is read from the disk. The path matters only as text: it comes
    // back in error messages and in the source of a setting.
    SettingsFileText file;
    file.path = "/home/me/.config/scholarkeep/config";
    file.exists = true;
    file.text = text;
    // With an operands list the plain words are collected there; with nullptr a plain word is
    // taken as the data directory, as the last test of this file shows.
    return parseSettings(args, lookUp(env), file, operands);
}

TEST(Settings, DefaultsNeedNothing) {
    const SettingsResult r = parse({});
    EXPECT_TRUE(r.error.empty());
    EXPECT_TRUE(r.settings.drives.empty());
    EXPECT_EQ(r.settings.printer.destination, "scholarkeep-printer.txt");
    EXPECT_FALSE(r.settings.printer.cp437);
    EXPECT_EQ(r.settings.printer.paper, Paper::letter);
    EXPECT_TRUE(r.settings.bell);
    EXPECT_EQ(r.settings.supportPhone, "");
    EXPECT_EQ(r.settings.commandLine, "");
    EXPECT_EQ(r.settings.backupsKept, 10);
}

TEST(Settings, EnvironmentIsReadAndOptionsWin) {
    // Drive C, the printer and the backups are given on both sides, the rest on one side only.
    // This shows that an option replaces its own setting and leaves the others from the
    // environment in force.
    const SettingsResult r = parse(
        {"--drive", "c=/srv/tests", "--printer", "|lp -d office", "--backups", "0", "/C:\\TESTS"},
        {{"SCHOLARKEEP_DRIVE_C", "/env/c"},
         {"SCHOLARKEEP_DRIVE_A", "/env/a"},
         {"SCHOLARKEEP_PRINTER", "/tmp/spool"},
         {"SCHOLARKEEP_PRINTER_ENCODING", "cp437"},
         {"SCHOLARKEEP_SUPPORT_PHONE", "555-0100"},
         {"SCHOLARKEEP_BELL", "0"},
         {"SCHOLARKEEP_BACKUPS", "3"}});
    ASSERT_TRUE(r.error.empty()) << r.error;
    // The letter was typed as a small c and is stored under the capital. Drives are merged letter
    // by letter, so the option takes the place of /env/c while /env/a stays.
    EXPECT_EQ(r.settings.drives.at('C'), "/srv/tests");
    EXPECT_EQ(r.settings.drives.at('A'), "/env/a");
    EXPECT_EQ(r.settings.printer.destination, "|lp -d office");
    EXPECT_TRUE(r.settings.printer.cp437);
    EXPECT_EQ(r.settings.supportPhone, "555-0100");
    EXPECT_FALSE(r.settings.bell);
    EXPECT_EQ(r.settings.commandLine, "/C:\\TESTS");
    // Zero is a value like any other: it wins over the 3 of the environment and does not count as
    // "not given".
    EXPECT_EQ(r.settings.backupsKept, 0);
    EXPECT_EQ(parse({}, {{"SCHOLARKEEP_BACKUPS", "25"}}).settings.backupsKept, 25);
}

TEST(Settings, PaperFromTheEnvironmentOrTheOption) {
    EXPECT_EQ(parse({}, {{"SCHOLARKEEP_PAPER", "a4"}}).settings.printer.paper, Paper::a4);
    // The option asks for what is also the default, so letter can only come out here if the option
    // really overrides the a4 of the environment.
    EXPECT_EQ(parse({"--paper", "letter"}, {{"SCHOLARKEEP_PAPER", "a4"}}).settings.printer.paper,
              Paper::letter);
    // A value from the environment is checked as strictly as one from an option.
    EXPECT_FALSE(parse({}, {{"SCHOLARKEEP_PAPER", "legal"}}).error.empty());
    EXPECT_NE(optionsHelpText().find("--paper letter|a4"), std::string::npos);
    EXPECT_NE(optionsHelpText().find("SCHOLARKEEP_PAPER"), std::string::npos);
}

TEST(Settings, HelpVersionAndMistakes) {
    EXPECT_TRUE(parse({"--help"}).showHelp);
    EXPECT_TRUE(parse({"--version"}).showVersion);
    EXPECT_FALSE(parse({"--no-bell"}).settings.bell);
    // Each entry breaks one rule: a value missing, a drive with no equals sign, a digit as drive
    // letter, an unknown encoding, numbers outside 0 to 999 (1000 is the first too large), a word
    // for a number, an unknown paper and an unknown option.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--drive"},
                                               {"--drive", "CC"},
                                               {"--drive", "1=/x"},
                                               {"--printer-encoding", "latin1"},
                                               {"--backups", "-1"},
                                               {"--backups", "1000"},
                                               {"--backups", "ten"},
                                               {"--paper", "legal"},
                                               {"-x"}}) {
        EXPECT_FALSE(parse(bad).error.empty()) << bad[0];
    }
    EXPECT_FALSE(parse({}, {{"SCHOLARKEEP_BACKUPS", "many"}}).error.empty());
    EXPECT_NE(optionsHelpText().find("SCHOLARKEEP_BELL"), std::string::npos);
}

TEST(Settings, TheReviewHistorySettings) {
    const SettingsResult defaults = parse({});
    EXPECT_FALSE(defaults.settings.history.dueFirst);
    EXPECT_EQ(defaults.settings.history.desiredRetention, 0.9);
    EXPECT_EQ(defaults.settings.history.maximumInterval, 36500);

    // Order and retention stand on both sides and the options win; the interval stands only in the
    // environment and must still arrive.
    const SettingsResult r = parse({"--order", "due", "--desired-retention", "0.85"},
                                   {{"SCHOLARKEEP_ORDER", "random"},
                                    {"SCHOLARKEEP_RETENTION", "0.95"},
                                    {"SCHOLARKEEP_MAX_INTERVAL", "365"}});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.settings.history.dueFirst);
    // An exact comparison of doubles, which holds as long as the text is read to the same nearest
    // value the compiler gives the literal.
    EXPECT_EQ(r.settings.history.desiredRetention, 0.85);
    EXPECT_EQ(r.settings.history.maximumInterval, 365);

    // The error has to begin with the place the value came from, the option or the variable, so
    // that the user knows which one to correct.
    struct Refused {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string error;
    };
    // "0.9x" starts as a good number and is refused for what follows it. "Due" is refused because
    // the words are compared with their case.
    const Refused refused[] = {
        {{"--order", "shuffled"}, {}, "--order: the order is random or due"},
        {{"--desired-retention", "0.5"},
         {},
         "--desired-retention: the desired retention is a number from 0.7 to 0.99"},
        {{"--desired-retention", "0.9x"},
         {},
         "--desired-retention: the desired retention is a number from 0.7 to 0.99"},
        {{"--maximum-interval", "0"},
         {},
         "--maximum-interval: the maximum interval is a whole number of days, 1 to 36500"},
        {{}, {{"SCHOLARKEEP_ORDER", "Due"}}, "SCHOLARKEEP_ORDER: the order is random or due"},
    };
    for (const Refused& c : refused) EXPECT_EQ(parse(c.args, c.env).error, c.error);
}

// Each setting from the file, the environment and the command line: the later wins.
struct PrecedenceCase {
    // Becomes the last part of the test's name, so it may hold only letters and digits and must
    // differ from case to case.
    const char* name;
    std::string file;
    Environment env;
    std::vector<std::string> args;
    bool dueFirst;
    // The expected origin of the order; "default" stands for a setting no source has given.
    std::string source;
};

class SettingsPrecedence : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(SettingsPrecedence, TheLaterSourceWins) {
    const PrecedenceCase& c = GetParam();
    const SettingsResult r = parseWithFile(c.file, c.args, c.env);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.settings.history.dueFirst, c.dueFirst);
    // A setting left at its default has no entry in sources, so a missing entry is read as
    // "default" before comparing.
    const auto source = r.sources.find("order");
    EXPECT_EQ(source == r.sources.end() ? "default" : source->second, c.source);
}

// Must match the path parseWithFile puts in, as the expected sources are built from it.
const std::string fileName = "settings file /home/me/.config/scholarkeep/config";
INSTANTIATE_TEST_SUITE_P(
    Sources, SettingsPrecedence,
    ::testing::Values(
        PrecedenceCase{"NoneGivesTheDefault", "# nothing set\n\n", {}, {}, false, "default"},
        PrecedenceCase{
            "TheFile", "backups = 3\n  order =  due  \n", {}, {}, true, fileName + ", line 2"},
        PrecedenceCase{"TheLastLineOfTheFile",
                       "order = due\norder = random\n",
                       {},
                       {},
                       false,
                       fileName + ", line 2"},
        PrecedenceCase{"TheEnvironmentOverTheFile",
                       "order = due\n",
                       {{"SCHOLARKEEP_ORDER", "random"}},
                       {},
                       false,
                       "environment SCHOLARKEEP_ORDER"},
        PrecedenceCase{"TheCommandLineOverBoth",
                       "order = random\n",
                       {{"SCHOLARKEEP_ORDER", "random"}},
                       {"--order", "due"},
                       true,
                       "command line"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The names are those of the options without the dashes. A # further along a line belongs to the
// value, as the printer line shows.
TEST(SettingsFile, EveryOptionByItsLongName) {
    const SettingsResult r = parseWithFile(
        "drive = c=/srv/tests\nprinter = |lp -d office # not a comment\npaper = a4\n"
        "printer-encoding = cp437\nsupport-phone = 555-0100\nno-bell = yes\nbackups = 0\n"
        "desired-retention = 0.85\nmaximum-interval = 400\ndata-directory = /C:\\TESTS\n");
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.settings.drives.at('C'), "/srv/tests");
    EXPECT_EQ(r.settings.printer.destination, "|lp -d office # not a comment");
    EXPECT_EQ(r.settings.printer.paper, Paper::a4);
    EXPECT_TRUE(r.settings.printer.cp437);
    EXPECT_EQ(r.settings.supportPhone, "555-0100");
    EXPECT_FALSE(r.settings.bell);
    EXPECT_EQ(r.settings.backupsKept, 0);
    EXPECT_DOUBLE_EQ(r.settings.history.desiredRetention, 0.85);
    EXPECT_EQ(r.settings.history.maximumInterval, 400);
    EXPECT_EQ(r.settings.commandLine, "/C:\\TESTS");
    // The key holds the drive letter, so each mapped drive can have an origin of its own.
    EXPECT_EQ(r.sources.at("drive C"), fileName + ", line 1");
    // The command line's data directory wins over the file's.
    EXPECT_EQ(parseWithFile("data-directory = /C:\\TESTS\n", {"/D:\\"}).settings.commandLine,
              "/D:\\");
}

// A line the program cannot take is refused with its number, and nothing of the file applies.
struct RefusedLine {
    const char* name;
    std::string text;
    std::string error;
};

class SettingsFileRefusal : public ::testing::TestWithParam<RefusedLine> {};

// The bad line is put between two good ones, so its number is 2 in each case.
TEST_P(SettingsFileRefusal, NamesTheLineAndAppliesNothing) {
    const RefusedLine& c = GetParam();
    const SettingsResult r = parseWithFile("backups = 3\n" + c.text + "\norder = due\n");
    EXPECT_EQ(r.error, "/home/me/.config/scholarkeep/config:2: " + c.error);
    // checkSetting, given the name and value alone, must word the mistake as the whole file does.
    // A line that is no NAME = VALUE has no value to check, hence the second half. Even then at(0)
    // is called first, so parseSettingsLines has to return an entry for a malformed line or the
    // test throws.
    EXPECT_TRUE(checkSetting(parseSettingsLines(c.text).at(0).name,
                             parseSettingsLines(c.text).at(0).value) == c.error ||
                c.error == "a setting is NAME = VALUE");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsFileRefusal,
    ::testing::Values(
        RefusedLine{"NoEqualsSign", "order due", "a setting is NAME = VALUE"},
        RefusedLine{"NoName", " = due", "a setting is NAME = VALUE"},
        RefusedLine{"UnknownName", "colour = red", "no setting is called colour"},
        RefusedLine{"BadOrder", "order = sideways", "order: the order is random or due"},
        RefusedLine{"BadBackups", "backups = many", "backups: a number from 0 to 999"},
        RefusedLine{"BadRetention", "desired-retention = 2",
                    "desired-retention: the desired retention is a number from 0.7 to 0.99"},
        RefusedLine{"BadDrive", "drive = /srv", "a drive is X=DIR, for example C=/home/me/tests"},
        RefusedLine{"BadBell", "no-bell = loud", "no-bell is yes or no"},
        RefusedLine{"MissingFolder", "data-directory = /no/such/folder",
                    "data-directory: the data directory is /DRIVE:\\DIRECTORY or a folder that "
                    "exists"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Opening a pipe for reading waits until someone opens it for writing, so the kind of file has to
// be looked at before it is opened; otherwise this test would hang.
TEST(SettingsFile, APipeOrAHugeFileIsRefusedUnread) {
    test::TempFolder folder;
    const std::filesystem::path pipe = folder.path() / "config";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(readSettingsFile(pipe).error, "not a regular file");
    const std::filesystem::path large = folder.path() / "large";
    // 71,680 bytes against a limit of 65,536. As the text is one long comment, only its size can
    // be the reason for refusing it.
    test::writeBytes(large, std::string(70 * 1024, '#'));
    EXPECT_EQ(readSettingsFile(large).error, "larger than 64 KB");
    // Having no settings file is the normal case and no error; only exists tells it apart from an
    // empty one.
    const SettingsFileText missing = readSettingsFile(folder.path() / "missing");
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.error, "");
    // XDG_CONFIG_HOME goes before HOME, but only as an absolute path; a relative one is passed
    // over and .config under HOME is used.
    EXPECT_EQ(settingsFilePath(lookUp({{"XDG_CONFIG_HOME", "/x/conf"}, {"HOME", "/h"}})),
              "/x/conf/scholarkeep/config");
    EXPECT_EQ(settingsFilePath(lookUp({{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/h"}})),
              "/h/.config/scholarkeep/config");
}

// A host folder for a data directory becomes the root of a drive: the one already mapped to
// it, else a free letter from Z down; a word of one letter stays a subject's letter.
TEST(Settings, AHostFolderIsTheRootOfADrive) {
    test::TempFolder folder;
    const std::string tests = (folder.path() / "tests").string();
    std::filesystem::create_directories(tests);
    // A relative path, so it lands in the working directory and not in the temporary folder; the
    // test removes it itself at the end.
    std::filesystem::create_directories("A");  // a folder named like a subject letter

    // No drive is mapped yet, so the search for a free letter stops at Z at once.
    SettingsResult r = parse({tests});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.settings.commandLine, "/Z:\\");
    EXPECT_EQ(r.settings.drives.at('Z'), tests);

    // The added "/." shows that folders are compared as places and not as text: the argument still
    // finds drive C, and no new letter is used.
    r = parse({"--drive", "C=" + tests, "--drive", "Z=/elsewhere", tests + "/."});
    EXPECT_EQ(r.settings.commandLine, "/C:\\");
    // Z is taken by another folder, so the next letter down is given.
    r = parse({"--drive", "Z=/elsewhere", "--data-directory", tests});
    EXPECT_EQ(r.settings.commandLine, "/Y:\\");
    EXPECT_EQ(r.sources.at("data-directory"), "command line");
    // The folder comes from the file and the drive from the command line, so the folder can be
    // turned into a drive only after all sources are read. Done earlier, it would get Z instead of
    // C.
    r = parseWithFile("data-directory = " + tests + "\n", {"--drive", "C=" + tests});
    EXPECT_EQ(r.settings.commandLine, "/C:\\");

    // Among a command's operands a folder stays one: the command's side, which knows how many
    // it takes, decides.
    std::vector<std::string> operands;
    r = parseWithFile("", {"A", tests}, {}, &operands);
    EXPECT_EQ(operands, (std::vector<std::string>{"A", tests}));
    EXPECT_EQ(r.settings.commandLine, "");
    // The command hands the folder back once it knows it is no operand of its own, and the result
    // is the same as for a plain argument: drive Z, origin "command line".
    ASSERT_TRUE(takeDataDirectory(r, tests));
    EXPECT_EQ(r.settings.commandLine, "/Z:\\");
    EXPECT_EQ(r.sources.at("data-directory"), "command line");
    // "A" does exist as a folder here, so it was kept as an operand above in spite of that.
    EXPECT_TRUE(isHostFolder("A"));
    EXPECT_FALSE(isHostFolder("/C:\\"));
    // A data directory is already set, so a second one is refused as an extra argument and the
    // error is left in the result.
    r = parse({"/C:\\"}, {});
    EXPECT_FALSE(takeDataDirectory(r, tests));
    EXPECT_EQ(r.error, "unexpected argument: " + tests);
    std::filesystem::remove("A");

    EXPECT_NE(parse({"--data-directory", "/no/such/folder"}).error, "");
}

}  // namespace
}  // namespace sk
