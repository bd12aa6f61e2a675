#include "cli/window_module.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "mode_runner.h"
#include "support/temp_folder.h"

namespace pralune::cli {
namespace {

namespace fs = std::filesystem;

// Every command-line mode (one run per playlist thumbnail) pays for each library the
// program needs at start; the window libraries belong to the module only.
TEST(WindowModule, ProgramStartsWithoutTheWindowLibraries) {
    const test::ModeRun run = test::run_pralune({PRALUNE_BUILD_DIR "/pralune"}, "/usr/bin/ldd");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    ASSERT_NE(run.output.find("libc.so"), std::string::npos) << run.output;
    for (const char* library : {"libSDL2", "libGL", "libOpenGL", "libX11", "libXrandr", "libfmt", "libpralune_window"}) {
        EXPECT_EQ(run.output.find(library), std::string::npos) << library << " in:\n" << run.output;
    }
    const test::ModeRun module = test::run_pralune({PRALUNE_BUILD_DIR "/" + std::string(WINDOW_MODULE_FILE)}, "/usr/bin/ldd");
    EXPECT_NE(module.output.find("libSDL2"), std::string::npos) << module.output;
}

// A program whose folder lacks the module ends like any other window shell failure.
TEST(WindowModule, MissingModuleEndsWithTheStartBox) {
    test::TempFolder dir;
    const fs::path copy = dir / "pralune";
    fs::copy_file(PRALUNE_BUILD_DIR "/pralune", copy);
    const test::ModeRun run = test::run_pralune({}, copy.string(), {"PRALUNE_NO_MESSAGE_BOX=1"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.output.starts_with("Pralune - Erro\nErro ao iniciar a aplicação:\n")) << run.output;
    EXPECT_NE(run.output.find(copy.parent_path().string() + "/" + WINDOW_MODULE_FILE), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nError: "), std::string::npos) << run.output;
}

}  // namespace
}  // namespace pralune::cli
