/*
 * Turns a DOS-style name into a host path in three steps: the characters and the drive prefix are
 * checked, the rest is split into components with ".." already settled, and the components are
 * then looked up one after another below the starting folder. resolve and resolveFolder share this
 * path and differ in whether a last component is demanded. A malformed name leaves as a
 * DeviceError. Resolving is const but may still create an unconfigured drive's folder on the host.
 */
#include "files/data_directory.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "files/errors.h"

namespace sk {

namespace {

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The host spelling of one component: ASCII stays, the upper half becomes UTF-8.
std::string hostSpelling(std::string_view component) {
    std::string out;
    for (char c : component) {
        // Where char is signed, an upper-half byte is negative; without the cast it would pass the
        // test below and go out as a raw byte.
        const auto code = static_cast<std::uint8_t>(c);
        if (code < 128) {
            out += c;
        } else {
            appendUtf8(out, cp437ToUnicode(code));
        }
    }
    return out;
}

// The name of an existing entry of folder that matches name without regard to case; an
// exact match wins. Without one, the program's spelling. The folder is only listed when the
// exact name is not there, and then read once without building a path for each entry.
std::string matchEntry(const std::filesystem::path& folder, const std::string& name) {
    struct stat st {};
    if (::lstat((folder / name).c_str(), &st) == 0) return name;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return name;
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName = entry->d_name;
        // Several entries may differ in case alone. Taking the smallest by byte value makes the
        // choice independent of the order readdir gives: for "data", with "Data" and "DATA"
        // present, "DATA" is taken.
        if (sameIgnoringCase(entryName, name) && (found.empty() || entryName < found))
            found = entryName;
    }
    ::closedir(dir);
    return found.empty() ? name : found;
}

std::string_view trimTrailingBlanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

DataDirectory::DataDirectory(std::map<char, std::filesystem::path> configured,
                             std::filesystem::path dataHome)
    : dataHome_(std::move(dataHome)) {
    // Later keys overwrite earlier ones once raised to upper case. The map hands out 'C' before
    // 'c', so when both are given the folder of 'c' stays.
    for (auto& entry : configured) configured_[upperLetter(entry.first)] = std::move(entry.second);
}

std::filesystem::path DataDirectory::defaultDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative value is passed over, so the result does not depend on the folder the program was
    // started in.
    if (xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "scholarkeep" / "drives";
    }
    std::filesystem::path home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] != '\0') {
        home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        home = pw->pw_dir;
    } else {
        home = "/tmp";
    }
    return home / ".local" / "share" / "scholarkeep" / "drives";
}

bool DataDirectory::driveReady(char letter) const {
    if (!isLetter(letter)) return false;
    const auto it = configured_.find(upperLetter(letter));
    // An unconfigured letter counts as ready even before its folder exists, because driveRoot
    // makes the folder when it is first asked for.
    if (it == configured_.end()) return true;
    std::error_code ec;
    return std::filesystem::is_directory(it->second, ec);
}

std::filesystem::path DataDirectory::driveRoot(char letter) const {
    if (!isLetter(letter)) throw DeviceError(errc::badFileName);
    const char drive = upperLetter(letter);
    const auto it = configured_.find(drive);
    std::error_code ec;
    if (it != configured_.end()) {
        if (!std::filesystem::is_directory(it->second, ec)) throw DeviceError(errc::diskNotReady);
        return it->second;
    }
    std::filesystem::path folder = dataHome_ / std::string(1, drive);
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) throwHostError(ec.value(), FileOp::folder);
    }
    return folder;
}

std::filesystem::path DataDirectory::resolve(std::string_view dosName) const {
    return resolveName(dosName, false);
}

std::filesystem::path DataDirectory::resolveFolder(std::string_view dosPath) const {
    return resolveName(dosPath, true);
}

std::filesystem::path DataDirectory::resolveName(std::string_view name, bool folder) const {
    for (char c : name) {
        if (static_cast<std::uint8_t>(c) < 32) throw DeviceError(errc::badFileName);
    }
    const std::size_t colon = name.find(':');
    std::string_view rest = name;
    bool hasDrive = false;
    if (colon != std::string_view::npos) {
        // The colon must be the second character and the sole one: "AB:X" has it at index 2 and
        // "C:D:X" has two, so both are refused. "C:X" passes and means the same as "C:\X", as no
        // current folder is kept for a drive.
        if (colon != 1 || !isLetter(name[0]) || name.find(':', 2) != std::string_view::npos) {
            throw DeviceError(errc::badFileName);
        }
        hasDrive = true;
        rest = name.substr(2);
    }
    if (!folder) {
        const std::size_t sep = rest.find_last_of("\\/");
        // Blanks are cut before the test, so a name ending in a separator and spaces has no file
        // name either.
        const std::string_view last =
            trimTrailingBlanks(sep == std::string_view::npos ? rest : rest.substr(sep + 1));
        if (last.empty()) throw DeviceError(errc::badFileName);
    }

    // Collect the components first so that ".." can be clamped at the root.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs with start equal to the size too, which yields one empty part that is skipped. For
    // "\A\..\..\B.DAT", A is pushed and popped, the second ".." finds nothing to pop, and B.DAT
    // alone remains.
    while (start <= rest.size()) {
        std::size_t end = rest.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = rest.size();
        const std::string_view part = trimTrailingBlanks(rest.substr(start, end - start));
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }

    std::filesystem::path path;
    if (hasDrive) {
        path = driveRoot(name[0]);
    } else {
        std::error_code ec;
        path = std::filesystem::current_path(ec);
        if (ec) throwHostError(ec.value(), FileOp::folder);
    }
    // Each lookup needs the host spelling of the folders above it, so the path must grow from the
    // left, one matched component at a time.
    for (const std::string_view part : parts) path /= matchEntry(path, hostSpelling(part));
    return path;
}

}  // namespace sk
