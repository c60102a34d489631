#include "plugins/stbimage/DibBuilding.h"

#include <cstddef>
#include <cstring>

#include "plugins/common/ExifOrientation.h"
#include "plugins/common/SusieResult.h"

namespace {

constexpr unsigned long long kUsableAddressSpace = 0x80000000ull;
constexpr int kRowsPerProgress = 64;

unsigned long long DibRowBytes(unsigned long long width)
{
    return (width * 3 + 3) & ~3ull;
}

// Where shown pixel (0, 0) lies in the stored picture, and how a step right
// or down in the shown picture moves there, in stored columns and rows.
struct Walk {
    bool lastColumn;
    bool lastRow;
    int rightX, rightY;
    int downX, downY;
};

const Walk kWalks[8] = {
    {false, false, 1, 0, 0, 1},   // 1: as stored
    {true, false, -1, 0, 0, 1},   // 2: mirrored left to right
    {true, true, -1, 0, 0, -1},   // 3: turned half round
    {false, true, 1, 0, 0, -1},   // 4: mirrored top to bottom
    {false, false, 0, 1, 1, 0},   // 5: mirrored along the main diagonal
    {false, true, 0, -1, 1, 0},   // 6: turned a quarter clockwise
    {true, true, 0, -1, -1, 0},   // 7: mirrored along the other diagonal
    {true, false, 0, 1, -1, 0},   // 8: turned a quarter anticlockwise
};

BYTE OverBlack(BYTE value, BYTE alpha)
{
    return static_cast<BYTE>((value * alpha + 127) / 255);
}

// One shown row of `count` pixels from `source`, `step` bytes apart, as BGR.
template <int Channels>
void WriteRow(const BYTE* source, ptrdiff_t step, LONG count, BYTE* target)
{
    for (LONG x = 0; x < count; ++x, source += step, target += 3) {
        if (Channels == 1) {
            target[0] = target[1] = target[2] = source[0];
        } else if (Channels == 2) {
            target[0] = target[1] = target[2] = OverBlack(source[0], source[1]);
        } else if (Channels == 3) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
        } else {
            target[0] = OverBlack(source[2], source[3]);
            target[1] = OverBlack(source[1], source[3]);
            target[2] = OverBlack(source[0], source[3]);
        }
    }
}

void WriteRow(int channels, const BYTE* source, ptrdiff_t step, LONG count, BYTE* target)
{
    switch (channels) {
    case 1:
        WriteRow<1>(source, step, count, target);
        break;
    case 2:
        WriteRow<2>(source, step, count, target);
        break;
    case 3:
        WriteRow<3>(source, step, count, target);
        break;
    default:
        WriteRow<4>(source, step, count, target);
        break;
    }
}

bool Continues(SusieProgressCallback progress, int done, int total, LONG data)
{
    return progress == nullptr || progress(done, total, data) == 0;
}

// Fills the locked rows; false when the progress callback asked to stop.
bool FillRows(const BYTE* pixels, const PictureShape& shape, int orientation, LONG width, LONG height,
              size_t rowBytes, SusieProgressCallback progress, LONG data, BYTE* rows)
{
    const Walk& walk = kWalks[orientation - 1];
    const ptrdiff_t pixelStep = shape.channels;
    const ptrdiff_t rowStep = static_cast<ptrdiff_t>(shape.width) * shape.channels;
    const ptrdiff_t right = walk.rightX * pixelStep + walk.rightY * rowStep;
    const ptrdiff_t down = walk.downX * pixelStep + walk.downY * rowStep;
    const BYTE* origin = pixels + (walk.lastColumn ? (shape.width - 1) * pixelStep : 0) +
                         (walk.lastRow ? (shape.height - 1) * rowStep : 0);
    const size_t padding = rowBytes - static_cast<size_t>(width) * 3;
    for (LONG y = 0; y < height; ++y) {
        if (y % kRowsPerProgress == 0 && !Continues(progress, y, height, data)) {
            return false;
        }
        // A DIB starts with the bottom row.
        BYTE* target = rows + static_cast<size_t>(height - 1 - y) * rowBytes;
        WriteRow(shape.channels, origin + y * down, right, width, target);
        std::memset(target + rowBytes - padding, 0, padding);
    }
    return Continues(progress, height, height, data);
}

}  // namespace

int CheckPictureSize(const PictureShape& shape)
{
    const unsigned long long width = static_cast<unsigned long long>(shape.width);
    const unsigned long long height = static_cast<unsigned long long>(shape.height);
    // Sides below 2^31 multiply without wrapping; bounding their product
    // keeps every sum below far from wrapping too.
    if (width * height >= kUsableAddressSpace) {
        return kOutOfMemory;
    }
    // Counted at four channels, as transparency may add one in decoding; a
    // 16-bit picture is cut to 8 bits in a second buffer beside the first.
    const unsigned long long decoded = width * height * 4 * (shape.sixteenBit ? 3 : 1);
    // A turned picture's rows have the other length, and so other padding.
    const unsigned long long dib = DibRowBytes(width) * height;
    const unsigned long long turnedDib = DibRowBytes(height) * width;
    const unsigned long long largestDib = dib > turnedDib ? dib : turnedDib;
    return decoded + largestDib < kUsableAddressSpace ? kSuccess : kOutOfMemory;
}

void OrientedSize(const PictureShape& shape, int orientation, LONG* width, LONG* height)
{
    const bool swapped = SwapsAxes(orientation);
    *width = swapped ? shape.height : shape.width;
    *height = swapped ? shape.width : shape.height;
}

int BuildDib(const BYTE* pixels, const PictureShape& shape, int orientation, SusieProgressCallback progress,
             LONG data, HLOCAL* info, HLOCAL* bits)
{
    LONG width = 0;
    LONG height = 0;
    OrientedSize(shape, orientation, &width, &height);
    const size_t rowBytes = static_cast<size_t>(DibRowBytes(static_cast<unsigned long long>(width)));
    const size_t imageBytes = rowBytes * static_cast<size_t>(height);

    HLOCAL header = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(BITMAPINFOHEADER));
    // Every byte of the rows is written below.
    HLOCAL rows = header != nullptr ? LocalAlloc(LMEM_MOVEABLE, imageBytes) : nullptr;
    if (rows == nullptr) {
        if (header != nullptr) {
            LocalFree(header);
        }
        return kOutOfMemory;
    }
    // Fresh blocks of non-zero size always lock.
    BITMAPINFOHEADER* bitmap = static_cast<BITMAPINFOHEADER*>(LocalLock(header));
    bitmap->biSize = sizeof(BITMAPINFOHEADER);
    bitmap->biWidth = width;
    bitmap->biHeight = height;
    bitmap->biPlanes = 1;
    bitmap->biBitCount = 24;
    bitmap->biCompression = BI_RGB;
    bitmap->biSizeImage = static_cast<DWORD>(imageBytes);
    LocalUnlock(header);

    const bool filled = FillRows(pixels, shape, orientation, width, height, rowBytes, progress, data,
                                 static_cast<BYTE*>(LocalLock(rows)));
    LocalUnlock(rows);
    if (!filled) {
        LocalFree(header);
        LocalFree(rows);
        return kCancelled;
    }
    *info = header;
    *bits = rows;
    return kSuccess;
}
