// What the screen shows: read into memory, waited for until it holds still,
// and saved as a PNG file.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

// The whole screen of the calling thread's desktop (under Wine a virtual
// desktop when the process runs in one), 8-bit RGB rows from the top.
struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    // 0xRRGGBB at (x, y), which must lie on the picture.
    unsigned Pixel(int x, int y) const;
    bool operator==(const ScreenPicture& other) const;
};

// Reads the screen into `picture`; false, leaving it unchanged, when the
// screen cannot be read.
bool ReadScreen(ScreenPicture* picture);

// Reads the screen until two reads in a row are the same and `accept` takes
// that picture, for at most `timeoutMs`; the last read is left in `picture`.
// True when the screen came to rest in an accepted state in time.
bool WaitForSteadyScreen(const std::function<bool(const ScreenPicture&)>& accept, DWORD timeoutMs,
                         ScreenPicture* picture);

// Writes `picture` to `path` as an 8-bit RGB PNG. Returns 1 on success, 0
// when the file cannot be written.
int SavePictureAsPng(const char* path, const ScreenPicture& picture);
