/*
 * Maps records numbered from 1 onto byte offsets in one host file, working from a size held in
 * size_ instead of asking the system before each access. Reads go through readRecords, which lays
 * the bytes the file has over a run of blanks. The data writes go through writeAt, which fills a
 * gap, reports to the registry and keeps size_ in step. The writing calls check the descriptor,
 * the mode and the record range before the first byte moves, and moveRecords is built from these
 * same two steps, one chunk at a time.
 */
#include "files/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "console/program_exit.h"

namespace sk {

namespace {

// Both the longest run of blanks written at once when a gap is filled and the size moveRecords
// aims at for its buffer.
constexpr std::size_t chunkBytes = 1024 * 1024;

}  // namespace

RecordFile::RecordFile(FileRegistry& registry, std::string_view dosName, std::size_t recordLength,
                       RecordAccess access)
    : RegisteredFile(registry), length_(recordLength) {
    // Refused before a file is opened or made, since offsetOf and recordCount divide by length_.
    if (recordLength == 0) throw DeviceError(errc::illegalArgument);
    const std::filesystem::path path = registry.directory().resolve(dosName);
    registry.checkOperation();
    if (access == RecordAccess::readOnly) {
        try {
            fd_ = hostfile::open(path, O_RDONLY, FileOp::openRead);
            readOnly_ = true;
        } catch (const DeviceError& error) {
            // Only a missing file goes on to the creating open below. It is then open for writing
            // too, and readOnly_ stays false.
            if (error.code != errc::fileNotFound) throw;
        }
    }
    if (fd_ < 0) {
        registry.checkOpenForWriting();
        struct stat before {};
        // Looked up before the open, because after O_CREAT nothing tells a new file from an old
        // one.
        const bool created = registry.recording() && ::lstat(path.c_str(), &before) != 0;
        fd_ = hostfile::open(path, O_RDWR | O_CREAT, FileOp::openWrite);
        if (created) registry.recordCreate(path, fd_);
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        // close may change errno, so it is kept first. The descriptor is closed by hand because
        // the destructor does not run for an object whose constructor throws.
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        throwHostError(err, FileOp::openWrite);
    }
    size_ = static_cast<std::uintmax_t>(st.st_size);
}

RecordFile::~RecordFile() {
    abandon();
}

void RecordFile::abandon() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void RecordFile::close() {
    if (fd_ < 0) return;
    try {
        registry().checkOperation();
        // fd_ is -1 before the result is known, so abandon below cannot close the same number
        // twice, when it might already belong to another file. Linux frees the descriptor even on
        // EINTR, so that counts as closed.
        if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
            throwHostError(errno, FileOp::write);
        }
    } catch (const DeviceError&) {
        // Closes the descriptor if checkOperation threw before the close was reached; otherwise
        // does nothing.
        abandon();
        unregister();
        throw;
    }
    unregister();
}

void RecordFile::requireOpen() const {
    if (fd_ < 0) throw DeviceError(errc::badFileNumber);
}

void RecordFile::requireWritable() const {
    requireOpen();
    if (readOnly_) throw DeviceError(errc::badFileMode);
}

// Dividing the limit, rather than multiplying first, keeps the test itself from overflowing. With
// 128-byte records, record 3 starts at 2 * 128 = 256. Callers also pass the record after their
// last one, to prove that the end of the run fits.
off_t RecordFile::offsetOf(long record) const {
    const auto limit = static_cast<unsigned long long>(std::numeric_limits<off_t>::max()) / 2;
    if (record < 1 || static_cast<unsigned long long>(record) > limit / length_) {
        throw DeviceError(errc::illegalArgument);
    }
    return static_cast<off_t>(static_cast<unsigned long long>(record - 1) * length_);
}

long RecordFile::recordCount() const {
    // Rounds up, so a partial last record counts: 300 bytes of 128-byte records give 427 / 128 =
    // 3.
    return static_cast<long>((size_ + length_ - 1) / length_);
}

void RecordFile::readRecords(long first, long count, std::string& out) {
    const off_t offset = offsetOf(first);
    (void)offsetOf(first + count);  // the whole run must be addressable
    out.assign(static_cast<std::size_t>(count) * length_, ' ');
    registry().checkOperation();
    // Also keeps the subtraction below from wrapping round. In a 300-byte file of 128-byte
    // records, record 3 starts at 256, so 44 bytes are read and 84 stay blank.
    if (static_cast<std::uintmax_t>(offset) >= size_) return;
    const std::size_t present =
        std::min<std::uintmax_t>(out.size(), size_ - static_cast<std::uintmax_t>(offset));
    const std::size_t got = hostfile::preadAll(fd_, out.data(), present, offset);
    // A file cut short under us: what is missing stays blank.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), ' ');
}

// If fstat fails the old size stands; nothing is thrown, as writeAt calls this while handling
// another error.
void RecordFile::refreshSize() noexcept {
    struct stat st {};
    if (::fstat(fd_, &st) == 0) size_ = static_cast<std::uintmax_t>(st.st_size);
}

