/*
 * Keeps the list of open files, counts file operations so that tests can make a chosen one fail or
 * kill the process, and wraps the host calls in loops and error mapping. File objects enter the
 * list in their constructor and leave it on close or destruction; closeAll empties it from the
 * registry's side. File classes call checkOperation before an operation and a record function
 * after it has succeeded. The hostfile functions touch neither the list nor the counters, so that
 * duty stays with their callers.
 */
#include "files/file_registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace sk {

FileRegistry::FileRegistry(DataDirectory directory) : directory_(std::move(directory)) {}

FileRegistry::~FileRegistry() {
    // Files that outlive the registry are marked as unregistered here, so their destructors no
    // longer reach for it.
    closeAll();
}

void FileRegistry::closeAll() noexcept {
    // Abandoning a file takes it out of open_, so work on a copy.
    const std::vector<RegisteredFile*> files = open_;
    for (RegisteredFile* file : files) {
        file->abandon();
        // Does nothing if abandon has already given the slot back.
        file->unregister();
    }
}

void FileRegistry::failOperation(int nth, int code) {
    if (nth >= 1) faults_.push_back({nth, code});
}

// SIGKILL cannot be caught, so no destructor or buffer flush runs, as in a real crash. The exit
// below satisfies noreturn should raise come back; 137 is 128 + 9, the shell's number for a death
// by that signal.
void FileRegistry::dieNow() {
    ::raise(SIGKILL);
    ::_exit(137);
}

// Counts one operation against each pending order. With tearAtOperation(2), the first call takes
// tearAt_ from 2 to 1 and the second to 0, which sets tearDue_. If that second operation is a
// write, tearWrite ends the process; otherwise it completes and the next call here does.
void FileRegistry::checkOperation() {
    if (killAt_ > 0 && --killAt_ == 0) dieNow();
    // The operation to tear was no write and is done.
    if (tearDue_) dieNow();
    if (tearAt_ > 0 && --tearAt_ == 0) tearDue_ = true;
    int code = 0;
    // Each fault counts down even when another one fires. If two fall on the same operation, the
    // one told first gives the code and both are removed.
    for (Fault& fault : faults_) {
        if (--fault.remaining == 0 && code == 0) code = fault.code;
    }
    // Spent faults must go before the throw, or faultPending would go on reporting them.
    std::erase_if(faults_, [](const Fault& f) { return f.remaining <= 0; });
    if (code != 0) throw DeviceError(code);
}

void FileRegistry::record(const FileEvent& event) noexcept {
    try {
        recorder_(event);
    } catch (...) {
        // A recording that cannot be kept only spoils the test that asked for it.
        std::terminate();
    }
}

namespace {

// Gives 0 when the descriptor cannot be examined; the event is recorded all the same.
ino_t inodeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

}  // namespace

void FileRegistry::recordCreate(const std::filesystem::path& path, int fd) noexcept {
    if (!recorder_) return;
    FileEvent event;
    event.kind = FileEvent::Kind::create;
    event.path = path;
    event.file = inodeOf(fd);
    record(event);
}

void FileRegistry::recordWrite(int fd, off_t offset, std::string_view bytes) noexcept {
    if (!recorder_) return;
    FileEvent event;
    event.kind = FileEvent::Kind::write;
    event.file = inodeOf(fd);
    // Must run after the write, when the file's offset stands behind the new bytes: at 100 after
    // writing 12, the write began at 88.
    event.offset =
        offset >= 0 ? offset : ::lseek(fd, 0, SEEK_CUR) - static_cast<off_t>(bytes.size());
    event.bytes = bytes;
    record(event);
}

void FileRegistry::recordTruncate(int fd, off_t size) noexcept {
    if (!recorder_) return;
    FileEvent event;
    event.kind = FileEvent::Kind::truncate;
    event.file = inodeOf(fd);
    event.size = size;
    record(event);
}

void FileRegistry::recordRename(const std::filesystem::path& from,
                                const std::filesystem::path& to) noexcept {
    if (!recorder_) return;
    FileEvent event;
    event.kind = FileEvent::Kind::rename;
    event.path = from;
    event.to = to;
    record(event);
}

void FileRegistry::recordUnlink(const std::filesystem::path& path) noexcept {
    if (!recorder_) return;
    FileEvent event;
    event.kind = FileEvent::Kind::unlink;
    event.path = path;
    record(event);
}

void FileRegistry::recordSync(int fd) noexcept {
    if (!recorder_) return;
    FileEvent event;
    event.kind = FileEvent::Kind::syncFile;
    event.file = inodeOf(fd);
    record(event);
}

void FileRegistry::recordFolderSync(const std::filesystem::path& folder) noexcept {
    if (!recorder_) return;
    FileEvent event;
    event.kind = FileEvent::Kind::syncFolder;
    event.path = folder;
    record(event);
}

