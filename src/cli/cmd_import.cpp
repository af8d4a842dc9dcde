// scholarkeep import FILE: a GIFT, Aiken or CSV file's questions as a new subject, or
// appended to one.

#include "cli/commands.h"
#include "cli/headless_app.h"
#include "exchange/subcommands.h"

namespace sk {
namespace {

// The rules on formats, on --into and on --subject are told here in words and kept by the checks
// below or by importBank; a change in one place needs the other.
const char* const importHelp =
    "Usage: scholarkeep import FILE [options] [/DRIVE:\\DIRECTORY]\n"
    "\n"
    "Brings the multiple-choice questions of FILE (UTF-8) into the data directory (drive C's\n"
    "root when none is named): as a new subject in the first free slot, or appended to an\n"
    "existing one. The whole file is checked first; if any question is refused, nothing is\n"
    "written. Refused while Scholarkeep PLUS runs on the same data directory.\n"
    "\n"
    "  --format gift|aiken|csv  the file's format (else from its name: .gift, .csv, .aiken\n"
    "                           or .txt for Aiken)\n"
    "  --subject NAME           the new subject's name (else the file's name), cut to 25\n"
    "                           characters\n"
    "  --into LETTER            append to the subject of that letter instead\n"
    "  --dry-run                check everything, write nothing\n"
    "  --skip-bad               import the good questions and list the refused ones\n"
    "  --replace                put '?' for characters the code page lacks instead of\n"
    "                           refusing their questions\n"
    "\n"
    "GIFT: multiple-choice (=right ~wrong), missing-word and true/false questions; the title\n"
    "becomes the reference, a line break the text needs is written \\n, and a comment line\n"
    "'// keep order' above a question keeps its alternatives in their order. Other kinds\n"
    "are skipped with a note. Aiken: a question, lines 'A. text' or 'A) text', then\n"
    "'ANSWER: X'. CSV: a header row naming the columns Question, Answer, Reference,\n"
    "Shuffle (yes or no) and A, B, C ..., then one question a row.\n"
    "\n"
    "Exit status: 0 done, 1 input refused, 2 usage.\n";

// The message is written out by hand, so a format added to formatNamed has to be added to it and
// to the help as well.
std::string formatRefusal(const std::string& value) {
    return formatNamed(value) ? std::string() : "--format takes gift, aiken or csv";
}

// Lets run take the first character of --into as the letter without a test of its own.
std::string letterRefusal(const std::string& value) {
    return isSubjectLetter(value) ? std::string() : "--into takes the letter of a subject";
}

// A check sees the value of its own option alone; the rule that ties two options together is in
// the function check.
const Option options[] = {
    {.name = "--format", .takesValue = true, .check = formatRefusal},
    {.name = "--subject", .takesValue = true},
    {.name = "--into", .takesValue = true, .check = letterRefusal},
    {.name = "--dry-run"},
    {.name = "--skip-bad"},
    {.name = "--replace"},
};

// A new subject's name has no meaning when the questions go to an existing subject, so the pair is
// refused as a whole. Either option alone, or neither, gives the empty string that means accepted.
std::string check(const CommandLine& line) {
    return line.has("--subject") && line.has("--into") ? "--subject and --into exclude each other"
                                                       : "";
}

// Only gathers the request: reading the file, checking the questions and writing them are left to
// importBank, whose status becomes the command's.
ExitStatus run(const CommandLine& line, CommandIo& io) {
    ImportRequest request;
    request.file = line.operands[0];
    // The value has passed formatRefusal, so formatNamed finds a format here. Without the option
    // the format stays unset.
    if (const auto format = line.value("--format")) request.format = formatNamed(*format);
    request.subject = line.value("--subject");
    // An unset letter stands for a new subject, a set one for appending; the parentheses are
    // needed because the index would otherwise bind before the star.
    if (const auto into = line.value("--into")) request.into = (*into)[0];
    request.dryRun = line.has("--dry-run");
    request.skipBad = line.has("--skip-bad");
    request.replace = line.has("--replace");
    // Has to outlive the call below, which works on the app inside it.
    HeadlessApp headless(line.settings.settings);
    return importBank(headless.app, request, io.out, io.err);
}

}  // namespace

// The operand is a file name, so letterOperand is not set as it is in export, and a name of any
// length can pass.
const Command cmdImport{
    .name = "import",
    .summary = "bring a bank in as a new subject",
    .synopsis =
        "import FILE [--format gift|aiken|csv] [--subject NAME | --into LETTER]\n"
        "[--dry-run] [--skip-bad] [--replace] [/DRIVE:\\DIR]",
    .help = importHelp,
    .options = options,
    .fewestOperands = 1,
    .mostOperands = 1,
    .missingOperand = "which FILE?",
    .check = check,
    .run = run,
};

}  // namespace sk
