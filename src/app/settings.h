#pragma once
// The program's settings: each has an environment variable and a command-line option, and
// nothing needs one to run.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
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
};

// Reads the environment first, then the options, which win. getenv is passed in for tests.
// With operands (the subcommands), an argument that is no option goes there, unless it names
// a data directory with its drive ("/C:\TESTS"), so that a file path may start with '/'.
SettingsResult parseSettings(const std::vector<std::string>& arguments,
                             const std::function<const char*(const char*)>& getenv,
                             std::vector<std::string>* operands = nullptr);

std::string helpText();
std::string versionText();

}  // namespace sk
