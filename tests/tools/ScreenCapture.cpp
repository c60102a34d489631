/*
 * Copies the screen through GDI into tightly packed RGB rows, compares such copies and encodes one
 * as a PNG. A read goes from the screen to a 32-bit bitmap in memory and from there, pixel by
 * pixel, into the picture's vector. The waiting loop repeats whole reads without a pause until two
 * neighbours agree and the caller's test takes the result, or the time is up.
 */
#include "tests/tools/ScreenCapture.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// Reads `width` x `height` of the screen into top-down RGB rows; false when
// GDI refuses.
bool ReadScreenRows(int width, int height, std::vector<unsigned char>* rgb)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so its first row in memory is the top of the
    // screen.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // At four bytes a pixel the rows need no padding, so pixel i starts at byte i * 4.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        return false;
    }
    bool ok = false;
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = memory != nullptr
        ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0)
        : nullptr;
    if (bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY | CAPTUREBLT) != FALSE;
        // GDI may batch drawing calls; the copy must be finished before `bits` is read directly.
        GdiFlush();
        if (ok) {
            const unsigned char* bgrx = static_cast<const unsigned char*>(bits);
            rgb->resize(static_cast<size_t>(width) * height * 3);
            for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
                (*rgb)[i * 3] = bgrx[i * 4 + 2];
                (*rgb)[i * 3 + 1] = bgrx[i * 4 + 1];
                (*rgb)[i * 3 + 2] = bgrx[i * 4];
            }
        }
        // The bitmap has to be selected out before it can be deleted, and `bits` goes with it.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    if (memory != nullptr) {
        DeleteDC(memory);
    }
    ReleaseDC(nullptr, screen);
    return ok;
}

}  // namespace

unsigned ScreenPicture::Pixel(int x, int y) const
{
    // On a picture 800 wide, (2, 1) gives (800 + 2) * 3 = 2406.
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    return rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2];
}

bool ScreenPicture::operator==(const ScreenPicture& other) const
{
    return width == other.width && height == other.height && rgb == other.rgb;
}

bool ReadScreen(ScreenPicture* picture)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    std::vector<unsigned char> rgb;
    if (width <= 0 || height <= 0 || !ReadScreenRows(width, height, &rgb)) {
        return false;
    }
    picture->width = width;
    picture->height = height;
    picture->rgb.swap(rgb);
    return true;
}

bool WaitForSteadyScreen(const std::function<bool(const ScreenPicture&)>& accept, DWORD timeoutMs,
                         ScreenPicture* picture)
{
    const DWORD start = GetTickCount();
    ScreenPicture previous;
    for (;;) {
        ScreenPicture read;
        if (ReadScreen(&read)) {
            // `previous` starts as 0 x 0, which no successful read yields, so at least two reads
            // are needed.
            const bool steady = read == previous;
            *picture = read;
            if (steady && accept(read)) {
                return true;
            }
            previous.rgb.swap(read.rgb);
            previous.width = read.width;
            previous.height = read.height;
        }
        // The unsigned difference stays right when the tick count wraps.
        if (GetTickCount() - start >= timeoutMs) {
            return false;
        }
    }
}

int SavePictureAsPng(const char* path, const ScreenPicture& picture)
{
    return stbi_write_png(path, picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3) != 0 ? 1
                                                                                                             : 0;
}
