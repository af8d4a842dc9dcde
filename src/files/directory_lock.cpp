/*
 * Guards a folder with a flock on its own descriptor and, beside it, a mark that tells other
 * processes who holds it. tryHold takes the flock first and sets the mark after, so for a moment a
 * held folder has no mark. holderOf looks for the mark through a descriptor of its own, and
 * inUseText turns the answer into words for the user. Closing the descriptor ends both locks.
 */
#include "files/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "files/errors.h"

namespace sk {

namespace {

// The byte of the folder whose read lock tells that `who` holds it.
struct flock holderMark(DirectoryLock::Holder who, short type) {
    // The zeroed start matters: open-file-description locks require l_pid to be 0.
    struct flock mark {};
    mark.l_type = type;
    mark.l_whence = SEEK_SET;
    // The enumerator's value is the byte's offset, program being 1 and import 2, so processes that
    // are to understand each other must agree on these numbers.
    mark.l_start = static_cast<off_t>(who);
    mark.l_len = 1;
    return mark;
}

// Tells what holds the lock on fd: an open-file-description lock, which goes with the
// descriptor like the flock beside it. Where it cannot be set, the holder is only not told.
void markHolder(int fd, DirectoryLock::Holder who) {
    struct flock mark = holderMark(who, F_RDLCK);
    (void)::fcntl(fd, F_OFD_SETLK, &mark);
}

}  // namespace

bool DirectoryLock::tryHold(const std::filesystem::path& folder, bool exclusive, Holder who) {
    std::error_code ignored;
    // The resolved path lets two spellings of one folder compare equal below. On an error it is
    // empty, and the open then fails.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ignored);
    if (held() && canonical == folder_ && exclusive == exclusive_ && who == who_) return true;
    // A change of mode or holder on the same folder also gives up the old lock first, so after a
    // refusal nothing is held.
    release();
    // Close-on-exec: a command shell started from the program must not keep the lock alive
    // after the program has gone.
    const int fd = ::open(canonical.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int rc;
    do {
        rc = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    // Marked only once the flock is won, so that a refused process does not name itself as the
    // holder.
    markHolder(fd, who);
    fd_ = fd;
    exclusive_ = exclusive;
    who_ = who;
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

std::optional<DirectoryLock::Holder> DirectoryLock::holderOf(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<Holder> found;
    for (const Holder who :
         {Holder::program, Holder::import, Holder::restore, Holder::backup, Holder::command}) {
        // Probes with a write lock because a read lock would not conflict with the holder's read
        // lock. The call sets nothing; it changes l_type to F_UNLCK when the byte is free. With
        // several holders, the first in the list above is reported.
        struct flock probe = holderMark(who, F_WRLCK);
        if (::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
            found = who;
            break;
        }
    }
    ::close(fd);
    return found;
}

std::string inUseText(const std::filesystem::path& folder) {
    const std::optional<DirectoryLock::Holder> holder = DirectoryLock::holderOf(folder);
    // Reached when the folder cannot be opened too, so the words name no particular holder.
    if (!holder) {
        return "is in use by a running Scholarkeep PLUS or a scholarkeep command; try again "
               "when it is done";
    }
    switch (*holder) {
        case DirectoryLock::Holder::program:
            break;
        case DirectoryLock::Holder::import:
            return "is in use by a scholarkeep import, which is adding questions there; try again "
                   "when it is done";
        case DirectoryLock::Holder::restore:
            return "is in use by a scholarkeep restore, which is putting a backup back there; try "
                   "again when it is done";
        case DirectoryLock::Holder::backup:
            return "is in use by a scholarkeep backup, which is copying it; try again when it is "
                   "done";
        case DirectoryLock::Holder::command:
            return "is in use by another scholarkeep command, which is finishing a change there; "
                   "try again when it is done";
    }
    return "is in use by a running Scholarkeep PLUS; quit it there first";
}

void DirectoryLock::release() noexcept {
    if (fd_ >= 0) ::close(fd_);
    // exclusive_ and who_ keep their old values; they count only while fd_ is not negative.
    // Resetting fd_ makes a second release harmless.
    fd_ = -1;
    folder_.clear();
}

}  // namespace sk
