#include "platform/program_path.h"

#include <unistd.h>

#include <string>

namespace pralune::platform {

std::optional<std::filesystem::path> program_file_path() {
    std::string buffer(4096, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return std::filesystem::path(buffer);
        }
        // The link may have been cut to the buffer; try again with more room.
        if (buffer.size() >= (std::size_t{1} << 20)) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

int current_process_id() { return static_cast<int>(::getpid()); }

}  // namespace pralune::platform
