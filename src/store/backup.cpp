#include "store/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include "files/bounded_text.h"
#include "files/errors.h"
#include "files/file_registry.h"
#include "store/change_journal.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

constexpr const char* noteFileName = "BACKUP.TXT";
constexpr const char* skippedFileName = "SKIPPED.TXT";
constexpr const char* partialSuffix = ".partial";
// backedUpOn compares this text with the reason stored in SKIPPED.TXT, so it must stay free of
// tabs and line breaks, which copyFolder would replace. Changing it makes notices already on the
// disk no longer match.
constexpr const char* dailyReason = "the day's first start";
constexpr std::size_t skippedKept = 20;
constexpr std::size_t stampLength = 15;  // 2026-12-24T0712

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 127 can be.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The empty text is refused explicitly, since all_of is true for an empty range.
bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

}  // namespace

bool isBackedUpFileName(std::string_view name) {
    const std::string n = upper(std::string(name));
    if (n == "SUBJECT.DAT" || n == "SCORES.DAT" || n == "SCORE.CNT" || n == "CHANGE.JNL" ||
        isDeletionFileName(n))
        return true;
    if (n.size() == 8 && n.starts_with("TEST.") && allDigits(std::string_view(n).substr(5)))
        return true;
    // The review history with whatever files its database keeps beside it.
    return n.starts_with("REVIEWS.DB");
}

namespace {

// Local time to the minute, always in the fixed width that stampLength and isBackupName expect.
// Its first ten characters are the day, which backedUpOn and backUpOncePerDay cut off.
std::string stampOf(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H%M", &local);
    return text;
}

// Names sort by their time, then by the number a second copy in the same minute gets.
std::pair<std::string, int> orderOf(const std::string& name) {
    // Plain text order would put "-10" before "-2"; comparing the number as an int keeps the tenth
    // copy of a minute after the second. The bare stamp counts as 1. The name must have passed
    // isBackupName, which limits the number to three digits, so stoi neither fails nor overflows.
    if (name.size() == stampLength) return {name, 1};
    return {name.substr(0, stampLength), std::stoi(name.substr(stampLength + 1))};
}

std::string hostMessage(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return "the disk is full";
        case EROFS:
        case EACCES:
        case EPERM:
            return "the disk is write-protected or the folder may not be written";
        default:
            return std::strerror(error);
    }
}

// Rounds up, so that 1 byte shows as 1 KB and 1025 bytes as 2 KB.
std::string kilobytes(std::uintmax_t bytes) {
    return std::to_string((bytes + 1023) / 1024) + " KB";
}

// Syncing a file does not by itself put its directory entry on the disk; syncing the folder does
// that for new names and renames.
bool syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Copies the bytes [from, to) of in to the same place in out; 0, or the errno of the failure.
// Each write is told to files, when given.
int copyRange(int in, int out, off_t from, off_t to, std::vector<char>& buffer,
              FileRegistry* files) {
    for (off_t at = from; at < to;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<off_t>(to - at, static_cast<off_t>(buffer.size())));
        const ssize_t n = ::pread(in, buffer.data(), want, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;  // the file was cut short meanwhile
        for (ssize_t done = 0; done < n;) {
            const ssize_t w =
                ::pwrite(out, buffer.data() + done, static_cast<std::size_t>(n - done), at + done);
            if (w < 0 && errno != EINTR) return errno;
            if (w > 0 && files != nullptr)
                files->recordWrite(
                    out, at + done,
                    std::string_view(buffer.data() + done, static_cast<std::size_t>(w)));
            if (w > 0) done += w;
        }
        at += n;
    }
    return 0;
}

