// The platform's run time: the application object and the program thread, for main() and the
// tests. The hand-over that the other rooms use is in platform/threads.h. The program never
// includes this header.
#pragma once

#include "platform/threads.h"

class QApplication;
class QString;

namespace platform {

// Creates the application object on the calling thread, which becomes the window thread: the
// thread that owns every widget and never draws. Qt's own texts are Russian from then on, as
// load_toolkit_translation gives them from Qt's translation folder.
QApplication& create_application(int& argc, char** argv);

// Makes Qt's own texts (the buttons and labels of its file and print dialogs, the scroll bars'
// menu, the drawing window's system menu) Russian like the program's, whatever the system's
// locale says, from the translation files in the folder. Without them Qt's texts stay English:
// one line on stderr says so, and false is returned.
bool load_toolkit_translation(const QString& folder);

// Starts the program thread on the routine, one priority step below normal.
void start_program_thread(void (*routine)());

} // namespace platform
