# The picture loops are the hot path of every network feed; let the compiler vectorise them.
target_compile_options(pralune_outputs PRIVATE -O3)
# The tent resize's vector paths must give the same bytes: no fused multiply-add anywhere.
target_compile_options(pralune_outputs PRIVATE -ffp-contract=off)
