#include "app/WallpaperChoice.h"

#include <windows.h>

#include "app/RandomDraw.h"
#include "app/WallpaperList.h"

int ChooseWallpaper(const char* current)
{
    const int count = GetWallpaperCount();
    if (count == 0) {
        return -1;
    }
    if (count == 1) {
        return lstrcmpA(GetWallpaperAt(0), current) != 0 ? 0 : -1;
    }
    // The walk's paths are distinct, so at most one equals `current` and a
    // draw of any other position ends the loop.
    for (;;) {
        const int index = RandomIndex(count);
        if (lstrcmpA(current, GetWallpaperAt(index)) != 0) {
            return index;
        }
    }
}
