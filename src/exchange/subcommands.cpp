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
#include "files/directory_lock.h"
#include "files/errors.h"
#include "files/file_registry.h"
#include "files/text_file.h"
#include "store/backup.h"
#include "store/catalogue.h"
#include "store/data_files.h"
#include "store/question_record.h"
#include "store/test_database.h"

namespace sk {

namespace {

// The texts are fragments without capital or full stop, since callers put them after a path and a
// colon. A code without its own text still gives a message, with its number in it.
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

// Names and data paths are held in the code page and turned into UTF-8 just where they are
// printed. Paths typed for host files are printed as given and do not pass through here.
std::string shown(const std::string& cp437) {
    return cp437ToUtf8(cp437);
}

// A file of the host, read in pieces. Anything but a regular file is refused, as the program
// refuses one in a data file's place: a device or a pipe would be read without end, or wait
// for a writer for ever.
class HostInput {
public:
    // The object owns its descriptor and closes it when it goes, so a copy would close the same
    // number twice; copying is therefore ruled out.
    HostInput() = default;
    HostInput(const HostInput&) = delete;
    HostInput& operator=(const HostInput&) = delete;
    ~HostInput() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Call it once per object: a second call would overwrite fd_ and lose the first descriptor.
    // When a check after the opening fails, the descriptor stays in fd_ and the destructor closes
    // it, so the early returns need no cleanup. On false, why holds the fragment to print.
    bool open(const std::string& path, std::string& why) {
        do {
            // O_NONBLOCK lets the opening of a pipe without a writer return at once, so that the
            // type check below is reached; O_NOCTTY keeps a terminal from becoming the controlling
            // one. A call broken off by a signal is tried again.
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) {
            why = errno == ENOENT ? "no such file" : "cannot be read";
            return false;
        }
        // The type and size are asked of the open descriptor, not of the path, so they belong to
        // the very file that will be read even if the name is pointed elsewhere meanwhile.
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            why = "cannot be read";
            return false;
        }
        // Opening a directory for reading succeeds on POSIX systems, so it has to be told apart
        // here.
        if (S_ISDIR(st.st_mode)) {
            why = "is a directory";
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            why = deviceMessage(errc::pathFileAccessError);
            return false;
        }
        // The length at the moment of opening. The file may still grow, which is why importBank
        // also counts the bytes it really reads.
        size_ = static_cast<std::uintmax_t>(st.st_size);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        return true;
    }
    std::uintmax_t size() const { return size_; }

