// Stands in for xdg-open in the link tests: appends its arguments, one per line, to the file
// named by FAKE_XDG_OPEN_ARGS, then exits with 0.
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    if (const char* path = std::getenv("FAKE_XDG_OPEN_ARGS")) {
        std::ofstream out(path, std::ios::app);
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    }
    return 0;
}
