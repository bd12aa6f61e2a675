# The window shell (SDL2 + OpenGL 3 + Dear ImGui back ends) and the XRandR primary-output query.
pkg_check_modules(XRANDR REQUIRED IMPORTED_TARGET xrandr x11 xext)
target_link_libraries(pralune_platform_window PUBLIC PkgConfig::SDL2 PkgConfig::IMGUI OpenGL::GL PkgConfig::XRANDR)
