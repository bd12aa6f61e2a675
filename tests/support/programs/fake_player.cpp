// Stands for a video player (vlc, mpv, a custom one), xdg-open or a file dialog, copied under
// that name into a test folder. Its own path P (the copy's) steers it:
//   P.args   written first: its process id, then its arguments, one per line (whole, through
//            a rename, so a reader never sees half of it)
//   P.print  when present, its bytes go to standard output (a dialog's choice)
//   P.stay   when present, it then waits until killed, as a playing player does
// Otherwise it ends at once with 0.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) return 2;
    const std::string record = self + ".args";
    {
        std::ofstream out(record + ".tmp", std::ios::binary | std::ios::trunc);
        out << ::getpid() << '\n';
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    }
    std::filesystem::rename(record + ".tmp", record, error);
    if (std::ifstream print(self + ".print", std::ios::binary); print) std::cout << print.rdbuf() << std::flush;
    if (std::filesystem::exists(self + ".stay")) {
        for (;;) ::pause();
    }
    return 0;
}
