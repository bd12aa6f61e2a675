#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pralune::platform {

namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::string failure(const char* what, const std::filesystem::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(const std::filesystem::path& path,
                                                                      std::uint64_t max_bytes) {
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return std::unexpected(failure("cannot open", path));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return std::unexpected(failure("cannot stat", path));
    if (!S_ISREG(info.st_mode)) return std::unexpected("not a regular file: " + path.string());
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return std::unexpected("file too large: " + path.string());
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(failure("cannot read", path));
        }
        if (got == 0) break;
        if (bytes.size() + static_cast<std::size_t>(got) > max_bytes) return std::unexpected("file too large: " + path.string());
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                  std::span<const std::uint8_t> bytes) {
    Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (file.fd < 0) return std::unexpected(failure("cannot create", path));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(failure("cannot write", path));
        }
        done += static_cast<std::size_t>(put);
    }
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) return std::unexpected(failure("cannot write", path));
    return {};
}

}  // namespace pralune::platform
