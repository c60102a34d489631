// One picture across all monitors, in the monitor rig (scripts/monitor-layout):
// each case names the layout it runs in.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/PreviousRun.h"
#include "app/SetAsideRun.h"
#include "desktop/MonitorLayout.h"
#include "tests/desktop/MonitorRig.h"
#include "tests/support/MessageTexts.h"

namespace {

// A colour of its own for every pixel of a picture up to 4096 x 4096, so that
// a pixel in the wrong place (a shift, a flip, a part of the wrong monitor)
// shows.
COLORREF SpanPixel(int x, int y)
{
    return RGB(x & 0xFF, y & 0xFF, ((x >> 8) & 0x0F) << 4 | ((y >> 8) & 0x0F));
}

// Blocks of 16 x 16 pixels, each of its own colour, for scaled pictures.
constexpr int kBlock = 16;

COLORREF BlockPixel(int x, int y)
{
    return SpanPixel(x / kBlock * kBlock, y / kBlock * kBlock);
}

// Where the picture lies over the bounding box, in box pixels, and its scale.
struct Placement {
    double left;
    double top;
    double scale;
    int width;   // the picture's own size
    int height;
    bool blocks; // of BlockPixel, else SpanPixel
};

// Compares every pixel of every place with the picture placed over the box:
// a pixel of the picture where it lies there, the desktop colour elsewhere.
// A scaled picture is compared only well inside its blocks, where the
// resampler's reach sees one colour. Counts the pixels compared into
// `compared`; returns the wrong ones.
long long WrongSpanPixels(const StitchedBitmap& bitmap, const RECT& bounds, const std::vector<RECT>& places,
                          const Placement& at, long long* compared)
{
    const COLORREF background = GetSysColor(COLOR_DESKTOP);
    long long wrong = 0;
    *compared = 0;
    for (const RECT& place : places) {
        for (LONG y = place.top; y < place.bottom; ++y) {
            for (LONG x = place.left; x < place.right; ++x) {
                const double sx = (x - bounds.left + 0.5 - at.left) / at.scale;
                const double sy = (y - bounds.top + 0.5 - at.top) / at.scale;
                COLORREF expected = background;
                if (sx >= 0 && sy >= 0 && sx < at.width && sy < at.height) {
                    if (at.blocks) {
                        const double inX = std::fmod(sx, kBlock);
                        const double inY = std::fmod(sy, kBlock);
                        if (inX < 3 || inX > kBlock - 3 || inY < 3 || inY > kBlock - 3) {
                            continue;
                        }
                        expected = BlockPixel(static_cast<int>(sx), static_cast<int>(sy));
                    } else {
                        expected = SpanPixel(static_cast<int>(sx), static_cast<int>(sy));
                    }
                }
                ++*compared;
                wrong += bitmap.Shown(x, y) != expected;
            }
        }
    }
    return wrong;
}

const std::vector<RECT> kThree = {kPrimary, kPortrait, kAbove};

// The picture shown on every place, as the memory has it.
void ExpectShownEverywhere(const MonitorTree& tree, const std::vector<RECT>& places, const std::string& picture)
{
    for (const RECT& place : places) {
        EXPECT_EQ(tree.ShownOn(place), picture) << place.left << "," << place.top;
    }
}

}  // namespace

