/*
 * Finds and loads the VMX codec at run time and compresses feed pictures with it. load_vmx_api
 * tries the candidate paths and fills a table of entry points; VmxEncoder owns one codec instance
 * made through that table, and vmx_encode runs a picture through the instance into the caller's
 * buffer. Solid colours take the same path after their canvas is filled. The size check comes
 * before any codec call that takes sizes, because the casts to i32 rely on it.
 */
#include "omt_output/vmx_api.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "omt_output/omt_wire.h"
#include "outputs/picture_pixels.h"
#include "platform/private_folder.h"
#include "platform/program_path.h"
#include "platform/temporary_folder.h"

namespace pralune {
namespace {

constexpr const char* VMX_FILE = "libvmx.so";

template <class Fn>
std::expected<void, std::string> look_up(const platform::DynamicLibrary& library, const char* name, Fn& into) {
    auto address = library.symbol(name);
    if (!address) return std::unexpected(address.error());
    // The cast cannot check the signature: the function types in VmxApi must match what the
    // library exports, or calls through them are undefined.
    into = reinterpret_cast<Fn>(*address);
    return {};
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += separator;
        out += item;
    }
    return out;
}

// Widened before multiplying: 65536 x 65536 x 4 would wrap to 0 in 32 bits.
std::uint64_t picture_bytes(const OmtSenderConfig& c) { return std::uint64_t{c.width} * c.height * 4; }

}  // namespace

std::vector<std::string> vmx_library_candidates(const std::optional<std::filesystem::path>& program_path,
                                                const std::filesystem::path& temp_folder) {
    std::vector<std::string> out;
    // A blank or relative entry in the library path would make the bare name reach the current folder.
    if (platform::standard_search_skips_current_folder()) out.push_back(VMX_FILE);
    // Without a folder part the join would give just the bare file name, which is the system
    // search again.
    if (program_path && program_path->has_parent_path()) out.push_back((program_path->parent_path() / VMX_FILE).string());
    // Only a folder no other account can write, so nobody can plant a codec there.
    const auto runtime = temp_folder / "pralune_runtime";
    // An empty temporary folder, as passed when none was found, would turn the runtime folder into
    // a relative path.
    if (!temp_folder.empty() && platform::is_private_folder(runtime)) out.push_back((runtime / VMX_FILE).string());
    return out;
}

std::vector<std::string> vmx_library_candidates() {
    return vmx_library_candidates(platform::program_file_path(),
                                  platform::temporary_folder().value_or(std::filesystem::path()));
}

std::expected<VmxApi, std::string> load_vmx_api(const std::vector<std::string>& candidates) {
    VmxApi api;
    std::optional<std::string> failure;
    for (const auto& candidate : candidates) {
        auto library = platform::DynamicLibrary::open(candidate);
        if (library) {
            api.library.emplace(std::move(*library));
            break;
        }
        // Each failure replaces the one before, so the message carries the reason of the last
        // candidate together with the list of them all. An empty list falls back to the generic
        // text.
        failure = library.error();
    }
    if (!api.library) {
        return std::unexpected("OMT: não foi possível carregar libvmx (" + failure.value_or("erro desconhecido") +
                               "). Coloque libvmx ao lado do executável. Tentativas: " + join(candidates, ", "));
    }
    const auto& lib = *api.library;
    // All five look-ups run before the loop examines them; the first failure in this order is the
    // one reported. A library lacking any of them is refused as a whole, so the table returned has
    // no null entry point left from a failed look-up.
    for (auto r : {look_up(lib, "VMX_Create", api.create), look_up(lib, "VMX_Destroy", api.destroy),
                   look_up(lib, "VMX_SetQuality", api.set_quality), look_up(lib, "VMX_EncodeBGRX", api.encode_bgrx),
                   look_up(lib, "VMX_SaveTo", api.save_to)}) {
        if (!r) return std::unexpected(r.error());
    }
    return api;
}

