/*
 * Reads and writes text files made of lines and comma-separated items, and renames or removes
 * files by name. When reading, fill brings chunks into buffer_, peek looks ahead in them, and the
 * item readers cut one item from the rest of the current line and advance past it; base_ + pos_ is
 * the place in the file throughout. When writing, lines go straight to the file, except in replace
 * mode, where they go to a temporary that takes the target's name in close. A replacing file that
 * is dropped without close therefore leaves its target untouched.
 */
#include "files/text_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "console/number_text.h"
#include "console/program_exit.h"

namespace sk {

namespace {

constexpr std::size_t readChunk = 64 * 1024;
constexpr int zoneWidth = 14;

// Takes an int, as isLineEnd does, so that the result of peek can be passed directly; its -1 for
// the end counts as neither.
bool isBlank(int c) {
    return c == ' ' || c == '\t';
}
bool isLineEnd(int c) {
    return c == '\r' || c == '\n';
}

// Drops one leading blank, if there is one, so that the number follows the comma directly.
std::string recordNumber(float value) {
    std::string text = numberText(value);
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

// A name beside target that no one else uses: ".NAME.new-PID-N".
int createTemporary(const std::filesystem::path& target, std::filesystem::path& temp) {
    static unsigned counter = 0;
    for (int attempt = 0;; ++attempt) {
        // The temporary lies in the target's own folder because rename cannot cross file systems.
        // The counter goes up on each try, so a name already taken is not tried again.
        temp =
            target.parent_path() / ("." + target.filename().string() + ".new-" +
                                    std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // O_EXCL makes the open fail with EEXIST instead of taking over a file that is already
        // there. Only that error is retried, and the 101st taken name gives up.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST || attempt >= 100) hostfile::fail(errno, temp, FileOp::openWrite);
    }
}

// Takes the blanks and the comma that may follow an item.
void takeComma(std::string_view line, LineItem& item) {
    // Starts where the item's own characters end. For "A" , 5 the length goes from 3 over the
    // blank and the comma to 5. Without a comma the blanks are still taken, so the next item
    // starts at once.
    std::size_t pos = item.length;
    while (pos < line.size() && isBlank(static_cast<unsigned char>(line[pos]))) ++pos;
    if (pos < line.size() && line[pos] == ',') {
        item.comma = true;
        item.length = pos + 1;
    } else {
        item.length = pos;
    }
}

std::size_t firstNonBlank(std::string_view line) {
    std::size_t pos = 0;
    while (pos < line.size() && isBlank(static_cast<unsigned char>(line[pos]))) ++pos;
    return pos;
}

}  // namespace

LineItem scanTextItem(std::string_view line) {
    LineItem item;
    std::size_t pos = firstNonBlank(line);
    if (pos < line.size() && line[pos] == '"') {
        item.quoted = true;
        // Commas inside the quotes belong to the text. If no closing quote follows, the item takes
        // the rest of the line and closed stays false.
        const std::size_t close = line.find('"', pos + 1);
        item.closed = close != std::string_view::npos;
        const std::size_t end = item.closed ? close : line.size();
        item.text = line.substr(pos + 1, end - pos - 1);
        item.length = item.closed ? close + 1 : line.size();
        takeComma(line, item);
        return item;
    }
    const std::size_t comma = line.find(',', pos);
    const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
    // Unquoted text keeps its inner blanks and loses those at both ends: ABC with two blanks on
    // each side and then a comma gives ABC and a length of 8.
    std::string_view text = line.substr(pos, end - pos);
    while (!text.empty() && isBlank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    item.text = text;
    item.comma = comma != std::string_view::npos;
    item.length = item.comma ? comma + 1 : line.size();
    return item;
}

// A number ends at a blank as well as at a comma, unlike unquoted text: 12 7,3 gives 12 with
// length 3 and no comma. A line that starts with a comma gives an empty item of length 1.
LineItem scanNumberItem(std::string_view line) {
    LineItem item;
    const std::size_t pos = firstNonBlank(line);
    std::size_t end = pos;
    while (end < line.size() && !isBlank(static_cast<unsigned char>(line[end])) && line[end] != ',')
        ++end;
    item.text = line.substr(pos, end - pos);
    item.length = end;
    takeComma(line, item);
    return item;
}

TextFile::TextFile(FileRegistry& registry, std::string_view dosName, TextMode mode)
    : RegisteredFile(registry), mode_(mode) {
    path_ = registry.directory().resolve(dosName);
    registry.checkOperation();
    switch (mode) {
        case TextMode::read:
            fd_ = hostfile::open(path_, O_RDONLY, FileOp::openRead);
            break;
        case TextMode::write: {
            registry.checkOpenForWriting();
            struct stat st {};
            // Must come before the open, since O_CREAT and O_TRUNC leave no sign of whether the
            // file was there. An existing file is recorded as cut to 0, a new one as created.
            const bool existed = registry.recording() && ::lstat(path_.c_str(), &st) == 0;
            fd_ = hostfile::open(path_, O_WRONLY | O_CREAT | O_TRUNC, FileOp::openWrite);
            if (existed) {
                registry.recordTruncate(fd_, 0);
            } else {
                registry.recordCreate(path_, fd_);
            }
            break;
        }
        case TextMode::replace: {
            struct stat st {};
            const bool exists = ::lstat(path_.c_str(), &st) == 0;
            // A pipe or device in the file's place is only replaced by the new file: the
            // rename never opens it. A symbolic link is refused, as opening it is.
            if (exists && S_ISDIR(st.st_mode)) throwHostError(EISDIR, FileOp::openWrite);
            if (exists && S_ISLNK(st.st_mode)) throw DeviceError(errc::pathFileAccessError);
            registry.checkOpenForWriting();
            fd_ = createTemporary(path_, temp_);
            // From here on abandon removes the temporary, until close has renamed it.
            tempPending_ = true;
            registry.recordCreate(temp_, fd_);
            // The new file keeps the permissions of the one it replaces.
            if (exists) (void)::fchmod(fd_, st.st_mode & 07777);
            break;
        }
    }
}

// Works on the open descriptor, so in replace mode the temporary gets the permissions and carries
// them through the rename. If the named file cannot be looked up, the present ones stay and no
// error is raised.
void TextFile::takePermissionsOf(std::string_view dosName) {
    requireWritable();
    struct stat st {};
    if (::stat(registry().directory().resolve(dosName).c_str(), &st) == 0)
        (void)::fchmod(fd_, st.st_mode & 07777);
}

TextFile::~TextFile() {
    abandon();
}

void TextFile::abandon() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    unwritten_.clear();
    // tempPending_ is false once the rename is done, so the finished file is not removed. The
    // removal is recorded only if it worked.
    if (tempPending_ && ::unlink(temp_.c_str()) == 0) registry().recordUnlink(temp_);
    tempPending_ = false;
}

// In replace mode the order matters: the gathered lines are written and synced, then the rename
// puts them under the target's name, then the folder is synced so that the new name lasts. With
// journalled the data sync comes after the rename instead, and with folderLater the folder sync is
// left out. A file opened in write mode has no lines waiting and is simply closed.
void TextFile::close(Durability durability) {
    if (fd_ < 0) return;
    const ExitDeferral whole;  // a replaced file is put in place whole or not at all
    try {
        registry().checkOperation();
        if (mode_ == TextMode::replace) {
            hostfile::writeAll(fd_, unwritten_);
            registry().recordWrite(fd_, -1, unwritten_);
            unwritten_.clear();
            if (durability != Durability::journalled) {
                if (::fsync(fd_) != 0) throwHostError(errno, FileOp::write);
                registry().recordSync(fd_);
            }
        }
        if (tempPending_) {
            if (::rename(temp_.c_str(), path_.c_str()) != 0) throwHostError(errno, FileOp::write);
            // Cleared straight after the rename, so that a failure in the syncs below does not
            // make abandon unlink a name that is gone.
            tempPending_ = false;
            registry().recordRename(temp_, path_);
            if (durability == Durability::journalled) {
                if (::fdatasync(fd_) != 0) throwHostError(errno, FileOp::write);
                registry().recordSync(fd_);
            }
            if (durability != Durability::folderLater) {
                hostfile::syncFolder(path_.parent_path());
                registry().recordFolderSync(path_.parent_path());
            }
        }
        // fd_ is already -1 when the result is tested, so abandon does not close the number again.
        if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
            throwHostError(errno, FileOp::write);
        }
    } catch (const DeviceError&) {
        // After a failure before the rename the target is as it was; after a later one the new
        // file stays in place although the error is raised.
        abandon();
        unregister();
        throw;
    }
    unregister();
}

void TextFile::requireReadable() const {
    // The descriptor is tested before the mode, so a closed file gives badFileNumber however it
    // was opened.
    if (fd_ < 0) throw DeviceError(errc::badFileNumber);
    if (mode_ != TextMode::read) throw DeviceError(errc::badFileMode);
}

void TextFile::requireWritable() const {
    if (fd_ < 0) throw DeviceError(errc::badFileNumber);
    if (mode_ == TextMode::read) throw DeviceError(errc::badFileMode);
}

// Written straight through, one line per call, so a failure is raised by the write that
// caused it and nothing is left in memory for closeAll to lose. A replacing file is only a
// temporary until it is closed, and closeAll drops it: its lines are gathered a few
// kilobytes at a time (the whole of a catalogue or a journal) and written in one call.
void TextFile::writeLine(std::string line) {
    constexpr std::size_t gathered = 4096;
    requireWritable();
    registry().checkOperation();
    // Added before the size is passed on, so the line end counts as part of the write: ABC is 5
    // bytes.
    line += "\r\n";
    registry().tearWrite(line.size(), [&](std::size_t part) {
        // The lines still waiting come first, as they stand before this one in the file. Outside
        // replace mode unwritten_ is empty.
        hostfile::writeAll(fd_, unwritten_ + line.substr(0, part));
    });
    const ExitDeferral whole;
    if (mode_ != TextMode::replace) {
        hostfile::writeAll(fd_, line);
        registry().recordWrite(fd_, -1, line);
        return;
    }
    unwritten_ += line;
    // Tested after the line is added, so a line is not split between two writes. Whatever stays
    // below the threshold is written by close.
    if (unwritten_.size() >= gathered) {
        hostfile::writeAll(fd_, unwritten_);
        registry().recordWrite(fd_, -1, unwritten_);
        unwritten_.clear();
    }
}

// Text goes between quotes so that commas in it survive scanTextItem; numbers go bare. An empty
// list still writes a line end.
void TextFile::writeRecord(const std::vector<RecordItem>& items) {
    std::string line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) line += ',';
        if (const auto* text = std::get_if<std::string>(&items[i])) {
            line += '"';
            line += *text;
            line += '"';
        } else {
            line += recordNumber(std::get<float>(items[i]));
        }
    }
    writeLine(std::move(line));
}

