#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/MonitorRun.h"
#include "app/RandomDraw.h"
#include "app/RoundMemory.h"
#include "app/WallpaperList.h"
#include "tests/app/Pictures.h"
#include "tests/support/TestFiles.h"

namespace {

// The round of a run of one folder.
int OpenRoundOf(const char* dataDir, const char* folder)
{
    const char* const folders[] = {folder};
    return OpenRound(dataDir, folders, 1);
}

// The walk over `dir` with the size filter and these monitor sizes.
void WalkWithMonitors(const std::string& dir, const std::vector<SIZE>& monitors)
{
    ClearWallpaperList();
    g_matchSize = 1;
    g_monitorSizes = monitors;
    for (const std::string& name : ListDirectory(dir)) {
        AddWallpaper(dir.c_str(), name.c_str(), nullptr);
    }
}

std::string Draw(const RECT& place, int sizeSetting, const std::string& shownNow)
{
    const int index = DrawForMonitor(place, sizeSetting, 0, 0, shownNow.empty() ? nullptr : shownNow.c_str());
    return index >= 0 ? GetWallpaperAt(index) : "none";
}

}  // namespace

// The walk keeps what suits any monitor; each monitor then draws only what
// suits it, never what it shows, and what others drew in this run only when
// nothing else is left.
TEST(MonitorDraw, EachMonitorDrawsFromItsOwnSizeAvoidingWhatIsTaken)
{
    TempDir dir("draw");
    TempDir data("drawdata");
    WriteBytes(dir / "wide1.bmp", BitmapHeaders(1280, 624));
    WriteBytes(dir / "wide2.bmp", BitmapHeaders(1280, 624));
    WriteBytes(dir / "wide3.bmp", BitmapHeaders(1280, 624));
    WriteBytes(dir / "tall.bmp", BitmapHeaders(768, 1024));
    WriteBytes(dir / "other.bmp", BitmapHeaders(800, 600));
    WalkWithMonitors(dir.path, {{1280, 624}, {768, 1024}});
    ASSERT_EQ(GetWallpaperCount(), 4) << "the 800x600 picture suits no monitor";

    const RECT wide = {0, 0, 1280, 624};
    const RECT tall = {-768, 0, 0, 1024};
    const std::string wide1 = dir / "wide1.bmp";
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SeedRandom(seed);
        ASSERT_EQ(OpenRoundOf(data.path.c_str(), dir.path.c_str()), 1);
        // Two mirrored or same-sized monitors showing wide1 now.
        const std::string first = Draw(wide, 1, wide1);
        const std::string second = Draw(wide, 1, wide1);
        const std::set<std::string> both = {first, second};
        EXPECT_EQ(both, (std::set<std::string>{dir / "wide2.bmp", dir / "wide3.bmp"}));
        // Nothing but what others drew is left: taken again, still not wide1.
        const std::string third = Draw(wide, 1, wide1);
        EXPECT_TRUE(both.count(third) == 1) << third;

        EXPECT_EQ(Draw(tall, 1, ""), dir / "tall.bmp");
        EXPECT_EQ(Draw(tall, 1, dir / "tall.bmp"), "none");
        EXPECT_EQ(Draw(RECT{0, 0, 640, 480}, 1, ""), "none");
        // Without the filter every picture suits every monitor.
        EXPECT_NE(Draw(RECT{0, 0, 640, 480}, 0, ""), "none");
        CloseRound();
    }

    g_matchSize = 0;
    g_monitorSizes.clear();
    ClearWallpaperList();
}
