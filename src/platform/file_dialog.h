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

enum class DialogChoice { OneFile, SeveralFiles };

// The chosen files in the dialog's order, empty when cancelled; the failure names why no
// dialog program started.
std::expected<std::vector<std::string>, std::string> open_file_dialog(const std::optional<FileFilter>& filter,
                                                                      DialogChoice choice);

// One file, or nothing when cancelled; the failure names why no dialog program started.
std::expected<std::optional<std::string>, std::string> pick_one_file(const std::optional<FileFilter>& filter);

// The dialog programs' argument vectors (program first). Several files come one per line.
// A filter's extension matches in any letter case.
std::vector<std::string> zenity_argv(const std::optional<FileFilter>& filter,
                                     DialogChoice choice = DialogChoice::OneFile);
std::vector<std::string> kdialog_argv(const std::optional<FileFilter>& filter,
                                      DialogChoice choice = DialogChoice::OneFile);

// The path of a one-file dialog's output: all of it less its final line feed, so a line
// feed inside a file name stays; nothing when that leaves it empty.
std::optional<std::string> one_file_output(std::string output);

// The paths of a several-files dialog's output: one per line, empty lines dropped.
std::vector<std::string> dialog_output_paths(const std::string& output);

}  // namespace pralune::platform
