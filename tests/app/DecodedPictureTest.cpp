/*
 * Checks that DecodePicture turns a file on disk into a bitmap held in memory, with and without a
 * plug-in. Each test writes a tiny picture into a temporary folder, decodes it and renders it
 * through KeepRows into one flat string, so colours and row order can be compared byte for byte.
 * With a null plug-in a bitmap file is read directly; otherwise the outcome depends on the plug-in
 * passed in. A decoded picture is released before its variable is used for the next call.
 */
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

// A 2 x 2 bitmap with a BITMAPCOREHEADER and four RGBTRIPLE colours, 8 bits per pixel.
std::string CoreBitmap()
{
    const BYTE palette[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};  // red, green, blue, white
    // The pixel data starts at 14 + 12 + 12 = 38, and two rows of 4 bytes make the file 46 bytes
    // long.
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
