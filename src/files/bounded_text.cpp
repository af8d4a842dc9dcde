/*
 * Reads up to `largest` bytes of a regular file into a string; a file that cannot be opened and an
 * empty one both give an empty string, so callers cannot tell them apart.
 */
#include "files/bounded_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sk {

std::string readBoundedText(const std::filesystem::path& file, std::size_t largest) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return {};
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        text.resize(largest);
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // Drops the zero bytes that the first resize put beyond what was read.
        text.resize(got);
    }
    ::close(fd);
    return text;
}

}  // namespace sk
