// What the stitched way promises a monitor that gets no picture, a picture
// that fails once chosen, and the user's own style, in the monitor rig's
// layout "three".
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/desktop/DibPictures.h"
#include "tests/desktop/MonitorRig.h"
#include "tests/plugins/FixtureFormat.h"
#include "tests/support/MessageTexts.h"

namespace {

const COLORREF kWide = RGB(200, 0, 0);
const COLORREF kTall = RGB(0, 200, 0);
const COLORREF kAboveFill = RGB(0, 0, 200);
const COLORREF kUserFill = RGB(10, 120, 220);

int PositiveModulo(LONG value, LONG modulus)
{
    const LONG rest = value % modulus;
    return rest < 0 ? rest + modulus : rest;
}

// The pixels of `place` that differ from `expected(x, y)` (x, y from the
// place's top-left corner).
long long Differing(const StitchedBitmap& bitmap, const RECT& place, const std::function<COLORREF(int, int)>& expected)
{
    long long wrong = 0;
    for (LONG y = 0; y < Height(place); ++y) {
        for (LONG x = 0; x < Width(place); ++x) {
            wrong += bitmap.Shown(place.left + x, place.top + y) != expected(x, y);
        }
    }
    return wrong;
}

// An 8-bit run-length bitmap of `width` x `height`, all of it colour 0, grey.
std::string RunLengthBitmap(LONG width, LONG height)
{
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    const char runs[] = {0, 1};  // end of the bitmap
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 8;
    info.biCompression = BI_RLE8;
    info.biSizeImage = sizeof runs;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info + 256 * 4;
    file.bfSize = file.bfOffBits + sizeof runs;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    bytes.append(256 * 4, '\x40');
    bytes.append(runs, sizeof runs);
    return bytes;
}

// A TDAT picture that tdat.spi reads and measures, but whose GetPicture fails.
std::string FailingFixture(LONG width, LONG height)
{
    std::string bytes = FixturePicture(width, height);
    FixtureHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    header.result = 1;
    std::memcpy(&bytes[0], &header, sizeof header);
    return bytes;
}

// Two pictures for each monitor of `places` that are chosen and then fail.
void MakeFailing(MonitorTree& tree, const std::vector<RECT>& places)
{
    int i = 0;
    for (const RECT& place : places) {
        for (int copy = 0; copy < 2; ++copy) {
            WriteBytes(tree.pictures + "\\failing" + std::to_string(i++) + ".tdat",
                       FailingFixture(Width(place), Height(place)));
        }
    }
}

void Reset(MonitorTree& tree)
{
    for (const std::string& name : ListDirectory(tree.data)) {
        DeleteFileA((tree.data + "\\" + name).c_str());
    }
}

}  // namespace

// A monitor with no picture of its size shows what the desktop showed there:
// the user's own wallpaper drawn in the user's style, not a region of a
// stitched bitmap the desktop no longer shows.
TEST(StitchedPromise, AMonitorWithoutAPictureShowsTheUsersWallpaperInItsStyle)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    struct Case {
        const char* name;
        const char* tile;
        const char* style;
        FitMode mode;  // kFitNone for centre; tile and span are worked out apart
    };
    const Case cases[] = {
        {"centre", "0", "0", kFitNone},     {"tile", "1", "0", kFitNone},   {"stretch", "0", "2", kFitStretch},
        {"fit", "0", "6", kFitInside},      {"fill", "0", "10", kFitFill}, {"span", "0", "22", kFitFill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorTree tree;
        tree.plugins = "";
        tree.Marked("wide.bmp", kPrimary, kWide);
        tree.Marked("tall.bmp", kPortrait, kTall);
        const std::string above = tree.Marked("above.bmp", kAbove, kAboveFill);
        ASSERT_TRUE(tree.Run(tree.Options(1)).empty());
        ASSERT_EQ(WrongPixels(ReadStitched(tree.stitched), kAbove, kAboveFill), 0);

        // The user sets a wallpaper of their own; then the monitor above has no picture left.
        DeleteFileA(above.c_str());
        tree.Marked("wide2.bmp", kPrimary, kWide);
        const std::string user = tree.dir / "user.bmp";
        WriteMarkedBitmap(user, 300, 200, kUserFill);
        SetDesktopValue("TileWallpaper", c.tile);
        SetDesktopValue("WallpaperStyle", c.style);
        ShowWallpaper(user);
        ASSERT_TRUE(tree.Run(tree.Options(1)).empty());
        ASSERT_EQ(CurrentWallpaper(), tree.stitched);
        const StitchedBitmap bitmap = ReadStitched(tree.stitched);
        const COLORREF desktop = GetSysColor(COLOR_DESKTOP) & 0xFFFFFF;
        const OwnedDib picture = ReadBmp24(user);
        long long wrong = 0;
        if (std::strcmp(c.name, "tile") == 0) {
            wrong = Differing(bitmap, kAbove, [](int x, int y) {
                return MarkedPixel(PositiveModulo(kAbove.left + x, 300), PositiveModulo(kAbove.top + y, 200),
                                   kUserFill);
            });
        } else if (std::strcmp(c.name, "span") == 0) {
            int result = 0;
            const Rendered whole = RenderPicture(picture.View(), Width(kThreeBounds), Height(kThreeBounds), kFitFill,
                                                 desktop, &result);
            ASSERT_EQ(result, 1);
            wrong = Differing(bitmap, kAbove, [&](int x, int y) {
                return whole.At(kAbove.left - kThreeBounds.left + x, kAbove.top - kThreeBounds.top + y);
            });
        } else {
            int result = 0;
            const Rendered rendered = RenderPicture(picture.View(), Width(kAbove), Height(kAbove), c.mode, desktop,
                                                    &result);
            ASSERT_EQ(result, 1);
            wrong = Differing(bitmap, kAbove, [&](int x, int y) { return rendered.At(x, y); });
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(WrongPixels(bitmap, kPrimary, kWide), 0);
    }
}

// A picture that fails once chosen (a plug-in that fails on it now) gives
// its monitor another one. When every one fails, nothing is set and the run
// says so. A run-length bitmap is shown like any other.
TEST(StitchedPromise, APictureThatFailsOnceChosenIsReplacedAndNoneLeftSetsNothing)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    MonitorTree tree;
    CopyPlugin("tdat", tree.plugins, "tdat.spi");
    tree.Marked("wide.bmp", kPrimary, kWide);
    tree.Marked("tall.bmp", kPortrait, kTall);
    const std::string above = tree.Marked("above.bmp", kAbove, kAboveFill);
    MakeFailing(tree, {kPrimary, kPortrait, kAbove});
    // The draw is random: a few runs try the failing ones first.
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        Reset(tree);
        ShowWallpaper("C:\\before.bmp");
        EXPECT_TRUE(tree.Run(tree.Options(1)).empty());
        const StitchedBitmap bitmap = ReadStitched(tree.stitched);
        EXPECT_EQ(WrongPixels(bitmap, kPrimary, kWide), 0);
        EXPECT_EQ(WrongPixels(bitmap, kPortrait, kTall), 0);
        EXPECT_EQ(WrongPixels(bitmap, kAbove, kAboveFill), 0);
        EXPECT_EQ(tree.ShownOn(kAbove), above);
    }

    DeleteFileA(above.c_str());
    WriteBytes(tree.pictures + "\\runs.bmp", RunLengthBitmap(Width(kAbove), Height(kAbove)));
    Reset(tree);
    EXPECT_TRUE(tree.Run(tree.Options(1)).empty());
    EXPECT_EQ(WrongPixels(ReadStitched(tree.stitched), kAbove, RGB(0x40, 0x40, 0x40), false), 0);

    for (const char* name : {"wide.bmp", "tall.bmp", "runs.bmp"}) {
        DeleteFileA((tree.pictures + "\\" + name).c_str());
    }
    Reset(tree);
    WriteBytes(tree.stitched, "the bitmap before");
    ShowWallpaper("C:\\before.bmp");
    const std::vector<SeenMessageBox> seen = tree.Run(tree.Options(1));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, kNoneSettable);
    EXPECT_EQ(ReadBytes(tree.stitched), "the bitmap before");
    EXPECT_EQ(CurrentWallpaper(), "C:\\before.bmp");
}

