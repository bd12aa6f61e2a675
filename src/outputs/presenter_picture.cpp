#include "outputs/presenter_picture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>

#include "outputs/feed_format.h"
#include "outputs/picture_pixels.h"
#include "outputs/rgba_source.h"
#include "outputs/triangle_resize.h"
#include "platform/threads.h"

namespace pralune {
namespace {

constexpr const char* kInvalidImage = "Imagem invalida";

struct Area {
    std::uint32_t x, y, width, height;
};

struct Layout {
    Area current;
    Area next;
};

Layout presenter_layout(std::uint32_t w, std::uint32_t h) {
    const std::int64_t m = std::max<std::uint32_t>(8, w / 80);
    const std::int64_t c = std::max<std::uint32_t>(240, w / 3);
    std::int64_t d = std::max<std::int64_t>(std::int64_t{w} - c - 3 * m, 0);
    if (d < 3) d = 2;
    d &= ~std::int64_t{1};
    std::int64_t f = std::max<std::int64_t>(std::int64_t{h} - 2 * m, 0);
    if (f < 3) f = 2;
    const std::int64_t column = c & ~std::int64_t{1};
    const auto u = [](std::int64_t v) { return static_cast<std::uint32_t>(v); };
    return {{u(m), u(m), u(d), u(f)}, {u(d + 2 * m), u(m), u(column), u(f)}};
}

// Rounds halves away from zero, at least 2, saturating at the u32 range.
std::uint32_t fitted_side(float value) {
    const float r = std::max(std::round(value), 2.0f);
    if (!(r < 4294967296.0f)) return UINT32_MAX;
    return static_cast<std::uint32_t>(r);
}

// Fits the page into the area keeping its aspect; the 0.01 scale floor can make it
// larger than a tiny area, which the blit then clips.
std::pair<std::uint32_t, std::uint32_t> fit_page(std::uint32_t w, std::uint32_t h, std::uint32_t area_w,
                                                 std::uint32_t area_h) {
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float s = std::max(std::min(static_cast<float>(area_w) / fw, static_cast<float>(area_h) / fh), 0.01f);
    return {fitted_side(fw * s) & ~std::uint32_t{1}, fitted_side(s * fh)};
}

std::optional<RgbaSource> page_source(const PageImage& page) {
    return checked_rgba_source(page.pixels, page.width, page.height);
}

// Copies rows of a source view into the canvas with clipping, alpha set to 255.
void blit_source(std::uint8_t* canvas, std::uint32_t canvas_width, std::uint32_t canvas_height,
                 const RgbaSource& source, std::uint32_t x, std::uint32_t y) {
    if (source.width == 0 || source.height == 0 || x >= canvas_width || y >= canvas_height) return;
    const std::uint32_t cols = std::min(source.width, canvas_width - x);
    const std::uint32_t rows = std::min(source.height, canvas_height - y);
    for (std::uint32_t r = 0; r < rows; ++r) {
        rgba_row_opaque(source.pixels + std::size_t{r} * source.width * 4,
                        canvas + ((std::size_t{y} + r) * canvas_width + x) * 4, cols);
    }
}

// Resizes the page to its fit in `area` and places it centred there.
bool place_page(std::vector<std::uint8_t>& canvas, std::uint32_t w, std::uint32_t h, const RgbaSource& page,
                const Area& area) {
    const auto [nw, nh] = fit_page(page.width, page.height, area.width, area.height);
    const std::uint32_t x = area.x + (area.width > nw ? (area.width - nw) / 2 : 0);
    const std::uint32_t y = area.y + (area.height > nh ? (area.height - nh) / 2 : 0);
    if (nw == page.width && nh == page.height) {
        blit_source(canvas.data(), w, h, page, x, y);
        return true;
    }
    const bool inside = std::uint64_t{x} + nw <= w && std::uint64_t{y} + nh <= h;
    if (inside) {
        // The common case: resize straight into the canvas.
        const std::size_t stride = std::size_t{w} * 4;
        std::uint8_t* target = canvas.data() + std::size_t{y} * stride + std::size_t{x} * 4;
        resize_triangle(page, target, nw, nh, stride, PixelOrder::RgbOpaque);
        return true;
    }
    if (!holds_pixels(kMaxPictureBytes, nw, nh)) return false;
    RgbaImage resized;
    resized.width = nw;
    resized.height = nh;
    resized.pixels.resize(std::size_t{nw} * nh * 4);
    resize_triangle(page, resized.pixels.data(), nw, nh, std::size_t{nw} * 4, PixelOrder::RgbOpaque);
    blit_rgba(canvas, w, h, resized, x, y);
    return true;
}

// A page's place on the canvas and how its rows are made.
struct PlacedPage {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    RgbaSource source;
};

std::optional<PlacedPage> placed_page(const RgbaSource& page, const Area& area, std::uint32_t w, std::uint32_t h) {
    const auto [nw, nh] = fit_page(page.width, page.height, area.width, area.height);
    PlacedPage placed;
    placed.x = area.x + (area.width > nw ? (area.width - nw) / 2 : 0);
    placed.y = area.y + (area.height > nh ? (area.height - nh) / 2 : 0);
    placed.width = nw;
    placed.height = nh;
    placed.source = page;
    if (std::uint64_t{placed.x} + nw > w || std::uint64_t{placed.y} + nh > h) return std::nullopt;
    return placed;
}

// Writes the page's row for canvas row y into `line` (the canvas row), when it has one.
void place_row(const PlacedPage& page, std::optional<TriangleRows>& resize, std::uint32_t y, std::uint8_t* line) {
    if (y < page.y || y >= page.y + page.height) return;
    std::uint8_t* at = line + std::size_t{page.x} * 4;
    const std::uint32_t row = y - page.y;
    if (resize) {
        resize->row(row, at);
    } else {
        rgba_row_opaque(page.source.pixels + std::size_t{row} * page.source.width * 4, at, page.width);
    }
}

// Canvas rows are made in runs of this many; each thread takes the next run not yet taken,
// so a thread slowed down by a busy core holds up no more than its run.
constexpr std::uint32_t kRowsPerRun = 16;

// One thread's share of the canvas: its own copies of the resizers, which keep per-row
// state, and the runs it takes. Makes no allocation once built.
struct CanvasRows {
    std::uint8_t* canvas;
    std::uint32_t width, height;
    const PlacedPage* pages[2];
    std::optional<TriangleRows> resizes[2];
    std::atomic<std::uint32_t>* next_run;

