#include "platform/file_replace.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace pralune::platform {
namespace {

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes) {
    const std::string pattern = (path.parent_path() / ("pralune_" + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // O_EXCL: never opens a planted file
    if (fd < 0) return std::unexpected(errno_text("cannot create a temporary file beside " + path.string()));

    std::string failure;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure = errno_text("cannot write " + path.string());
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && failure.empty()) failure = errno_text("cannot write " + path.string());
    if (failure.empty() && ::rename(name.data(), path.c_str()) != 0) {
        failure = errno_text("cannot replace " + path.string());
    }
    if (!failure.empty()) {
        ::unlink(name.data());
        return std::unexpected(failure);
    }
    return {};
}

}  // namespace pralune::platform
