/*
 * Gathers the settings from the settings file, the environment and the command line into one
 * SettingsResult, noting for each value which source gave it. The three are applied in that order
 * to the same Settings, so a later source overwrites an earlier one, and most values pass through
 * one table of names and taking functions. The data directory is the exception: it is held back as
 * text and resolved after the drive mappings of all three sources are in, since a host folder has
 * to be matched to a drive letter. Refusals travel as message strings, where empty means no error,
 * and the first one ends the parsing with its message in the result.
 */
#include "app/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "console/cp437.h"
#include "files/data_directory.h"

namespace sk {
namespace {

// Splits at the second character, so "c=/srv/a" maps drive C to /srv/a. Three characters is the
// least that leaves a folder after the "=". The folder itself is not looked at here, so a mapping
// to one that does not exist is accepted.
bool setDrive(Settings& settings, const std::string& mapping) {
    // X=DIR
    if (mapping.size() < 3 || mapping[1] != '=' ||
        !std::isalpha(static_cast<unsigned char>(mapping[0])))
        return false;
    // The letter is stored as a capital, so "c=" and "C=" name one drive and the later mapping
    // replaces the earlier.
    settings.drives[static_cast<char>(std::toupper(static_cast<unsigned char>(mapping[0])))] =
        mapping.substr(2);
    return true;
}

// Only the listed spellings are taken; a mixed one such as "Utf-8" is refused and leaves the
// encoding as it was.
bool setEncoding(Settings& settings, const std::string& value) {
    if (value == "utf-8" || value == "UTF-8" || value == "utf8") {
        settings.printer.cp437 = false;
    } else if (value == "cp437" || value == "CP437") {
        settings.printer.cp437 = true;
    } else {
        return false;
    }
    return true;
}

// A whole number from 0 to 999.
bool setBackupsKept(Settings& settings, const std::string& value) {
    // The limit of three digits keeps std::stoi within range, so it cannot throw. With digits
    // only, a sign or a blank is refused too, while "007" is taken as 7.
    if (value.empty() || value.size() > 3 || !std::all_of(value.begin(), value.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return false;
    settings.backupsKept = std::stoi(value);
    return true;
}

bool setPaper(Settings& settings, const std::string& value) {
    if (value == "letter" || value == "LETTER") {
        settings.printer.paper = Paper::letter;
    } else if (value == "a4" || value == "A4") {
        settings.printer.paper = Paper::a4;
    } else {
        return false;
    }
    return true;
}

// The value is checked before it is stored, because the comparison alone would turn any
// misspelling into the random order.
bool setOrder(Settings& settings, const std::string& value) {
    if (value != "random" && value != "due") return false;
    settings.history.dueFirst = value == "due";
    return true;
}

// The whole text must be a number: strtod stops at the first character it cannot use, so "0.9x"
// leaves end on the "x" and is refused. Empty text has to be caught separately, since there end
// already stands on the terminator.
bool setRetention(Settings& settings, const std::string& value) {
    char* end = nullptr;
    const double retention = std::strtod(value.c_str(), &end);
    // The range is written as a negated "inside" test so that "nan", which strtod accepts, is
    // refused as well: each comparison with it is false.
    if (value.empty() || *end != '\0' || !(retention >= 0.7 && retention <= 0.99)) return false;
    settings.history.desiredRetention = retention;
    return true;
}

bool setMaximumInterval(Settings& settings, const std::string& value) {
    char* end = nullptr;
    // A number too large for a long comes back as the largest long, which the upper limit below
    // then refuses. The limit also makes the cast to int lossless.
    const long days = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || days < 1 || days > 36500) return false;
    settings.history.maximumInterval = static_cast<int>(days);
    return true;
}

// These messages do not name the option or variable, because optionRefusal, variableRefusal and
// takeLine put the name in front.
const char* const orderError = "the order is random or due";
const char* const retentionError = "the desired retention is a number from 0.7 to 0.99";
const char* const intervalError = "the maximum interval is a whole number of days, 1 to 36500";

// The value answers "no-bell", not "bell", so it is stored inverted: "yes" turns the bell off and
// "no" turns it back on.
bool setBell(Settings& settings, const std::string& value) {
    if (value == "yes" || value == "true" || value == "1") {
        settings.bell = false;
    } else if (value == "no" || value == "false" || value == "0") {
        settings.bell = true;
    } else {
        return false;
    }
    return true;
}

// Any text is accepted, an empty one included; the result is there to fit the table's function
// type.
bool setPrinter(Settings& settings, const std::string& value) {
    settings.printer.destination = value;
    return true;
}

bool setSupportPhone(Settings& settings, const std::string& value) {
    settings.supportPhone = value;
    return true;
}

// "/C:" and what follows it.
bool namesDriveDirectory(const std::string& arg) {
    // The letter may be of either case and nothing need follow the colon: "/c:" and "/C:\TESTS"
    // match, while "/home" does not, as its third character is no colon.
    return arg.size() >= 3 && arg[0] == '/' && std::isalpha(static_cast<unsigned char>(arg[1])) &&
           arg[2] == ':';
}

// A data directory named as the program spells it ("/C:\TESTS"), or a host folder, which
// then becomes the root of a drive: the drive already mapped to it, else the last letter from
// Z down that no setting maps, so that the screens show it as a drive and directory.
bool setDataDirectory(Settings& settings, const std::string& value) {
    // This form is kept as typed. Whether the drive is mapped or the directory exists is not
    // checked here.
    if (namesDriveDirectory(value)) {
        settings.commandLine = value;
        return true;
    }
    // The error_code overloads report a failed lookup as a plain false instead of throwing, which
    // matters for mapped folders that may not exist.
    std::error_code error;
    if (value.empty() || !std::filesystem::is_directory(value, error)) return false;
    const std::filesystem::path folder = std::filesystem::absolute(value, error).lexically_normal();
    for (const auto& [letter, mapped] : settings.drives) {
        // Compares the folders themselves and not their spelling, so a path through a symbolic
        // link still finds its drive. If several letters map to the folder, the lowest wins, since
        // the map is ordered.
        if (std::filesystem::equivalent(mapped, folder, error)) {
            settings.commandLine = std::string("/") + letter + ":\\";
            return true;
        }
    }
    // With only C mapped, a new folder becomes drive Z and the argument reads "/Z:\"; with Z taken
    // too, it becomes Y. A, B and C are not handed out, and once D to Z are all mapped the folder
    // is refused.
    for (char letter = 'Z'; letter >= 'D'; --letter) {
        if (settings.drives.count(letter)) continue;
        settings.drives[letter] = folder;
        settings.commandLine = std::string("/") + letter + ":\\";
        return true;
    }
    return false;
}

const char* const dataDirectoryError =
    "the data directory is /DRIVE:\\DIRECTORY or a folder that exists";

// Every setting: its name (the long option and the settings file's name), its environment
// variable, how a value is taken, and what a refused value is told. The drive letters and the
// bell, whose variables and option differ in shape, are read apart from the table.
struct SettingEntry {
    // The name is used without dashes; the command line removes the "--" before looking it up, and
    // the same text is the key in sources.
    const char* name;
    const char* variable;
    // Returns false for a value it refuses, and then leaves the settings unchanged. Callers rely
    // on that to report the refusal without undoing anything.
    bool (*take)(Settings&, const std::string&);
    // May be null, and so may the next two: the refusal is then built from the name and fileError,
    // or from a general phrase if that is null too.
    const char* optionError;    // after the option, e.g. "--paper takes letter or a4"
    const char* variableError;  // for the environment variable
    const char* fileError;      // for a line of the settings file
};

// A new row is at once known to the file, the environment and the command line, but the help text
// is written separately and needs its own line. The data-directory row supplies the name and
// variable; the three readers pick it out by name and postpone it instead of calling its function.
const SettingEntry settingEntries[] = {
    {"data-directory", "SCHOLARKEEP_DATA_DIRECTORY", setDataDirectory, nullptr, nullptr,
     dataDirectoryError},
    {"printer", "SCHOLARKEEP_PRINTER", setPrinter, nullptr, nullptr, nullptr},
    {"printer-encoding", "SCHOLARKEEP_PRINTER_ENCODING", setEncoding,
     "--printer-encoding takes utf-8 or cp437",
     "SCHOLARKEEP_PRINTER_ENCODING must be utf-8 or cp437", "utf-8 or cp437"},
    {"paper", "SCHOLARKEEP_PAPER", setPaper, "--paper takes letter or a4",
     "SCHOLARKEEP_PAPER must be letter or a4", "letter or a4"},
    {"support-phone", "SCHOLARKEEP_SUPPORT_PHONE", setSupportPhone, nullptr, nullptr, nullptr},
    {"backups", "SCHOLARKEEP_BACKUPS", setBackupsKept, "--backups takes a number from 0 to 999",
     "SCHOLARKEEP_BACKUPS must be a number from 0 to 999", "a number from 0 to 999"},
    {"order", "SCHOLARKEEP_ORDER", setOrder, nullptr, nullptr, orderError},
    {"desired-retention", "SCHOLARKEEP_RETENTION", setRetention, nullptr, nullptr, retentionError},
    {"maximum-interval", "SCHOLARKEEP_MAX_INTERVAL", setMaximumInterval, nullptr, nullptr,
     intervalError},
};

// Gives a pointer into the static table, which callers may keep, or null for an unknown name.
// "drive" and "no-bell" also give null, so callers have to test for them on their own.
const SettingEntry* findEntry(std::string_view name) {
    for (const SettingEntry& entry : settingEntries)
        if (name == entry.name) return &entry;
    return nullptr;
}

// With no message of its own, a row gets one put together: a bad --order gives "--order: the order
// is random or due".
std::string optionRefusal(const SettingEntry& entry) {
    if (entry.optionError) return entry.optionError;
    return std::string("--") + entry.name + ": " +
           (entry.fileError ? entry.fileError : "a value is needed");
}

// The counterpart of optionRefusal for the environment, led by the variable's name so that the
// user can tell which source to correct.
std::string variableRefusal(const SettingEntry& entry) {
    if (entry.variableError) return entry.variableError;
    return std::string(entry.variable) + ": " +
           (entry.fileError ? entry.fileError : "a value is needed");
}

// The carriage return counts as a blank, so a file with CRLF line ends reads the same as one with
// LF. Blanks inside the text stay, and text of blanks alone gives an empty string.
std::string trimmedText(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The settings file's lines applied to settings in order, each source noted; on the first
// line it cannot take, the error names the file and the line, and settings are left as they
// were, so that nothing of the file applies.
struct PendingDataDirectory {
    // Kept unresolved until the drives are known. A later source replaces the whole record, so the
    // text, its source and its refusal stay together.
    std::string text;
    std::string source;   // where it came from, for `config`
    std::string refusal;  // what a folder that is not there is told
};

// One line of the settings file taken into settings, its source noted; what was wrong with it
// when it cannot be taken.
std::string takeLine(const SettingsLine& line, const std::string& where, Settings& settings,
                     std::map<std::string, std::string>& sources,
                     std::optional<PendingDataDirectory>& dataDirectory) {
    // A line that parseSettingsLines could not split is refused before its name is looked at.
    if (!line.error.empty()) return line.error;
    if (line.name == "drive") {
        if (!setDrive(settings, line.value))
            return "a drive is X=DIR, for example C=/home/me/tests";
        // The key uses the capital letter, as the drives map does, so "c=/srv/a" is noted under
        // "drive C" and a later source for that drive overwrites the note. The first character
        // exists because setDrive accepted the value.
        sources[std::string("drive ") +
                static_cast<char>(std::toupper(static_cast<unsigned char>(line.value[0])))] = where;
    } else if (line.name == "data-directory") {
        // Taken once the drives of every source are known (a folder maps onto them).
        if (line.value.empty()) return std::string("data-directory: ") + dataDirectoryError;
        // The refusal stays empty here because this function does not know the file's path in the
        // form the message needs; applySettingsFile fills it in.
        dataDirectory = PendingDataDirectory{line.value, where, {}};
    } else if (line.name == "no-bell") {
        if (!setBell(settings, line.value)) return "no-bell is yes or no";
        sources["no-bell"] = where;
    } else if (const SettingEntry* entry = findEntry(line.name)) {
        if (!entry->take(settings, line.value))
            return std::string(entry->name) + ": " +
                   (entry->fileError ? entry->fileError : "a value is needed");
        sources[entry->name] = where;
    } else {
        return "no setting is called " + line.name;
    }
    return {};
}

// Works on copies of the settings and the sources and hands them over only after the last line is
// accepted, so an error halfway leaves the caller's values untouched.
void applySettingsFile(const SettingsFileText& file, Settings& settings,
                       std::map<std::string, std::string>& sources,
                       std::optional<PendingDataDirectory>& dataDirectory, std::string& error) {
    // A file that could not be read is an error in itself; its text may be incomplete and is not
    // parsed.
    if (!file.error.empty()) {
        error = file.path.string() + ": " + file.error;
        return;
    }
    Settings taken = settings;
    std::map<std::string, std::string> noted = sources;
    std::optional<PendingDataDirectory> pendingDataDirectory;
    for (const SettingsLine& line : parseSettingsLines(file.text)) {
        const std::string where =
            "settings file " + file.path.string() + ", line " + std::to_string(line.number);
        const std::string lineName = file.path.string() + ":" + std::to_string(line.number) + ": ";
        const std::string why = takeLine(line, where, taken, noted, pendingDataDirectory);
        if (!why.empty()) {
            error = lineName + why;
            return;
        }
        // The record is present at this point, since takeLine stores one for each data-directory
        // line it accepts. If the folder is refused later, the message can still point at this
        // line of the file.
        if (line.name == "data-directory")
            pendingDataDirectory->refusal = lineName + "data-directory: " + dataDirectoryError;
    }
    settings = std::move(taken);
    sources = std::move(noted);
    // Passed on only if the file named a directory, so a record the caller already holds is not
    // cleared.
    if (pendingDataDirectory) dataDirectory = pendingDataDirectory;
}

}  // namespace

// Malformed lines are returned with their error set instead of being dropped, which leaves it to
// the caller to report them with their number.
std::vector<SettingsLine> parseSettingsLines(std::string_view text) {
    std::vector<SettingsLine> lines;
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string line = trimmedText(text.substr(at, end - at));
        // Without a final newline, end is the size of the text, so this steps past it and the loop
        // ends.
        at = end + 1;
        ++number;
        // A "#" starts a comment only at the beginning of a line; after a value it is part of the
        // value.
        if (line.empty() || line[0] == '#') continue;
        SettingsLine parsed;
        parsed.number = number;
        // Splits at the first "=", so "drive = C=/srv/a" gives the name "drive" and the value
        // "C=/srv/a". An empty value is let through, and whether it is allowed is up to the
        // setting.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            parsed.error = "a setting is NAME = VALUE";
        } else {
            parsed.name = trimmedText(std::string_view(line).substr(0, equals));
            parsed.value = trimmedText(std::string_view(line).substr(equals + 1));
            if (parsed.name.empty()) parsed.error = "a setting is NAME = VALUE";
        }
        lines.push_back(std::move(parsed));
    }
    return lines;
}

// Tries the line on a fresh set of defaults and throws the result away, so no real settings
// change. The drives already configured play no part in the check.
std::string checkSetting(const std::string& name, const std::string& value) {
    Settings settings;
    std::map<std::string, std::string> sources;
    std::optional<PendingDataDirectory> dataDirectory;
    SettingsLine line;
    line.number = 1;
    line.name = name;
    line.value = value;
    std::string why = takeLine(line, "", settings, sources, dataDirectory);
    // takeLine only records a data directory, so it has to be resolved here for a missing folder
    // to be noticed.
    if (why.empty() && dataDirectory && !setDataDirectory(settings, dataDirectory->text))
        why = std::string("data-directory: ") + dataDirectoryError;
    return why;
}

bool isHostFolder(const std::string& text) {
    std::error_code error;
    return !text.empty() && !text.starts_with('-') && !namesDriveDirectory(text) &&
           std::filesystem::is_directory(text, error);
}

// Call this after parseSettings, when the drives of every source are in the result. A directory
// from the file or the environment is overridden, but a second one from the command line is
// refused as an unexpected argument.
bool takeDataDirectory(SettingsResult& result, const std::string& folder) {
    if (result.sources.count("data-directory") &&
        result.sources.at("data-directory") == "command line") {
        result.error = "unexpected argument: " + folder;
        return false;
    }
    if (!setDataDirectory(result.settings, folder)) {
        result.error = "the data directory " + folder + ": " + dataDirectoryError;
        return false;
    }
    result.sources["data-directory"] = "command line";
    // The character after the slash is the drive letter: "/Z:\" gives "drive Z". A drive that
    // already has a source keeps it, and only a newly assigned one is noted as coming from the
    // command line.
    const std::string drive = std::string("drive ") + result.settings.commandLine[1];
    if (!result.sources.count(drive)) result.sources[drive] = "command line";
    return true;
}

std::filesystem::path settingsFilePath(const std::function<const char*(const char*)>& getenv) {
    // A relative XDG_CONFIG_HOME is passed over, as the XDG specification asks, and HOME is tried
    // next.
    if (const char* config = getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::filesystem::path(config) / "scholarkeep" / "config";
    if (const char* home = getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config" / "scholarkeep" / "config";
    return {};
}

SettingsFileText readSettingsFile(const std::filesystem::path& path) {
    SettingsFileText file;
    file.path = path;
    // With no place to look, the result has neither text nor error, the same as for a file that
    // does not exist.
    if (path.empty()) return file;
    // The user's own file, a link included; but only a regular file, read to a bound, so that
    // a pipe or a device put there cannot hold up or swamp every start.
    constexpr std::size_t largest = 64 * 1024;
    // O_NONBLOCK keeps the open itself from waiting on a pipe that has no writer; the check for a
    // regular file can come only after it. O_CLOEXEC keeps the descriptor out of programs started
    // later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing file, or a missing directory on the way to it, is the ordinary case and no
        // error. Other failures, such as a denied permission, are reported so that the user's
        // settings are not silently ignored.
        if (errno != ENOENT && errno != ENOTDIR) file.error = std::strerror(errno);
        return file;
    }
    struct stat status {};
    // Asks about the open descriptor and not the path, so the answer holds for the very file that
    // is read, even if the path is replaced meanwhile.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        file.error = "not a regular file";
    } else if (static_cast<std::size_t>(status.st_size) > largest) {
        file.error = "larger than 64 KB";
    } else {
        file.exists = true;
        char buffer[4096];
        // One read may return less than the whole file, so it goes on until a read returns 0. A
        // read interrupted by a signal is tried again.
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                file.error = std::strerror(errno);
                break;
            }
            file.text.append(buffer, static_cast<std::size_t>(n));
            // The size is checked again while reading, because the file may have grown since fstat
            // or may report a smaller size than it delivers.
            if (file.text.size() > largest) {
                file.error = "larger than 64 KB";
                break;
            }
        }
    }
    ::close(fd);
    return file;
}

