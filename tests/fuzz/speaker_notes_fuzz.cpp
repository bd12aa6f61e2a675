// A page's extracted text made into speaker's notes, both as UTF-8 bytes and as the
// UTF-16 units the PDF library hands over.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "controller/speaker_notes.h"
#include "fuzz/fuzz_check.h"
#include "platform/unicode_text.h"
#include "render_engine/utf16_text.h"

namespace {

using pralune::fuzz::check;

// Counts the lines that begin with a bullet and a space; a bullet further along a line does not
// count, so "• a\n• b • c" gives 2.
std::size_t points_in(std::string_view notes) {
    std::size_t points = 0;
    for (std::size_t at = 0; at < notes.size();) {
        if (notes.substr(at).starts_with("• ")) ++points;
        const std::size_t feed = notes.find('\n', at);
        if (feed == std::string_view::npos) break;
        at = feed + 1;
    }
    return points;
}

// Building the notes twice catches a result that depends on anything but the text. Valid UTF-8 is
// demanded only for valid input, since the fuzzer's raw bytes may be anything.
void check_notes(std::string_view page_text) {
    const std::string notes = pralune::build_speaker_notes(page_text);
    check(notes == pralune::build_speaker_notes(page_text), "the same text gives the same notes");
    check(points_in(notes) <= 5, "at most five key points");
    if (pralune::platform::is_valid_utf8(page_text)) {
        check(pralune::platform::is_valid_utf8(notes), "valid text gives valid UTF-8 notes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_notes({reinterpret_cast<const char*>(data), size});

    // An odd last byte is dropped: 5 bytes make 2 units. The bytes are copied because data need
    // not be aligned for 16-bit reads, and an empty vector is skipped as its data() may be null.
    std::vector<std::uint16_t> units(size / 2);
    if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
    if (const auto text = pralune::utf16_to_utf8(units)) {
        check(pralune::platform::is_valid_utf8(*text), "UTF-16 becomes valid UTF-8");
        check_notes(*text);
    }
    return 0;
}
