// Whether a picture suits the screen under the `size` setting, judged by a
// bitmap's own header or by the Susie plug-in that reads the file.
#pragma once

#include <windows.h>

class CSusiePlugin;
class CSusiePluginManager;

// The size of the screen a one-monitor run fills: the desktop window's.
void GetScreenSize(LONG* width, LONG* height);

// Whether a picture of pictureWidth x pictureHeight suits a screen of
// screenWidth x screenHeight under `size` of option.ini: 0 every picture, 2
// at least as large in both, any other value (1 as written by the dialog)
// only exactly that size. 1 or 0.
int SizeSuitsScreen(LONG pictureWidth, LONG pictureHeight, LONG screenWidth, LONG screenHeight, int size);

// Whether a picture stands the way a screen does: a portrait screen (taller
// than wide) takes portrait pictures, any other screen landscape ones, and a
// square picture suits both. A negative height (a top-down bitmap) counts by
// its amount. 1 or 0.
int OrientationSuitsScreen(LONG pictureWidth, LONG pictureHeight, LONG screenWidth, LONG screenHeight);

// Whether a picture of `picture`'s size suits a screen of `screen`'s size
// under `size` (see SizeSuitsScreen) and, with `orientation` of option.ini
// set, stands as the screen does (see OrientationSuitsScreen). 1 or 0.
int PictureSuitsScreen(SIZE picture, SIZE screen, int size, int orientation);

// 1 when the picture at `path` suits the desktop's size under `size` (see
// SizeSuitsScreen), else 0 (also whenever the picture's size cannot be
// learnt). A file starting with "BM" is judged by its BITMAPINFOHEADER
// whatever its name, and a negative (top-down) height suits no screen; any
// other file only through `plugin` (may be null), when that reads it and
// reports a size through a GetPictureInfo that succeeds: the size of the
// picture as it is shown, so an EXIF-turned photo counts upright. The file is
// opened without sharing, so one that another program holds open gives 0.
int IsDesktopSize(const char* path, CSusiePlugin* plugin, int size);

// The same answer as IsDesktopSize(path, manager->FindSupported(path), size),
// with the file's head read once for the bitmap test and every plug-in's
// IsSupported. `manager` may be null.
int MatchesDesktopSize(const char* path, CSusiePluginManager* manager, int size);

// Learns the size of the picture at `path` the way MatchesDesktopSize does
// (a top-down bitmap's height is negative). Returns 1 and writes `size`; 0
// when the size cannot be learnt, and `size` is then not written.
int MeasurePicture(const char* path, CSusiePluginManager* manager, SIZE* size);

// What MeasurePicture learns of a file.
struct PictureAnswer {
    bool bitmap;           // it starts with "BM" and was judged by its header; no plug-in was asked
    CSusiePlugin* plugin;  // otherwise the first plug-in in load order that reads it, or null
    bool measured;         // `size` holds the picture's size
    SIZE size;
};

// Measures the picture at `path` as MeasurePicture does and tells how.
// Returns 1 and fills `answer`; 0 when the file cannot be opened (missing,
// no access, held open by another program), and `answer` is not written.
int LearnPicture(const char* path, CSusiePluginManager* manager, PictureAnswer* answer);
