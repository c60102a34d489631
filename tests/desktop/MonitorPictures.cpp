/*
 * Writes 24-bit BMP test pictures with a marked top-left corner, and reads a bitmap back to count
 * the pixels that differ from what a screen place should show. Writing and checking share
 * MarkedPixel, so both expect the same pattern.
 */
#include "tests/desktop/MonitorPictures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/TestFiles.h"

COLORREF MarkedPixel(int x, int y, COLORREF fill)
{
    return x < kMarkerSize && y < kMarkerSize ? kMarker : fill;
}

void WriteMarkedBitmap(const std::string& path, int width, int height, COLORREF fill)
{
    WriteBitmapFile(path, width, height, [fill](int x, int y) { return MarkedPixel(x, y, fill); });
}

void WriteBitmapFile(const std::string& path, int width, int height, const PixelAt& pixel)
{
    const OwnedDib dib = MakeDib24(width, height, pixel);
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    // The pixels start right after both headers, so the appends below must keep this order.
    file.bfOffBits = static_cast<DWORD>(sizeof file + dib.info.size());
    file.bfSize = static_cast<DWORD>(file.bfOffBits + dib.bits.size());
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(dib.info.data()), dib.info.size());
    bytes.append(reinterpret_cast<const char*>(dib.bits.data()), dib.bits.size());
    WriteBytes(path, bytes);
}

StitchedBitmap ReadStitched(const std::string& path)
{
    StitchedBitmap bitmap;
    bitmap.dib = ReadBmp24(path);
    if (bitmap.dib.info.size() >= sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER header;
        std::memcpy(&header, bitmap.dib.info.data(), sizeof header);
        // Rows are padded to four bytes: width 5 needs 15, so the stride is 16.
        const size_t stride = (static_cast<size_t>(header.biWidth) * 3 + 3) & ~size_t{3};
        // Top-down or truncated bitmaps keep their initial width and height, because Shown relies
        // on complete, bottom-up rows.
        if (header.biHeight > 0 && bitmap.dib.bits.size() >= stride * header.biHeight) {
            bitmap.width = header.biWidth;
            bitmap.height = header.biHeight;
        }
    }
    return bitmap;
}

COLORREF StitchedBitmap::Shown(LONG x, LONG y) const
{
    // Wraps negative coordinates as tiling does: with width 2048, x = -768 reads column 1280.
    const LONG bx = ((x % width) + width) % width;
    const LONG by = ((y % height) + height) % height;
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    // Row 0 is stored last, and each pixel as blue, green, red.
    const BYTE* p = dib.bits.data() + stride * (height - 1 - by) + bx * 3;
    return RGB(p[2], p[1], p[0]);
}

long long WrongPixels(const StitchedBitmap& bitmap, const RECT& place, COLORREF fill, bool marked)
{
    // Returning here also keeps Shown from dividing by zero.
    if (bitmap.width == 0) {
        return -1;
    }
    long long wrong = 0;
    for (LONG y = place.top; y < place.bottom; ++y) {
        for (LONG x = place.left; x < place.right; ++x) {
            const COLORREF expected = marked ? MarkedPixel(x - place.left, y - place.top, fill) : fill;
            if (bitmap.Shown(x, y) != expected) {
                ++wrong;
            }
        }
    }
    return wrong;
}
