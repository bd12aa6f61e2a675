/*
 * Compares a file with bytes in memory, and replaces a file through a temporary one and a rename.
 * The comparison checks type and size on the open descriptor before it reads any content. The
 * replacement writes and closes the temporary file before the rename, and unlinks it if one of
 * these steps fails.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/unique_fd.h"
#include "platform/whole_file.h"

namespace pralune::platform {
namespace {

// Loops because read may return fewer bytes than asked or be interrupted by a signal. An end of
// file before `count` bytes is a failure, as when the file shrinks after its size was checked.
bool read_exactly(int fd, std::uint8_t* out, std::size_t count) {
    while (count > 0) {
        ssize_t n = ::read(fd, out, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool file_holds_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps the open from waiting on a FIFO
    // that has no writer.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) return false;
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (static_cast<std::uint64_t>(st.st_size) != bytes.size()) return false;
    std::array<std::uint8_t, 1 << 16> chunk{};
    while (!bytes.empty()) {
        std::size_t n = std::min(chunk.size(), bytes.size());
        if (!read_exactly(fd.get(), chunk.data(), n) || std::memcmp(chunk.data(), bytes.data(), n) != 0) {
            return false;
        }
        bytes = bytes.subspan(n);
    }
    return true;
}

std::expected<void, std::string> replace_file_with_bytes(const std::filesystem::path& path,
                                                         std::span<const std::uint8_t> bytes) {
    std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // Every temporary file of the program carries its prefix.
    std::string temp = (folder / ("pralune_" + path.filename().string() + ".XXXXXX")).string();
    // mkostemp fills in the X's in place, so `temp` holds the real name from here on.
    UniqueFd fd(mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.valid()) return std::unexpected("cannot create a file in " + folder.string() + ": " + std::strerror(errno));
    bool written = write_all(fd.get(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Saved at once, because closing may overwrite errno.
    int write_errno = errno;
    // The close comes first in the test so that it happens even after a failed write.
    if (!fd.close_now() || !written) {
        ::unlink(temp.c_str());
        return std::unexpected("cannot write " + temp + ": " + std::strerror(written ? errno : write_errno));
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        int rename_errno = errno;
        ::unlink(temp.c_str());
        return std::unexpected("cannot rename " + temp + " to " + path.string() + ": " + std::strerror(rename_errno));
    }
    return {};
}

}  // namespace pralune::platform
