/*
 * Turns a command template into an argument list without a shell. split_player_arguments cuts the
 * template first, then custom_player_arguments fills the placeholders in each piece.
 */
#include "ui/player_arguments.h"

#include "platform/unicode_text.h"

namespace pralune::ui {

// Reads one character at a time, carrying the open quote and a pending escape. Quotes may open in
// the middle of an argument: a "b c"d gives a and b cd.
std::vector<std::string> split_player_arguments(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    char quote = 0;  // the open quote, or 0
    bool escape = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        std::size_t length = platform::decode_utf8_at(text, pos, cp);
        if (length == 0) {
            // One byte is consumed so that the loop advances; the original byte, not U+FFFD, is
            // what gets copied.
            length = 1;
            cp = 0xFFFD;  // a stray byte: plain text, never a separator
        }
        const std::string_view bytes = text.substr(pos, length);
        pos += length;
        if (escape) {
            current += bytes;
            escape = false;
        } else if (cp == '"' || cp == '\'') {
            if (quote == 0) {
                quote = static_cast<char>(cp);
            } else if (quote == static_cast<char>(cp)) {
                quote = 0;
            } else {
                current += bytes;
            }
        } else if (cp == '\\' && quote != 0) {
            escape = true;
        } else if (quote == 0 && platform::is_unicode_white_space(cp)) {
            // Runs of white space, and a bare pair of quotes, leave current empty and so add no
            // argument.
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
        } else {
            current += bytes;
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

std::vector<std::string> custom_player_arguments(std::string_view arguments_template, std::string_view video_path,
                                                 std::uint64_t screen) {
    static constexpr std::string_view FILE_MARK = "{file}";
    static constexpr std::string_view SCREEN_MARK = "{screen}";
    const std::string screen_text = std::to_string(screen);
    std::vector<std::string> out;
    bool names_file = false;
    for (const std::string& argument : split_player_arguments(arguments_template)) {
        std::string filled;
        // Only the template's text is scanned; inserted text goes to filled and is not read again.
        std::string_view rest(argument);
        while (!rest.empty()) {
            if (rest.starts_with(FILE_MARK)) {
                filled += video_path;
                names_file = true;
                rest.remove_prefix(FILE_MARK.size());
            } else if (rest.starts_with(SCREEN_MARK)) {
                filled += screen_text;
                rest.remove_prefix(SCREEN_MARK.size());
            } else {
                filled += rest.front();
                rest.remove_prefix(1);
            }
        }
        out.push_back(std::move(filled));
    }
    // With screen 1 and path /v/a.mp4, "-f --s={screen}" gives -f, --s=1, /v/a.mp4; an empty
    // template gives just the path.
    if (!names_file) out.emplace_back(video_path);
    return out;
}

}  // namespace pralune::ui
