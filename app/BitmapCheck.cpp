#include "app/BitmapCheck.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "util/PictureBounds.h"

namespace {

constexpr WORD kBitmapMagic = 0x4D42;  // "BM"
constexpr DWORD kCoreHeaderSize = 12;   // BITMAPCOREHEADER
constexpr DWORD kInfoHeaderSize = 40;   // BITMAPINFOHEADER
constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kLargestInfoSize = 124;  // BITMAPV5HEADER
constexpr DWORD kMaskBytes = 3 * sizeof(DWORD);
// GDI reads no more colours than an 8-bit picture can index.
constexpr uint64_t kMostColours = 256;

bool IsKnownInfoSize(DWORD size)
{
    return size == kCoreHeaderSize || size == kInfoHeaderSize || size == 52 || size == 56 || size == 108 ||
           size == kLargestInfoSize;
}

bool IsKnownBitCount(WORD bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool CompressionFits(DWORD compression, WORD bits, int64_t height)
{
    switch (compression) {
    case BI_RGB:
        return true;
    // Run-length pictures are stored bottom-up only.
    case BI_RLE8:
        return bits == 8 && height > 0;
    case BI_RLE4:
        return bits == 4 && height > 0;
    case BI_BITFIELDS:
        return bits == 16 || bits == 32;
    // BI_JPEG and BI_PNG end up here and are refused, like any unknown value.
    default:
        return false;
    }
}

}  // namespace

int AreShowableBitmapHeaders(const unsigned char* head, unsigned long long fileBytes)
{
    BITMAPFILEHEADER file;
    std::memcpy(&file, head, sizeof file);
    DWORD infoSize = 0;
    std::memcpy(&infoSize, head + kFileHeaderSize, sizeof infoSize);
    if (file.bfType != kBitmapMagic || !IsKnownInfoSize(infoSize) || fileBytes < kFileHeaderSize + infoSize) {
        return 0;
    }
    int64_t width = 0;
    int64_t height = 0;
    WORD planes = 0;
    WORD bits = 0;
    DWORD compression = BI_RGB;
    DWORD imageBytes = 0;
    uint64_t colours = 0;
    uint64_t colourBytes = 0;
    if (infoSize == kCoreHeaderSize) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, head + kFileHeaderSize, sizeof core);
        width = core.bcWidth;
        height = core.bcHeight;
        planes = core.bcPlanes;
        bits = core.bcBitCount;
        // The core header knows neither bit fields nor 16 and 32 bits.
        if (bits == 16 || bits == 32) {
            return 0;
        }
        colours = bits <= 8 ? uint64_t{1} << bits : 0;
        colourBytes = colours * sizeof(RGBTRIPLE);
    } else {
        BITMAPINFOHEADER info;
        std::memcpy(&info, head + kFileHeaderSize, sizeof info);
        width = info.biWidth;
        height = info.biHeight;
        planes = info.biPlanes;
        bits = info.biBitCount;
        compression = info.biCompression;
        imageBytes = info.biSizeImage;
        if (bits <= 8) {
            colours = info.biClrUsed != 0 ? info.biClrUsed : uint64_t{1} << bits;
            colours = colours < kMostColours ? colours : kMostColours;
        }
        colourBytes = colours * sizeof(RGBQUAD);
    }
    if (planes != 1 || !IsKnownBitCount(bits) || !IsWithinPictureBounds(width, height, bits) ||
        !CompressionFits(compression, bits, height)) {
        return 0;
    }
    // Only the plain 40-byte header keeps its masks after it; the later
    // headers hold them. Masks that are all zero pick no colour at all.
    uint64_t headerEnd = kFileHeaderSize + infoSize + colourBytes;
    if (compression == BI_BITFIELDS) {
        const unsigned char* masks = head + kFileHeaderSize + kInfoHeaderSize;
        static const unsigned char kNoMasks[kMaskBytes] = {};
        if (infoSize == kInfoHeaderSize) {
            headerEnd += kMaskBytes;
            if (fileBytes < headerEnd) {
                return 0;
            }
        }
        if (std::memcmp(masks, kNoMasks, kMaskBytes) == 0) {
            return 0;
        }
    }
    // The masks and the colour table lie before the pixels, so inside the file.
    const uint64_t pixelStart = file.bfOffBits;
    if (pixelStart < headerEnd || pixelStart > fileBytes) {
        return 0;
    }
    const uint64_t pixelBytes = fileBytes - pixelStart;
    if (compression == BI_RLE8 || compression == BI_RLE4) {
        // Runs are decoded from the biSizeImage bytes at bfOffBits: none
        // there, or fewer in the file, leave the picture empty or cut.
        return imageBytes != 0 && imageBytes <= pixelBytes ? 1 : 0;
    }
    const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
    return static_cast<uint64_t>(StoredRowBytes(width, bits)) * rows <= pixelBytes ? 1 : 0;
}

int IsShowableBitmap(const char* path)
{
    if (path == nullptr) {
        return 0;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    // Zeroed because a small bitmap can be shorter than 138 bytes, and ReadFile then fills only
    // the front.
    BYTE head[kBitmapHeadersBytes] = {};
    DWORD read = 0;
    LARGE_INTEGER size = {};
    const bool ok = ReadFile(file, head, sizeof head, &read, nullptr) && GetFileSizeEx(file, &size);
    CloseHandle(file);
    return ok ? AreShowableBitmapHeaders(head, static_cast<uint64_t>(size.QuadPart)) : 0;
}
