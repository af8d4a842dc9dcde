/*
 * Turns the environment and the command line into one SettingsResult. The set functions are shared
 * by both sources: each checks a text, stores it in Settings and returns true, or returns false
 * with the settings untouched, and parseSettings words the error for the source at hand. Values
 * are laid over the defaults in order, environment first and then the arguments from left to
 * right, so the last one given wins. A bad value is reported through the result's error text,
 * which the caller must test before using the settings.
 */
#include "app/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "console/data_directory.h"

namespace sk {
namespace {

// At least one character must follow the "=", so "C=" is refused. "c=/srv/a=b" maps drive C to
// "/srv/a=b", as only the second character is taken as the separator. Whether the folder exists is
// not checked here.
bool setDrive(Settings& settings, const std::string& mapping) {
    // X=DIR
    if (mapping.size() < 3 || mapping[1] != '=' ||
        !std::isalpha(static_cast<unsigned char>(mapping[0])))
        return false;
    // Assigning through the index replaces an earlier mapping of the same letter, which is how
    // --drive overrides the environment. The cast to unsigned char is needed because toupper is
    // undefined for negative char values.
    settings.drives[static_cast<char>(std::toupper(static_cast<unsigned char>(mapping[0])))] =
        mapping.substr(2);
    return true;
}

// Only the listed spellings match; a mixed form such as "Utf-8" is refused.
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
    // The limit of three digits keeps the value within 999 and means stoi cannot overflow and
    // throw. "007" gives 7, while "-1", "+5" and "1000" are refused.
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

bool setOrder(Settings& settings, const std::string& value) {
    if (value != "random" && value != "due") return false;
    // "random" stores false rather than leaving the field alone, so --order random undoes a "due"
    // from the environment.
    settings.history.dueFirst = value == "due";
    return true;
}

bool setRetention(Settings& settings, const std::string& value) {
    char* end = nullptr;
    const double retention = std::strtod(value.c_str(), &end);
    // The end pointer must have reached the terminator, which refuses "0.9x". The range test is
    // written as a negation so that "nan", which strtod accepts, fails it too: every comparison
    // with NaN is false.
    if (value.empty() || *end != '\0' || !(retention >= 0.7 && retention <= 0.99)) return false;
    settings.history.desiredRetention = retention;
    return true;
}

bool setMaximumInterval(Settings& settings, const std::string& value) {
    char* end = nullptr;
    const long days = std::strtol(value.c_str(), &end, 10);
    // On overflow strtol returns the largest or smallest long, which the range test refuses, so
    // the cast to int below cannot lose anything. "30d" fails because the scan stops at the "d".
    if (value.empty() || *end != '\0' || days < 1 || days > 36500) return false;
    settings.history.maximumInterval = static_cast<int>(days);
    return true;
}

// These texts serve both the variable and the option; parseSettings puts the name of the source in
// front.
const char* const orderError = "the order is random or due";
const char* const retentionError = "the desired retention is a number from 0.7 to 0.99";
const char* const intervalError = "the maximum interval is a whole number of days, 1 to 36500";

// "/C:" and what follows it.
bool namesDriveDirectory(const std::string& arg) {
    // The length is tested first so that the indexing stays in range. "/C:\TESTS" and a bare "/C:"
    // match; "/home/me/bank.csv" does not, its third character being "o".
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
    // The letter comes from the variable's name, so the value is stored as it stands, without
    // setDrive. An empty value counts as unset and leaves the letter out of the map.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string name = std::string("SCHOLARKEEP_DRIVE_") + letter;
        if (const char* value = getenv(name.c_str()); value && *value) s.drives[letter] = value;
    }
    if (const char* value = getenv("SCHOLARKEEP_PRINTER"); value && *value)
        s.printer.destination = value;
    // A bad variable does not stop the reading of the others; when several are bad, the message of
    // the last one checked replaces the earlier ones.
    if (const char* value = getenv("SCHOLARKEEP_PRINTER_ENCODING"); value && *value) {
        if (!setEncoding(s, value))
            result.error = "SCHOLARKEEP_PRINTER_ENCODING must be utf-8 or cp437";
    }
    if (const char* value = getenv("SCHOLARKEEP_PAPER"); value && *value) {
        if (!setPaper(s, value)) result.error = "SCHOLARKEEP_PAPER must be letter or a4";
    }
    if (const char* value = getenv("SCHOLARKEEP_SUPPORT_PHONE")) s.supportPhone = value;
    // Only the exact text "0" silences the bell; "no" or "false" leaves it on.
    if (const char* value = getenv("SCHOLARKEEP_BELL"); value && std::string(value) == "0")
        s.bell = false;
    if (const char* value = getenv("SCHOLARKEEP_BACKUPS"); value && *value) {
        if (!setBackupsKept(s, value))
            result.error = "SCHOLARKEEP_BACKUPS must be a number from 0 to 999";
    }
    if (const char* value = getenv("SCHOLARKEEP_ORDER"); value && *value && !setOrder(s, value))
        result.error = std::string("SCHOLARKEEP_ORDER: ") + orderError;
    if (const char* value = getenv("SCHOLARKEEP_RETENTION");
        value && *value && !setRetention(s, value))
        result.error = std::string("SCHOLARKEEP_RETENTION: ") + retentionError;
    if (const char* value = getenv("SCHOLARKEEP_MAX_INTERVAL");
        value && *value && !setMaximumInterval(s, value))
        result.error = std::string("SCHOLARKEEP_MAX_INTERVAL: ") + intervalError;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Takes the next argument, whatever it looks like, and moves i on to it, so the loop then
        // steps past both: for "--backups 5" the "5" is never read as an argument of its own. When
        // nothing follows, it sets the error and returns false, and the && in the branches below
        // keeps their own message from replacing it.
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
        } else if (arg == "--order") {
            if (value(v) && !setOrder(s, v)) result.error = std::string("--order: ") + orderError;
        } else if (arg == "--desired-retention") {
            if (value(v) && !setRetention(s, v))
                result.error = std::string("--desired-retention: ") + retentionError;
        } else if (arg == "--maximum-interval") {
            if (value(v) && !setMaximumInterval(s, v))
                result.error = std::string("--maximum-interval: ") + intervalError;
        } else if (operands && !arg.starts_with('-') && !namesDriveDirectory(arg)) {
            operands->push_back(arg);
        } else if (!arg.empty() && arg[0] == '/') {
            // The first such argument is kept and later ones are passed over without an error.
            // Without operands, every argument starting with "/" comes here, with or without a
            // drive letter.
            if (s.commandLine.empty()) s.commandLine = arg;
        } else {
            result.error = "unknown option: " + arg;
        }
        // Stops at the first bad argument. An error left by the environment also ends the loop
        // here, after one argument has been read, and that argument's own error may replace it.
        if (!result.error.empty()) break;
    }
    return result;
}

