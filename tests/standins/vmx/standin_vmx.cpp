// Stand-in for the VMX codec library: the five entry points the program calls, written from
// what the program expects of them. "Encoding" is a plain copy of the picture, so a test
// receiver can check pixels. Every call is written to a journal that tests read through
// standin_vmx_journal(). Failures are asked for through the environment:
//   PRALUNE_STANDIN_VMX_CREATE_NULL=1      VMX_Create gives null
//   PRALUNE_STANDIN_VMX_ENCODE_RESULT=<n>  VMX_EncodeBGRX gives n
//   PRALUNE_STANDIN_VMX_SAVE_RESULT=<n>    VMX_SaveTo gives n (nothing is written)
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Instance {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> picture;
};

std::mutex journal_mutex;
std::string journal;  // guarded by journal_mutex

void note(const std::string& line) {
    std::lock_guard lock(journal_mutex);
    journal += line + "\n";
}

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return (v != nullptr && *v != '\0') ? v : nullptr;
}

}  // namespace

extern "C" {

struct VmxSize {
    std::int32_t width;
    std::int32_t height;
};

__attribute__((visibility("default"))) void* VMX_Create(VmxSize size, std::int32_t profile, std::int32_t color_space) {
    note("create " + std::to_string(size.width) + "x" + std::to_string(size.height) + " profile=" +
         std::to_string(profile) + " color=" + std::to_string(color_space));
    if (env("PRALUNE_STANDIN_VMX_CREATE_NULL") != nullptr || size.width <= 0 || size.height <= 0) return nullptr;
    auto* instance = new Instance;
    instance->width = size.width;
    instance->height = size.height;
    return instance;
}

__attribute__((visibility("default"))) void VMX_Destroy(void* instance) {
    note("destroy");
    delete static_cast<Instance*>(instance);
}

__attribute__((visibility("default"))) std::int32_t VMX_SetQuality(void*, std::int32_t quality) {
    note("quality " + std::to_string(quality));
    return 0;
}

__attribute__((visibility("default"))) std::int32_t VMX_EncodeBGRX(void* instance, const std::uint8_t* picture,
                                                                   std::int32_t stride, std::int32_t reserved) {
    note("encode stride=" + std::to_string(stride) + " reserved=" + std::to_string(reserved));
    if (const char* r = env("PRALUNE_STANDIN_VMX_ENCODE_RESULT")) return std::atoi(r);
    auto* in = static_cast<Instance*>(instance);
    const std::size_t row = static_cast<std::size_t>(in->width) * 4;
    in->picture.resize(row * static_cast<std::size_t>(in->height));
    for (std::int32_t y = 0; y < in->height; ++y) {
        std::memcpy(in->picture.data() + row * static_cast<std::size_t>(y), picture + static_cast<std::ptrdiff_t>(stride) * y, row);
    }
    return 0;
}

__attribute__((visibility("default"))) std::int32_t VMX_SaveTo(void* instance, std::uint8_t* buffer, std::int32_t length) {
    note("save length=" + std::to_string(length));
    if (const char* r = env("PRALUNE_STANDIN_VMX_SAVE_RESULT")) return std::atoi(r);
    auto* in = static_cast<Instance*>(instance);
    const std::size_t n = std::min(in->picture.size(), static_cast<std::size_t>(length < 0 ? 0 : length));
    std::memcpy(buffer, in->picture.data(), n);
    return static_cast<std::int32_t>(n);
}

// For tests: every call so far, one line each; valid until the next call. (No thread_local
// here: it would keep the library loaded after its last dlclose.)
__attribute__((visibility("default"))) const char* standin_vmx_journal() {
    static std::string copy;
    std::lock_guard lock(journal_mutex);
    copy = journal;
    return copy.c_str();
}

}  // extern "C"
