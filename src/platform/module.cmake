# The stb image readers and writers.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(pralune_platform PUBLIC PkgConfig::STB)