// The defaults quoted here repeat the initial values in settings.h (10 backups, 0.9 recall, 36500
// days), so a change there needs one here. Adjacent literals join into one string, and a line ends
// only where "\n" is written.
std::string helpText() {
    return "Usage: scholarkeep [options] [/DRIVE:\\DIRECTORY]\n"
           "       scholarkeep subjects|import|export|backup|restore|print-test ...\n"
           "       scholarkeep due|stats|history|items|optimize ... (see below)\n"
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
           "  --order random|due        the order of learn, perfect     SCHOLARKEEP_ORDER\n"
           "                            match and the practice test\n"
           "                            (default random; due: due questions first)\n"
           "  --desired-retention R     the recall aimed for, 0.7-0.99  SCHOLARKEEP_RETENTION\n"
           "                            (default 0.9)\n"
           "  --maximum-interval DAYS   the longest interval scheduled  SCHOLARKEEP_MAX_INTERVAL\n"
           "                            (default 36500)\n"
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
           "  backup [--list] [/DRIVE:\\DIR]              make a backup now, or list them\n"
           "  restore NAME [/DRIVE:\\DIR]                 put a backup back\n"
           "  print-test LETTER --count N --versions V [--seed S] [--shuffle-answers]\n"
           "         [/DRIVE:\\DIR]                        print V versions of a random test\n"
           "  due [/DRIVE:\\DIR]                          questions due now, per subject\n"
           "  stats [LETTER] [--format text|csv|json] [/DRIVE:\\DIR]\n"
           "                                              what the review history tells\n"
           "  history --format fsrs-csv [/DRIVE:\\DIR]    the review log for FSRS optimizers\n"
           "  items LETTER [--format text|csv|json] [/DRIVE:\\DIR]\n"
           "                                              item analysis of a subject's answers\n"
           "  optimize [LETTER] [--dry-run | --reset] [/DRIVE:\\DIR]\n"
           "                                              fit the scheduler to your answers\n"
           "'scholarkeep import --help' and the like tell more.\n";
}

std::string versionText() {
    // ShellState::versionText in app.h holds the same number separately; change both together.
    return "Scholarkeep PLUS 3.60\n";
}

}  // namespace sk
