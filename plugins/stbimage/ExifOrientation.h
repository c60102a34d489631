// The EXIF orientation of a JPEG picture (tag 0x0112): how the stored rows
// must be turned to show the picture as it was taken.
#pragma once

#include "plugins/stbimage/PictureInput.h"

// 1-8 from the first EXIF APP1 segment before the picture's scan data; 1
// (as stored) when there is none or it holds another value.
int FindJpegOrientation(const PictureInput& input);

// True for orientations 5-8, whose shown width is the stored height.
bool SwapsAxes(int orientation);
