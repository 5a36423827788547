// The program's pictures, as the bytes of their files; the build embeds them from dialogs/pictures.
#pragma once

#include <span>

extern const std::span<const unsigned char> parameters_bitmap_bytes; // bitmap_125.bmp
extern const std::span<const unsigned char> child_icon_bytes;        // child_icon.ico
