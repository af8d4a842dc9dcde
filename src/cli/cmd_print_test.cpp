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
#include "store/catalogue.h"
#include "store/data_files.h"
#include "store/select_subject.h"
#include "store/test_database.h"

namespace sk {
namespace {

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

std::optional<unsigned long long> wholeNumber(const std::string& text) {
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::string countRefusal(const std::string& value) {
    const auto n = wholeNumber(value);
    return value == "ALL" || value == "all" ||
                   (n && *n >= 1 &&
                    *n <= static_cast<unsigned long long>(std::numeric_limits<long>::max()))
               ? std::string()
               : "--count takes a number of questions from 1, or ALL";
}

std::string versionsRefusal(const std::string& value) {
    const auto n = wholeNumber(value);
    return n && *n >= 1 && *n <= mostVersions ? std::string()
                                              : "--versions takes a number from 1 to 9999";
}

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

std::string check(const CommandLine& line) {
    if (!line.has("--count")) return "how many questions? give --count N";
    if (!line.has("--versions")) return "how many versions? give --versions V";
    return {};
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

ExitStatus run(const CommandLine& line, CommandIo& io) {
    const std::string countText = *line.value("--count");
    // 0 for ALL
    const long count = countText == "ALL" || countText == "all"
                           ? 0
                           : static_cast<long>(wholeNumber(countText).value_or(0));
    const auto seed = line.has("--seed") ? wholeNumber(*line.value("--seed")) : std::nullopt;
    HeadlessApp headless(line.settings.settings, makePdfJob);
    App& app = headless.app;
    const std::string where = cp437ToUtf8(app.shell.dataPath);
    std::filesystem::path folder;
    try {
        folder = app.files.directory().resolveFolder(app.shell.dataPath);
    } catch (const DeviceError&) {
        // A drive that is not ready is reported when the catalogue is read.
    }
    if (const std::string refusal =
            printerFileRefusal(line.settings.settings.printer.destination, folder);
        !refusal.empty()) {
        io.err << "scholarkeep print-test: " << refusal << '\n';
        return exitStatus::usage;
    }

    std::vector<TestVersion> versions;
    VersionRequest request;
    CatalogueState& catalogue = app.catalogue;
    try {
        readCatalogue(app);
        const int slot = upperLetter(line.operands[0][0]) - 'A' + 1;
        if (slot < 1 || slot >= findFirstFreeSlot(catalogue) ||
            catalogue.questionCounts[static_cast<std::size_t>(slot)] < 1) {
            io.err << "scholarkeep print-test: there is no subject "
                   << upperLetter(line.operands[0][0]) << " with questions in " << where << '\n';
            return exitStatus::refused;
        }
        chooseSubject(catalogue, slot);
        request.count = count == 0 ? catalogue.bankCount : count;
        request.versions = static_cast<int>(wholeNumber(*line.value("--versions")).value_or(1));
        request.seed = seed ? static_cast<std::uint32_t>(*seed) : std::random_device{}();
        request.shuffleAnswers = line.has("--shuffle-answers");
        openTestDatabase(app, RecordAccess::readOnly);
        versions = drawTestVersions(app, request);
        app.closeAllFiles();
    } catch (const DeviceError& error) {
        app.closeAllFiles();
        io.err << "scholarkeep print-test: " << where << ": "
               << (error.code == errc::fileNotFound
                       ? "no subject catalogue (SUBJECT.DAT) or bank"
                       : "error " + std::to_string(error.code) + " on the disk")
               << '\n';
        return exitStatus::refused;
    }

    app.printing.printJobTitle = catalogue.subjectName;
    try {
        printTestVersions(app, versions, request);
    } catch (const DeviceError& error) {
        io.err << "scholarkeep print-test: " << printerTrouble(error.code) << " ("
               << line.settings.settings.printer.destination << "); the printout is not complete\n";
        return exitStatus::refused;
    }
    const std::size_t questions = versions.empty() ? 0 : versions.front().records.size();
    io.out << "Printed " << versions.size() << (versions.size() == 1 ? " version" : " versions")
           << " of a test of " << questions << (questions == 1 ? " question" : " questions")
           << " of subject " << upperLetter(line.operands[0][0]) << " \""
           << cp437ToUtf8(catalogue.subjectName) << "\", seed " << request.seed << ".\n";
    return exitStatus::ok;
}

}  // namespace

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
