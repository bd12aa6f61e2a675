// The runtime start runs once per process, so each failing start is tried in a child
// process of its own (a re-run of this test binary).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "ndi_output/ndi_runtime.h"
#include "ndi_output/ndi_sender.h"
#include "ndi_standin.h"

namespace pralune {
namespace {

struct StartFailure {
    const char* fail_step;      // handed to the stand-in; null: the runtime file is missing
    const char* text_start;     // the error text, or its start
    bool whole_text;
    std::uint64_t cpu_checks;   // after two starts
    std::uint64_t initializations;
};

// Runs in the child: two starts must fail alike and the runtime must be asked only once.
[[noreturn]] void two_failing_starts(const StartFailure& c) {
    std::optional<test::NdiStandin*> standin;
    if (c.fail_step != nullptr) {
        setenv("PRALUNE_STANDIN_NDI_FAIL", c.fail_step, 1);
        standin = &test::NdiStandin::get();
    } else {
        set_ndi_runtime_files({"/nonexistent/pralune/libndi.so.6"});
    }
    const auto first = NdiSender::start({"Pralune (Audience)", 64, 36, 30});
    const auto second = NdiSender::start({"Pralune (Presenter)", 64, 36, 30});
    bool ok = !first && !second && first.error() == second.error();
    if (!first) {
        std::fprintf(stderr, "start: %s\n", first.error().c_str());
        const std::string& text = first.error();
        ok = ok && (c.whole_text ? text == c.text_start : text.rfind(c.text_start, 0) == 0);
    }
    if (standin) {
        const StandinNdiCounts counts = (*standin)->counts();
        ok = ok && counts.cpu_checks == c.cpu_checks && counts.initializations == c.initializations &&
             counts.creates == 0;
        std::fprintf(stderr, "cpu checks %llu, initializations %llu\n",
                     static_cast<unsigned long long>(counts.cpu_checks),
                     static_cast<unsigned long long>(counts.initializations));
    }
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

TEST(NdiRuntimeStart, AFailedStartFailsEveryStartWithTheSameText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(two_failing_starts({"cpu", "NDI: CPU não suporta requisitos do runtime", true, 1, 0}),
                testing::ExitedWithCode(0), "start: NDI: CPU n");
    EXPECT_EXIT(two_failing_starts({"initialize", "NDI: falha ao inicializar biblioteca: NotSupported", true, 1, 1}),
                testing::ExitedWithCode(0), "start: NDI: falha ao inicializar biblioteca: NotSupported");
    // The missing runtime is named, with the loader's own reason.
    EXPECT_EXIT(two_failing_starts({nullptr, "NDI: falha ao carregar runtime libndi.so.6: ", false, 0, 0}),
                testing::ExitedWithCode(0),
                "start: NDI: falha ao carregar runtime libndi.so.6: /nonexistent/pralune/libndi.so.6: cannot open "
                "shared object file");
}

}  // namespace
}  // namespace pralune
