#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pralune {

// Turns a page's extracted text into the speaker's notes text. Pure: same text, same notes.
std::string build_speaker_notes(std::string_view page_text);

}  // namespace pralune