// Copies a file to a new one and puts the copy on the disk; 0, or the errno of the failure.
// The holes of a sparse file stay holes in the copy, so a copy takes no more of the disk
// than the file does. With files given, what the copy does to the disk is told to it as the
// file classes tell theirs (a copy into the data folder).
int copyFile(const fs::path& from, const fs::path& to, FileRegistry* files = nullptr) {
    // Only a regular file is copied: a symbolic link put in a data file's place is refused
    // (ELOOP), and a pipe is neither waited on nor read.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0) return errno;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return EINVAL;
    }
    struct stat there {};
    const bool existed = files != nullptr && files->recording() && ::lstat(to.c_str(), &there) == 0;
    const int out = ::open(
        to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    if (files != nullptr && existed) files->recordTruncate(out, 0);
    if (files != nullptr && !existed) files->recordCreate(to, out);
    std::vector<char> buffer(std::size_t{1} << 18);
    int error = 0;
    for (off_t at = 0; at < st.st_size && error == 0;) {
        off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // only a hole is left
        if (data < 0) data = at;                // no holes told: all of it is data
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole <= data) hole = st.st_size;
        hole = std::min(hole, st.st_size);
        error = copyRange(in, out, data, hole, buffer, files);
        at = hole;
    }
    if (error == 0 && ::ftruncate(out, st.st_size) != 0) error = errno;
    if (error == 0 && files != nullptr) files->recordTruncate(out, st.st_size);
    if (error == 0 && ::fsync(out) != 0) error = errno;
    if (error == 0 && files != nullptr) files->recordSync(out);
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    return error;
}

// The review history copied through SQLite's backup interface: a consistent copy of its
// pages, what its write-ahead log holds included, and nothing of a file grown past them.
// False when SQLite cannot read it as a database (the copy is then made of its bytes).
bool copyHistory(const fs::path& from, const fs::path& to) {
    // A reader of a history with a write-ahead log makes SQLite's shared-memory index beside
    // it; one this copy made goes again (SQLite builds it afresh whenever it is missing).
    const fs::path index = from.string() + "-shm";
    std::error_code ignored;
    const bool indexThere = fs::exists(fs::symlink_status(index, ignored));
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    bool copied = false;
    if (sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW,
                        nullptr) == SQLITE_OK &&
        sqlite3_open_v2(to.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
            SQLITE_OK) {
        sqlite3_busy_timeout(source, 2000);
        if (sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main")) {
            const int stepped = sqlite3_backup_step(backup, -1);
            copied = sqlite3_backup_finish(backup) == SQLITE_OK && stepped == SQLITE_DONE;
        }
    }
    sqlite3_close(source);
    if (sqlite3_close(target) != SQLITE_OK) copied = false;
    if (!indexThere) fs::remove(index, ignored);
    if (!copied) {
        fs::remove(to, ignored);
        fs::remove(fs::path(to.string() + "-journal"), ignored);
    }
    return copied;
}

