#include "controller/thumbnail_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include "controller/thumbnail_worker.h"
#include "platform/png_codec.h"
#include "platform/threads.h"
#include "support/pdf_writer.h"
#include "support/proc_file.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace pralune {
namespace {

using namespace std::chrono_literals;

const std::string FAKE_HELPER = PRALUNE_TEST_PROGRAMS "/fake_thumb_helper";

ThumbnailHelperConfig fake_config(const test::TempFolder& dir, std::chrono::milliseconds timeout = 10s) {
    return ThumbnailHelperConfig{.exe_path = FAKE_HELPER, .timeout = timeout, .poll_interval = 25ms,
                                 .folder = dir.path()};
}

std::vector<std::string> files_ending_in(const std::filesystem::path& folder, std::string_view suffix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(suffix)) names.push_back(name);
    }
    return names;
}

std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ThumbnailHelper, ReadsThePictureBackAndDeletesThePng) {
    test::TempFolder dir;
    // A descriptor opened without close-on-exec must still not reach the helper.
    const int leaked = ::open("/dev/null", O_RDONLY);
    auto image = spawn_thumbnail_helper("png", 5, fake_config(dir));
    ::close(leaked);
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ((*image)->width, 5u);
    ASSERT_EQ((*image)->height, 2u);
    ASSERT_EQ((*image)->pixels.size(), 5u * 2 * 4);
    // Opaque pixels as written; the half-transparent one in premultiplied form.
    EXPECT_EQ(std::vector<std::uint8_t>((*image)->pixels.begin() + 4, (*image)->pixels.begin() + 8),
              (std::vector<std::uint8_t>{1, 200, 10, 255}));
    EXPECT_EQ((*image)->pixels[3], 128);
    EXPECT_LT((*image)->pixels[1], 200);
    EXPECT_TRUE(files_ending_in(dir.path(), ".png").empty());
}

TEST(ThumbnailHelper, FilesGoToAPrivateFolderInTheTemporaryFolder) {
    test::TempFolder temp;
    auto image = [&] {
        test::ScopedEnv tmpdir("TMPDIR", temp.path().c_str());
        return spawn_thumbnail_helper("exit1", 360, {.exe_path = FAKE_HELPER, .folder = {}});
    }();

    ASSERT_FALSE(image);
    const auto folder = temp / ("pralune_thumbnails_" + std::to_string(::geteuid()));
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const auto err_files = files_ending_in(folder, ".png.err.txt");
    ASSERT_EQ(err_files.size(), 1u);
    EXPECT_TRUE(err_files[0].starts_with("pralune_preload_" + std::to_string(::getpid()) + "_ThreadId_"))
        << err_files[0];
}

TEST(ThumbnailHelper, FailuresGiveTheirTexts) {
    struct Case {
        std::string mode;
        std::string message;
        bool err_file_stays;
    };
    const Case cases[] = {
        {"exit1", "thumbnail helper exited with exit code: 1", true},
        {"exit2", "thumbnail helper exited with exit code: 2", true},
        {"signal", "thumbnail helper exited with signal: 15", false},
        {"nopng", "PNG open: No such file or directory", false},
    };
    for (const Case& c : cases) {
        test::TempFolder dir;
        auto image = spawn_thumbnail_helper(c.mode, 360, fake_config(dir));
        ASSERT_FALSE(image) << c.mode;
        EXPECT_EQ(image.error(), c.message);
        EXPECT_TRUE(files_ending_in(dir.path(), ".png").empty()) << c.mode;
        const auto err_files = files_ending_in(dir.path(), ".png.err.txt");
        ASSERT_EQ(err_files.size(), c.err_file_stays ? 1u : 0u) << c.mode;
        if (c.err_file_stays) {
            EXPECT_EQ(read_text(dir/ err_files[0]), "fake failure");
        }
    }

    test::TempFolder dir;
    auto garbage = spawn_thumbnail_helper("garbage", 360, fake_config(dir));
    ASSERT_FALSE(garbage);
    EXPECT_TRUE(garbage.error().starts_with("PNG open: ")) << garbage.error();
    EXPECT_GT(garbage.error().size(), std::string("PNG open: ").size());
    EXPECT_TRUE(files_ending_in(dir.path(), ".png").empty());

    auto missing = spawn_thumbnail_helper("png", 360,
                                          {.exe_path = dir/ "no-such-program", .folder = dir.path()});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "spawn thumbnail helper: No such file or directory");
}

// The processes whose parent is this one, zombies included.
std::set<int> own_children() {
    std::set<int> pids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = test::read_proc_file(entry.path() / "stat");
        const auto end_of_name = stat.rfind(')');
        if (end_of_name == std::string::npos) continue;
        std::istringstream fields(stat.substr(end_of_name + 2));
        std::string state;
        int parent = 0;
        if (fields >> state >> parent && parent == ::getpid()) pids.insert(std::stoi(name));
    }
    return pids;
}

