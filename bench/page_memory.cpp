// Resident memory while stepping a 36-page deck forward and back three times through the
// real render worker into a page cache of the program's size, printed after each pass
// beside what the cache holds and the free memory the C allocator keeps.
//   build/bench/page_memory [PDF]   (default: a 36-page A4 deck written here, rendered 1920 wide)
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "controller/page_cache.h"
#include "platform/channel.h"
#include "render_engine/render_worker.h"
#include "support/pdf_writer.h"

namespace {

constexpr std::uint64_t kWidth = 1920;
constexpr std::uint64_t kDeckPages = 36;

// Walks the file word by word up to the VmRSS entry, whose value is in kB: 204800 gives 200.
// Without that entry, or without the file, the result is 0.
double resident_mb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    double kb = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> kb;
            break;
        }
    }
    return kb / 1024.0;
}

// Counts pixel bytes only, not the cache's own bookkeeping. The page numbers come from order(), so
// get() is asked only for pages the cache lists.
double cached_mb(const pralune::PageLruCache& cache) {
    double bytes = 0;
    for (const auto page : cache.order()) bytes += static_cast<double>(cache.get(page)->pixels.size());
    return bytes / (1024.0 * 1024.0);
}

// Gives the path, or an empty string when writing fails, which main checks. The file name is
// fixed, so each run writes to the same path.
std::string write_deck() {
    pralune::test::PdfSpec deck;
    for (std::uint64_t p = 0; p < kDeckPages; ++p) {
        pralune::test::PdfPage page;
        page.width = pralune::test::A4_WIDTH;
        page.height = pralune::test::A4_HEIGHT;
        for (int line = 0; line < 40; ++line) {
            page.lines.push_back("Slide " + std::to_string(p + 1) + ", line " + std::to_string(line + 1) +
                                 ": the quick brown fox jumps over the lazy dog");
        }
        deck.pages.push_back(page);
    }
    const auto path = std::filesystem::temp_directory_path() / "pralune_page_memory.pdf";
    if (!pralune::test::write_pdf(path, deck)) return {};
    return path.string();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string pdf = argc > 1 ? argv[1] : write_deck();
    if (pdf.empty()) {
        std::fprintf(stderr, "cannot write the deck\n");
        return 1;
    }
    auto [command_sender, command_receiver] = pralune::make_channel<pralune::RenderCommand>();
    auto [result_sender, result_receiver] = pralune::make_channel<pralune::RenderResult>();
    // The worker gets one end of each channel; main keeps the command sender and the result
    // receiver.
    pralune::start_render_worker({std::move(result_sender), std::move(command_receiver), false});

    (void)command_sender.send(pralune::render_command::OpenDocument{pdf, 1});
    std::uint64_t pages = 0;
    if (auto opened = result_receiver.recv(); opened) {
        if (const auto* d = std::get_if<pralune::render_result::DocumentOpened>(&*opened)) pages = d->page_count;
    }
    // Zero covers a closed channel, a reply other than DocumentOpened and a document without
    // pages.
    if (pages == 0) {
        std::fprintf(stderr, "cannot open %s\n", pdf.c_str());
        return 1;
    }
    pralune::PageLruCache cache;  // the program's default capacity
    std::printf("%llu pages at %llu px, cache of %llu pages\n", static_cast<unsigned long long>(pages),
                static_cast<unsigned long long>(kWidth), static_cast<unsigned long long>(cache.capacity()));
    std::printf("%-10s %12s %12s %12s %14s\n", "pass", "resident MB", "cached MB", "free kept MB", "resident-cache");
    for (int pass = 0; pass < 6; ++pass) {
        const bool forward = pass % 2 == 0;
        for (std::uint64_t i = 0; i < pages; ++i) {
            // With 36 pages a back pass runs from 35 down to 0, so it begins on the page the
            // forward pass ended on.
            const std::uint64_t page = forward ? i : pages - 1 - i;
            (void)command_sender.send(pralune::render_command::RenderPage{1, page, kWidth});
            // Waiting for a reply before the next command keeps rendered pages from piling up in
            // the channel, where they would count as resident but not as cached.
            auto result = result_receiver.recv();
            if (!result) return 1;
            auto* rendered = std::get_if<pralune::render_result::PageRendered>(&*result);
            if (!rendered) {
                std::fprintf(stderr, "page %llu did not render\n", static_cast<unsigned long long>(page));
                return 1;
            }
            // Moving the image avoids a second copy of its pixels. rendered points into result, so
            // it is good only within this round of the loop.
            cache.insert(page, std::move(rendered->image));
        }
        // fordblks is the free memory malloc holds; mallinfo2 counts in size_t, so totals above 2
        // GB do not wrap as in mallinfo's int fields.
        const struct mallinfo2 info = mallinfo2();
        const double resident = resident_mb(), cached = cached_mb(cache);
        std::printf("%-10s %12.0f %12.0f %12.0f %14.0f\n", forward ? "forward" : "back", resident, cached,
                    static_cast<double>(info.fordblks) / (1024.0 * 1024.0), resident - cached);
        std::fflush(stdout);
    }
    return 0;
}
