#pragma once
// The argument list of a custom video player, from the operator's template. Pure functions
// of their inputs (no system calls), so they can be fuzzed on their own.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pralune::ui {

// Splits a command template into arguments. Unicode white space outside quotes separates
// them; double or single quotes group and are removed (the other kind is plain text inside);
// a backslash is plain text outside quotes and escapes the next character inside them.
// Empty arguments are never produced; an unclosed quote runs to the end and a trailing
// escape is dropped. Bytes that are not UTF-8 are plain text.
std::vector<std::string> split_player_arguments(std::string_view text);

// The template's arguments with "{file}" replaced by the video path and "{screen}" by the
// screen index inside each of them; the video path is appended as one last argument when
// no argument names "{file}". Splitting comes first, so a path holding spaces or quotes
// stays one argument, and text of the path is never taken for a placeholder.
std::vector<std::string> custom_player_arguments(std::string_view arguments_template, std::string_view video_path,
                                                 std::uint64_t screen);

}  // namespace pralune::ui
