// Picture files for the change-run tests, and what the desktop shows.
#pragma once

#include <windows.h>

#include <string>

// A BMP file's two headers (54 bytes) declaring `width` x `height` at 24 bits,
// with `offBits` as bfOffBits, followed by `extra` zero bytes. No pixels are
// needed: the screen-size filter reads only the headers.
std::string BitmapHeaders(LONG width, LONG height, DWORD offBits = 54, size_t extra = 0);

// A bitmap file that states `width` x `height` at `bits` per pixel (with a
// colour table for 8 bits and fewer) and is as long as its rows: they are a
// hole of the file system, reading as zeros, so that a size made to
// overflow costs no disk.
void WriteSparseBitmap(const std::string& path, LONG width, LONG height, int bits);

// A TDAT file (see FixtureFormat.h) for which tdat.spi returns a DIB of that
// size, with a pixel block as large as it states up to 192 MiB (a 1-bit row
// of 0x55555556 pixels needs 179); beyond, it asks for a block of 4 GiB,
// which no 32-bit process gets.
std::string CraftedFixture(LONG width, LONG height, int bits);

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

// While it lives, processes started meanwhile cannot set a wallpaper:
// SPI_SETDESKWALLPAPER fails in them. Wine keeps the setting of the running
// logon under a key of its own, which is closed to every access for that
// time. A process that touched the setting before keeps its open key and is
// not refused.
class WallpaperRefused {
public:
    WallpaperRefused();
    ~WallpaperRefused();
    WallpaperRefused(const WallpaperRefused&) = delete;
    WallpaperRefused& operator=(const WallpaperRefused&) = delete;

    bool Refusing() const { return !saved_.empty(); }

private:
    std::string saved_;  // the key's security descriptor before
};
