// The dialog services' own entry points for the platform and its tests. Qt may appear here; the
// program never includes this header.
#pragma once

#include "platform/dialog_services.h"

namespace platform {

// Makes dialog_init find the template besides the program's own resources. The template must
// outlive every record initialised from it. Call it on the window thread before any dialog of
// that id is initialised.
void register_dialog_template(const DialogTemplate& dialog_template);

} // namespace platform
