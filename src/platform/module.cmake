# The stb image readers and writers: their headers only (stb_image_code.cpp holds the code).
pkg_check_modules(STB REQUIRED stb)
target_include_directories(pralune_platform SYSTEM PUBLIC ${STB_INCLUDE_DIRS})