std::expected<void, std::string> vmx_check_feed_size(const OmtSenderConfig& config) {
    constexpr std::uint64_t i32_max = std::numeric_limits<std::int32_t>::max();
    // The stride test comes first for a reason: it holds the width below 2^29, and then width x
    // height x 4 stays below 2^63 and cannot wrap in the second test.
    if (std::uint64_t{config.width} * 4 > i32_max || picture_bytes(config) > std::min(i32_max, OMT_MAX_PAYLOAD)) {
        return std::unexpected("OMT: tamanho de vídeo grande demais (" + std::to_string(config.width) + "x" +
                               std::to_string(config.height) + ")");
    }
    return {};
}

std::expected<VmxEncoder, std::string> VmxEncoder::create(const OmtSenderConfig& config, const VmxApi& api) {
    if (auto ok = vmx_check_feed_size(config); !ok) return std::unexpected(ok.error());
    const VmxSize size{static_cast<std::int32_t>(config.width), static_cast<std::int32_t>(config.height)};
    // Quality 0, 1 and 2 give the profiles 133, 166 and 199. The colour space comes from the same
    // function as the one in the video header, so the two cannot differ.
    void* instance = api.create(size, 133 + 33 * std::int32_t{config.quality}, omt_color_space(config.height));
    if (instance == nullptr) return std::unexpected("OMT: VMX_Create retornou null");
    return VmxEncoder(api, instance);
}

// The source is left with null, so its destructor skips the instance and it is destroyed once.
// create depends on this when it moves the new encoder into its result.
VmxEncoder::VmxEncoder(VmxEncoder&& other) noexcept
    : api_(other.api_), instance_(std::exchange(other.instance_, nullptr)) {}

VmxEncoder::~VmxEncoder() {
    if (instance_ != nullptr) api_->destroy(instance_);
}

// Sets the quality, encodes, then saves, all on the same instance. Any failure returns a text
// without a length, and the contents of the output buffer must then not be used.
std::expected<std::size_t, std::string> vmx_encode(const OmtSenderConfig& config, const VmxApi& api, void* instance,
                                                   std::span<const std::uint8_t> bgrx, std::vector<std::uint8_t>& out,
                                                   std::size_t at) {
    if (auto ok = vmx_check_feed_size(config); !ok) return std::unexpected(ok.error());
    const std::uint64_t length = picture_bytes(config);
    // A longer picture is accepted; the codec is told the feed size and is expected to read the
    // rows from the start.
    if (bgrx.size() < length) return std::unexpected("OMT: frame inválido");
    (void)api.set_quality(instance, 35 + 25 * std::int32_t{config.quality});
    // The stride is tightly packed rows: a width of 1920 gives 7680 bytes.
    const std::int32_t r = api.encode_bgrx(instance, bgrx.data(), static_cast<std::int32_t>(config.width * 4), 0);
    if (r != 0) return std::unexpected("OMT: VMX_EncodeBGRX falhou (" + std::to_string(r) + ")");
    // The codec overwrites what it saves; the rest of the buffer is never sent.
    if (out.size() < at + length) out.resize(at + static_cast<std::size_t>(length));
    // The codec is given the raw picture's length as its room: 8,294,400 bytes for 1920 x 1080.
    const std::int32_t n = api.save_to(instance, out.data() + at, static_cast<std::int32_t>(length));
    if (n <= 0) return std::unexpected("OMT: VMX_SaveTo retornou tamanho inválido");
    // Capped at that room, so that a caller sending this many bytes stays inside the buffer.
    return std::min<std::size_t>(static_cast<std::size_t>(n), static_cast<std::size_t>(length));
}

std::expected<std::size_t, std::string> omt_encode_solid(const OmtSenderConfig& config, const VmxApi& api,
                                                         void* instance, OmtSolidColour colour,
                                                         std::vector<std::uint8_t>& canvas,
                                                         std::vector<std::uint8_t>& out, std::size_t at) {
    // Checked before the resize, so that an oversized feed gives an error text instead of a huge
    // allocation.
    if (auto ok = vmx_check_feed_size(config); !ok) return std::unexpected(ok.error());
    const std::uint32_t pixel = colour == OmtSolidColour::White ? 0xFFFFFFFFu : kOpaqueBlack;
    canvas.resize(static_cast<std::size_t>(picture_bytes(config)));
    // The count is in pixels, not bytes, hence the division by 4.
    fill_pixels(canvas.data(), canvas.size() / 4, pixel);
    return vmx_encode(config, api, instance, canvas, out, at);
}

}  // namespace pralune
