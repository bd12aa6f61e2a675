/*
 * Scales page images to the pixel size of each view's box and keeps the results as textures, by
 * page and view. `set_box` states the size wanted, `has_current` and `complete` tell whether
 * pictures for it exist, and `make` produces them. `picture` reads whatever is there, even if it
 * was made for an earlier box.
 */
#include "ui/page_pictures.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <fmt/format.h>

#include "outputs/rgba_source.h"
#include "outputs/lanczos_resize.h"

namespace pralune::ui {

namespace {

constexpr std::string_view VIEW_NAMES[PICTURE_VIEW_COUNT] = {"audience", "desk", "next"};

// At least 1, so a very thin picture keeps a visible side: 4000x1 in a 100x100 box becomes 100x1.
std::uint32_t whole_pixels(double v) { return static_cast<std::uint32_t>(std::max(1.0, std::round(v))); }

}  // namespace

PixelSize fitted_pixels(PixelSize picture, PixelSize box) {
    if (picture.empty() || box.empty()) return {};
    // The smaller ratio keeps both sides inside the box: 1600x900 in 800x600 gives min(0.5, 0.667)
    // = 0.5, hence 800x450.
    const double scale = std::min(double(box.width) / picture.width, double(box.height) / picture.height);
    // The side that sets the scale fills the box exactly; the other is rounded.
    return PixelSize{std::min(box.width, whole_pixels(picture.width * scale)),
                     std::min(box.height, whole_pixels(picture.height * scale))};
}

PixelSize box_of(float width, float height) {
    // Written as negated comparisons so that NaN also gives an empty box; a side of 0.9 does too.
    if (!(width >= 1) || !(height >= 1)) return {};
    return PixelSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

std::vector<std::uint8_t> scaled_page_pixels(const PageImage& image, PixelSize size) {
    std::vector<std::uint8_t> out(std::size_t(size.width) * size.height * 4);
    const auto source = checked_rgba_source(image.pixels, image.width, image.height);
    // A rejected source gives a zero-filled, fully transparent buffer of the requested size.
    if (!source || size.empty()) return out;
    if (source->width == size.width && source->height == size.height) {
        std::copy_n(image.pixels.begin(), out.size(), out.begin());
        return out;
    }
    // A few threads share the rows: the frame that makes a picture waits for it.
    static const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    resize_lanczos3(*source, out.data(), size.width, size.height, std::size_t(size.width) * 4, threads);
    return out;
}

void PagePictures::set_box(PictureView view, PixelSize box) {
    boxes_[index(view)] = box;
    // After a change to another non-empty box the old textures stay, so `picture` has something to
    // show until `make` replaces them.
    if (!box.empty()) return;
    for (auto& [page, views] : pages_) views[index(view)].reset();
}

bool PagePictures::has_current(std::uint64_t page, PictureView view) const {
    const auto found = pages_.find(page);
    if (found == pages_.end()) return false;
    const auto& made = found->second[index(view)];
    return made && made->box == boxes_[index(view)];
}

bool PagePictures::complete(std::uint64_t page) const {
    for (std::size_t v = 0; v < PICTURE_VIEW_COUNT; ++v) {
        const auto view = static_cast<PictureView>(v);
        // Views without a box need no picture, and page 0 never follows another page, so it needs
        // none as the next one.
        if (boxes_[v].empty() || (view == PictureView::DeskNext && page == 0)) continue;
        if (!has_current(page, view)) return false;
    }
    return true;
}

std::optional<platform::TextureHandle> PagePictures::picture(std::uint64_t page, PictureView view) const {
    const auto found = pages_.find(page);
    if (found == pages_.end()) return std::nullopt;
    const PageViews& views = found->second;
    if (views[index(view)]) return views[index(view)]->texture;
    // Another view's picture of the same page, at the wrong size, stands in until the right one is
    // made.
    for (const auto& made : views) {
        if (made) return made->texture;
    }
    return std::nullopt;
}

void PagePictures::make(std::uint64_t page, PictureView view, const PageImage& image, platform::FramePort& port) {
    const PixelSize box = boxes_[index(view)];
    const PixelSize size = fitted_pixels(PixelSize{static_cast<std::uint32_t>(image.width),
                                                   static_cast<std::uint32_t>(image.height)}, box);
    if (size.empty()) return;
    // Drawn at its own size, the picture needs no mipmaps.
    auto texture = port.make_texture(fmt::format("page_{}_{}", page, VIEW_NAMES[index(view)]), size.width, size.height,
                                     scaled_page_pixels(image, size), platform::TextureScaling::OneToOne);
    // Records the box, not the fitted size, because `has_current` compares boxes: the 800x450
    // picture above is stored under 800x600.
    pages_[page][index(view)] = Made{std::move(texture), box};
}

void PagePictures::retain_cached(const PageLruCache& cache) { prune_page_textures(pages_, cache); }

}  // namespace pralune::ui