void TextFile::printRecord(const std::vector<PrintItem>& items) {
    std::string line;
    for (const PrintItem& item : items) {
        if (const auto* text = std::get_if<std::string>(&item.value)) {
            line += *text;
        } else {
            line += numberField(std::get<float>(item.value));
        }
        if (item.zoneComma) {
            // Moves to the next multiple of 14 beyond the present length: from 5 it adds 9 blanks
            // to reach 14, and from exactly 14 it adds a whole zone to reach 28.
            const std::size_t next = (line.size() / zoneWidth + 1) * zoneWidth;
            line.append(next - line.size(), ' ');
        }
    }
    writeLine(std::move(line));
}

// The limit counts from the start of the file, not from the present place, and acts on later
// fills; bytes already in buffer_ can still be read. If fstat fails, cutShort_ is false.
void TextFile::limitTo(std::uint64_t bytes) {
    requireReadable();
    limit_ = bytes;
    struct stat st {};
    cutShort_ = ::fstat(fd_, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > bytes;
}

bool TextFile::fill() {
    if (eof_) return false;
    // Drops the part already read and moves base_ by the same amount, so base_ + pos_ stays the
    // same. This shifts buffer_, so a view from restOfLine must not be used after another fill.
    if (pos_ > 0) {
        buffer_.erase(0, pos_);
        base_ += pos_;
        pos_ = 0;
    }
    const std::size_t old = buffer_.size();
    const std::uint64_t readSoFar = base_ + old;
    // Stops at the limit: with 65536 bytes read and a limit of 70000, 4464 are asked for. Once the
    // limit is reached this is 0 and counts as the end of the file.
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(readChunk, limit_ > readSoFar ? limit_ - readSoFar : 0));
    if (wanted == 0) {
        eof_ = true;
        return false;
    }
    buffer_.resize(old + wanted);
    ssize_t n;
    do {
        n = ::read(fd_, buffer_.data() + old, wanted);
    } while (n < 0 && errno == EINTR);
    // Kept before the resize, which might change errno. The resize comes before the throw so that
    // buffer_ keeps no bytes that were not read.
    const int err = errno;
    buffer_.resize(old + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n < 0) throwHostError(err, FileOp::read);
    if (n == 0) eof_ = true;
    return n > 0;
}

