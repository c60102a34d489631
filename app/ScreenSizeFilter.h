// Whether a picture is exactly as large as the desktop, judged by a
// bitmap's own header or by the Susie plug-in that reads the file.
#pragma once

#include <windows.h>

class CSusiePlugin;
class CSusiePluginManager;

// 1 when the picture at `path` has the desktop's width and height, else 0
// (also whenever the size cannot be learnt). A file starting with "BM" is
// judged by its BITMAPINFOHEADER whatever its name; any other file only
// through `plugin` (may be null), when that reads it and reports a size
// through a GetPictureInfo that succeeds. The file is opened without
// sharing, so one that another program holds open gives 0.
int IsDesktopSize(const char* path, CSusiePlugin* plugin);

// The same answer as IsDesktopSize(path, manager->FindSupported(path)), with
// the file's head read once for the bitmap test and every plug-in's
// IsSupported. `manager` may be null.
int MatchesDesktopSize(const char* path, CSusiePluginManager* manager);

// Learns the size of the picture at `path` the way MatchesDesktopSize does.
// Returns 1 and writes `size`; 0 when the size cannot be learnt, and `size`
// is then not written.
int MeasurePicture(const char* path, CSusiePluginManager* manager, SIZE* size);

// Whether a picture of `picture` suits a screen of `screen` under the `size`
// setting: with 0 every picture does, otherwise only one of exactly that size.
int PictureSuitsScreen(SIZE picture, SIZE screen, int sizeSetting);
