// stb_image behind the plug-in: the size of a picture and its pixels.
#pragma once

#include <windows.h>

#include "plugins/stbimage/PictureFormat.h"
#include "plugins/stbimage/PictureInput.h"

struct PictureShape {
    int width;
    int height;
    int channels;     // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
    bool sixteenBit;  // decoded at 16 bits per channel before it is cut to 8
};

// Reads the stored size and channels from the header of a picture in
// `format` (not kNone). Returns 0, or with *shape unchanged the result code
// of stb_image's failure, kBrokenData for a header cut short, or
// kOutOfMemory for a side longer than stb_image decodes (2^24).
int ReadShape(const PictureInput& input, PictureFormat format, PictureShape* shape);

// Decodes the picture, top-down, 8 bits per channel, and sets
// shape->channels to the channels decoded, which a transparency chunk may
// raise. Returns 0 with *pixels set (free them with FreeDecoded), or the
// result code of the failure with *pixels null. A picture whose size is not
// the one ReadShape gave is broken data.
int Decode(const PictureInput& input, PictureShape* shape, BYTE** pixels);

void FreeDecoded(BYTE* pixels);
