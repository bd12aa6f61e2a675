# Built as build/standins/vmx/libvmx.so, the file name the program loads.
set_target_properties(standin_vmx PROPERTIES OUTPUT_NAME vmx)
