// wallpaper_now: prints the desktop wallpaper setting. A test that watches
// another process change it must ask a fresh process: each one keeps the
// value it read first.
#include <windows.h>

#include <cstdio>

int main()
{
    char path[MAX_PATH + 1] = {};
    SystemParametersInfoA(SPI_GETDESKWALLPAPER, sizeof path, path, 0);
    std::fputs(path, stdout);
    return 0;
}
