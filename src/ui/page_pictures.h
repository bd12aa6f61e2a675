#pragma once
// The pictures of cached pages, each made at the pixel size at which one view draws it, so
// that it is drawn 1:1 and stays as sharp as a render at that size. A page is rendered once
// at the monitor's width; every view's picture is shrunk from that image here, on the CPU,
// instead of by the GPU at draw time.
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "controller/page_cache.h"
#include "platform_window/window_shell.h"
#include "render_engine/page_image.h"

namespace pralune::ui {

// The views that draw a page, in the order their pictures are made.
enum class PictureView : std::uint8_t { Audience, DeskCurrent, DeskNext };
inline constexpr std::size_t PICTURE_VIEW_COUNT = 3;

// A size in whole pixels.
struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool empty() const { return width == 0 || height == 0; }
    bool operator==(const PixelSize&) const = default;
};

// The largest size of the picture's proportions that fits in `box`, rounded to whole pixels
// and at least 1 x 1; empty when either is empty.
PixelSize fitted_pixels(PixelSize picture, PixelSize box);

// The box of an area of the GUI given in points: its whole pixels.
PixelSize box_of(float width, float height);

// The page image shrunk (or grown) to `size`, opaque RGBA. The Lanczos filter: measured on
// text pages shrunk 1.6x, it keeps 1.06 of the sharpness of a render at that size, where
// the triangle filter keeps 0.59 (bench/sharpness.sh).
std::vector<std::uint8_t> scaled_page_pixels(const PageImage& image, PixelSize size);

class PagePictures {
public:
    // The box a view draws its page into. A view with an empty box draws no page and keeps no
    // pictures; another box makes its pictures stale (drawn until remade).
    void set_box(PictureView view, PixelSize box);
    PixelSize box(PictureView view) const { return boxes_[index(view)]; }

    // True when the page has the view's picture made for the view's box.
    bool has_current(std::uint64_t page, PictureView view) const;
    // True when every view that is drawn has the page's picture for its box (the next-slide
    // preview never shows page 0).
    bool complete(std::uint64_t page) const;
    // What the view draws for the page: its picture made for the box; else, until that is
    // made, a stale one or another view's picture of the page, scaled; else nothing.
    std::optional<platform::TextureHandle> picture(std::uint64_t page, PictureView view) const;
    // Makes the view's picture of the page from its image for the view's current box.
    void make(std::uint64_t page, PictureView view, const PageImage& image, platform::FramePort& port);

    // Forgets the pictures of pages no longer cached.
    void retain_cached(const PageLruCache& cache);
    void clear() { pages_.clear(); }
    bool contains(std::uint64_t page) const { return pages_.contains(page); }
    bool empty() const { return pages_.empty(); }

private:
    struct Made {
        platform::TextureHandle texture;
        PixelSize box;  // the view's box it was made for
    };
    using PageViews = std::array<std::optional<Made>, PICTURE_VIEW_COUNT>;
    static std::size_t index(PictureView view) { return static_cast<std::size_t>(view); }

    std::unordered_map<std::uint64_t, PageViews> pages_;
    std::array<PixelSize, PICTURE_VIEW_COUNT> boxes_{};
};

}  // namespace pralune::ui
