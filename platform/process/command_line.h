// The command line. Started with none of our options the program opens its window, and Qt's own
// options (-platform, -style ...) apply to it; --render FILE makes a picture without a window,
// and --help and --version answer without one. The program never includes this header.
#pragma once

#include <optional>

namespace platform {

// Does what the command line asks for when that needs no window: the picture, the help, the
// version, or one line about a mistake in it. Returns the exit status then: 0 done, 1 the file
// could not be written, 2 a wrong command line. Returns nothing when the window is to open.
std::optional<int> run_without_window(int argc, char** argv);

} // namespace platform