// The process is there and not a zombie.
bool is_running(int pid) {
    const std::string stat = test::read_proc_file("/proc/" + std::to_string(pid) + "/stat");
    const auto end_of_name = stat.rfind(')');
    return end_of_name != std::string::npos && end_of_name + 2 < stat.size() && stat[end_of_name + 2] != 'Z';
}

TEST(ThumbnailHelper, KillsAHelperThatRunsPastTheTimeout) {
    test::TempFolder dir;
    // Children of other tests in this process are not this test's.
    const auto before = own_children();
    // The helper's clock stands still until the helper is seen asleep, then stops a
    // millisecond short of the timeout for a few reads, then reaches it. So the kill comes at
    // the timeout and not before it, at any machine's pace; a helper waited out instead
    // sleeps its minute and ends without a picture.
    constexpr auto timeout = 10s;
    const auto epoch = std::chrono::steady_clock::now();
    std::optional<int> asleep;  // the helper's pid, once it wrote it
    int reads_since_asleep = 0;
    bool running_at_timeout = false;
    auto config = fake_config(dir, timeout);
    bool started = false;
    config.now = [&] {
        // The first read sets the deadline, however soon the helper is asleep: on a busy
        // machine it may be asleep before the spawn returns.
        if (!std::exchange(started, true)) return epoch;
        if (!asleep) {
            const auto pid_files = files_ending_in(dir.path(), ".png.pid");
            if (!pid_files.empty()) asleep = std::stoi(read_text(dir / pid_files[0]));
        }
        if (!asleep) return epoch;
        ++reads_since_asleep;
        if (reads_since_asleep <= 3) return epoch + timeout - 1ms;
        if (reads_since_asleep == 4) running_at_timeout = is_running(*asleep);
        return epoch + timeout;
    };

    auto image = spawn_thumbnail_helper("sleep", 360, config);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), "thumbnail helper timeout") << "not killed at its timeout";
    ASSERT_TRUE(asleep) << "the helper was killed before its timeout, before it got to its sleep";
    EXPECT_TRUE(running_at_timeout) << "the helper was killed before its timeout";
    EXPECT_TRUE(files_ending_in(dir.path(), ".png").empty());
    // Killed and reaped: no child of its is left, not even a zombie.
    std::vector<int> left;
    for (const int pid : own_children()) {
        if (!before.contains(pid)) left.push_back(pid);
    }
    EXPECT_TRUE(left.empty()) << "a child is left: " << left.front();
    EXPECT_EQ(::kill(*asleep, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(ThumbnailHelper, PngNamesAndExitCodes) {
    const auto at = std::chrono::system_clock::time_point{} + std::chrono::nanoseconds(1718000000123456789);
    EXPECT_EQ(thumbnail_png_name(4242, 3, at), "pralune_preload_4242_ThreadId_3__1718000000123456789.png");
    EXPECT_EQ(thumbnail_png_name(7, 12, std::chrono::system_clock::time_point{} - 5s),
              "pralune_preload_7_ThreadId_12__0.png");
    EXPECT_EQ(describe_exit_code(0), "exit code: 0");
    EXPECT_EQ(describe_exit_code(255), "exit code: 255");
    EXPECT_EQ(describe_exit_code(static_cast<std::int32_t>(0xC0000005u)), "exit code: 0xc0000005");
}

// A PNG signature and header chunk alone: 33 bytes declaring a picture of any size.
std::vector<std::uint8_t> png_header_only(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (const std::uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    png.insert(png.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, not interlaced
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 12; i < png.size(); ++i) {
        crc ^= png[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(crc >> shift));
    return png;
}

TEST(ThumbnailHelper, ReadBackRefusesPicturesTheHelperNeverWritesFromTheHeader) {
    struct Case {
        std::uint32_t width, height;
        std::string error;
    };
    const Case cases[] = {
        {16384, 16384, "image too wide: 16384 px"},
        {8193, 1, "image too wide: 8193 px"},
        {8192, 16385, "image too large: 8192 x 16385"},  // one row over 2^27 pixels
    };
    for (const Case& c : cases) {
        const auto png = png_header_only(c.width, c.height);
        ASSERT_EQ(png.size(), 33u);
        auto image = read_thumbnail_png(png);
        ASSERT_FALSE(image) << c.width << " x " << c.height;
        EXPECT_EQ(image.error(), c.error);
    }
    // Within the limits the header passes and the missing picture data is what fails.
    auto truncated = read_thumbnail_png(png_header_only(8192, 2));
    ASSERT_FALSE(truncated);
    EXPECT_EQ(truncated.error().find("image too"), std::string::npos) << truncated.error();

    // The widest picture the helper writes still reads back.
    std::vector<std::uint8_t> row(8192 * 4, 255);
    auto widest = platform::encode_png_rgba(row, 8192, 1);
    ASSERT_TRUE(widest);
    auto image = read_thumbnail_png(*widest);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ((*image)->width, 8192u);
}

TEST(ThumbnailWorker, ServesJobsInOrderAndEndsWhenTheSenderGoes) {
    test::TempFolder dir;
    auto [job_sender, job_receiver] = make_channel<ThumbnailJob>();
    auto [result_sender, result_receiver] = make_channel<ThumbnailResult>();
    auto args = std::make_shared<ThumbnailWorkerArgs>(
        ThumbnailWorkerArgs{std::move(result_sender), std::move(job_receiver), fake_config(dir)});
    std::thread worker = platform::spawn_joinable([args] { thumbnail_worker(std::move(*args)); });
    ASSERT_TRUE(job_sender.send({"png", 7, true}));
    ASSERT_TRUE(job_sender.send({"png", 9, false}));
    ASSERT_TRUE(job_sender.send({"exit1", 360, true}));
    ASSERT_TRUE(job_sender.send({"exit1", 360, true}));

    auto first = result_receiver.recv_for(10s);
    auto second = result_receiver.recv_for(10s);
    auto third = result_receiver.recv_for(10s);
    auto fourth = result_receiver.recv_for(10s);
    ASSERT_TRUE(first && second && third && fourth);
    EXPECT_EQ(first->path, "png");
    ASSERT_TRUE(first->image);
    EXPECT_EQ((*first->image)->width, 7u);
    EXPECT_TRUE(first->is_thumbnail);
    ASSERT_TRUE(second->image);
    EXPECT_EQ((*second->image)->width, 9u);
    EXPECT_FALSE(second->is_thumbnail);
    EXPECT_EQ(third->path, "exit1");
    ASSERT_FALSE(third->image);
    EXPECT_EQ(third->image.error(), "thumbnail helper exited with exit code: 1");
    ASSERT_FALSE(fourth->image);
    // The same path twice: two runs under two PNG names, as their error files show.
    EXPECT_EQ(files_ending_in(dir.path(), ".png.err.txt").size(), 2u);

    // The receiving side goes first while a job runs: its result is dropped, the worker
    // finishes the job and ends once the job sender is gone too.
    ASSERT_TRUE(job_sender.send({"png", 5, true}));
    result_receiver.reset();
    job_sender.reset();
    worker.join();
    EXPECT_TRUE(files_ending_in(dir.path(), ".png").empty());
}

}  // namespace
}  // namespace pralune

namespace pralune {
namespace {

// When the user's thumbnail folder is refused, each job's stand-in goes when the job ends:
// nothing piles up in the temporary folder, whatever the job's outcome.
TEST(ThumbnailHelper, RefusedFolderLeavesNothingBehind) {
    const std::string name = "pralune_thumbnails_" + std::to_string(::geteuid());
    for (bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "another user's" : "writable by others");
        if (foreign && ::geteuid() != 0) continue;  // only root can hand a folder to someone else
        test::TempFolder temp;
        test::ScopedEnv tmpdir("TMPDIR", temp.path().c_str());
        const auto planted = temp / name;
        ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
        ASSERT_EQ(foreign ? ::chown(planted.c_str(), 65534, 65534) : ::chmod(planted.c_str(), 0777), 0);
        const ThumbnailHelperConfig config{.exe_path = FAKE_HELPER, .poll_interval = 25ms, .folder = {}};
        for (const char* mode : {"png", "png", "exit1", "garbage"}) {
            SCOPED_TRACE(mode);
            const auto image = spawn_thumbnail_helper(mode, 5, config);
            EXPECT_EQ(image.has_value(), std::string(mode) == "png");
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1);
            EXPECT_TRUE(std::filesystem::is_empty(planted));
        }
    }
}

// The program itself as its helper, on a generated PDF.
TEST(ThumbnailHelper, RealProgramRendersTheFirstPage) {
    test::TempFolder dir;
    const auto pdf = dir / "slides.pdf";
    test::PdfSpec deck;
    deck.pages.resize(2);
    deck.pages[0].lines = {"Primeira página"};  // 612 x 792 pt
    deck.pages[1].width = deck.pages[1].height = 300;
    ASSERT_TRUE(test::write_pdf(pdf, deck));
    const ThumbnailHelperConfig config{.exe_path = PRALUNE_BUILD_DIR "/pralune", .folder = dir.path()};

    auto image = spawn_thumbnail_helper(pdf.string(), 360, config);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ((*image)->width, 360u);
    EXPECT_EQ((*image)->height, 466u);  // 792 * 360 / 612, rounded
    const auto& pixels = (*image)->pixels;
    ASSERT_EQ(pixels.size(), 360u * 466 * 4);
    bool opaque = true;
    bool has_ink = false;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        opaque = opaque && pixels[i + 3] == 255;
        has_ink = has_ink || pixels[i] < 128;
    }
    EXPECT_TRUE(opaque);
    EXPECT_TRUE(has_ink);
    EXPECT_TRUE(files_ending_in(dir.path(), ".png").empty());

    auto missing = spawn_thumbnail_helper((dir / "missing.pdf").string(), 360, config);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "thumbnail helper exited with exit code: 1");
    EXPECT_TRUE(files_ending_in(dir.path(), ".png").empty());
    const auto err_files = files_ending_in(dir.path(), ".png.err.txt");
    ASSERT_EQ(err_files.size(), 1u);
    EXPECT_FALSE(read_text(dir / err_files[0]).empty());
}

}  // namespace
}  // namespace pralune
