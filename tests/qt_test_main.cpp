// The tests' main(): the offscreen platform, one application object, and an exit that does not
// wait for a program thread that some tests leave running.
#include "platform/process/runtime.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    test_support::prepare_environment();
    platform::create_application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(nullptr);
    std::_Exit(result);
}
