/*
 * Gets a PDF's first page as a picture by running a helper program and reading back the PNG it
 * writes. spawn_thumbnail_helper chooses the program and the folder, starts the child and polls it
 * until it ends or the deadline passes. After exit code 0 the file goes through load_png and
 * read_thumbnail_png, which decodes it within size limits and premultiplies it. Each return after
 * the child has started first deletes the PNG. Failures come back as text that names the step.
 */
#include "controller/thumbnail_helper.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/png_codec.h"
#include "platform/private_folder.h"
#include "platform/process.h"
#include "platform/program_path.h"
#include "platform/read_only_file.h"
#include "platform/temporary_folder.h"
#include "platform/threads.h"
#include "render_engine/first_page_png.h"
#include "render_engine/premultiply.h"
#include "render_engine/render_size.h"

namespace pralune {
namespace {

using Clock = std::chrono::steady_clock;

// The error code overload is used because the file may not exist, for instance when the helper
// failed before writing it; cleanup must not replace the result being returned.
void remove_quietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

// A file far beyond the largest page picture (8192 px wide) is refused before it is read;
// read_thumbnail_png checks the declared picture size against the same limits.
constexpr std::uint64_t MAX_PNG_BYTES = std::uint64_t{1} << 30;

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::filesystem::path& file) {
    auto opened = platform::ReadOnlyFile::open(file.string());
    if (!opened) return std::unexpected(opened.error());
    if (opened->size() > MAX_PNG_BYTES) return std::unexpected(std::string("file too large"));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(opened->size()));
    if (!opened->read_at(0, bytes.data(), bytes.size())) return std::unexpected(std::string("read error"));
    return bytes;
}

std::expected<SharedPageImage, std::string> load_png(const std::filesystem::path& file) {
    auto bytes = read_file(file);
    if (!bytes) return std::unexpected(bytes.error());
    return read_thumbnail_png(*bytes);
}

// The helper's files go to a folder of this user's own inside the temporary folder. A
// stand-in for a refused one lives as long as the job.
std::expected<platform::PrivateTempFolder, std::string> thumbnail_folder() {
    const auto temp = platform::temporary_folder();
    if (!temp) return std::unexpected(std::string("no temporary folder"));
    return platform::PrivateTempFolder::open(*temp, platform::per_user_name("pralune_thumbnails_"));
}

std::string describe_exit(const platform::ExitStatus& status) {
    // A status without an exit code is described by its signal number, with 0 when that is absent
    // too.
    if (status.code) return describe_exit_code(*status.code);
    return "signal: " + std::to_string(status.signal.value_or(0));
}

}  // namespace

std::expected<SharedPageImage, std::string> read_thumbnail_png(std::span<const std::uint8_t> png) {
    auto rgba = platform::decode_png_rgba(png, {.max_width = FIRST_PAGE_MAX_WIDTH, .max_pixels = MAX_RENDER_PIXELS});
    if (!rgba) return std::unexpected(rgba.error());
    auto image = std::make_shared<PageImage>();
    image->width = rgba->width;
    image->height = rgba->height;
    image->pixels = std::move(rgba->pixels);
    // PNG stores colour that is not multiplied by alpha, so the pixels are converted in place
    // while this function is still the only owner of the picture.
    premultiply_rgba(image->pixels);
    return SharedPageImage(std::move(image));
}

std::string describe_exit_code(std::int32_t code) {
    // Negative codes are shown as their 32-bit pattern: 3 gives "exit code: 3", -1 gives "exit
    // code: 0xffffffff". The longest text needs 11 bytes with its terminator, so the buffer is
    // large enough.
    if (code >= 0) return "exit code: " + std::to_string(code);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<std::uint32_t>(code));
    return std::string("exit code: ") + hex;
}

