// The test programs' main.  Standard output and error are unbuffered, so a
// test program that dies (a crash under Wine, a killed process) still leaves
// every line it printed up to the failure in the test log.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest.h>

#include <cstdio>

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    doctest::Context context(argc, argv);
    return context.run();
}
