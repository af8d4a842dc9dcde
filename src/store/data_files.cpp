#include "store/data_files.h"

#include <sys/stat.h>

#include <system_error>

#include "console/cp437.h"
#include "console/printer.h"
#include "store/backup.h"
#include "store/catalogue.h"
#include "store/change_journal.h"
#include "store/score_counter.h"

namespace sk {

namespace fs = std::filesystem;

namespace {

// Links followed one after another at most this often, as the system gives up on a loop.
constexpr int linksFollowed = 40;

// The path the system would open: absolute, "." and ".." gone, every link followed, also a
// last one that names a file not there yet (opening it would make that file).
fs::path resolvedPath(const fs::path& path, std::error_code& ec) {
    fs::path target = fs::weakly_canonical(fs::absolute(path, ec), ec);
    for (int n = 0; !ec && n < linksFollowed; ++n) {
        std::error_code notThere;
        if (!fs::is_symlink(fs::symlink_status(target, notThere))) break;
        const fs::path link = fs::read_symlink(target, ec);
        if (ec) break;
        target = fs::weakly_canonical(target.parent_path() / link, ec);
    }
    return target;
}

bool holdsCatalogue(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (sameIgnoringCase(entry.path().filename().string(), catalogueFileName)) return true;
    }
    return false;
}

bool isDataFolder(const fs::path& folder, const fs::path& dataFolder) {
    std::error_code ec;
    if (!dataFolder.empty() && fs::equivalent(folder, dataFolder, ec)) return true;
    return holdsCatalogue(folder);
}

bool sameFile(const struct stat& a, const fs::path& b) {
    struct stat other {};
    return ::stat(b.c_str(), &other) == 0 && a.st_dev == other.st_dev && a.st_ino == other.st_ino;
}

// Whether the existing file is one of the data folder's own under another name (a hard
// link), among its files or in its BACKUP.
bool linksToDataFile(const fs::path& target, const fs::path& dataFolder) {
    struct stat file {};
    if (dataFolder.empty() || ::stat(target.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dataFolder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!isDataFileName(name)) continue;
        if (sameIgnoringCase(name, backupFolderName)) {
            for (const auto& copy : fs::recursive_directory_iterator(entry.path(), ec)) {
                if (sameFile(file, copy.path())) return true;
            }
        } else if (sameFile(file, entry.path())) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool isDataFileName(std::string_view name) {
    const std::string n = upperText(name);
    if (n.size() == 8 && n.starts_with("TEST.") &&
        n.find_first_not_of("0123456789", 5) == std::string::npos)
        return true;
    for (const char* own :
         {catalogueFileName, scoreCounterFileName, journalFileName, setAsideJournalName,
          newBankName, oldBankName, "SCORES.DAT", "SCORES.NEW", "TEMPA", backupFolderName}) {
        if (n == own) return true;
    }
    // The review history, the files its database keeps beside it (-wal, -shm, -journal) and a
    // damaged one set aside.
    if (n.starts_with("REVIEWS.DB")) return true;
    // Every file of a change: its journal, one set aside (CHANGE.BAD, CHANGE.BAD-2 ...), a
    // moved bank's CHANGE.NEW and CHANGE.OLD, a deletion's plan and its staged CHANGE.Bnn.
    if (n.starts_with("CHANGE.")) return true;
    // A data file staged by a restore: ".NAME.restoring".
    constexpr std::string_view restoring = ".RESTORING";
    if (n.size() > restoring.size() + 1 && n.front() == '.' && n.ends_with(restoring) &&
        isDataFileName(std::string_view(n).substr(1, n.size() - 1 - restoring.size())))
        return true;
    std::string lower(name);
    for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return isDeletionFileName(n) || isReplaceTemporary(lower);
}

bool isDataFile(const fs::path& path, const fs::path& dataFolder) {
    std::error_code ec;
    const fs::path target = resolvedPath(path, ec);
    if (ec || target.empty()) return false;
    if (isDataFileName(target.filename().string()) &&
        isDataFolder(target.parent_path(), dataFolder))
        return true;
    // Anything inside a data folder's BACKUP, however deep.
    for (fs::path folder = target.parent_path(); folder.has_relative_path();
         folder = folder.parent_path()) {
        if (sameIgnoringCase(folder.filename().string(), backupFolderName) &&
            isDataFolder(folder.parent_path(), dataFolder))
            return true;
    }
    return linksToDataFile(target, dataFolder);
}

bool isPrinterFile(std::string_view destination) {
    return !destination.empty() && destination[0] != '|' &&
           !destination.starts_with(pdfDestinationPrefix);
}

std::string printerFileRefusal(std::string_view destination, const fs::path& dataFolder) {
    if (!isPrinterFile(destination) || !isDataFile(fs::path(destination), dataFolder)) return {};
    return "the printer file " + std::string(destination) +
           " is one of a data folder's own files; print jobs never go there. Choose another "
           "with --printer or SCHOLARKEEP_PRINTER.";
}

}  // namespace sk
