// Change runs on several monitors, in the monitor rig (scripts/monitor-layout):
// each case names the layout it runs in.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/ChangeRun.h"
#include "app/MonitorMemory.h"
#include "app/PreviousRun.h"
#include "app/SetAsideRun.h"
#include "desktop/MonitorLayout.h"
#include "susie/CrashRecord.h"
#include "tests/app/Pictures.h"
#include "tests/desktop/DesktopStyle.h"
#include "tests/desktop/MonitorPictures.h"
#include "tests/desktop/MonitorRig.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HeldFile.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

namespace {

// The colour of the picture each place shows, one of `fills`, checked pixel
// for pixel; CLR_INVALID when the place shows none of them.
COLORREF FillShown(const StitchedBitmap& bitmap, const RECT& place, const std::vector<COLORREF>& fills)
{
    for (COLORREF fill : fills) {
        if (WrongPixels(bitmap, place, fill) == 0) {
            return fill;
        }
    }
    return CLR_INVALID;
}

const COLORREF kWideA = RGB(200, 0, 0);
const COLORREF kWideB = RGB(150, 0, 0);
const COLORREF kTallA = RGB(0, 200, 0);
const COLORREF kTallB = RGB(0, 150, 0);
const COLORREF kAboveA = RGB(0, 0, 200);
const COLORREF kAboveB = RGB(0, 0, 150);

// Two marked pictures for each monitor of "three", and one that suits none.
void MakeTwoForEach(MonitorTree& tree)
{
    tree.Marked("wideA.bmp", kPrimary, kWideA);
    tree.Marked("wideB.bmp", kPrimary, kWideB);
    tree.Marked("tallA.bmp", kPortrait, kTallA);
    tree.Marked("tallB.bmp", kPortrait, kTallB);
    tree.Marked("aboveA.bmp", kAbove, kAboveA);
    tree.Marked("aboveB.bmp", kAbove, kAboveB);
    WriteMarkedBitmap(tree.pictures + "\\other.bmp", 800, 600, RGB(9, 9, 9));
}

// Splits "index path copy".
struct SetCall {
    int index;
    std::string path;
    std::string copy;
};

SetCall Parse(const std::string& call)
{
    const size_t first = call.find(' ');
    const size_t last = call.rfind(' ');
    return SetCall{std::atoi(call.substr(0, first).c_str()), call.substr(first + 1, last - first - 1),
                   call.substr(last + 1)};
}

}  // namespace

// Layout "three". With the size filter each monitor gets a picture of its
// own size, upright and in its place, through the stitched bitmap; every
// next run changes every monitor, across the end of the shared round.
TEST(ThreeMonitors, ExactSizesEachMonitorItsOwnAndTheNextRunChangesEvery)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    MonitorTree tree;
    MakeTwoForEach(tree);
    const std::vector<COLORREF> fills = {kWideA, kWideB, kTallA, kTallB, kAboveA, kAboveB};
    COLORREF before[3] = {};
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        EXPECT_TRUE(tree.Run(tree.Options(1)).empty());
        EXPECT_EQ(CurrentWallpaper(), tree.stitched);
        const StitchedBitmap bitmap = ReadStitched(tree.stitched);
        ASSERT_EQ(bitmap.width, Width(kThreeBounds));
        ASSERT_EQ(bitmap.height, Height(kThreeBounds));
        const COLORREF now[3] = {FillShown(bitmap, kPrimary, {kWideA, kWideB}),
                                 FillShown(bitmap, kPortrait, {kTallA, kTallB}),
                                 FillShown(bitmap, kAbove, {kAboveA, kAboveB})};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NE(now[i], CLR_INVALID) << "monitor " << i << " shows no picture of its size";
            EXPECT_NE(now[i], before[i]) << "monitor " << i << " kept its picture";
            before[i] = now[i];
        }
        const std::string wide = tree.ShownOn(kPrimary);
        EXPECT_EQ(wide, tree.pictures + (now[0] == kWideA ? "\\wideA.bmp" : "\\wideB.bmp"));
        EXPECT_EQ(tree.ShownOn(kPortrait), tree.pictures + (now[1] == kTallA ? "\\tallA.bmp" : "\\tallB.bmp"));
        EXPECT_EQ(tree.ShownOn(kAbove), tree.pictures + (now[2] == kAboveA ? "\\aboveA.bmp" : "\\aboveB.bmp"));
    }
    // This logon only: the user's own style is back.
    EXPECT_EQ(DesktopValue("TileWallpaper"), "0");
    EXPECT_EQ(DesktopValue("WallpaperStyle"), "10");
    EXPECT_EQ(StoredWallpaper(), tree.storedBefore);
}