    // Black wherever no page has a pixel on row y, so that each byte is written once.
    void fill_around_pages(std::uint32_t y, std::uint8_t* line) const {
        const PlacedPage* on_row[2] = {};
        int count = 0;
        for (const PlacedPage* page : pages) {
            if (page && y >= page->y && y < page->y + page->height) on_row[count++] = page;
        }
        if (count == 2 && on_row[1]->x < on_row[0]->x) std::swap(on_row[0], on_row[1]);
        std::uint32_t x = 0;
        for (int i = 0; i < count; ++i) {
            if (on_row[i]->x > x) fill_pixels(line + std::size_t{x} * 4, on_row[i]->x - x, kOpaqueBlack);
            x = std::max(x, on_row[i]->x + on_row[i]->width);
        }
        if (x < width) fill_pixels(line + std::size_t{x} * 4, width - x, kOpaqueBlack);
    }

    void run() {
        const std::size_t stride = std::size_t{width} * 4;
        for (;;) {
            const std::uint32_t begin = next_run->fetch_add(1, std::memory_order_relaxed) * kRowsPerRun;
            if (begin >= height) return;
            const std::uint32_t end = std::min(height, begin + kRowsPerRun);
            for (std::uint32_t y = begin; y < end; ++y) {
                std::uint8_t* line = canvas + y * stride;
                fill_around_pages(y, line);
                for (int i = 0; i < 2; ++i) {
                    if (pages[i]) place_row(*pages[i], resizes[i], y, line);
                }
            }
        }
    }
};

// Joins the helpers however the calling thread leaves.
struct Helpers {
    std::vector<std::thread> threads;
    ~Helpers() {
        for (std::thread& t : threads) t.join();
    }
};

// Both pages inside the canvas: `threads` threads (the calling one among them) make the
// canvas rows. Each canvas byte is written once where the pages do not overlap. A thread that cannot be started leaves its runs to the others.
std::vector<std::uint8_t> fused_canvas(std::uint32_t w, std::uint32_t h, const PlacedPage& current,
                                       const PlacedPage* next, unsigned threads, std::vector<std::uint8_t> reuse) {
    // Every byte is written below, so a buffer of the same size is taken as it is.
    std::vector<std::uint8_t> pixels = std::move(reuse);
    pixels.resize(std::size_t{w} * h * 4);
    std::atomic<std::uint32_t> next_run{0};
    const auto resize_of = [](const PlacedPage* page) {
        std::optional<TriangleRows> resize;
        if (page && (page->width != page->source.width || page->height != page->source.height)) {
            resize.emplace(page->source, page->width, page->height, PixelOrder::RgbOpaque);
        }
        return resize;
    };
    CanvasRows own{pixels.data(), w, h, {&current, next}, {resize_of(&current), resize_of(next)}, &next_run};
    const std::uint32_t runs = (h + kRowsPerRun - 1) / kRowsPerRun;
    threads = std::clamp(threads, 1u, std::min(kMostPresenterThreads, std::max(runs, 1u)));
    // Every share is built here, so that a failed allocation stays on the calling thread.
    std::vector<CanvasRows> shares(threads - 1, own);
    Helpers helpers;
    helpers.threads.reserve(shares.size());
    for (CanvasRows& share : shares) {
        try {
            helpers.threads.push_back(platform::spawn_joinable([&share] { share.run(); }));
        } catch (const std::system_error&) {
            break;
        }
    }
    own.run();
    return pixels;
}

}  // namespace

unsigned presenter_threads() {
    // Asked once: the library reads the count from a system file on every call.
    static const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostPresenterThreads);
    return threads;
}

