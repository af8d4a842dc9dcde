// scholarkeep export LETTER: one subject's bank in GIFT, Aiken or CSV.

#include "cli/commands.h"
#include "cli/headless_app.h"
#include "exchange/subcommands.h"

namespace sk {
namespace {

const char* const exportHelp =
    "Usage: scholarkeep export LETTER [options] [/DRIVE:\\DIRECTORY]\n"
    "\n"
    "Writes the bank of the subject LETTER in UTF-8, to standard output unless -o is given.\n"
    "\n"
    "  --format gift|aiken|csv  the format (else from the name given to -o; else GIFT)\n"
    "  -o, --output FILE        the file to write\n"
    "  --skip-bad               leave out the questions the format cannot hold (else, when\n"
    "                           there is one, nothing is exported)\n"
    "\n"
    "GIFT and CSV keep the references and the keep-order marks; Aiken has no place for them.\n"
    "A question with one alternative has no form in GIFT or Aiken.\n";

// An empty string means the value is accepted; other text is the message of the refusal.
// formatNamed decides here and again in run, so the check and the conversion agree on the names.
std::string formatRefusal(const std::string& value) {
    return formatNamed(value) ? std::string() : "--format takes gift, aiken or csv";
}

const Option options[] = {
    {.name = "--format", .takesValue = true, .check = formatRefusal},
    {.name = "--output", .alias = "-o", .takesValue = true},
    {.name = "--skip-bad"},
};

// Turns the command line into an ExportRequest and returns the status of exportBank unchanged.
ExitStatus run(const CommandLine& line, CommandIo& io) {
    ExportRequest request;
    // Needs an operand to be there: fewestOperands in cmdExport demands one, and letterOperand
    // marks it as a subject letter.
    request.letter = line.operands[0][0];
    // Without --format the request's format stays as it was made, which leaves room for the choice
    // by file name that the help describes.
    if (const auto format = line.value("--format")) request.format = formatNamed(*format);
    request.output = line.value("--output");
    request.skipBad = line.has("--skip-bad");
    HeadlessApp headless(line.settings.settings);
    return exportBank(headless.app, request, io.out, io.err);
}

}  // namespace

// The least and the most operands are both 1, so run can read the first without testing for it.
const Command cmdExport{
    .name = "export",
    .summary = "write one subject's bank out",
    .synopsis =
        "export LETTER [--format gift|aiken|csv] [-o FILE] [--skip-bad]\n"
        "[/DRIVE:\\DIR]\n",
    .help = exportHelp,
    .options = options,
    .fewestOperands = 1,
    .mostOperands = 1,
    .missingOperand = "which subject LETTER?",
    .letterOperand = true,
    .run = run,
};

}  // namespace sk
