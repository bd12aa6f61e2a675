# The picture loops are the hot path of every network feed; let the compiler vectorise them.
target_compile_options(pralune_outputs PRIVATE -O3)
