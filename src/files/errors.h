#pragma once
// Failures of the console, file and printer services: a numeric error code, as the error
// recovery screens and the local handlers test them by number.

#include <stdexcept>
#include <string>

namespace sk {

namespace errc {
inline constexpr int illegalArgument = 5;
inline constexpr int deviceTimeout = 24;
inline constexpr int deviceFault = 25;
inline constexpr int outOfPaper = 27;
inline constexpr int badFileNumber = 52;
inline constexpr int fileNotFound = 53;
inline constexpr int badFileMode = 54;
inline constexpr int fileAlreadyOpen = 55;
inline constexpr int deviceIoError = 57;
inline constexpr int fileAlreadyExists = 58;
inline constexpr int diskFull = 61;
inline constexpr int inputPastEnd = 62;
inline constexpr int badFileName = 64;
inline constexpr int tooManyFiles = 67;
inline constexpr int deviceUnavailable = 68;
inline constexpr int permissionDenied = 70;
inline constexpr int diskNotReady = 71;
inline constexpr int diskMediaError = 72;
inline constexpr int pathFileAccessError = 75;
inline constexpr int pathNotFound = 76;
// The program's own: a change journal that could not be carried through was set aside, and
// a change would take a bank past the largest count a bank may hold; a restore that was cut
// short has been carried through (told, not a failure).
inline constexpr int journalSetAside = 80;
inline constexpr int tooManyQuestions = 81;
inline constexpr int restoreFinished = 82;
}  // namespace errc

struct DeviceError : std::runtime_error {
    explicit DeviceError(int code_)
        : std::runtime_error("device error " + std::to_string(code_)), code(code_) {}
    int code;
};

// What a failing host call was doing, so that one errno can mean different codes.
enum class FileOp { openRead, openWrite, read, write, remove, rename, folder };

// The one place where host errno values become the program's error codes.
int errorCodeFor(int hostErrno, FileOp op);

[[noreturn]] void throwHostError(int hostErrno, FileOp op);

}  // namespace sk
