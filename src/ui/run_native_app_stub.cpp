#include "ui/run_native_app.h"

namespace pralune::ui {

// Stands in until the window shell is part of the build; its run_native_app.cpp replaces this file.
std::expected<void, std::string> run_native_app() {
    return std::unexpected(std::string("shell de janela indisponível: esta versão não inclui a janela (SDL2 + OpenGL 3)"));
}

}  // namespace pralune::ui
