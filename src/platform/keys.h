#pragma once
// Logical keys of the window shell: what a key press means under the keyboard layout in use.
#include <cstdint>
#include <string_view>

namespace pralune::platform {

enum class Key : std::uint8_t {
    None,
    ArrowDown, ArrowLeft, ArrowRight, ArrowUp,
    Escape, Tab, Backspace, Enter, Space, Insert, Delete, Home, End, PageUp, PageDown,
    Copy, Cut, Paste,
    Colon, Comma, Backslash, Slash, Pipe, Questionmark, OpenBracket, CloseBracket, Backtick,
    Minus, Period, Plus, Equals, Semicolon,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18,
    F19, F20, F21, F22, F23, F24, F25, F26, F27, F28, F29, F30, F31, F32, F33, F34, F35,
};

// The name shown for a key: "ArrowRight", "B", "F5", "PageDown", "1".
std::string_view key_name(Key key);

}  // namespace pralune::platform
