#include "exchange/subcommands.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "console/console.h"
#include "console/cp437.h"
#include "console/data_directory.h"
#include "console/directory_lock.h"
#include "console/errors.h"
#include "console/file_registry.h"
#include "console/headless_backend.h"
#include "console/printer.h"
#include "console/text_file.h"
#include "editing/add_questions.h"
#include "editing/create_subject.h"
#include "history/history_commands.h"
#include "history/optimize_command.h"
#include "shell/start_up.h"
#include "store/backup.h"
#include "store/catalogue.h"
#include "store/question_record.h"
#include "store/test_database.h"

namespace sk {

namespace {

constexpr const char* defaultDataPath = "C:\\";

std::string deviceMessage(int code) {
    switch (code) {
        case errc::fileNotFound:
            return "no such file";
        case errc::pathNotFound:
            return "no such directory";
        case errc::diskFull:
            return "the disk is full";
        case errc::permissionDenied:
            return "the disk is write-protected or the file may not be written";
        case errc::diskNotReady:
            return "the drive is not ready (its folder is missing)";
        case errc::badFileName:
            return "a bad file name";
        case errc::deviceIoError:
            return "a disk error";
        case errc::tooManyFiles:
            return "too many files open";
        case errc::pathFileAccessError:
            return "not a regular file (a link, a named pipe or a device)";
        default:
            return "error " + std::to_string(code) + " on the disk";
    }
}

std::string shown(const std::string& cp437) {
    return cp437ToUtf8(cp437);
}

bool readHostFile(const std::string& path, std::string& bytes, std::string& why) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        why = "is a directory";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::filesystem::exists(path, ec) ? "cannot be read" : "no such file";
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) {
        why = "cannot be read";
        return false;
    }
    bytes = s.str();
    return true;
}

enum class NoticeKind { refused, skipped, warning, error };

struct Reported {
    Notice notice;
    NoticeKind kind;
};

void printNotices(std::vector<Reported> notices, const std::string& file, std::ostream& err) {
    std::stable_sort(notices.begin(), notices.end(), [](const Reported& a, const Reported& b) {
        return a.notice.line != b.notice.line ? a.notice.line < b.notice.line
                                              : a.notice.column < b.notice.column;
    });
    for (const Reported& r : notices) {
        err << file;
        if (r.notice.line > 0) err << ':' << r.notice.line;
        if (r.notice.column > 0) err << ':' << r.notice.column;
        switch (r.kind) {
            case NoticeKind::refused:
                err << ": refused: ";
                break;
            case NoticeKind::skipped:
                err << ": skipped: ";
                break;
            case NoticeKind::warning:
                err << ": warning: ";
                break;
            case NoticeKind::error:
                err << ": error: ";
                break;
        }
        err << r.notice.text << '\n';
    }
}

std::string plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Reads the catalogue; a missing one reads as a catalogue without subjects when
// missingIsEmpty, else it is reported. Nothing when it cannot be read.
std::optional<int> readCatalogueFor(App& app, bool missingIsEmpty, std::ostream& err) {
    try {
        return readCatalogue(app);
    } catch (const DeviceError& error) {
        app.closeAllFiles();
        if (error.code == errc::fileNotFound && missingIsEmpty) {
            emptyCatalogueEntries(app.catalogue);
            return 0;
        }
        err << "scholarkeep: " << shown(app.shell.dataPath) << ": "
            << (error.code == errc::fileNotFound ? "holds no subject catalogue (SUBJECT.DAT)"
                                                 : deviceMessage(error.code))
            << '\n';
        return std::nullopt;
    }
}

// The slot of a listed subject's letter, or 0.
int listedSlot(const App& app, char letter) {
    const int slot = upperLetter(letter) - 'A' + 1;
    return slot >= 1 && slot < findFirstFreeSlot(app.catalogue) ? slot : 0;
}

std::string subjectLabel(const App& app, int slot) {
    return std::string(1, static_cast<char>('A' + slot - 1)) + " \"" +
           shown(app.catalogue.subjectNames[static_cast<std::size_t>(slot)]) + "\"";
}

// The bank's file back as it was, or gone when the import made it. It is written back whole:
// a reused slot's file may have had records overwritten that an earlier subject left.
void restoreBank(const std::filesystem::path& host, const std::optional<std::string>& old) {
    std::error_code ignored;
    if (!old) {
        std::filesystem::remove(host, ignored);
        return;
    }
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << *old;
}

}  // namespace

