// The pixel rows of a packed DIB, read one at a time as 24-bit BGR.
#pragma once

#include <windows.h>

#include "desktop/PictureFit.h"

// What ReadDibRow needs to know of a DIB, taken from its header.
struct DibLayout {
    int width;
    int height;             // always positive
    bool topDown;
    int bitCount;
    const BYTE* bits;
    SIZE_T stride;          // bytes from one stored row to the next
    RGBQUAD palette[256];   // entries the DIB lacks are black
    DWORD masks[3];         // red, green and blue, for 16 and 32 bits
    int maskShift[3];
    DWORD maskMax[3];
};

// Fills `layout` from `picture`. False when the DIB is not one that ReadDibRow reads: a header
// shorter than BITMAPINFOHEADER, a size not positive or past the bounds of PictureBounds.h, a
// bit count or compression other than those RenderForMonitor lists, masks it lacks, or rows the
// pixel block does not hold.
bool ReadDibLayout(const DibView& picture, DibLayout* layout);

// Writes row `row` (0 is the top) of the picture as layout.width BGR pixels to `bgr`.
void ReadDibRow(const DibLayout& layout, int row, BYTE* bgr);
