// A picture for each monitor through the desktop-wallpaper class of Windows 8
// and later (IDesktopWallpaper), which stores what it sets.
#pragma once

#include <windows.h>

// A place of the desktop (see MonitorLayout.h) and the bitmap file it is to
// show; a null `file` leaves the monitors of that place as they are.
struct PlacedFile {
    RECT place;
    const char* file;
};

// Whether the class can be created here (it cannot before Windows 8, nor
// under Wine).
bool HasDesktopWallpaperClass();

// Gives every monitor the class reports the file of the place with its
// rectangle, so mirrored monitors get the same one; monitors of no listed
// place keep theirs. Returns 1 when every call succeeded; 0 when the class
// cannot be created or a call failed, in which case some monitors may
// already show their new file.
int ShowThroughDesktopWallpaperClass(const PlacedFile* files, int count);
