// Opening a picture's first frame through WIC, from a file at an offset or
// from a buffer in memory.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include "plugins/wic/ComRef.h"

struct OpenedPicture {
    ComRef<IWICStream> file;    // the whole file, when read from one
    ComRef<IWICStream> stream;  // the picture's bytes
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    GUID container = {};
};

// flags & 7 == 0: `source` is a path and `offset` where the picture starts
// in the file; 1: `source` is the picture in memory and `offset` its length,
// which must stay valid while `picture` is used. Returns 0 with every member
// of `picture` set, or a Susie result code.
int OpenPicture(IWICImagingFactory* factory, LPCSTR source, LONG offset, UINT flags, OpenedPicture* picture);