// Loops because one read may bring fewer bytes than ahead needs, and adds pos_ afresh each time
// because fill sets it to 0. The cast keeps byte 255 apart from the -1 that means the end.
int TextFile::peek(std::size_t ahead) {
    while (pos_ + ahead >= buffer_.size()) {
        if (!fill()) return -1;
    }
    return static_cast<unsigned char>(buffer_[pos_ + ahead]);
}

// Line ends are passed like blanks, so the next item may stand on a later line and empty lines
// between items do not count.
bool TextFile::skipSpace() {
    for (int c = peek(); c >= 0; c = peek()) {
        if (!isBlank(c) && !isLineEnd(c)) return true;
        advance();
    }
    return false;
}

// The line end found last time still ends the line while the reading has not passed it, so
// items read one by one from a long line look at each character once.
std::string_view TextFile::restOfLine() {
    const std::uint64_t here = base_ + pos_;
    // The line end is kept as an offset in the file, which stays right when fill shifts buffer_.
    // With the end at 50 and the reading at 20, the 30 characters between are returned without a
    // search.
    if (here > lineEndAt_ || lineEndAt_ == unknownOffset) {
        std::size_t length = 0;
        while (peek(length) >= 0 && !isLineEnd(peek(length))) ++length;
        lineEndAt_ = here + length;
    }
    // Taken after the search, since peek may have moved buffer_ and pos_.
    return std::string_view(buffer_).substr(pos_, static_cast<std::size_t>(lineEndAt_ - here));
}

