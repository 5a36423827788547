// What a replaced file keeps of the old one beside its bytes: its owner and group where the user
// may give them, its mode, its access control list and its attributes in the user. namespace, as
// cp --preserve=all keeps them. Inside the platform; the program never includes this header.
#pragma once

#include "platform/files/error_texts.h"

#include <QByteArray>

namespace platform {

// Gives the new file (its descriptor, open for writing and still private) what the old file of
// that name in the folder has beside its bytes. Nobody gets more rights to the new file than to
// the old one: with an access control list, the mode's group bits are the list's mask, and the
// list comes before the mode. Returns an empty result, or why something could not be given (the
// old file's attributes that the user may not read, say); the new file must not take the old
// one's place then.
FileWriteResult keep_old_metadata(int new_file, int folder, const QByteArray& old_name);

} // namespace platform
