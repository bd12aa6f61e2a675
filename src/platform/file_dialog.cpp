/*
 * Asks the user for files by running zenity, or kdialog when zenity cannot be started, and reading
 * the paths it prints. A dialog run has three outcomes kept apart in one type: an error when the
 * program did not start, an empty optional for a cancel, and the output otherwise. Only the first
 * leads on to the next program. The output is then read as one path or as one path per line,
 * depending on the choice the arguments were built for.
 */
#include "platform/file_dialog.h"

#include <cctype>

#include "platform/process.h"

namespace pralune::platform {

namespace {

// Runs a dialog program; fails when it cannot start. Its output when it exits with 0;
// nothing for any other end, a cancel.
std::expected<std::optional<std::string>, std::string> run_dialog(std::vector<std::string> argv) {
    // Copied before argv is moved into the options, because the message for code 127 needs it.
    const std::string program = argv.front();
    SpawnOptions options;
    options.argv = std::move(argv);
    options.search_path = true;
    options.stdout_mode = ChildOutput::Capture;
    options.stderr_mode = ChildOutput::Discard;
    auto ran = run_capture(std::move(options));
    if (!ran) return std::unexpected(ran.error());
    auto& [status, out] = *ran;
    // 127: the program was not found by the child.
    if (status.code && *status.code == 127) return std::unexpected("cannot start \"" + program + "\"");
    // No code, or any code but 0, counts as a cancel and not as an error, so open_file_dialog does
    // not show a second dialog.
    if (!status.code || *status.code != 0) return std::optional<std::string>{};
    return std::optional<std::string>{std::move(out)};
}

// "*.[pP][dD][fF]": GTK and Qt match the patterns of a filter by case, and a file named
// "talk.PDF" or "talk.Pdf" is a PDF all the same.
std::string any_case_pattern(const std::string& extension) {
    std::string pattern = "*.";
    for (const char c : extension) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Digits and other characters without a case pair stand alone: "mp3" gives "*.[mM][pP]3".
        if (lower == upper) {
            pattern += c;
        } else {
            pattern += {'[', lower, upper, ']'};
        }
    }
    return pattern;
}

}  // namespace

std::vector<std::string> dialog_output_paths(const std::string& output) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        // A last line without a line feed still counts as a path.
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
    // For the name "PDF" and the extension "pdf" this gives "--file-filter=PDF | *.[pP][dD][fF]".
    if (filter) argv.push_back("--file-filter=" + filter->name + " | " + any_case_pattern(filter->extension));
    return argv;
}

std::vector<std::string> kdialog_argv(const std::optional<FileFilter>& filter, DialogChoice choice) {
    // The "." is the folder to start in. It has to be there, since kdialog takes the filter as the
    // argument after it.
    std::vector<std::string> argv{"kdialog", "--getopenfilename", "."};
    if (filter) argv.push_back(filter->name + " (" + any_case_pattern(filter->extension) + ")");
    if (choice == DialogChoice::SeveralFiles) argv.insert(argv.end(), {"--multiple", "--separate-output"});
    return argv;
}

std::expected<std::vector<std::string>, std::string> open_file_dialog(const std::optional<FileFilter>& filter,
                                                                      DialogChoice choice) {
    auto output = run_dialog(zenity_argv(filter, choice));
    if (!output) {
        auto kdialog = run_dialog(kdialog_argv(filter, choice));
        // Both reasons are reported, since either program would have been enough.
        if (!kdialog) return std::unexpected("no file dialog: " + output.error() + "; " + kdialog.error());
        output = std::move(kdialog);
    }
    if (!*output) return std::vector<std::string>{};
    // A single path is not split into lines, because a file name may itself hold a line feed.
    if (choice == DialogChoice::OneFile) {
        auto one = one_file_output(**output);
        return one ? std::vector<std::string>{std::move(*one)} : std::vector<std::string>{};
    }
    return dialog_output_paths(**output);
}

std::optional<std::string> one_file_output(std::string output) {
    // Only one line feed goes, the one the dialog adds: "a\n\n" becomes "a\n".
    if (!output.empty() && output.back() == '\n') output.pop_back();
    if (output.empty()) return std::nullopt;
    return output;
}

std::expected<std::optional<std::string>, std::string> pick_one_file(const std::optional<FileFilter>& filter) {
    auto chosen = open_file_dialog(filter, DialogChoice::OneFile);
    if (!chosen) return std::unexpected(chosen.error());
    if (chosen->empty()) return std::optional<std::string>{};
    return std::optional<std::string>{std::move(chosen->front())};
}

}  // namespace pralune::platform
