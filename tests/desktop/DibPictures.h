// Pictures in memory for the sizing tests, and what RenderForMonitor gives.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "desktop/PictureFit.h"

// A packed DIB whose blocks the object owns.
struct OwnedDib {
    std::vector<BYTE> info;
    std::vector<BYTE> bits;
    DibView View() const;
};

using PixelAt = std::function<COLORREF(int x, int y)>;

// A bottom-up 24-bit DIB (top-down with `topDown`), pixel (x, y) from the top left.
OwnedDib MakeDib24(int width, int height, const PixelAt& pixel, bool topDown = false);

// The DIB of a 24-bit BMP file, or an empty one when it is not such a file.
OwnedDib ReadBmp24(const std::string& path);

// Every row that RenderForMonitor handed over, top to bottom.
struct Rendered {
    int width = 0;
    int height = 0;
    std::vector<BYTE> bgr;  // width * 3 bytes per row, no padding
    int bands = 0;
    int nextRow = 0;        // the row the next band must start at
    bool inOrder = true;
    int stopAfterBands = -1;

    COLORREF At(int x, int y) const;
};

// Renders into a fresh Rendered; `result` receives RenderForMonitor's result.
Rendered RenderPicture(const DibView& picture, int width, int height, FitMode mode, COLORREF background,
                       int* result, int stopAfterBands = -1);

// The mean absolute difference per channel between two renders of the same size.
double MeanAbsoluteDifference(const Rendered& a, const Rendered& b);

// The largest difference of one channel between them.
int LargestDifference(const Rendered& a, const Rendered& b);
