#pragma once
// An advisory lock on a data directory's host folder. The running program holds it
// exclusively for the folder it works in (claimDataDirectory in shell/start_up.h), and so
// does a subcommand that writes there, so that neither changes files behind the other's back
// (the program rewrites the catalogue from its memory and would drop what an import added),
// and only the holder finishes a change a journal says is under way. The lock
// lives on an open descriptor of the folder itself, so it adds no file to the directory and
// the kernel lets it go however the process ends. Beside it the holder keeps a read lock on
// one byte of the same open folder whose place says what it is (the program, an import ...),
// so that one refused can tell the user what holds the folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/data_directory.h"

namespace sk {

class DirectoryLock {
public:
    // What holds a folder's lock.
    enum class Holder { program = 1, import, restore, backup, command };

    DirectoryLock() = default;
    ~DirectoryLock() { release(); }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // Takes the lock on folder without waiting, shared or exclusive, as `who`; true when it
    // is held. A lock held on another folder is let go first. A folder that cannot be opened
    // is not locked (false).
    bool tryHold(const std::filesystem::path& folder, bool exclusive, Holder who = Holder::program);

    // What holds the lock on folder, as its holder told it; none when nothing does or the
    // holder has not told yet.
    static std::optional<Holder> holderOf(const std::filesystem::path& folder);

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
    Holder who_ = Holder::program;
    bool exclusive_ = false;
    std::filesystem::path folder_;
};

// What a subcommand refused by the lock on a folder says after the folder's name: "is in
// use by a running Scholarkeep PLUS; quit it there first" while the program holds it, else
// what is at work there and to try again when it is done.
std::string inUseText(const std::filesystem::path& folder);

}  // namespace sk
