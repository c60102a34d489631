#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/DecodedPicture.h"
#include "susie/SusiePluginManager.h"
#include "tests/app/Pictures.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

namespace {

std::string Bytes(const void* data, size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

// A 2 x 2 bitmap with a BITMAPCOREHEADER, 8 bits per pixel, and the 256
// RGBTRIPLE colours that header always has: red, green, blue, white, black.
std::string CoreBitmap()
{
    BYTE palette[256 * 3] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    BITMAPCOREHEADER core = {sizeof(BITMAPCOREHEADER), 2, 2, 1, 8};
    // Bottom-up: the first row is the bottom one, blue and white.
    const BYTE rows[] = {2, 3, 0, 0, 0, 1, 0, 0};
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = static_cast<DWORD>(sizeof file + sizeof core + sizeof palette);
    file.bfSize = static_cast<DWORD>(file.bfOffBits + sizeof rows);
    return Bytes(&file, sizeof file) + Bytes(&core, sizeof core) + Bytes(palette, sizeof palette) +
           Bytes(rows, sizeof rows);
}

bool KeepRows(void* context, int firstRow, int rows, const BYTE* pixels, int stride)
{
    // Rows are appended in the order they arrive, so the result is top-down only if the renderer
    // delivers them that way. Six bytes are two BGR pixels; the padding up to the stride is left
    // out.
    std::string* out = static_cast<std::string*>(context);
    for (int y = 0; y < rows; ++y) {
        out->append(reinterpret_cast<const char*>(pixels) + y * stride, 6);
    }
    return firstRow >= 0;
}

// The 2 x 2 picture as BGR bytes, top row first.
std::string TopDownBgr(const DecodedPicture& picture)
{
    std::string out;
    EXPECT_EQ(RenderForMonitor(picture.dib, 2, 2, kFitNone, 0, KeepRows, &out), 1);
    return out;
}

}  // namespace

TEST(DecodePicture, BitmapFilesAreReadAsTheyAre)
{
    TempDir dir("decodebmp");
    const std::string core = dir / "core.bmp";
    WriteBytes(core, CoreBitmap());
    DecodedPicture picture;
    ASSERT_EQ(DecodePicture(core.c_str(), nullptr, &picture), 1);
    EXPECT_EQ(picture.dib.info->bmiHeader.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(picture.dib.info->bmiHeader.biWidth, 2);
    // The length is given because the text contains zero bytes. Red and green come first, although
    // the file stores blue and white first.
    EXPECT_EQ(TopDownBgr(picture), std::string("\0\0\xff\0\xff\0\xff\0\0\xff\xff\xff", 12));
    ReleasePicture(&picture);
    EXPECT_EQ(picture.dib.info, nullptr);

    // What IsShowableBitmap refuses is refused here too, with nothing held.
    std::string cut = CoreBitmap();
    // Leaves 45 bytes where the file header still announces 46.
    cut.pop_back();
    const std::string broken = dir / "broken.bmp";
    WriteBytes(broken, cut);
    const std::string missing = dir / "missing.bmp";
    for (const std::string& path : {broken, missing}) {
        EXPECT_EQ(DecodePicture(path.c_str(), nullptr, &picture), 0) << path;
        EXPECT_EQ(picture.dib.info, nullptr) << path;
        EXPECT_EQ(picture.fileBytes, nullptr) << path;
    }
    EXPECT_EQ(DecodePicture(nullptr, nullptr, &picture), 0);
}

TEST(DecodePicture, OtherPicturesGoThroughTheirPlugin)
{
    TempDir dir("decodepng");
    const std::string png = dir / "blue.png";
    WriteBytes(png, PngBytes(2, 2, 0x0000FF));
    CSusiePluginManager manager;
    ASSERT_EQ(manager.Add(BuiltPlugin("filter_png").c_str()), 1);  // reads nothing
    ASSERT_EQ(manager.Add(BuiltPlugin("stbimage").c_str()), 1);

    DecodedPicture picture;
    ASSERT_EQ(DecodePicture(png.c_str(), manager.GetAt(1), &picture), 1);
    EXPECT_NE(picture.decoded.pixelHandle, nullptr);
    // The colour 0x0000FF is blue, which in BGR order is FF 00 00 for each of the four pixels.
    EXPECT_EQ(TopDownBgr(picture), std::string("\xff\0\0\xff\0\0\xff\0\0\xff\0\0", 12));
    ReleasePicture(&picture);

    // Index 0 is the plug-in added first, filter_png, which must not yield a picture.
    EXPECT_EQ(DecodePicture(png.c_str(), manager.GetAt(0), &picture), 0);
    EXPECT_EQ(picture.dib.info, nullptr);
    // A bitmap is no PNG for the plug-in.
    const std::string core = dir / "core.bmp";
    WriteBytes(core, CoreBitmap());
    EXPECT_EQ(DecodePicture(core.c_str(), manager.GetAt(1), &picture), 0);
}

namespace {

// A bottom-up run-length bitmap of `width` x `height` at `bits` (8 or 4)
// with `runs` as its data, and 16 grey colours.
std::string RunLengthFile(LONG width, LONG height, int bits, const std::string& runs)
{
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(bits);
    info.biCompression = bits == 8 ? BI_RLE8 : BI_RLE4;
    info.biSizeImage = static_cast<DWORD>(runs.size());
    info.biClrUsed = 16;
    std::string palette;
    for (int i = 0; i < 16; ++i) {
        palette += std::string(3, static_cast<char>(i * 16)) + '\0';
    }
    file.bfType = 0x4D42;
    file.bfOffBits = static_cast<DWORD>(sizeof file + sizeof info + palette.size());
    file.bfSize = static_cast<DWORD>(file.bfOffBits + runs.size());
    return Bytes(&file, sizeof file) + Bytes(&info, sizeof info) + palette + runs;
}

}  // namespace

// Run-length bitmaps are unpacked into the rows they stand for: runs (cut at
// a row's end), literal runs padded to a word, jumps, line ends and the end
// of the bitmap; what they skip is colour 0.
TEST(DecodePicture, RunLengthBitmapsAreUnpacked)
{
    TempDir dir("decoderle");
    struct Case {
        const char* name;
        LONG width;
        LONG height;
        int bits;
        std::string runs;
        std::string rows;  // as stored, bottom row first, padded
    };
    const Case cases[] = {
        {"8 bits", 5, 3, 8,
         std::string("\x02\x01\x00\x03\x02\x03\x04\x00\x00\x00"  // 1 1, then 2 3 4 padded; line end
                     "\x00\x02\x02\x00\x01\x05\x00\x00"          // two to the right, 5; line end
                     "\x07\x06\x00\x01",                         // 6 seven times, cut at 5; the end
                     22),
         std::string("\x01\x01\x02\x03\x04\x00\x00\x00"
                     "\x00\x00\x05\x00\x00\x00\x00\x00"
                     "\x06\x06\x06\x06\x06\x00\x00\x00",
                     24)},
        {"4 bits", 5, 3, 4,
         std::string("\x05\x12\x00\x00"          // 1 2 1 2 1; line end
                     "\x00\x03\x34\x50\x00\x01",  // 3 4 5 literally, padded; the end
                     10),
         std::string("\x12\x12\x10\x00"
                     "\x34\x50\x00\x00"
                     "\x00\x00\x00\x00",
                     12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "runs.bmp";
        WriteBytes(path, RunLengthFile(c.width, c.height, c.bits, c.runs));
        DecodedPicture picture;
        ASSERT_EQ(DecodePicture(path.c_str(), nullptr, &picture), 1);
        const BITMAPINFOHEADER& header = picture.dib.info->bmiHeader;
        EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_EQ(header.biHeight, c.height);
        EXPECT_EQ(header.biClrUsed, 16u);
        ASSERT_EQ(picture.dib.bitsBytes, c.rows.size());
        EXPECT_EQ(Hex(Bytes(picture.dib.bits, picture.dib.bitsBytes)), Hex(c.rows));
        std::string rendered;
        EXPECT_EQ(RenderForMonitor(picture.dib, c.width, c.height, kFitNone, 0, KeepRows, &rendered), 1);
        ReleasePicture(&picture);
    }
}
