# The picture loops are the hot path of every network feed; let the compiler vectorise them.
target_compile_options(pralune_outputs PRIVATE -O3)
# The tent resize's vector paths must give the same bytes: no fused multiply-add anywhere.
target_compile_options(pralune_outputs PRIVATE -ffp-contract=off)
# The resize keeps its row plans in a private type of its own file, which g++ warns about
# (-Wsubobject-linkage) once the file is merged into a unity batch: it is compiled alone.
set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/src/outputs/triangle_resize.cpp"
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
