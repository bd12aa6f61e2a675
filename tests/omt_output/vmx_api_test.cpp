#include "omt_output/vmx_api.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "vmx_standin.h"

namespace pralune {
namespace {

namespace fs = std::filesystem;

TEST(VmxApi, CandidatesSkipATemporaryFolderOthersCanWrite) {
    struct Case {
        const char* what;
        // The check looks at the runtime entry itself, so a link is refused even though its target
        // has mode 0700. What counts is write permission for group and others: 0500 is listed,
        // 0770 is not.
        int mode;  // -1: folder absent, -2: a link to a private folder
        bool listed;
    } cases[] = {
        {"absent", -1, false}, {"private", 0700, true}, {"group-writable", 0770, false},
        {"world-writable", 0777, false}, {"a link", -2, false}, {"read-only", 0500, true},
    };
    for (const auto& c : cases) {
        test::TempFolder temp;
        const fs::path runtime = temp / "pralune_runtime";
        if (c.mode == -2) {
            fs::create_directory(temp / "elsewhere");
            ::chmod((temp / "elsewhere").c_str(), 0700);
            fs::create_directory_symlink(temp / "elsewhere", runtime);
        } else if (c.mode >= 0) {
            fs::create_directory(runtime);
            ::chmod(runtime.c_str(), static_cast<mode_t>(c.mode));
        }
        const auto list = vmx_library_candidates(fs::path("/opt/pralune/bin/pralune"), temp.path());
        // The bare name comes first only while LD_LIBRARY_PATH has no empty or relative entry, so
        // this test needs an environment without one.
        std::vector<std::string> expected{"libvmx.so", "/opt/pralune/bin/libvmx.so"};
        if (c.listed) expected.push_back((runtime / "libvmx.so").string());
        EXPECT_EQ(list, expected) << c.what;
    }
    EXPECT_EQ(vmx_library_candidates(std::nullopt, fs::path()), std::vector<std::string>{"libvmx.so"})
        << "no program path, no temporary folder";
}

TEST(VmxApi, BareNameLeftOutWhenTheLibraryPathReachesTheCurrentFolder) {
    // An empty entry in LD_LIBRARY_PATH, leading in the first value and between two colons in the
    // third, means the current folder, and lib is relative to it. The loader would search there
    // for a bare name, so only the path beside the program remains.
    for (const char* value : {":/usr/lib", "lib", "/usr/lib::/opt"}) {
        test::ScopedEnv path("LD_LIBRARY_PATH", value);
        EXPECT_EQ(vmx_library_candidates(fs::path("/opt/pralune/bin/pralune"), fs::path()),
                  std::vector<std::string>{"/opt/pralune/bin/libvmx.so"})
            << value;
    }
}

TEST(VmxApi, LoadFailuresNameWhatWasTried) {
    const auto missing = load_vmx_api({"libvmx.so", "/nonexistent/a/libvmx.so", "/nonexistent/b/libvmx.so"});
    ASSERT_FALSE(missing);
    const std::string& text = missing.error();
    EXPECT_TRUE(text.starts_with("OMT: não foi possível carregar libvmx (")) << text;
    EXPECT_NE(text.find("/nonexistent/b/libvmx.so: cannot open shared object file"), std::string::npos)
        << "the last loader text: " << text;
    EXPECT_TRUE(text.ends_with(
        "). Coloque libvmx ao lado do executável. Tentativas: libvmx.so, /nonexistent/a/libvmx.so, /nonexistent/b/libvmx.so"))
        << text;
    // With nothing tried there is no loader text to quote, so the fallback wording stands in the
    // parentheses and the list after Tentativas is empty.
    EXPECT_EQ(load_vmx_api({}).error(),
              "OMT: não foi possível carregar libvmx (erro desconhecido). Coloque libvmx ao lado do executável. Tentativas: ");

    // The C library opens but lacks the codec's entry points, so the failure comes from the symbol
    // lookup.
    const auto no_entry = load_vmx_api({"libc.so.6"});
    ASSERT_FALSE(no_entry);
    EXPECT_NE(no_entry.error().find("VMX_Create"), std::string::npos) << no_entry.error();
}

TEST(VmxApi, LoadsFromAPrivateTemporaryFolder) {
    test::TempFolder temp;
    // The mode is set explicitly because the one from create_directory depends on the umask: with
    // 002 it would be 0775, and the candidate would be left out.
    fs::create_directory(temp / "pralune_runtime");
    ::chmod((temp / "pralune_runtime").c_str(), 0700);
    fs::copy_file(test::standin_vmx_path(), temp / "pralune_runtime" / "libvmx.so");
    const auto api = load_vmx_api(vmx_library_candidates(fs::path("/nonexistent/pralune"), temp.path()));
    ASSERT_TRUE(api) << api.error();
    EXPECT_NE(api->save_to, nullptr);
}

// A solid picture's payload, encoded into fresh buffers.
std::expected<std::vector<std::uint8_t>, std::string> solid_payload(const OmtSenderConfig& config, const VmxApi& api,
                                                                    void* instance, OmtSolidColour colour) {
    std::vector<std::uint8_t> canvas, out;
    const auto n = omt_encode_solid(config, api, instance, colour, canvas, out);
    if (!n) return std::unexpected(n.error());
    out.resize(*n);
    return out;
}

TEST(VmxApi, EncoderGetsProfileColourSpaceQualityAndStride) {
    const auto api = load_vmx_api({test::standin_vmx_path()}).value();
    // The stride is four bytes a pixel, 4 * 4 = 16 for the first case, and the length offered for
    // saving is stride times height, 16 * 719 = 11504. Height 719 gets 601 and height 720 gets
    // 709, as in the packet header.
    struct Case {
        std::uint32_t width, height;
        std::uint8_t quality;
        const char* journal;
    } cases[] = {
        {4, 719, 0, "create 4x719 profile=133 color=601\nquality 35\nencode stride=16 reserved=0\nsave length=11504\ndestroy\n"},
        {1280, 720, 1, "create 1280x720 profile=166 color=709\nquality 60\nencode stride=5120 reserved=0\nsave length=3686400\ndestroy\n"},
        {2, 2, 2, "create 2x2 profile=199 color=601\nquality 85\nencode stride=8 reserved=0\nsave length=16\ndestroy\n"},
    };
    for (const auto& c : cases) {
        test::StandinJournal journal;
        const OmtSenderConfig config{"t", c.width, c.height, 30, 0, c.quality};
        {
            // The inner scope ends the encoder before the journal is compared, which is what puts
            // the destroy line into it.
            auto encoder = VmxEncoder::create(config, api);
            ASSERT_TRUE(encoder) << encoder.error();
            const auto white = solid_payload(config, api, encoder->instance(), OmtSolidColour::White);
            ASSERT_TRUE(white) << white.error();
            EXPECT_EQ(white->size(), std::size_t{c.width} * c.height * 4);
            EXPECT_TRUE(std::all_of(white->begin(), white->end(), [](std::uint8_t b) { return b == 255; }));
        }
        EXPECT_EQ(journal.lines(), c.journal);
    }
    const OmtSenderConfig config{"t", 2, 2, 30, 0, 0};
    auto encoder = VmxEncoder::create(config, api).value();
    const auto black = solid_payload(config, api, encoder.instance(), OmtSolidColour::Black).value();
    EXPECT_EQ(black, (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
}

TEST(VmxApi, PicturesAreSavedAfterThePacketHeadInTheKeptBuffer) {
    const auto api = load_vmx_api({test::standin_vmx_path()}).value();
    const OmtSenderConfig config{"t", 4, 2, 30, 0, 1};
    auto encoder = VmxEncoder::create(config, api).value();
    // 48 bytes of 7 mark the room for the packet head, so a write into it shows.
    std::vector<std::uint8_t> canvas, packet(48, 7);
    // The last argument is where the payload starts. The result counts the payload alone, 4 * 2
    // pixels of 4 bytes = 32, without the 48 in front.
    ASSERT_EQ(omt_encode_solid(config, api, encoder.instance(), OmtSolidColour::White, canvas, packet, 48), 32u);
    const std::uint8_t* memory = packet.data();
    ASSERT_EQ(omt_encode_solid(config, api, encoder.instance(), OmtSolidColour::Black, canvas, packet, 48), 32u);
    EXPECT_EQ(packet.data(), memory) << "the second picture takes the first one's place";
    EXPECT_TRUE(std::all_of(packet.begin(), packet.begin() + 48, [](std::uint8_t b) { return b == 7; }))
        << "the head in front is left alone";
    EXPECT_EQ(std::vector<std::uint8_t>(packet.begin() + 48, packet.begin() + 52), (std::vector<std::uint8_t>{0, 0, 0, 255}));
}

TEST(VmxApi, CodecFailuresGiveTheirTexts) {
    const auto api = load_vmx_api({test::standin_vmx_path()}).value();
    const OmtSenderConfig config{"t", 4, 4, 30, 0, 1};
    struct Case {
        const char* variable;
        const char* value;
        const char* text;
    } cases[] = {
        {"PRALUNE_STANDIN_VMX_ENCODE_RESULT", "-7", "OMT: VMX_EncodeBGRX falhou (-7)"},
        {"PRALUNE_STANDIN_VMX_ENCODE_RESULT", "3", "OMT: VMX_EncodeBGRX falhou (3)"},
        {"PRALUNE_STANDIN_VMX_SAVE_RESULT", "0", "OMT: VMX_SaveTo retornou tamanho inválido"},
        {"PRALUNE_STANDIN_VMX_SAVE_RESULT", "-1", "OMT: VMX_SaveTo retornou tamanho inválido"},
    };
    auto encoder = VmxEncoder::create(config, api).value();
    for (const auto& c : cases) {
        test::ScopedEnv fail(c.variable, c.value);
        EXPECT_EQ(solid_payload(config, api, encoder.instance(), OmtSolidColour::Black).error(), c.text);
    }
    {
        test::ScopedEnv fail("PRALUNE_STANDIN_VMX_SAVE_RESULT", "1000000");
        EXPECT_EQ(solid_payload(config, api, encoder.instance(), OmtSolidColour::Black)->size(), 64u)
            << "a codec that claims more than the buffer is cut to the buffer";
    }
    test::ScopedEnv fail("PRALUNE_STANDIN_VMX_CREATE_NULL", "1");
    EXPECT_EQ(VmxEncoder::create(config, api).error(), "OMT: VMX_Create retornou null");
}

TEST(VmxApi, SizesBeyondTheCodecsI32FieldsAreRefused) {
    const auto api = load_vmx_api({test::standin_vmx_path()}).value();
    test::StandinJournal journal;
    // Width and height fit an i32, but the stride would be 600000000 * 4 = 2400000000, above the
    // limit of 2147483647.
    const OmtSenderConfig config{"t", 600'000'000, 2, 30, 0, 0};
    EXPECT_EQ(VmxEncoder::create(config, api).error(), "OMT: tamanho de vídeo grande demais (600000000x2)");
    std::vector<std::uint8_t> out;
    // The null instance and empty picture show that the size is checked before either is used.
    EXPECT_EQ(vmx_encode(config, api, nullptr, {}, out).error(), "OMT: tamanho de vídeo grande demais (600000000x2)");
    EXPECT_EQ(journal.lines(), "") << "the codec is never called with such sizes";
}

}  // namespace
}  // namespace pralune
