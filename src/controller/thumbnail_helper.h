#pragma once
// Renders a PDF's first page in a second instance of the program ("--render-first-page-png"),
// so a broken or slow PDF never stalls or crashes the interactive process.
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "controller/thumbnail_messages.h"

namespace pralune {

// The first page of `path` at `width` pixels (the helper clamps to 64..8192), or an error
// text. Blocks the calling thread until the helper ends, at most about `config.timeout`.
std::expected<SharedPageImage, std::string> spawn_thumbnail_helper(const std::string& path, std::uint64_t width,
                                                                   const ThumbnailHelperConfig& config = {});

// The helper's PNG as a premultiplied page picture. A picture the helper never writes (wider
// than 8192 px or above the render cap) is refused from its header, before its pixels are allocated.
std::expected<SharedPageImage, std::string> read_thumbnail_png(std::span<const std::uint8_t> png);

// The helper's PNG name: "pralune_preload_{pid}_ThreadId_{n}__{ns since 1970}.png".
std::string thumbnail_png_name(int pid, std::uint64_t thread_number, std::chrono::system_clock::time_point now);

// "exit code: N" for a code that is non-negative as a 32-bit number, "exit code: 0x…" otherwise.
std::string describe_exit_code(std::int32_t code);

}  // namespace pralune
