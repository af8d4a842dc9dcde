#pragma once
// Drive letters and DOS-style file names ("C:\TESTS\SUBJECT.DAT") mapped to host paths.
// A letter set by the user maps to the folder given; any other letter maps to a folder of
// that letter under the data home, made on first use. Each component is matched without
// regard to case against what exists; a new file keeps the spelling the program gives it.

#include <filesystem>
#include <map>
#include <string_view>

namespace sk {

class DataDirectory {
public:
    // configured: drive letter (either case) -> host folder. dataHome: where the folders of
    // the other letters live.
    DataDirectory(std::map<char, std::filesystem::path> configured, std::filesystem::path dataHome);

    // The host path of a file name. "X:\DIR\NAME" is resolved under drive X's folder; a name
    // without a drive is resolved under the current working folder. '\' and '/' both
    // separate; "." is ignored and ".." stops at the root (the drive's folder, or the current
    // folder for a name without a drive). Bytes above 127 become their UTF-8 glyphs in the
    // host name. Throws DeviceError 64 for a malformed name (no file name, a control
    // character, a ':' other than after a single drive letter) and 71 for a configured drive
    // whose folder does not exist.
    std::filesystem::path resolve(std::string_view dosName) const;

    // As resolve, for a folder: "C:", "C:\" and "C:\TESTS\" are accepted (the trailing
    // separator and an empty remainder name the folder itself).
    std::filesystem::path resolveFolder(std::string_view dosPath) const;

    // False for a configured letter whose folder is missing and for anything not a letter.
    bool driveReady(char letter) const;

    // The host folder of a drive; throws 71 when it is not ready, 64 when not a letter.
    // An unconfigured letter's folder is created here.
    std::filesystem::path driveRoot(char letter) const;

    // $XDG_DATA_HOME/scholarkeep/drives, else ~/.local/share/scholarkeep/drives.
    static std::filesystem::path defaultDataHome();

    const std::map<char, std::filesystem::path>& configured() const { return configured_; }
    const std::filesystem::path& dataHome() const { return dataHome_; }

private:
    std::filesystem::path resolveName(std::string_view dosName, bool folder) const;

    std::map<char, std::filesystem::path> configured_;  // keys in upper case
    std::filesystem::path dataHome_;
};

}  // namespace sk
