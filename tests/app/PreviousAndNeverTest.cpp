// Going back to the pictures shown before, and setting one aside for good,
// on one monitor.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ChangeRun.h"
#include "app/MonitorMemory.h"
#include "app/PreviousRun.h"
#include "app/SetAsideRun.h"
#include "desktop/MonitorLayout.h"
#include "tests/app/Pictures.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

namespace {

const char kBefore[] = "C:\\before.bmp";
const char kNothingBefore[] =
    "戻る前の壁紙がありません\r\n"
    "このプログラムが前に設定した壁紙がないか、どれも見つからないか今後使わないことにしています";
const char kNothingShown[] =
    "その画面に表示している壁紙が分かりません\r\nこのプログラムで壁紙を変更してから使って下さい";

// Pictures that a plug-in converts and bitmaps set as they are, the
// decoder, and a data folder.
struct ShownTree {
    WallpaperKeeper keeper{CurrentWallpaper()};
    TempDir dir;
    std::string pictures = dir / "pictures";
    std::string data = dir / "data";
    std::string converted = data + "\\convert.bmp";
    OptionData option = {};

    ShownTree(const char* tag, int bitmaps, int pngs, int noRepeat) : dir(tag)
    {
        MakeDir(pictures);
        MakeDir(data);
        MakeDir(dir / "plugins");
        CopyPlugin("stbimage", dir / "plugins", "stbimage.spi");
        for (int i = 0; i < bitmaps; ++i) {
            WriteBytes(pictures + "\\b" + std::to_string(i) + ".bmp", BitmapHeaders(8, 6, 54, 8 * 3 * 6));
        }
        for (int i = 0; i < pngs; ++i) {
            WriteBytes(pictures + "\\p" + std::to_string(i) + ".png", PngBytes(20 + i, 10));
        }
        lstrcpynA(option.dir, pictures.c_str(), sizeof option.dir);
        lstrcpynA(option.plugin, (dir / "plugins").c_str(), sizeof option.plugin);
        option.noRepeat = noRepeat;
        ShowWallpaper(kBefore);
    }

    // What the monitor shows, by the memory, after the desktop agreed.
    std::string Shown() const
    {
        std::vector<ShownPicture> shown;
        EXPECT_EQ(ReadMonitorMemory(data.c_str(), &shown), 1);
        if (shown.size() != 1) {
            return "";
        }
        EXPECT_TRUE(SameRect(shown[0].place, RECT{0, 0, 1024, 768}));
        const std::string picture = shown[0].picture;
        const bool isBitmap = picture.compare(picture.size() - 4, 4, ".bmp") == 0;
        EXPECT_EQ(CurrentWallpaper(), isBitmap ? picture : converted);
        return picture;
    }
    std::string Change() const
    {
        MessageBoxWatcher watcher;
        ChangeWallpaper(&option, data.c_str());
        EXPECT_TRUE(watcher.Seen().empty());
        return Shown();
    }
    std::vector<SeenMessageBox> Previous() const
    {
        MessageBoxWatcher watcher;
        ShowPreviousWallpaper(&option, data.c_str());
        return watcher.Seen();
    }
    std::string Round() const
    {
        for (const std::string& name : ListDirectory(data)) {
            if (name.compare(0, 6, "round-") == 0) {
                return ReadBytes(data + "\\" + name);
            }
        }
        return "";
    }
};

void ExpectMessage(const std::vector<SeenMessageBox>& seen, const char* text)
{
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, text);
    EXPECT_EQ(seen[0].caption, "ERROR");
}

}  // namespace

// Back after three changes: the second, then the first, then nothing left;
// the round does not count the pictures shown again.
TEST(PreviousRun, AfterThreeChangesGoesBackTwiceThenSaysSo)
{
    ShownTree tree("previous", 3, 3, 1);
    std::vector<std::string> shown;
    for (int run = 0; run < 3; ++run) {
        shown.push_back(tree.Change());
    }
    const std::string round = tree.Round();
    for (int back = 1; back >= 0; --back) {
        SCOPED_TRACE("back to run " + std::to_string(back + 1));
        EXPECT_TRUE(tree.Previous().empty());
        EXPECT_EQ(tree.Shown(), shown[back]);
        EXPECT_EQ(tree.Round(), round);
    }
    ExpectMessage(tree.Previous(), kNothingBefore);
    EXPECT_EQ(tree.Shown(), shown[0]);
    // The next change goes on in the round, and then back is the first again.
    const std::string next = tree.Change();
    EXPECT_TRUE(next != shown[0] && next != shown[1] && next != shown[2]) << next;
    EXPECT_TRUE(tree.Previous().empty());
    EXPECT_EQ(tree.Shown(), shown[0]);
}

// After going back to a converted picture, the desktop shows convert.bmp;
// the next draw still knows which picture that is and passes over it.
TEST(PreviousRun, AConvertedPictureSetAgainIsKnownAsShown)
{
    ShownTree tree("convertedback", 0, 2, 0);
    const std::string first = tree.Change();
    const std::string second = tree.Change();
    ASSERT_NE(first, second);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(tree.Previous().empty());
        ASSERT_EQ(tree.Shown(), first);
        EXPECT_EQ(tree.Change(), second);
        EXPECT_EQ(tree.Change(), first);
        EXPECT_EQ(tree.Change(), second);
    }
}

// Without a history, or only the picture shown now in it, there is nothing
// to go back to.
TEST(PreviousRun, WithoutAnEarlierPictureNothingChanges)
{
    ShownTree tree("nohistory", 2, 0, 1);
    ExpectMessage(tree.Previous(), kNothingBefore);
    EXPECT_EQ(CurrentWallpaper(), kBefore);
    const std::string only = tree.Change();
    ExpectMessage(tree.Previous(), kNothingBefore);
    EXPECT_EQ(tree.Shown(), only);
}

// Set aside, a picture never comes back: not in twenty runs, not by going back.
TEST(SetAsideRun, ThePictureShownIsNeverShownAgain)
{
    ShownTree tree("never", 2, 2, 1);
    tree.Change();
    const std::string earlier = tree.Change();
    const std::string aside = tree.Change();
    {
        MessageBoxWatcher watcher;
        SetShownPictureAside(&tree.option, tree.data.c_str(), 1);
        EXPECT_TRUE(watcher.Seen().empty());
    }
    const std::string list = ReadBytes(tree.data + "\\never.txt");
    EXPECT_EQ(list, "\xEF\xBB\xBF" + aside + "\r\n");
    const std::string after = tree.Shown();
    EXPECT_NE(after, aside);
    // Back passes over it: to the one before.
    EXPECT_TRUE(tree.Previous().empty());
    EXPECT_EQ(tree.Shown(), earlier);
    for (int run = 0; run < 20; ++run) {
        EXPECT_NE(tree.Change(), aside) << "run " << run + 1;
    }
}

// With no memory of what is shown, or a line it does not have, nothing is
// set aside and nothing changes.
TEST(SetAsideRun, AMonitorTheMemoryDoesNotNameIsSaidSo)
{
    ShownTree tree("nevernothing", 2, 0, 1);
    for (int entry : {1, 2}) {
        SCOPED_TRACE(entry);
        MessageBoxWatcher watcher;
        SetShownPictureAside(&tree.option, tree.data.c_str(), entry);
        ExpectMessage(watcher.Seen(), kNothingShown);
        EXPECT_FALSE(FileExists(tree.data + "\\never.txt"));
        tree.Change();
    }
}