// Without the filter every picture suits every monitor, and three pictures
// go to three monitors, one each, scaled to fill (one through the plug-in).
TEST(ThreeMonitors, WithoutTheFilterEachMonitorADifferentPicture)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    MonitorTree tree;
    const COLORREF fills[] = {RGB(250, 10, 10), RGB(10, 250, 10), RGB(10, 10, 250)};
    WriteMarkedBitmap(tree.pictures + "\\a.bmp", 320, 200, fills[0]);
    WriteMarkedBitmap(tree.pictures + "\\b.bmp", 100, 300, fills[1]);
    WriteBytes(tree.pictures + "\\c.png", PngBytes(64, 64, 0x0A0AFA));
    EXPECT_TRUE(tree.Run(tree.Options(0, 0, 1)).empty());
    const StitchedBitmap bitmap = ReadStitched(tree.stitched);
    ASSERT_EQ(bitmap.width, Width(kThreeBounds));
    std::set<COLORREF> shown;
    for (const RECT& place : {kPrimary, kPortrait, kAbove}) {
        // Filled: the picture's colour reaches every edge but the marker's corner.
        const COLORREF centre = bitmap.Shown((place.left + place.right) / 2, (place.top + place.bottom) / 2);
        EXPECT_EQ(bitmap.Shown(place.right - 1, place.bottom - 1), centre);
        EXPECT_EQ(bitmap.Shown(place.left + Width(place) / 2, place.top), centre);
        shown.insert(centre);
    }
    EXPECT_EQ(shown, std::set<COLORREF>(std::begin(fills), std::end(fills)));
}

// A monitor for which no picture is left keeps its region of the bitmap,
// though its picture is gone; with none for any monitor the run says so and
// changes nothing.
TEST(ThreeMonitors, AMonitorWithoutAPictureKeepsWhatItShows)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    MonitorTree tree;
    MakeTwoForEach(tree);
    DeleteFileA((tree.pictures + "\\aboveB.bmp").c_str());
    ASSERT_TRUE(tree.Run(tree.Options(1)).empty());
    ASSERT_EQ(WrongPixels(ReadStitched(tree.stitched), kAbove, kAboveA), 0);

    DeleteFileA((tree.pictures + "\\aboveA.bmp").c_str());
    EXPECT_TRUE(tree.Run(tree.Options(1)).empty());
    const StitchedBitmap bitmap = ReadStitched(tree.stitched);
    EXPECT_EQ(WrongPixels(bitmap, kAbove, kAboveA), 0);
    EXPECT_NE(FillShown(bitmap, kPrimary, {kWideA, kWideB}), CLR_INVALID);
    EXPECT_EQ(tree.ShownOn(kAbove), tree.pictures + "\\aboveA.bmp");

    for (const std::string& name : ListDirectory(tree.pictures)) {
        if (name != "other.bmp") {
            DeleteFileA((tree.pictures + "\\" + name).c_str());
        }
    }
    const std::string stitchedBefore = ReadBytes(tree.stitched);
    const std::vector<SeenMessageBox> seen = tree.Run(tree.Options(1));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, kNoneListed);
    EXPECT_EQ(ReadBytes(tree.stitched), stitchedBefore);
}

// The colours the three monitors show, read back from the stitched bitmap.
// The one above shows an unmarked picture.
std::vector<COLORREF> ThreeShown(const MonitorTree& tree, const std::vector<COLORREF>& fills)
{
    const StitchedBitmap bitmap = ReadStitched(tree.stitched);
    COLORREF above = CLR_INVALID;
    for (COLORREF fill : fills) {
        if (WrongPixels(bitmap, kAbove, fill, false) == 0) {
            above = fill;
        }
    }
    return {FillShown(bitmap, kPrimary, fills), FillShown(bitmap, kPortrait, fills), above};
}

