/*
 * Turns SDL key codes into the shell's own keys, by offset for runs of consecutive codes and by a
 * switch for the rest. It keeps no state, and modifiers play no part.
 */
#include "platform_window/sdl_keys.h"

namespace pralune::platform {

Key key_from_sdl(SDL_Keycode code) {
    // The offset carries over only while Key lists A to Z without a gap and in order, as SDL does;
    // the digit and function key runs below need the same of theirs.
    if (code >= SDLK_a && code <= SDLK_z) {
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    }
    if (code >= SDLK_0 && code <= SDLK_9) {
        return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
    }
    // SDL numbers the keypad 1 to 9 and then 0, so this run starts at Num1: SDLK_KP_3 is 2 past
    // SDLK_KP_1 and gives Num1 + 2, Num3.
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9) {
        return static_cast<Key>(static_cast<int>(Key::Num1) + (code - SDLK_KP_1));
    }
    if (code >= SDLK_F1 && code <= SDLK_F12) {
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    }
    // A run of its own, since SDL's codes for F13 to F24 do not follow on from F12.
    if (code >= SDLK_F13 && code <= SDLK_F24) {
        return static_cast<Key>(static_cast<int>(Key::F13) + (code - SDLK_F13));
    }
    switch (code) {
        case SDLK_DOWN: return Key::ArrowDown;
        case SDLK_LEFT: return Key::ArrowLeft;
        case SDLK_RIGHT: return Key::ArrowRight;
        case SDLK_UP: return Key::ArrowUp;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_TAB: return Key::Tab;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_SPACE: return Key::Space;
        case SDLK_INSERT: return Key::Insert;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_PAGEUP: return Key::PageUp;
        case SDLK_PAGEDOWN: return Key::PageDown;
        case SDLK_COPY: return Key::Copy;
        case SDLK_CUT: return Key::Cut;
        case SDLK_PASTE: return Key::Paste;
        case SDLK_COLON: return Key::Colon;
        case SDLK_COMMA: return Key::Comma;
        case SDLK_BACKSLASH: return Key::Backslash;
        case SDLK_SLASH: return Key::Slash;
        case SDLK_QUESTION: return Key::Questionmark;
        case SDLK_LEFTBRACKET: return Key::OpenBracket;
        case SDLK_RIGHTBRACKET: return Key::CloseBracket;
        case SDLK_BACKQUOTE: return Key::Backtick;
        case SDLK_MINUS:
        case SDLK_KP_MINUS: return Key::Minus;
        case SDLK_PERIOD: return Key::Period;
        case SDLK_PLUS:
        case SDLK_KP_PLUS: return Key::Plus;
        case SDLK_EQUALS: return Key::Equals;
        case SDLK_SEMICOLON: return Key::Semicolon;
        // Comes after keypad 9 in SDL's order, so the keypad run above cannot take it.
        case SDLK_KP_0: return Key::Num0;
        // Keypad keys not named above, such as the decimal point, end here too.
        default: return Key::None;
    }
}

}  // namespace pralune::platform
