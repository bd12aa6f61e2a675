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
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        std::string text = std::strerror(errno);
        ::close(fd);
        return std::unexpected(text);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected(std::string(S_ISDIR(st.st_mode) ? "is a folder, not a file" : "not a regular file"));
    }
    return ReadOnlyFile(fd, static_cast<std::uint64_t>(st.st_size));
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool ReadOnlyFile::read_at(std::uint64_t position, std::uint8_t* out, std::size_t count) const {
    if (fd_ < 0 || position > size_ || count > size_ - position) return false;
    while (count > 0) {
        ssize_t n = ::pread(fd_, out, count, static_cast<off_t>(position));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // an error, or the file shrank under us
        out += n;
        position += static_cast<std::uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace pralune::platform