// Back after three changes: each monitor shows its picture of the second
// run, then of the first, pixel for pixel, and the memory says so.
TEST(ThreeMonitors, PreviousAfterThreeChangesGoesBackOnEveryMonitor)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    MonitorTree tree;
    const std::vector<COLORREF> fills = {RGB(200, 0, 0), RGB(150, 0, 0), RGB(100, 0, 0),
                                         RGB(0, 200, 0), RGB(0, 150, 0), RGB(0, 100, 0),
                                         RGB(0, 0, 200), RGB(0, 0, 150), RGB(0, 0, 100)};
    for (int i = 0; i < 3; ++i) {
        tree.Marked("wide" + std::to_string(i) + ".bmp", kPrimary, fills[i]);
        tree.Marked("tall" + std::to_string(i) + ".bmp", kPortrait, fills[3 + i]);
    }
    // The one above is a PNG in three sizes: converted, and fitted to its place.
    for (int i = 0; i < 3; ++i) {
        const COLORREF fill = fills[6 + i];
        WriteBytes(tree.pictures + "\\above" + std::to_string(i) + ".png",
                   PngBytes(Width(kAbove), Height(kAbove),
                            static_cast<unsigned>(GetRValue(fill)) << 16 | GetGValue(fill) << 8 | GetBValue(fill)));
    }
    const OptionData options = tree.Options(1);
    std::vector<std::vector<COLORREF>> runs;
    std::vector<std::vector<ShownPicture>> memories;
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(tree.Run(options).empty());
        runs.push_back(ThreeShown(tree, fills));
        for (COLORREF shown : runs.back()) {
            ASSERT_NE(shown, CLR_INVALID) << "run " << run + 1;
        }
        memories.push_back(tree.Memory());
    }
    for (int back = 1; back >= 0; --back) {
        SCOPED_TRACE("back to run " + std::to_string(back + 1));
        MessageBoxWatcher watcher;
        ShowPreviousWallpaper(&options, tree.data.c_str());
        EXPECT_TRUE(watcher.Seen().empty());
        EXPECT_EQ(ThreeShown(tree, fills), runs[back]);
        const std::vector<ShownPicture> memory = tree.Memory();
        ASSERT_EQ(memory.size(), 3u);
        for (const RECT& place : {kPrimary, kPortrait, kAbove}) {
            EXPECT_STREQ(PictureShownOn(memory, place), PictureShownOn(memories[back], place));
        }
    }
}

// /never:2 sets aside what the second monitor shows and changes that one
// alone; no run after it shows the picture on any monitor.
TEST(ThreeMonitors, NeverOnTheSecondMonitorChangesItAloneAndForGood)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    MonitorTree tree;
    MakeTwoForEach(tree);
    tree.Marked("tallC.bmp", kPortrait, RGB(0, 100, 0));
    // Without the size filter every picture suits every monitor.
    const OptionData options = tree.Options(0, 0, 1);
    ASSERT_TRUE(tree.Run(options).empty());
    const std::vector<ShownPicture> before = tree.Memory();
    ASSERT_EQ(before.size(), 3u);
    ASSERT_TRUE(SameRect(before[1].place, kPortrait));
    const std::string aside = before[1].picture;
    const StitchedBitmap was = ReadStitched(tree.stitched);
    {
        MessageBoxWatcher watcher;
        SetShownPictureAside(&options, tree.data.c_str(), 2);
        EXPECT_TRUE(watcher.Seen().empty());
    }
    EXPECT_EQ(ReadBytes(tree.data + "\\never.txt"), "\xEF\xBB\xBF" + aside + "\r\n");
    const std::vector<ShownPicture> after = tree.Memory();
    EXPECT_STREQ(PictureShownOn(after, kPrimary), before[0].picture);
    EXPECT_STREQ(PictureShownOn(after, kAbove), before[2].picture);
    EXPECT_STRNE(PictureShownOn(after, kPortrait), aside.c_str());
    const StitchedBitmap now = ReadStitched(tree.stitched);
    for (const RECT& place : {kPrimary, kAbove}) {
        const LONG x = place.left + Width(place) / 3;
        const LONG y = place.top + Height(place) / 3;
        EXPECT_EQ(now.Shown(x, y), was.Shown(x, y));
    }
    for (int run = 0; run < 20; ++run) {
        ASSERT_TRUE(tree.Run(options).empty());
        for (const ShownPicture& shown : tree.Memory()) {
            EXPECT_NE(shown.picture, aside) << "run " << run + 1;
        }
    }
}

