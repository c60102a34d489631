#include "app/WallpaperChoice.h"

#include <windows.h>

#include <cstring>

#include "app/RoundMemory.h"
#include "desktop/DesktopWallpaper.h"
#include "util/MultibyteText.h"

void FindShownPicture(const char* convertedPath, const char* remembered, char* out)
{
    char current[kPathBufferSize] = {};
    GetCurrentWallpaper(current);
    const char* last = GetRoundLastPicture();
    const bool converted = convertedPath != nullptr && std::strcmp(current, convertedPath) == 0;
    // The memory knows a picture set again without a draw; the round, one
    // set from this folder before the memory was written. A wallpaper set
    // by hand since is what the desktop shows.
    if (remembered != nullptr && remembered[0] != '\0' && (converted || std::strcmp(current, remembered) == 0)) {
        CopyPath(remembered, out);
    } else if ((converted || std::strcmp(current, last) == 0) && last[0] != '\0') {
        CopyPath(last, out);
    } else {
        CopyPath(current, out);
    }
}
