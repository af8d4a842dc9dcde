#pragma once
// The program's settings: each has an environment variable and a command-line option, and
// nothing needs one to run.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/printer.h"

namespace sk {

// The review history's settings: the order of the study runs and the scheduler's aims.
struct HistorySettings {
    bool dueFirst = false;          // --order due: due questions first; else the random order
    double desiredRetention = 0.9;  // the recall the scheduler aims for when a question is due
    int maximumInterval = 36500;    // days
};

struct Settings {
    std::map<char, std::filesystem::path> drives;  // drive letter (capital) -> host folder
    std::filesystem::path dataHome;                // where the other letters' folders live
    PrinterSettings printer;
    std::string supportPhone;
    bool bell = true;
    // How many copies of the data directory its BACKUP folder keeps; 0 makes none.
    int backupsKept = 10;
    HistorySettings history;
    // The DOS-style data directory argument ("/C:\TESTS"), or empty.
    std::string commandLine;
};

struct SettingsResult {
    Settings settings;
    bool showHelp = false;
    bool showVersion = false;
    std::string error;  // a bad option or value, for the message on standard error
    // Where each setting given came from ("command line", "environment SCHOLARKEEP_ORDER",
    // "settings file PATH, line N"), by its name ("order", "drive C"); a setting not named
    // here has its default.
    std::map<std::string, std::string> sources;
    std::filesystem::path settingsFile;  // where the settings file is looked for
};

// The settings file: one "name = value" a line, the name an option's long name without its
// dashes ("order = due", "drive = C=/home/me/tests", "no-bell = yes"); blank lines and lines
// starting with '#' are passed over.
struct SettingsFileText {
    std::filesystem::path path;
    bool exists = false;
    std::string text;
    std::string error;  // it is there but cannot be read (not a regular file, too large)
};
struct SettingsLine {
    int number = 0;  // from 1
    std::string name;
    std::string value;
    std::string error;  // not of the form NAME = VALUE
};
std::vector<SettingsLine> parseSettingsLines(std::string_view text);
// Empty when the settings file could hold "name = value"; else why not.
std::string checkSetting(const std::string& name, const std::string& value);

// Whether text names a host folder that exists (not an option, not /DRIVE:\DIR).
bool isHostFolder(const std::string& text);
// Takes a host folder as the data directory of a command line parsed with operands (the
// command's side knows it is no operand of its own); false, with result.error set, when the
// command line named one already or the folder cannot be taken.
bool takeDataDirectory(SettingsResult& result, const std::string& folder);

// $XDG_CONFIG_HOME/scholarkeep/config, else ~/.config/scholarkeep/config; empty without
// either variable.
std::filesystem::path settingsFilePath(const std::function<const char*(const char*)>& getenv);
SettingsFileText readSettingsFile(const std::filesystem::path& path);

// Reads the settings file, then the environment, then the options: each wins over what came
// before. getenv is passed in for tests, and so is the file in the second form. A line of the
// file that cannot be taken is an error naming the file and the line, and nothing of the file
// applies. With operands (the subcommands), an argument that is no option goes there, unless
// it names a data directory: with its drive ("/C:\TESTS"), or a host folder that exists (a
// word of one letter stays a subject letter), so that a file path may start with '/'.
SettingsResult parseSettings(const std::vector<std::string>& arguments,
                             const std::function<const char*(const char*)>& getenv,
                             std::vector<std::string>* operands = nullptr);
SettingsResult parseSettings(const std::vector<std::string>& arguments,
                             const std::function<const char*(const char*)>& getenv,
                             const SettingsFileText& file,
                             std::vector<std::string>* operands = nullptr);

// The directory named after the first "/" of a command line, with its final "\", in
// capitals, blanks around it removed; "" when there is none. Not yet proved writable.
std::string dataPathFromCommandLine(std::string_view commandLine);

// The options of `scholarkeep --help`, from "A full-screen ..." to its --version line; the
// command line's side adds the usage lines before and the subcommands after.
std::string optionsHelpText();
std::string versionText();

}  // namespace sk
