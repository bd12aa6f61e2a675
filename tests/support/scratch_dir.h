#pragma once
#include <filesystem>
#include <string_view>

#include "temp_folder.h"  // relative: the support sources include it too

namespace pralune::test {

// A TempFolder that also writes small files into itself.
class ScratchDir : public TempFolder {
public:
    // Writes `content` to `name` inside the folder (parents created), replacing it; gives its path.
    std::filesystem::path write(std::string_view name, std::string_view content) const;
};

}  // namespace pralune::test