// Saved, the stitched bitmap's tile style replaces the user's own: that is
// kept once, and back when one picture is set for the whole desktop again
// for good; a change for this logon only leaves the stored tile style with
// the stored stitched bitmap.
TEST(StitchedPromise, TheUsersOwnStyleIsBackWithOnePictureForTheWholeDesktop)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    MonitorTree tree;
    tree.Marked("wideA.bmp", kPrimary, kWide);
    tree.Marked("wideB.bmp", kPrimary, RGB(150, 0, 0));
    tree.Marked("tallA.bmp", kPortrait, kTall);
    tree.Marked("tallB.bmp", kPortrait, RGB(0, 150, 0));
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(tree.Run(tree.Options(1, 1)).empty());
        EXPECT_EQ(StoredWallpaper(), tree.stitched);
        EXPECT_EQ(DesktopValue("TileWallpaper"), "1");
        EXPECT_EQ(DesktopValue("WallpaperStyle"), "0");
    }
    EXPECT_TRUE(tree.Run(tree.Options(1, 0, 0, 0)).empty());
    EXPECT_NE(CurrentWallpaper(), tree.stitched);
    EXPECT_EQ(StoredWallpaper(), tree.stitched);
    EXPECT_EQ(DesktopValue("TileWallpaper"), "1");
    EXPECT_EQ(DesktopValue("WallpaperStyle"), "0");

    EXPECT_TRUE(tree.Run(tree.Options(1, 1, 0, 0)).empty());
    EXPECT_EQ(StoredWallpaper(), CurrentWallpaper());
    EXPECT_EQ(DesktopValue("TileWallpaper"), "0");
    EXPECT_EQ(DesktopValue("WallpaperStyle"), "10");
}

// Pictures whose headers state sizes made to overflow (a 1-bit row of
// 0x55555556 pixels, as a file and from a plug-in) are passed over on every
// monitor, with fit 0 (rows copied) and 2 (scaled): the run ends normally,
// each monitor with one of the others.
TEST(StitchedPromise, CraftedSizesArePassedOverOnEveryMonitor)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    MonitorTree tree;
    CopyPlugin("tdat", tree.plugins, "tdat.spi");
    const std::vector<std::string> good = {tree.Marked("wide.bmp", kPrimary, kWide),
                                           tree.Marked("tall.bmp", kPortrait, kTall),
                                           tree.Marked("above.bmp", kAbove, kAboveFill)};
    WriteSparseBitmap(tree.pictures + "\\crafted.bmp", 0x55555556, 1, 1);
    WriteBytes(tree.pictures + "\\crafted.tdat", CraftedFixture(0x55555556, 1, 1));
    for (int fit : {0, 2}) {
        SCOPED_TRACE("fit " + std::to_string(fit));
        Reset(tree);
        ShowWallpaper("C:\\before.bmp");
        EXPECT_TRUE(tree.Run(tree.Options(0, 0, fit)).empty());
        EXPECT_EQ(CurrentWallpaper(), tree.stitched);
        for (const RECT& place : {kPrimary, kPortrait, kAbove}) {
            const std::string shown = tree.ShownOn(place);
            EXPECT_TRUE(shown == good[0] || shown == good[1] || shown == good[2]) << shown;
        }
    }
}
