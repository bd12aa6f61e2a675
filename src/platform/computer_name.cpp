#include "platform/computer_name.h"

#include <unistd.h>

#include <array>
#include <cstdlib>

#include "platform/version.h"

namespace pralune::platform {

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
        if (len == 0 || i + len > text.size()) return false;
        char32_t cp = b0 & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        const char32_t smallest = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

ComputerNameSources system_computer_name_sources() {
    return {
        [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            if (value == nullptr) return std::nullopt;
            return std::string(value);
        },
        []() -> std::optional<std::string> {
            std::array<char, 256> buffer{};
            if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return std::nullopt;
            return std::string(buffer.data());
        },
    };
}

std::string computer_name(const ComputerNameSources& sources) {
    for (const char* variable : {"COMPUTERNAME", "HOSTNAME"}) {
        if (!sources.environment) break;
        if (auto value = sources.environment(variable); value && is_valid_utf8(*value)) {
            return std::string(trim_unicode_whitespace(*value));
        }
    }
    // HOSTNAME is a shell variable that is seldom exported, so ask the system too.
    if (sources.system_host_name) {
        if (auto value = sources.system_host_name(); value && is_valid_utf8(*value)) {
            const std::string_view trimmed = trim_unicode_whitespace(*value);
            if (!trimmed.empty()) return std::string(trimmed);
        }
    }
    return "HOST";
}

}  // namespace pralune::platform