std::expected<RgbaImage, std::string> copy_page_image_rgba(const PageImage& page) {
    const auto source = page_source(page);
    if (!source) return std::unexpected(std::string(kInvalidImage));
    RgbaImage image;
    image.width = source->width;
    image.height = source->height;
    image.pixels.assign(source->pixels, source->pixels + std::size_t{source->width} * source->height * 4);
    return image;
}

void blit_rgba(std::span<std::uint8_t> canvas, std::uint32_t canvas_width, std::uint32_t canvas_height,
               const RgbaImage& source, std::uint32_t x, std::uint32_t y) {
    if (!holds_pixels(canvas.size(), canvas_width, canvas_height) ||
        !holds_pixels(source.pixels.size(), source.width, source.height)) {
        return;
    }
    blit_source(canvas.data(), canvas_width, canvas_height, RgbaSource{source.pixels.data(), source.width, source.height},
                x, y);
}

std::expected<PageImage, std::string> compose_presenter_feed(std::uint32_t width, std::uint32_t height,
                                                             const PageImage& current, const PageImage* next,
                                                             unsigned threads, std::vector<std::uint8_t> reuse) {
    const auto current_source = page_source(current);
    if (!current_source || width > kMaxFeedSide || height > kMaxFeedSide) {
        return std::unexpected(std::string(kInvalidImage));
    }
    std::optional<RgbaSource> next_source;
    if (next) {
        next_source = page_source(*next);
        if (!next_source) return std::unexpected(std::string(kInvalidImage));
    }
    PageImage out;
    out.width = width;
    out.height = height;
    const Layout layout = presenter_layout(width, height);
    auto placed_current = placed_page(*current_source, layout.current, width, height);
    std::optional<PlacedPage> placed_next;
    if (next_source) placed_next = placed_page(*next_source, layout.next, width, height);
    if (placed_current && (!next_source || placed_next)) {
        out.pixels = fused_canvas(width, height, *placed_current, placed_next ? &*placed_next : nullptr, threads,
                                  std::move(reuse));
        return out;
    }
    // A page reaching past the canvas (tiny canvases only): drawn over black with clipping.
    out.pixels = opaque_black_pixels(width, height);
    if (!place_page(out.pixels, width, height, *current_source, layout.current)) {
        return std::unexpected(std::string(kInvalidImage));
    }
    if (next_source && !place_page(out.pixels, width, height, *next_source, layout.next)) {
        return std::unexpected(std::string(kInvalidImage));
    }
    // Straight to premultiplied leaves opaque pixels unchanged, and every pixel is opaque.
    return out;
}

}  // namespace pralune
