#pragma once
// Reading a file of /proc/PID: the process may end between the listing and the read, and
// libstdc++'s file streams throw when a read fails that way, so it is read with read(2).
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace pralune::test {

// The file's text; empty when it cannot be read (the process is gone).
inline std::string read_proc_file(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

}  // namespace pralune::test
