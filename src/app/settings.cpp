#include "app/settings.h"

#include <algorithm>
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

// A whole number from 0 to 999.
bool setBackupsKept(Settings& settings, const std::string& value) {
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
    if (const char* value = getenv("SCHOLARKEEP_PAPER"); value && *value) {
        if (!setPaper(s, value)) result.error = "SCHOLARKEEP_PAPER must be letter or a4";
    }
    if (const char* value = getenv("SCHOLARKEEP_SUPPORT_PHONE")) s.supportPhone = value;
    if (const char* value = getenv("SCHOLARKEEP_BELL"); value && std::string(value) == "0")
        s.bell = false;
    if (const char* value = getenv("SCHOLARKEEP_BACKUPS"); value && *value) {
        if (!setBackupsKept(s, value))
            result.error = "SCHOLARKEEP_BACKUPS must be a number from 0 to 999";
    }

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
        } else if (arg == "--paper") {
            if (value(v) && !setPaper(s, v)) result.error = "--paper takes letter or a4";
        } else if (arg == "--support-phone") {
            if (value(v)) s.supportPhone = v;
        } else if (arg == "--backups") {
            if (value(v) && !setBackupsKept(s, v))
                result.error = "--backups takes a number from 0 to 999";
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
           "       scholarkeep subjects|import|export|backup|restore|print-test ... (see below)\n"
           "\n"
           "A full-screen study aid and question-bank editor for the terminal.\n"
           "The optional /DRIVE:\\DIRECTORY argument names the data directory, e.g. '/C:\\TESTS'.\n"
           "\n"
           "Options (each also has an environment variable):\n"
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
           "  --help                    show this text\n"
           "  --version                 show the version\n"
           "\n"
           "Subcommands, without a terminal. The options above apply; the data directory is\n"
           "named with its drive as above, else drive C's root is used:\n"
           "  subjects [/DRIVE:\\DIR]                     list the subjects\n"
           "  import FILE [--format gift|aiken|csv] [--subject NAME | --into LETTER]\n"
           "         [--dry-run] [--skip-bad] [--replace] [/DRIVE:\\DIR]\n"
           "                                              bring a bank in as a new subject\n"
           "  export LETTER [--format gift|aiken|csv] [-o FILE] [/DRIVE:\\DIR]\n"
           "                                              write one subject's bank out\n"
           "  backup [--list] [/DRIVE:\\DIR]              make a backup now, or list them\n"
           "  restore NAME [/DRIVE:\\DIR]                 put a backup back\n"
           "  print-test LETTER --count N --versions V [--seed S] [--shuffle-answers]\n"
           "         [/DRIVE:\\DIR]                        print V versions of a random test\n"
           "'scholarkeep import --help' and the like tell more.\n";
}

std::string versionText() {
    return "Scholarkeep PLUS 3.60\n";
}

}  // namespace sk
