// scholarkeep print-test LETTER: several versions of one random test, printed to the printer
// setting.

#include <charconv>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <random>

#include "cli/commands.h"
#include "cli/headless_app.h"
#include "console/cp437.h"
#include "console/printer.h"
#include "files/errors.h"
#include "printing/pdf/pdf_printer.h"
#include "printing/test_versions.h"
#include "shell/select_subject.h"
#include "store/catalogue.h"
#include "store/data_files.h"
#include "store/test_database.h"

namespace sk {
namespace {

// The help and the message of versionsRefusal repeat this number as text. It also keeps the count
// well within the int that requestOf converts it to.
constexpr unsigned long long mostVersions = 9999;

const char* const printTestHelp =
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

// The whole text has to be digits. "12x" stops before the end and gives nothing, as do an empty
// text, a sign, a leading blank and a number too big for the type. Callers add their own range.
std::optional<unsigned long long> wholeNumber(const std::string& text) {
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Zero is refused because requestOf uses 0 to stand for ALL. The upper limit is that of long, the
// type the count is converted to. "ALL" and "all" pass, but not "All".
std::string countRefusal(const std::string& value) {
    const auto n = wholeNumber(value);
    return value == "ALL" || value == "all" ||
                   (n && *n >= 1 &&
                    *n <= static_cast<unsigned long long>(std::numeric_limits<long>::max()))
               ? std::string()
               : "--count takes a number of questions from 1, or ALL";
}

// Both ends count: 1 and 9999 pass, 0 and 10000 are refused.
std::string versionsRefusal(const std::string& value) {
    const auto n = wholeNumber(value);
    return n && *n >= 1 && *n <= mostVersions ? std::string()
                                              : "--versions takes a number from 1 to 9999";
}

// Zero is a proper seed, so there is no lower test. The upper limit keeps the conversion in
// requestOf exact: 4294967296 would otherwise wrap round to 0 and print another draw than the one
// asked for.
std::string seedRefusal(const std::string& value) {
    const auto n = wholeNumber(value);
    return n && *n <= std::numeric_limits<std::uint32_t>::max()
               ? std::string()
               : "--seed takes a number from 0 to 4294967295";
}

const Option options[] = {
    {.name = "--count", .takesValue = true, .check = countRefusal},
    {.name = "--versions", .takesValue = true, .check = versionsRefusal},
    {.name = "--seed", .takesValue = true, .check = seedRefusal},
    {.name = "--shuffle-answers"},
};

// Both options are required, and requestOf reads their values without testing that they are there,
// so this has to run first.
std::string check(const CommandLine& line) {
    if (!line.has("--count")) return "how many questions? give --count N";
    if (!line.has("--versions")) return "how many versions? give --versions V";
    return {};
}

// Puts the codes of a DeviceError from printing into words; a code without words of its own is
// shown as its number.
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

// What the line asks for: the count (0 for ALL), the versions, the seed (else one drawn) and
// whether the alternatives are shuffled.
VersionRequest requestOf(const CommandLine& line) {
    VersionRequest request;
    const std::string count = *line.value("--count");
    // The 0 for ALL is a mark and not a count; drawVersions replaces it with the size of the bank.
    // The fallbacks here and below are not reached by values that passed their checks.
    request.count =
        count == "ALL" || count == "all" ? 0 : static_cast<long>(wholeNumber(count).value_or(0));
    request.versions = static_cast<int>(wholeNumber(*line.value("--versions")).value_or(1));
    const auto seed = line.has("--seed") ? wholeNumber(*line.value("--seed")) : std::nullopt;
    // A drawn seed is kept in the request like a given one, so it can be reported at the end and
    // used to print the same versions again.
    request.seed = seed ? static_cast<std::uint32_t>(*seed) : std::random_device{}();
    request.shuffleAnswers = line.has("--shuffle-answers");
    return request;
}

// The data folder is known: a printer file among its own files is refused.
std::optional<Refusal> printerRefusal(App& app, const Settings& settings) {
    // Stays empty when the folder cannot be resolved; the test of the printer file is then made
    // against an empty path.
    std::filesystem::path folder;
    try {
        folder = app.files.directory().resolveFolder(app.shell.dataPath);
    } catch (const DeviceError&) {
        // A drive that is not ready is reported when the catalogue is read.
    }
    // An empty string means the destination is accepted. A refusal counts as wrong usage, not as a
    // failure of the printer.
    if (const std::string refusal = printerFileRefusal(settings.printer.destination, folder);
        !refusal.empty())
        return Refusal{exitStatus::usage, "scholarkeep print-test: " + refusal + "\n"};
    return std::nullopt;
}

// The subject chosen and the questions of every version drawn from its bank.
std::optional<Refusal> drawVersions(App& app, char letter, VersionRequest& request,
                                    std::vector<TestVersion>& versions) {
    // The data path is kept in code page 437 and the messages are UTF-8, hence the conversion.
    const std::string where = cp437ToUtf8(app.shell.dataPath);
    CatalogueState& catalogue = app.catalogue;
    try {
        // Comes first, as the slot test below relies on the catalogue's entries.
        readCatalogue(app.store());
        // Slots count from 1: 'A' or 'a' is 1 and 'C' is 3.
        const int slot = upperLetter(letter) - 'A' + 1;
        // The range is tested before the slot is used as an index. With 4 as the first free slot,
        // 'C' (3) goes on to the test of its question count and 'D' (4) is refused.
        if (slot < 1 || slot >= findFirstFreeSlot(catalogue) ||
            catalogue.questionCounts[static_cast<std::size_t>(slot)] < 1)
            return Refusal{exitStatus::refused, std::string("scholarkeep print-test: there is no "
                                                            "subject ") +
                                                    upperLetter(letter) + " with questions in " +
                                                    where + "\n"};
        // The subject has to be chosen before bankCount is read and the database opened, as both
        // depend on it.
        chooseSubject(catalogue, slot);
        // The request belongs to the caller, so printing later sees the real count too.
        if (request.count == 0) request.count = catalogue.bankCount;
        // Drawing changes nothing in the bank, so reading is all that is asked for.
        openTestDatabase(app.store(), RecordAccess::readOnly);
        versions = drawTestVersions(app, request);
        // The versions are in memory by now, so the files need not stay open while printing goes
        // on.
        app.closeAllFiles();
    } catch (const DeviceError& error) {
        // An error can come after a file has been opened, so the files are closed on this path
        // too.
        app.closeAllFiles();
        return Refusal{exitStatus::refused,
                       "scholarkeep print-test: " + where + ": " +
                           (error.code == errc::fileNotFound
                                ? "no subject catalogue (SUBJECT.DAT) or bank"
                                : "error " + std::to_string(error.code) + " on the disk") +
                           "\n"};
    }
    return std::nullopt;
}

// Goes in steps that each can end the command: the printer file is tested before any data is read,
// and the versions are drawn in full before anything is printed. An empty result means printed.
std::optional<Refusal> printVersions(const CommandLine& line, std::ostream& out) {
    const Settings& settings = line.settings.settings;
    // makePdfJob is handed over so that the app can print to a pdf: destination.
    HeadlessApp headless(settings, makePdfJob);
    App& app = headless.app;
    if (auto refusal = printerRefusal(app, settings)) return refusal;
    VersionRequest request = requestOf(line);
    std::vector<TestVersion> versions;
    const char letter = line.operands[0][0];
    if (auto refusal = drawVersions(app, letter, request, versions)) return refusal;

    // Read after drawVersions, which chooses the subject. It stays in code page 437 for the job's
    // title and is converted for the message below.
    const std::string& subjectName = app.catalogue.subjectName;
    app.printing.printJobTitle = subjectName;
    try {
        printTestVersions(app, versions, request);
    } catch (const DeviceError& error) {
        // Some pages may have gone out before the error, so the message says that the printout is
        // not complete.
        return Refusal{exitStatus::refused,
                       "scholarkeep print-test: " + printerTrouble(error.code) + " (" +
                           settings.printer.destination + "); the printout is not complete\n"};
    }
    // Counted from what was drawn, since more questions can be asked for than the bank holds.
    // Every version has the same questions, so the first will do; the test for none guards
    // front(), which needs an element.
    const std::size_t questions = versions.empty() ? 0 : versions.front().records.size();
    out << "Printed " << versions.size() << (versions.size() == 1 ? " version" : " versions")
        << " of a test of " << questions << (questions == 1 ? " question" : " questions")
        << " of subject " << upperLetter(letter) << " \"" << cp437ToUtf8(subjectName) << "\", seed "
        << request.seed << ".\n";
    return std::nullopt;
}

// The one place where a refusal is written out and turned into an exit status; the functions above
// just return it.
ExitStatus run(const CommandLine& line, CommandIo& io) {
    const std::optional<Refusal> refusal = printVersions(line, io.out);
    if (!refusal) return exitStatus::ok;
    io.err << refusal->message;
    return refusal->status;
}

}  // namespace

// The check member and the single required letter are what printVersions and requestOf rely on
// when they read the operand and the options directly.
const Command cmdPrintTest{
    .name = "print-test",
    .summary = "print V versions of a random test",
    .synopsis =
        "print-test LETTER --count N --versions V [--seed S] [--shuffle-answers]\n"
        "[/DRIVE:\\DIR]",
    .help = printTestHelp,
    .options = options,
    .fewestOperands = 1,
    .mostOperands = 1,
    .missingOperand = "which subject LETTER?",
    .letterOperand = true,
    .check = check,
    .run = run,
};

}  // namespace sk
