#include "app/settings.h"

#include <cctype>

#include "console/data_directory.h"

namespace sk {
namespace {

bool setDrive(Settings& settings, const std::string& mapping) {
    // X=DIR
    if (mapping.size() < 3 || mapping[1] != '=' ||
        !std::isalpha(static_cast<unsigned char>(mapping[0])))
        return false;
    settings.drives[static_cast<char>(std::toupper(static_cast<unsigned char>(mapping[0])))] =
        mapping.substr(2);
    return true;
}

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

// "/C:" and what follows it.
bool namesDriveDirectory(const std::string& arg) {
    return arg.size() >= 3 && arg[0] == '/' && std::isalpha(static_cast<unsigned char>(arg[1])) &&
           arg[2] == ':';
}

}  // namespace

SettingsResult parseSettings(const std::vector<std::string>& arguments,
                             const std::function<const char*(const char*)>& getenv,
                             std::vector<std::string>* operands) {
    SettingsResult result;
    Settings& s = result.settings;
    s.dataHome = DataDirectory::defaultDataHome();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string name = std::string("SCHOLARKEEP_DRIVE_") + letter;
        if (const char* value = getenv(name.c_str()); value && *value) s.drives[letter] = value;
    }
    if (const char* value = getenv("SCHOLARKEEP_PRINTER"); value && *value)
        s.printer.destination = value;
    if (const char* value = getenv("SCHOLARKEEP_PRINTER_ENCODING"); value && *value) {
        if (!setEncoding(s, value))
            result.error = "SCHOLARKEEP_PRINTER_ENCODING must be utf-8 or cp437";
    }
    if (const char* value = getenv("SCHOLARKEEP_SUPPORT_PHONE")) s.supportPhone = value;
    if (const char* value = getenv("SCHOLARKEEP_BELL"); value && std::string(value) == "0")
        s.bell = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                result.error = arg + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            result.showHelp = true;
        } else if (arg == "--version") {
            result.showVersion = true;
        } else if (arg == "--no-bell") {
            s.bell = false;
        } else if (arg == "--drive") {
            if (value(v) && !setDrive(s, v))
                result.error = "--drive takes X=DIR, for example --drive C=/home/me/tests";
        } else if (arg == "--printer") {
            if (value(v)) s.printer.destination = v;
        } else if (arg == "--printer-encoding") {
            if (value(v) && !setEncoding(s, v))
                result.error = "--printer-encoding takes utf-8 or cp437";
        } else if (arg == "--support-phone") {
            if (value(v)) s.supportPhone = v;
        } else if (operands && !arg.starts_with('-') && !namesDriveDirectory(arg)) {
            operands->push_back(arg);
        } else if (!arg.empty() && arg[0] == '/') {
            if (s.commandLine.empty()) s.commandLine = arg;
        } else {
            result.error = "unknown option: " + arg;
        }
        if (!result.error.empty()) break;
    }
    return result;
}

std::string helpText() {
    return "Usage: scholarkeep [options] [/DRIVE:\\DIRECTORY]\n"
           "       scholarkeep subjects|import|export ... (see below)\n"
           "\n"
           "A full-screen study aid and question-bank editor for the terminal.\n"
           "The optional /DRIVE:\\DIRECTORY argument names the data directory, e.g. '/C:\\TESTS'.\n"
           "\n"
           "Options (each also has an environment variable):\n"
           "  --drive X=DIR             host folder of drive X          SCHOLARKEEP_DRIVE_X\n"
           "                            (default: a folder per letter under\n"
           "                            $XDG_DATA_HOME/scholarkeep/drives)\n"
           "  --printer DEST            a spool file, or |command       SCHOLARKEEP_PRINTER\n"
           "                            (default: scholarkeep-printer.txt)\n"
           "  --printer-encoding ENC    utf-8 or cp437                  "
           "SCHOLARKEEP_PRINTER_ENCODING\n"
           "  --support-phone TEXT      shown in error messages         SCHOLARKEEP_SUPPORT_PHONE\n"
           "  --no-bell                 silence the terminal bell       SCHOLARKEEP_BELL=0\n"
           "  --help                    show this text\n"
           "  --version                 show the version\n"
           "\n"
           "Subcommands, without a terminal. The options above apply; the data directory is\n"
           "named with its drive as above, else drive C's root is used:\n"
           "  subjects [/DRIVE:\\DIR]                     list the subjects\n"
           "  import FILE [--format gift|aiken|csv] [--subject NAME | --into LETTER]\n"
           "         [--dry-run] [--skip-bad] [--replace] [/DRIVE:\\DIR]\n"
           "                                              bring a bank in as a new subject\n"
           "  export LETTER [--format gift|aiken|csv] [-o FILE] [--skip-bad]\n"
           "         [/DRIVE:\\DIR]\n"
           "                                              write one subject's bank out\n"
           "'scholarkeep import --help' and the like tell more.\n";
}

std::string versionText() {
    return "Scholarkeep PLUS 3.60\n";
}

}  // namespace sk
