// Sharpness of a picture: the variance of the Laplacian (4-neighbour kernel) of its grey
// levels, higher is sharper. bench/sharpness.sh runs it on the projector's screenshot and
// on direct renders of the same page.
//   sharpness PICTURE.png                        the whole picture
//   sharpness SHOT.png LEFT TOP WIDTH HEIGHT     the page found inside that area of a screenshot:
//                                                the box of its pixels brighter than the black around it
//   sharpness --crop SHOT.png LEFT TOP WIDTH HEIGHT OUT.png   that page's crop as its own PNG
//   sharpness --fine-page OUT.pdf     writes a portrait page of small text between hairline rules
// Prints "WIDTH HEIGHT VARIANCE" of what it measured.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/image_file.h"
#include "platform/png_codec.h"
#include "platform/whole_file.h"
#include "support/pdf_writer.h"

namespace {

using pralune::platform::RgbaImage;

struct Area {
    int left = 0, top = 0, width = 0, height = 0;
};

std::optional<RgbaImage> read_png(const std::string& path) {
    auto bytes = pralune::platform::read_whole_file(path);
    if (!bytes) {
        std::fprintf(stderr, "sharpness: %s\n", bytes.error().c_str());
        return std::nullopt;
    }
    auto image = pralune::platform::decode_png_rgba(*bytes);
    if (!image) {
        std::fprintf(stderr, "sharpness: %s: %s\n", path.c_str(), image.error().c_str());
        return std::nullopt;
    }
    return std::move(*image);
}

double grey(const RgbaImage& image, int x, int y) {
    const std::uint8_t* p = &image.pixels[(std::size_t(y) * image.width + std::size_t(x)) * 4];
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

// Over the pixels of `area` whose four neighbours lie inside it.
double laplacian_variance(const RgbaImage& image, Area area) {
    double sum = 0, squares = 0;
    std::size_t count = 0;
    for (int y = area.top + 1; y < area.top + area.height - 1; ++y) {
        for (int x = area.left + 1; x < area.left + area.width - 1; ++x) {
            const double v = grey(image, x - 1, y) + grey(image, x + 1, y) + grey(image, x, y - 1) +
                             grey(image, x, y + 1) - 4 * grey(image, x, y);
            sum += v;
            squares += v * v;
            ++count;
        }
    }
    if (count == 0) return 0;
    const double mean = sum / double(count);
    return squares / double(count) - mean * mean;
}

// The page is the box of pixels brighter than the near-black the window is cleared to.
std::optional<Area> page_in(const RgbaImage& image, Area within) {
    int left = within.left + within.width, right = -1, top = within.top + within.height, bottom = -1;
    for (int y = within.top; y < within.top + within.height; ++y) {
        for (int x = within.left; x < within.left + within.width; ++x) {
            if (grey(image, x, y) < 24) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < left || bottom < top) return std::nullopt;
    return Area{left, top, right - left + 1, bottom - top + 1};
}

std::optional<Area> parse_area(char** args, const RgbaImage& image) {
    Area a{std::atoi(args[0]), std::atoi(args[1]), std::atoi(args[2]), std::atoi(args[3])};
    if (a.left < 0 || a.top < 0 || a.width <= 0 || a.height <= 0 || a.left + a.width > int(image.width) ||
        a.top + a.height > int(image.height)) {
        std::fprintf(stderr, "sharpness: the area lies outside the %ux%u picture\n", image.width, image.height);
        return std::nullopt;
    }
    return a;
}

// A4 in 7 pt text, each line over a rule a quarter of a point thick, with a column of
// vertical hairlines beside it: what a soft picture loses first.
bool write_fine_page(const std::string& path) {
    namespace t = pralune::test;
    t::PdfPage page;
    page.width = t::A4_WIDTH;
    page.height = t::A4_HEIGHT;
    page.font_size = 7;
    for (int line = 0; line < 80; ++line) {
        page.lines.push_back(fmt::format("{:02} The quick brown fox jumps over the lazy dog; 0O 1l| e c a: {}", line + 1,
                                         "ΣΔ≈≠ {[()]} #%&"));
        const double y = page.height - 72 - line * 8.4 - 2.5;  // under the baseline, above the next line
        page.boxes.push_back(t::PdfColourBox{72, y, 380, 0.25, {0, 0, 0}, false});
    }
    for (int x = 0; x < 24; ++x) {
        page.boxes.push_back(t::PdfColourBox{470 + x * 2.5, 72, x % 2 ? 0.5 : 0.25, 690, {0.1, 0.1, 0.5}, false});
    }
    t::PdfSpec doc;
    doc.pages.push_back(std::move(page));
    return t::write_pdf(path, doc);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--fine-page") return write_fine_page(argv[2]) ? 0 : 1;
    const bool crop = argc == 8 && std::string(argv[1]) == "--crop";
    char** args = crop ? argv + 1 : argv;
    if (!(argc == 2 || argc == 6 || crop)) {
        std::fprintf(stderr, "usage: sharpness PICTURE.png [LEFT TOP WIDTH HEIGHT]\n"
                             "       sharpness --crop SHOT.png LEFT TOP WIDTH HEIGHT OUT.png\n");
        return 2;
    }
    const auto image = read_png(args[1]);
    if (!image) return 1;
    Area area{0, 0, int(image->width), int(image->height)};
    if (argc > 2) {
        const auto within = parse_area(args + 2, *image);
        if (!within) return 1;
        const auto page = page_in(*image, *within);
        if (!page) {
            std::fprintf(stderr, "sharpness: no page inside that area\n");
            return 1;
        }
        area = *page;
    }
    if (crop) {
        RgbaImage out;
        out.width = std::uint32_t(area.width);
        out.height = std::uint32_t(area.height);
        for (int y = area.top; y < area.top + area.height; ++y) {
            const auto* row = &image->pixels[(std::size_t(y) * image->width + std::size_t(area.left)) * 4];
            out.pixels.insert(out.pixels.end(), row, row + std::size_t(area.width) * 4);
        }
        if (auto written = pralune::platform::write_image_file(args[6], out); !written) {
            std::fprintf(stderr, "sharpness: %s\n", written.error().c_str());
            return 1;
        }
    }
    std::printf("%d %d %.1f\n", area.width, area.height, laplacian_variance(*image, area));
    return 0;
}
