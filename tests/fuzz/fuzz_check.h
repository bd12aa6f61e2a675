#pragma once
// What a fuzz target asserts besides not crashing: a broken promise aborts, so libFuzzer
// keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

namespace pralune::fuzz {

inline void check(bool holds, const char* promise) {
    if (holds) return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

}  // namespace pralune::fuzz
