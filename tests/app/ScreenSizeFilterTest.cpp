/*
 * Checks which pictures pass the screen size filter and the orientation filter. The IsDesktopSize
 * tests write picture files into a temporary folder and ask about them by path, through
 * IsDesktopSize with one plug-in or none, or through MatchesDesktopSize with a plug-in manager.
 * Those answers depend on the real desktop, so each of these tests first calls
 * ExpectDesktop1024x768. The remaining tests pass picture and screen sizes as plain numbers and
 * need neither files nor a particular display. Throughout, a size setting of 1 asks for the exact
 * screen size, 2 for at least that size and 0 for no size check.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/ScreenSizeFilter.h"
#include "susie/SusiePluginManager.h"
#include "tests/app/Pictures.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

namespace {

// The tables below are written for the test display's screen.
void ExpectDesktop1024x768()
{
    RECT rect = {};
    // A client rectangle starts at 0,0, so right and bottom are the width and height themselves.
    ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &rect));
    ASSERT_EQ(rect.right, 1024);
    ASSERT_EQ(rect.bottom, 768);
}

struct Case {
    const char* name;
    std::string bytes;
    // The answer with size=1.
    int expected;
    int atLeast;  // with size=2
};

}  // namespace

TEST(IsDesktopSize, BitmapsAreJudgedByTheirOwnHeader)
{
    ExpectDesktop1024x768();
    TempDir dir("bmpsize");
    // 20 bytes hold the 14-byte file header, the 4-byte size of the info header and only half of
    // the 4-byte width, so no size can be read.
    std::string shortFile = BitmapHeaders(1024, 768).substr(0, 20);
    // The sizes one pixel off pin the limits: 1024x767 fails both settings, 1025x768 fails only
    // the exact one. The top-down height stays negative here, so -768 is not even at least 768.
    const Case cases[] = {
        {"exact.bmp", BitmapHeaders(1024, 768), 1, 1},
        {"one-short.bmp", BitmapHeaders(1024, 767), 0, 0},
        {"one-larger.bmp", BitmapHeaders(1025, 768), 0, 1},
        {"larger.bmp", BitmapHeaders(4000, 3000), 0, 1},
        {"turned.bmp", BitmapHeaders(768, 1024), 0, 0},
        {"top-down.bmp", BitmapHeaders(1024, -768), 0, 0},
        // A colour table after the header changes nothing.
        {"palette.bmp", BitmapHeaders(1024, 768, 1078, 1024), 1, 1},
        // An offset below 14 wraps round and still reads the whole header.
        {"low-offset.bmp", BitmapHeaders(1024, 768, 10), 1, 1},
        // An offset of 14 leaves no header to read: size 0 x 0.
        {"no-header.bmp", BitmapHeaders(1024, 768, 14), 0, 0},
        // The first two bytes decide, not the name.
        {"photo.jpg", BitmapHeaders(1024, 768), 1, 1},
        {"short.bmp", shortFile, 0, 0},
        {"empty.bmp", "", 0, 0},
    };
    CSusiePluginManager manager;
    // The decoder is loaded so that the calls with the manager can show that a bitmap gets the
    // same answer with plug-ins as without.
    ASSERT_EQ(manager.Add(BuiltPlugin("stbimage").c_str()), 1);
    for (const Case& c : cases) {
        const std::string path = dir / c.name;
        WriteBytes(path, c.bytes);
        EXPECT_EQ(IsDesktopSize(path.c_str(), nullptr, 1), c.expected) << c.name;
        EXPECT_EQ(MatchesDesktopSize(path.c_str(), nullptr, 1), c.expected) << c.name;
        EXPECT_EQ(MatchesDesktopSize(path.c_str(), &manager, 1), c.expected) << c.name;
        EXPECT_EQ(IsDesktopSize(path.c_str(), nullptr, 2), c.atLeast) << c.name;
        EXPECT_EQ(MatchesDesktopSize(path.c_str(), &manager, 2), c.atLeast) << c.name;
    }
    EXPECT_EQ(IsDesktopSize(nullptr, nullptr, 1), 0);
    EXPECT_EQ(IsDesktopSize((dir / "missing.bmp").c_str(), nullptr, 1), 0);
}

TEST(IsDesktopSize, OtherPicturesNeedAPluginThatReadsThem)
{
    ExpectDesktop1024x768();
    TempDir dir("pngsize");
    const std::string exact = dir / "exact.png";
    const std::string small = dir / "small.png";
    WriteBytes(exact, PngBytes(1024, 768));
    WriteBytes(small, PngBytes(1024, 767));

    CSusiePluginManager manager;
    // The order of adding matters: this one becomes index 0 and the decoder index 1, as the GetAt
    // calls below expect.
    ASSERT_EQ(manager.Add(BuiltPlugin("filter_png").c_str()), 1);  // reads nothing
    ASSERT_EQ(manager.Add(BuiltPlugin("stbimage").c_str()), 1);
    CSusiePlugin* decoder = manager.GetAt(1);

    EXPECT_EQ(IsDesktopSize(exact.c_str(), decoder, 1), 1);
    EXPECT_EQ(IsDesktopSize(small.c_str(), decoder, 1), 0);
    EXPECT_EQ(IsDesktopSize(exact.c_str(), nullptr, 1), 0);
    // A plug-in that does not read the file is not asked for its size.
    EXPECT_EQ(IsDesktopSize(exact.c_str(), manager.GetAt(0), 1), 0);

    // The manager has to get past the first plug-in, which does not read the file, to the one that
    // does.
    EXPECT_EQ(MatchesDesktopSize(exact.c_str(), &manager, 1), 1);
    EXPECT_EQ(MatchesDesktopSize(small.c_str(), &manager, 1), 0);
    EXPECT_EQ(MatchesDesktopSize(exact.c_str(), nullptr, 1), 0);

    // A PNG whose header is intact but whose size cannot be read.
    const std::string broken = dir / "broken.png";
    // 12 bytes keep the 8-byte signature and the length field of the first chunk; the width would
    // only start at byte 16.
    WriteBytes(broken, PngBytes(1024, 768).substr(0, 12));
    EXPECT_EQ(IsDesktopSize(broken.c_str(), decoder, 1), 0);
    EXPECT_EQ(MatchesDesktopSize(broken.c_str(), &manager, 1), 0);
}

TEST(IsDesktopSize, AFileHeldOpenByAnotherProgramIsOut)
{
    ExpectDesktop1024x768();
    TempDir dir("heldsize");
    const std::string bmp = dir / "held.bmp";
    const std::string png = dir / "held.png";
    WriteBytes(bmp, BitmapHeaders(1024, 768));
    WriteBytes(png, PngBytes(1024, 768));
    CSusiePluginManager manager;
    ASSERT_EQ(manager.Add(BuiltPlugin("stbimage").c_str()), 1);
    // Both files pass while nobody holds them, so the zeros below can only come from the open
    // handle.
    ASSERT_EQ(IsDesktopSize(bmp.c_str(), nullptr, 1), 1);
    ASSERT_EQ(MatchesDesktopSize(png.c_str(), &manager, 1), 1);

    for (const std::string& path : {bmp, png}) {
        // Share mode 0 makes every further open for reading fail until the handle is closed, even
        // within this process.
        HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_EQ(IsDesktopSize(path.c_str(), manager.GetAt(0), 1), 0) << path;
        EXPECT_EQ(MatchesDesktopSize(path.c_str(), &manager, 1), 0) << path;
        CloseHandle(held);
    }
}

TEST(SizeSuitsScreen, ExactOrAtLeastInBothDirections)
{
    // Both directions must reach the screen: 4032x1000 is wide enough but too low. Shape plays no
    // part, so the upright 3024x4032 passes as at least 1920x1080.
    const struct {
        LONG width;
        LONG height;
        int exact;
        int atLeast;
    } cases[] = {
        {1920, 1080, 1, 1}, {1919, 1080, 0, 0}, {1920, 1079, 0, 0}, {1921, 1080, 0, 1}, {6000, 4000, 0, 1},
        {3024, 4032, 0, 1}, {4032, 1000, 0, 0}, {1000, 4032, 0, 0}, {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SizeSuitsScreen(c.width, c.height, 1920, 1080, 1), c.exact) << c.width << "x" << c.height;
        EXPECT_EQ(SizeSuitsScreen(c.width, c.height, 1920, 1080, 2), c.atLeast) << c.width << "x" << c.height;
        EXPECT_EQ(SizeSuitsScreen(c.width, c.height, 1920, 1080, 0), 1);
        // Before 2 had a meaning, every value but 0 asked for the exact size.
        for (int size : {3, -1}) {
            EXPECT_EQ(SizeSuitsScreen(c.width, c.height, 1920, 1080, size), c.exact) << size;
        }
    }
}

// A portrait screen is taller than wide; a square picture suits both, a
// top-down bitmap counts by its height's amount.
TEST(OrientationSuitsScreen, PortraitForPortraitLandscapeForTheRest)
{
    struct Case {
        LONG width, height, screenWidth, screenHeight;
        int suits;
    };
    // A square screen counts as landscape: on 1000x1000 a picture of 1081x1080 suits, and one of
    // 1080x1081, a single pixel taller than wide, does not.
    const Case cases[] = {
        {1920, 1080, 1920, 1080, 1}, {1080, 1920, 1920, 1080, 0}, {1080, 1920, 768, 1024, 1},
        {1920, 1080, 768, 1024, 0},  {500, 500, 768, 1024, 1},    {500, 500, 1920, 1080, 1},
        {1080, -1920, 768, 1024, 1}, {1920, -1080, 768, 1024, 0}, {1081, 1080, 1000, 1000, 1},
        {1080, 1081, 1000, 1000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrientationSuitsScreen(c.width, c.height, c.screenWidth, c.screenHeight), c.suits)
            << c.width << "x" << c.height << " on " << c.screenWidth << "x" << c.screenHeight;
    }
    // With the size filter both must hold.
    EXPECT_EQ(PictureSuitsScreen(SIZE{1300, 1400}, SIZE{1280, 624}, 2, 1), 0);
    // 1300x1400 is large enough for 1280x624 but upright, so it passes only with the orientation
    // check, the last argument, off.
    EXPECT_EQ(PictureSuitsScreen(SIZE{1300, 1400}, SIZE{1280, 624}, 2, 0), 1);
    // 700x900 has the right orientation but is too small for 768x1024, so it passes only with the
    // size check off.
    EXPECT_EQ(PictureSuitsScreen(SIZE{700, 900}, SIZE{768, 1024}, 2, 1), 0);
    EXPECT_EQ(PictureSuitsScreen(SIZE{700, 900}, SIZE{768, 1024}, 0, 1), 1);
}

// GetPictureInfo gives an EXIF-turned JPEG's size as it is shown.
TEST(IsDesktopSize, TurnedPhotosAreJudgedUpright)
{
    ExpectDesktop1024x768();
    TempDir dir("exifsize");
    const auto grey = [](int, int) { return 0x808080u; };
    const std::string shownTall = dir / "shown-tall.jpg";
    const std::string shownWide = dir / "shown-wide.jpg";
    // EXIF orientations 6 and 8 are quarter turns, which swap width and height: the stored
    // 1200x800 is shown as 800x1200, too narrow for 1024, and the stored 800x1200 as 1200x800,
    // which is large enough. Judged by the stored sizes, both answers would be reversed.
    WriteBytes(shownTall, JpegBytes(1200, 800, grey, 6));
    WriteBytes(shownWide, JpegBytes(800, 1200, grey, 8));
    CSusiePluginManager manager;
    ASSERT_EQ(manager.Add(BuiltPlugin("stbimage").c_str()), 1);
    EXPECT_EQ(MatchesDesktopSize(shownTall.c_str(), &manager, 2), 0);
    EXPECT_EQ(MatchesDesktopSize(shownWide.c_str(), &manager, 2), 1);
}
