// wallpaper_probe [null]: prints "MAJOR|RESULT|BYTES": the platform major
// version this process is told, what GetCurrentWallpaper returned and the
// 261 bytes of its buffer in hex. The buffer is filled with A5 first, so that
// tests see which bytes were written; with "null" no buffer is given. Wine
// reports a version per program name, so tests run copies of it.
// wallpaper_probe set PATH: prints what SetWallpaper(PATH, 1) returned, from
// a process that has not touched the desktop setting before.
// wallpaper_probe tile PATH: the same for ShowStitchedWallpaper(PATH, 1).
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "desktop/DesktopWallpaper.h"
#include "desktop/StitchedWallpaper.h"
#include "util/MultibyteText.h"

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "set") == 0) {
        std::printf("%d", SetWallpaper(argv[2], 1));
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[1], "tile") == 0) {
        std::printf("%d", ShowStitchedWallpaper(argv[2], 1, nullptr));
        return 0;
    }
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    char out[kPathBufferSize];
    std::memset(out, 0xA5, sizeof out);
    const bool noBuffer = argc > 1 && std::strcmp(argv[1], "null") == 0;
    const int result = GetCurrentWallpaper(noBuffer ? nullptr : out);
    std::printf("%lu|%d|", version.dwMajorVersion, result);
    for (size_t i = 0; i < sizeof out; ++i) {
        std::printf(i == 0 ? "%02X" : " %02X", static_cast<unsigned char>(out[i]));
    }
    return 0;
}