std::string newSubjectName(std::string_view cp437) {
    const std::size_t first = cp437.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = cp437.find_last_not_of(' ');
    return std::string(cp437.substr(first, last - first + 1).substr(0, subjectNameLength));
}

int listSubjects(App& app, std::ostream& out, std::ostream& err) {
    if (!readCatalogueFor(app, false, err)) return exitStatus::refused;
    const int firstFree = findFirstFreeSlot(app.catalogue);
    if (firstFree == 1) {
        out << "No subjects in " << shown(app.shell.dataPath) << '\n';
        return exitStatus::done;
    }
    out << "   " << std::string("Subject").append(subjectNameLength - 7, ' ') << " Questions\n";
    for (int slot = 1; slot < firstFree; ++slot) {
        std::string name =
            app.catalogue.subjectNames[static_cast<std::size_t>(slot)].substr(0, subjectNameLength);
        name.resize(subjectNameLength, ' ');
        std::string count =
            std::to_string(app.catalogue.questionCounts[static_cast<std::size_t>(slot)]);
        if (count.size() < 10) count.insert(0, 10 - count.size(), ' ');
        out << static_cast<char>('A' + slot - 1) << "  " << shown(name) << count << '\n';
    }
    return exitStatus::done;
}

int importBank(App& app, const ImportRequest& request, std::ostream& out, std::ostream& err) {
    const std::string& file = request.file;
    std::string bytes;
    std::string why;
    if (!readHostFile(file, bytes, why)) {
        err << "scholarkeep: " << file << ": " << why << '\n';
        return exitStatus::refused;
    }
    const std::optional<ExchangeFormat> format =
        request.format ? request.format : formatOfFile(file);
    if (!format) {
        err << "scholarkeep import: cannot tell the format of " << file
            << " from its name; give --format gift, aiken or csv\n";
        return exitStatus::usage;
    }

    // The whole file is read and laid out before anything is written.
    const ReadResult read = readQuestions(*format, bytes, request.replace);
    std::vector<Reported> notices;
    if (read.fileError) {
        printNotices({{*read.fileError, NoticeKind::error}}, file, err);
        err << "scholarkeep: nothing imported\n";
        return exitStatus::refused;
    }
    for (const Notice& n : read.refused) notices.push_back({n, NoticeKind::refused});
    for (const Notice& n : read.skipped) notices.push_back({n, NoticeKind::skipped});
    for (const Notice& n : read.warnings) notices.push_back({n, NoticeKind::warning});
    std::vector<WorkingQuestion> records;
    std::size_t refused = read.refused.size();
    for (const ImportedQuestion& q : read.questions) {
        const LaidOutQuestion laid = layOutQuestion(q);
        for (const std::string& w : laid.warnings)
            notices.push_back({{q.line, 0, w}, NoticeKind::warning});
        if (laid.record) {
            records.push_back(*laid.record);
        } else {
            notices.push_back({{q.line, 0, laid.refusal}, NoticeKind::refused});
            ++refused;
        }
    }
    printNotices(notices, file, err);
    if (refused > 0 && !request.skipBad) {
        err << "scholarkeep: " << plural(refused, "question") << " refused; nothing imported"
            << " (--skip-bad imports the others)\n";
        return exitStatus::refused;
    }
    if (records.empty()) {
        err << "scholarkeep: " << file << ": no question to import; nothing imported\n";
        return exitStatus::refused;
    }

    std::string name;
    if (!request.into) {
        const std::string given =
            request.subject ? *request.subject : std::filesystem::path(file).stem().string();
        Notice bad;
        const std::optional<std::string> converted =
            toCodePage(decodeSource(given, bad).value_or(SourceText{}), request.replace, bad);
        if (!converted) {
            err << "scholarkeep import: the subject name: " << bad.text << '\n';
            return exitStatus::usage;
        }
        name = newSubjectName(*converted);
        if (name.empty() || name == freeSlotName || name.find('\n') != std::string::npos) {
            err << "scholarkeep import: \"" << given
                << "\" cannot name a subject; give another with --subject\n";
            return exitStatus::usage;
        }
    }

    // One writer at a time: a running program keeps the catalogue in memory and would write
    // it back without the new questions. The lock is the program state's own, so that the
    // catalogue read finishes a change a crash cut short; it goes when the import is done.
    const std::string& dataPath = app.shell.dataPath;
    struct LockRelease {
        DirectoryLock& lock;
        ~LockRelease() { lock.release(); }
    } releaseLock{app.dataLock};
    try {
        const std::filesystem::path folder = app.files.directory().resolveFolder(dataPath);
        if (!std::filesystem::is_directory(folder)) throw DeviceError(errc::pathNotFound);
        if (!app.dataLock.tryHold(folder, true)) {
            err << "scholarkeep: " << shown(dataPath)
                << " is in use by a running Scholarkeep PLUS; quit it there first. Nothing "
                   "imported.\n";
            return exitStatus::refused;
        }
    } catch (const DeviceError& error) {
        err << "scholarkeep: " << shown(dataPath) << ": " << deviceMessage(error.code) << '\n';
        return exitStatus::refused;
    }

    // A directory without a catalogue gets a fresh one, as the program makes on start-up
    // (a dry run only reads it as one).
    try {
        if (!request.dryRun && !TextFile::fileExists(app.files, dataPath + catalogueFileName))
            makeFreshCatalogue(app);
    } catch (const DeviceError& error) {
        err << "scholarkeep: " << shown(dataPath) << ": " << deviceMessage(error.code) << '\n';
        return exitStatus::refused;
    }
    const std::optional<int> lines = readCatalogueFor(app, request.dryRun, err);
    if (!lines) return exitStatus::refused;
    CatalogueState& catalogue = app.catalogue;
    int slot = 0;
    if (request.into) {
        slot = listedSlot(app, *request.into);
        if (slot == 0) {
            err << "scholarkeep: there is no subject " << upperLetter(*request.into) << " in "
                << shown(dataPath) << "; nothing imported\n";
            return exitStatus::refused;
        }
        name = catalogue.subjectNames[static_cast<std::size_t>(slot)];
    } else {
        slot = findFirstFreeSlot(catalogue);
        if (slot > catalogueSlots) {
            err << "scholarkeep: the catalogue of " << shown(dataPath) << " is full ("
                << catalogueSlots << " subjects); nothing imported\n";
            return exitStatus::refused;
        }
    }
    const auto index = static_cast<std::size_t>(slot);
    const int before = request.into ? catalogue.questionCounts[index] : 0;
    const long after = before + static_cast<long>(records.size());
    try {
        checkQuestionCount(after);
    } catch (const DeviceError&) {
        err << "scholarkeep: subject " << static_cast<char>('A' + slot - 1) << " would hold "
            << after << " questions, more than the " << largestQuestionCount
            << " a subject may hold; nothing imported\n";
        return exitStatus::refused;
    }
    const std::string target = std::string(1, static_cast<char>('A' + slot - 1)) + " \"" +
                               shown(name) + "\"" + (request.into ? "" : " (new)");
    if (request.dryRun) {
        out << "Dry run: " << plural(records.size(), "question") << " would go into subject "
            << target << ", " << after << " in all; nothing written.\n";
        return exitStatus::done;
    }

    if (request.into) backUpDataDirectory(app, "before importing into subject " + target);
    const CatalogueState saved = catalogue;
    std::filesystem::path host;
    std::optional<std::string> oldBank;
    bool backedUp = false;
    bool catalogueWritten = false;
    try {
        host = app.files.directory().resolve(dataPath + testFileNameFor(slot));
        std::string bytes;
        std::string unreadable;
        std::error_code ec;
        // A named pipe would block the read below for good, and a link would be read (and
        // written) through: refused like any data file that is not a regular file.
        const std::filesystem::file_status status = std::filesystem::symlink_status(host, ec);
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
            throw DeviceError(errc::pathFileAccessError);
        if (std::filesystem::exists(host, ec)) {
            // Kept to be put back should the import fail half-way.
            if (!readHostFile(host.string(), bytes, unreadable))
                throw DeviceError(errc::deviceIoError);
            oldBank = std::move(bytes);
        }
        backedUp = true;
        if (request.into) {
            catalogue.subjectIndex = slot;
            catalogue.testFileName = testFileNameFor(slot);
            catalogue.subjectName = name;
            catalogue.bankCount = before;
            app.editing.catalogueLength = lastSubjectSlot(catalogue);
        } else {
            // The new subject, as the create flow records it: no questions yet.
            catalogueWritten = true;
            addSubject(app, name);
        }
        // The records next, put on the disk with one data sync; the catalogue counts them
        // only once they are all there.
        openTestDatabase(app);
        for (std::size_t k = 0; k < records.size(); ++k) {
            app.question.currentRecord = before + static_cast<long>(k) + 1;
            app.question.workingQuestion = records[k];
            storeQuestion(app);
        }
        syncTestDatabase(app);
        app.question.testDatabase->close();
        app.question.testDatabase.reset();
        catalogue.questionCounts[index] = static_cast<int>(after);
        rewriteCatalogue(app, app.editing.catalogueLength);
    } catch (const DeviceError& error) {
        app.closeAllFiles();
        if (backedUp) restoreBank(host, oldBank);
        if (catalogueWritten) {
            // The new subject goes again; should this fail too, it stays with no questions,
            // which every reader takes for a free slot.
            catalogue = saved;
            try {
                rewriteCatalogue(app, std::min(*lines, catalogueEntries));
            } catch (const DeviceError&) {
                app.closeAllFiles();
            }
        }
        err << "scholarkeep: " << shown(dataPath + testFileNameFor(slot)) << ": "
            << deviceMessage(error.code) << "; nothing imported\n";
        return exitStatus::refused;
    }
    out << "Imported " << plural(records.size(), "question") << " into subject " << target << ", "
        << after << " in all.\n";
    return exitStatus::done;
}

