/*
 * Turns the text of one page into a notes text in Portuguese with a topic, key points and a
 * speaking time. The text is cut once into trimmed, non-empty lines: the first is the topic, and
 * the later ones are candidates for key points. Lines and points are views into the caller's text,
 * which must outlive them; only the finished notes hold a copy. The time is estimated from the
 * words of the whole page, not just from the lines quoted.
 */
#include "controller/speaker_notes.h"

#include <algorithm>
#include <cstdio>

#include "platform/unicode_text.h"
#include "platform/version.h"

namespace pralune {
namespace {

constexpr std::size_t MAX_KEY_POINTS = 5;
// Counted in bytes, not characters: 20 plain ASCII letters fall short, while 19 letters of which
// two are accented ("ç", "ã") take 21 bytes in UTF-8 and pass.
constexpr std::size_t KEY_POINT_MIN_BYTES = 21;
constexpr float WORDS_PER_MINUTE = 130.0f;
constexpr float MIN_MINUTES = 0.5f;
constexpr std::string_view BULLET = "•";

// Runs of characters without the White_Space property. Bytes that are not well-formed
// UTF-8 count as word characters.
std::size_t count_words(std::string_view text) {
    std::size_t words = 0;
    bool in_word = false;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        std::size_t len = platform::decode_utf8_at(text, pos, cp);
        const bool space = len != 0 && platform::is_unicode_white_space(cp);
        // A byte that does not decode is stepped over alone, so the loop moves forward on any
        // input.
        if (len == 0) len = 1;
        if (!space && !in_word) ++words;
        in_word = !space;
        pos += len;
    }
    return words;
}

// Drops every leading space, "•" and "-", in any mix.
std::string_view strip_bullet_marks(std::string_view point) {
    for (;;) {
        if (point.starts_with(' ') || point.starts_with('-')) {
            point.remove_prefix(1);
        } else if (point.starts_with(BULLET)) {
            // The bullet takes several bytes in UTF-8 and is removed whole, so the view never
            // starts inside a character. "- • texto" becomes "texto"; a point made only of marks
            // becomes empty.
            point.remove_prefix(BULLET.size());
        } else {
            return point;
        }
    }
}

std::string format_minutes(std::size_t words) {
    // 390 words give "3.0"; 40 words would give about 0.3 and are raised to "0.5".
    const float minutes = std::max(static_cast<float>(words) / WORDS_PER_MINUTE, MIN_MINUTES);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(minutes));
    return buffer;
}

}  // namespace

std::optional<std::string_view> note_line_iter(std::string_view page_text, std::size_t& pos) {
    while (pos < page_text.size()) {
        const std::size_t feed = page_text.find('\n', pos);
        std::string_view line;
        if (feed == std::string_view::npos) {
            line = page_text.substr(pos);
            pos = page_text.size();
        } else {
            line = page_text.substr(pos, feed - pos);
            pos = feed + 1;
            if (line.ends_with('\r')) line.remove_suffix(1);
        }
        line = trim_unicode_whitespace(line);
        // `pos` is already past this line, so a blank one is skipped and the search goes on behind
        // it.
        if (!line.empty()) return line;
    }
    return std::nullopt;
}

std::vector<std::string_view> collect_note_lines(std::string_view page_text) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (auto line = note_line_iter(page_text, pos)) lines.push_back(*line);
    return lines;
}

std::vector<std::string_view> select_key_points(std::span<const std::string_view> lines) {
    std::vector<std::string_view> points;
    // Index 0 is the topic and is not repeated as a point. An empty or one-line span never enters
    // the loop.
    for (std::size_t i = 1; i < lines.size() && points.size() < MAX_KEY_POINTS; ++i) {
        const std::string_view line = lines[i];
        if (line.starts_with(BULLET) || line.starts_with('-') || line.size() >= KEY_POINT_MIN_BYTES) {
            points.push_back(line);
        }
    }
    return points;
}

std::string build_speaker_notes(std::string_view page_text) {
    const std::vector<std::string_view> lines = collect_note_lines(page_text);
    // Text without a visible line ends here, which keeps lines.front() below valid.
    if (lines.empty()) return "Nenhum conteúdo detectado nesta página para análise.";

    std::string notes = "**Notas automáticas do PDF**\nResumo local por extração de texto.\n\n";
    notes += "📌 **Topico Principal:** ";
    notes += lines.front();
    notes += '\n';

    const std::vector<std::string_view> points = select_key_points(lines);
    if (!points.empty()) {
        notes += "\n💡 **Pontos Chave:**\n";
        for (const std::string_view point : points) {
            notes += "• ";
            notes += strip_bullet_marks(point);
            notes += '\n';
        }
    }

    notes += "\n⏱ **Tempo estimado de fala:** ";
    notes += format_minutes(count_words(page_text));
    notes += " min\n";
    notes += "\n---";
    return notes;
}

}  // namespace pralune
