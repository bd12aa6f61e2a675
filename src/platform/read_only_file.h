#pragma once
// A regular file opened for reading at given positions. Opening never blocks: a folder, a
// FIFO or a device is refused at once.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

namespace pralune::platform {

class ReadOnlyFile {
public:
    // The failure text names the system's error, or says that the path is not a regular file.
    static std::expected<ReadOnlyFile, std::string> open(const std::string& path);

    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    // Length in bytes when the file was opened.
    std::uint64_t size() const { return size_; }

    // Fills `out` with exactly `count` bytes from `position`; false when that is not possible.
    bool read_at(std::uint64_t position, std::uint8_t* out, std::size_t count) const;

private:
    ReadOnlyFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace pralune::platform