// A monitor remembered where the layout no longer has one (its resolution or
// position changed since): /never:2 changes the monitor now covering most
// of that place alone, and where none overlaps it says so and changes none.
TEST(ThreeMonitors, NeverOnAMonitorThatMovedChangesOnlyTheOneThere)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    struct Case {
        const char* name;
        RECT remembered;
        bool found;
    };
    for (const Case& c : {Case{"smaller", RECT{-600, -300, 0, 600}, true},
                          Case{"gone", RECT{3000, 0, 3800, 600}, false}}) {
        SCOPED_TRACE(c.name);
        MonitorTree tree;
        MakeTwoForEach(tree);
        const OptionData options = tree.Options(0, 0, 1);
        ASSERT_TRUE(tree.Run(options).empty());
        std::vector<ShownPicture> before = tree.Memory();
        ASSERT_EQ(before.size(), 3u);
        ASSERT_TRUE(SameRect(before[1].place, kPortrait));
        const std::string aside = before[1].picture;
        before[1].place = c.remembered;
        ASSERT_EQ(WriteMonitorMemory(tree.data.c_str(), before), 1);
        const StitchedBitmap was = ReadStitched(tree.stitched);
        std::vector<SeenMessageBox> seen;
        {
            MessageBoxWatcher watcher;
            SetShownPictureAside(&options, tree.data.c_str(), 2);
            seen = watcher.Seen();
        }
        EXPECT_EQ(ReadBytes(tree.data + "\\never.txt"), "\xEF\xBB\xBF" + aside + "\r\n");
        const StitchedBitmap now = ReadStitched(tree.stitched);
        for (const RECT& place : {kPrimary, kAbove}) {
            const LONG x = place.left + Width(place) / 3;
            const LONG y = place.top + Height(place) / 3;
            EXPECT_EQ(now.Shown(x, y), was.Shown(x, y));
            EXPECT_EQ(tree.ShownOn(place), PictureShownOn(before, place));
        }
        if (c.found) {
            EXPECT_TRUE(seen.empty());
            EXPECT_NE(tree.ShownOn(kPortrait), aside);
            EXPECT_NE(tree.ShownOn(kPortrait), "");
        } else {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_NE(seen[0].text.find("(3000, 0) - (3800, 600)"), std::string::npos) << seen[0].text;
            const LONG x = kPortrait.left + Width(kPortrait) / 3;
            const LONG y = kPortrait.top + Height(kPortrait) / 3;
            EXPECT_EQ(now.Shown(x, y), was.Shown(x, y));
        }
    }
}

// eachMonitor=0: one picture for the whole desktop, chosen and set as with
// one monitor; nothing of the per-monitor way is written.
TEST(ThreeMonitors, EachMonitorOffSetsOnePictureAsBefore)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    MonitorTree tree;
    MakeTwoForEach(tree);
    EXPECT_TRUE(tree.Run(tree.Options(1, 0, 0, 0)).empty());
    const std::string shown = CurrentWallpaper();
    EXPECT_TRUE(shown == tree.pictures + "\\wideA.bmp" || shown == tree.pictures + "\\wideB.bmp") << shown;
    for (const std::string& name : ListDirectory(tree.data)) {
        EXPECT_TRUE(name.compare(0, 6, "round-") == 0 || name.compare(0, 9, "pictures-") == 0 ||
                    name.compare(0, 8, "folders-") == 0 || name == "monitors.txt" || name == "history.txt" || name == "plugin-formats.txt" ||
                    name == kCrashRecordName)
            << name << " written";
    }
    // The memory names the one picture as the primary's.
    const std::vector<ShownPicture> memory = tree.Memory();
    ASSERT_EQ(memory.size(), 1u);
    EXPECT_TRUE(SameRect(memory[0].place, kPrimary));
    EXPECT_EQ(memory[0].picture, shown);
    EXPECT_EQ(DesktopValue("TileWallpaper"), "0");
}

