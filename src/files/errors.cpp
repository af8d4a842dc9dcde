/*
 * Maps host errno values to the program's numeric codes and throws them as DeviceError. The
 * operation matters for a missing name and for a name already taken; other values map the same way
 * whatever was being done.
 */
#include "files/errors.h"

#include <cerrno>

namespace sk {

int errorCodeFor(int hostErrno, FileOp op) {
    switch (hostErrno) {
        case ENOENT:
            // ENOENT gives 76 for a folder operation and 53 for the rest.
            return op == FileOp::folder ? errc::pathNotFound : errc::fileNotFound;
        case ENOTDIR:
            return errc::pathNotFound;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return errc::diskFull;
        case EROFS:
        case EACCES:
        case EPERM:
            return errc::permissionDenied;
        case EIO:
            return errc::deviceIoError;
        case EMFILE:
        case ENFILE:
            return errc::tooManyFiles;
        case EEXIST:
        case ENOTEMPTY:
            return op == FileOp::rename ? errc::fileAlreadyExists : errc::pathFileAccessError;
        case ENAMETOOLONG:
        case EINVAL:
            return errc::badFileName;
        case EISDIR:
            return errc::pathFileAccessError;
        case ENODEV:
        case ENXIO:
            return errc::diskNotReady;
        case EXDEV:
            return errc::pathFileAccessError;
        default:
            // An errno not listed above still gets a code, 75, so throwHostError has something to
            // throw for any value.
            return errc::pathFileAccessError;
    }
}

void throwHostError(int hostErrno, FileOp op) {
    throw DeviceError(errorCodeFor(hostErrno, op));
}

}  // namespace sk
