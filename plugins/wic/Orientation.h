// EXIF orientation: how the stored rows must be turned for the picture to
// be seen upright.
#pragma once

#include <windows.h>
#include <wincodec.h>

// The frame's orientation tag (274), 1 to 8; 1 when it has none or an
// invalid one. JPEG, TIFF and JPEG XR are asked by the tag's path in their
// metadata, other formats through the photo policy. A JPEG whose metadata
// the installed WIC does not expose (Wine's does not) has its Exif segment
// read from `stream`.
int ReadOrientation(IWICBitmapFrameDecode* frame, const GUID& container, IStream* stream);

// The rows are turned while they are copied, not by WIC's flip-rotator:
// Wine's flips but cannot rotate.
// The stored row y of a width x height picture lies in the upright picture
// as a line: its first pixel at (*startX, *startY) counted from the top left,
// each further pixel one step of (*stepX, *stepY) on.
void OrientRow(int orientation, int width, int height, int y, int* startX, int* startY, int* stepX, int* stepY);