// Saved, with the class there: each monitor's file goes through the class;
// a picture that needs no conversion is named as it is, a converted one has
// a file of its own. Mirrored monitors get the same file.
TEST(ThreeMonitors, TheClassGetsAFileForEachMonitor)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirrored primary" : "three monitors");
        MonitorTree tree;
        const std::string wide = tree.Marked("wide.bmp", kPrimary, kWideA);
        const std::string above = tree.Marked("above.bmp", kAbove, kAboveA);
        WriteBytes(tree.pictures + "\\tall.png", PngBytes(Width(kPortrait), Height(kPortrait), 0x00C800));
        const std::string copies = tree.dir / "copies";
        MakeDir(copies);
        StandInClass standIn(copies);
        if (mirror) {
            SetEnvironmentVariableA("STANDIN_MIRROR", "1");
        }
        EXPECT_TRUE(tree.Run(tree.Options(1, 1)).empty());

        const std::vector<std::string> calls = standIn.SetCalls();
        ASSERT_EQ(calls.size(), mirror ? 4u : 3u);
        // The stand-in counts the mirror right after the primary.
        const int tall = mirror ? 2 : 1;
        for (const std::string& call : calls) {
            const SetCall set = Parse(call);
            if (set.index == tall) {
                EXPECT_EQ(set.path, tree.data + "\\monitor_-768_-400_768x1024.bmp");
                EXPECT_EQ(WrongPixels(ReadStitched(set.copy), RECT{0, 0, 768, 1024}, RGB(0, 200, 0), false), 0);
            } else if (set.index == tall + 1) {
                EXPECT_EQ(set.path, above);
                EXPECT_EQ(ReadBytes(set.copy), ReadBytes(above));
            } else {
                EXPECT_EQ(set.path, wide) << "monitor " << set.index;
                EXPECT_EQ(ReadBytes(set.copy), ReadBytes(wide));
            }
        }
        EXPECT_EQ(CurrentWallpaper(), "C:\\before.bmp") << "the desktop setting was changed too";
        EXPECT_FALSE(FileExists(tree.stitched));
        EXPECT_EQ(tree.ShownOn(kPortrait), tree.pictures + "\\tall.png");
    }
}

// A call of the class that fails, for one monitor or every one, leaves the
// run to the stitched bitmap, which shows every monitor's picture.
TEST(ThreeMonitors, AFailingClassCallFallsBackToTheStitchedBitmap)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    for (const char* fail : {"1", "all"}) {
        SCOPED_TRACE(fail);
        MonitorTree tree;
        tree.Marked("wide.bmp", kPrimary, kWideA);
        tree.Marked("tall.bmp", kPortrait, kTallA);
        tree.Marked("above.bmp", kAbove, kAboveA);
        const std::string copies = tree.dir / "copies";
        MakeDir(copies);
        StandInClass standIn(copies);
        SetEnvironmentVariableA("STANDIN_FAIL", fail);
        EXPECT_TRUE(tree.Run(tree.Options(1, 1)).empty());
        EXPECT_FALSE(standIn.SetCalls().empty());
        EXPECT_EQ(CurrentWallpaper(), tree.stitched);
        EXPECT_EQ(StoredWallpaper(), tree.stitched);
        const StitchedBitmap bitmap = ReadStitched(tree.stitched);
        EXPECT_EQ(WrongPixels(bitmap, kPrimary, kWideA), 0);
        EXPECT_EQ(WrongPixels(bitmap, kPortrait, kTallA), 0);
        EXPECT_EQ(WrongPixels(bitmap, kAbove, kAboveA), 0);
        // Saved: the tile style stays for the next logon.
        EXPECT_EQ(DesktopValue("TileWallpaper"), "1");
        EXPECT_EQ(DesktopValue("WallpaperStyle"), "0");
    }
}

