#include "tests/tools/ScreenCapture.h"

#include <windows.h>

#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// Reads the screen into top-down RGB rows; false when GDI refuses.
bool ReadScreen(int width, int height, std::vector<unsigned char>* rgb)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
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

int SaveScreenAsPng(const char* path)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    std::vector<unsigned char> rgb;
    if (width <= 0 || height <= 0 || !ReadScreen(width, height, &rgb)) {
        return 0;
    }
    return stbi_write_png(path, width, height, 3, rgb.data(), width * 3) != 0 ? 1 : 0;
}
