// A playlist thumbnail end to end (helper start, render at 360 px, PNG out and back in)
// beside pdftoppm and mutool draw making the same 360 px PNG of the same first page.
// bench/thumbnail_compare.sh prints the ratios.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controller/thumbnail_helper.h"
#include "platform/process.h"

namespace {

const std::string SAMPLE_PDF = PRALUNE_SOURCE_DIR "/samples/welcome.pdf";

// An unset or empty PRALUNE_BENCH_PDF falls back to the sample. The three benchmarks all ask here,
// so they work on the same document.
std::string bench_pdf() {
    const char* chosen = std::getenv("PRALUNE_BENCH_PDF");
    return chosen && *chosen ? chosen : SAMPLE_PDF;
}

void BM_ThumbnailJob(benchmark::State& state) {
    const std::string pdf = bench_pdf();
    const pralune::ThumbnailHelperConfig config{.exe_path = PRALUNE_BUILD_DIR "/pralune", .folder = {}};
    for (auto _ : state) {
        auto image = pralune::spawn_thumbnail_helper(pdf, 360, config);
        // A picture of another width would make the comparison with the other tools unequal, so it
        // ends the benchmark as an error.
        if (!image || (*image)->width != 360) {
            state.SkipWithError(image ? "picture is not 360 px wide" : image.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(image);
    }
}
// The work happens in a child process, which this process's CPU time would miss, so wall-clock
// time is used.
BENCHMARK(BM_ThumbnailJob)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times one external command from spawn to exit. The program is looked up on the search path, and
// a failed start or non-zero exit code stops the benchmark.
void run_tool(benchmark::State& state, std::vector<std::string> argv) {
    pralune::platform::SpawnOptions options;
    options.argv = std::move(argv);
    options.search_path = true;
    options.stdout_mode = pralune::platform::ChildOutput::Discard;
    options.stderr_mode = pralune::platform::ChildOutput::Discard;
    for (auto _ : state) {
        auto child = pralune::platform::ChildProcess::spawn(options);
        if (!child) {
            state.SkipWithError(child.error().c_str());
            return;
        }
        auto status = child->wait();
        if (!status || status->code != 0) {
            state.SkipWithError((options.argv[0] + " failed").c_str());
            return;
        }
    }
}

void BM_ThumbnailPdftoppm(benchmark::State& state) {
    const auto out = std::filesystem::temp_directory_path() / "pralune_bench_pdftoppm";
    // Only page 1 is drawn; -1 for the height lets pdftoppm keep the page's proportions at 360 px
    // wide. The output argument is a name prefix, not a full file name.
    run_tool(state, {"pdftoppm", "-png", "-f", "1", "-l", "1", "-scale-to-x", "360", "-scale-to-y", "-1",
                     bench_pdf(), out.string()});
    std::filesystem::remove(out.string() + "-1.png");
}
BENCHMARK(BM_ThumbnailPdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailMutoolDraw(benchmark::State& state) {
    const auto out = std::filesystem::temp_directory_path() / "pralune_bench_mutool.png";
    // mutool takes the complete output name, and its .png extension selects the format. Each
    // iteration overwrites the same file, which is removed after the timed loop.
    run_tool(state, {"mutool", "draw", "-q", "-w", "360", "-o", out.string(), bench_pdf(), "1"});
    std::filesystem::remove(out);
}
BENCHMARK(BM_ThumbnailMutoolDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
