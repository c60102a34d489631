/*
 * The cases draw marked pictures in memory, have them written as one bitmap file, read that file
 * back and compare it at virtual-screen positions. SendMarked is the picture source: the writer
 * calls it with a MarkedSource as context, and it passes rows to the writer's sink band by band.
 * Parts hold plain pointers to their sources, so the sources must stay in place until the write
 * returns. Failing writes are checked by the target's bytes, and the last steps of showing a
 * bitmap by the desktop's current and stored values.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "desktop/StitchedWallpaper.h"
#include "tests/app/Pictures.h"
#include "tests/desktop/DesktopStyle.h"
#include "tests/desktop/MonitorPictures.h"
#include "tests/support/TestFiles.h"

namespace {

// A source of a marked picture of `fill`, handed over in bands of `bandRows`;
// it stops after `stopAfterBands` bands when that is not negative.
struct MarkedSource {
    COLORREF fill;
    // Must be above zero, since SendMarked steps through the rows by it.
    int bandRows;
    // With -1 the band counter, which counts up from 0, never matches and the whole picture is
    // sent.
    int stopAfterBands;
};

// Rows go out from the top down, `first` being the band's top row. Returns 1 once all rows are
// handed over, 0 when the source stops early or the sink refuses a band.
int SendMarked(void* context, int width, int height, RowBandSink sink, void* sinkContext)
{
    const MarkedSource* source = static_cast<const MarkedSource*>(context);
    // One buffer of a full band serves every turn, so the sink sees each band's pixels only until
    // the next one overwrites them.
    std::vector<BYTE> band(static_cast<size_t>(width) * 3 * source->bandRows);
    int bands = 0;
    for (int first = 0; first < height; first += source->bandRows) {
        // Checked before a band is sent: with 3, bands 0, 1 and 2 go out and the fourth turn gives
        // up. A picture of three bands or fewer would still end with 1.
        if (bands++ == source->stopAfterBands) {
            return 0;
        }
        // The last band may be shorter: 624 rows in bands of 7 make 89 full bands and one of a
        // single row.
        const int rows = height - first < source->bandRows ? height - first : source->bandRows;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < width; ++x) {
                const COLORREF c = MarkedPixel(x, first + y, source->fill);
                // Rows are packed with no padding to four bytes, so a width of 333 gives a stride
                // of 999; the bytes run blue, green, red.
                BYTE* p = &band[(static_cast<size_t>(y) * width + x) * 3];
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
            }
        }
        if (!sink(sinkContext, first, rows, band.data(), width * 3)) {
            return 0;
        }
    }
    return 1;
}

// Needs at least one place, because it starts from the first. The three places of layout "three"
// give {-768, -400, 1280, 624}.
RECT Bounds(const std::vector<RECT>& places)
{
    RECT bounds = places.front();
    for (const RECT& place : places) {
        UnionRect(&bounds, &bounds, &place);
    }
    return bounds;
}

// Indexed by place, so a layout here can have at most three.
const COLORREF kFills[] = {RGB(200, 30, 30), RGB(30, 200, 30), RGB(30, 30, 200)};
const COLORREF kBackground = RGB(1, 2, 3);

}  // namespace

// Places at negative coordinates wrap round the bitmap's bottom and right
// edges; every pixel of every place must be its own picture's, upright.
TEST(StitchedWallpaper, EachPlaceShowsItsPictureAtItsTilePosition)
{
    struct Layout {
        const char* name;
        std::vector<RECT> places;
    };
    // Tiling starts at (0, 0), so in the first layout x = -768 lands in column 1280 of 2048. In
    // the second the lower place is split: its left half takes columns 1000 to 1499 of 1500, its
    // right half columns 0 to 499.
    const Layout layouts[] = {
        {"portrait on the left, one above", {{0, 0, 1280, 624}, {-768, -400, 0, 624}, {0, -400, 1024, 0}}},
        {"below and left, wrapping sideways", {{0, 0, 1000, 500}, {-500, 500, 500, 1000}}},
        {"side by side, odd widths", {{0, 0, 333, 101}, {333, 0, 700, 77}}},
    };
    TempDir dir("stitched");
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::vector<MarkedSource> sources;
        std::vector<StitchedPart> parts;
        for (size_t i = 0; i < layout.places.size(); ++i) {
            // Bands of 7, 57 and 107 rows, so that band edges fall differently in each place.
            sources.push_back(MarkedSource{kFills[i], 7 + static_cast<int>(i) * 50, -1});
        }
        // A second loop, because growing `sources` may move its elements and leave earlier
        // addresses dangling.
        for (size_t i = 0; i < layout.places.size(); ++i) {
            parts.push_back(StitchedPart{layout.places[i], SendMarked, &sources[i], nullptr, nullptr, false});
        }
        const RECT bounds = Bounds(layout.places);
        const std::string target = dir / "stitched.bmp";
        ASSERT_EQ(WriteStitchedWallpaper(target.c_str(), bounds, parts.data(), static_cast<int>(parts.size()),
                                         kBackground, false),
                  1);
        const StitchedBitmap bitmap = ReadStitched(target);
        ASSERT_EQ(bitmap.width, bounds.right - bounds.left);
        ASSERT_EQ(bitmap.height, bounds.bottom - bounds.top);
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(parts[i].drawn);
            // A bitmap that could not be read gives -1, so 0 also proves that it was.
            EXPECT_EQ(WrongPixels(bitmap, layout.places[i], kFills[i]), 0) << "place " << i;
        }
        EXPECT_EQ(ListDirectory(dir.path).size(), 1u) << "a temporary file was left";
    }
}

// A place without a new picture, or whose source stops half way, keeps its
// region of the bitmap before; with a bitmap of another size there is none
// to keep, and it gets the background.
TEST(StitchedWallpaper, KeptPlacesKeepTheirRegionOfTheBitmapBefore)
{
    TempDir dir("kept");
    const std::string target = dir / "stitched.bmp";
    const std::vector<RECT> places = {{0, 0, 640, 480}, {-300, 0, 0, 200}, {640, 100, 900, 300}};
    const RECT bounds = Bounds(places);
    MarkedSource first[] = {{kFills[0], 16, -1}, {kFills[1], 16, -1}, {kFills[2], 16, -1}};
    StitchedPart parts[3];
    for (int i = 0; i < 3; ++i) {
        parts[i] = StitchedPart{places[i], SendMarked, &first[i], nullptr, nullptr, false};
    }
    ASSERT_EQ(WriteStitchedWallpaper(target.c_str(), bounds, parts, 3, kBackground, true), 1);

    const COLORREF newFill = RGB(90, 90, 10);
    // The third source hands over 48 of its 200 rows before it stops; the second is not used, as
    // its part loses its source below.
    MarkedSource second[] = {{newFill, 16, -1}, {newFill, 16, -1}, {newFill, 16, 3}};
    parts[0].context = &second[0];
    parts[1].source = nullptr;
    parts[2].context = &second[2];
    // A source that stops does not fail the whole write; only `drawn` tells which parts got their
    // new picture.
    ASSERT_EQ(WriteStitchedWallpaper(target.c_str(), bounds, parts, 3, kBackground, true), 1);
    StitchedBitmap bitmap = ReadStitched(target);
    EXPECT_TRUE(parts[0].drawn);
    EXPECT_FALSE(parts[1].drawn);
    EXPECT_FALSE(parts[2].drawn);
    EXPECT_EQ(WrongPixels(bitmap, places[0], newFill), 0);
    EXPECT_EQ(WrongPixels(bitmap, places[1], kFills[1]), 0);
    EXPECT_EQ(WrongPixels(bitmap, places[2], kFills[2]), 0) << "a source that stopped left its rows";

    // The layout grew: the old bitmap no longer fits it.
    RECT grown = bounds;
    grown.bottom += 10;
    parts[2].source = nullptr;
    ASSERT_EQ(WriteStitchedWallpaper(target.c_str(), grown, parts, 3, kBackground, true), 1);
    bitmap = ReadStitched(target);
    EXPECT_EQ(WrongPixels(bitmap, places[0], newFill), 0);
    // 50 pixels in is clear of the marker, so an old region would show its fill here.
    EXPECT_EQ(bitmap.Shown(places[1].left + 50, places[1].top + 50), kBackground);
    EXPECT_EQ(bitmap.Shown(places[2].left + 50, places[2].top + 50), kBackground);
}

// Two ways to fail, bounds too wide and a folder that does not exist, must both return 0. The
// first has the existing file as its target, whose text must survive.
TEST(StitchedWallpaper, ABitmapThatCannotBeWrittenLeavesTheTargetAsItWas)
{
    TempDir dir("unwritten");
    const std::string target = dir / "stitched.bmp";
    WriteBytes(target, "before");
    MarkedSource source = {kFills[0], 16, -1};
    StitchedPart part = {{0, 0, 100, 100}, SendMarked, &source, nullptr, nullptr, false};
    // Wider than any bitmap's rows can be.
    const RECT huge = {-0x7FFFFFF, 0, 100, 100};
    EXPECT_EQ(WriteStitchedWallpaper(target.c_str(), huge, &part, 1, kBackground, true), 0);
    const std::string missing = dir / "no such folder\\stitched.bmp";
    EXPECT_EQ(WriteStitchedWallpaper(missing.c_str(), RECT{0, 0, 100, 100}, &part, 1, kBackground, true), 0);
    EXPECT_EQ(ReadBytes(target), "before");
}


// The tile style is what a stitched bitmap needs; for this logon only the
// user's own values, or their absence, are back afterwards.
TEST(StitchedWallpaper, ShownTiledWithTheUsersStyleBackWhenNotSaved)
{
    // Destroyed in reverse order: the folder goes first, then the style is put back, and the
    // wallpaper last, with its own style already in place.
    WallpaperKeeper wallpaper(CurrentWallpaper());
    StyleKeeper style;
    TempDir dir("tiled");
    const std::string path = dir / "stitched.bmp";
    WriteMarkedBitmap(path, 64, 32, kFills[0]);

    struct Case {
        const char* tile;
        const char* style;
    };
    const Case cases[] = {{"0", "10"}, {nullptr, nullptr}, {"0", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tile ? c.tile : "none") + "/" + (c.style ? c.style : "none"));
        SetDesktopValue("TileWallpaper", c.tile);
        SetDesktopValue("WallpaperStyle", c.style);
        // A path other than the bitmap's, so that a change to the stored wallpaper would show.
        StoreWallpaper("C:\\stored.bmp");
        ShowStitchedWallpaper(path.c_str(), 0, nullptr);
        EXPECT_EQ(CurrentWallpaper(), path);
        EXPECT_EQ(StoredWallpaper(), "C:\\stored.bmp");
        EXPECT_EQ(DesktopValue("TileWallpaper"), c.tile ? c.tile : "(none)");
        EXPECT_EQ(DesktopValue("WallpaperStyle"), c.style ? c.style : "(none)");
    }
    // The last case left tile "0" and no style, so both values expected below must come from this
    // call.
    EXPECT_EQ(ShowStitchedWallpaper(path.c_str(), 1, nullptr), 1);
    EXPECT_EQ(StoredWallpaper(), path);
    EXPECT_EQ(DesktopValue("TileWallpaper"), "1");
    EXPECT_EQ(DesktopValue("WallpaperStyle"), "0");
}

// One picture across the places: each shows its own rectangle of it, also
// across the wrap at the bitmap's edges; what lies in no place is the
// background. A source that stops, or a place outside the bounds, leaves
// the file as it was.
TEST(StitchedWallpaper, ASpannedPictureRunsOnAcrossThePlaces)
{
    TempDir dir("spanned");
    const std::string target = dir / "stitched.bmp";
    const std::vector<RECT> places = {{0, 0, 1280, 624}, {-768, -400, 0, 624}, {0, -400, 1024, 0}};
    const RECT bounds = Bounds(places);
    MarkedSource whole = {kFills[0], 100, -1};
    ASSERT_EQ(WriteSpannedWallpaper(target.c_str(), bounds, places.data(), 3, SendMarked, &whole, kBackground), 1);
    const StitchedBitmap bitmap = ReadStitched(target);
    ASSERT_EQ(bitmap.width, 2048);
    ASSERT_EQ(bitmap.height, 1024);
    long long wrong = 0;
    for (const RECT& place : places) {
        for (LONG y = place.top; y < place.bottom; ++y) {
            for (LONG x = place.left; x < place.right; ++x) {
                // Picture coordinates count from the box's corner: the primary's (0, 0) shows the
                // picture's (768, 400).
                wrong += bitmap.Shown(x, y) != MarkedPixel(x - bounds.left, y - bounds.top, kFills[0]);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(bitmap.Shown(-768, -400), kMarker) << "the picture's corner is the box's";
    // Inside the box but right of the upper place, which ends at 1024, and above the primary.
    EXPECT_EQ(bitmap.Shown(1100, -100), kBackground);

    const std::string before = ReadBytes(target);
    // Stops after 300 of 1024 rows, in another fill than the file has, so rows that reached the
    // target would change its bytes.
    MarkedSource stopping = {kFills[1], 100, 3};
    EXPECT_EQ(WriteSpannedWallpaper(target.c_str(), bounds, places.data(), 3, SendMarked, &stopping, kBackground),
              0);
    // The second place starts at x = 1280, just where the bounds end.
    const RECT outside[] = {{0, 0, 1280, 624}, {1280, 0, 1400, 100}};
    EXPECT_EQ(WriteSpannedWallpaper(target.c_str(), bounds, outside, 2, SendMarked, &whole, kBackground), 0);
    EXPECT_EQ(ReadBytes(target), before);
    EXPECT_EQ(ListDirectory(dir.path).size(), 1u) << "a file was left beside it";
}