// A monitor's file that another program holds, or that is read-only, is not
// the pictures' fault: the run stops at the first picture that needs it,
// says so and changes nothing; once the file is free, those pictures are
// still there to be shown.
TEST(ThreeMonitors, AMonitorFileThatCannotBeWrittenStopsTheRunAtOnce)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "held open");
        MonitorTree tree;
        tree.Marked("wide.bmp", kPrimary, kWideA);
        tree.Marked("above.bmp", kAbove, kAboveA);
        for (const char* name : {"tallA.png", "tallB.png", "tallC.png"}) {
            WriteBytes(tree.pictures + "\\" + name, PngBytes(Width(kPortrait), Height(kPortrait), 0x00C800));
        }
        const std::string copies = tree.dir / "copies";
        MakeDir(copies);
        StandInClass standIn(copies);
        const std::string portraitFile = tree.data + "\\monitor_-768_-400_768x1024.bmp";
        HeldOpen held(portraitFile, readOnly);
        ASSERT_TRUE(held.held());
        const std::vector<SeenMessageBox> seen = tree.Run(tree.Options(1, 1));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, kMonitorFileHeld);
        EXPECT_TRUE(standIn.SetCalls().empty()) << "a monitor was changed";
        EXPECT_EQ(CurrentWallpaper(), "C:\\before.bmp");
        EXPECT_FALSE(FileExists(tree.stitched));
        EXPECT_TRUE(tree.Memory().empty());

        held.Release();
        EXPECT_TRUE(tree.Run(tree.Options(1, 1)).empty());
        EXPECT_EQ(standIn.SetCalls().size(), 3u);
        EXPECT_EQ(tree.ShownOn(kPortrait).substr(0, tree.pictures.size() + 5), tree.pictures + "\\tall");
    }
}

// The class stores what it sets, so a change for this logon only is
// stitched even where the class is there.
TEST(ThreeMonitors, NotSavedIsStitchedEvenWithTheClass)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    MonitorTree tree;
    MakeTwoForEach(tree);
    const std::string copies = tree.dir / "copies";
    MakeDir(copies);
    StandInClass standIn(copies);
    EXPECT_TRUE(tree.Run(tree.Options(1, 0)).empty());
    EXPECT_TRUE(standIn.SetCalls().empty());
    EXPECT_EQ(CurrentWallpaper(), tree.stitched);
    EXPECT_EQ(StoredWallpaper(), tree.storedBefore);
    EXPECT_EQ(DesktopValue("TileWallpaper"), "0");
    EXPECT_EQ(DesktopValue("WallpaperStyle"), "10");
}

// Layout "mirrored": Wine folds the two monitors of one place, so there are
// fewer places than SM_CMONITORS counts; each place gets its picture.
TEST(MirroredMonitors, APlaceOfTwoMonitorsGetsOnePicture)
{
    const RECT wide = {0, 0, 1280, 624};
    const RECT right = {1280, 0, 2080, 600};
    ExpectLayout({wide, right});
    EXPECT_GT(GetSystemMetrics(SM_CMONITORS), 2);
    MonitorTree tree;
    tree.Marked("wide.bmp", wide, kWideA);
    tree.Marked("right.bmp", right, kTallA);
    EXPECT_TRUE(tree.Run(tree.Options(1)).empty());
    const StitchedBitmap bitmap = ReadStitched(tree.stitched);
    EXPECT_EQ(bitmap.width, 2080);
    EXPECT_EQ(bitmap.height, 624);
    EXPECT_EQ(WrongPixels(bitmap, wide, kWideA), 0);
    EXPECT_EQ(WrongPixels(bitmap, right, kTallA), 0);
}

// Layout "six": six monitors of five sizes; the two of one size get two
// different pictures.
TEST(SixMonitors, EachGetsAPictureOfItsSize)
{
    const std::vector<RECT> places = {{0, 0, 1024, 768},     {1024, 0, 2304, 720},   {2304, 0, 3104, 600},
                                      {0, 768, 1024, 1536}, {1024, 768, 1664, 1248}, {1664, 768, 3264, 1668}};
    ExpectLayout(places);
    MonitorTree tree;
    std::vector<COLORREF> fills;
    for (size_t i = 0; i < places.size(); ++i) {
        fills.push_back(RGB(40 * i, 255 - 40 * i, 100));
        tree.Marked("p" + std::to_string(i) + ".bmp", places[i], fills[i]);
    }
    EXPECT_TRUE(tree.Run(tree.Options(1)).empty());
    const StitchedBitmap bitmap = ReadStitched(tree.stitched);
    ASSERT_EQ(bitmap.width, 3264);
    ASSERT_EQ(bitmap.height, 1668);
    std::set<COLORREF> shown;
    for (size_t i = 0; i < places.size(); ++i) {
        const COLORREF fill = FillShown(bitmap, places[i], fills);
        EXPECT_NE(fill, CLR_INVALID) << "monitor " << i;
        shown.insert(fill);
    }
    EXPECT_EQ(shown.size(), places.size()) << "two monitors show one picture";
}

