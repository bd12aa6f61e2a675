#include "ui/run_native_app.h"

namespace pralune {

// Stands until the window shell is built into the program.
std::expected<void, std::string> run_native_app() {
    return std::unexpected(std::string("shell de janela indisponível: esta versão não inclui a janela (SDL2 + OpenGL 3)"));
}

}  // namespace pralune
