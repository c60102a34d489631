#include "app/WallpaperChoice.h"

#include <windows.h>

#include <cstring>

#include "app/RoundMemory.h"
#include "desktop/DesktopWallpaper.h"
#include "util/MultibyteText.h"

void FindShownPicture(const char* convertedPath, char* out)
{
    char current[kPathBufferSize] = {};
    GetCurrentWallpaper(current);
    const char* last = GetRoundLastPicture();
    // A wallpaper set by hand since the last run is what the desktop shows.
    const bool setByRun =
        std::strcmp(current, last) == 0 || (convertedPath != nullptr && std::strcmp(current, convertedPath) == 0);
    CopyPath(setByRun && last[0] != '\0' ? last : current, out);
}
