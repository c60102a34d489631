// The style the desktop shows its wallpaper in: the values TileWallpaper and
// WallpaperStyle under HKCU\Control Panel\Desktop, what they mean for one
// monitor, and the user's own ones kept while the stitched bitmap's tile
// style is stored.
#pragma once

#include <windows.h>

#include "desktop/PictureFit.h"

// How the desktop places its wallpaper on a monitor.
enum WallpaperStyle { kStyleCentre, kStyleTile, kStyleStretch, kStyleFit, kStyleFill, kStyleSpan };

// The two values as they stand, each with its registry type and data, or missing.
struct StyleValues {
    bool present[2];
    DWORD type[2];
    DWORD size[2];
    BYTE data[2][64];
};

// The values now. False when the key cannot be opened; `values` is then
// all missing.
bool ReadStyleValues(StyleValues* values);

// Writes both values, removing a missing one.
void WriteStyleValues(const StyleValues& values);

// What `values` mean: TileWallpaper "1" tiles; else WallpaperStyle "2"
// stretches, "6" fits, "10" fills, "22" spans the monitors, anything else
// centres. Numbers are read from strings and DWORDs alike.
WallpaperStyle StyleOf(const StyleValues& values);

// Renders `picture` for the place `place` of a desktop whose monitors' bounding
// box is `bounds`, as the desktop shows its wallpaper there in `style`:
// centred at its own size, stretched to the place, fitted inside or filling
// it, tiled from the primary's top-left corner (screen point 0, 0), or
// spanned over `bounds` filling it; `background` where it does not reach.
// Hands the place's rows to `sink` top to bottom and returns 1 when every row
// reached it, 0 as RenderForMonitor does.
int RenderInStyle(const DibView& picture, const RECT& place, const RECT& bounds, WallpaperStyle style,
                  COLORREF background, RowBandSink sink, void* context);

// The user's own values, kept in the file `keptPath` while the program's
// tile style is stored. Writes the values now there, unless the file exists
// already and they are the tile style (TileWallpaper 1, WallpaperStyle 0),
// which is then the program's: so they are kept once, and anew when the
// user chose others since. Returns 1 when the file holds them.
int KeepUserStyle(const char* keptPath);

// Makes `path` the wallpaper of the whole desktop as SetWallpaper(path, save)
// does (see DesktopWallpaper.h) and returns what that returns. When
// `keptPath` holds values KeepUserStyle kept, the picture is set in them:
// with `save`, for good, and the file is removed; else only while it is set,
// so that the stored stitched bitmap keeps its tile style for the next logon.
int SetWallpaperInUserStyle(const char* path, int save, const char* keptPath);
