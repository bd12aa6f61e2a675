// fontconfig's fallback list as the program reads it.
#include <gtest/gtest.h>

#include "platform/font_fallback.h"

namespace pralune::test {
namespace {

using Ranges = std::vector<std::pair<char32_t, char32_t>>;

TEST(FontFallback, ListLinesAndTheirCharsets) {
    const auto fonts = platform::parse_fallback_list(
        "/f/DejaVuSans.ttf\t0\t20-7e a0-2e9 3a3-3ce\n"
        "/f/a b\tc.ttc\t2\t4e00-9fff 3042\n"     // a tab in the name: not one of ours to read
        "/f/Noto CJK.ttc\t2\t3042 4e00-9fff\n"   // ranges come sorted
        "/f/no-index.ttf\t\t20-7e\n"
        "/f/bad-range.ttf\t0\t7e-20\n"
        "/f/not-hex.ttf\t0\t20-zz\n"
        "/f/empty.ttf\t0\t\n"
        "/f/negative.ttf\t-1\t20\n"
        "\t0\t20\n"
        "/f/last.ttf\t0\t41");
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_EQ(fonts[0].file, "/f/DejaVuSans.ttf");
    EXPECT_EQ(fonts[0].index, 0);
    EXPECT_EQ(fonts[0].coverage, (Ranges{{0x20, 0x7e}, {0xa0, 0x2e9}, {0x3a3, 0x3ce}}));
    EXPECT_EQ(fonts[1].file, "/f/Noto CJK.ttc");
    EXPECT_EQ(fonts[1].index, 2);
    EXPECT_EQ(fonts[1].coverage, (Ranges{{0x3042, 0x3042}, {0x4e00, 0x9fff}}));
    EXPECT_EQ(fonts[2].file, "/f/last.ttf");

    const struct {
        char32_t c;
        bool covered;
    } cases[] = {{0x1f, false}, {0x20, true}, {0x7e, true}, {0x7f, false}, {0x3a3, true},
                 {0x3ce, true}, {0x3cf, false}, {0x10ffff, false}};
    for (const auto& c : cases) EXPECT_EQ(fonts[0].covers(c.c), c.covered) << std::hex << unsigned(c.c);
    EXPECT_TRUE(fonts[1].covers(0x3042) && fonts[1].covers(0x6771) && !fonts[1].covers(0x3043));
}

// The real fontconfig, where the machine has it: the sans-serif list covers Latin.
TEST(FontFallback, SystemListCoversLatin) {
    auto fonts = platform::system_fallback_fonts();
    if (!fonts) GTEST_SKIP() << fonts.error();
    ASSERT_FALSE(fonts->empty());
    EXPECT_TRUE(fonts->front().covers(U'A'));
}

}  // namespace
}  // namespace pralune::test