int writeText(const fs::path& file, const std::string& text) {
    const int fd = ::open(file.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return errno;
    int error = 0;
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        error = errno != 0 ? errno : ENOSPC;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// No note or list of skipped copies comes near this; the rest of a longer file is not read.
constexpr std::size_t largestNote = 64 * 1024;

// A note of the BACKUP folder, up to the bound.
std::string readText(const fs::path& file) {
    return readBoundedText(file, largestNote);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The names of the whole copies in store, oldest first.
std::vector<std::string> backupNames(const fs::path& store) {
    std::vector<std::string> names;
    std::error_code ec;
    // A store that does not exist sets ec and gives an empty list, so callers need not check for
    // the BACKUP folder first.
    for (fs::directory_iterator it(store, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        if (isBackupName(name) && fs::is_regular_file(it->path() / noteFileName, ignored))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return orderOf(a) < orderOf(b); });
    return names;
}

// The stamp, with a number after it when a copy of that minute is there already.
std::string freeName(const fs::path& store, const std::string& stamp) {
    std::string name = stamp;
    // Tries the stamp, then "-2", "-3" and so on: with 2026-12-24T0712 and 2026-12-24T0712-2
    // present, the result is 2026-12-24T0712-3. The number stays within the three digits
    // isBackupName accepts.
    for (int n = 2; n < 1000; ++n) {
        std::error_code ec;
        if (!fs::exists(store / name, ec) && !fs::exists(store / (name + partialSuffix), ec)) break;
        name = stamp + "-" + std::to_string(n);
    }
    return name;
}

// Copies a crash cut short, left under their temporary names.
void removeLeftovers(const fs::path& store) {
    // Collected first and removed afterwards, so the folder does not change while it is being
    // iterated. Only a backup name plus the suffix qualifies, which leaves SKIPPED.TXT.partial
    // alone. No other copy may be running in the same store, as its partial folder would go too.
    std::vector<fs::path> partial;
    std::error_code ec;
    for (fs::directory_iterator it(store, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.ends_with(partialSuffix) && isBackupName(std::string_view(name).substr(
                                                 0, name.size() - std::strlen(partialSuffix))))
            partial.push_back(it->path());
    }
    for (const fs::path& p : partial) fs::remove_all(p, ec);
}

// Removes the oldest copies beyond keep; the one just made and the spared one stay whatever
// their names, which a clock set back could have made the oldest.
void prune(const fs::path& store, int keep, const std::string& made, const std::string& spared) {
    std::vector<std::string> names = backupNames(store);
    std::erase(names, made);
    std::erase(names, spared);
    // The new copy takes one of the keep places. With keep 10 and 12 other copies, older is 9 and
    // the loop removes indexes 0 to 2, the three oldest. A spared copy is not counted, so one more
    // than keep can remain.
    const std::size_t older = static_cast<std::size_t>(std::max(keep - 1, 0));
    if (names.size() <= older) return;
    std::error_code ec;
    for (std::size_t i = 0; i + older < names.size(); ++i) fs::remove_all(store / names[i], ec);
    syncFolder(store);
}

// Kept for the list; best effort, since the disk it goes to may be the full one. The list is
// written whole under a temporary name and renamed over the old one, which replaces whatever
// was in its place (a pipe or a link is never written through).
void keepNotice(const fs::path& store, const std::string& when, std::string_view reason,
                const std::string& why) {
    std::error_code ec;
    fs::create_directories(store, ec);
    const fs::path file = store / skippedFileName;
    std::vector<std::string> lines = linesOf(readText(file));
    lines.push_back(when + "\t" + std::string(reason) + "\t" + why);
    if (lines.size() > skippedKept)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(skippedKept));
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    const fs::path temporary = store / (std::string(skippedFileName) + partialSuffix);
    fs::remove(temporary, ec);
    if (writeText(temporary, text) == 0) fs::rename(temporary, file, ec);
}

// On success name is set and why is empty; otherwise name stays empty and why holds the text for
// the notice and the caller.
struct Copied {
    bool made = false;
    std::string name;
    std::string why;
};

Copied copyFolder(const fs::path& folder, std::string_view givenReason, std::time_t now,
                  const BackupOptions& options, const std::string& spared) {
    // One line of the note and one field of a notice.
    std::string reason(givenReason);
    std::replace_if(
        reason.begin(), reason.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; },
        ' ');
    const fs::path store = folder / backupFolderName;
    const std::string stamp = stampOf(now);
    fs::path partial;
    std::string why;
    try {
        const std::vector<fs::path> files = dataFilesIn(folder);
        if (files.empty()) return {false, "", "there are no data files to copy"};
        std::uintmax_t bytes = 0;
        for (const fs::path& f : files) {
            // What the file takes on the disk: a sparse one's holes stay holes in the copy.
            struct stat st {};
            if (::lstat(f.c_str(), &st) != 0) continue;
            bytes += std::min<std::uintmax_t>(static_cast<std::uintmax_t>(st.st_size),
                                              static_cast<std::uintmax_t>(st.st_blocks) * 512) +
                     4096;
        }
        struct statvfs disk {};
        if (options.checkRoom && ::statvfs(folder.c_str(), &disk) == 0) {
            const std::uintmax_t room = static_cast<std::uintmax_t>(disk.f_bavail) * disk.f_frsize;
            if (room < 2 * bytes + options.spareRoom)
                why = "the disk has too little room for a copy (" + kilobytes(room) + " free, " +
                      kilobytes(bytes) + " to copy)";
        }
        if (why.empty()) {
            std::error_code ec;
            fs::create_directories(store, ec);
            if (ec) why = hostMessage(ec.value());
        }
        if (why.empty()) {
            removeLeftovers(store);
            const std::string name = freeName(store, stamp);
            partial = store / (name + partialSuffix);
            std::error_code ec;
            fs::create_directory(partial, ec);
            int error = ec ? ec.value() : 0;
            // A history SQLite copies whole needs none of the files its database keeps beside
            // it; one it cannot read is copied as its bytes, with them.
            bool historyCopied = false;
            for (std::size_t i = 0; i < files.size() && error == 0; ++i) {
                const std::string file = upper(files[i].filename().string());
                if (file != "REVIEWS.DB") continue;
                if (options.beforeOperation) options.beforeOperation();
                historyCopied = copyHistory(files[i], partial / files[i].filename());
            }
            for (std::size_t i = 0; i < files.size() && error == 0; ++i) {
                const std::string file = upper(files[i].filename().string());
                if (historyCopied && file.starts_with("REVIEWS.DB")) continue;
                if (options.beforeOperation) options.beforeOperation();
                error = copyFile(files[i], partial / files[i].filename());
            }
            if (error == 0 && options.beforeOperation) options.beforeOperation();
            if (error == 0) error = writeText(partial / noteFileName, std::string(reason) + "\n");
            if (error == 0 && !syncFolder(partial)) error = errno;
            if (error == 0 && options.beforeOperation) options.beforeOperation();
            if (error == 0) {
                fs::rename(partial, store / name, ec);
                if (ec) error = ec.value();
            }
            if (error == 0) {
                syncFolder(store);
                prune(store, options.keep, name, spared);
                return {true, name, ""};
            }
            why = hostMessage(error);
        }
    } catch (const std::exception& error) {
        why = error.what();
    }
    std::error_code ignored;
    if (!partial.empty()) fs::remove_all(partial, ignored);
    keepNotice(store, stamp, reason, why);
    return {false, "", why};
}

fs::path dataFolderOf(const StoreContext& store) {
    return store.files.directory().resolveFolder(store.dataPath);
}

}  // namespace

