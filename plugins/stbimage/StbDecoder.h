// stb_image behind the plug-in: the size of a picture and its pixels.
#pragma once

#include <windows.h>

#include "plugins/stbimage/PictureInput.h"

struct PictureShape {
    int width;
    int height;
    int channels;     // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
    bool sixteenBit;  // decoded at 16 bits per channel before it is cut to 8
};

// Reads the stored size and channels from the picture's header. Returns 0,
// or the result code of stb_image's failure with *shape unchanged.
int ReadShape(const PictureInput& input, PictureShape* shape);

// Decodes the picture, top-down, 8 bits per channel in shape.channels.
// Returns 0 with *pixels set (free them with FreeDecoded), or the result
// code of the failure with *pixels null.
int Decode(const PictureInput& input, const PictureShape& shape, BYTE** pixels);

void FreeDecoded(BYTE* pixels);
