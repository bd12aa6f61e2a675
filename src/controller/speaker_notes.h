#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pralune {

// Turns a page's extracted text into the speaker's notes text. Pure: same text, same notes.
std::string build_speaker_notes(std::string_view page_text);

// The non-empty lines of a page text, trimmed of Unicode white space, in text order.
// The slices point into `page_text`.
std::vector<std::string_view> collect_note_lines(std::string_view page_text);

// Steps through `page_text` from `pos` (start at 0): gives the next non-empty trimmed line
// and moves `pos` past it, or nothing at the end of the text. Lines end at a line feed;
// one carriage return right before it belongs to the line ending.
std::optional<std::string_view> note_line_iter(std::string_view page_text, std::size_t& pos);

// Up to five key points: after the first line (the topic), the lines that start with
// "•" or "-" or are longer than 20 bytes, in order.
std::vector<std::string_view> select_key_points(std::span<const std::string_view> lines);

}  // namespace pralune
