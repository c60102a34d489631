// A picture for each monitor as one tiled bitmap of the virtual screen, the
// way that works on every Windows: the desktop tiles a bitmap from the
// primary's top-left corner, so a W x H bitmap (W x H the bounding box of the
// monitors) shows the pixel at (x mod W, y mod H) at the screen point (x, y).
#pragma once

#include <windows.h>

#include "desktop/PictureFit.h"

// Hands a monitor's picture of `width` x `height` to `sink` top to bottom, a
// band at a time (RenderForMonitor of a decoded picture, for example).
// Returns 1 when every row reached the sink, 0 when it stopped.
using PictureSource = int (*)(void* context, int width, int height, RowBandSink sink, void* sinkContext);

// A place of the desktop (see MonitorLayout.h) and what it shows.
struct StitchedPart {
    RECT place;
    PictureSource source;  // the place's new picture; null: it keeps what it shows
    void* context;         // given to `source`
    PictureSource shown;   // what the place shows now, drawn anew; may be null
    void* shownContext;    // given to `shown`
    bool drawn;            // set by WriteStitchedWallpaper: the source's picture is in the bitmap
};

// Writes `target` as a bottom-up 24-bit bitmap of the size of `bounds` (the
// bounding box of every place), replacing it atomically, one row band at a
// time: beyond the source's own memory it holds one band. Each part with a
// source gets its picture at its tile position. A part without one, or whose
// source fails, gets what `shown` draws; without it, or when that fails too,
// its region of the bitmap `target` held before when `keepPrevious` says
// that bitmap is what the desktop shows and it is a 24-bit one of the same
// size, else `background` like the rest of the bounds. Returns 1 when
// `target` holds the new bitmap; 0 when no part's source drew its picture,
// when it could not be written or is too large for one bitmap, and `target`
// is then as it was.
int WriteStitchedWallpaper(const char* target, const RECT& bounds, StitchedPart* parts, int count,
                           COLORREF background, bool keepPrevious);

// One picture across every place, in a bitmap written as by
// WriteStitchedWallpaper: `source` gives it once, at the size of `bounds`,
// and each of the `count` places shows its own rectangle of it at its tile
// position, so that it runs on from one monitor to the next; what lies in no
// place is `background`. What `target` held is not read. Beyond the source's
// own memory it holds two rows. Returns 1 when `target` holds the new bitmap;
// 0 when the source stopped, `target` could not be written or is too large
// for one bitmap, and `target` is as it was.
int WriteSpannedWallpaper(const char* target, const RECT& bounds, const RECT* places, int count,
                          PictureSource source, void* context, COLORREF background);

// Sets the bitmap at `path` as the wallpaper with the tile style
// (TileWallpaper 1, WallpaperStyle 0 under HKCU\Control Panel\Desktop), as
// SetWallpaper(path, save) does (see DesktopWallpaper.h), and returns what
// that returns. With `save` 0, or when the desktop refuses the picture, the
// user's own style values are back afterwards (a value that was missing is
// removed again), so the next logon shows what it showed before. With `save`
// the user's own values are first kept in the file `keptStyle` (see
// KeepUserStyle), unless it holds them already.
int ShowStitchedWallpaper(const char* path, int save, const char* keptStyle);