// The look-ahead over blanks and line ends is remembered: up to the first other character
// found, the answer stays false, so a file of many empty lines is looked over once.
bool TextFile::atEnd() {
    requireReadable();
    const std::uint64_t here = base_ + pos_;
    if (nonBlankAt_ != unknownOffset && here <= nonBlankAt_) return false;
    if (blankFrom_ != unknownOffset && here >= blankFrom_) return true;
    // Only looks ahead and leaves pos_ alone, so a readLine after this still returns the blank
    // lines.
    for (std::size_t ahead = 0;; ++ahead) {
        const int c = peek(ahead);
        if (c < 0) {
            blankFrom_ = here;
            return true;
        }
        if (!isBlank(c) && !isLineEnd(c)) {
            nonBlankAt_ = here + ahead;
            return false;
        }
    }
}

// The item is passed before readNumber or readExactNumber parses it, so one that does not parse is
// not met again by the next read.
std::string TextFile::nextNumberItem() {
    requireReadable();
    registry().checkOperation();
    if (!skipSpace()) throw DeviceError(errc::inputPastEnd);
    LineItem item = scanNumberItem(restOfLine());
    advance(item.length);
    return std::move(item.text);
}

float TextFile::readNumber() {
    return parseNumber(nextNumberItem());
}

std::optional<float> TextFile::readExactNumber() {
    return parseWholeNumber(nextNumberItem());
}

std::string TextFile::readText() {
    requireReadable();
    registry().checkOperation();
    if (!skipSpace()) throw DeviceError(errc::inputPastEnd);
    // Sees the current line only, so quoted text without its closing quote stops at the line end
    // and the next line is left for the next read.
    LineItem item = scanTextItem(restOfLine());
    advance(item.length);
    return std::move(item.text);
}

