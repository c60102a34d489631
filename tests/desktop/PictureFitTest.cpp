/*
 * Checks how a DIB is placed, scaled and handed over for one monitor. Most tests build a picture
 * in memory, render it through RenderPicture into a Rendered, and compare its pixels either with
 * colours worked out from the expected rectangle or with a second image made another way. Pictures
 * with a red part on green show where the placement went; a busy pattern, resized in one piece by
 * WholeResize, shows seams between bands. The remaining tests cover DIB layouts, refused input, a
 * sink that stops, and very thin or very large pictures.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/PictureFit.h"
#include "desktop/Resampler.h"
#include "tests/desktop/DibPictures.h"
#include "tests/support/TestFiles.h"

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kWhite = RGB(255, 255, 255);
// Neither red nor green, so a bar cannot pass for a part of a marked picture.
const COLORREF kBars = RGB(12, 34, 56);

// Each channel is compared on its own: with a tolerance of 12, pure red still matches 243,12,12
// but not 242,0,0. The channel values are promoted to int before the subtraction, so a negative
// difference does not wrap.
bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

std::string Colour(COLORREF c)
{
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

// The top-left quarter red, the rest green.
OwnedDib QuarterMarked(int width, int height)
{
    return MakeDib24(width, height,
                     [=](int x, int y) { return (x < width / 2 && y < height / 2) ? kRed : kGreen; });
}

// Checks a render of QuarterMarked against where the picture should lie:
// bars of kBars outside `placed`, the marked quarter and the rest inside,
// allowing the filter a few pixels round the quarter's edges.
void ExpectPlaced(const Rendered& out, const RECT& placed, const std::string& what)
{
    // The middle is that of the placed picture, not of the visible part, and the picture may reach
    // past the monitor: for top -230 and bottom 410 it is -230 + 320 = 90.
    const int midX = placed.left + (placed.right - placed.left) / 2;
    const int midY = placed.top + (placed.bottom - placed.top) / 2;
    int wrong = 0;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const COLORREF got = out.At(x, y);
            const bool inside = x >= placed.left && x < placed.right && y >= placed.top && y < placed.bottom;
            COLORREF want = kBars;
            // Bars are plain fill that no filter touches, so they must match exactly.
            int tolerance = 0;
            if (inside) {
                // The filter blends red into green along the two middle lines. With midX = 160,
                // columns 158 to 162 are left out, over the whole height of the picture.
                if (std::abs(x - midX) < 3 || std::abs(y - midY) < 3) {
                    continue;
                }
                want = (x < midX && y < midY) ? kRed : kGreen;
                tolerance = 12;
            }
            // Every mismatch is counted, but only the first three are printed, so a shifted
            // picture does not flood the log with thousands of lines.
            if (!Near(got, want, tolerance) && ++wrong <= 3) {
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << Colour(got) << ", not "
                              << Colour(want);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << what;
}

// One picture size on one monitor size. `placed` is where the whole scaled picture lies in monitor
// coordinates; edges below 0 or past the monitor mean that part is cut.
struct PlaceCase {
    int pictureWidth;
    int pictureHeight;
    int width;
    int height;
    FitMode mode;
    RECT placed;
};

}  // namespace

TEST(FitModeOf, OnlyOneAndTwoScale)
{
    // 0x101 has 1 in its low byte, so it would come out as kFitFill if the value were narrowed to
    // a byte before the comparison.
    const struct {
        int fit;
        FitMode mode;
    } cases[] = {{0, kFitNone}, {1, kFitFill}, {2, kFitInside}, {3, kFitNone}, {-1, kFitNone}, {-2, kFitNone},
                 {0x7FFFFFFF, kFitNone}, {0x101, kFitNone}};
    for (const auto& c : cases) {
        EXPECT_EQ(FitModeOf(c.fit), c.mode) << c.fit;
    }
}

// Landscape, portrait and square pictures on landscape and portrait monitors.
TEST(RenderForMonitor, PlacesThePictureAsEachModeSays)
{
    // Fill takes the larger of the two ratios, inside the smaller. For 400 x 200 on 320 x 180
    // these are 0.9 and 0.8: filled, the picture is 360 x 180 and loses 20 columns on each side;
    // inside, it is 320 x 160 with bars of 10 rows above and below.
    const PlaceCase cases[] = {
        {400, 200, 320, 180, kFitFill, {-20, 0, 340, 180}},
        {200, 400, 320, 180, kFitFill, {0, -230, 320, 410}},
        {300, 300, 320, 180, kFitFill, {0, -70, 320, 250}},
        {400, 200, 180, 320, kFitFill, {-230, 0, 410, 320}},
        {200, 400, 180, 320, kFitFill, {0, -20, 180, 340}},
        {300, 300, 180, 320, kFitFill, {-70, 0, 250, 320}},
        {400, 200, 320, 180, kFitInside, {0, 10, 320, 170}},
        {200, 400, 320, 180, kFitInside, {115, 0, 205, 180}},
        {300, 300, 320, 180, kFitInside, {70, 0, 250, 180}},
        {400, 200, 180, 320, kFitInside, {0, 115, 180, 205}},
        {200, 400, 180, 320, kFitInside, {10, 0, 170, 320}},
        {300, 300, 180, 320, kFitInside, {0, 70, 180, 250}},
        // Smaller than the monitor: fill and fit enlarge.
        {64, 48, 320, 180, kFitFill, {0, -30, 320, 210}},
        {64, 48, 320, 180, kFitInside, {40, 0, 280, 180}},
        // Its own size, centred: cut where larger, bars where smaller.
        {400, 200, 320, 180, kFitNone, {-40, -10, 360, 190}},
        {200, 400, 320, 180, kFitNone, {60, -110, 260, 290}},
        {100, 50, 320, 180, kFitNone, {110, 65, 210, 115}},
    };
    for (const PlaceCase& c : cases) {
        const std::string what = std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureHeight) + " on " +
                                 std::to_string(c.width) + "x" + std::to_string(c.height) + " mode " +
                                 std::to_string(c.mode);
        RECT placed = {};
        // The rectangle is checked before anything is rendered, so an error in the placement shows
        // apart from an error in the pixels.
        ASSERT_TRUE(PlacePicture(c.pictureWidth, c.pictureHeight, c.width, c.height, c.mode, &placed)) << what;
        EXPECT_TRUE(EqualRect(&placed, &c.placed)) << what << ": " << placed.left << "," << placed.top << ","
                                                   << placed.right << "," << placed.bottom;
        const OwnedDib dib = QuarterMarked(c.pictureWidth, c.pictureHeight);
        int result = 0;
        const Rendered out = RenderPicture(dib.View(), c.width, c.height, c.mode, kBars, &result);
        ASSERT_EQ(result, 1) << what;
        ExpectPlaced(out, c.placed, what);
    }
}

// A picture one pixel thin either way is stretched, not lost or refused.
TEST(RenderForMonitor, OnePixelThinPictures)
{
    // Red covers the first third along the line, so the colour change also shows that the length
    // was scaled and not cut.
    const auto thirds = [](int along, int length) { return along < length / 3 ? kRed : kGreen; };
    const OwnedDib tall = MakeDib24(1, 3000, [&](int, int y) { return thirds(y, 3000); });
    const OwnedDib wide = MakeDib24(3000, 1, [&](int x, int) { return thirds(x, 3000); });
    int result = 0;

    // The scale is 180 / 3000 = 0.06, which would leave the picture 0.06 columns wide; it has to
    // be held at one column. Centred, that is column (320 - 1) / 2 = 159, with bars directly on
    // both sides.
    Rendered out = RenderPicture(tall.View(), 320, 180, kFitInside, kBars, &result);
    ASSERT_EQ(result, 1);
    for (int y = 0; y < 180; ++y) {
        EXPECT_EQ(out.At(158, y), kBars) << y;
        EXPECT_EQ(out.At(160, y), kBars) << y;
        // Red ends at row 1000 of 3000, which is row 60 of 180. Rows 57 to 63 are left out because
        // the filter mixes the colours there.
        if (std::abs(y - 60) > 3) {
            EXPECT_TRUE(Near(out.At(159, y), y < 60 ? kRed : kGreen, 12)) << y << ": " << Colour(out.At(159, y));
        }
    }
    // The same picture on its side: the one row lies at (180 - 1) / 2 = 89, and red ends at 320 /
    // 3, about column 107.
    out = RenderPicture(wide.View(), 320, 180, kFitInside, kBars, &result);
    ASSERT_EQ(result, 1);
    for (int x = 0; x < 320; ++x) {
        EXPECT_EQ(out.At(x, 88), kBars) << x;
        EXPECT_EQ(out.At(x, 90), kBars) << x;
        if (std::abs(x - 107) > 3) {
            EXPECT_TRUE(Near(out.At(x, 89), x < 107 ? kRed : kGreen, 12)) << x << ": " << Colour(out.At(x, 89));
        }
    }
    // Filled, the middle of the line covers the whole monitor.
    for (const OwnedDib* dib : {&tall, &wide}) {
        // Filling enlarges the tall picture 320 times and the wide one 180 times, so the monitor
        // shows fewer than two source pixels around position 1500. Red ended at 1000, so only
        // green may appear.
        out = RenderPicture(dib->View(), 320, 180, kFitFill, kBars, &result);
        ASSERT_EQ(result, 1);
        for (int y = 0; y < 180; y += 9) {
            for (int x = 0; x < 320; x += 9) {
                ASSERT_TRUE(Near(out.At(x, y), kGreen, 2)) << x << "," << y << ": " << Colour(out.At(x, y));
            }
        }
    }
}

namespace {

// A DIB of `bits` per pixel: a header (with `masks` after it, or inside a
// 124-byte header with `v5`), `palette`, and rows of the values `value(x, y)`.
OwnedDib PackDib(int width, int height, int bits, DWORD compression, const std::vector<DWORD>& masks,
                 const std::vector<COLORREF>& palette, bool topDown, bool v5, DWORD (*value)(int, int))
{
    // `masks` and `palette` may be empty. `value` must give numbers that fit in `bits` for depths
    // below 8, since they are not masked before they are merged into a byte.
    OwnedDib dib;
    std::vector<BYTE> header(v5 ? 124 : 40, 0);
    BITMAPINFOHEADER info = {};
    info.biSize = static_cast<DWORD>(header.size());
    info.biWidth = width;
    // A negative height is how a DIB says that its first row in memory is the top one.
    info.biHeight = topDown ? -height : height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(bits);
    info.biCompression = compression;
    info.biClrUsed = static_cast<DWORD>(palette.size());
    std::memcpy(header.data(), &info, sizeof info);
    if (v5) {
        // The masks of a V5 header start at byte 40, the very place where they follow a plain
        // 40-byte header; what differs is biSize, which here already counts them.
        std::memcpy(header.data() + 40, masks.data(), masks.size() * 4);
    }
    dib.info = header;
    if (!v5) {
        for (DWORD mask : masks) {
            dib.info.insert(dib.info.end(), reinterpret_cast<BYTE*>(&mask), reinterpret_cast<BYTE*>(&mask) + 4);
        }
    }
    for (COLORREF c : palette) {
        // A COLORREF has red in its lowest byte while an RGBQUAD begins with blue, so the channels
        // are reordered one by one.
        const RGBQUAD q = {GetBValue(c), GetGValue(c), GetRValue(c), 0};
        dib.info.insert(dib.info.end(), reinterpret_cast<const BYTE*>(&q), reinterpret_cast<const BYTE*>(&q) + 4);
    }
    // Rows are rounded up to whole 32-bit units: 5 pixels take 4 bytes at 1 bit, and at 16 bits
    // (80 + 31) / 32 * 4 = 12 bytes.
    const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    dib.bits.assign(stride * height, 0);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib.bits.data() + stride * (topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const DWORD v = value(x, y);
            if (bits < 8) {
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 0 is
                // shifted by 4 and x = 1 by 0; at 1 bit, x = 3 is shifted by 4. Merging with OR
                // relies on the rows having been zeroed.
                const int shift = 8 - bits - (x * bits) % 8;
                row[x * bits / 8] |= static_cast<BYTE>(v << shift);
            } else {
                // Copies the low bytes of the value, which come first in memory on Windows, so one
                // line serves 8, 16 and 32 bits.
                std::memcpy(row + x * bits / 8, &v, static_cast<size_t>(bits / 8));
            }
        }
    }
    return dib;
}

const COLORREF kFour[] = {kRed, kGreen, kBlue, kWhite};

// Row 0 runs 0, 1, 2, 3, 0 and row 1 runs 2, 3, 0, 1, 2, so neighbours along a row and down a
// column always differ.
int FourIndex(int x, int y)
{
    return (x + 2 * y) % 4;
}

}  // namespace

TEST(RenderForMonitor, ReadsEveryUncompressedDibLayout)
{
    const std::vector<COLORREF> two = {kRed, kGreen};
    const std::vector<COLORREF> four(std::begin(kFour), std::end(kFour));
    const struct {
        const char* name;
        OwnedDib dib;
        bool twoColours;
    } cases[] = {
        {"1 bit", PackDib(5, 3, 1, BI_RGB, {}, two, false, false, [](int x, int y) -> DWORD { return (x + y) % 2; }),
         true},
        {"4 bits", PackDib(5, 3, 4, BI_RGB, {}, four, false, false,
                           [](int x, int y) -> DWORD { return FourIndex(x, y); }), false},
        {"8 bits", PackDib(5, 3, 8, BI_RGB, {}, four, true, false,
                           [](int x, int y) -> DWORD { return FourIndex(x, y); }), false},
        {"16 bits 555", PackDib(5, 3, 16, BI_RGB, {}, {}, false, false, [](int x, int y) -> DWORD {
             // Five bits per channel with red on top. Each channel is either zero or at its
             // maximum, so widening to 8 bits gives exactly 0 or 255 and the comparison below
             // needs no tolerance.
             const DWORD v[] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
             return v[FourIndex(x, y)];
         }), false},
        {"16 bits 565", PackDib(5, 3, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {}, false, false,
                                [](int x, int y) -> DWORD {
                                    // Green has six bits here, so reading these values as 555
                                    // would give wrong colours.
                                    const DWORD v[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
                                    return v[FourIndex(x, y)];
                                }), false},
        {"32 bits", PackDib(5, 3, 32, BI_RGB, {}, {}, true, false, [](int x, int y) -> DWORD {
             const DWORD v[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
             // The top byte means nothing in this layout. It is filled so that a reader which lets
             // it into a channel fails the exact comparison.
             return v[FourIndex(x, y)] | 0xAB000000;
         }), false},
        {"32 bits, masks in a V5 header", PackDib(5, 3, 32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}, {},
                                                  false, true, [](int x, int y) -> DWORD {
                                                      // These masks put red in the lowest byte, the
                                                      // reverse of the plain 32-bit layout, so a reader
                                                      // that ignored them would swap red and blue.
                                                      const DWORD v[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
                                                      return v[FourIndex(x, y)];
                                                  }), false},
    };
    for (const auto& c : cases) {
        int result = 0;
        // Picture and monitor have the same size and the mode does not scale, so each pixel must
        // arrive unchanged.
        const Rendered out = RenderPicture(c.dib.View(), 5, 3, kFitNone, kBars, &result);
        ASSERT_EQ(result, 1) << c.name;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                const COLORREF want = c.twoColours ? two[(x + y) % 2] : kFour[FourIndex(x, y)];
                EXPECT_EQ(out.At(x, y), want) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(RenderForMonitor, RefusesWhatItCannotRead)
{
    // Each copy of this picture is spoiled in one respect, so that a refusal can be traced to its
    // cause.
    const OwnedDib good = QuarterMarked(8, 4);
    OwnedDib rle = good;
    reinterpret_cast<BITMAPINFOHEADER*>(rle.info.data())->biBitCount = 8;
    reinterpret_cast<BITMAPINFOHEADER*>(rle.info.data())->biCompression = BI_RLE8;
    OwnedDib noWidth = good;
    reinterpret_cast<BITMAPINFOHEADER*>(noWidth.info.data())->biWidth = 0;
    OwnedDib oddBits = good;
    reinterpret_cast<BITMAPINFOHEADER*>(oddBits.info.data())->biBitCount = 12;
    OwnedDib shortRows = good;
    // The rows need 8 * 3 = 24 bytes each, 96 in all; one byte less must already be refused, or
    // the last row would be read past its end.
    shortRows.bits.pop_back();
    OwnedDib shortHeader = good;
    // One byte less than the 40 of a BITMAPINFOHEADER.
    shortHeader.info.resize(39);
    OwnedDib noMasks = good;
    reinterpret_cast<BITMAPINFOHEADER*>(noMasks.info.data())->biBitCount = 32;
    reinterpret_cast<BITMAPINFOHEADER*>(noMasks.info.data())->biCompression = BI_BITFIELDS;
    // At 32 bits the rows need 8 * 4 * 4 = 128 bytes. They are enlarged so that missing masks, not
    // short rows, are the reason for the refusal.
    noMasks.bits.resize(8 * 4 * 4);
    const struct {
        const char* name;
        const OwnedDib* dib;
    } cases[] = {{"run-length", &rle},  {"no width", &noWidth},         {"12 bits", &oddBits},
                 {"rows cut short", &shortRows}, {"short header", &shortHeader}, {"masks missing", &noMasks}};
    for (const auto& c : cases) {
        // Starts at the value that is not expected, so the 0 has to come from the call.
        int result = 1;
        const Rendered out = RenderPicture(c.dib->View(), 16, 8, kFitFill, kBars, &result);
        EXPECT_EQ(result, 0) << c.name;
        // Refusal has to come before the first band, or the sink would be left with part of a
        // picture.
        EXPECT_EQ(out.bands, 0) << c.name;
    }
    int result = 1;
    // The picture is good in these last two calls; what is refused is a monitor without width,
    // then a null sink.
    RenderPicture(good.View(), 0, 8, kFitFill, kBars, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(RenderForMonitor(good.View(), 16, 8, kFitFill, kBars, nullptr, nullptr), 0);
}

// Bands reach the sink top to bottom, and one that stops ends the render.
TEST(RenderForMonitor, BandsInOrderUntilTheSinkStops)
{
    // Both sizes are 4:3 and 1500 * 0.512 = 768, so filling cuts nothing and all 768 rows come
    // from the picture.
    const OwnedDib big = QuarterMarked(2000, 1500);
    int result = 0;
    const Rendered all = RenderPicture(big.View(), 1024, 768, kFitFill, kBars, &result);
    ASSERT_EQ(result, 1);
    EXPECT_TRUE(all.inOrder);
    EXPECT_EQ(all.nextRow, 768);
    // With a single band, all.bands / 2 would be 0 and there would be no stop in the middle to
    // try.
    ASSERT_GE(all.bands, 2);
    // Later bands are being scaled when the sink stops.
    for (const int stopAfter : {1, all.bands / 2, all.bands}) {
        const Rendered stopped = RenderPicture(big.View(), 1024, 768, kFitFill, kBars, &result, stopAfter);
        // This holds for the last band too: every row has been handed over by then, but a sink
        // that refuses it still makes the render fail.
        EXPECT_EQ(result, 0) << stopAfter;
        // An exact count shows that the sink is not called again once it has stopped, even if
        // further bands are ready.
        EXPECT_EQ(stopped.bands, stopAfter);
        EXPECT_TRUE(stopped.inOrder) << stopAfter;
    }
}

namespace {

// The channels change at different rates along x and y, and wrap at 256 into hard edges, so a
// shift of a row or column at a seam gives large differences. Pixel (1, 0), for example, is
// 7,0,11.
COLORREF Pattern(int x, int y)
{
    return RGB((x * 7 + y * 3) % 256, (x / 3 + y * 5) % 256, ((x ^ y) * 11) % 256);
}

// The same colour as a 32-bit DIB pixel, which has blue in the lowest byte: 7,0,11 is 0x0B0007 as
// a COLORREF and 0x07000B here.
DWORD Pattern32(int x, int y)
{
    const COLORREF c = Pattern(x, y);
    return (static_cast<DWORD>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// What RenderForMonitor should give: one resize of the whole picture to its
// placed size, cut to the monitor, `background` where it does not reach.
Rendered WholeResize(const OwnedDib& topDown24, int width, int height, FitMode mode, COLORREF background)
{
    const BITMAPINFOHEADER& header = *reinterpret_cast<const BITMAPINFOHEADER*>(topDown24.info.data());
    const int pw = header.biWidth;
    // The DIB must be top-down: its height is stored negative, and ph turns it back into a count
    // of rows. The resize below then reads the rows in memory order.
    const int ph = -header.biHeight;
    Rendered out;
    RECT placed = {};
    if (!PlacePicture(pw, ph, width, height, mode, &placed)) {
        // A result with empty pixels stands for failure; the caller checks for it before
        // comparing.
        return out;
    }
    const int sw = placed.right - placed.left;
    const int sh = placed.bottom - placed.top;
    std::vector<BYTE> whole(static_cast<size_t>(sw) * sh * 3);
    // The source rows are padded to 4 bytes, while the resized picture is packed at sw * 3 bytes
    // per row.
    const int inStride = (pw * 3 + 3) & ~3;
    if (!ResampleBlock(topDown24.bits.data(), pw, ph, inStride, whole.data(), sw, sh, sw * 3,
                       static_cast<double>(sw) / pw, static_cast<double>(sh) / ph, 0, 0)) {
        return out;
    }
    out.width = width;
    out.height = height;
    out.bgr.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            BYTE* pixel = &out.bgr[(static_cast<size_t>(y) * width + x) * 3];
            // Turns a monitor position into one in the resized picture. When 34 rows are cut at
            // the top, placed.top is -34, so monitor row 0 takes row 34.
            const int sx = x - placed.left;
            const int sy = y - placed.top;
            if (sx >= 0 && sx < sw && sy >= 0 && sy < sh) {
                std::memcpy(pixel, &whole[(static_cast<size_t>(sy) * sw + sx) * 3], 3);
            } else {
                pixel[0] = GetBValue(background);
                pixel[1] = GetGValue(background);
                pixel[2] = GetRValue(background);
            }
        }
    }
    return out;
}

}  // namespace

// Scaled band by band on several threads, from the DIB's own rows either way
// up or from converted ones, a picture comes out as one resize of the whole
// picture would give it: no seams, no shift, the cut where it belongs.
TEST(RenderForMonitor, BandsMatchOneWholeResize)
{
    const struct {
        int pictureWidth;
        int pictureHeight;
        int width;
        int height;
        FitMode mode;
    } sizes[] = {
        // Scaled to 1024 x 768, 34 rows cut at the top.
        {4000, 3000, 1024, 700, kFitFill},
        // Bars left and right.
        {3000, 4000, 1024, 700, kFitInside},
        // Enlarged 6.4 times, 100 rows cut at the top.
        {300, 200, 1920, 1080, kFitFill},
    };
    for (const auto& size : sizes) {
        const int pw = size.pictureWidth;
        const int ph = size.pictureHeight;
        const OwnedDib topDown = MakeDib24(pw, ph, Pattern, true);
        // One reference serves all three layouts, because they hold the same pattern and differ
        // only in how it is stored.
        const Rendered reference = WholeResize(topDown, size.width, size.height, size.mode, kBars);
        ASSERT_FALSE(reference.bgr.empty());
        const struct {
            const char* name;
            OwnedDib dib;
        } layouts[] = {
            {"24 bits top down", topDown},
            {"24 bits bottom up", MakeDib24(pw, ph, Pattern)},
            {"32 bits bottom up", PackDib(pw, ph, 32, BI_RGB, {}, {}, false, false, Pattern32)},
        };
        for (const auto& layout : layouts) {
            const std::string what = std::to_string(pw) + "x" + std::to_string(ph) + " on " +
                                     std::to_string(size.width) + "x" + std::to_string(size.height) + ", " +
                                     layout.name;
            int result = 0;
            const Rendered banded = RenderPicture(layout.dib.View(), size.width, size.height, size.mode, kBars, &result);
            ASSERT_EQ(result, 1) << what;
            // A render in one band would have no seams and would prove nothing here.
            EXPECT_GE(banded.bands, 2) << what;
            // Only float rounding may tell them apart.
            EXPECT_LE(LargestDifference(banded, reference), 1) << what;
        }
    }
}

// PIL's Lanczos as the reference for a picture that aliases when sampled:
// the resampled one stays close, a nearest-neighbour one does not.
TEST(RenderForMonitor, ScalesDownWithoutAliasing)
{
    const OwnedDib checker = ReadBmp24(TestProgramDir() + "\\quality\\checker.bmp");
    const OwnedDib lanczos = ReadBmp24(TestProgramDir() + "\\quality\\checker-lanczos.bmp");
    ASSERT_FALSE(checker.bits.empty());
    ASSERT_FALSE(lanczos.bits.empty());
    int result = 0;
    // Shown without scaling, so the reference keeps its own pixels and only takes the form that
    // the difference functions compare.
    const Rendered reference = RenderPicture(lanczos.View(), 192, 144, kFitNone, kBars, &result);
    ASSERT_EQ(result, 1);
    const Rendered scaled = RenderPicture(checker.View(), 192, 144, kFitInside, kBars, &result);
    ASSERT_EQ(result, 1);
    const double difference = MeanAbsoluteDifference(scaled, reference);
    EXPECT_LE(difference, 3.0);

    // The same reduction by nearest neighbour, from the picture at its own size.
    const Rendered full = RenderPicture(checker.View(), 1000, 750, kFitNone, kBars, &result);
    ASSERT_EQ(result, 1);
    // Copied for its size; the loop replaces every pixel.
    Rendered nearest = reference;
    for (int y = 0; y < 144; ++y) {
        for (int x = 0; x < 192; ++x) {
            // Samples at pixel centres: x = 0 gives 2.6, so column 2, and x = 191 gives 997.4, so
            // column 997, still inside the 1000.
            const int sx = static_cast<int>((x + 0.5) * 1000 / 192);
            const int sy = static_cast<int>((y + 0.5) * 750 / 144);
            std::memcpy(&nearest.bgr[(y * 192 + x) * 3], &full.bgr[(sy * 1000 + sx) * 3], 3);
        }
    }
    const double nearestDifference = MeanAbsoluteDifference(nearest, reference);
    // The same limit is used from both sides. If nearest neighbour also stayed below it, the check
    // above could not tell a filtered picture from an aliased one.
    EXPECT_GT(nearestDifference, 3.0);
    std::printf("mean absolute difference to Lanczos: resampled %.2f, nearest neighbour %.2f\n", difference,
                nearestDifference);
}

// 16384 x 16384 at one bit per pixel (32 MiB): sizes and rows that reach
// the limits of the arithmetic, in bounded memory.
TEST(RenderForMonitor, HugePicture)
{
    const int side = 16384;
    OwnedDib dib;
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = side;
    header.biHeight = side;
    header.biPlanes = 1;
    header.biBitCount = 1;
    // The 8 extra bytes are the two palette entries that must follow the header.
    dib.info.resize(sizeof header + 8);
    std::memcpy(dib.info.data(), &header, sizeof header);
    const RGBQUAD palette[2] = {{0, 255, 0, 0}, {0, 0, 255, 0}};  // green, red
    std::memcpy(dib.info.data() + sizeof header, palette, sizeof palette);
    // 2048 bytes, already a multiple of 4, so no padding is needed.
    const size_t stride = side / 8;
    dib.bits.assign(stride * side, 0);
    // Bottom-up: the top rows come last; their left half is red.
    for (int y = side / 2; y < side; ++y) {
        // 1024 bytes of ones are 8192 pixels of palette entry 1, red; the zeros elsewhere are
        // entry 0, green.
        std::memset(dib.bits.data() + stride * y, 0xFF, stride / 2);
    }
    int result = 0;
    const Rendered out = RenderPicture(dib.View(), 1024, 768, kFitInside, kBars, &result);
    ASSERT_EQ(result, 1);
    // The square is scaled to 768 x 768 and centred: (1024 - 768) / 2 = 128 columns of bar on the
    // left, and the same on the right from column 896.
    ExpectPlaced(out, RECT{128, 0, 896, 768}, "16384 x 16384");
}