// Layout "three" at 144 DPI: the program itself (with its manifest) compares
// and places physical pixels.
TEST(HighDpi, TheProgramMeasuresMonitorsInPhysicalPixels)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 144) << "the rig's DPI is not in place";
    ReleaseDC(nullptr, screen);
    MonitorTree tree;
    MakeTwoForEach(tree);
    const std::string program = tree.data + "\\Velmora.exe";
    ASSERT_TRUE(CopyFileA((TestProgramDir() + "\\..\\..\\Velmora.exe").c_str(), program.c_str(), FALSE));
    WriteBytes(tree.data + "\\option.ini", "[OPTION]\r\ndir=" + tree.pictures + "\r\nsize=1\r\nsave=0\r\n");
    const ChildResult run = RunChild("\"" + program + "\"");
    ASSERT_TRUE(run.started);
    // A process keeps the setting it read first: a fresh one is asked.
    const ChildResult now = RunChild("\"" + TestProgramDir() + "\\..\\program\\wallpaper_now.exe\"");
    EXPECT_EQ(now.out, tree.stitched);
    const StitchedBitmap bitmap = ReadStitched(tree.stitched);
    ASSERT_EQ(bitmap.width, Width(kThreeBounds));
    ASSERT_EQ(bitmap.height, Height(kThreeBounds));
    EXPECT_NE(FillShown(bitmap, kPrimary, {kWideA, kWideB}), CLR_INVALID);
    EXPECT_NE(FillShown(bitmap, kPortrait, {kTallA, kTallB}), CLR_INVALID);
    EXPECT_NE(FillShown(bitmap, kAbove, {kAboveA, kAboveB}), CLR_INVALID);
}

// Layout "three" with orientation: the portrait monitor takes only portrait
// pictures, the landscape ones only landscape ones, a square picture suits
// both, and a photo counts by its upright size (EXIF 6: stored landscape,
// shown portrait). The walk learns the sizes without the size filter. What
// each monitor may take leaves one answer in each case.
TEST(ThreeMonitors, OrientationWithoutTheFilter)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    // Stored 300 x 200, upright 200 x 300 with its top half red.
    const auto halves = [](int x, int) { return x < 150 ? 0xF00000u : 0x0000F0u; };
    struct Case {
        const char* name;
        const char* wide;  // what both landscape monitors show
        const char* tall;  // what the portrait one shows
    };
    const Case cases[] = {
        {"a turned photo", "wide.bmp", "photo.jpg"},
        {"a square picture", "square.png", "tall.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorTree tree;
        if (std::string(c.wide) == "wide.bmp") {
            WriteMarkedBitmap(tree.pictures + "\\wide.bmp", 320, 200, kWideA);
            WriteBytes(tree.pictures + "\\photo.jpg", JpegBytes(300, 200, halves, 6));
        } else {
            WriteBytes(tree.pictures + "\\square.png", PngBytes(64, 64, 0x0000C8));
            WriteMarkedBitmap(tree.pictures + "\\tall.bmp", 100, 300, kTallA);
        }
        EXPECT_TRUE(tree.Run(tree.Options(0, 0, 1, 1, 1)).empty());
        EXPECT_EQ(tree.ShownOn(kPrimary), tree.pictures + "\\" + c.wide);
        EXPECT_EQ(tree.ShownOn(kAbove), tree.pictures + "\\" + c.wide);
        EXPECT_EQ(tree.ShownOn(kPortrait), tree.pictures + "\\" + c.tall);
        if (std::string(c.tall) == "photo.jpg") {
            // Upright, filled: red above, blue below.
            const StitchedBitmap bitmap = ReadStitched(tree.stitched);
            const COLORREF top = bitmap.Shown(kPortrait.left + 384, kPortrait.top + 200);
            const COLORREF bottom = bitmap.Shown(kPortrait.left + 384, kPortrait.bottom - 200);
            EXPECT_GT(GetRValue(top), 200) << std::hex << top;
            EXPECT_LT(GetBValue(top), 60) << std::hex << top;
            EXPECT_GT(GetBValue(bottom), 200) << std::hex << bottom;
            EXPECT_LT(GetRValue(bottom), 60) << std::hex << bottom;
        }
    }
}