int exportBank(App& app, const ExportRequest& request, std::ostream& out, std::ostream& err) {
    const ExchangeFormat format = request.format ? *request.format
                                  : request.output
                                      ? formatOfFile(*request.output).value_or(ExchangeFormat::gift)
                                      : ExchangeFormat::gift;
    if (!readCatalogueFor(app, false, err)) return exitStatus::refused;
    const int slot = listedSlot(app, request.letter);
    if (slot == 0) {
        err << "scholarkeep: there is no subject " << upperLetter(request.letter) << " in "
            << shown(app.shell.dataPath) << '\n';
        return exitStatus::refused;
    }
    CatalogueState& catalogue = app.catalogue;
    catalogue.subjectIndex = slot;
    catalogue.testFileName = testFileNameFor(slot);
    catalogue.subjectName = catalogue.subjectNames[static_cast<std::size_t>(slot)];
    catalogue.bankCount = catalogue.questionCounts[static_cast<std::size_t>(slot)];

    std::vector<BankQuestion> questions;
    std::vector<Notice> warnings;
    try {
        openTestDatabase(app);
        for (long r = 1; r <= catalogue.bankCount; ++r) {
            app.question.currentRecord = r;
            readQuestion(app);
            questions.push_back(readBankQuestion(app.question.workingQuestion));
            if (!questions.back().unreadable.empty()) {
                warnings.push_back({static_cast<int>(r), 0,
                                    "exported as its stem alone: " + questions.back().unreadable});
            }
        }
        app.closeAllFiles();
    } catch (const DeviceError& error) {
        app.closeAllFiles();
        err << "scholarkeep: " << shown(app.shell.dataPath + catalogue.testFileName) << ": "
            << deviceMessage(error.code) << '\n';
        return exitStatus::refused;
    }
    const std::string text = writeQuestions(format, questions, catalogue.subjectName, warnings);
    for (const Notice& w : warnings) {
        err << "scholarkeep: warning: ";
        if (w.line > 0) err << "question " << w.line << ": ";
        err << w.text << '\n';
    }
    if (!request.output) {
        out << text;
        out.flush();
        return out ? exitStatus::done : exitStatus::refused;
    }
    std::ofstream file(*request.output, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        err << "scholarkeep: " << *request.output << ": cannot be written\n";
        return exitStatus::refused;
    }
    out << "Exported " << plural(questions.size(), "question") << " of subject "
        << subjectLabel(app, slot) << " to " << *request.output << ".\n";
    return exitStatus::done;
}

