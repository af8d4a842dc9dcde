/*
 * Checks how parseSettings turns arguments and environment variables into settings: the defaults,
 * the precedence of options over variables, and the refusal of bad values. The tests go through
 * parse, which supplies the environment from a map, so variables set on the machine running them
 * do not reach the lookup. Refusals show up as text in the error field of the result.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <map>

namespace sk {
namespace {

// Stands a map in for the process environment. The lambda refers to env, and the pointers it
// returns point into that map's strings, so they hold only while the map lives, which covers the
// whole call.
SettingsResult parse(const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env = {}) {
    return parseSettings(args, [&env](const char* name) -> const char* {
        auto it = env.find(name);
        // A null pointer reports a variable that is not set, as getenv does; an entry with an
        // empty value would give a pointer to an empty string instead.
        return it == env.end() ? nullptr : it->second.c_str();
    });
}

TEST(Settings, DefaultsNeedNothing) {
    // Both the argument list and the environment are empty, so each value below is a built-in
    // default.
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

// Drive C, the printer and the backup count are given both ways, and the option must win. Drive A,
// the encoding, the phone and the bell come from the environment alone and must survive beside the
// options.
TEST(Settings, EnvironmentIsReadAndOptionsWin) {
    const SettingsResult r = parse(
        {"--drive", "c=/srv/tests", "--printer", "|lp -d office", "--backups", "0", "/C:\\TESTS"},
        {{"SCHOLARKEEP_DRIVE_C", "/env/c"},
         {"SCHOLARKEEP_DRIVE_A", "/env/a"},
         {"SCHOLARKEEP_PRINTER", "/tmp/spool"},
         {"SCHOLARKEEP_PRINTER_ENCODING", "cp437"},
         {"SCHOLARKEEP_SUPPORT_PHONE", "555-0100"},
         {"SCHOLARKEEP_BELL", "0"},
         {"SCHOLARKEEP_BACKUPS", "3"}});
    // Stops the test on an error, since at() below would throw for a drive that was not stored.
    ASSERT_TRUE(r.error.empty()) << r.error;
    // The option was given with a small c; the drive is stored under the capital letter.
    EXPECT_EQ(r.settings.drives.at('C'), "/srv/tests");
    EXPECT_EQ(r.settings.drives.at('A'), "/env/a");
    EXPECT_EQ(r.settings.printer.destination, "|lp -d office");
    EXPECT_TRUE(r.settings.printer.cp437);
    EXPECT_EQ(r.settings.supportPhone, "555-0100");
    EXPECT_FALSE(r.settings.bell);
    // An argument that is no option is kept as the command line, backslash included.
    EXPECT_EQ(r.settings.commandLine, "/C:\\TESTS");
    // 0 is a real value here: it must beat the 3 of the environment and not count as unset.
    EXPECT_EQ(r.settings.backupsKept, 0);
    EXPECT_EQ(parse({}, {{"SCHOLARKEEP_BACKUPS", "25"}}).settings.backupsKept, 25);
}

TEST(Settings, PaperFromTheEnvironmentOrTheOption) {
    EXPECT_EQ(parse({}, {{"SCHOLARKEEP_PAPER", "a4"}}).settings.printer.paper, Paper::a4);
    EXPECT_EQ(parse({"--paper", "letter"}, {{"SCHOLARKEEP_PAPER", "a4"}}).settings.printer.paper,
              Paper::letter);
    // A bad value in the environment is an error too and does not fall back to the default.
    EXPECT_FALSE(parse({}, {{"SCHOLARKEEP_PAPER", "legal"}}).error.empty());
    EXPECT_NE(helpText().find("--paper letter|a4"), std::string::npos);
    EXPECT_NE(helpText().find("SCHOLARKEEP_PAPER"), std::string::npos);
}

TEST(Settings, HelpVersionAndMistakes) {
    EXPECT_TRUE(parse({"--help"}).showHelp);
    EXPECT_TRUE(parse({"--version"}).showVersion);
    EXPECT_FALSE(parse({"--no-bell"}).settings.bell);
    // Each entry is a complete argument list with one mistake: a missing value, a drive name that
    // is not one letter, an unknown word, or a count outside the range. For the backups, -1 and
    // 1000 are refused, while 0 was accepted above.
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
    EXPECT_NE(helpText().find("SCHOLARKEEP_BELL"), std::string::npos);
}

TEST(Settings, TheReviewHistorySettings) {
    const SettingsResult defaults = parse({});
    EXPECT_FALSE(defaults.settings.history.dueFirst);
    EXPECT_EQ(defaults.settings.history.desiredRetention, 0.9);
    EXPECT_EQ(defaults.settings.history.maximumInterval, 36500);

    // Order and retention are given both ways and the options win; the maximum interval is only in
    // the environment, so its 365 must come through.
    const SettingsResult r = parse({"--order", "due", "--desired-retention", "0.85"},
                                   {{"SCHOLARKEEP_ORDER", "random"},
                                    {"SCHOLARKEEP_RETENTION", "0.95"},
                                    {"SCHOLARKEEP_MAX_INTERVAL", "365"}});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.settings.history.dueFirst);
    EXPECT_EQ(r.settings.history.desiredRetention, 0.85);
    EXPECT_EQ(r.settings.history.maximumInterval, 365);

    // One refused input with its exact message, which begins with the option or the variable the
    // bad value came from.
    struct Refused {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string error;
    };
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
    // Compares whole messages, so rewording one in the parser needs the same change here. The
    // cases also fix that "0.9x" is not read as 0.9 and that "Due" with a capital is refused.
    for (const Refused& c : refused) EXPECT_EQ(parse(c.args, c.env).error, c.error);
}

}  // namespace
}  // namespace sk
