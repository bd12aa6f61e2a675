# The window shell (SDL2 + OpenGL 3 + Dear ImGui back ends), the XRandR primary-output query,
# and the stb image and font readers.
pkg_check_modules(XRANDR REQUIRED IMPORTED_TARGET xrandr x11)
target_link_libraries(pralune_platform PUBLIC PkgConfig::IMGUI OpenGL::GL PkgConfig::XRANDR stb)