bool isRestoreStaging(std::string_view name) {
    const std::string_view suffix = ".restoring";
    if (name.size() <= suffix.size() + 1 || name.front() != '.' || !name.ends_with(suffix))
        return false;
    return isBackedUpFileName(std::string(name.substr(1, name.size() - 1 - suffix.size())));
}

// Checks the form only, not the calendar: month 99 would pass. Since only digits, "-" and "T" get
// through, a name can hold no separator or "..", and restoreBackup relies on this before joining
// it to a path.
bool isBackupName(std::string_view name) {
    if (name.size() < stampLength) return false;
    for (std::size_t i = 0; i < stampLength; ++i) {
        const char c = name[i];
        const bool wanted = i == 4 || i == 7 ? c == '-'
                            : i == 10        ? c == 'T'
                                             : std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (!wanted) return false;
    }
    if (name.size() == stampLength) return true;
    const std::string_view number = name.substr(stampLength + 1);
    // "-2" and "-999" are accepted after the stamp; "-02", "-1000" and a lone "-" are not.
    return name[stampLength] == '-' && number.size() <= 3 && allDigits(number) && number[0] != '0';
}

std::vector<fs::path> dataFilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        // The entry itself, not what a symbolic link points at: the program never reads or
        // writes a data file through a link, so a backup holds none either.
        if (it->symlink_status(ignored).type() == fs::file_type::regular &&
            isBackedUpFileName(it->path().filename().string()))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

BackupOutcome backUpFolder(const fs::path& folder, std::string_view reason, std::time_t now,
                           const BackupOptions& options) {
    // Backups turned off leave no notice, as this returns before copyFolder.
    if (options.keep <= 0) return {false, "", "backups are turned off"};
    const Copied copied = copyFolder(folder, reason, now, options, "");
    return {copied.made, copied.name, copied.why};
}