// The process id keeps instances apart, the thread number keeps threads of one process apart, and
// the time keeps one thread's successive jobs apart. A clock set before 1970 counts as 0, so no
// minus sign gets into the name.
std::string thumbnail_png_name(int pid, std::uint64_t thread_number, std::chrono::system_clock::time_point now) {
    const auto since_epoch = now.time_since_epoch();
    const auto nanos = since_epoch.count() < 0
                           ? 0
                           : std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    // The thread part is "ThreadId(n)" with brackets and spaces made file-name safe.
    return "pralune_preload_" + std::to_string(pid) + "_ThreadId_" + std::to_string(thread_number) + "__" +
           std::to_string(nanos) + ".png";
}

std::expected<SharedPageImage, std::string> spawn_thumbnail_helper(const std::string& path, std::uint64_t width,
                                                                   const ThumbnailHelperConfig& config) {
    std::string exe = config.exe_path;
    if (exe.empty()) {
        auto own = platform::self_exe_path();
        if (!own) return std::unexpected("current_exe: " + std::string(std::strerror(errno)));
        exe = std::move(*own);
    }

    // Not the shared temporary folder itself: another user could plant or swap files there.
    std::filesystem::path folder = config.folder;
    // Declared outside the block so that it lives until the function returns: the child writes
    // into this folder and load_png reads from it later.
    std::optional<platform::PrivateTempFolder> own_folder;
    if (folder.empty()) {
        auto opened = thumbnail_folder();
        if (!opened) return std::unexpected("thumbnail folder: " + opened.error());
        own_folder.emplace(std::move(*opened));
        folder = own_folder->path();
    }
    const std::filesystem::path png =
        folder / thumbnail_png_name(platform::current_process_id(), platform::current_thread_number(), std::chrono::system_clock::now());

    platform::SpawnOptions options;
    options.argv = {exe, "--render-first-page-png", path, std::to_string(width), png.string()};
    options.stdin_null = false;  // standard streams are inherited as they are
    options.failure_names_program = false;
    auto child = platform::ChildProcess::spawn(options);
    if (!child) return std::unexpected("spawn thumbnail helper: " + child.error());

    const auto now = [&] { return config.now ? config.now() : Clock::now(); };
    // Fixed once, after the child has started, so that repeated polling does not extend the time
    // allowed.
    const auto deadline = now() + config.timeout;
    for (;;) {
        // Two layers: the outer one says whether the query itself worked, the inner one is empty
        // while the child is still running.
        auto state = child->try_wait();
        if (!state) {
            child->kill();
            remove_quietly(png);
            return std::unexpected("thumbnail helper wait: " + state.error());
        }
        if (const auto& status = *state) {
            // The code is optional, and an empty one also compares unequal to 0. A helper ended by
            // a signal therefore takes this branch and its file is never opened.
            if (status->code != 0) {
                remove_quietly(png);
                return std::unexpected("thumbnail helper exited with " + describe_exit(*status));
            }
            auto image = load_png(png);
            // Deleted before the result is checked, so both a good and an unreadable picture leave
            // no file. The decoded pixels are in memory and no longer need it.
            remove_quietly(png);
            if (!image) return std::unexpected("PNG open: " + image.error());
            return image;
        }
        // Tested after the exit check, so a helper found finished still delivers its picture even
        // when the deadline has passed.
        if (now() >= deadline) {
            child->kill();
            remove_quietly(png);
            return std::unexpected(std::string("thumbnail helper timeout"));
        }
        // Wakes early when the helper ends, so a finished picture is not left waiting.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now());
        // With the default 25 ms interval, 300 ms left sleeps up to 25 ms, 10 ms left sleeps up to
        // 10 ms, and a deadline passed since the check above gives 0 instead of a negative wait.
        // Rounding up keeps a rest of 0.4 ms from becoming a zero sleep and a busy loop.
        // std::clamp needs its bounds in order, so poll_interval must not be negative.
        child->sleep_until_exit(std::clamp(left, std::chrono::milliseconds(0), config.poll_interval));
    }
}

}  // namespace pralune
