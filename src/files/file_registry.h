#pragma once
// Which files are open. Every file object registers itself for its whole life, so that
// closing all files is one call and a file that fails half-way leaks nothing. Tests can tell
// the registry to fail a chosen file operation with a chosen code.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/data_directory.h"
#include "files/errors.h"

namespace sk {

class RegisteredFile;

// One operation that changes what a power cut may leave on the disk, as the file classes make
// it: the power-cut tests record a change's operations and rebuild the states the disk may be
// in after a cut at any point of them. A file is named by its inode, which renames keep.
struct FileEvent {
    enum class Kind { create, write, truncate, rename, unlink, syncFile, syncFolder };
    Kind kind = Kind::write;
    std::filesystem::path path;  // create, rename (the old name), unlink, syncFolder
    std::filesystem::path to;    // rename
    ino_t file = 0;              // create, write, truncate, syncFile
    off_t offset = 0;            // write
    std::string bytes;           // write
    off_t size = 0;              // truncate: the file's new length
};

class FileRegistry {
public:
    static constexpr int maxOpenFiles = 4;

    explicit FileRegistry(DataDirectory directory);
    ~FileRegistry();
    FileRegistry(const FileRegistry&) = delete;
    FileRegistry& operator=(const FileRegistry&) = delete;

    const DataDirectory& directory() const { return directory_; }

    // Closes every open file without reporting: a replace-mode file not yet committed is
    // discarded and the old file stays. This is the recovery path, so no fault is injected
    // here and nothing is thrown.
    void closeAll() noexcept;
    int openCount() const { return static_cast<int>(open_.size()); }

    // The nth file operation from now (1 = the next) throws DeviceError(code) instead of
    // acting. Operations: opening, each read or write call, sync, close, delete, rename
    // (RecordFile::moveRecords counts each chunk it reads and each it writes).
    void failOperation(int nth, int code);
    // The nth file operation from now (1 = the next) kills the program with SIGKILL before it
    // acts, as a crash or a power cut there would: the crash tests run a change in a child
    // process and look at what a fresh start finds.
    void killAtOperation(int nth) { killAt_ = nth; }
    // As killAtOperation, but the program dies part way through the nth operation: a write
    // writes the first half of its bytes, any other operation is done; then SIGKILL. So the
    // crash tests also see writes cut short, as a kill in the middle of a long write leaves
    // them.
    void tearAtOperation(int nth) { tearAt_ = nth; }
    // Called by the file classes just before a write of `size` bytes (after checkOperation):
    // when a torn write is due, write(size / 2) writes that many of its first bytes and the
    // program dies.
    template <typename Write>
    void tearWrite(std::size_t size, Write&& write) {
        if (!tearDue_) return;
        write(size / 2);
        dieNow();
    }
    // Every open for writing from now on fails with 70, as on a write-protected disk (the
    // flow tests' stand-in for a read-only medium); opens for reading go on as ever.
    void refuseWrites(bool refuse) { refuseWrites_ = refuse; }
    // Called by the file classes before an open that may write or create.
    void checkOpenForWriting() const {
        if (refuseWrites_) throw DeviceError(errc::permissionDenied);
    }
    // A fault told by failOperation is still waiting for its operation.
    bool faultPending() const { return !faults_.empty(); }
    void clearFaults() {
        faults_.clear();
        killAt_ = 0;
        tearAt_ = 0;
        tearDue_ = false;
    }

    // Called by the file classes before every file operation.
    void checkOperation();
    // The data syncs of record files done so far. A power cut, unlike a kill, loses what was
    // written but not synced, so a crash test cannot see a missing sync; tests count them.
    long dataSyncs() const { return dataSyncs_; }
    void countDataSync() { ++dataSyncs_; }

