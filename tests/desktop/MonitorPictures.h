// Marked pictures for the monitor tests, and reading a stitched bitmap back.
#pragma once

#include <windows.h>

#include <string>

#include "tests/desktop/DibPictures.h"

// The colour of the marker in the top-left corner of every marked picture.
constexpr COLORREF kMarker = RGB(255, 0, 255);
constexpr int kMarkerSize = 6;

// A picture of `fill` with a kMarkerSize square of kMarker in its top-left
// corner, so that a shift or a flip shows.
COLORREF MarkedPixel(int x, int y, COLORREF fill);

// Writes a bottom-up 24-bit BMP file of `width` x `height` of `pixel`.
void WriteBitmapFile(const std::string& path, int width, int height, const PixelAt& pixel);

// Writes a bottom-up 24-bit BMP file of `width` x `height` of MarkedPixel.
void WriteMarkedBitmap(const std::string& path, int width, int height, COLORREF fill);

// A bitmap file read back, for pixels by virtual-screen position.
struct StitchedBitmap {
    OwnedDib dib;
    int width = 0;
    int height = 0;
    // The pixel the desktop shows at (x, y) of the virtual screen, tiling
    // from the primary's top-left corner.
    COLORREF Shown(LONG x, LONG y) const;
};

StitchedBitmap ReadStitched(const std::string& path);

// The number of pixels of `place` (virtual-screen coordinates) whose
// colour differs from a marked picture of `fill` of the place's size (one of
// `fill` alone when not `marked`); -1 for a bitmap that was not read.
long long WrongPixels(const StitchedBitmap& bitmap, const RECT& place, COLORREF fill, bool marked = true);
