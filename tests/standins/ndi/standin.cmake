# Built under the runtime's own file name: build/standins/ndi/libndi.so.6.
set_target_properties(standin_ndi PROPERTIES PREFIX "lib" OUTPUT_NAME "ndi" SUFFIX ".so.6")
target_include_directories(standin_ndi PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/standins/ndi")
