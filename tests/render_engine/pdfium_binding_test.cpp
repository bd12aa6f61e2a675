/*
 * Exercises how a PdfiumEngine finds, checks and loads libpdfium.so, using the real library from
 * the build folder. A test fills a PdfiumSearch with candidate paths, a temp folder and the
 * stored-copy switch, calls bind() on an engine built from it, then judges the outcome from
 * outside: the process's memory map, inode numbers, permissions and folder listings. The
 * initialised library is process-wide and held by one engine at a time, so a test releases one
 * engine before binding the next, except where the waiting itself is tested. Work that needs
 * several processes, or would spoil that state for good, runs in forked children that report by
 * exit code.
 */
#include "render_engine/pdfium_binding.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/threads.h"
#include "render_engine/pdfium_engine.h"
#include "render_engine/pdfium_stored_copy.h"
#include "support/pdf_writer.h"
#include "support/pdfium_for_tests.h"
#include "support/run_command.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace pralune {
namespace {

namespace fs = std::filesystem;

// Joined at compile time, so PRALUNE_BUILD_DIR has to expand to a string literal.
const std::string BUILD_LIBRARY = PRALUNE_BUILD_DIR "/libpdfium.so";

// A path that cannot be opened reads as an empty string. Reading to the end of the stream, not by
// file size, also suits /proc/self/maps, whose size is reported as 0.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool library_mapped(const fs::path& path) {
    return read_file("/proc/self/maps").find(path.string()) != std::string::npos;
}

// Gives 0 when stat fails. A file replaced by another one gets a different inode even if the bytes
// are equal, which is how tests tell "written again" from "left alone".
ino_t inode_of(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Binds an engine through `search`, proves it works on a one-page PDF and releases it.
void bind_and_use(const PdfiumSearch& search, const test::TempFolder& folder) {
    // Local to this call: its destructor gives the library up, so the caller can bind again on the
    // same thread without waiting on itself.
    PdfiumEngine engine(search);
    auto bound = engine.bind();
    // A failing ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(bound) << bound.error();
    auto pdf = folder / "one.pdf";
    ASSERT_TRUE(test::write_pdf(pdf, test::PdfSpec{{test::PdfPage{}}, {}}));
    ASSERT_EQ(engine.open_document(pdf.string()).value(), 1u);
    EXPECT_TRUE(engine.render_page(0, 50));
}

// With no library paths listed, the stored copy is the only source left. Its switch keeps its
// default, which has to be on for the callers' binds to succeed.
PdfiumSearch stored_copy_only(const fs::path& temp_folder) {
    PdfiumSearch search;
    search.temp_folder = temp_folder;
    return search;
}

TEST(PdfiumStoredCopy, IsThePinnedLibraryFile) {
    const auto copy = pdfium_stored_copy();
    const std::string pinned = read_file(BUILD_LIBRARY);
    ASSERT_EQ(copy.size(), fs::file_size(BUILD_LIBRARY));
    // The cast matters where char is signed: a byte of 0x80 would otherwise compare as -128
    // against 128 and never match.
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), pinned.begin(), pinned.end(),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
}