// Layout "three": fill, fit and none size the one picture to the bounding
// box of the monitors, and each monitor shows its own rectangle of it, the
// seams between them included, pixel for pixel; what lies between monitors
// is not shown. eachMonitor does not matter.
TEST(Span, FillFitAndNoneOverTheBoundingBox)
{
    ExpectLayout(kThree);
    struct Case {
        const char* name;
        int fit;
        int eachMonitor;
        int width;
        int height;
        Placement at;
    };
    // The box is 2048 x 1024. A 512 x 512 picture fills it at 4 times its
    // size, its top and bottom 512 rows cut, or fits at twice with bars of
    // 512 on either side; a 1000 x 700 one stays centred at its own size.
    const Case cases[] = {
        {"fill", 1, 1, 512, 512, {0, -512, 4, 512, 512, true}},
        {"fit", 2, 0, 512, 512, {512, 0, 2, 512, 512, true}},
        {"none", 0, 1, 1000, 700, {524, 162, 1, 1000, 700, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorTree tree;
        const std::string picture = tree.pictures + "\\span.bmp";
        WriteBitmapFile(picture, c.width, c.height, c.at.blocks ? BlockPixel : SpanPixel);
        EXPECT_TRUE(tree.Run(tree.Options(0, 0, c.fit, c.eachMonitor, 0, 1)).empty());
        EXPECT_EQ(CurrentWallpaper(), tree.stitched);
        const StitchedBitmap bitmap = ReadStitched(tree.stitched);
        ASSERT_EQ(bitmap.width, Width(kThreeBounds));
        ASSERT_EQ(bitmap.height, Height(kThreeBounds));
        long long compared = 0;
        EXPECT_EQ(WrongSpanPixels(bitmap, kThreeBounds, kThree, c.at, &compared), 0);
        EXPECT_GT(compared, 700000);
        // The corner that no monitor shows.
        EXPECT_EQ(bitmap.Shown(1100, -200), GetSysColor(COLOR_DESKTOP));
        ExpectShownEverywhere(tree, kThree, picture);
        EXPECT_EQ(DesktopValue("TileWallpaper"), "0") << "not given back after the change for this logon";
    }
}

// With the size filter the picture must be the bounding box's size (size=1)
// or at least that (size=2), not a monitor's; with orientation it must be as
// wide as the box is. Pictures that cannot be shown are passed over, the next
// run never shows the same picture again, and a saved span is stitched even
// where Windows' per-monitor setting is there.
TEST(Span, TheFilterAndOrientationJudgeTheBoundingBox)
{
    ExpectLayout(kThree);
    MonitorTree tree;
    const std::string exact = tree.pictures + "\\exact.bmp";
    const std::string larger = tree.pictures + "\\larger.bmp";
    WriteBitmapFile(exact, 2048, 1024, SpanPixel);
    WriteBitmapFile(larger, 2200, 1100, SpanPixel);
    tree.Marked("primary.bmp", kPrimary, RGB(200, 0, 0));
    tree.Marked("portrait.bmp", kPortrait, RGB(0, 200, 0));
    // Of the box's size, but with no pixels.
    WriteBytes(tree.pictures + "\\broken.bmp", BitmapHeaders(2048, 1024));
    const std::string copies = tree.dir / "copies";
    MakeDir(copies);
    StandInClass standIn(copies);

    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("exact, run " + std::to_string(run + 1));
        const std::vector<SeenMessageBox> seen = tree.Run(tree.Options(1, 1, 1, 1, 0, 1));
        if (run == 0) {
            EXPECT_TRUE(seen.empty());
            const StitchedBitmap bitmap = ReadStitched(tree.stitched);
            long long compared = 0;
            EXPECT_EQ(WrongSpanPixels(bitmap, kThreeBounds, kThree, {0, 0, 1, 2048, 1024, false}, &compared), 0);
        } else {
            // What is left is what shows, and the broken one.
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].text, kNoneSettable);
        }
        ExpectShownEverywhere(tree, kThree, exact);
    }
    EXPECT_TRUE(standIn.SetCalls().empty());
    EXPECT_EQ(StoredWallpaper(), tree.stitched);
    EXPECT_EQ(DesktopValue("TileWallpaper"), "1");

    // At least the box: the larger one is next, then the exact one again.
    for (const std::string& next : {larger, exact}) {
        EXPECT_TRUE(tree.Run(tree.Options(2, 1, 1, 1, 0, 1)).empty());
        ExpectShownEverywhere(tree, kThree, next);
    }
    const StitchedBitmap bitmap = ReadStitched(tree.stitched);
    long long compared = 0;
    EXPECT_EQ(WrongSpanPixels(bitmap, kThreeBounds, kThree, {0, 0, 1, 2048, 1024, false}, &compared), 0);

    // Without the filter but with orientation: the box is landscape, so the
    // portrait monitor's picture is never drawn, even once the landscape one
    // shows and the broken one is passed over.
    DeleteFileA(exact.c_str());
    DeleteFileA(larger.c_str());
    EXPECT_TRUE(tree.Run(tree.Options(0, 1, 1, 1, 1, 1)).empty());
    ExpectShownEverywhere(tree, kThree, tree.pictures + "\\primary.bmp");
    const std::vector<SeenMessageBox> seen = tree.Run(tree.Options(0, 1, 1, 1, 1, 1));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, kNoneSettable);
    ExpectShownEverywhere(tree, kThree, tree.pictures + "\\primary.bmp");
}

