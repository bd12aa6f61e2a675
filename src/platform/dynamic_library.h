#pragma once
// A shared library loaded at run time. The library stays loaded for as long as the object
// lives; moving hands the handle over.
#include <expected>
#include <string>

namespace pralune::platform {

// False when the standard library search would look under the current directory: the
// loader reads an empty or relative entry of LD_LIBRARY_PATH as a folder there.
bool standard_search_skips_current_folder();

class DynamicLibrary {
public:
    // `file` is a path (it holds a '/') or a bare name found by the system's standard
    // library search. Symbols resolve at once and stay local to the library, so a library
    // that carries its own copy of a common one (PDFium bundles FreeType) never mixes with
    // another copy. The failure text is the loader's.
    static std::expected<DynamicLibrary, std::string> open(const std::string& file);

    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary();

    // The address of the exported `name`, or the loader's failure text.
    std::expected<void*, std::string> symbol(const char* name) const;

private:
    explicit DynamicLibrary(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

// Keeps `library` loaded until the process ends and gives it back: for libraries whose code
// threads may still run while the process exits. The holder stays reachable for the whole
// run, so a leak checker does not report these handles.
const DynamicLibrary& keep_loaded_until_exit(DynamicLibrary library);

}  // namespace pralune::platform
