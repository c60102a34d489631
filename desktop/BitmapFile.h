// The 24-bit bitmap files the program writes for the desktop: bottom-up,
// uncompressed, the pixel rows right after the two headers.
#pragma once

#include <windows.h>

// Where the pixel rows begin.
constexpr DWORD kBitmapFilePixelStart = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);

// The bytes of one pixel row `width` pixels wide, padded to four.
ULONGLONG BitmapFileStride(LONG width);

// Writes the two headers of a width x height file at the file's position.
// Returns false, having written nothing, when the file would be larger than
// its size field holds (4 GiB); false too when a write fails.
bool WriteBitmapFileHeaders(HANDLE file, LONG width, LONG height);
