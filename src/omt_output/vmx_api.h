#pragma once
// The VMX codec library, loaded at run time, and encoding one feed picture with it.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "omt_output/omt_types.h"
#include "platform/dynamic_library.h"

namespace pralune {

struct VmxSize {
    std::int32_t width;
    std::int32_t height;
};

struct VmxApi {
    using CreateFn = void* (*)(VmxSize size, std::int32_t profile, std::int32_t color_space);
    using DestroyFn = void (*)(void* instance);
    using SetQualityFn = std::int32_t (*)(void* instance, std::int32_t quality);
    using EncodeBgrxFn = std::int32_t (*)(void* instance, const std::uint8_t* picture, std::int32_t stride,
                                          std::int32_t reserved);
    using SaveToFn = std::int32_t (*)(void* instance, std::uint8_t* buffer, std::int32_t length);

    std::optional<platform::DynamicLibrary> library;
    CreateFn create = nullptr;
    DestroyFn destroy = nullptr;
    SetQualityFn set_quality = nullptr;
    EncodeBgrxFn encode_bgrx = nullptr;
    SaveToFn save_to = nullptr;
};

// Where the codec is looked for, in order: the system's library search, beside the
// program, and the "pralune_runtime" folder of the temporary folder when that folder is
// private to this user.
std::vector<std::string> vmx_library_candidates(const std::optional<std::filesystem::path>& program_path,
                                                const std::filesystem::path& temp_folder);
std::vector<std::string> vmx_library_candidates();

// Loads the first candidate that loads and looks up the five entry points.
std::expected<VmxApi, std::string> load_vmx_api(const std::vector<std::string>& candidates);

// An encoder instance, destroyed with the handle; `api` must outlive it.
class VmxEncoder {
public:
    // VMX_Create for the normalised feed format with the profile of its quality.
    static std::expected<VmxEncoder, std::string> create(const OmtSenderConfig& config, const VmxApi& api);
    VmxEncoder(VmxEncoder&& other) noexcept;
    VmxEncoder& operator=(VmxEncoder&&) = delete;
    ~VmxEncoder();

    void* instance() const { return instance_; }

private:
    VmxEncoder(const VmxApi& api, void* instance) : api_(&api), instance_(instance) {}
    const VmxApi* api_;
    void* instance_;
};

// Refuses feed sizes whose stride or picture length does not fit the codec's i32 fields
// (or whose payload would not fit a packet's data_length).
std::expected<void, std::string> vmx_check_feed_size(const OmtSenderConfig& config);

// Encodes one BGRX picture of the feed size and saves the compressed payload into `out`
// from byte `at` on; gives the payload's length. `out` grows to `at` + the picture's length
// when it is shorter, so a buffer kept from the last picture takes the next one in place.
std::expected<std::size_t, std::string> vmx_encode(const OmtSenderConfig& config, const VmxApi& api, void* instance,
                                                   std::span<const std::uint8_t> bgrx, std::vector<std::uint8_t>& out,
                                                   std::size_t at = 0);

enum class OmtSolidColour { Black, White };
// A feed-sized picture of one colour, made in `canvas`, encoded into `out` as vmx_encode does.
std::expected<std::size_t, std::string> omt_encode_solid(const OmtSenderConfig& config, const VmxApi& api,
                                                         void* instance, OmtSolidColour colour,
                                                         std::vector<std::uint8_t>& canvas,
                                                         std::vector<std::uint8_t>& out, std::size_t at = 0);

}  // namespace pralune
