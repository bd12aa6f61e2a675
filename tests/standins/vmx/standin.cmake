# Built as build/standins/vmx/libvmx.so, the file name the program loads.
set_target_properties(standin_vmx PROPERTIES OUTPUT_NAME vmx)
# Unique symbols (static locals of inline library code) would pin the library in memory
# after its last dlclose, and a later search by bare name would then find it loaded.
target_compile_options(standin_vmx PRIVATE -fno-gnu-unique)
