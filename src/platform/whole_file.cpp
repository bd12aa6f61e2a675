/*
 * Reads or writes a whole file through a descriptor that its owner object closes on the early
 * returns too. Writing truncates first, then loops until the bytes are out; reading checks the
 * opened descriptor's type and size before collecting chunks. Failures come back as text built
 * from errno, so errno must be read before another call can change it.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error_text.h"
#include "platform/unique_fd.h"

namespace pralune::platform {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A zero-byte write sets no errno, and callers turn errno into their message.
            if (written == 0) errno = EIO;
            return false;
        }
        // A write may take only part: after 4 of 10 bytes, the next pass offers the remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::expected<void, std::string> write_whole_file(const std::string& path, std::string_view bytes) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid()) return std::unexpected(system_error_text(errno));
    if (!write_all(fd.get(), bytes)) return std::unexpected(system_error_text(errno));
    // Some write errors show only at close, so success is reported only after it.
    if (!fd.close_now()) return std::unexpected(system_error_text(errno));
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(const std::filesystem::path& path,
                                                                      std::uint64_t max_bytes) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer, possibly for ever; the check
    // below refuses it, and reads of a regular file ignore the flag.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return std::unexpected("cannot open " + path.string() + ": " + system_error_text(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::unexpected(system_error_text(errno));
    if (!S_ISREG(info.st_mode)) return std::unexpected("not a regular file: " + path.string());
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return std::unexpected("file too large: " + path.string());
    std::vector<std::uint8_t> bytes;
    // The size is just a reservation; the end is where read gives 0.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected("cannot read " + path.string() + ": " + system_error_text(errno));
        }
        if (got == 0) break;
        // The file can grow after fstat, so the limit is checked again before each insert: with a
        // limit of 10 and 8 bytes held, 2 more fit and 3 are refused.
        if (bytes.size() + static_cast<std::size_t>(got) > max_bytes) return std::unexpected("file too large: " + path.string());
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

}  // namespace pralune::platform
