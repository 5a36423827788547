// The exit statuses of the process when the command line answers without a window, with what
// each means, in the words of the help and the manual page, which list them from here. Inside the
// process room.
#pragma once

namespace platform {

constexpr int status_done = 0;
constexpr int status_not_written = 1;
constexpr int status_wrong_command_line = 2;

struct ExitStatusMeaning {
    int status;
    const char* meaning;
};

inline constexpr ExitStatusMeaning exit_status_meanings[] = {
    {status_done, "the picture is written"},
    {status_not_written, "the file or the standard output could not be written"},
    {status_wrong_command_line, "a wrong command line"},
};

} // namespace platform