std::vector<BackupCopy> listBackups(const fs::path& folder) {
    const fs::path store = folder / backupFolderName;
    std::vector<BackupCopy> copies;
    for (const std::string& name : backupNames(store)) {
        BackupCopy copy;
        copy.name = name;
        const std::vector<std::string> note = linesOf(readText(store / name / noteFileName));
        if (!note.empty()) copy.reason = note.front();
        for (const fs::path& f : dataFilesIn(store / name)) {
            std::error_code ec;
            // A file whose size cannot be read still counts as a file but adds nothing to bytes.
            const std::uintmax_t size = fs::file_size(f, ec);
            ++copy.files;
            if (!ec) copy.bytes += size;
        }
        copies.push_back(copy);
    }
    return copies;
}

std::vector<SkippedBackup> listSkippedBackups(const fs::path& folder) {
    std::vector<SkippedBackup> skipped;
    for (const std::string& line : linesOf(readText(folder / backupFolderName / skippedFileName))) {
        const std::size_t first = line.find('\t');
        // When there is no first tab, the search starts at npos and finds nothing, so a line with
        // fewer than two tabs is skipped. Further tabs stay part of why.
        const std::size_t second = line.find('\t', first == std::string::npos ? first : first + 1);
        if (second == std::string::npos) continue;
        skipped.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                           line.substr(second + 1)});
    }
    return skipped;
}

bool backedUpOn(const fs::path& folder, std::time_t now) {
    const std::string day = stampOf(now).substr(0, 10);
    // A copy made for whatever reason covers the day, but only a skipped daily one does. A copy
    // skipped before a change leaves the daily attempt still due, while a failed daily one is not
    // tried again at each menu entry.
    for (const std::string& name : backupNames(folder / backupFolderName))
        if (name.starts_with(day)) return true;
    for (const SkippedBackup& s : listSkippedBackups(folder))
        if (s.when.starts_with(day) && s.reason == dailyReason) return true;
    return false;
}

