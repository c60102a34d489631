/*
 * Accepts or rejects a bitmap file from its first 138 bytes and its length, without looking at the
 * pixels themselves. IsShowableBitmap fetches those two from disk and passes them to
 * AreShowableBitmapHeaders, which also serves callers that already hold the bytes. The checks go
 * from the outside in: file header, information header, then the place and extent of the pixels.
 * Each step relies on the ones before it, so their order matters.
 */
#include "app/BitmapCheck.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr WORD kBitmapMagic = 0x4D42;  // "BM"
constexpr DWORD kCoreHeaderSize = 12;   // BITMAPCOREHEADER
constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kLargestInfoSize = 124;  // BITMAPV5HEADER

bool IsKnownInfoSize(DWORD size)
{
    return size == kCoreHeaderSize || size == 40 || size == 52 || size == 56 || size == 108 ||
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
    // Headers are copied out rather than cast in place, because the information header starts at
    // byte 14, which is not aligned for its DWORD fields.
    std::memcpy(&file, head, sizeof file);
    DWORD infoSize = 0;
    std::memcpy(&infoSize, head + kFileHeaderSize, sizeof infoSize);
    // The size is matched against the known ones before it is added to 14, so a huge value cannot
    // wrap the sum.
    if (file.bfType != kBitmapMagic || !IsKnownInfoSize(infoSize) || fileBytes < kFileHeaderSize + infoSize) {
        return 0;
    }
    int64_t width = 0;
    int64_t height = 0;
    WORD planes = 0;
    WORD bits = 0;
    DWORD compression = BI_RGB;
    if (infoSize == kCoreHeaderSize) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, head + kFileHeaderSize, sizeof core);
        width = core.bcWidth;
        height = core.bcHeight;
        planes = core.bcPlanes;
        bits = core.bcBitCount;
    } else {
        // Each accepted size other than 12 begins with the same 40 bytes, so this one structure
        // reads them all.
        BITMAPINFOHEADER info;
        std::memcpy(&info, head + kFileHeaderSize, sizeof info);
        width = info.biWidth;
        height = info.biHeight;
        planes = info.biPlanes;
        bits = info.biBitCount;
        compression = info.biCompression;
    }
    if (width <= 0 || height == 0 || planes != 1 || !IsKnownBitCount(bits) ||
        !CompressionFits(compression, bits, height)) {
        return 0;
    }
    const uint64_t pixelStart = file.bfOffBits;
    if (pixelStart < kFileHeaderSize + infoSize || pixelStart > fileBytes) {
        return 0;
    }
    // Run-length rows have no fixed length, so the size calculation below cannot be applied to
    // them.
    if (compression != BI_RGB && compression != BI_BITFIELDS) {
        return 1;
    }
    // At most 2^31 x 32 bits by 2^31 rows: no overflow in 64 bits.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    // A negative height marks a top-down picture. For 5 x -3 at 24 bits, a row takes (120 + 31) /
    // 32 * 4 = 16 bytes and 3 rows need 48. The subtraction below cannot wrap, since pixelStart
    // was found to be at most fileBytes.
    const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
    return rowBytes * rows <= fileBytes - pixelStart ? 1 : 0;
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
