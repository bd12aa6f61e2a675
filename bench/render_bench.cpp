// One page render through the engine at the widths the program asks for most.
#include <benchmark/benchmark.h>

#include "render_engine/pdfium_engine.h"

namespace {

// Binding the library and opening the document happen once, before the loop, so the time per
// iteration is that of render_page alone.
void BM_RenderPage(benchmark::State& state) {
    pralune::PdfiumSearch search;
    search.libraries = {PRALUNE_BUILD_DIR "/libpdfium.so"};
    search.stored_copy = false;
    pralune::PdfiumEngine engine(search);
    // After SkipWithError the function has to return without entering the loop; the error text
    // then appears in the benchmark's report.
    if (auto bound = engine.bind(); !bound) {
        state.SkipWithError(bound.error().c_str());
        return;
    }
    if (auto opened = engine.open_document(PRALUNE_SOURCE_DIR "/samples/welcome.pdf"); !opened) {
        state.SkipWithError(opened.error().c_str());
        return;
    }
    const auto width = static_cast<std::uint32_t>(state.range(0));
    // Page index 0 is the first page.
    for (auto _ : state) benchmark::DoNotOptimize(engine.render_page(0, width));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderPage)->Arg(960)->Arg(1920)->Unit(benchmark::kMillisecond);

}  // namespace
