/*
 * Keeps at most one flock lock, tied to an open descriptor of the folder. Asking for another
 * folder or mode drops the old lock before trying for the new one, so a failed attempt leaves
 * nothing held. A data path that cannot be resolved also ends with no lock.
 */
#include "console/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "console/errors.h"

namespace sk {

bool DirectoryLock::tryHold(const std::filesystem::path& folder, bool exclusive) {
    std::error_code ignored;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ignored);
    // Canonical paths are compared, so another spelling of the same folder keeps the lock without
    // a gap.
    if (held() && canonical == folder_ && exclusive == exclusive_) return true;
    release();
    // Close-on-exec: a command shell started from the program must not keep the lock alive
    // after the program has gone.
    const int fd = ::open(canonical.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int rc;
    do {
        // LOCK_NB makes a conflicting lock fail at once; only an interrupting signal is retried.
        rc = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    exclusive_ = exclusive;
    folder_ = canonical;
    return true;
}

void DirectoryLock::follow(const DataDirectory& directory, std::string_view dataPath) noexcept {
    if (dataPath.empty()) {
        release();
        return;
    }
    try {
        (void)tryHold(directory.resolveFolder(dataPath), false);
    } catch (const DeviceError&) {
        release();
    } catch (const std::filesystem::filesystem_error&) {
        release();
    }
}

void DirectoryLock::release() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    folder_.clear();
}

}  // namespace sk
