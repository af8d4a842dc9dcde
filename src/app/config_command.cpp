/*
 * Shows the settings in force with the source of each, or writes one setting into the settings
 * file. Showing parses the options together with the file, and parses again without the file when
 * the first try fails, so that a broken file can be told from a bad option. Writing checks the
 * name and value, reads the whole file, edits its text in memory and swaps the result in under the
 * old name. Nothing is kept between calls: the environment lookup and both output streams are
 * handed in by the caller.
 */
#include "app/config_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <utility>

#include "app/settings.h"

namespace sk {
namespace {

const char* const usage =
    "Usage: scholarkeep config [options]\n"
    "       scholarkeep config set NAME VALUE\n"
    "\n"
    "Without a word after it, shows every setting in force and where it came from: the\n"
    "command line, the environment, the settings file or its default. The command line wins\n"
    "over the environment, which wins over the settings file,\n"
    "$XDG_CONFIG_HOME/scholarkeep/config (else ~/.config/scholarkeep/config): one\n"
    "'name = value' a line, the name an option's long name without its dashes, e.g.\n"
    "  order = due\n"
    "  drive = C=/home/me/tests\n"
    "  data-directory = /C:\\TESTS\n"
    "  no-bell = yes\n"
    "'config set NAME VALUE' writes one of them into the file, in place of its line.\n"
    "The options of 'scholarkeep --help' apply.\n";

std::string yesNo(bool yes) {
    return yes ? "yes" : "no";
}

// A stream's default format gives up to six significant digits without trailing zeros: 0.9 shows
// as 0.9, where std::to_string would give 0.900000.
std::string numberText(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Every setting as the settings file would spell it, in the order --help lists them.
std::vector<std::pair<std::string, std::string>> effectiveSettings(const Settings& s) {
    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back("data-directory", s.commandLine.empty() ? "(asked at start-up; "
                                                                "subcommands use /C:\\)"
                                                              : s.commandLine);
    // The letter is part of the row's name, so that each drive finds its own source in
    // showSettings. Drive C on /home/me/tests gives the name "drive C" and the value
    // "C=/home/me/tests".
    for (const auto& [letter, folder] : s.drives)
        rows.emplace_back(std::string("drive ") + letter,
                          std::string(1, letter) + "=" + folder.string());
    rows.emplace_back("printer", s.printer.destination.empty() ? "scholarkeep-printer.txt"
                                                               : s.printer.destination);
    rows.emplace_back("paper", s.printer.paper == Paper::a4 ? "a4" : "letter");
    rows.emplace_back("printer-encoding", s.printer.cp437 ? "cp437" : "utf-8");
    rows.emplace_back("support-phone", s.supportPhone);
    // The setting is named for the opposite of the field: bell true is shown as "no-bell = no".
    rows.emplace_back("no-bell", yesNo(!s.bell));
    rows.emplace_back("backups", std::to_string(s.backupsKept));
    rows.emplace_back("order", s.history.dueFirst ? "due" : "random");
    rows.emplace_back("desired-retention", numberText(s.history.desiredRetention));
    rows.emplace_back("maximum-interval", std::to_string(s.history.maximumInterval));
    return rows;
}

void showSettings(const SettingsResult& parsed, std::ostream& out) {
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined is shown as
    // not there.
    const bool there = std::filesystem::exists(parsed.settingsFile, error);
    out << "Settings file: "
        << (parsed.settingsFile.empty()
                ? std::string("none (neither XDG_CONFIG_HOME nor HOME)")
                : parsed.settingsFile.string() + (there ? "" : " (not there)"))
        << "\n";
    for (const auto& [name, value] : effectiveSettings(parsed.settings)) {
        // The lookup needs the same spelling as the keys of sources, "drive C" included; a name
        // without an entry is reported as a default.
        const auto source = parsed.sources.find(name);
        const std::string from = source != parsed.sources.end() ? source->second : "default";
        // The drive letter is dropped here because the value already starts with it. The widths
        // only pad: a value longer than 24 characters is printed whole and pushes its source to
        // the right.
        out << std::left << std::setw(18) << (name.starts_with("drive ") ? "drive" : name) << " = "
            << std::setw(24) << value << "  " << from << "\n";
    }
}

// A single write may take only part of the text, so the loop goes on from the bytes done. On
// false, errno still holds the reason, which replaceFile reads.
bool writeAllBytes(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Puts text in place as the file: written under a temporary name in the same folder, synced,
// renamed over it, and the folder synced, so that the file is the old one or the new one.
std::string replaceFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return path.parent_path().string() + ": " + error.message();
    // The same folder keeps the rename within one file system, which it needs to work at all. The
    // process id gives two programs running at once different temporary names.
    const std::filesystem::path temporary =
        path.parent_path() / (".config.new-" + std::to_string(getpid()));
    // A new file is created for its owner alone; an existing one hands on its permission bits,
    // which open still narrows by the umask.
    mode_t mode = 0600;
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) mode = old.st_mode & 0777;
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return temporary.string() + ": " + std::strerror(errno);
    // The bytes are synced before the rename; otherwise a crash could leave the new name on a file
    // whose contents never reached the disk.
    const bool written = writeAllBytes(fd, text) && ::fsync(fd) == 0;
    // Saved at once, since close and unlink may change errno before the message is made.
    const int writeErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        return temporary.string() + ": " + std::strerror(writeErrno);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(temporary.c_str());
        return path.string() + ": " + std::strerror(renameErrno);
    }
    // Syncing the folder makes the rename itself last through a crash. A failure here is not
    // reported, as the new file is already in place.
    if (const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

// The file's text with NAME = VALUE in place of the line that set it (for a drive, the line of
// the same letter), later lines that set it again left out, or added at the end.
std::string withSetting(const std::string& text, const std::string& name,
                        const std::string& value) {
    // Drives are compared by letter in either case, so setting "c=/a" replaces "C=/b" but leaves
    // "D=/b" alone. An empty value matches no drive line.
    const auto sameSetting = [&](const SettingsLine& line) {
        if (line.name != name) return false;
        if (name != "drive") return true;
        return !line.value.empty() && !value.empty() &&
               std::toupper(static_cast<unsigned char>(line.value[0])) ==
                   std::toupper(static_cast<unsigned char>(value[0]));
    };
    // The walk below counts every line from 1, blank ones and comments included, so the parser's
    // line numbers must count the same way.
    std::vector<int> replaced;
    for (const SettingsLine& line : parseSettingsLines(text))
        if (sameSetting(line)) replaced.push_back(line.number);
    const std::string newLine = name + " = " + value + "\n";
    std::string out;
    int number = 0;
    bool placed = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        ++number;
        if (std::find(replaced.begin(), replaced.end(), number) != replaced.end()) {
            if (!placed) out += newLine;
            placed = true;
        } else {
            out += text.substr(at, next - at);
            // A last line without a line break gets one, or a setting added at the end would run
            // on from it.
            if (end == std::string::npos) out += "\n";
        }
        at = next;
    }
    if (!placed) out += newLine;
    return out;
}

int setSetting(const std::string& name, const std::string& value,
               const std::function<const char*(const char*)>& getenv, std::ostream& out,
               std::ostream& err) {
    // Checked before the file is touched, so a refused name or value leaves it as it was. Status 2
    // is for such input, 1 for trouble with the file.
    if (const std::string why = checkSetting(name, value); !why.empty()) {
        err << "scholarkeep config: " << why << "\n";
        return 2;
    }
    const std::filesystem::path path = settingsFilePath(getenv);
    if (path.empty()) {
        err << "scholarkeep config: no settings file: neither XDG_CONFIG_HOME nor HOME is set\n";
        return 1;
    }
    const SettingsFileText file = readSettingsFile(path);
    // Stopping on a read error matters because the whole file is rewritten from this text; going
    // on could lose its other lines.
    if (!file.error.empty()) {
        err << "scholarkeep config: " << path.string() << ": " << file.error << "\n";
        return 1;
    }
    if (const std::string why = replaceFile(path, withSetting(file.text, name, value));
        !why.empty()) {
        err << "scholarkeep config: " << why << "\n";
        return 1;
    }
    out << "Set " << name << " = " << value << " in " << path.string() << "\n";
    return 0;
}

}  // namespace

bool isConfigCommand(const std::vector<std::string>& arguments) {
    return !arguments.empty() && arguments[0] == "config";
}

int runConfigCommand(const std::vector<std::string>& arguments,
                     const std::function<const char*(const char*)>& getenv, std::ostream& out,
                     std::ostream& err) {
    // Needs at least one argument, the word "config" itself, which isConfigCommand has made sure
    // of.
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (!rest.empty() && rest[0] == "set") {
        if (rest.size() == 2 && rest[1] == "--help") {
            out << usage;
            return 0;
        }
        // NAME and VALUE must be one argument each, so a value with spaces has to be quoted in the
        // shell.
        if (rest.size() != 3) {
            err << "scholarkeep config: config set takes NAME VALUE\n"
                   "Try 'scholarkeep config --help'.\n";
            return 2;
        }
        return setSetting(rest[1], rest[2], getenv, out, err);
    }
    const SettingsFileText file = readSettingsFile(settingsFilePath(getenv));
    SettingsResult parsed = parseSettings(rest, getenv, file);
    int status = 0;
    if (!parsed.error.empty()) {
        // Shown without the file, which then applies nowhere; the options' own errors end here.
        err << "scholarkeep config: " << parsed.error << "\n";
        // Only the path is carried over, so the listing can still name the file while none of its
        // text is parsed.
        SettingsFileText without;
        without.path = file.path;
        const SettingsResult bare = parseSettings(rest, getenv, without);
        // An error that remains without the file comes from elsewhere, so nothing is shown. If it
        // is gone, the file was the cause: the settings are listed without it and the status is 1.
        if (!bare.error.empty()) {
            err << "Try 'scholarkeep config --help'.\n";
            return 2;
        }
        err << "The settings file applies nowhere until it is mended; without it:\n";
        parsed = bare;
        status = 1;
    }
    if (parsed.showHelp) {
        out << usage;
        return 0;
    }
    showSettings(parsed, out);
    return status;
}

}  // namespace sk
