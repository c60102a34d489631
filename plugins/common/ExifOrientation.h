// The EXIF orientation (tag 0x0112) of a JPEG picture: how its stored rows
// must be turned to show the picture as it was taken.
#pragma once

#include <windows.h>

#include <cstddef>

// Copies up to `size` bytes from `position` (counted from the picture's
// start) of `source` into `out`; returns how many it copied.
typedef size_t (*PictureReader)(void* source, size_t position, void* out, size_t size);

// The orientation, 1 to 8, in the first Exif APP1 segment before the scan
// data of the JPEG picture that `read` gives from `source`; 0 when it has
// none or an invalid one, or is no JPEG.
int JpegExifOrientation(PictureReader read, void* source);

// True for the orientations 5 to 8, whose upright picture is as wide as the
// stored one is high.
bool SwapsAxes(int orientation);
