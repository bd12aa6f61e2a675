#pragma once
// The native file-open dialog: zenity, else kdialog. It blocks the calling thread until the
// dialog closes.
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace pralune::platform {

struct FileFilter {
    std::string name;       // "PDF"
    std::string extension;  // "pdf", without the dot
};

// One file, or nothing when cancelled; the failure names why no dialog program started.
std::expected<std::optional<std::string>, std::string> pick_one_file(const std::optional<FileFilter>& filter);

// The dialog programs' argument vectors (program first).
std::vector<std::string> zenity_argv(const std::optional<FileFilter>& filter);
std::vector<std::string> kdialog_argv(const std::optional<FileFilter>& filter);

}  // namespace pralune::platform
