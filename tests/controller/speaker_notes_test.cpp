/*
 * Checks how speaker notes are built from a page's extracted text without any outside service. The
 * text is cut into trimmed, non-empty lines; the first becomes the topic, up to five later ones
 * become key points, and the word count gives a speaking time. Most tests compare the finished
 * text as a whole, so a change in layout or wording shows up here. The last test looks at the line
 * splitting on its own.
 */
#include "controller/speaker_notes.h"

#include <gtest/gtest.h>

namespace pralune {
namespace {

constexpr std::string_view NO_CONTENT = "Nenhum conteúdo detectado nesta página para análise.";

// `count` one-letter words, one per line: the topic is "w" and no line is a key point.
std::string word_lines(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "w\n";
    return text;
}

// Rebuilds the fixed layout around the three parts that vary, so that the table below can state
// just those.
std::string notes_of(std::string_view topic, std::initializer_list<std::string_view> points,
                     std::string_view minutes) {
    std::string notes = "**Notas automáticas do PDF**\nResumo local por extração de texto.\n\n";
    notes += "📌 **Topico Principal:** " + std::string(topic) + "\n";
    // Without key points the heading disappears too, not just the bullets.
    if (points.size() != 0) {
        notes += "\n💡 **Pontos Chave:**\n";
        for (auto p : points) notes += "• " + std::string(p) + "\n";
    }
    notes += "\n⏱ **Tempo estimado de fala:** " + std::string(minutes) + " min\n\n---";
    return notes;
}

TEST(SpeakerNotes, WorkedExampleGivesTheExactText) {
    const std::string text = "Welcome\n\n- first idea\nshort\nThis line is longer than twenty bytes\n";
    // "Welcome" is the topic. "first idea" counts because of its mark, which is removed, and the
    // last line because it has 37 bytes; "short" has neither a mark nor the length.
    EXPECT_EQ(build_speaker_notes(text),
              "**Notas automáticas do PDF**\n"
              "Resumo local por extração de texto.\n"
              "\n"
              "📌 **Topico Principal:** Welcome\n"
              "\n"
              "💡 **Pontos Chave:**\n"
              "• first idea\n"
              "• This line is longer than twenty bytes\n"
              "\n"
              "⏱ **Tempo estimado de fala:** 0.5 min\n"
              "\n"
              "---");
}

TEST(SpeakerNotes, TextToNotes) {
    // Leading marks and the spaces between them are stripped until another character comes: "-- *
    // x" becomes "* x" and "-•x-" becomes "x-". A line made of marks alone still counts and leaves
    // an empty bullet.
    struct Case {
        const char* name;
        std::string text;
        std::string notes;
    };
    const std::string twenty = "abcdefghijklmnopqrst";          // 20 bytes
    // Shows that length is measured in bytes: the three accented letters take two each, so 18
    // characters exceed the limit of 20.
    const std::string twenty_one = "çãéabcdefghijklmno";       // 18 characters, 21 bytes
    // The times fit 130 words a minute, rounded to one decimal and never below 0.5: 66 words give
    // 0.51 and show 0.5, 72 give 0.55 and show 0.6, 400 give 3.08 and show 3.1. The rows with 72
    // words are chosen because one word fewer would show 0.5, which exposes a miscount.
    const Case cases[] = {
        {"empty", "", std::string(NO_CONTENT)},
        {"only white space", " \t\r\n\n\u3000\u00a0\r\n", std::string(NO_CONTENT)},
        {"one line", "  Agenda  ", notes_of("Agenda", {}, "0.5")},
        {"lone line feed", "Title\n- one\nsecond line that is long\n",
         notes_of("Title", {"one", "second line that is long"}, "0.5")},
        {"CRLF gives the same lines", "Title\r\n- one\r\n\r\n\rsecond line that is long\r\n",
         notes_of("Title", {"one", "second line that is long"}, "0.5")},
        {"topic starting with a bullet is not repeated", "• Topic\n• item\n",
         notes_of("• Topic", {"item"}, "0.5")},
        {"20 bytes is no key point, 21 is", "T\n" + twenty + "\n" + twenty_one,
         notes_of("T", {twenty_one}, "0.5")},
        {"six candidates give the first five", "T\n-a\n-b\n•c\n-d\n-e\n-f\n",
         notes_of("T", {"a", "b", "c", "d", "e"}, "0.5")},
        {"only marks leave an empty bullet", "T\n- • -\n-•x-\n", notes_of("T", {"", "x-"}, "0.5")},
        {"other leading characters stay", "T\n-- * x\n", notes_of("T", {"* x"}, "0.5")},
        {"64 words", word_lines(64), notes_of("w", {}, "0.5")},
        {"65 words", word_lines(65), notes_of("w", {}, "0.5")},
        {"66 words", word_lines(66), notes_of("w", {}, "0.5")},
        {"72 words", word_lines(72), notes_of("w", {}, "0.6")},
        {"400 words", word_lines(400), notes_of("w", {}, "3.1")},
        {"1300 words", word_lines(1300), notes_of("w", {}, "10.0")},
        // 70 words plus two joined by a no-break space: 72 words, not 71 (0.5).
        {"no-break space separates words", word_lines(70) + "a\u00a0b", notes_of("w", {}, "0.6")},
        {"lone hyphens count as words", word_lines(70) + "- x", notes_of("w", {"x"}, "0.6")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(build_speaker_notes(c.text), c.notes) << c.name;
    }
}

TEST(SpeakerNotes, CandidateLines) {
    struct Case {
        std::string text;
        std::vector<std::string_view> lines;
    };
    // Only a line feed ends a line. Trimming covers Unicode white space as well as ASCII, and a
    // line with nothing else in it is left out.
    const Case cases[] = {
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\n\r\n\r", {"a\rb"}},  // an inner carriage return is an ordinary character
        {"\u3000 x \u2029\n\u0085y\u202f\n\t\v\f\n", {"x", "y"}},
        {"\n\n\nlast", {"last"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(collect_note_lines(c.text), c.lines) << c.text;
    }

    const std::string text = "one\n\n two \n";
    // The caller keeps the position, and each call moves it past the line it returns and past
    // blank lines on the way.
    std::size_t pos = 0;
    EXPECT_EQ(note_line_iter(text, pos), "one");
    EXPECT_EQ(note_line_iter(text, pos), "two");
    EXPECT_EQ(note_line_iter(text, pos), std::nullopt);
    // Once the lines run out, the position rests at the end of the text.
    EXPECT_EQ(pos, text.size());
}

}  // namespace
}  // namespace pralune
