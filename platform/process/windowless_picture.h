// A picture made without a window (dragon --render): drawn by the program's picture routine on a
// thread of its own, written into its file once the routine has returned, and told on the
// standard error when it fails or when the command asks for it. Inside the process room.
#pragma once

#include "platform/process/option_values.h"

namespace platform {

// Makes the picture that the command asks for; returns the exit status.
int make_picture(char* program_name, const PictureCommand& command);

} // namespace platform
