#pragma once
// Random-access files of fixed-length records numbered from 1: the test databases and the
// score log. A record that is not (or not wholly) in the file reads as blanks, and writing
// past the end fills any gap with blanks, so no reader ever sees bytes nobody wrote.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "files/file_registry.h"

namespace sk {

enum class RecordAccess {
    readWrite,  // made empty when it is missing
    readOnly,   // for what only reads, so that a write-protected disk can still be read; a
                // missing file is made empty as for readWrite (where the folder can be written)
};

class RecordFile : public RegisteredFile {
public:
    // Opens for reading and writing, creating the file empty when it is missing. A record
    // length of 0 is refused with 5.
    RecordFile(FileRegistry& registry, std::string_view dosName, std::size_t recordLength,
               RecordAccess access = RecordAccess::readWrite);
    ~RecordFile() override;

    // Exactly recordLength bytes; what lies past the end of the file reads as blanks.
    // A record number below 1 raises 5 (illegal argument), here and everywhere below.
    std::string read(long record);
    // Pads with blanks or cuts to recordLength; writing past the end lengthens the file.
    void write(long record, std::string_view bytes);

    // Whole or partial records in the file.
    long recordCount() const;
    std::uintmax_t byteLength() const { return size_; }
    std::size_t recordLength() const { return length_; }

    // Puts what was written on the disk before the program goes on.
    void sync();

    // Takes the disk space of records 1..count for the file without writing them: the file
    // grows to that length with zero bytes, so this is for a scratch file only. A disk
    // without that room fails with 61.
    void reserve(long count);

    // Moves records first..last by `by` places, as if each were read and written one by one
    // (moving up works from the last record down, moving down from the first up), but in
    // large chunks; a move that lengthens the file lengthens it before anything else is
    // written. progress(done, total) is called after each chunk. Nothing to move when
    // last < first or by is 0.
    // beforeChunk(lo, hi, bytes) is told each chunk (records lo..hi, to be written `by`
    // places on) before it is written, so a journal can say which chunk is in flight.
    using ChunkHook = std::function<void(long lo, long hi, std::string_view bytes)>;
    void moveRecords(long first, long last, long by,
                     const std::function<void(long done, long total)>& progress = {},
                     const ChunkHook& beforeChunk = {});

    // Records first..first+count-1 into out, blanks where the file has none.
    void readRecords(long first, long count, std::string& out);
    // Whole records from first on in one write (bytes padded with blanks to a whole record).
    void writeRecords(long first, std::string_view bytes);

    // Closes; closing a closed file does nothing. After a failed close the file is closed.
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool readOnly() const { return readOnly_; }

private:
    void abandon() noexcept override;
    void requireOpen() const;
    // A file opened read-only takes no write (54).
    void requireWritable() const;
    off_t offsetOf(long record) const;
    // Writes at offset, blanks filling any gap between the end of the file and offset.
    void writeAt(off_t offset, std::string_view bytes);
    void refreshSize() noexcept;

    int fd_ = -1;
    bool readOnly_ = false;
    std::size_t length_;
    std::uintmax_t size_ = 0;
};

}  // namespace sk
