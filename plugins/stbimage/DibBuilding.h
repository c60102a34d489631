// The 24-bit bottom-up DIB that GetPicture hands back, made from stb_image's
// pixels: turned as the picture's orientation says, transparent parts laid
// over black.
#pragma once

#include <windows.h>

#include "plugins/stbimage/StbDecoder.h"
#include "susie/SusieApi.h"

// 0 when the decoded pixels and the DIB of `shape` fit together in the 2 GiB
// that a 32-bit program can use; kOutOfMemory otherwise, which also covers
// every size that would overflow 32-bit arithmetic. Allocates nothing.
int CheckPictureSize(const PictureShape& shape);

// The width and height shown for `shape` in `orientation` (EXIF 1-8).
void OrientedSize(const PictureShape& shape, int orientation, LONG* width, LONG* height);

// Builds the DIB from `pixels` (top-down, as Decode gives them) turned to
// `orientation` (1-8), calling `progress` (may be null) as rows are done.
// Returns 0 with *info (the BITMAPINFOHEADER) and *bits (the rows) set, two
// local memory objects the caller frees; otherwise kOutOfMemory or
// kCancelled, with nothing left allocated and both unchanged.
int BuildDib(const BYTE* pixels, const PictureShape& shape, int orientation, SusieProgressCallback progress,
             LONG data, HLOCAL* info, HLOCAL* bits);