    // Every file operation done from now on is told to `recorder` (nothing: recording stops).
    // The file classes tell the registry of each operation once it has succeeded.
    void recordTo(std::function<void(const FileEvent&)> recorder) {
        recorder_ = std::move(recorder);
    }
    bool recording() const { return static_cast<bool>(recorder_); }
    void recordCreate(const std::filesystem::path& path, int fd) noexcept;
    // Bytes written to fd at offset; a negative offset is where the file's offset stood
    // before the write of `bytes`.
    void recordWrite(int fd, off_t offset, std::string_view bytes) noexcept;
    void recordTruncate(int fd, off_t size) noexcept;
    void recordRename(const std::filesystem::path& from, const std::filesystem::path& to) noexcept;
    void recordUnlink(const std::filesystem::path& path) noexcept;
    void recordSync(int fd) noexcept;
    void recordFolderSync(const std::filesystem::path& folder) noexcept;

private:
    friend class RegisteredFile;
    void enrol(RegisteredFile* file);
    void leave(RegisteredFile* file) noexcept;

    struct Fault {
        int remaining;
        int code;
    };

    [[noreturn]] static void dieNow();

    DataDirectory directory_;
    std::vector<RegisteredFile*> open_;
    std::vector<Fault> faults_;
    int killAt_ = 0;
    int tearAt_ = 0;
    bool tearDue_ = false;  // the operation to tear has come
    bool refuseWrites_ = false;
    long dataSyncs_ = 0;
    std::function<void(const FileEvent&)> recorder_;
    void record(const FileEvent& event) noexcept;
};

// The base of every open file: a slot in the registry from construction (67 when four are
// open) until close or destruction.
class RegisteredFile {
public:
    explicit RegisteredFile(FileRegistry& registry);
    virtual ~RegisteredFile();
    RegisteredFile(const RegisteredFile&) = delete;
    RegisteredFile& operator=(const RegisteredFile&) = delete;

protected:
    FileRegistry& registry() const { return registry_; }
    bool registered() const { return registered_; }
    // Gives the slot back (after a close, or when closing failed).
    void unregister() noexcept;

private:
    friend class FileRegistry;
    // Closes without reporting; called by closeAll, which then gives the slot back.
    virtual void abandon() noexcept = 0;

    FileRegistry& registry_;
    bool registered_ = false;
};

// Host calls shared by the file classes; errno goes through errorCodeFor only.
namespace hostfile {

// open(2) with O_CLOEXEC; ENOENT becomes 76 when the folder is missing, else 53. It never
// blocks, and anything but a regular file (a folder, a named pipe, a device, a symbolic
// link) is refused with 75.
int open(const std::filesystem::path& path, int flags, FileOp op);
// Maps a failure of a call on path that left ENOENT-style errno, telling 53 from 76.
[[noreturn]] void fail(int hostErrno, const std::filesystem::path& path, FileOp op);
bool folderExists(const std::filesystem::path& folder);
void writeAll(int fd, std::string_view bytes);
void pwriteAll(int fd, std::string_view bytes, off_t offset);
// Reads up to size bytes at offset; returns how many there were before the end of the file.
std::size_t preadAll(int fd, char* buffer, std::size_t size, off_t offset);
// Makes a rename in the folder durable; a file system without folder sync is no error.
void syncFolder(const std::filesystem::path& folder);
// A file that lost its name, kept until it is let go. The kernel frees a file's pages and
// blocks when the last reference to it goes, tens of milliseconds for a bank of tens of
// megabytes: a large one is let go on a thread of its own, since nothing the program does
// next waits for that. Keeping it until a change's last sync is done keeps that freeing from
// holding up the syncs.
class LostFile {
public:
    LostFile() = default;
    explicit LostFile(int held) : held_(held) {}
    LostFile(LostFile&& other) noexcept : held_(std::exchange(other.held_, -1)) {}
    LostFile& operator=(LostFile&& other) noexcept;
    ~LostFile() { letGo(); }
    void letGo() noexcept;

private:
    int held_ = -1;
};
// Renames from over to; removes a file. The file that loses its name is handed back.
LostFile renameOver(const std::filesystem::path& from, const std::filesystem::path& to);
LostFile removeFile(const std::filesystem::path& path);

}  // namespace hostfile

}  // namespace sk