namespace {

const char* const subjectsHelp =
    "Usage: scholarkeep subjects [options] [/DRIVE:\\DIRECTORY]\n"
    "\n"
    "Lists the subjects of the data directory (drive C's root when none is named) with\n"
    "their letters and question counts.\n";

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

const char* const exportHelp =
    "Usage: scholarkeep export LETTER [options] [/DRIVE:\\DIRECTORY]\n"
    "\n"
    "Writes the bank of the subject LETTER in UTF-8, to standard output unless -o is given.\n"
    "\n"
    "  --format gift|aiken|csv  the format (else from the name given to -o; else GIFT)\n"
    "  -o, --output FILE        the file to write\n"
    "\n"
    "GIFT and CSV keep the references and the keep-order marks; Aiken has no place for them.\n";

struct Parsed {
    std::string command;
    std::optional<ExchangeFormat> format;
    std::optional<std::string> subject, into, output;
    bool dryRun = false, skipBad = false, replace = false;
    std::vector<std::string> operands;
    SettingsResult settings;
    std::string error;
};

Parsed parseSubcommand(const std::vector<std::string>& arguments,
                       const std::function<const char*(const char*)>& getenv) {
    Parsed p;
    p.command = arguments.front();
    std::vector<std::string> rest;
    const bool importing = p.command == "import";
    const bool exporting = p.command == "export";
    for (std::size_t i = 1; i < arguments.size() && p.error.empty(); ++i) {
        const std::string& arg = arguments[i];
        const auto value = [&](std::optional<std::string>& out) {
            if (i + 1 >= arguments.size()) {
                p.error = arg + " needs a value";
            } else {
                out = arguments[++i];
            }
        };
        std::optional<std::string> text;
        if ((importing || exporting) && arg == "--format") {
            value(text);
            if (text && !(p.format = formatNamed(*text)))
                p.error = "--format takes gift, aiken or csv";
        } else if (importing && arg == "--subject") {
            value(p.subject);
        } else if (importing && arg == "--into") {
            value(p.into);
            if (p.into &&
                (p.into->size() != 1 || !std::isalpha(static_cast<unsigned char>((*p.into)[0]))))
                p.error = "--into takes the letter of a subject";
        } else if (importing && arg == "--dry-run") {
            p.dryRun = true;
        } else if (importing && arg == "--skip-bad") {
            p.skipBad = true;
        } else if (importing && arg == "--replace") {
            p.replace = true;
        } else if (exporting && (arg == "-o" || arg == "--output")) {
            value(p.output);
        } else {
            rest.push_back(arg);
        }
    }
    if (!p.error.empty()) return p;
    p.settings = parseSettings(rest, getenv, &p.operands);
    if (!p.settings.error.empty()) {
        p.error = p.settings.error;
        return p;
    }
    if (p.settings.showHelp || p.settings.showVersion) return p;
    const std::size_t wanted = p.command == "subjects" ? 0 : 1;
    if (p.operands.size() != wanted) {
        p.error = p.operands.size() < wanted ? (importing ? "which FILE?" : "which subject LETTER?")
                                             : "unexpected argument: " + p.operands[wanted];
    } else if (importing && p.subject && p.into) {
        p.error = "--subject and --into exclude each other";
    } else if (exporting && (p.operands[0].size() != 1 ||
                             !std::isalpha(static_cast<unsigned char>(p.operands[0][0])))) {
        p.error = "export takes the letter of a subject, not \"" + p.operands[0] + "\"";
    }
    return p;
}

}  // namespace

