// Pictures whose headers state sizes made to overflow what is computed from
// them, as bitmap files (sparse, so that they cost no disk) and as what a
// plug-in returns.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/ChangeRun.h"
#include "app/MonitorPicture.h"
#include "susie/PluginTree.h"
#include "susie/SusiePluginManager.h"
#include "tests/app/Pictures.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"
#include "util/PictureBounds.h"

namespace {

const char kBefore[] = "C:\\before.bmp";

class CraftedPicture : public ::testing::Test {
private:
    WallpaperKeeper keeper_{CurrentWallpaper()};
};

}  // namespace

// Each picture through the step between the chosen picture and the file the
// screen shows, for a 1024 x 768 monitor in every fit: one past the bounds
// is refused and nothing is written; one at the bounds is shown.
// 0x55555556 pixels at 24 bits is a row of 2^32 + 2 bytes, 4 in 32 bits;
// 2^18 by 2^18 is within each side's bound but not in all.
TEST(CraftedPictureSizes, PastTheBoundsAreRefusedAndAtThemShown)
{
    struct Size {
        LONG width;
        LONG height;
        bool withinBounds;
        std::vector<int> bitCounts;
    };
    const std::vector<int> every = {1, 4, 8, 16, 24, 32};
    const LONG side = static_cast<LONG>(kLargestPictureSide);
    // Scaling a row of 2^18 pixels takes a while: two bit counts show it.
    const Size sizes[] = {
        {0x55555556, 1, false, every}, {0x7FFFFFFF, 1, false, every}, {0x20000000, 1, false, every},
        {side + 1, 1, false, every},   {1, side + 1, false, every},   {side, side, false, every},
        {side, 1, true, {1, 32}},      {1, side, true, every},
    };
    TempDir dir("craftedsizes");
    const std::string plugins = dir / "plugins";
    MakeDir(plugins);
    CopyPlugin("tdat", plugins, "tdat.spi");
    char extensions[kPathBufferSize] = "bmp;";
    CSusiePluginManager* manager = LoadPluginTree(plugins.c_str(), extensions);
    ASSERT_NE(manager, nullptr);
    const std::string output = dir / "convert.bmp";
    for (const Size& size : sizes) {
        for (int bits : size.bitCounts) {
            for (bool topDown : {false, true}) {
                const LONG height = topDown ? -size.height : size.height;
                for (bool fromPlugin : {false, true}) {
                    const std::string picture = dir / (fromPlugin ? "crafted.tdat" : "crafted.bmp");
                    if (fromPlugin) {
                        WriteBytes(picture, CraftedFixture(size.width, height, bits));
                    } else {
                        WriteSparseBitmap(picture, size.width, height, bits);
                    }
                    CSusiePlugin* plugin = manager->FindSupported(picture.c_str());
                    ASSERT_EQ(plugin != nullptr, fromPlugin);
                    // A picture that is shown is written and flushed: once is enough.
                    for (FitMode mode : {kFitNone, kFitFill, kFitInside}) {
                        if (size.withinBounds && mode != kFitInside) {
                            continue;
                        }
                        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(height) + " at " +
                                     std::to_string(bits) + " bits, fit " + std::to_string(mode) +
                                     (fromPlugin ? ", from the plug-in" : ", a file"));
                        DeleteFileA(output.c_str());
                        char shown[kPathBufferSize] = "unchanged";
                        const int result = PrepareMonitorPicture(picture.c_str(), plugin, 1024, 768, mode,
                                                                 RGB(1, 2, 3), output.c_str(), shown);
                        if (size.withinBounds) {
                            EXPECT_EQ(result, 1);
                            EXPECT_EQ(std::string(shown), output);
                            EXPECT_EQ(ReadBytes(output).size(), 54u + 1024u * 3u * 768u);
                        } else {
                            EXPECT_EQ(result, 0);
                            EXPECT_STREQ(shown, "unchanged");
                            EXPECT_FALSE(FileExists(output));
                        }
                    }
                    DeleteFileA(picture.c_str());
                }
            }
        }
    }
    delete manager;
}

// The case as it was found: a 1-bit bitmap 0x55555556 pixels wide and one
// row high, with fit 2, as a file and from a plug-in. The run passes both
// over and ends with its message and the wallpaper as it was; with a picture
// beside them it sets that one.
TEST_F(CraftedPicture, TheRunPassesOverThemAndEndsNormally)
{
    TempDir dir("crafted");
    const std::string pictures = dir / "pictures";
    const std::string plugins = dir / "plugins";
    const std::string data = dir / "data";
    MakeDir(pictures);
    MakeDir(plugins);
    MakeDir(data);
    CopyPlugin("tdat", plugins, "tdat.spi");
    WriteSparseBitmap(pictures + "\\crafted.bmp", 0x55555556, 1, 1);
    WriteBytes(pictures + "\\crafted.tdat", CraftedFixture(0x55555556, 1, 1));
    OptionData option = {};
    lstrcpynA(option.dir, pictures.c_str(), sizeof option.dir);
    lstrcpynA(option.plugin, plugins.c_str(), sizeof option.plugin);
    option.save = 0;
    option.fit = 2;
    {
        ShowWallpaper(kBefore);
        MessageBoxWatcher watcher;
        EXPECT_EQ(ChangeWallpaper(&option, data.c_str()), 0);
        const std::vector<SeenMessageBox> seen = watcher.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, kNoneSettable);
        EXPECT_EQ(CurrentWallpaper(), kBefore);
        EXPECT_FALSE(FileExists(data + "\\convert.bmp"));
    }
    WriteBytes(pictures + "\\sea.bmp", BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    for (int run = 0; run < 3; ++run) {
        ShowWallpaper(kBefore);
        MessageBoxWatcher watcher;
        EXPECT_EQ(ChangeWallpaper(&option, data.c_str()), 0);
        EXPECT_TRUE(watcher.Seen().empty());
        EXPECT_EQ(CurrentWallpaper(), data + "\\convert.bmp");
        EXPECT_EQ(ReadBytes(data + "\\convert.bmp").size(), 54u + 1024u * 3u * 768u);
    }
}