// Finds and reads the real settings file, then hands over to the form below, which does the work
// on text already read.
SettingsResult parseSettings(const std::vector<std::string>& arguments,
                             const std::function<const char*(const char*)>& getenv,
                             std::vector<std::string>* operands) {
    return parseSettings(arguments, getenv, readSettingsFile(settingsFilePath(getenv)), operands);
}

SettingsResult parseSettings(const std::vector<std::string>& arguments,
                             const std::function<const char*(const char*)>& getenv,
                             const SettingsFileText& file, std::vector<std::string>* operands) {
    SettingsResult result;
    Settings& s = result.settings;
    auto& sources = result.sources;
    s.dataHome = DataDirectory::defaultDataHome();
    // Recorded even if no file exists there, so that a caller can still say where one would be
    // looked for.
    result.settingsFile = file.path;

    // The settings file first, then the environment, then the command line: each overrides
    // what came before it. The data directory is taken last, once the drives of all three are
    // known, so that a host folder maps onto the drive that any of them gives it.
    std::optional<PendingDataDirectory> dataDirectory;
    applySettingsFile(file, s, sources, dataDirectory, result.error);
    // An error in the file ends the parse before the environment and the arguments are read, so
    // even --help is not noticed then.
    if (!result.error.empty()) return result;

    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string name = std::string("SCHOLARKEEP_DRIVE_") + letter;
        // The variable's name already holds the letter, so its value is the folder alone:
        // SCHOLARKEEP_DRIVE_C=/srv/a. An empty value counts as unset and leaves the file's
        // mapping.
        if (const char* value = getenv(name.c_str()); value && *value) {
            s.drives[letter] = value;
            sources[std::string("drive ") + letter] = "environment " + name;
        }
    }
    // Only the exact text "0" has an effect. Any other value leaves the bell as the file set it
    // and does not turn it back on.
    if (const char* value = getenv("SCHOLARKEEP_BELL"); value && std::string(value) == "0") {
        s.bell = false;
        sources["no-bell"] = "environment SCHOLARKEEP_BELL";
    }
    for (const SettingEntry& entry : settingEntries) {
        const char* value = getenv(entry.variable);
        // An empty variable counts as unset, except for the support phone, where it clears a
        // number given in the settings file.
        const bool present = value && (*value || std::string_view(entry.name) == "support-phone");
        if (!present) continue;
        if (std::string_view(entry.name) == "data-directory") {
            dataDirectory =
                PendingDataDirectory{value, "environment " + std::string(entry.variable),
                                     std::string(entry.variable) + ": " + dataDirectoryError};
            continue;
        }
        if (!entry.take(s, value)) {
            // The loop goes on after a refusal, but the first message is kept. The error also
            // keeps the argument loop below from starting.
            if (result.error.empty()) result.error = variableRefusal(entry);
        } else {
            sources[entry.name] = "environment " + std::string(entry.variable);
        }
    }

    bool namedOnCommandLine = false;
    for (std::size_t i = 0; i < arguments.size() && result.error.empty(); ++i) {
        const std::string& arg = arguments[i];
        // Moves i on to the value, so the loop does not read it as an argument of its own. The
        // next argument is taken whatever it looks like, even if it starts with dashes.
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                result.error = arg + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        std::string v;
        // Null for --help, --drive and the other options outside the table, which are matched by
        // their full text below.
        const SettingEntry* entry = arg.starts_with("--") ? findEntry(arg.substr(2)) : nullptr;
        if (arg == "--help" || arg == "-h") {
            // The loop goes on after --help and --version, so a bad argument later in the line
            // still sets an error.
            result.showHelp = true;
        } else if (arg == "--version") {
            result.showVersion = true;
        } else if (arg == "--no-bell") {
            s.bell = false;
            sources["no-bell"] = "command line";
        } else if (arg == "--drive") {
            if (value(v)) {
                if (!setDrive(s, v)) {
                    result.error = "--drive takes X=DIR, for example --drive C=/home/me/tests";
                } else {
                    sources[std::string("drive ") +
                            static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])))] =
                        "command line";
                }
            }
        } else if (entry && std::string_view(entry->name) == "data-directory") {
            if (value(v))
                dataDirectory = PendingDataDirectory{
                    v, "command line", std::string("--data-directory: ") + dataDirectoryError};
        } else if (entry) {
            if (value(v)) {
                if (!entry->take(s, v)) {
                    result.error = optionRefusal(*entry);
                } else {
                    sources[entry->name] = "command line";
                }
            }
        } else if (operands && !arg.starts_with('-') && !namesDriveDirectory(arg)) {
            // A host folder among them is taken by the command line's side, which knows how
            // many operands the command has (takeDataDirectory).
            operands->push_back(arg);
        } else if (namesDriveDirectory(arg) ||
                   (!arg.starts_with('-') && std::filesystem::is_directory(arg))) {
            // Of several directories given without an option, the first counts and the later ones
            // are ignored. One given with --data-directory does not set this flag.
            if (!namedOnCommandLine)
                dataDirectory = PendingDataDirectory{
                    arg, "command line", "the data directory " + arg + ": " + dataDirectoryError};
            namedOnCommandLine = true;
        } else if (!arg.empty() && arg[0] == '/') {
            // A directory without its drive, taken as the program has always taken it.
            if (!namedOnCommandLine) s.commandLine = arg;
            // Drops a directory still waiting from an earlier source, which would otherwise
            // overwrite this argument when it is resolved at the end.
            if (!namedOnCommandLine) dataDirectory.reset();
            namedOnCommandLine = true;
        } else {
            result.error = "unknown option: " + arg;
        }
    }
    if (!result.error.empty()) return result;

    // Every drive mapping is in place now, so a folder can match one given anywhere, even by a
    // --drive that came after it.
    if (dataDirectory) {
        if (!setDataDirectory(s, dataDirectory->text)) {
            result.error = dataDirectory->refusal;
            return result;
        }
        sources["data-directory"] = dataDirectory->source;
        // A host folder took a drive of its own.
        const std::string drive = std::string("drive ") + s.commandLine[1];
        if (!sources.count(drive)) sources[drive] = dataDirectory->source;
    } else if (!s.commandLine.empty()) {
        // Without a waiting record, only the bare "/DIRECTORY" argument can have filled
        // commandLine, so the source is certain.
        sources["data-directory"] = "command line";
    }
    return result;
}

