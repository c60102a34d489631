#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/ChangeRun.h"
#include "tests/app/Pictures.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);

// A tree of pictures, the shipped decoder and a folder for convert.bmp.
struct FitTree {
    TempDir dir{"fitrun"};
    std::string pictures = dir / "pictures";
    std::string plugins = dir / "plugins";
    std::string module = dir / "module";
    std::string converted = module + "\\convert.bmp";

    FitTree()
    {
        MakeDir(pictures);
        MakeDir(plugins);
        MakeDir(module);
        CopyPlugin("stbimage", plugins, "stbimage.spi");
    }

    // Clears the picture folder and puts `bytes` in it as `name`.
    std::string Only(const std::string& name, const std::string& bytes)
    {
        for (const std::string& old : ListDirectory(pictures)) {
            DeleteFileA((pictures + "\\" + old).c_str());
        }
        const std::string path = pictures + "\\" + name;
        WriteBytes(path, bytes);
        return path;
    }

    // One run with `fit` and `size`; the messages it showed.
    std::vector<SeenMessageBox> Run(int fit, int size = 0)
    {
        OptionData option = {};
        lstrcpynA(option.dir, pictures.c_str(), sizeof option.dir);
        lstrcpynA(option.plugin, plugins.c_str(), sizeof option.plugin);
        option.size = size;
        option.fit = fit;
        ShowWallpaper("C:\\before.bmp");
        MessageBoxWatcher watcher;
        EXPECT_EQ(ChangeWallpaper(&option, module.c_str()), 0);
        return watcher.Seen();
    }
};

// A 24-bit bitmap file's size and pixels, as convert.bmp is written.
struct BitmapFile {
    explicit BitmapFile(const std::string& path) : bytes(ReadBytes(path))
    {
        if (bytes.size() >= 54 && bytes.compare(0, 2, "BM") == 0) {
            std::memcpy(&info, bytes.data() + 14, sizeof info);
        }
    }

    COLORREF At(int x, int y) const
    {
        const size_t stride = (static_cast<size_t>(info.biWidth) * 3 + 3) & ~size_t{3};
        const size_t at = 54 + stride * (info.biHeight - 1 - y) + 3 * x;
        if (info.biBitCount != 24 || at + 3 > bytes.size()) {
            return CLR_INVALID;
        }
        return RGB(bytes[at + 2] & 0xFF, bytes[at + 1] & 0xFF, bytes[at] & 0xFF);
    }

    std::string bytes;
    BITMAPINFOHEADER info = {};
};

bool Near(COLORREF a, COLORREF b)
{
    const int tolerance = 24;  // JPEG and the filter's ringing
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// 2000 x 1000, the top-left quarter red, the rest green.
unsigned WideMarked(int x, int y)
{
    return x < 1000 && y < 500 ? 0xFF0000 : 0x00FF00;
}

// Stored 1200 x 800 for orientation 6, which shows it turned clockwise,
// 800 x 1200: the stored bottom-left quarter becomes the top-left one.
unsigned TurnedMarked(int x, int y)
{
    return x < 600 && y >= 400 ? 0xFF0000 : 0x00FF00;
}

class FitRun : public ::testing::Test {
private:
    WallpaperKeeper keeper_{CurrentWallpaper()};
};

}  // namespace

