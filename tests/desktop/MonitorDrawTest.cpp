#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/MonitorRun.h"
#include "app/RandomDraw.h"
#include "app/WallpaperList.h"
#include "tests/app/Pictures.h"
#include "tests/support/TestFiles.h"

namespace {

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

}  // namespace

// The walk keeps what suits any monitor; each monitor then draws only what
// suits it, never what it shows, and what others got only when nothing else
// is left.
TEST(MonitorDraw, EachMonitorDrawsFromItsOwnSizeAvoidingWhatIsTaken)
{
    TempDir dir("draw");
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
    const std::string wide2 = dir / "wide2.bmp";
    SeedRandom(7);
    std::map<std::string, int> drawn;
    for (int i = 0; i < 300; ++i) {
        const int index = DrawForMonitor(wide, 1, wide1.c_str(), {wide2});
        ASSERT_GE(index, 0);
        ++drawn[GetWallpaperAt(index)];
    }
    EXPECT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn.begin()->first, dir / "wide3.bmp");

    // Nothing but what another monitor got: taken again.
    drawn.clear();
    for (int i = 0; i < 300; ++i) {
        ++drawn[GetWallpaperAt(DrawForMonitor(wide, 1, wide1.c_str(), {wide2, dir / "wide3.bmp"}))];
    }
    EXPECT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn.count(wide1), 0u);

    EXPECT_EQ(GetWallpaperAt(DrawForMonitor(tall, 1, nullptr, {})), dir / "tall.bmp");
    EXPECT_EQ(DrawForMonitor(tall, 1, (dir / "tall.bmp").c_str(), {}), -1);
    EXPECT_EQ(DrawForMonitor(RECT{0, 0, 640, 480}, 1, nullptr, {}), -1);
    // Without the filter every picture suits every monitor.
    EXPECT_GE(DrawForMonitor(RECT{0, 0, 640, 480}, 0, nullptr, {}), 0);

    g_matchSize = 0;
    g_monitorSizes.clear();
    ClearWallpaperList();
}
