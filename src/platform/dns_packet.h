#pragma once
// Reading and writing DNS messages (RFC 1035 wire form) for the multicast DNS responder.
// The reader treats every packet as hostile: it never reads past the end and refuses
// compression pointers that do not point backwards, so loops cannot form, and follows at
// most DNS_MAX_POINTER_JUMPS of them per name.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pralune::platform {

// A domain name as its labels, without the empty root label.
using DnsName = std::vector<std::string>;

inline constexpr std::size_t DNS_MAX_LABEL = 63;
inline constexpr std::size_t DNS_MAX_NAME = 255;  // in wire form, root byte included
// Compression pointers followed for one name: real names need two or three, and a crafted
// chain of backward pointers must not cost a pass over the packet per name.
inline constexpr std::size_t DNS_MAX_POINTER_JUMPS = 16;

namespace dns_type {
inline constexpr std::uint16_t A = 1;
inline constexpr std::uint16_t PTR = 12;
inline constexpr std::uint16_t TXT = 16;
inline constexpr std::uint16_t SRV = 33;
inline constexpr std::uint16_t ANY = 255;
}  // namespace dns_type
inline constexpr std::uint16_t DNS_CLASS_IN = 1;

// Splits a dotted name ("box.local." or "box.local") into labels, refusing empty labels,
// labels over 63 bytes and names over 255 bytes.
std::expected<DnsName, std::string> dns_name_from_text(std::string_view dotted);
// Refuses empty labels, labels over 63 bytes and names over 255 bytes.
std::expected<void, std::string> check_dns_name(const DnsName& name);
// Names compare without regard to ASCII letter case.
bool dns_names_equal(const DnsName& a, const DnsName& b);

class DnsWriter {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void raw(std::span<const std::uint8_t> v) { bytes_.insert(bytes_.end(), v.begin(), v.end()); }
    // Writes a checked name (check_dns_name) uncompressed.
    void name(const DnsName& name);
    // Puts a big-endian u16 at `offset`, for lengths known only afterwards.
    void patch_u16(std::size_t offset, std::uint16_t v);
    std::size_t size() const { return bytes_.size(); }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

class DnsReader {
public:
    explicit DnsReader(std::span<const std::uint8_t> packet) : packet_(packet) {}

    std::optional<std::uint8_t> u8();
    std::optional<std::uint16_t> u16();
    std::optional<std::uint32_t> u32();
    bool skip(std::size_t count);
    // A name at the current place, following compression pointers; nothing when malformed.
    std::optional<DnsName> name();
    std::size_t offset() const { return offset_; }

private:
    std::span<const std::uint8_t> packet_;
    std::size_t offset_ = 0;
};

}  // namespace pralune::platform
