#pragma once
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace pralune::platform {

// The system and per-user font folders: /usr/share/fonts, /usr/local/share/fonts,
// $XDG_DATA_HOME/fonts (else ~/.local/share/fonts) and ~/.fonts.
std::vector<std::filesystem::path> system_font_folders();

// Every file under `folders` (searched recursively, in folder order) whose name equals one
// of `file_names`, ASCII letters compared without case, in the order found.
std::vector<std::filesystem::path> find_font_files(const std::vector<std::filesystem::path>& folders,
                                                   const std::vector<std::string_view>& file_names);

}  // namespace pralune::platform