// On the 1024 x 768 test screen: filled, 2000 x 1000 becomes 1536 x 768 cut
// 256 pixels each side; fitted, 1024 x 512 between bars of the desktop colour.
TEST_F(FitRun, FillAndFitWriteABitmapOfTheScreensSize)
{
    FitTree tree;
    tree.Only("wide.jpg", JpegBytes(2000, 1000, WideMarked));
    const COLORREF bar = GetSysColor(COLOR_DESKTOP) & 0xFFFFFF;
    const struct {
        int fit;
        POINT point;
        COLORREF colour;
    } cases[] = {
        {1, {0, 0}, kRed},     {1, {500, 10}, kRed},     {1, {500, 370}, kRed},  {1, {520, 370}, kGreen},
        {1, {500, 400}, kGreen}, {1, {1023, 767}, kGreen}, {2, {500, 127}, bar},   {2, {0, 128}, kRed},
        {2, {500, 380}, kRed}, {2, {520, 380}, kGreen},   {2, {500, 639}, kGreen}, {2, {1023, 640}, bar},
    };
    for (int fit : {1, 2}) {
        SCOPED_TRACE(fit);
        EXPECT_TRUE(tree.Run(fit).empty());
        EXPECT_EQ(CurrentWallpaper(), tree.converted);
        const BitmapFile shown(tree.converted);
        ASSERT_EQ(shown.info.biWidth, 1024);
        ASSERT_EQ(shown.info.biHeight, 768);
        for (const auto& c : cases) {
            if (c.fit != fit) {
                continue;
            }
            const COLORREF got = shown.At(c.point.x, c.point.y);
            if (c.colour == bar) {
                EXPECT_EQ(got, bar) << c.point.x << "," << c.point.y;
            } else {
                EXPECT_TRUE(Near(got, c.colour)) << c.point.x << "," << c.point.y << ": " << std::hex << got;
            }
        }
    }
    // A bitmap that needs scaling is converted too.
    const std::string small = tree.Only("small.bmp", BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    EXPECT_TRUE(tree.Run(1).empty());
    EXPECT_EQ(CurrentWallpaper(), tree.converted);
    EXPECT_EQ(BitmapFile(tree.converted).info.biWidth, 1024);
}

TEST_F(FitRun, PicturesOfTheScreensSizeAreSetAsWithoutFit)
{
    FitTree tree;
    const std::string exact = tree.Only("exact.bmp", BitmapHeaders(1024, 768, 54, 1024 * 768 * 3));
    for (int fit : {1, 2}) {
        EXPECT_TRUE(tree.Run(fit).empty());
        EXPECT_EQ(CurrentWallpaper(), exact) << fit;
    }
    tree.Only("exact.png", PngBytes(1024, 768, 0x123456));
    EXPECT_TRUE(tree.Run(0).empty());
    const std::string unscaled = ReadBytes(tree.converted);
    ASSERT_FALSE(unscaled.empty());
    for (int fit : {1, 2}) {
        ASSERT_TRUE(DeleteFileA(tree.converted.c_str()));
        EXPECT_TRUE(tree.Run(fit).empty());
        EXPECT_EQ(CurrentWallpaper(), tree.converted);
        EXPECT_TRUE(ReadBytes(tree.converted) == unscaled) << "fit " << fit << " changed the bytes";
    }
}

// Values other than 1 and 2 leave pictures as they are, as 0 does.
TEST_F(FitRun, OtherFitValuesScaleNothing)
{
    FitTree tree;
    const std::string small = tree.Only("small.bmp", BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    for (int fit : {3, -1, 0x7FFFFFFF}) {
        EXPECT_TRUE(tree.Run(fit).empty());
        EXPECT_EQ(CurrentWallpaper(), small) << fit;
    }
    tree.Only("photo.png", PngBytes(37, 21));
    EXPECT_TRUE(tree.Run(3).empty());
    EXPECT_EQ(BitmapFile(tree.converted).info.biWidth, 37);
}

// A photo that EXIF turns upright is scaled upright: shown 800 x 1200 and
// filled, it becomes 1024 x 1536 cut 384 rows top and bottom.
TEST_F(FitRun, TurnedPhotosAreScaledUpright)
{
    FitTree tree;
    tree.Only("turned.jpg", JpegBytes(1200, 800, TurnedMarked, 6));
    EXPECT_TRUE(tree.Run(1).empty());
    const BitmapFile shown(tree.converted);
    ASSERT_EQ(shown.info.biWidth, 1024);
    EXPECT_TRUE(Near(shown.At(256, 192), kRed));
    EXPECT_TRUE(Near(shown.At(768, 192), kGreen));
    EXPECT_TRUE(Near(shown.At(256, 600), kGreen));
}

// size=2 keeps pictures at least as large as the screen, and fill covers it.
TEST_F(FitRun, AtLeastTheScreensSizeWithFill)
{
    FitTree tree;
    tree.Only("smaller.png", PngBytes(1023, 2000));
    const std::vector<SeenMessageBox> seen = tree.Run(1, 2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, kNoneListed);
    tree.Only("larger.png", PngBytes(1500, 1000, 0x0000FF));
    EXPECT_TRUE(tree.Run(1, 2).empty());
    const BitmapFile shown(tree.converted);
    ASSERT_EQ(shown.info.biWidth, 1024);
    EXPECT_EQ(shown.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(shown.At(1023, 767), RGB(0, 0, 255));
}

// 16384 x 16384 at one bit per pixel, read and fitted by the run itself.
TEST_F(FitRun, AHugeBitmap)
{
    FitTree tree;
    const LONG side = 16384;
    const DWORD stride = side / 8;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = side;
    info.biHeight = side;
    info.biPlanes = 1;
    info.biBitCount = 1;
    const RGBQUAD palette[2] = {{0, 255, 0, 0}, {0, 0, 255, 0}};  // green, red
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info + sizeof palette;
    file.bfSize = file.bfOffBits + stride * side;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    bytes.append(reinterpret_cast<const char*>(palette), sizeof palette);
    std::string row(stride, '\0');
    bytes.reserve(file.bfSize);
    for (LONG y = 0; y < side; ++y) {
        // Bottom-up: the upper half's rows come last, their left half red.
        if (y == side / 2) {
            std::memset(&row[0], 0xFF, stride / 2);
        }
        bytes += row;
    }
    tree.Only("huge.bmp", bytes);
    bytes.clear();
    bytes.shrink_to_fit();
    EXPECT_TRUE(tree.Run(2).empty());
    const BitmapFile shown(tree.converted);
    ASSERT_EQ(shown.info.biWidth, 1024);
    EXPECT_EQ(shown.At(127, 100), GetSysColor(COLOR_DESKTOP) & 0xFFFFFF);
    EXPECT_TRUE(Near(shown.At(300, 100), kRed));
    EXPECT_TRUE(Near(shown.At(700, 100), kGreen));
    EXPECT_TRUE(Near(shown.At(300, 600), kGreen));
}