bool isSubcommand(const std::vector<std::string>& arguments) {
    return !arguments.empty() && (arguments[0] == "subjects" || arguments[0] == "import" ||
                                  arguments[0] == "export" || isHistoryCommand(arguments[0]) ||
                                  isOptimizeCommand(arguments[0]));
}

int runSubcommand(const std::vector<std::string>& arguments,
                  const std::function<const char*(const char*)>& getenv, std::ostream& out,
                  std::ostream& err) {
    if (isHistoryCommand(arguments.front())) return runHistoryCommand(arguments, getenv, out, err);
    if (isOptimizeCommand(arguments.front())) return runOptimizeCommand(arguments, getenv, out, err);
    const Parsed p = parseSubcommand(arguments, getenv);
    if (!p.error.empty()) {
        err << "scholarkeep " << p.command << ": " << p.error << "\nTry 'scholarkeep " << p.command
            << " --help'.\n";
        return exitStatus::usage;
    }
    if (p.settings.showHelp) {
        out << (p.command == "import"   ? importHelp
                : p.command == "export" ? exportHelp
                                        : subjectsHelp);
        return exitStatus::done;
    }
    if (p.settings.showVersion) {
        out << versionText();
        return exitStatus::done;
    }

    const Settings& settings = p.settings.settings;
    DataDirectory directory(settings.drives, settings.dataHome);
    FileRegistry files(directory);
    Printer printer(settings.printer);
    HeadlessBackend terminal;
    Console console(terminal);
    App app(console, files, printer, settings);
    app.shell.dataPath = settings.commandLine.empty()
                             ? std::string(defaultDataPath)
                             : dataPathFromCommandLine(settings.commandLine);
    if (p.command == "subjects") return listSubjects(app, out, err);
    if (p.command == "import") {
        ImportRequest request;
        request.file = p.operands[0];
        request.format = p.format;
        request.subject = p.subject;
        if (p.into) request.into = (*p.into)[0];
        request.dryRun = p.dryRun;
        request.skipBad = p.skipBad;
        request.replace = p.replace;
        return importBank(app, request, out, err);
    }
    ExportRequest request;
    request.letter = p.operands[0][0];
    request.format = p.format;
    request.output = p.output;
    return exportBank(app, request, out, err);
}

}  // namespace sk