// With the size filter too both must hold: a portrait picture at least as
// large as the primary still does not go there, a landscape one at least as
// large as the portrait monitor not there, and a portrait one too small for
// the portrait monitor nowhere.
TEST(ThreeMonitors, OrientationWithTheFilterBothMustHold)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    MonitorTree tree;
    WriteMarkedBitmap(tree.pictures + "\\wide.bmp", 1400, 1100, kWideA);
    WriteMarkedBitmap(tree.pictures + "\\tall.bmp", 1300, 1400, kTallA);
    WriteMarkedBitmap(tree.pictures + "\\small.bmp", 700, 900, kTallB);
    EXPECT_TRUE(tree.Run(tree.Options(2, 0, 1, 1, 1)).empty());
    EXPECT_EQ(tree.ShownOn(kPrimary), tree.pictures + "\\wide.bmp");
    EXPECT_EQ(tree.ShownOn(kAbove), tree.pictures + "\\wide.bmp");
    EXPECT_EQ(tree.ShownOn(kPortrait), tree.pictures + "\\tall.bmp");
    const StitchedBitmap bitmap = ReadStitched(tree.stitched);
    EXPECT_EQ(bitmap.Shown(0, 300), kWideA);
    EXPECT_EQ(bitmap.Shown(-400, 300), kTallA);
}

// A monitor for which no picture stands as it does keeps what it shows, in
// the bitmap and in the memory; the others change.
TEST(ThreeMonitors, OrientationLeavesAMonitorWithNothingSuitableAsItWas)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    MonitorTree tree;
    tree.Marked("wideA.bmp", kPrimary, kWideA);
    tree.Marked("tall.bmp", kPortrait, kTallA);
    ASSERT_TRUE(tree.Run(tree.Options(0, 0, 0, 1, 1)).empty());
    ASSERT_EQ(WrongPixels(ReadStitched(tree.stitched), kPortrait, kTallA), 0);

    DeleteFileA((tree.pictures + "\\tall.bmp").c_str());
    tree.Marked("wideB.bmp", kPrimary, kWideB);
    EXPECT_TRUE(tree.Run(tree.Options(0, 0, 0, 1, 1)).empty());
    const StitchedBitmap bitmap = ReadStitched(tree.stitched);
    EXPECT_EQ(WrongPixels(bitmap, kPortrait, kTallA), 0);
    EXPECT_EQ(tree.ShownOn(kPortrait), tree.pictures + "\\tall.bmp");
    EXPECT_EQ(WrongPixels(bitmap, kPrimary, kWideB), 0) << "the primary kept its picture";
}

// Layout "one": a landscape monitor alone takes only landscape pictures; once
// the only one shows, the run says so.
TEST(OneMonitor, OrientationHoldsWithOneMonitor)
{
    ExpectLayout({RECT{0, 0, 1024, 768}});
    MonitorTree tree;
    WriteMarkedBitmap(tree.pictures + "\\wide.bmp", 320, 200, kWideA);
    WriteMarkedBitmap(tree.pictures + "\\tall.bmp", 200, 320, kTallA);
    WriteBytes(tree.pictures + "\\tall.png", PngBytes(100, 300, 0x00C800));
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const std::vector<SeenMessageBox> seen = tree.Run(tree.Options(0, 0, 0, 1, 1));
        EXPECT_EQ(CurrentWallpaper(), tree.pictures + "\\wide.bmp");
        if (run == 0) {
            EXPECT_TRUE(seen.empty());
        } else {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].text, kOnlyCurrent);
        }
    }
}
