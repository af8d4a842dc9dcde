#pragma once
// An advisory lock on a data directory's host folder. The running program holds it
// exclusively for the folder it works in (claimDataDirectory in shell/start_up.h), and so
// does a subcommand that writes there, so that neither changes files behind the other's back
// (the program rewrites the catalogue from its memory and would drop what an import added),
// and only the holder finishes a change a journal says is under way. The lock
// lives on an open descriptor of the folder itself, so it adds no file to the directory and
// the kernel lets it go however the process ends.

#include <filesystem>
#include <string_view>

#include "console/data_directory.h"

namespace sk {

class DirectoryLock {
public:
    DirectoryLock() = default;
    ~DirectoryLock() { release(); }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // Takes the lock on folder without waiting, shared or exclusive; true when it is held.
    // A lock held on another folder is let go first. A folder that cannot be opened is not
    // locked (false).
    bool tryHold(const std::filesystem::path& folder, bool exclusive);

    // A shared lock on the host folder of dataPath, moved there when dataPath names another
    // folder; none for an empty dataPath or a drive that is not ready. Never throws. (The
    // running program holds its folder exclusively instead: claimDataDirectory.)
    void follow(const DataDirectory& directory, std::string_view dataPath) noexcept;

    void release() noexcept;
    bool held() const { return fd_ >= 0; }
    bool exclusive() const { return held() && exclusive_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    int fd_ = -1;
    bool exclusive_ = false;
    std::filesystem::path folder_;
};

}  // namespace sk