// Unlike the item readers it skips nothing first: leading blanks are kept and an empty line comes
// back empty. After items have been read it returns what is left of their line, which may be
// nothing.
std::string TextFile::readLine() {
    requireReadable();
    registry().checkOperation();
    if (peek() < 0) throw DeviceError(errc::inputPastEnd);
    const std::string_view rest = restOfLine();
    // Copied at once, because the peeks below may refill buffer_ and spoil the view.
    std::string line(rest);
    advance(rest.size());
    // CR LF, a lone CR and a lone LF each end one line.
    if (peek() == '\r') advance();
    if (peek() == '\n') advance();
    return line;
}

hostfile::LostFile TextFile::removeFile(FileRegistry& registry, std::string_view dosName) {
    const std::filesystem::path path = registry.directory().resolve(dosName);
    registry.checkOperation();
    hostfile::LostFile removed = hostfile::removeFile(path);
    registry.recordUnlink(path);
    return removed;
}

namespace {

// Renames without replacing, in the folder `at` (or AT_FDCWD for whole paths): 53 when `from`
// is missing, 58 when `to` exists. The paths name the files for the error's report.
void renameWithoutReplacing(int at, const char* from, const char* to,
                            const std::filesystem::path& fromPath,
                            const std::filesystem::path& toPath) {
    // The kernel tests for the target and renames in a single step.
    if (::renameat2(at, from, at, to, RENAME_NOREPLACE) == 0) return;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // A file system without RENAME_NOREPLACE: look first, then rename.
        struct stat st {};
        // The link itself is looked at, so a symbolic link that leads nowhere still counts as an
        // existing file.
        if (::fstatat(at, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
            throw DeviceError(errc::fileAlreadyExists);
        if (::renameat(at, from, at, to) == 0) return;
        err = errno;
    }
    if (err == ENOENT) {
        // ENOENT may mean that the source is missing or that the target's folder is, so the source
        // is looked up to report the right path.
        struct stat st {};
        if (::fstatat(at, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
            hostfile::fail(ENOENT, fromPath, FileOp::rename);
        hostfile::fail(ENOENT, toPath, FileOp::rename);
    }
    throwHostError(err, FileOp::rename);
}

}  // namespace

void TextFile::renameFile(FileRegistry& registry, std::string_view oldName,
                          std::string_view newName) {
    const std::filesystem::path from = registry.directory().resolve(oldName);
    const std::filesystem::path to = registry.directory().resolve(newName);
    registry.checkOperation();
    renameWithoutReplacing(AT_FDCWD, from.c_str(), to.c_str(), from, to);
    registry.recordRename(from, to);
}

FolderRenames::FolderRenames(FileRegistry& registry, std::filesystem::path folder)
    : registry_(registry), folder_(std::move(folder)) {
    // The folder is opened once and each rename works relative to this descriptor, without looking
    // up the folder's path again. A failed open throws, so the destructor only meets a valid
    // descriptor.
    fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) hostfile::fail(errno, folder_, FileOp::rename);
}

FolderRenames::~FolderRenames() {
    ::close(fd_);
}

// The names are used as they stand, without resolve, and must be plain names within the folder.
// The joined paths serve the error report and the registry's record.
void FolderRenames::rename(const std::string& oldName, const std::string& newName) {
    registry_.checkOperation();
    renameWithoutReplacing(fd_, oldName.c_str(), newName.c_str(), folder_ / oldName,
                           folder_ / newName);
    registry_.recordRename(folder_ / oldName, folder_ / newName);
}

// Makes no check of its own for an existing newName, as renameFile does, and hands back what
// renameOver returns.
hostfile::LostFile TextFile::replaceFile(FileRegistry& registry, std::string_view oldName,
                                         std::string_view newName) {
    const std::filesystem::path from = registry.directory().resolve(oldName);
    const std::filesystem::path to = registry.directory().resolve(newName);
    registry.checkOperation();
    hostfile::LostFile replaced = hostfile::renameOver(from, to);
    registry.recordRename(from, to);
    return replaced;
}

bool TextFile::fileExists(FileRegistry& registry, std::string_view dosName) {
    const std::filesystem::path path = registry.directory().resolve(dosName);
    struct stat st {};
    // A symbolic link counts as a file even if it leads nowhere, and a folder does not. Any
    // failure of the lookup, not just a missing file, gives false.
    return ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace sk