TEST(PdfiumBinding, StoredCopyIsWrittenOnceThenReusedWhileItsBytesMatch) {
    test::TempFolder temp;
    // The folder name carries the calling thread's number, so it is computed on the same thread
    // that calls bind() below.
    const fs::path folder = temp / ("pralune_ThreadId_" + std::to_string(platform::current_thread_number()) + "_");
    const fs::path file = folder / "libpdfium.so";
    const auto search = stored_copy_only(temp.path());

    {
        // Scoped so that the engine is released before bind_and_use binds another one; the file it
        // wrote stays for the checks that follow.
        PdfiumEngine engine(search);
        ASSERT_TRUE(engine.bind());
        EXPECT_TRUE(library_mapped(file));
    }
    ASSERT_EQ(read_file(file), read_file(BUILD_LIBRARY));
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds, leaving just the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const ino_t written = inode_of(file);

    bind_and_use(search, temp);
    EXPECT_EQ(inode_of(file), written) << "a matching copy was written again";

    // Same length, other bytes: compared by content and replaced.
    std::string altered = read_file(file);
    // XOR with a non-zero value is certain to change the byte, while the length stays equal, so a
    // check by size alone would not notice.
    altered[altered.size() / 2] ^= 0x5A;
    ASSERT_TRUE(test::write_file_bytes(temp / "altered", altered));
    fs::rename(temp / "altered", file);
    // Read after the rename, so this is the altered file's inode; a later difference means that
    // the file itself was replaced.
    const ino_t planted = inode_of(file);
    bind_and_use(search, temp);
    EXPECT_NE(inode_of(file), planted);
    EXPECT_EQ(read_file(file), read_file(BUILD_LIBRARY));
    // Nothing but the library is left in the folder (no temporary files).
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(PdfiumBinding, StoredCopyOthersCouldWriteIsWrittenAgain) {
    // Stays set for the rest of the process, since nothing here restores it.
    setenv("PRALUNE_NO_MESSAGE_BOX", "1", 1);
    test::TempFolder temp;
    const fs::path folder = temp / ("pralune_ThreadId_" + std::to_string(platform::current_thread_number()) + "_");
    const fs::path file = folder / "libpdfium.so";
    fs::create_directory(folder);
    // The folder is private to its owner, which leaves the file's mode as the only reason to write
    // the copy again.
    fs::permissions(folder, fs::perms::owner_all);
    // The right bytes, left writable by the group (by an older copy, or a umask of 002).
    fs::copy_file(BUILD_LIBRARY, file);
    fs::permissions(file, fs::perms(0664));
    ::testing::internal::CaptureStderr();
    bind_and_use(stored_copy_only(temp.path()), temp);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    // Replacing the copy is expected to be silent: no box text and no warning.
    EXPECT_EQ(shown, "");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
    EXPECT_EQ(read_file(file), read_file(BUILD_LIBRARY));
}

TEST(PdfiumBinding, ProcessesWritingTheStoredCopyTogetherEachLoadAWholeOne) {
    test::TempFolder temp;
    // Computed in the parent but written by the children, so the thread number has to come out the
    // same after a fork.
    const fs::path file =
        temp / ("pralune_ThreadId_" + std::to_string(platform::current_thread_number()) + "_") / "libpdfium.so";
    const std::string pdf = (temp / "one.pdf").string();
    ASSERT_TRUE(test::write_pdf(pdf, test::PdfSpec{{test::PdfPage{}}, {}}));
    for (int round = 0; round < 3; ++round) {
        // Every round starts without a copy, so the four children race to write it. In round 0
        // there is nothing to remove, which is not an error.
        fs::remove(file);
        std::vector<pid_t> children;
        for (int i = 0; i < 4; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                // Only the stored copy, under TMPDIR as the program would place it.
                setenv("TMPDIR", temp.path().c_str(), 1);
                setenv("PRALUNE_NO_MESSAGE_BOX", "1", 1);
                PdfiumSearch search;
                PdfiumEngine engine(search);
                const bool ok = engine.bind() && engine.open_document(pdf) && engine.render_page(0, 50);
                // Ends the child without unwinding, so its inherited TempFolder is not destroyed
                // under the parent and its siblings, and without flushing stdio buffers copied
                // from the parent.
                _exit(ok ? 0 : 1);
            }
            ASSERT_GT(pid, 0);
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            // WEXITSTATUS means something only after a normal exit, so a child killed by a signal
            // is ruled out first.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        EXPECT_EQ(read_file(file), read_file(BUILD_LIBRARY));
        // One entry means that the children that lost the race left no temporary file behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    }
}

// A set, because directory iteration has no fixed order and two listings are compared for
// equality.
std::set<std::string> entry_names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A refused folder gets a private stand-in for one binding; once the library is loaded the
// stand-in and its copy are gone, so repeated bindings (one per thumbnail process) leave
// nothing behind.
TEST(PdfiumBinding, UnsafeStoredCopyFolderGetsAStandInThatIsGoneOnceLoaded) {
    const std::string name = "pralune_ThreadId_" + std::to_string(platform::current_thread_number()) + "_";
    struct Case {
        const char* what;
        // Puts something at `at`, the place where the stored copy's folder belongs. Returns false
        // if this process cannot set the case up, as with chown when not root, and the loop then
        // skips the case.
        bool (*plant)(const fs::path& at, const fs::path& elsewhere);
    } cases[] = {
        {"writable by others", [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             // Set separately because the umask would strip bits from a mode given at creation.
             fs::permissions(at, fs::perms::all);
             return true;
         }},
        {"a link to another folder", [](const fs::path& at, const fs::path& elsewhere) {
             fs::create_directory(elsewhere);
             fs::create_directory_symlink(elsewhere, at);
             return true;
         }},
        {"a file", [](const fs::path& at, const fs::path&) { return test::write_file_bytes(at, "x"); }},
        {"another user's", [](const fs::path& at, const fs::path&) {
             // Only root can hand a folder to someone else.
             return ::geteuid() == 0 && ::mkdir(at.c_str(), 0700) == 0 && ::chown(at.c_str(), 65534, 65534) == 0;
         }},
    };
    test::TempFolder docs;
    const auto pdf = docs / "one.pdf";
    ASSERT_TRUE(test::write_pdf(pdf, test::PdfSpec{{test::PdfPage{}}, {}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder temp;
        if (!c.plant(temp / name, temp / "elsewhere")) continue;
        // Taken after planting, so any later difference is something the engine added or removed.
        const auto before = entry_names(temp.path());
        for (int run = 0; run < 3; ++run) {
            // Destroyed at the end of each run, which lets the next run bind.
            PdfiumEngine engine(stored_copy_only(temp.path()));
            auto bound = engine.bind();
            ASSERT_TRUE(bound) << bound.error();
            // Loaded from a stand-in beside the refused folder, which is already gone.
            EXPECT_TRUE(library_mapped(temp / name));
            EXPECT_EQ(entry_names(temp.path()), before);
            ASSERT_EQ(engine.open_document(pdf.string()).value(), 1u);
            EXPECT_TRUE(engine.render_page(0, 50));
        }
        EXPECT_EQ(entry_names(temp.path()), before);
        EXPECT_FALSE(fs::exists(temp / name / "libpdfium.so"));
        // The link case points here: a copy in this folder would mean that the engine had written
        // through the link.
        EXPECT_FALSE(fs::exists(temp / "elsewhere" / "libpdfium.so"));
    }
}

TEST(PdfiumBinding, CandidateLackingAnEntryPointIsPassedOver) {
    test::TempFolder temp;
    // Every entry point but the last one the engine looks up.
    std::string source;
    for (const char* name :
         {"FPDF_InitLibrary", "FPDF_DestroyLibrary", "FPDF_LoadCustomDocument", "FPDF_GetLastError",
          "FPDF_CloseDocument", "FPDF_GetPageCount", "FPDF_LoadPage", "FPDF_ClosePage", "FPDF_GetPageWidthF",
          "FPDF_GetPageHeightF", "FPDFBitmap_CreateEx", "FPDFBitmap_FillRect", "FPDFBitmap_GetWidth",
          "FPDFBitmap_GetHeight", "FPDFBitmap_GetFormat", "FPDFBitmap_GetBuffer", "FPDFBitmap_GetStride",
          "FPDFBitmap_Destroy", "FPDF_RenderPageBitmap", "FPDF_FFLDraw", "FPDFDOC_InitFormFillEnvironment",
          "FPDFDOC_ExitFormFillEnvironment", "FPDF_GetFormType", "FPDFText_LoadPage", "FPDFText_ClosePage"}) {
        // C linkage keeps the names unmangled, so a lookup by name finds them; the signatures play
        // no part in that.
        source += "extern \"C\" void " + std::string(name) + "() {}\n";
    }
    ASSERT_TRUE(test::write_file_bytes(temp / "fake.cpp", source));
    const fs::path fake = temp / "fake" / "libpdfium.so";
    fs::create_directory(temp / "fake");
    if (test::run_command({"c++", "-shared", "-fPIC", "-o", fake.string(), (temp / "fake.cpp").string()}) != 0) {
        GTEST_SKIP() << "no C++ compiler to build the incomplete library";
    }

    PdfiumSearch search;
    // The order is the test: a missing file, then the incomplete library, then the real one, which
    // is reached only if both others are passed over.
    search.libraries = {(temp / "missing" / "libpdfium.so").string(), fake.string(), BUILD_LIBRARY};
    // Not created here, so its existence afterwards would show that the stored copy had been
    // tried.
    search.temp_folder = temp / "stored";
    PdfiumEngine engine(search);
    ASSERT_TRUE(engine.bind());
    EXPECT_FALSE(library_mapped(fake)) << "the incomplete library stayed loaded";
    EXPECT_TRUE(library_mapped(BUILD_LIBRARY));
    EXPECT_FALSE(fs::exists(temp / "stored")) << "the stored copy was tried after a location had worked";
}

TEST(PdfiumBinding, LibraryOthersCouldHavePlantedIsNotLoaded) {
    setenv("PRALUNE_NO_MESSAGE_BOX", "1", 1);
    struct Case {
        const char* what;
        // Each refused case loosens just one of the two modes from the accepted 0755 and 0644, so
        // a failure points at a single check.
        fs::perms folder_perms, file_perms;
        bool binds;
    } cases[] = {
        {"private folder", fs::perms(0755), fs::perms(0644), true},
        {"folder writable by others", fs::perms(0777), fs::perms(0644), false},
        {"folder writable by the group", fs::perms(0775), fs::perms(0644), false},
        {"file writable by the group", fs::perms(0755), fs::perms(0664), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder temp;
        const fs::path folder = temp / "app";
        fs::create_directory(folder);
        fs::copy_file(BUILD_LIBRARY, folder / "libpdfium.so");
        fs::permissions(folder / "libpdfium.so", c.file_perms);
        fs::permissions(folder, c.folder_perms);
        PdfiumSearch search;
        search.libraries = {(folder / "libpdfium.so").string()};
        // With the stored copy allowed, bind() could succeed through it and hide the refusal.
        search.stored_copy = false;
        PdfiumEngine engine(search);
        ::testing::internal::CaptureStderr();
        // Refused cases may print the box text; capturing it keeps it out of the test output.
        auto bound = engine.bind();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(bound.has_value(), c.binds);
    }
}

TEST(PdfiumBinding, NoWorkingLocationShowsTheBoxAndFails) {
    setenv("PRALUNE_NO_MESSAGE_BOX", "1", 1);
    PdfiumSearch search;
    // A full path and a bare name, the two forms that the default search also produces.
    search.libraries = {"/nonexistent/libpdfium.so", "libpralune_no_such_library.so"};
    search.stored_copy = false;
    PdfiumEngine engine(search);
    ::testing::internal::CaptureStderr();
    auto bound = engine.bind();
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(bound.error(), "Failed to bind to PDFium");
    // Compared as a whole, version and build number included, so changing either in the program
    // means changing this string.
    EXPECT_EQ(shown, "Pralune - Erro de Inicialização\nFalha ao carregar PDFium.\nTente usar o pacote Portable "
                     ".zip (com libpdfium.so) ou instale as bibliotecas de execução libc6 e libgcc-s1.\nby "
                     "Ostrevo | v3.2.0 (build 1236)\n");
    // The unbound state is reported before the path matters, although this file does not exist
    // either.
    EXPECT_EQ(engine.open_document("/nonexistent.pdf").error(), "Pdfium not configured");
}

TEST(PdfiumBinding, SecondEngineBindsOnlyOnceTheFirstIsReleased) {
    // Held by pointer so that it can be released in the middle of the test.
    auto first = std::make_unique<PdfiumEngine>(test::build_folder_pdfium());
    ASSERT_TRUE(first->bind());
    PdfiumEngine second(test::build_folder_pdfium());
    std::atomic<bool> bound{false};
    std::thread binder([&] {
        EXPECT_TRUE(second.bind());
        bound = true;
    });
    // Gives the other thread time to reach its wait inside bind().
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(bound) << "two engines held the library initialised at once";
    // Has to come before the join: the binder waits for this release, and joining first would
    // never return.
    first.reset();
    binder.join();
    EXPECT_TRUE(bound);
    // Binding again gives the earlier initialisation up first instead of waiting on itself.
    EXPECT_TRUE(second.bind());
}

TEST(PdfiumBinding, BindingAfterAFailureInsideTheLockIsRefused) {
    // Poisoning is for the life of the process: do it in a child.
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            // The guard is destroyed while the exception unwinds, and that marks the lock as
            // poisoned. Catching the exception afterwards does not undo it.
            auto held = PDFIUM_INIT_LOCK.lock();
            throw std::runtime_error("failed while binding");
        } catch (const std::runtime_error&) {
        }
        PdfiumEngine engine(test::build_folder_pdfium());
        auto bound = engine.bind();
        _exit(!bound && bound.error() == "PDFIUM_INIT_LOCK poisoned: poisoned lock: another task failed inside" ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(PdfiumBinding, ProgramSearchesInstalledThenBesideTheProgramThenTheStoredCopy) {
    test::ScopedEnv no_loader_path("LD_LIBRARY_PATH", "");
    const auto search = default_pdfium_search();
    // The link names the running executable, here the test binary, so "beside the program" means
    // this binary's folder.
    const fs::path program = fs::read_symlink("/proc/self/exe");
    const std::string beside = (program.parent_path() / "libpdfium.so").string();
    EXPECT_EQ(search.libraries, (std::vector<std::string>{"libpdfium.so", beside}));
    EXPECT_TRUE(search.stored_copy);
    EXPECT_TRUE(search.temp_folder.empty());

    // The loader reads an empty or relative LD_LIBRARY_PATH entry as the current folder.
    struct Case {
        const char* ld_library_path;
        // Whether the bare name, which the loader resolves through LD_LIBRARY_PATH, is expected
        // first. The loader also splits at semicolons, so "/opt/lib;." holds the relative entry
        // ".".
        bool standard_search;
    } cases[] = {
        {"", true},
        {"/usr/local/lib:/opt/lib", true},
        {"/opt/lib:", false},
        {":/opt/lib", false},
        {"/opt/lib::/usr/lib", false},
        {"lib", false},
        {"/opt/lib;.", false},
    };
    for (const auto& c : cases) {
        test::ScopedEnv path("LD_LIBRARY_PATH", c.ld_library_path);
        const auto libraries = default_pdfium_search().libraries;
        // When the bare name is left out, the path beside the program is both front and back.
        EXPECT_EQ(libraries.front() == "libpdfium.so", c.standard_search) << c.ld_library_path;
        EXPECT_EQ(libraries.back(), beside) << c.ld_library_path;
    }
}

}  // namespace
}  // namespace pralune