// The defaults shown here are typed by hand. They have to be kept in step with the initial values
// in Settings and HistorySettings, such as 10 backups and a retention of 0.9.
std::string optionsHelpText() {
    return "A full-screen study aid and question-bank editor for the terminal.\n"
           "The optional /DRIVE:\\DIRECTORY argument names the data directory, e.g. '/C:\\TESTS';\n"
           "a host FOLDER that exists is taken as the root of a drive of its own.\n"
           "\n"
           "Options (each also has an environment variable, and a line 'name = value' in the\n"
           "settings file ~/.config/scholarkeep/config; see 'scholarkeep config --help'):\n"
           "  --data-directory DIR      /DRIVE:\\DIRECTORY or a folder   "
           "SCHOLARKEEP_DATA_DIRECTORY\n"
           "  --drive X=DIR             host folder of drive X          SCHOLARKEEP_DRIVE_X\n"
           "                            (default: a folder per letter under\n"
           "                            $XDG_DATA_HOME/scholarkeep/drives)\n"
           "  --printer DEST            a spool file, |command, or      SCHOLARKEEP_PRINTER\n"
           "                            pdf:DIR (each job a PDF file in DIR)\n"
           "                            (default: scholarkeep-printer.txt)\n"
           "  --paper letter|a4         the PDF printer's paper         SCHOLARKEEP_PAPER\n"
           "  --printer-encoding ENC    utf-8 or cp437                  "
           "SCHOLARKEEP_PRINTER_ENCODING\n"
           "  --support-phone TEXT      shown in error messages         SCHOLARKEEP_SUPPORT_PHONE\n"
           "  --no-bell                 silence the terminal bell       SCHOLARKEEP_BELL=0\n"
           "  --backups N               copies kept in the data         SCHOLARKEEP_BACKUPS\n"
           "                            directory's BACKUP folder\n"
           "                            (default: 10; 0 makes none)\n"
           "  --order random|due        the order of learn, perfect     SCHOLARKEEP_ORDER\n"
           "                            match and the practice test\n"
           "                            (default random; due: due questions first)\n"
           "  --desired-retention R     the recall aimed for, 0.7-0.99  SCHOLARKEEP_RETENTION\n"
           "                            (default 0.9)\n"
           "  --maximum-interval DAYS   the longest interval scheduled  SCHOLARKEEP_MAX_INTERVAL\n"
           "                            (default 36500)\n"
           "  --help                    show this text\n"
           "  --version                 show the version\n";
}

std::string versionText() {
    return "Scholarkeep PLUS 3.60\n";
}

std::string dataPathFromCommandLine(std::string_view commandLine) {
    const std::size_t slash = commandLine.find('/');
    // No slash, or a slash with nothing after it, means no directory was named. Past this point
    // the path has at least one character, which the call to back() below needs.
    if (slash == std::string_view::npos || slash + 1 == commandLine.size()) return {};
    std::string path = upperText(commandLine.substr(slash + 1));
    // Added only if missing, so "/C:\TESTS" and "/C:\TESTS\" both give "C:\TESTS\".
    if (path.back() != '\\') path += '\\';
    const std::size_t first = path.find_first_not_of(' ');
    const std::size_t last = path.find_last_not_of(' ');
    if (first == std::string::npos) return {};
    return path.substr(first, last - first + 1);
}

}  // namespace sk