RestoreOutcome restoreBackup(const StoreContext& store, std::string_view name, std::time_t now,
                             const BackupOptions& givenOptions) {
    const fs::path folder = dataFolderOf(store);
    const std::string wanted(name);
    const fs::path source = folder / backupFolderName / wanted;
    const std::string refused = "backup " + wanted + " is none the program makes: ";
    std::error_code ec;
    if (!isBackupName(wanted) || !fs::exists(fs::symlink_status(source, ec)) ||
        !fs::is_regular_file(fs::symlink_status(source / noteFileName, ec)))
        return {false, "", "there is no backup named " + wanted};
    // Each copy is a folder of regular files the program wrote; a link would give back files
    // from anywhere.
    if (fs::is_symlink(fs::symlink_status(source, ec)))
        return {false, "", refused + "it is a link to a folder elsewhere"};
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (it->is_symlink(ignored))
            return {false, "",
                    refused + "it holds a link (" + it->path().filename().string() + ")"};
    }
    std::vector<fs::path> files = dataFilesIn(source);
    if (files.empty()) return {false, "", "backup " + wanted + " holds no data files"};
    const auto catalogueFile = [](const fs::path& f) {
        return upper(f.filename().string()) == "SUBJECT.DAT";
    };
    if (std::none_of(files.begin(), files.end(), catalogueFile))
        return {false, "", refused + "it holds no catalogue (SUBJECT.DAT)"};
    for (const fs::path& f : files) {
        if (!isRestorableName(f.filename().string()))
            return {false, "", refused + "it holds " + f.filename().string()};
        std::error_code ignored;
        if (fs::is_directory(fs::symlink_status(folder / f.filename(), ignored)))
            return {false, "", f.filename().string() + ": a folder of that name is in the way"};
    }
    // The catalogue goes in last, once every bank it counts is in place.
    std::stable_partition(files.begin(), files.end(),
                          [&](const fs::path& f) { return !catalogueFile(f); });

    BackupOptions options = givenOptions;
    options.beforeOperation = [&store] { store.files.checkOperation(); };
    // Everything is copied beside its place first: a failure here changes nothing.
    std::vector<fs::path> staged;
    int error = 0;
    try {
        for (const fs::path& f : files) {
            staged.push_back(folder / restoreStagingName(f.filename().string()));
            store.files.checkOperation();
            error = copyFile(f, staged.back(), &store.files);
            if (error != 0) break;
        }
        store.files.checkOperation();
        if (error == 0 && !syncFolder(folder)) error = errno;
        if (error == 0) store.files.recordFolderSync(folder);
    } catch (const DeviceError&) {
        error = EIO;
    }
    const auto dropStaged = [&] {
        std::error_code ignored;
        for (const fs::path& s : staged)
            if (fs::remove(s, ignored)) store.files.recordUnlink(s);
    };
    if (error != 0) {
        dropStaged();
        return {false, "", hostMessage(error)};
    }

    RestoreOutcome outcome;
    if (options.keep > 0) {
        const Copied saved = copyFolder(folder, "before restoring " + wanted, now, options, wanted);
        if (!saved.made) {
            dropStaged();
            return {false, "", "no copy of the files there now could be made: " + saved.why};
        }
        outcome.savedAs = saved.name;
    }
    // The program's files the backup does not hold, and other spellings of those it does, go
    // before any comes back: a review history's write-ahead log left from now beside the
    // history given back, by a crash between the two, would be played into it.
    std::set<std::string> restored;
    for (const fs::path& f : files) restored.insert(f.filename().string());
    Change change;
    for (const fs::path& f : dataFilesIn(folder)) {
        const std::string file = f.filename().string();
        // The journal is replaced by this one; a name it cannot hold is set aside at the
        // next start.
        if (!restored.contains(file) && isRestorableName(file))
            change.steps.push_back(removeStep(file));
    }
    for (const fs::path& f : files) change.steps.push_back(putStep(f.filename().string()));
    try {
        runChange(store, std::move(change));
    } catch (const DeviceError& failed) {
        store.closeAllFiles();
        // Failed before its journal was in place, the restore has changed nothing.
        if (!restoreUnderWay(store)) {
            dropStaged();
            outcome.why = "the restore could not begin (error " + std::to_string(failed.code) + ")";
            return outcome;
        }
        outcome.underWay = true;
        outcome.why = "the restore stopped (error " + std::to_string(failed.code) +
                      "); it is carried through at the program's next start";
        return outcome;
    }
    if (syncFolder(folder)) store.files.recordFolderSync(folder);
    outcome.done = true;
    return outcome;
}

void removeBackupLeftovers(const fs::path& folder) noexcept {
    try {
        const fs::path store = folder / backupFolderName;
        std::error_code ec;
        if (!fs::is_directory(store, ec)) return;
        removeLeftovers(store);
        fs::remove(store / (std::string(skippedFileName) + partialSuffix), ec);
    } catch (const std::exception&) {
    }
}

void backUpDataDirectory(const StoreContext& store, std::string_view reason) {
    if (store.backupsKept <= 0 || store.dataPath.empty()) return;
    BackupOptions options;
    options.keep = store.backupsKept;
    try {
        (void)backUpFolder(dataFolderOf(store), reason, std::time(nullptr), options);
    } catch (const std::exception&) {
        // A data directory that cannot be found has nothing to copy; the change reports it.
    }
}

void backUpOncePerDay(const StoreContext& store) {
    if (store.backupsKept <= 0 || store.dataPath.empty()) return;
    BackupOptions options;
    options.keep = store.backupsKept;
    const std::time_t now = std::time(nullptr);
    try {
        const fs::path folder = dataFolderOf(store);
        // Every menu entry comes here: once the day's copy is known to be there (or its
        // notice), the BACKUP folder is not read again that day.
        const std::string checked = folder.string() + '\n' + stampOf(now).substr(0, 10);
        if (store.notes.dailyBackupChecked == checked || !fs::is_directory(folder)) return;
        if (backedUpOn(folder, now) || backUpFolder(folder, dailyReason, now, options).made)
            store.notes.dailyBackupChecked = checked;
    } catch (const std::exception&) {
    }
}

}  // namespace sk
