// "TDAT", the tests' own picture format that tdat.spi decodes, so that any
// odd or hostile plug-in output can be written as a small file. A file is
// this header, then the colour table (colours * 4 bytes), then the bytes of
// the pixel block; a short file leaves the rest of the blocks zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#pragma pack(push, 1)
struct FixtureHeader {
    char magic[4];        // "TDAT"
    int32_t width;        // biWidth
    int32_t height;       // biHeight as is: negative means top-down rows
    uint16_t bitCount;    // biBitCount, also GetPictureInfo's colour depth
    uint16_t flags;       // kFixture* bits
    uint32_t colours;     // 4-byte colour-table entries in the info block
    uint32_t pixelBytes;  // size of the pixel block
    int32_t result;       // GetPicture's result; non-zero: returned before anything is allocated
    uint32_t infoBytes;   // size of the info block; 0: 40 + 4 * colours
    uint32_t reserved[2];
};
#pragma pack(pop)
static_assert(offsetof(FixtureHeader, width) == 4, "TDAT layout");
static_assert(offsetof(FixtureHeader, height) == 8, "TDAT layout");
static_assert(offsetof(FixtureHeader, bitCount) == 12, "TDAT layout");
static_assert(offsetof(FixtureHeader, flags) == 14, "TDAT layout");
static_assert(offsetof(FixtureHeader, colours) == 16, "TDAT layout");
static_assert(offsetof(FixtureHeader, pixelBytes) == 20, "TDAT layout");
static_assert(offsetof(FixtureHeader, result) == 24, "TDAT layout");
static_assert(offsetof(FixtureHeader, infoBytes) == 28, "TDAT layout");
static_assert(offsetof(FixtureHeader, reserved) == 32, "TDAT layout");
static_assert(sizeof(FixtureHeader) == 40, "TDAT layout");

// GetPictureInfo also allocates the text "fixture info" in hInfo.
constexpr uint16_t kFixtureInfoText = 1;
// GetPicture returns 0 but hands back a null pixel handle.
constexpr uint16_t kFixtureNoPixels = 2;

// A whole TDAT file of a `width` x `height` 24-bit picture, every pixel black.
inline std::string FixturePicture(int32_t width, int32_t height)
{
    FixtureHeader header;
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.magic, "TDAT", 4);
    header.width = width;
    header.height = height;
    header.bitCount = 24;
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 24 + 31) / 32 * 4;
    header.pixelBytes = rowBytes * static_cast<uint32_t>(height < 0 ? -height : height);
    return std::string(reinterpret_cast<const char*>(&header), sizeof header) + std::string(header.pixelBytes, '\0');
}
