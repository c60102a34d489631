// A picture decoded by a plug-in's GetPicture, held in memory.
#pragma once

#include <windows.h>

class CSusiePlugin;

// The two local blocks that GetPicture returned, locked. `pixelBytes` is what
// the header declares, which the pixel block is known to hold.
struct PluginPicture {
    HLOCAL infoHandle;
    HLOCAL pixelHandle;
    const BYTE* info;
    SIZE_T infoBytes;
    const BYTE* pixels;
    SIZE_T pixelBytes;
};

// Decodes `source` through `plugin` into `out`. Returns 0 when decoded: free
// it with ReleasePluginPicture. -1 when the plug-in has no GetPicture,
// rejects the file, faults, or returns blocks that do not hold what their
// header declares (a BITMAPINFOHEADER with a size that is not positive or is
// past the bounds of PictureBounds.h, rows beyond the pixel block, more than
// a BMP file holds); otherwise the plug-in's own
// non-zero error code. On failure `out` is zeroed and nothing is left to free.
int DecodeWithPlugin(CSusiePlugin* plugin, const char* source, PluginPicture* out);

// Unlocks and frees both blocks and zeroes `picture`; a zeroed one is left as it is.
void ReleasePluginPicture(PluginPicture* picture);

// Writes `picture` as a BMP file at `target` through ReplaceFileAtomically:
// the two blocks as they are, after a file header. Returns 0 when written,
// -1 when not, and the target is then as it was.
int WritePluginPicture(const char* target, const PluginPicture& picture);
