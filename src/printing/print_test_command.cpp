/*
 * Runs the print-test command: it turns the arguments into a request, draws the versions of a test
 * from one subject's bank and sends them to the printer. Parsing comes first and touches no file,
 * so usage errors, help and the version text end the command before any service is built. The
 * catalogue and bank are then read under one error handler and the printing is done under another,
 * which lets a DeviceError be reported as disk trouble or as printer trouble. Messages go to the
 * error stream, the closing summary to the output stream.
 */
#include "printing/print_test_command.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <random>

#include "app/app.h"
#include "app/settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/printer.h"
#include "files/errors.h"
#include "files/file_registry.h"
#include "printing/pdf/pdf_printer.h"
#include "printing/test_versions.h"
#include "shell/headless_app.h"
#include "store/catalogue.h"
#include "store/data_files.h"
#include "store/select_subject.h"
#include "store/test_database.h"

namespace sk {
namespace {

// The bound also keeps the later cast of the number of versions to int in range. The usage text
// and the error message in parse spell it out again and must change with it.
constexpr long mostVersions = 9999;

const char* const help =
    "Usage: scholarkeep print-test LETTER --count N --versions V [options] [/DRIVE:\\DIRECTORY]\n"
    "\n"
    "Prints V versions of one random test of N questions of the subject LETTER (of the data\n"
    "directory, drive C's root when none is named) to the printer setting: every version\n"
    "holds the same questions in an order of its own, with \"VERSION k OF V\" beside the\n"
    "test name; then one reference list gives each version's numbers and correct letters,\n"
    "and one answer sheet follows. The seed is printed on the reference list: the same seed\n"
    "prints the same versions again.\n"
    "\n"
    "  --count N           questions on the test (ALL, or more than the bank holds, takes\n"
    "                      every question)\n"
    "  --versions V        how many versions (1 to 9999)\n"
    "  --seed S            the seed of the draw (0 to 4294967295); else one is drawn\n"
    "  --shuffle-answers   each version orders the alternatives anew, but for questions\n"
    "                      marked to keep their order\n"
    "  --printer DEST      a spool file, |command or pdf:DIR, as for the program\n"
    "  --paper letter|a4   the PDF printer's paper\n"
    "\n"
    "Exit status: 0 printed, 1 refused (no such subject, the printer failed), 2 usage.\n";

// Accepts the text only if all of it is digits that fit the type. from_chars takes no sign or
// leading blank for an unsigned number and stops at the first other character, so "12x" ends early
// and is refused, as are "-1", "" and a number too large.
std::optional<unsigned long long> wholeNumber(const std::string& text) {
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The outcome of parse. The other fields count only while error is empty, and when help or the
// version was asked for, letter, count and versions may be unset.
struct Parsed {
    std::string letter;
    std::optional<long> count;  // 0 for ALL
    std::optional<long> versions;
    std::optional<std::uint32_t> seed;
    bool shuffleAnswers = false;
    SettingsResult settings;
    std::string error;
};

// Picks out this command's own options, hands the rest to parseSettings and then checks what is
// required. The loop starts at 1 to skip the command's name and stops at the first error, so one
// error is reported at a time.
Parsed parse(const std::vector<std::string>& arguments,
             const std::function<const char*(const char*)>& getenv) {
    Parsed p;
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < arguments.size() && p.error.empty(); ++i) {
        const std::string& arg = arguments[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // see it again. It is taken whatever it looks like: "--count --seed" tries "--seed" as the
        // number and is refused.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 < arguments.size()) return arguments[++i];
            p.error = arg + " needs a value";
            return std::nullopt;
        };
        if (arg == "--count") {
            if (const auto v = value()) {
                const auto n = wholeNumber(*v);
                if (*v == "ALL" || *v == "all") {
                    // The number 0 is refused below, so a stored 0 can only mean ALL.
                    p.count = 0;
                } else if (n && *n >= 1 && *n <= std::numeric_limits<long>::max()) {
                    // The check against the limit of long comes before the cast, because long has
                    // 32 bits on some platforms and the parsed value 64.
                    p.count = static_cast<long>(*n);
                } else {
                    p.error = "--count takes a number of questions from 1, or ALL";
                }
            }
        } else if (arg == "--versions") {
            if (const auto v = value()) {
                const auto n = wholeNumber(*v);
                if (n && *n >= 1 && *n <= mostVersions)
                    p.versions = static_cast<long>(*n);
                else
                    p.error = "--versions takes a number from 1 to 9999";
            }
        } else if (arg == "--seed") {
            if (const auto v = value()) {
                const auto n = wholeNumber(*v);
                if (n && *n <= std::numeric_limits<std::uint32_t>::max())
                    p.seed = static_cast<std::uint32_t>(*n);
                else
                    p.error = "--seed takes a number from 0 to 4294967295";
            }
        } else if (arg == "--shuffle-answers") {
            p.shuffleAnswers = true;
        } else {
            // Unknown options are not refused here; parseSettings judges them along with the
            // program's own and returns what is left as operands.
            rest.push_back(arg);
        }
    }
    if (!p.error.empty()) return p;
    std::vector<std::string> operands;
    p.settings = parseSettings(rest, getenv, &operands);
    if (!p.settings.error.empty()) {
        p.error = p.settings.error;
    } else if (p.settings.showHelp || p.settings.showVersion) {
        // Help and version return before the checks for a letter, a count and versions, so
        // "print-test --help" works alone.
        return p;
    } else if (operands.size() != 1) {
        p.error =
            operands.empty() ? "which subject LETTER?" : "unexpected argument: " + operands[1];
    } else if (!isSubjectLetter(operands[0])) {
        p.error = "print-test takes the letter of a subject, not \"" + operands[0] + "\"";
    } else if (!p.count) {
        p.error = "how many questions? give --count N";
    } else if (!p.versions) {
        p.error = "how many versions? give --versions V";
    } else {
        // Reached only when all checks passed, so a letter that is set goes with a count and
        // versions that are set too.
        p.letter = operands[0];
    }
    return p;
}

std::string printerTrouble(int code) {
    switch (code) {
        case errc::deviceTimeout:
            return "the printer cannot be reached or its file made";
        case errc::outOfPaper:
            return "the printer's disk is full";
        case errc::deviceFault:
            return "the printer failed";
        default:
            return "error " + std::to_string(code);
    }
}

}  // namespace

bool isPrintTestCommand(const std::vector<std::string>& arguments) {
    return !arguments.empty() && arguments[0] == "print-test";
}

int runPrintTestCommand(const std::vector<std::string>& arguments,
                        const std::function<const char*(const char*)>& getenv, std::ostream& out,
                        std::ostream& err) {
    const Parsed p = parse(arguments, getenv);
    if (!p.error.empty()) {
        err << "scholarkeep print-test: " << p.error << "\nTry 'scholarkeep print-test --help'.\n";
        return 2;
    }
    if (p.settings.showHelp) {
        out << help;
        return 0;
    }
    if (p.settings.showVersion) {
        out << versionText();
        return 0;
    }

    // app refers into headless, which must therefore live until the end of the command.
    HeadlessApp headless(p.settings.settings, makePdfJob);
    App& app = headless.app;
    const std::string where = cp437ToUtf8(app.shell.dataPath);
    std::filesystem::path folder;
    // Only the folder is wanted here, for the check of the printer's destination; on failure it
    // stays empty and that check still runs.
    try {
        folder = app.files.directory().resolveFolder(app.shell.dataPath);
    } catch (const DeviceError&) {
        // A drive that is not ready is reported when the catalogue is read.
    }
    // Checked before the catalogue is read or a page is printed, so a refused destination ends the
    // command with nothing sent.
    if (const std::string refusal =
            printerFileRefusal(p.settings.settings.printer.destination, folder);
        !refusal.empty()) {
        err << "scholarkeep print-test: " << refusal << '\n';
        return 2;
    }

    std::vector<TestVersion> versions;
    VersionRequest request;
    CatalogueState& catalogue = app.catalogue;
    try {
        readCatalogue(app);
        // Slots count from 1: A gives 1, C gives 3. A slot must lie below the first free one and
        // hold at least one question.
        const int slot = upperLetter(p.letter[0]) - 'A' + 1;
        if (slot < 1 || slot >= findFirstFreeSlot(catalogue) ||
            catalogue.questionCounts[static_cast<std::size_t>(slot)] < 1) {
            err << "scholarkeep print-test: there is no subject " << upperLetter(p.letter[0])
                << " with questions in " << where << '\n';
            return 1;
        }
        chooseSubject(catalogue, slot);
        // ALL, stored as 0, becomes the size of the chosen bank, so chooseSubject has to run
        // first.
        request.count = *p.count == 0 ? catalogue.bankCount : *p.count;
        request.versions = static_cast<int>(*p.versions);
        // The seed goes into the request even when it is drawn here, so the summary can name it
        // and the run can be repeated.
        request.seed = p.seed ? *p.seed : std::random_device{}();
        request.shuffleAnswers = p.shuffleAnswers;
        openTestDatabase(app, RecordAccess::readOnly);
        versions = drawTestVersions(app, request);
        app.closeAllFiles();
    } catch (const DeviceError& error) {
        // The error may have come with files open; they are closed before the report.
        app.closeAllFiles();
        err << "scholarkeep print-test: " << where << ": "
            << (error.code == errc::fileNotFound
                    ? "no subject catalogue (SUBJECT.DAT) or bank"
                    : "error " + std::to_string(error.code) + " on the disk")
            << '\n';
        return 1;
    }

    // No dialog asks for a title on this path, so the subject's name is set directly.
    app.printing.printJobTitle = catalogue.subjectName;
    try {
        printTestVersions(app, versions, request);
    } catch (const DeviceError& error) {
        // Pages may already have gone out when the printer fails, hence the remark that the
        // printout is not complete.
        err << "scholarkeep print-test: " << printerTrouble(error.code) << " ("
            << p.settings.settings.printer.destination << "); the printout is not complete\n";
        return 1;
    }
    // front() on an empty vector is undefined, so that case counts as 0 questions. The first
    // version speaks for the others, as they hold the same questions.
    const std::size_t questions = versions.empty() ? 0 : versions.front().records.size();
    out << "Printed " << versions.size() << (versions.size() == 1 ? " version" : " versions")
        << " of a test of " << questions << (questions == 1 ? " question" : " questions")
        << " of subject " << upperLetter(p.letter[0]) << " \"" << cp437ToUtf8(catalogue.subjectName)
        << "\", seed " << request.seed << ".\n";
    return 0;
}

}  // namespace sk