// Layout "mirrored": the two monitors of one place show the same part, and
// the monitor beside them the rest.
TEST(Span, MirroredMonitorsShowOnePart)
{
    const RECT wide = {0, 0, 1280, 624};
    const RECT right = {1280, 0, 2080, 600};
    ExpectLayout({wide, right});
    MonitorTree tree;
    WriteBitmapFile(tree.pictures + "\\span.bmp", 2080, 624, SpanPixel);
    EXPECT_TRUE(tree.Run(tree.Options(1, 0, 0, 1, 0, 1)).empty());
    const StitchedBitmap bitmap = ReadStitched(tree.stitched);
    ASSERT_EQ(bitmap.width, 2080);
    ASSERT_EQ(bitmap.height, 624);
    long long compared = 0;
    EXPECT_EQ(WrongSpanPixels(bitmap, RECT{0, 0, 2080, 624}, {wide, right}, {0, 0, 1, 2080, 624, false}, &compared),
              0);
    EXPECT_EQ(compared, 1280 * 624 + 800 * 600);
    EXPECT_EQ(bitmap.Shown(1500, 610), GetSysColor(COLOR_DESKTOP));
}

// Layout "one": with one monitor span changes nothing; the picture is set as
// it is and nothing of the stitched way is written.
TEST(Span, OneMonitorChangesNothing)
{
    const RECT one = {0, 0, 1024, 768};
    ExpectLayout({one});
    MonitorTree tree;
    const std::string picture = tree.pictures + "\\one.bmp";
    WriteBitmapFile(picture, 1024, 768, SpanPixel);
    EXPECT_TRUE(tree.Run(tree.Options(1, 0, 1, 1, 0, 1)).empty());
    EXPECT_EQ(CurrentWallpaper(), picture);
    EXPECT_FALSE(FileExists(tree.stitched));
    EXPECT_EQ(tree.ShownOn(one), picture);
}

// Across the monitors the history and the pictures set aside see one
// picture: back after three spanned runs is the second one across them all,
// the same bitmap again; /never sets aside that one picture and spans another.
TEST(Span, PreviousAndNeverSeeOnePicture)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    MonitorTree tree;
    for (int i = 0; i < 4; ++i) {
        WriteMarkedBitmap(tree.pictures + "\\span" + std::to_string(i) + ".bmp", 512, 256, RGB(40 * i, 90, 200));
    }
    const OptionData option = tree.Options(0, 0, 2, 1, 0, 1);
    std::vector<std::string> pictures;
    std::vector<std::string> bitmaps;
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(tree.Run(option).empty());
        const std::vector<ShownPicture> shown = tree.Memory();
        ASSERT_EQ(shown.size(), 3u);
        pictures.push_back(shown[0].picture);
        bitmaps.push_back(ReadBytes(tree.stitched));
    }
    {
        MessageBoxWatcher watcher;
        ShowPreviousWallpaper(&option, tree.data.c_str());
        EXPECT_TRUE(watcher.Seen().empty());
    }
    for (const ShownPicture& shown : tree.Memory()) {
        EXPECT_EQ(shown.picture, pictures[1]);
    }
    EXPECT_TRUE(ReadBytes(tree.stitched) == bitmaps[1]) << "the second run's bitmap is not back";
    EXPECT_EQ(CurrentWallpaper(), tree.stitched);

    {
        MessageBoxWatcher watcher;
        SetShownPictureAside(&option, tree.data.c_str(), 3);
        EXPECT_TRUE(watcher.Seen().empty());
    }
    EXPECT_EQ(ReadBytes(tree.data + "\\never.txt"), "\xEF\xBB\xBF" + pictures[1] + "\r\n");
    const std::vector<ShownPicture> after = tree.Memory();
    ASSERT_EQ(after.size(), 3u);
    for (const ShownPicture& shown : after) {
        EXPECT_NE(shown.picture, pictures[1]);
        EXPECT_EQ(std::string(shown.picture), after[0].picture) << "not one picture across them";
    }
}
