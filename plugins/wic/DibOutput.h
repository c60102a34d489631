// The decoded picture as the bottom-up BGR DIB that GetPicture hands back.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include "susie/SusieApi.h"

struct DibLayout {
    LONG width;  // upright, after the orientation
    LONG height;
    WORD bitCount;  // 32 for pictures with transparency, else 24
};

// The layout for the frame: 0, kBrokenData for a frame without pixels, or
// kOutOfMemory when the sizes or the DIB would not fit 32-bit arithmetic;
// *layout is set only on success.
int PlanDib(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, int orientation, DibLayout* layout);

// Converts the frame to the layout's BGR format, turned upright, into two
// new local memory objects: a BITMAPINFOHEADER and the rows. Returns 0 and
// sets both handles, which the caller frees, or a Susie result code and
// leaves them unchanged. The progress callback may be null. Throws
// std::bad_alloc before the handles are made.
int WriteDib(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, int orientation, const DibLayout& layout,
             SusieProgressCallback progress, LONG data, HLOCAL* info, HLOCAL* pixels);
