#include "exchange/subcommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "console/console.h"
#include "console/cp437.h"
#include "console/printer.h"
#include "editing/add_questions.h"
#include "editing/create_subject.h"
#include "files/directory_lock.h"
#include "files/errors.h"
#include "files/file_registry.h"
#include "files/text_file.h"
#include "history/history_commands.h"
#include "history/optimize_command.h"
#include "shell/headless_app.h"
#include "store/backup.h"
#include "store/catalogue.h"
#include "store/data_files.h"
#include "store/question_record.h"
#include "store/select_subject.h"
#include "store/test_database.h"

namespace sk {

namespace {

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
            return "not a regular file (a link, a device, a pipe or a socket)";
        default:
            return "error " + std::to_string(code) + " on the disk";
    }
}

std::string shown(const std::string& cp437) {
    return cp437ToUtf8(cp437);
}

// A file of the host, read in pieces. Anything but a regular file is refused, as the program
// refuses one in a data file's place: a device or a pipe would be read without end, or wait
// for a writer for ever.
class HostInput {
public:
    HostInput() = default;
    HostInput(const HostInput&) = delete;
    HostInput& operator=(const HostInput&) = delete;
    ~HostInput() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool open(const std::string& path, std::string& why) {
        do {
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) {
            why = errno == ENOENT ? "no such file" : "cannot be read";
            return false;
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            why = "cannot be read";
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            why = "is a directory";
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            why = deviceMessage(errc::pathFileAccessError);
            return false;
        }
        size_ = static_cast<std::uintmax_t>(st.st_size);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        return true;
    }
    std::uintmax_t size() const { return size_; }

    // The next piece of the file from offset on (empty at its end); false when it cannot be
    // read.
    bool read(std::string& piece, off_t offset) {
        piece.resize(pieceBytes);
        ssize_t n;
        do {
            n = ::pread(fd_, piece.data(), piece.size(), offset);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return false;
        piece.resize(static_cast<std::size_t>(n));
        return true;
    }

private:
    static constexpr std::size_t pieceBytes = std::size_t{1} << 18;
    int fd_ = -1;
    std::uintmax_t size_ = 0;
};

// What an import may overwrite of a bank's file: whether it was there, its length, and its
// bytes from the first record the import writes on (records an earlier subject left there).
struct BankTail {
    bool existed = false;
    std::uintmax_t length = 0;
    std::string bytes;
};

bool saveBankTail(const std::filesystem::path& host, std::uintmax_t from, BankTail& tail) {
    HostInput input;
    std::string why;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(host, ec))) return true;
    if (!input.open(host.string(), why)) return false;
    tail.existed = true;
    tail.length = input.size();
    std::string piece;
    for (std::uintmax_t at = from; at < tail.length; at += piece.size()) {
        if (!input.read(piece, static_cast<off_t>(at))) return false;
        if (piece.empty()) break;
        tail.bytes += piece;
    }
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

