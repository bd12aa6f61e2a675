/*
 * Converts DNS names between dotted text, label lists and wire bytes, and reads or writes
 * big-endian integers. The writer appends to a buffer it owns and leaves name limits to
 * check_dns_name, which must run first. The reader moves one offset through a borrowed packet, so
 * the packet's bytes must outlive it, and it reports a short or malformed packet as an empty
 * optional.
 */
#include "platform/dns_packet.h"

namespace pralune::platform {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool labels_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::expected<void, std::string> check_dns_name(const DnsName& name) {
    // Starts at 1 for the root byte; each label adds a length byte. "box.local" gives 1 + 4 + 6 =
    // 11.
    std::size_t wire = 1;
    for (const auto& label : name) {
        if (label.empty()) return std::unexpected("empty label in DNS name");
        if (label.size() > DNS_MAX_LABEL) return std::unexpected("DNS label longer than 63 bytes: " + label);
        wire += 1 + label.size();
    }
    if (wire > DNS_MAX_NAME) return std::unexpected("DNS name longer than 255 bytes");
    return {};
}

std::expected<DnsName, std::string> dns_name_from_text(std::string_view dotted) {
    if (dotted.ends_with('.')) dotted.remove_suffix(1);
    DnsName name;
    // The name.empty() part lets empty text, or "." after its dot is removed, through once: it
    // yields one empty label, which the check refuses.
    while (!dotted.empty() || name.empty()) {
        const std::size_t dot = dotted.find('.');
        name.emplace_back(dotted.substr(0, dot));
        if (dot == std::string_view::npos) break;
        dotted.remove_prefix(dot + 1);
        if (dotted.empty()) name.emplace_back();  // "a..": keeps the empty label for the check
    }
    if (auto ok = check_dns_name(name); !ok) return std::unexpected(ok.error());
    return name;
}

bool dns_names_equal(const DnsName& a, const DnsName& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!labels_equal(a[i], b[i])) return false;
    }
    return true;
}

void DnsWriter::u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v >> 8));
    u8(static_cast<std::uint8_t>(v));
}

void DnsWriter::u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v >> 16));
    u16(static_cast<std::uint16_t>(v));
}

void DnsWriter::name(const DnsName& name) {
    for (const auto& label : name) {
        // A label over 63 bytes would set the top two bits of this byte, which readers take for a
        // pointer or a reserved type.
        u8(static_cast<std::uint8_t>(label.size()));
        bytes_.insert(bytes_.end(), label.begin(), label.end());
    }
    u8(0);
}

void DnsWriter::patch_u16(std::size_t offset, std::uint16_t v) {
    // at() throws std::out_of_range unless both bytes were already written; patching never grows
    // the buffer.
    bytes_.at(offset) = static_cast<std::uint8_t>(v >> 8);
    bytes_.at(offset + 1) = static_cast<std::uint8_t>(v);
}

std::optional<std::uint8_t> DnsReader::u8() {
    if (offset_ >= packet_.size()) return std::nullopt;
    return packet_[offset_++];
}

std::optional<std::uint16_t> DnsReader::u16() {
    if (offset_ + 2 > packet_.size()) return std::nullopt;
    const std::uint16_t v = static_cast<std::uint16_t>((packet_[offset_] << 8) | packet_[offset_ + 1]);
    offset_ += 2;
    return v;
}

std::optional<std::uint32_t> DnsReader::u32() {
    const auto hi = u16();
    if (!hi) return std::nullopt;
    const auto lo = u16();
    if (!lo) return std::nullopt;
    return (std::uint32_t{*hi} << 16) | *lo;
}

bool DnsReader::skip(std::size_t count) {
    // offset_ never exceeds the packet size, so this subtraction cannot wrap, whereas offset_ +
    // count could for a huge count.
    if (packet_.size() - offset_ < count) return false;
    offset_ += count;
    return true;
}

// Walks with a local position and sets offset_ only on success, so a malformed name leaves the
// reader where it was.
std::optional<DnsName> DnsReader::name() {
    DnsName name;
    std::size_t pos = offset_;
    std::optional<std::size_t> resume;  // where reading goes on after the first pointer
    std::size_t wire = 1;
    std::size_t jumps = 0;
    for (;;) {
        if (pos >= packet_.size()) return std::nullopt;
        const std::uint8_t len = packet_[pos];
        if (len == 0) {
            offset_ = resume.value_or(pos + 1);
            return name;
        }
        if ((len & 0xC0) == 0xC0) {
            if (pos + 1 >= packet_.size()) return std::nullopt;
            // The low six bits and the next byte form an offset from the packet start: 0xC0 0x0C
            // gives 12.
            const std::size_t target = static_cast<std::size_t>((len & 0x3F) << 8) | packet_[pos + 1];
            // Only backwards: every jump lands strictly earlier, so the walk must end.
            if (target >= pos) return std::nullopt;
            if (++jumps > DNS_MAX_POINTER_JUMPS) return std::nullopt;
            // Only the first pointer sets this, since the name's own bytes end there; later jumps
            // happen elsewhere in the packet.
            if (!resume) resume = pos + 2;
            pos = target;
            continue;
        }
        if ((len & 0xC0) != 0) return std::nullopt;  // reserved label types
        if (pos + 1 + len > packet_.size()) return std::nullopt;
        // Counted as in check_dns_name, so names joined through pointers keep the same 255-byte
        // limit.
        wire += 1 + len;
        if (wire > DNS_MAX_NAME) return std::nullopt;
        name.emplace_back(reinterpret_cast<const char*>(packet_.data() + pos + 1), len);
        pos += 1 + len;
    }
}

}  // namespace pralune::platform