    // The next piece of the file from offset on (empty at its end); false when it cannot be
    // read.
    bool read(std::string& piece, off_t offset) {
        // The string is stretched to a full piece, filled, and cut to what arrived. A short piece
        // is no sign of the end; callers move on by piece.size(), and only an empty piece with a
        // true result means there is nothing left. pread takes its own offset, so no file position
        // is kept between calls.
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
    // 2 to the 18th, or 262144 bytes a piece.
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

// True with existed left false means there was no file, which restoreBank later answers by
// removing the one the import made. False means the old bytes could not be kept, and the caller
// must then write nothing. A from at or past the file's length gives an empty tail.
bool saveBankTail(const std::filesystem::path& host, std::uintmax_t from, BankTail& tail) {
    HostInput input;
    std::string why;
    std::error_code ec;
    // symlink_status does not follow links, so a link that points nowhere still counts as present
    // and goes on to the opening, instead of passing for a bank that is not there.
    if (!std::filesystem::exists(std::filesystem::symlink_status(host, ec))) return true;
    if (!input.open(host.string(), why)) return false;
    tail.existed = true;
    tail.length = input.size();
    std::string piece;
    for (std::uintmax_t at = from; at < tail.length; at += piece.size()) {
        if (!input.read(piece, static_cast<off_t>(at))) return false;
        // Should the file have become shorter than its noted length, an empty piece would leave
        // the offset where it is and the loop would not end.
        if (piece.empty()) break;
        tail.bytes += piece;
    }
    return true;
}

enum class NoticeKind { refused, skipped, warning, error };

// Keeps the kind beside the notice, so that notices from separate lists can be sorted into one run
// by place in the file.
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

// Adds a plain "s" for any count but one, so 0 gives "0 questions" and 1 gives "1 question"; it
// suits only words with that plural.
std::string plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Reads the catalogue; a missing one reads as a catalogue without subjects when
// missingIsEmpty, else it is reported. Nothing when it cannot be read.
std::optional<int> readCatalogueFor(App& app, bool missingIsEmpty, std::ostream& err) {
    try {
        return readCatalogue(app.store());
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
    // 'c' becomes 'C' and so slot 3. A character below 'A' falls under 1, and one at or past the
    // first free slot is refused as well, so a result above 0 can be used as an index into the
    // subject arrays.
    const int slot = upperLetter(letter) - 'A' + 1;
    return slot >= 1 && slot < findFirstFreeSlot(app.catalogue) ? slot : 0;
}

std::string subjectLabel(const App& app, int slot) {
    return std::string(1, static_cast<char>('A' + slot - 1)) + " \"" +
           shown(app.catalogue.subjectNames[static_cast<std::size_t>(slot)]) + "\"";
}

// The bank's file back as it was, or gone when the import made it.
void restoreBank(const std::filesystem::path& host, const BankTail& tail, std::uintmax_t from) {
    // Say 10 questions were counted, the file held 12 records and the import wrote 5: the file now
    // has 15, the two saved records go back over the 11th and 12th, and the cut to the old length
    // drops the rest. The error_code forms are used because undo, which calls this, is noexcept.
    std::error_code ignored;
    if (!tail.existed) {
        std::filesystem::remove(host, ignored);
        return;
    }
    {
        // Opening for both input and output keeps the contents; output alone would empty the file
        // and lose the counted questions. The stream lives in its own block so that it is flushed
        // and closed before the file is cut to length.
        std::fstream out(host, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(from));
        out << tail.bytes;
    }
    std::filesystem::resize_file(host, tail.length, ignored);
}

}  // namespace

// Works on code page text, one byte a character, so the cut cannot split a character. Blanks are
// trimmed before the cut, so leading ones take nothing from the length allowed. Text of blanks
// alone gives an empty name, which importBank turns away.
std::string newSubjectName(std::string_view cp437) {
    const std::size_t first = cp437.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = cp437.find_last_not_of(' ');
    return std::string(cp437.substr(first, last - first + 1).substr(0, subjectNameLength));
}

ExitStatus listSubjects(App& app, std::ostream& out, std::ostream& err) {
    if (!readCatalogueFor(app, false, err)) return exitStatus::refused;
    const int firstFree = findFirstFreeSlot(app.catalogue);
    if (firstFree == 1) {
        out << "No subjects in " << shown(app.shell.dataPath) << '\n';
        return exitStatus::ok;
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
    return exitStatus::ok;
}

namespace {

// The records of an import written as they are read, a run at a time, into the bank past
// its last counted question; they are counted only once the whole file has been read and
// they are on the disk.
class ImportWriter {
public:
    // before is the number of questions the subject already counts, 0 for a new one. Call add for
    // each record, then finish, or undo to give up; undo may also follow a finish that threw.
    ImportWriter(App& app, int slot, const std::string& name, bool into, int before)
        : app_(app), slot_(slot), name_(name), into_(into), before_(before) {}

    // Starts on the first record: the file's old bytes kept, the new subject entered.
    void add(const WorkingQuestion& record) {
        // Starting waits for the first record, so an import that never gets one leaves the bank
        // and the catalogue untouched, and undo then has only files to close.
        if (!started_) start();
        appendPackedQuestion(run_, record);
        ++count_;
        if (run_.size() >= runRecords * questionRecord::length) flush();
    }

    // The records on the disk with one data sync, then the catalogue counting them.
    void finish() {
        flush();
        syncTestDatabase(app_.question);
        app_.question.testDatabase->close();
        app_.question.testDatabase.reset();
        app_.catalogue.questionCounts[static_cast<std::size_t>(slot_)] =
            before_ + static_cast<int>(count_);
        rewriteCatalogue(app_.store(), app_.editing.catalogueLength);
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
                rewriteCatalogue(app_.store(), std::min(catalogueLines, catalogueEntries));
            } catch (const DeviceError&) {
                app_.closeAllFiles();
            }
        }
    }

private:
    // How many records are gathered in memory before they go to the bank in one call.
    static constexpr std::size_t runRecords = 1024;

    // Records are numbered from 1 but offsets run from 0, so with 3 questions counted the first
    // new record is number 4 and begins at 3 record lengths. The cast comes before the
    // multiplication, so that the product is not worked out in int.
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
            if (const AddedSubject added = addSubject(app_.store(), name_); added.slot != 0)
                app_.editing.catalogueLength = added.catalogueLength;
        }
        openTestDatabase(app_.store());
    }

