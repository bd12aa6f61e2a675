/*
 * Maps a key to its name by position: the enum value is an index into three tables laid end to
 * end. Their order must follow the enum, so a key added there needs its name at the same place
 * here.
 */
#include "platform/keys.h"

#include <array>

namespace pralune::platform {

namespace {
constexpr std::array<std::string_view, 43> FIXED_NAMES = {
    "None", "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp", "Escape", "Tab", "Backspace",
    "Enter", "Space", "Insert", "Delete", "Home", "End", "PageUp", "PageDown", "Copy", "Cut",
    "Paste", "Colon", "Comma", "Backslash", "Slash", "Pipe", "Questionmark", "OpenBracket",
    "CloseBracket", "Backtick", "Minus", "Period", "Plus", "Equals", "Semicolon",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr std::string_view LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view F_NAMES[] = {
    "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24",
    "F25", "F26", "F27", "F28", "F29", "F30", "F31", "F32", "F33", "F34", "F35"};
}  // namespace

std::string_view key_name(Key key) {
    const auto k = static_cast<std::size_t>(key);
    if (k < FIXED_NAMES.size()) return FIXED_NAMES[k];
    // FIXED_NAMES ends just before Key::A, which is 43, so B is 44 - 43 = 1, the second letter.
    if (key <= Key::Z) return LETTERS.substr(k - static_cast<std::size_t>(Key::A), 1);
    if (key <= Key::F35) return F_NAMES[k - static_cast<std::size_t>(Key::F1)];
    // Reached only by a value past F35, cast from a number.
    return "None";
}

}  // namespace pralune::platform
