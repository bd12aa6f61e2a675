// Stands in for a file dialog program (zenity, kdialog) in the playlist tests. Driven by its
// environment:
//   FAKE_DIALOG_ARGS    file that receives argv[1..], one per line, after a line "--call--"
//                       for each run (appended, so several runs can be told apart)
//   FAKE_DIALOG_CHOICE  file whose bytes go to standard output (the chosen paths); without
//                       it the dialog is cancelled (exit code 1)
#include <cstdlib>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (const char* path = std::getenv("FAKE_DIALOG_ARGS")) {
        std::ofstream args(path, std::ios::app);
        args << "--call--\n";
        for (int i = 1; i < argc; ++i) args << argv[i] << '\n';
    }
    const char* choice = std::getenv("FAKE_DIALOG_CHOICE");
    if (!choice) return 1;
    std::ifstream in(choice, std::ios::binary);
    if (!in) return 1;
    std::cout << in.rdbuf();
    return 0;
}