void FileRegistry::enrol(RegisteredFile* file) {
    // Checked before the pointer is stored, so a refused file leaves no trace in the list.
    if (openCount() >= maxOpenFiles) throw DeviceError(errc::tooManyFiles);
    open_.push_back(file);
}

void FileRegistry::leave(RegisteredFile* file) noexcept {
    std::erase(open_, file);
}

RegisteredFile::RegisteredFile(FileRegistry& registry) : registry_(registry) {
    // If this throws, the object was never built and its destructor does not run, so there is no
    // slot to give back.
    registry_.enrol(this);
    registered_ = true;
}

RegisteredFile::~RegisteredFile() {
    unregister();
}

void RegisteredFile::unregister() noexcept {
    if (registered_) {
        registry_.leave(this);
        registered_ = false;
    }
}

namespace hostfile {

bool folderExists(const std::filesystem::path& folder) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void fail(int hostErrno, const std::filesystem::path& path, FileOp op) {
    // A missing file and a missing folder both give ENOENT; looking at the parent tells them
    // apart.
    if (hostErrno == ENOENT && !folderExists(path.parent_path())) {
        throwHostError(hostErrno, FileOp::folder);
    }
    throwHostError(hostErrno, op);
}

int open(const std::filesystem::path& path, int flags, FileOp op) {
    // Without blocking: a named pipe in a data file's place would wait for a writer (or a
    // reader) for ever. Anything but a regular file is refused, a symbolic link too: written
    // through, it would put the program's records into whatever file it points at.
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Saved at once, because the lstat and stat calls below may overwrite errno.
        const int err = errno;
        struct stat st {};
        // ELOOP also comes from a chain of too many links among the folders of the path, so lstat
        // confirms that the last component itself is a link.
        if (err == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            throw DeviceError(errc::pathFileAccessError);
        // A pipe without a reader refuses a writer with ENXIO; that is no missing drive.
        if (err == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw DeviceError(errc::pathFileAccessError);
        fail(err, path, op);
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    // Kept for the failed fstat, since close may change errno before it is reported.
    const int err = errno;
    if (!known || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (!known) throwHostError(err, op);
        throw DeviceError(errc::pathFileAccessError);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throwHostError(errno, FileOp::write);
        }
        // A write may take fewer bytes than asked; the loop goes on with the rest. An error part
        // way leaves the earlier bytes in the file.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void pwriteAll(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwHostError(errno, FileOp::write);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        // Moves along with the bytes taken: of 10 bytes for offset 100, a call that writes 4
        // leaves 6 for offset 104.
        offset += n;
    }
}

std::size_t preadAll(int fd, char* buffer, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throwHostError(errno, FileOp::read);
        }
        // The end of the file is no error; the caller must compare the returned count with the
        // size it asked for.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throwHostError(errno, FileOp::write);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // These two mean that the folder cannot be synced here, not that a sync went wrong.
    if (rc != 0 && err != EINVAL && err != EROFS) throwHostError(err, FileOp::write);
}

namespace {

// A path descriptor keeps a file alive past the loss of its name without opening it (so a
// device or a pipe in its place is never opened); closing it is what frees the file then.
int holdFile(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

LostFile& LostFile::operator=(LostFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is let go before the other is taken over; the test for
        // self-assignment keeps an object from losing its own.
        letGo();
        held_ = std::exchange(other.held_, -1);
    }
    return *this;
}

void LostFile::letGo() noexcept {
    constexpr off_t large = 1024 * 1024;
    // Emptied first, so a second call, or the destructor after a call, does not close the
    // descriptor again.
    const int held = std::exchange(held_, -1);
    if (held < 0) return;
    struct stat st {};
    // Below 1 MiB, or when it is no regular file, the descriptor is closed on the calling thread.
    if (::fstat(held, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= large) {
        try {
            // The thread gets its own copy of the number, as the LostFile may be gone before it
            // runs. If no thread can be started, the close after this block does the work.
            std::thread([held] { ::close(held); }).detach();
            return;
        } catch (const std::system_error&) {
        }
    }
    ::close(held);
}

LostFile renameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Taken before the rename, as afterwards the name leads to the new file. When nothing stood at
    // `to`, the descriptor is -1 and the LostFile is empty.
    LostFile replaced(holdFile(to));
    if (::rename(from.c_str(), to.c_str()) != 0) fail(errno, from, FileOp::rename);
    return replaced;
}

LostFile removeFile(const std::filesystem::path& path) {
    // The descriptor must be opened while the name still exists. If unlink fails, fail throws and
    // the destructor closes it.
    LostFile removed(holdFile(path));
    if (::unlink(path.c_str()) != 0) fail(errno, path, FileOp::remove);
    return removed;
}

}  // namespace hostfile

}  // namespace sk
