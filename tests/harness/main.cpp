// The tests' main(): the offscreen platform, one application object, and an exit that does not
// wait for a program thread that some tests leave running.
#include "platform/process/runtime.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
// Qt is not built with the thread sanitizer. Its worker threads (the raster engine fills large
// areas on them, and the frame, the dialogs and the full-screen view are large) hand memory over
// through locks that the sanitizer cannot see, so it would report Qt's own allocations as races.
// The sanitizer's interceptors are therefore not checked when Qt's code calls them; every access
// from our own code still is. Weak, so that one harness-wide setting may replace it.
extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n"
           "called_from_lib:libQt6PrintSupport.so.6\n";
}
#endif

int main(int argc, char** argv) {
    harness::prepare_environment();
    platform::create_application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(nullptr);
    std::_Exit(result);
}
