#pragma once
// A regular file opened for reading at given positions. Opening never blocks: a folder, a
// FIFO or a device is refused at once.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>

#include "platform/unique_fd.h"

namespace pralune::platform {

class ReadOnlyFile {
public:
    // The failure text names the system's error, or says that the path is not a regular file.
    static std::expected<ReadOnlyFile, std::string> open(const std::string& path);


    // Length in bytes when the file was opened.
    std::uint64_t size() const { return size_; }

    // Fills `out` with exactly `count` bytes from `position`; false when that is not possible.
    bool read_at(std::uint64_t position, std::uint8_t* out, std::size_t count) const;

private:
    ReadOnlyFile(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
    UniqueFd fd_;
    std::uint64_t size_ = 0;
};

}  // namespace pralune::platform
