// Sizing a decoded picture to a monitor, rendered a row band at a time so
// that the output never has to be held whole.
#pragma once

#include <windows.h>

// How a picture is sized to a monitor: the `fit` setting, and the desktop's
// own stretch, which only the user's style asks for.
enum FitMode { kFitNone = 0, kFitFill = 1, kFitInside = 2, kFitStretch = 3 };

// `fit` of option.ini as a mode: 1 and 2 as they are, every other value kFitNone.
FitMode FitModeOf(int fit);

// A decoded picture as a packed DIB: `info` a BITMAPINFOHEADER followed by its colour
// table or bit masks, `bits` its pixel rows, as GetPicture of a Susie plug-in or a BMP
// file gives them.
struct DibView {
    const BITMAPINFO* info;
    SIZE_T infoBytes;
    const BYTE* bits;
    SIZE_T bitsBytes;
};

// Receives `rows` rows of the rendered picture from row `firstRow` (0 is the top), each
// `width` 24-bit BGR pixels, `stride` bytes apart. Returns false to stop.
using RowBandSink = bool (*)(void* context, int firstRow, int rows, const BYTE* pixels, int stride);

// Renders `picture` for a width x height monitor and hands it to `sink` top to bottom, a band
// at a time: kFitNone centres it at its own size (cut, or `background` round it); kFitFill
// scales it to cover, centred, the overflow cut; kFitInside scales it to fit inside, centred,
// bars of `background`; kFitStretch scales it to the monitor's size. Returns 1 when every row
// reached the sink; 0 when the DIB is not one it reads, memory runs out or the sink stopped.
// Readable DIBs: BI_RGB at 1, 4, 8, 16, 24 or 32 bits and BI_BITFIELDS at 16 or 32, bottom-up
// or top-down; run-length ones are not. Scaling resamples (see Resampler.h), on one thread per
// processor (at most 16), while the sink is called on the calling thread only. The memory used
// beyond `picture` is at most 16 MiB of bands, and 8 MiB of input rows converted for them unless
// the DIB has 24 bits, whose rows are read in place.
int RenderForMonitor(const DibView& picture, int width, int height, FitMode mode,
                     COLORREF background, RowBandSink sink, void* context);

// Where RenderForMonitor puts a picture of pictureWidth x pictureHeight on a width x height
// monitor: `placed` is the scaled picture's rectangle in monitor pixels (it may reach past the
// monitor's edges). False when a size is not positive.
bool PlacePicture(int pictureWidth, int pictureHeight, int width, int height, FitMode mode, RECT* placed);
