// Picture files for the change-run tests, and what the desktop shows.
#pragma once

#include <windows.h>

#include <string>

// A BMP file's two headers (54 bytes) declaring `width` x `height` at 24 bits,
// with `offBits` as bfOffBits, followed by `extra` zero bytes. No pixels are
// needed: the screen-size filter reads only the headers.
std::string BitmapHeaders(LONG width, LONG height, DWORD offBits = 54, size_t extra = 0);

// A real PNG of `width` x `height`, every pixel `rgb` (0xRRGGBB).
std::string PngBytes(int width, int height, unsigned rgb = 0x3366CC);

// A real JPEG (quality 95) of `width` x `height` as stored, pixel (x, y)
// `rgb(x, y)` (0xRRGGBB), with an EXIF orientation (1-8) unless it is 0.
std::string JpegBytes(int width, int height, unsigned (*rgb)(int x, int y), int orientation = 0);

// The desktop setting, as SPI_GETDESKWALLPAPER gives it.
std::string CurrentWallpaper();

// Sets the desktop setting without storing it; fails the test on error.
void ShowWallpaper(const std::string& path);

// The Wallpaper value stored under HKCU\Control Panel\Desktop, or "" when none.
std::string StoredWallpaper();

// Stores `path` as that value.
void StoreWallpaper(const std::string& path);

// Puts the desktop setting back to `shown` and the stored value back to what
// it was at construction, when it goes away: both are shared by every
// program in the prefix.
class WallpaperKeeper {
public:
    explicit WallpaperKeeper(const std::string& shown);
    ~WallpaperKeeper();
    WallpaperKeeper(const WallpaperKeeper&) = delete;
    WallpaperKeeper& operator=(const WallpaperKeeper&) = delete;

private:
    std::string shown_;
    std::string stored_;
};
