#include "platform/file_dialog.h"

#include "platform/process.h"

namespace pralune::platform {

namespace {

// Runs a dialog program; fails when it cannot start. The chosen files are its output when
// it exits with 0; any other end is a cancel.
std::expected<std::vector<std::string>, std::string> run_dialog(std::vector<std::string> argv) {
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
    if (!status.code || *status.code != 0) return std::vector<std::string>{};
    return dialog_output_paths(out);
}

}  // namespace

std::vector<std::string> dialog_output_paths(const std::string& output) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        if (end > start) paths.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

std::vector<std::string> zenity_argv(const std::optional<FileFilter>& filter, DialogChoice choice) {
    std::vector<std::string> argv{"zenity", "--file-selection"};
    // A line feed between paths: "|", zenity's own separator, may stand in a file name.
    if (choice == DialogChoice::SeveralFiles) argv.insert(argv.end(), {"--multiple", "--separator=\n"});
    if (filter) argv.push_back("--file-filter=" + filter->name + " | *." + filter->extension);
    return argv;
}

std::vector<std::string> kdialog_argv(const std::optional<FileFilter>& filter, DialogChoice choice) {
    std::vector<std::string> argv{"kdialog", "--getopenfilename", "."};
    if (filter) argv.push_back(filter->name + " (*." + filter->extension + ")");
    if (choice == DialogChoice::SeveralFiles) argv.insert(argv.end(), {"--multiple", "--separate-output"});
    return argv;
}

std::expected<std::vector<std::string>, std::string> open_file_dialog(const std::optional<FileFilter>& filter,
                                                                      DialogChoice choice) {
    auto zenity = run_dialog(zenity_argv(filter, choice));
    if (zenity) return zenity;
    auto kdialog = run_dialog(kdialog_argv(filter, choice));
    if (kdialog) return kdialog;
    return std::unexpected("no file dialog: " + zenity.error() + "; " + kdialog.error());
}

std::expected<std::optional<std::string>, std::string> pick_one_file(const std::optional<FileFilter>& filter) {
    auto chosen = open_file_dialog(filter, DialogChoice::OneFile);
    if (!chosen) return std::unexpected(chosen.error());
    if (chosen->empty()) return std::optional<std::string>{};
    return std::optional<std::string>{std::move(chosen->front())};
}

}  // namespace pralune::platform
