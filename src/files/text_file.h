#pragma once
// Sequential text files with CR LF line ends: the small data files (catalogue, score
// counter, colour file, answer key). Texts are CP437 bytes as they stand in the file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "files/file_registry.h"

namespace sk {

enum class TextMode {
    read,
    write,    // created or emptied
    replace,  // written to a temporary sibling that close() renames over the old file
};

using RecordItem = std::variant<std::string, float>;

struct PrintItem {
    RecordItem value;
    bool zoneComma = false;  // move on to the next 14-column print zone after the item
};

// One item of a line by the rules of readItems: leading blanks are skipped; a text in double
// quotes runs to its closing quote (or the line's end), any other text to a comma with its
// trailing blanks dropped; a number's characters run to a blank or a comma. A comma after
// the item (blanks before it allowed) is taken with it. The line holds no line end.
struct LineItem {
    std::string text;
    std::size_t length = 0;  // characters taken from the line
    bool quoted = false;
    bool closed = false;  // a quoted text met its closing quote
    bool comma = false;   // a comma ended the item
};
LineItem scanTextItem(std::string_view line);
LineItem scanNumberItem(std::string_view line);

class TextFile : public RegisteredFile {
public:
    // Opening raises 53 (missing file), 76 (missing folder), 71 (drive not ready),
    // 70 (write-protected), 64 (bad name), 67 (four files already open).
    TextFile(FileRegistry& registry, std::string_view dosName, TextMode mode);
    ~TextFile() override;

    // One line: the items joined by commas, texts in double quotes, numbers without the
    // leading blank (a quote inside a text is written as it stands).
    void writeRecord(const std::vector<RecordItem>& items);
    // One line as print shows it: texts as they stand, numbers as " 53 "; a zone comma pads
    // to the next zone start (columns 1, 15, 29 ...), always at least one column on. The line
    // ends after the last item.
    void printRecord(const std::vector<PrintItem>& items);

    // The next item, across line ends: leading blanks and line ends are skipped; a number runs
    // to a blank, comma or line end; a quoted text to its closing quote (or the line end when
    // the quote is never closed); any other text to a comma or line end, trailing blanks
    // dropped. A comma after the item on the same line is consumed. Nothing left: 62.
    std::string readText();
    float readNumber();
    // The next number item as readNumber takes it, but nullopt when its text is not one
    // number as a whole ("junk", "7x"), where readNumber would make it 0 or 7.
    std::optional<float> readExactNumber();
    // The rest of the current line without its line end (CR LF, LF or CR); 62 at the end.
    std::string readLine();
    // True when only blanks and line ends remain, so "until atEnd, read a text and a
    // number" stops cleanly on a file that ends with a line end or blank lines.
    bool atEnd();

    // Reading stops after the first `bytes` bytes: the file reads as if it ended there, so a
    // huge (or sparse) file is never read whole. cutShort() then says whether it held more.
    void limitTo(std::uint64_t bytes);
    bool cutShort() const { return cutShort_; }

    // Replace mode: the new file takes the permissions of `dosName` (instead of those of the
    // file it replaces), for a file written under one name to be renamed over another.
    void takePermissionsOf(std::string_view dosName);

    // How close puts a replacing file on the disk.
    enum class Durability {
        // Its content is synced, it is renamed over the old file, and the folder is synced so
        // that the new name is on the disk too.
        whole,
        // As whole, but the folder is left for the caller to sync: the new content is on the
        // disk under its new name as soon as any later change of the same folder's entries
        // is, since the file systems the program runs on put a folder's entry changes on the
        // disk in the order they were made. A change that renames files after writing its
        // journal counts on that.
        folderLater,
        // Renamed first, then its content and the folder are synced: one wait on the disk
        // less. Only for a file that a journal on the disk writes again should its content be
        // lost before the syncs end; a sync that fails leaves the new file in place for it.
        journalled,
    };
    // Flushes and closes; in replace mode puts the new file in place as `durability` says.
    // When it fails, the file is closed all the same and (replace) the old file stays.
    // Closing a closed file does nothing.
    void close(Durability durability = Durability::whole);
    bool isOpen() const { return fd_ >= 0; }
    TextMode mode() const { return mode_; }
    const std::filesystem::path& hostPath() const { return path_; }

    // 53 when the file does not exist. The file removed is handed back (see LostFile).
    static hostfile::LostFile removeFile(FileRegistry& registry, std::string_view dosName);
    // 53 when the old file does not exist, 58 when the new name exists.
    static void renameFile(FileRegistry& registry, std::string_view oldName,
                           std::string_view newName);
    // Renames oldName over newName, replacing what is there; 53 when oldName does not exist.
    // The file replaced is handed back (see LostFile).
    static hostfile::LostFile replaceFile(FileRegistry& registry, std::string_view oldName,
                                          std::string_view newName);
    // A file (not a folder) of that name exists; a malformed name or a drive that is not ready
    // raises its code.
    static bool fileExists(FileRegistry& registry, std::string_view dosName);

private:
    void abandon() noexcept override;
    void requireReadable() const;
    void requireWritable() const;
    void writeLine(std::string line);
    std::string nextNumberItem();

    // Read-ahead over the file: the byte `ahead` places on, or -1 past the end.
    int peek(std::size_t ahead = 0);
    void advance(std::size_t count = 1) { pos_ += count; }
    bool fill();
    // Skips blanks and line ends; true when a character remains.
    bool skipSpace();
    // What is left of the current line, without its line end.
    std::string_view restOfLine();

    TextMode mode_;
    std::filesystem::path path_;  // the file the program named
    std::filesystem::path temp_;  // replace mode: where the new content is written
    bool tempPending_ = false;
    std::string unwritten_;  // replace mode: lines gathered, not yet written
    int fd_ = -1;
    static constexpr std::uint64_t unknownOffset = ~std::uint64_t{0};

    std::string buffer_;
    std::size_t pos_ = 0;
    std::uint64_t base_ = 0;  // the file offset of buffer_[0]
    bool eof_ = false;
    std::uint64_t limit_ = ~std::uint64_t{0};
    bool cutShort_ = false;
    // What the look-aheads found, as file offsets, so that no character is looked at twice.
    std::uint64_t nonBlankAt_ = unknownOffset;  // the next character not a blank or line end
    std::uint64_t blankFrom_ = unknownOffset;   // from here only blanks and line ends remain
    std::uint64_t lineEndAt_ = unknownOffset;   // where the current line ends
};

// A host folder held open for renames by name, no name looked up: for a plan checked against
// the folder's listing just before, each old name there as the program spells it and each new
// one free in every spelling. Each rename is a file operation as TextFile::renameFile's is,
// with its codes (53 for a missing old name, 58 for a taken new one).
class FolderRenames {
public:
    FolderRenames(FileRegistry& registry, std::filesystem::path folder);
    ~FolderRenames();
    FolderRenames(const FolderRenames&) = delete;
    FolderRenames& operator=(const FolderRenames&) = delete;
    void rename(const std::string& oldName, const std::string& newName);

private:
    FileRegistry& registry_;
    std::filesystem::path folder_;
    int fd_ = -1;
};

}  // namespace sk
