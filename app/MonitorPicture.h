// The one step between a chosen picture and the file a monitor shows.
#pragma once

#include <windows.h>

#include "desktop/PictureFit.h"

class CSusiePlugin;

// Turns the picture at `path` into the file that a `width` x `height`
// monitor shows, and writes that file's path into `shown` (a path buffer):
// - `path` itself when it needs nothing: a bitmap the desktop shows (see
//   IsShowableBitmap) that has exactly that size, or any such bitmap with
//   kFitNone;
// - otherwise `output`, replaced through ReplaceFileAtomically: with a
//   plug-in (`plugin` not null) and kFitNone, or a decoded picture of exactly
//   that size, the picture as the plug-in decodes it, as SaveAsBitmap writes
//   it; else the picture rendered by RenderForMonitor in `mode` with
//   `background`, a 24-bit bitmap of width x height.
// Returns 1 when `shown` names the file to set; 0 when the picture cannot be
// set (no such bitmap, the plug-in does not decode it, `output` cannot be
// written), and `output` and `shown` are then as they were.
int PrepareMonitorPicture(const char* path, CSusiePlugin* plugin, int width, int height, FitMode mode,
                          COLORREF background, const char* output, char* shown);
