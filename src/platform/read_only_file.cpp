#include "platform/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace pralune::platform {

std::expected<ReadOnlyFile, std::string> ReadOnlyFile::open(const std::string& path) {
    // O_NONBLOCK keeps a FIFO without a writer from holding the caller; it is harmless for
    // regular files, whose reads never wait.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) return std::unexpected(std::string(std::strerror(errno)));
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return std::unexpected(std::string(std::strerror(errno)));
    if (!S_ISREG(st.st_mode)) {
        return std::unexpected(std::string(S_ISDIR(st.st_mode) ? "is a folder, not a file" : "not a regular file"));
    }
    return ReadOnlyFile(std::move(fd), static_cast<std::uint64_t>(st.st_size));
}

bool ReadOnlyFile::read_at(std::uint64_t position, std::uint8_t* out, std::size_t count) const {
    if (!fd_.valid() || position > size_ || count > size_ - position) return false;
    while (count > 0) {
        ssize_t n = ::pread(fd_.get(), out, count, static_cast<off_t>(position));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // an error, or the file shrank under us
        out += n;
        position += static_cast<std::uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace pralune::platform
