// The save command inside the platform: its dialog kept apart from the save that it asks for, so
// that the save can run on a path given directly. The program never includes this header.
#pragma once

#include "platform/files/picture_file.h"

#include <QString>

namespace platform {

// Writes the whole surface to the file in the format that picture_format_for gives for the path
// and the chosen format: an uncompressed 24-bit BMP, an 8-bit RGB PNG, or an SVG of the edges
// drawn on it, also those of a stopped drawing (see describe_picture). The file is written
// beside the target first and renamed into place, so a failed save leaves an existing file as it
// was; a path that is no regular file (a folder, a FIFO, a device) is refused without being
// opened. A failure is shown in a message box with the reason. Returns whether the file was
// written.
bool save_surface(const QString& path, const PictureFormat& chosen = bmp_format());

} // namespace platform
