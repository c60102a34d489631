// The largest picture the program takes, from a bitmap file or a plug-in, so
// that nothing computed from the sizes its header states can overflow.
#pragma once

#include <cstdint>

// A side of at most 2^18 pixels: a row of 768 KiB at 24 bits.
constexpr int64_t kLargestPictureSide = int64_t{1} << 18;

// Pixel rows, as stored, of at most 2^31 - 1 bytes in all: what the size
// fields of a BMP file can state, and more than a 32-bit process can hold.
constexpr int64_t kLargestPictureBytes = INT32_MAX;

// The bytes of one stored row of `width` pixels at `bits` per pixel, padded
// to whole 32-bit words, for any width and bit count a header can state.
constexpr int64_t StoredRowBytes(int64_t width, int64_t bits)
{
    return (width * bits + 31) / 32 * 4;
}

// True when a picture of `width` x `height` (negative: stored top-down) at
// `bits` per pixel is within both bounds; a side of 0 or less is not.
constexpr bool IsWithinPictureBounds(int64_t width, int64_t height, int64_t bits)
{
    const int64_t rows = height < 0 ? -height : height;
    return width > 0 && rows > 0 && width <= kLargestPictureSide && rows <= kLargestPictureSide && bits > 0 &&
           bits <= 32 && StoredRowBytes(width, bits) * rows <= kLargestPictureBytes;
}