    void flush() {
        if (run_.empty()) return;
        storeRecords(app_.question, before_ + written_ + 1, run_);
        written_ = count_;
        run_.clear();
    }

    App& app_;
    int slot_;
    std::string name_;
    bool into_;
    int before_;
    // These three flags record how far start came: begun at all, old bank bytes kept, catalogue
    // entry begun. The last two steer undo.
    bool started_ = false;
    bool tailSaved_ = false;
    bool catalogueWritten_ = false;
    // The catalogue as it stood before start, used only to take a new subject out again.
    CatalogueState saved_;
    std::filesystem::path host_;
    BankTail tail_;
    std::string run_;  // packed records not yet written
    long count_ = 0;
    long written_ = 0;
};

}  // namespace

namespace {

std::string noticeText(std::vector<Reported> notices, const std::string& file) {
    std::ostringstream text;
    printNotices(std::move(notices), file, text);
    return text.str();
}

// The file to read, a regular file no larger than a bank can be.
std::optional<Refusal> openImportFile(const std::string& file, HostInput& input) {
    std::string why;
    if (!input.open(file, why))
        return Refusal{exitStatus::refused, "scholarkeep: " + file + ": " + why + "\n"};
    if (input.size() > exchange::maxFileBytes)
        return Refusal{exitStatus::refused,
                       "scholarkeep: " + file + ": larger than " +
                           std::to_string(exchange::maxFileBytes) +
                           " bytes, which no question bank is; nothing imported\n"};
    return std::nullopt;
}

// The new subject's name in the code page: --subject, else the file's name.
std::optional<Refusal> nameOfNewSubject(const ImportRequest& request, std::string& name) {
    const std::string given =
        request.subject ? *request.subject : std::filesystem::path(request.file).stem().string();
    Notice bad;
    const std::optional<std::string> converted =
        toCodePage(decodeSource(given, bad).value_or(SourceText{}), request.replace, bad);
    if (!converted)
        return Refusal{exitStatus::usage,
                       "scholarkeep import: the subject name: " + bad.text + "\n"};
    name = newSubjectName(*converted);
    if (name.empty() || name == freeSlotName || name.find('\n') != std::string::npos)
        return Refusal{exitStatus::usage,
                       "scholarkeep import: \"" + given +
                           "\" cannot name a subject; give another with --subject\n"};
    return std::nullopt;
}

// One writer at a time: a running program keeps the catalogue in memory and would write it
// back without the new questions. The lock is the program state's own, so that the
// catalogue read finishes a change a crash cut short; the caller lets it go.
std::optional<Refusal> holdDataFolder(App& app) {
    const std::string& dataPath = app.shell.dataPath;
    try {
        const std::filesystem::path folder = app.files.directory().resolveFolder(dataPath);
        if (!std::filesystem::is_directory(folder)) throw DeviceError(errc::pathNotFound);
        if (!app.dataLock.tryHold(folder, true, DirectoryLock::Holder::import))
            return Refusal{exitStatus::refused, "scholarkeep: " + shown(dataPath) + ' ' +
                                                    inUseText(folder) + ". Nothing imported.\n"};
    } catch (const DeviceError& error) {
        return Refusal{exitStatus::refused,
                       "scholarkeep: " + shown(dataPath) + ": " + deviceMessage(error.code) + "\n"};
    }
    return std::nullopt;
}

// Where the questions go: the slot, its name, the questions it holds before, and how the
// messages name it.
struct ImportTarget {
    int slot = 0;
    std::string name;
    int before = 0;
    std::string label;
};

std::optional<Refusal> chooseImportTarget(App& app, const ImportRequest& request,
                                          ImportTarget& target) {
    CatalogueState& catalogue = app.catalogue;
    const std::string where = shown(app.shell.dataPath);
    if (request.into) {
        target.slot = listedSlot(app, *request.into);
        if (target.slot == 0)
            return Refusal{exitStatus::refused, std::string("scholarkeep: there is no subject ") +
                                                    upperLetter(*request.into) + " in " + where +
                                                    "; nothing imported\n"};
        target.name = catalogue.subjectNames[static_cast<std::size_t>(target.slot)];
        target.before = catalogue.questionCounts[static_cast<std::size_t>(target.slot)];
    } else {
        target.slot = findFirstFreeSlot(catalogue);
        if (target.slot > catalogueSlots)
            return Refusal{exitStatus::refused, "scholarkeep: the catalogue of " + where +
                                                    " is full (" + std::to_string(catalogueSlots) +
                                                    " subjects); nothing imported\n"};
    }
    target.label = std::string(1, static_cast<char>('A' + target.slot - 1)) + " \"" +
                   shown(target.name) + "\"" + (request.into ? "" : " (new)");
    return std::nullopt;
}

// What reading the whole file found.
struct ImportRead {
    std::vector<Reported> notices;
    std::size_t refused = 0;
    long good = 0;
    bool unreadable = false;
    bool tooLarge = false;
};

// The file read a piece at a time and each question laid out as it comes; its record is
// written at once while the import can still go through.
void readQuestions(HostInput& input, QuestionReader& reader, ImportWriter& writer,
                   const ImportRequest& request, const ImportTarget& target, ImportRead& found) {
    ReadResult& read = reader.result();
    std::string piece;
    off_t at = 0;
    bool more = true;
    while (more) {
        if (!input.read(piece, at)) {
            found.unreadable = true;
            return;
        }
        at += static_cast<off_t>(piece.size());
        if (static_cast<std::uintmax_t>(at) > exchange::maxFileBytes) {
            // It grew while it was read.
            found.tooLarge = true;
            return;
        }
        if (piece.empty()) {
            reader.finish();
            more = false;
        } else {
            more = reader.feed(piece);
        }
        if (read.fileError) return;
        found.refused += read.refused.size();
        for (Notice& n : read.refused) found.notices.push_back({std::move(n), NoticeKind::refused});
        for (Notice& n : read.skipped) found.notices.push_back({std::move(n), NoticeKind::skipped});
        for (Notice& n : read.warnings)
            found.notices.push_back({std::move(n), NoticeKind::warning});
        read.refused.clear();
        read.skipped.clear();
        read.warnings.clear();
        for (const ImportedQuestion& q : read.questions) {
            const LaidOutQuestion laid = layOutQuestion(q);
            for (const std::string& w : laid.warnings)
                found.notices.push_back({{q.line, 0, w}, NoticeKind::warning});
            if (!laid.record) {
                found.notices.push_back({{q.line, 0, laid.refusal}, NoticeKind::refused});
                ++found.refused;
                continue;
            }
            ++found.good;
            // Nothing more is written once the import cannot go through; past the bound the
            // questions are only counted, for the message.
            if (!request.dryRun && (found.refused == 0 || request.skipBad) &&
                target.before + found.good <= largestQuestionCount)
                writer.add(*laid.record);
        }
        read.questions.clear();
    }
}

// Whether what was read may go in; the notices are said on err when it may.
std::optional<Refusal> judgeImport(const ImportRequest& request, const ImportTarget& target,
                                   const ReadResult& read, ImportRead& found, std::ostream& err) {
    const std::string& file = request.file;
    if (found.unreadable || found.tooLarge)
        return Refusal{
            exitStatus::refused,
            "scholarkeep: " + file + ": " +
                (found.tooLarge ? "larger than " + std::to_string(exchange::maxFileBytes) +
                                      " bytes, which no question bank is"
                                : std::string("cannot be read")) +
                "; nothing imported\n"};
    if (read.fileError)
        return Refusal{exitStatus::refused,
                       noticeText({{*read.fileError, NoticeKind::error}}, file) +
                           "scholarkeep: nothing imported\n"};
    printNotices(std::move(found.notices), file, err);
    found.notices.clear();
    if (found.refused > 0 && !request.skipBad)
        return Refusal{exitStatus::refused, "scholarkeep: " + plural(found.refused, "question") +
                                                " refused; nothing imported (--skip-bad imports "
                                                "the others)\n"};
    if (found.good == 0)
        return Refusal{exitStatus::refused,
                       "scholarkeep: " + file + ": no question to import; nothing imported\n"};
    if (target.before + found.good > largestQuestionCount)
        return Refusal{exitStatus::refused,
                       std::string("scholarkeep: subject ") +
                           static_cast<char>('A' + target.slot - 1) + " would hold " +
                           std::to_string(target.before + found.good) +
                           " questions, more than the " + std::to_string(largestQuestionCount) +
                           " a subject may hold; nothing imported\n"};
    return std::nullopt;
}

// The questions read, judged and written; the writer takes back what it wrote when they
// do not go in.
std::optional<Refusal> importQuestions(App& app, const ImportRequest& request,
                                       ExchangeFormat format, HostInput& input,
                                       const ImportTarget& target, int lines, std::ostream& out,
                                       std::ostream& err) {
    if (request.into && !request.dryRun)
        backUpDataDirectory(app.store(), "before importing into subject " + target.label);
    QuestionReader reader(format, request.replace);
    ImportWriter writer(app, target.slot, target.name, request.into.has_value(), target.before);
    ImportRead found;
    std::optional<Refusal> refusal;
    try {
        readQuestions(input, reader, writer, request, target, found);
        refusal = judgeImport(request, target, reader.result(), found, err);
        if (!refusal && !request.dryRun) writer.finish();
    } catch (const DeviceError& error) {
        refusal = Refusal{exitStatus::refused,
                          noticeText(std::move(found.notices), request.file) + "scholarkeep: " +
                              shown(app.shell.dataPath + testFileNameFor(target.slot)) + ": " +
                              deviceMessage(error.code) + "; nothing imported\n"};
    }
    if (refusal) {
        writer.undo(lines);
        return refusal;
    }
    const int after = target.before + static_cast<int>(found.good);
    const std::string count = plural(static_cast<std::size_t>(found.good), "question");
    if (request.dryRun) {
        out << "Dry run: " << count << " would go into subject " << target.label << ", " << after
            << " in all; nothing written.\n";
    } else {
        out << "Imported " << count << " into subject " << target.label << ", " << after
            << " in all.\n";
    }
    return std::nullopt;
}

std::optional<Refusal> importFile(App& app, const ImportRequest& request, std::ostream& out,
                                  std::ostream& err) {
    HostInput input;
    if (auto refusal = openImportFile(request.file, input)) return refusal;
    const std::optional<ExchangeFormat> format =
        request.format ? request.format : formatOfFile(request.file);
    if (!format)
        return Refusal{exitStatus::usage, "scholarkeep import: cannot tell the format of " +
                                              request.file +
                                              " from its name; give --format gift, aiken or csv\n"};
    ImportTarget target;
    if (!request.into)
        if (auto refusal = nameOfNewSubject(request, target.name)) return refusal;

    struct LockRelease {
        DirectoryLock& lock;
        ~LockRelease() { lock.release(); }
    } releaseLock{app.dataLock};
    if (auto refusal = holdDataFolder(app)) return refusal;
    // A directory without a catalogue gets a fresh one, as the program makes on start-up (a
    // dry run only reads it as one).
    const std::string& dataPath = app.shell.dataPath;
    try {
        if (!request.dryRun && !TextFile::fileExists(app.files, dataPath + catalogueFileName))
            makeFreshCatalogue(app.store());
    } catch (const DeviceError& error) {
        return Refusal{exitStatus::refused,
                       "scholarkeep: " + shown(dataPath) + ": " + deviceMessage(error.code) + "\n"};
    }
    const std::optional<int> lines = readCatalogueFor(app, request.dryRun, err);
    if (!lines) return Refusal{};
    if (auto refusal = chooseImportTarget(app, request, target)) return refusal;
    return importQuestions(app, request, *format, input, target, *lines, out, err);
}

}  // namespace

