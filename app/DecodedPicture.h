// A chosen picture decoded into memory, for sizing it to a monitor.
#pragma once

#include <windows.h>

#include "desktop/PictureFit.h"
#include "susie/PluginPicture.h"

class CSusiePlugin;

// `dib` is the picture; the other fields own the memory it points into.
struct DecodedPicture {
    DibView dib;
    PluginPicture decoded;  // GetPicture's blocks, when a plug-in decoded it
    BYTE* fileBytes;        // a bitmap file read whole, from the process heap
    BYTE* ownInfo;          // a header of its own: a BITMAPCOREHEADER's and its colours as a
                            // BITMAPINFO, or a run-length bitmap's as uncompressed
    BYTE* unpacked;         // a run-length bitmap's rows, unpacked
};

// Decodes the picture at `path` into `out`: through `plugin`'s GetPicture,
// under its guard, when `plugin` is given, else by reading the bitmap file
// itself, which must pass IsShowableBitmap (see BitmapCheck.h). Returns 1
// when decoded: release it with ReleasePicture. 0 when the plug-in cannot
// decode it or the file is no such bitmap or cannot be read; `out` is then
// zeroed and holds nothing. A run-length bitmap (BI_RLE8, BI_RLE4) is
// unpacked into uncompressed rows (see UnpackRunLength), so that
// RenderForMonitor reads it.
int DecodePicture(const char* path, CSusiePlugin* plugin, DecodedPicture* out);

// Frees what `picture` holds and zeroes it; a zeroed one is left as it is.
void ReleasePicture(DecodedPicture* picture);
