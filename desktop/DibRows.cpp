#include "desktop/DibRows.h"

#include <cstdint>
#include <cstring>

#include "util/PictureBounds.h"

namespace {

// The lowest set bit of `mask` and the value of its bits shifted down.
void DescribeMask(DWORD mask, int* shift, DWORD* max)
{
    // The mask 0x03E0 gives shift 5 and max 31. An empty mask runs to 32 and gets max 0, which
    // MaskedChannel turns into 0.
    int s = 0;
    while (s < 32 && (mask & (DWORD{1} << s)) == 0) {
        ++s;
    }
    *shift = s;
    *max = s < 32 ? mask >> s : 0;
}

BYTE MaskedChannel(DWORD pixel, const DibLayout& layout, int channel)
{
    const DWORD max = layout.maskMax[channel];
    if (max == 0) {
        return 0;
    }
    const DWORD value = (pixel & layout.masks[channel]) >> layout.maskShift[channel];
    // Scales 0..max to 0..255, rounded: 16 of 31 gives (16 * 255 + 15) / 31 = 132. The product
    // needs 64 bits for wide masks.
    return static_cast<BYTE>((static_cast<uint64_t>(value) * 255 + max / 2) / max);
}

void SetMasks(DibLayout* layout, DWORD red, DWORD green, DWORD blue)
{
    layout->masks[0] = red;
    layout->masks[1] = green;
    layout->masks[2] = blue;
    for (int i = 0; i < 3; ++i) {
        DescribeMask(layout->masks[i], &layout->maskShift[i], &layout->maskMax[i]);
    }
}

}  // namespace

bool ReadDibLayout(const DibView& picture, DibLayout* layout)
{
    if (picture.info == nullptr || picture.bits == nullptr || picture.infoBytes < sizeof(BITMAPINFOHEADER)) {
        return false;
    }
    BITMAPINFOHEADER header;
    std::memcpy(&header, picture.info, sizeof header);
    if (header.biSize < sizeof header || header.biSize > picture.infoBytes ||
        !IsWithinPictureBounds(header.biWidth, header.biHeight, header.biBitCount)) {
        return false;
    }
    const int bits = header.biBitCount;
    const bool masked = header.biCompression == BI_BITFIELDS;
    if (!(header.biCompression == BI_RGB || (masked && (bits == 16 || bits == 32))) ||
        !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        return false;
    }
    const BYTE* info = reinterpret_cast<const BYTE*>(picture.info);
    // Masks sit inside a V4 or V5 header, or follow a plain one.
    SIZE_T tableStart = header.biSize;
    if (masked) {
        const SIZE_T maskStart = header.biSize >= 52 ? 40 : header.biSize;
        if (maskStart + 12 > picture.infoBytes) {
            return false;
        }
        DWORD masks[3];
        std::memcpy(masks, info + maskStart, sizeof masks);
        SetMasks(layout, masks[0], masks[1], masks[2]);
        if (header.biSize < 52) {
            tableStart += 12;
        }
    } else if (bits == 16) {
        SetMasks(layout, 0x7C00, 0x03E0, 0x001F);
    } else {
        SetMasks(layout, 0xFF0000, 0x00FF00, 0x0000FF);
    }
    std::memset(layout->palette, 0, sizeof layout->palette);
    if (bits <= 8) {
        SIZE_T entries = header.biClrUsed != 0 && header.biClrUsed < (1u << bits) ? header.biClrUsed : 1u << bits;
        const SIZE_T available = tableStart < picture.infoBytes ? (picture.infoBytes - tableStart) / 4 : 0;
        if (entries > available) {
            entries = available;
        }
        std::memcpy(layout->palette, info + tableStart, entries * sizeof(RGBQUAD));
    }
    const int64_t stride = StoredRowBytes(header.biWidth, bits);
    const int64_t rows = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
    if (static_cast<uint64_t>(stride * rows) > picture.bitsBytes) {
        return false;
    }
    layout->width = header.biWidth;
    layout->height = static_cast<int>(rows);
    layout->topDown = header.biHeight < 0;
    layout->bitCount = bits;
    layout->bits = picture.bits;
    layout->stride = static_cast<SIZE_T>(stride);
    return true;
}

void ReadDibRow(const DibLayout& layout, int row, BYTE* bgr)
{
    // Bottom-up DIBs store the last row first: of 10 rows, row 0 is stored row 9.
    const int stored = layout.topDown ? row : layout.height - 1 - row;
    const BYTE* src = layout.bits + static_cast<SIZE_T>(stored) * layout.stride;
    const int width = layout.width;
    switch (layout.bitCount) {
    case 24:
        std::memcpy(bgr, src, static_cast<SIZE_T>(width) * 3);
        return;
    case 1:
    case 4:
    case 8: {
        const int bits = layout.bitCount;
        const int perByte = 8 / bits;
        const int mask = (1 << bits) - 1;
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel has the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
            // 0.
            const int shift = (perByte - 1 - x % perByte) * bits;
            const RGBQUAD& colour = layout.palette[(src[x / perByte] >> shift) & mask];
            bgr[0] = colour.rgbBlue;
            bgr[1] = colour.rgbGreen;
            bgr[2] = colour.rgbRed;
            bgr += 3;
        }
        return;
    }
    default:
        break;
    }
    // With these masks the bytes already lie in BGR order, so no mask arithmetic is needed.
    const bool plain32 = layout.bitCount == 32 && layout.masks[0] == 0xFF0000 && layout.masks[1] == 0xFF00 &&
                         layout.masks[2] == 0xFF;
    for (int x = 0; x < width; ++x) {
        if (plain32) {
            bgr[0] = src[4 * x];
            bgr[1] = src[4 * x + 1];
            bgr[2] = src[4 * x + 2];
        } else {
            DWORD pixel = 0;
            std::memcpy(&pixel, src + x * (layout.bitCount / 8), static_cast<SIZE_T>(layout.bitCount / 8));
            bgr[0] = MaskedChannel(pixel, layout, 2);
            bgr[1] = MaskedChannel(pixel, layout, 1);
            bgr[2] = MaskedChannel(pixel, layout, 0);
        }
        bgr += 3;
    }
}
