#pragma once
// What the OMT sender handle and its worker share: the feed settings and the messages
// the UI offers.
#include <cstdint>
#include <string>
#include <vector>

namespace pralune {

struct OmtSenderConfig {
    std::string name;          // sender name, part of the announced instance name
    std::uint32_t width = 0;   // feed size as asked; the worker normalises it
    std::uint32_t height = 0;
    std::uint32_t fps = 0;
    std::uint16_t port = 0;    // 0: any free port; the worker stores the bound one
    std::uint8_t quality = 0;  // OmtQuality: 0 Low, 1 Medium, 2 High
};

struct OmtFrame {
    std::vector<std::uint32_t> pixels;  // RGBA as stored by PageImage, rows top to bottom
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// One of Black, White or Frame (only a Frame carries a picture).
struct OmtMessage {
    enum class Kind { Black, White, Frame };
    Kind kind = Kind::Black;
    OmtFrame frame;
};

}  // namespace pralune