void RecordFile::writeAt(off_t offset, std::string_view bytes) {
    registry().checkOperation();
    registry().tearWrite(bytes.size(), [&](std::size_t part) {
        // With a gap before offset nothing is written here, as the blanks that belong in it are
        // not yet in the file.
        if (size_ >= static_cast<std::uintmax_t>(offset))
            hostfile::pwriteAll(fd_, bytes.substr(0, part), offset);
    });
    // Lives until the function returns, so the gap, the data and the new size_ fall under one
    // deferral.
    const ExitDeferral whole;
    const auto start = static_cast<std::uintmax_t>(offset);
    try {
        if (size_ < start) {
            const std::string blanks(std::min<std::uintmax_t>(chunkBytes, start - size_), ' ');
            // size_ advances with each piece, so it is both the next offset and the loop's end
            // test. From size 100 to offset 256, one piece of 156 blanks is written at 100.
            while (size_ < start) {
                const auto n = static_cast<std::size_t>(
                    std::min<std::uintmax_t>(blanks.size(), start - size_));
                hostfile::pwriteAll(fd_, std::string_view(blanks).substr(0, n),
                                    static_cast<off_t>(size_));
                registry().recordWrite(fd_, static_cast<off_t>(size_),
                                       std::string_view(blanks).substr(0, n));
                size_ += n;
            }
        }
        hostfile::pwriteAll(fd_, bytes, offset);
        registry().recordWrite(fd_, offset, bytes);
        // A write inside the file must not make size_ smaller.
        size_ = std::max<std::uintmax_t>(size_, start + bytes.size());
    } catch (const DeviceError&) {
        // A write that failed part of the way may still have lengthened the file, so the size is
        // asked for again.
        refreshSize();
        throw;
    }
}

std::string RecordFile::read(long record) {
    requireOpen();
    std::string out;
    readRecords(record, 1, out);
    return out;
}

void RecordFile::write(long record, std::string_view bytes) {
    requireWritable();
    const off_t offset = offsetOf(record);
    (void)offsetOf(record + 1);
    if (bytes.size() >= length_) {
        writeAt(offset, bytes.substr(0, length_));
    } else {
        std::string padded(bytes);
        padded.resize(length_, ' ');
        writeAt(offset, padded);
    }
}

void RecordFile::writeRecords(long first, std::string_view bytes) {
    requireWritable();
    const off_t offset = offsetOf(first);
    // Rounds up: 250 bytes at length 100 are 3 records, padded to 300. Empty bytes are 0 records,
    // yet writeAt still fills a gap up to first.
    const long count = static_cast<long>((bytes.size() + length_ - 1) / length_);
    (void)offsetOf(first + count);
    if (bytes.size() % length_ == 0) {
        writeAt(offset, bytes);  // whole records: no copy to pad
        return;
    }
    std::string padded(bytes);
    padded.resize(static_cast<std::size_t>(count) * length_, ' ');
    writeAt(offset, padded);
}

void RecordFile::sync() {
    requireOpen();
    registry().checkOperation();
    if (::fdatasync(fd_) != 0) throwHostError(errno, FileOp::write);
    registry().countDataSync();
    registry().recordSync(fd_);
}

void RecordFile::reserve(long count) {
    requireWritable();
    // The start of record count + 1 is the byte length of count records: 10 records of 128 bytes
    // end at 1280.
    const off_t end = offsetOf(count + 1);
    registry().checkOperation();
    // posix_fallocate gives its error as the result, not in errno.
    if (const int error = ::posix_fallocate(fd_, 0, end); error != 0)
        throwHostError(error, FileOp::write);
    const std::uintmax_t before = size_;
    refreshSize();
    // posix_fallocate does not shorten a file, so one already long enough has no change of length
    // to record.
    if (size_ > before) registry().recordTruncate(fd_, static_cast<off_t>(size_));
}

void RecordFile::moveRecords(long first, long last, long by,
                             const std::function<void(long done, long total)>& progress,
                             const ChunkHook& beforeChunk) {
    requireWritable();
    // The checks that follow cover the lowest source, the lowest target and the end of the highest
    // target, so a bad range is refused before anything is written. Moving record 3 by -3 aims at
    // record 0 and fails here.
    if (last < first || by == 0) return;
    (void)offsetOf(first);
    (void)offsetOf(first + by);
    (void)offsetOf(last + by + 1);
    const long total = last - first + 1;
    // 128-byte records go 8192 at a time; a record longer than chunkBytes would give 0, so at
    // least one is taken.
    const long chunk = static_cast<long>(std::max<std::size_t>(1, chunkBytes / length_));
    std::string buffer;
    long done = 0;
    // Each chunk is read whole before it is written, and the chunks go in the order that
    // never overwrites a record not yet read: from the top when moving up.
    if (by > 0) {
        // The file is lengthened first, by the record that ends up last, so that a full disk
        // is met before any record is overwritten: a chunk cut short by it would have spoilt
        // records not yet moved.
        if (static_cast<std::uintmax_t>(offsetOf(last + by + 1)) > size_) {
            readRecords(last, 1, buffer);
            writeAt(offsetOf(last + by), buffer);
        }
        for (long hi = last; hi >= first;) {
            // With chunks of 8192, records 1..20000 go as 11809..20000, 3617..11808 and 1..3616.
            const long lo = std::max(first, hi - chunk + 1);
            readRecords(lo, hi - lo + 1, buffer);
            // Runs while the chunk's records are still in their old places, so a hook that throws
            // leaves this chunk unmoved.
            if (beforeChunk) beforeChunk(lo, hi, buffer);
            writeAt(offsetOf(lo + by), buffer);
            done += hi - lo + 1;
            if (progress) progress(done, total);
            hi = lo - 1;
        }
    } else {
        for (long lo = first; lo <= last;) {
            // The target lies below the source, so writing this chunk can overwrite records
            // already read, but none above hi.
            const long hi = std::min(last, lo + chunk - 1);
            readRecords(lo, hi - lo + 1, buffer);
            if (beforeChunk) beforeChunk(lo, hi, buffer);
            writeAt(offsetOf(lo + by), buffer);
            done += hi - lo + 1;
            if (progress) progress(done, total);
            lo = hi + 1;
        }
    }
}

}  // namespace sk