ExitStatus importBank(App& app, const ImportRequest& request, std::ostream& out,
                      std::ostream& err) {
    const std::optional<Refusal> refusal = importFile(app, request, out, err);
    if (!refusal) return exitStatus::ok;
    err << refusal->message;
    return refusal->status;
}

namespace {

// The subject to export; the output may be no file of a data folder's own.
std::optional<Refusal> chooseExportSubject(App& app, const ExportRequest& request, int& slot,
                                           std::ostream& err) {
    if (!readCatalogueFor(app, false, err)) return Refusal{};
    slot = listedSlot(app, request.letter);
    if (slot == 0)
        return Refusal{exitStatus::refused, std::string("scholarkeep: there is no subject ") +
                                                upperLetter(request.letter) + " in " +
                                                shown(app.shell.dataPath) + "\n"};
    if (request.output) {
        std::filesystem::path folder;
        try {
            folder = app.files.directory().resolveFolder(app.shell.dataPath);
        } catch (const DeviceError&) {
            // The catalogue was read from it; a folder that cannot be named now is none.
        }
        if (isDataFile(*request.output, folder))
            return Refusal{exitStatus::refused,
                           "scholarkeep: " + *request.output +
                               ": one of a data folder's own files; an export never writes over "
                               "them. Nothing exported.\n"};
    }
    chooseSubject(app.catalogue, slot);
    return std::nullopt;
}

// Each question of the chosen bank in turn, read from the disk.
void eachExportedQuestion(App& app, const std::function<void(long, const BankQuestion&)>& take) {
    openTestDatabase(app.store(), RecordAccess::readOnly);
    for (long r = 1; r <= app.catalogue.bankCount; ++r) {
        app.question.currentRecord = r;
        readQuestion(app.question, app.catalogue.bankCount);
        take(r, readBankQuestion(app.question.workingQuestion));
    }
    app.closeAllFiles();
}

Refusal bankUnread(App& app, const DeviceError& error) {
    app.closeAllFiles();
    return Refusal{exitStatus::refused,
                   "scholarkeep: " + shown(app.shell.dataPath + app.catalogue.testFileName) + ": " +
                       deviceMessage(error.code) + "\n"};
}

// The first reading: what the format cannot hold (said on err) and what the header must know.
std::optional<Refusal> planExport(App& app, const ExportRequest& request, ExchangeFormat format,
                                  QuestionWriter& writer, std::ostream& err) {
    std::vector<Notice> leftOut;
    try {
        eachExportedQuestion(app, [&](long r, const BankQuestion& q) {
            const std::string why = cannotHold(format, q);
            if (why.empty()) {
                writer.plan(q);
            } else {
                leftOut.push_back({static_cast<int>(r), 0, why});
            }
        });
    } catch (const DeviceError& error) {
        return bankUnread(app, error);
    }
    for (const Notice& n : leftOut) {
        err << "scholarkeep: " << (request.skipBad ? "warning: " : "") << "question " << n.line
            << ": " << (request.skipBad ? "left out: " : "cannot be exported: ") << n.text << '\n';
    }
    if (!leftOut.empty() && !request.skipBad)
        return Refusal{exitStatus::refused,
                       "scholarkeep: " + plural(leftOut.size(), "question") +
                           " cannot be exported; nothing exported (--skip-bad leaves them out)\n"};
    for (const Notice& w : writer.warnings()) err << "scholarkeep: warning: " << w.text << '\n';
    return std::nullopt;
}

// The second reading: the text written, to the file or to out. A file cut short would pass
// for the whole bank: what was written of it goes.
std::optional<Refusal> writeExport(App& app, const ExportRequest& request, ExchangeFormat format,
                                   QuestionWriter& writer, std::size_t& written,
                                   std::ostream& out) {
    const Refusal notWritten{exitStatus::refused, "scholarkeep: " + request.output.value_or("") +
                                                      ": cannot be written\n"};
    std::ofstream file;
    if (request.output) {
        file.open(*request.output, std::ios::binary | std::ios::trunc);
        // The bank is not read again for a file that cannot be made.
        if (!file) return notWritten;
    }
    const auto dropFile = [&] {
        file.close();
        std::error_code ignored;
        std::filesystem::remove(*request.output, ignored);
    };
    std::ostream& text = request.output ? file : out;
    try {
        text << writer.header();
        eachExportedQuestion(app, [&](long, const BankQuestion& q) {
            if (!cannotHold(format, q).empty()) return;
            text << writer.text(q);
            ++written;
        });
    } catch (const DeviceError& error) {
        if (request.output) dropFile();
        return bankUnread(app, error);
    }
    text.flush();
    if (!request.output) return out ? std::nullopt : std::optional<Refusal>(Refusal{});
    file.close();
    if (!file) {
        dropFile();
        return notWritten;
    }
    return std::nullopt;
}

}  // namespace

ExitStatus exportBank(App& app, const ExportRequest& request, std::ostream& out,
                      std::ostream& err) {
    const ExchangeFormat format = request.format ? *request.format
                                  : request.output
                                      ? formatOfFile(*request.output).value_or(ExchangeFormat::gift)
                                      : ExchangeFormat::gift;
    int slot = 0;
    std::optional<Refusal> refusal = chooseExportSubject(app, request, slot, err);
    // The bank is read twice, a question at a time: first to find what the format cannot
    // hold and what the header must know, then to write the text.
    QuestionWriter writer(format, app.catalogue.subjectName);
    std::size_t written = 0;
    if (!refusal) refusal = planExport(app, request, format, writer, err);
    if (!refusal) refusal = writeExport(app, request, format, writer, written, out);
    if (refusal) {
        err << refusal->message;
        return refusal->status;
    }
    if (request.output)
        out << "Exported " << plural(written, "question") << " of subject "
            << subjectLabel(app, slot) << " to " << *request.output << ".\n";
    return exitStatus::ok;
}

}  // namespace sk
