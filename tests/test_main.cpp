// Entry of every test binary. Tools print by the locale (xprop shows a title's "·" as
// \302\267 in the C locale) and the program picks its language from the environment, so
// every child a test starts gets the same locale, language list and time zone, whatever the
// machine has. A test that wants others sets them itself.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("LANGUAGE", "", 1);
    ::setenv("TZ", "UTC", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
