/*
 * Splits the kernel's record of the command line at its zero bytes, giving an empty list when it
 * cannot be read.
 */
#include "platform/process_arguments.h"

#include "platform/whole_file.h"

namespace pralune::platform {

std::vector<std::string> process_arguments() {
    std::vector<std::string> args;
    auto bytes = read_whole_file("/proc/self/cmdline", 1 << 24);
    if (!bytes) return args;
    std::string current;
    for (std::uint8_t b : *bytes) {
        if (b == 0) {
            // An empty argument is kept: "a", 0, 0 gives "a" and "".
            args.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(static_cast<char>(b));
        }
    }
    if (!current.empty()) args.push_back(std::move(current));
    return args;
}

}  // namespace pralune::platform
