#include "platform/file_dialog.h"

#include "platform/process.h"

namespace pralune::platform {

namespace {

// Runs a dialog program; fails when it cannot start. A chosen file is the first line of its
// output when it exits with 0; cancelling gives an empty choice.
std::expected<std::optional<std::string>, std::string> run_dialog(std::vector<std::string> argv) {
    const std::string program = argv.front();
    SpawnOptions options;
    options.argv = std::move(argv);
    options.search_path = true;
    options.stdout_mode = ChildOutput::Capture;
    options.stderr_mode = ChildOutput::Discard;
    auto ran = run_capture(std::move(options));
    if (!ran) return std::unexpected(ran.error());
    const auto& [status, out] = *ran;
    // 127: the program was not found by the child.
    if (status.code && *status.code == 127) return std::unexpected("cannot start \"" + program + "\"");
    if (!status.code || *status.code != 0) return std::optional<std::string>{};
    std::string path = out.substr(0, out.find('\n'));
    if (path.empty()) return std::optional<std::string>{};
    return std::optional<std::string>{path};
}

}  // namespace

std::vector<std::string> zenity_argv(const std::optional<FileFilter>& filter) {
    std::vector<std::string> argv{"zenity", "--file-selection"};
    if (filter) argv.push_back("--file-filter=" + filter->name + " | *." + filter->extension);
    return argv;
}

std::vector<std::string> kdialog_argv(const std::optional<FileFilter>& filter) {
    std::vector<std::string> argv{"kdialog", "--getopenfilename", "."};
    if (filter) argv.push_back(filter->name + " (*." + filter->extension + ")");
    return argv;
}

std::expected<std::optional<std::string>, std::string> pick_one_file(const std::optional<FileFilter>& filter) {
    auto zenity = run_dialog(zenity_argv(filter));
    if (zenity) return zenity;
    auto kdialog = run_dialog(kdialog_argv(filter));
    if (kdialog) return kdialog;
    return std::unexpected("no file dialog: " + zenity.error() + "; " + kdialog.error());
}

}  // namespace pralune::platform
