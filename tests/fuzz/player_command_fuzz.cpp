// The custom player's command template, split and filled in with a video path: the path is
// outside input too (any file name the operator attached). The input is the template, a NUL
// byte, then the path.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "ui/player_arguments.h"

namespace {

using pralune::fuzz::check;

// True only for text without quotes, backslashes or bytes from 0x80 up, the inputs on which the
// simple splitter below can act as the reference. The cast matters: where char is signed, byte
// 0xC3 would be negative and pass the 0x80 test.
bool plain_ascii(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 || c == '"' || c == '\'' || c == '\\') return false;
    }
    return true;
}

// A word is pushed only once it holds something, so runs of separators give no empty words: "a \t
// b" becomes "a" and "b".
std::vector<std::string> split_at_ascii_space(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no separator after it to push it.
    if (!word.empty()) words.push_back(word);
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view command = input.substr(0, nul);
    // Without a NUL the whole input is the template. The npos case needs its own branch because
    // npos + 1 wraps to 0, which would make the whole input the path as well.
    const std::string_view path = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    const auto words = pralune::ui::split_player_arguments(command);
    for (const auto& word : words) check(!word.empty(), "no empty argument");
    if (plain_ascii(command)) {
        check(words == split_at_ascii_space(command), "without quotes or escapes, white space alone separates");
    }

    const auto filled = pralune::ui::custom_player_arguments(command, path, 3);
    bool names_file = false;
    // A placeholder inside a longer word, such as --in={file}, counts too.
    for (const auto& word : words) names_file = names_file || word.find("{file}") != std::string::npos;
    if (names_file) {
        check(filled.size() == words.size(), "a template naming the file gets no extra argument");
    } else {
        // This size check comes first because it proves filled is not empty, so back() below is
        // valid even for an empty template.
        check(filled.size() == words.size() + 1, "the video path is appended once");
        check(filled.back() == path, "the appended video path stays one whole argument");
    }
    return 0;
}