// The bank's file back as it was, or gone when the import made it.
void restoreBank(const std::filesystem::path& host, const BankTail& tail, std::uintmax_t from) {
    std::error_code ignored;
    if (!tail.existed) {
        std::filesystem::remove(host, ignored);
        return;
    }
    {
        std::fstream out(host, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(from));
        out << tail.bytes;
    }
    std::filesystem::resize_file(host, tail.length, ignored);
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

namespace {

// The records of an import written as they are read, a run at a time, into the bank past
// its last counted question; they are counted only once the whole file has been read and
// they are on the disk.
class ImportWriter {
public:
    ImportWriter(App& app, int slot, const std::string& name, bool into, int before)
        : app_(app), slot_(slot), name_(name), into_(into), before_(before) {}

    // Starts on the first record: the file's old bytes kept, the new subject entered.
    void add(const WorkingQuestion& record) {
        if (!started_) start();
        appendPackedQuestion(run_, record);
        ++count_;
        if (run_.size() >= runRecords * questionRecord::length) flush();
    }

    // The records on the disk with one data sync, then the catalogue counting them.
    void finish() {
        flush();
        syncTestDatabase(app_);
        app_.question.testDatabase->close();
        app_.question.testDatabase.reset();
        app_.catalogue.questionCounts[static_cast<std::size_t>(slot_)] =
            before_ + static_cast<int>(count_);
        rewriteCatalogue(app_, app_.editing.catalogueLength);
    }

    // Everything as it was before the import.
    void undo(int catalogueLines) noexcept {
        app_.closeAllFiles();
        if (tailSaved_) restoreBank(host_, tail_, from());
        if (catalogueWritten_) {
            // The new subject goes again; should this fail too, it stays with no questions,
            // which every reader takes for a free slot.
            app_.catalogue = saved_;
            try {
                rewriteCatalogue(app_, std::min(catalogueLines, catalogueEntries));
            } catch (const DeviceError&) {
                app_.closeAllFiles();
            }
        }
    }

private:
    static constexpr std::size_t runRecords = 1024;

    std::uintmax_t from() const {
        return static_cast<std::uintmax_t>(before_) * questionRecord::length;
    }

    void start() {
        started_ = true;
        CatalogueState& catalogue = app_.catalogue;
        saved_ = catalogue;
        host_ = app_.files.directory().resolve(app_.shell.dataPath + testFileNameFor(slot_));
        // A link would be read and written through, a named pipe would block the read: refused
        // like any data file that is not a regular file.
        std::error_code ec;
        const std::filesystem::file_status status = std::filesystem::symlink_status(host_, ec);
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
            throw DeviceError(errc::pathFileAccessError);
        if (!saveBankTail(host_, from(), tail_)) throw DeviceError(errc::deviceIoError);
        tailSaved_ = true;
        if (into_) {
            catalogue.subjectIndex = slot_;
            catalogue.testFileName = testFileNameFor(slot_);
            catalogue.subjectName = name_;
            catalogue.bankCount = before_;
            app_.editing.catalogueLength = lastSubjectSlot(catalogue);
        } else {
            // The new subject, as the create flow records it: no questions yet.
            catalogueWritten_ = true;
            addSubject(app_, name_);
        }
        openTestDatabase(app_);
    }

    void flush() {
        if (run_.empty()) return;
        storeRecords(app_, before_ + written_ + 1, run_);
        written_ = count_;
        run_.clear();
    }

    App& app_;
    int slot_;
    std::string name_;
    bool into_;
    int before_;
    bool started_ = false;
    bool tailSaved_ = false;
    bool catalogueWritten_ = false;
    CatalogueState saved_;
    std::filesystem::path host_;
    BankTail tail_;
    std::string run_;  // packed records not yet written
    long count_ = 0;
    long written_ = 0;
};

}  // namespace

int importBank(App& app, const ImportRequest& request, std::ostream& out, std::ostream& err) {
    const std::string& file = request.file;
    HostInput input;
    std::string why;
    if (!input.open(file, why)) {
        err << "scholarkeep: " << file << ": " << why << '\n';
        return exitStatus::refused;
    }
    if (input.size() > exchange::maxFileBytes) {
        err << "scholarkeep: " << file << ": larger than " << exchange::maxFileBytes
            << " bytes, which no question bank is; nothing imported\n";
        return exitStatus::refused;
    }
    const std::optional<ExchangeFormat> format =
        request.format ? request.format : formatOfFile(file);
    if (!format) {
        err << "scholarkeep import: cannot tell the format of " << file
            << " from its name; give --format gift, aiken or csv\n";
        return exitStatus::usage;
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
        if (!app.dataLock.tryHold(folder, true, DirectoryLock::Holder::import)) {
            err << "scholarkeep: " << shown(dataPath) << ' ' << inUseText(folder)
                << ". Nothing imported.\n";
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
    const int before = request.into ? catalogue.questionCounts[static_cast<std::size_t>(slot)] : 0;

    // The file is read a piece at a time and each question laid out as it comes; its record
    // is written at once, and all of them are taken back should any question be refused.
    const std::string target = std::string(1, static_cast<char>('A' + slot - 1)) + " \"" +
                               shown(name) + "\"" + (request.into ? "" : " (new)");
    if (request.into && !request.dryRun)
        backUpDataDirectory(app, "before importing into subject " + target);
    QuestionReader reader(*format, request.replace);
    ReadResult& read = reader.result();
    ImportWriter writer(app, slot, name, request.into.has_value(), before);
    std::vector<Reported> notices;
    std::size_t refused = 0;
    long good = 0;
    bool unreadable = false;
    bool tooLarge = false;
    try {
        std::string piece;
        off_t at = 0;
        bool more = true;
        while (more) {
            if (!input.read(piece, at)) {
                unreadable = true;
                break;
            }
            at += static_cast<off_t>(piece.size());
            if (static_cast<std::uintmax_t>(at) > exchange::maxFileBytes) {
                // It grew while it was read.
                tooLarge = true;
                break;
            }
            if (piece.empty()) {
                reader.finish();
                more = false;
            } else {
                more = reader.feed(piece);
            }
            if (read.fileError) break;
            refused += read.refused.size();
            for (Notice& n : read.refused) notices.push_back({std::move(n), NoticeKind::refused});
            for (Notice& n : read.skipped) notices.push_back({std::move(n), NoticeKind::skipped});
            for (Notice& n : read.warnings) notices.push_back({std::move(n), NoticeKind::warning});
            read.refused.clear();
            read.skipped.clear();
            read.warnings.clear();
            for (const ImportedQuestion& q : read.questions) {
                const LaidOutQuestion laid = layOutQuestion(q);
                for (const std::string& w : laid.warnings)
                    notices.push_back({{q.line, 0, w}, NoticeKind::warning});
                if (!laid.record) {
                    notices.push_back({{q.line, 0, laid.refusal}, NoticeKind::refused});
                    ++refused;
                    continue;
                }
                ++good;
                // Nothing more is written once the import cannot go through; past the bound
                // the questions are only counted, for the message.
                if (!request.dryRun && (refused == 0 || request.skipBad) &&
                    before + good <= largestQuestionCount)
                    writer.add(*laid.record);
            }
            read.questions.clear();
        }
        if (unreadable || tooLarge) {
            writer.undo(*lines);
            err << "scholarkeep: " << file << ": "
                << (tooLarge ? "larger than " + std::to_string(exchange::maxFileBytes) +
                                   " bytes, which no question bank is"
                             : std::string("cannot be read"))
                << "; nothing imported\n";
            return exitStatus::refused;
        }
        if (read.fileError) {
            writer.undo(*lines);
            printNotices({{*read.fileError, NoticeKind::error}}, file, err);
            err << "scholarkeep: nothing imported\n";
            return exitStatus::refused;
        }
        printNotices(std::move(notices), file, err);
        notices.clear();
        if (refused > 0 && !request.skipBad) {
            writer.undo(*lines);
            err << "scholarkeep: " << plural(refused, "question") << " refused; nothing imported"
                << " (--skip-bad imports the others)\n";
            return exitStatus::refused;
        }
        if (good == 0) {
            writer.undo(*lines);
            err << "scholarkeep: " << file << ": no question to import; nothing imported\n";
            return exitStatus::refused;
        }
        if (before + good > largestQuestionCount) {
            writer.undo(*lines);
            err << "scholarkeep: subject " << static_cast<char>('A' + slot - 1) << " would hold "
                << before + good << " questions, more than the " << largestQuestionCount
                << " a subject may hold; nothing imported\n";
            return exitStatus::refused;
        }
        const int after = before + static_cast<int>(good);
        if (request.dryRun) {
            out << "Dry run: " << plural(static_cast<std::size_t>(good), "question")
                << " would go into subject " << target << ", " << after
                << " in all; nothing written.\n";
            return exitStatus::done;
        }
        writer.finish();
        out << "Imported " << plural(static_cast<std::size_t>(good), "question") << " into subject "
            << target << ", " << after << " in all.\n";
        return exitStatus::done;
    } catch (const DeviceError& error) {
        writer.undo(*lines);
        printNotices(std::move(notices), file, err);
        err << "scholarkeep: " << shown(dataPath + testFileNameFor(slot)) << ": "
            << deviceMessage(error.code) << "; nothing imported\n";
        return exitStatus::refused;
    }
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
    if (request.output) {
        std::filesystem::path folder;
        try {
            folder = app.files.directory().resolveFolder(app.shell.dataPath);
        } catch (const DeviceError&) {
            // The catalogue was read from it; a folder that cannot be named now is none.
        }
        if (isDataFile(*request.output, folder)) {
            err << "scholarkeep: " << *request.output
                << ": one of a data folder's own files; an export never writes over them. "
                   "Nothing exported.\n";
            return exitStatus::refused;
        }
    }
    CatalogueState& catalogue = app.catalogue;
    chooseSubject(catalogue, slot);

    // The bank is read twice, a question at a time: first to find what the format cannot
    // hold and what the header must know, then to write the text.
    QuestionWriter writer(format, catalogue.subjectName);
    std::vector<Notice> leftOut;
    const auto eachQuestion = [&](const std::function<void(long, const BankQuestion&)>& take) {
        openTestDatabase(app, RecordAccess::readOnly);
        for (long r = 1; r <= catalogue.bankCount; ++r) {
            app.question.currentRecord = r;
            readQuestion(app);
            take(r, readBankQuestion(app.question.workingQuestion));
        }
        app.closeAllFiles();
    };
    const auto failed = [&](const DeviceError& error) {
        app.closeAllFiles();
        err << "scholarkeep: " << shown(app.shell.dataPath + catalogue.testFileName) << ": "
            << deviceMessage(error.code) << '\n';
        return exitStatus::refused;
    };
    try {
        eachQuestion([&](long r, const BankQuestion& q) {
            const std::string why = cannotHold(format, q);
            if (why.empty()) {
                writer.plan(q);
            } else {
                leftOut.push_back({static_cast<int>(r), 0, why});
            }
        });
    } catch (const DeviceError& error) {
        return failed(error);
    }
    for (const Notice& n : leftOut) {
        err << "scholarkeep: " << (request.skipBad ? "warning: " : "") << "question " << n.line
            << ": " << (request.skipBad ? "left out: " : "cannot be exported: ") << n.text << '\n';
    }
    if (!leftOut.empty() && !request.skipBad) {
        err << "scholarkeep: " << plural(leftOut.size(), "question")
            << " cannot be exported; nothing exported (--skip-bad leaves them out)\n";
        return exitStatus::refused;
    }
    for (const Notice& w : writer.warnings()) err << "scholarkeep: warning: " << w.text << '\n';

    std::ofstream file;
    const auto notWritten = [&] {
        err << "scholarkeep: " << *request.output << ": cannot be written\n";
        return exitStatus::refused;
    };
    if (request.output) {
        file.open(*request.output, std::ios::binary | std::ios::trunc);
        // The bank is not read again for a file that cannot be made.
        if (!file) return notWritten();
    }
    // A file cut short would pass for the whole bank: what was written of it goes.
    const auto dropFile = [&] {
        file.close();
        std::error_code ignored;
        std::filesystem::remove(*request.output, ignored);
    };
    std::ostream& text = request.output ? file : out;
    std::size_t written = 0;
    try {
        text << writer.header();
        eachQuestion([&](long, const BankQuestion& q) {
            if (!cannotHold(format, q).empty()) return;
            text << writer.text(q);
            ++written;
        });
    } catch (const DeviceError& error) {
        if (request.output) dropFile();
        return failed(error);
    }
    text.flush();
    if (!request.output) return out ? exitStatus::done : exitStatus::refused;
    file.close();
    if (!file) {
        dropFile();
        return notWritten();
    }
    out << "Exported " << plural(written, "question") << " of subject " << subjectLabel(app, slot)
        << " to " << *request.output << ".\n";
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
    "  --skip-bad               leave out the questions the format cannot hold (else, when\n"
    "                           there is one, nothing is exported)\n"
    "\n"
    "GIFT and CSV keep the references and the keep-order marks; Aiken has no place for them.\n"
    "A question with one alternative has no form in GIFT or Aiken.\n";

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
            if (p.into && !isSubjectLetter(*p.into))
                p.error = "--into takes the letter of a subject";
        } else if (importing && arg == "--dry-run") {
            p.dryRun = true;
        } else if ((importing || exporting) && arg == "--skip-bad") {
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
    } else if (exporting && !isSubjectLetter(p.operands[0])) {
        p.error = "export takes the letter of a subject, not \"" + p.operands[0] + "\"";
    }
    return p;
}

}  // namespace

bool isSubcommand(const std::vector<std::string>& arguments) {
    return !arguments.empty() &&
           (arguments[0] == "subjects" || arguments[0] == "import" || arguments[0] == "export" ||
            isHistoryCommand(arguments[0]) || isOptimizeCommand(arguments[0]));
}

int runSubcommand(const std::vector<std::string>& arguments,
                  const std::function<const char*(const char*)>& getenv, std::ostream& out,
                  std::ostream& err) {
    if (isHistoryCommand(arguments.front())) return runHistoryCommand(arguments, getenv, out, err);
    if (isOptimizeCommand(arguments.front()))
        return runOptimizeCommand(arguments, getenv, out, err);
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

    HeadlessApp headless(p.settings.settings);
    App& app = headless.app;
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
    request.skipBad = p.skipBad;
    return exportBank(app, request, out, err);
}

}  // namespace sk
