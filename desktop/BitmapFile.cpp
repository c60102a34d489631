#include "desktop/BitmapFile.h"

#include "util/AtomicFile.h"

ULONGLONG BitmapFileStride(LONG width)
{
    return (static_cast<ULONGLONG>(width) * 3 + 3) & ~ULONGLONG{3};
}

bool WriteBitmapFileHeaders(HANDLE file, LONG width, LONG height)
{
    const ULONGLONG pixelBytes = BitmapFileStride(width) * static_cast<ULONGLONG>(height);
    if (width <= 0 || height <= 0 || kBitmapFilePixelStart + pixelBytes > 0xFFFFFFFFu) {
        return false;
    }
    BITMAPFILEHEADER head = {};
    head.bfType = 0x4D42;  // "BM"
    head.bfSize = static_cast<DWORD>(kBitmapFilePixelStart + pixelBytes);
    head.bfOffBits = kBitmapFilePixelStart;
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(pixelBytes);
    return WriteAll(file, &head, sizeof head) && WriteAll(file, &info, sizeof info);
}
