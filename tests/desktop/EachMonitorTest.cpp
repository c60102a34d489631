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
#include "desktop/MonitorLayout.h"
#include "tests/app/Pictures.h"
#include "tests/desktop/DesktopStyle.h"
#include "tests/desktop/MonitorPictures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

namespace {

// The layout "three": the primary, a portrait monitor on its left reaching
// above it, and one above it.
const RECT kPrimary = {0, 0, 1280, 624};
const RECT kPortrait = {-768, -400, 0, 624};
const RECT kAbove = {0, -400, 1024, 0};
const RECT kThreeBounds = {-768, -400, 1280, 624};

LONG Width(const RECT& r)
{
    return r.right - r.left;
}

LONG Height(const RECT& r)
{
    return r.bottom - r.top;
}

// A picture tree, the shipped decoder and a data folder, with the user's
// wallpaper and style put back afterwards.
struct MonitorTree {
    WallpaperKeeper keeper{CurrentWallpaper()};
    std::string storedBefore = StoredWallpaper();
    StyleKeeper styleKeeper;
    TempDir dir{"monitors"};
    std::string pictures = dir / "pictures";
    std::string plugins = dir / "plugins";
    std::string data = dir / "data";
    std::string stitched = data + "\\stitched.bmp";

    MonitorTree()
    {
        MakeDir(pictures);
        MakeDir(plugins);
        MakeDir(data);
        CopyPlugin("stbimage", plugins, "stbimage.spi");
        SetDesktopValue("TileWallpaper", "0");
        SetDesktopValue("WallpaperStyle", "10");
        ShowWallpaper("C:\\before.bmp");
    }
    std::string Marked(const std::string& name, const RECT& place, COLORREF fill)
    {
        const std::string path = pictures + "\\" + name;
        WriteMarkedBitmap(path, Width(place), Height(place), fill);
        return path;
    }

    OptionData Options(int size, int save = 0, int fit = 0, int eachMonitor = 1) const
    {
        OptionData option = {};
        lstrcpynA(option.dir, pictures.c_str(), sizeof option.dir);
        lstrcpynA(option.plugin, plugins.c_str(), sizeof option.plugin);
        option.size = size;
        option.save = save;
        option.fit = fit;
        option.eachMonitor = eachMonitor;
        option.noRepeat = 1;
        return option;
    }

    std::vector<SeenMessageBox> Run(const OptionData& option) const
    {
        MessageBoxWatcher watcher;
        EXPECT_EQ(ChangeWallpaper(&option, data.c_str()), 0);
        return watcher.Seen();
    }

    std::vector<ShownPicture> Memory() const
    {
        std::vector<ShownPicture> shown;
        ReadMonitorMemory(data.c_str(), &shown);
        return shown;
    }

    std::string ShownOn(const RECT& place) const
    {
        const std::vector<ShownPicture> shown = Memory();
        const char* picture = PictureShownOn(shown, place);
        return picture != nullptr ? picture : "";
    }
};

void ExpectLayout(const std::vector<RECT>& expected)
{
    MonitorLayout layout;
    ASSERT_EQ(ReadMonitorLayout(&layout), static_cast<int>(expected.size())) << "the rig's layout is not in place";
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(SameRect(layout.places[i], expected[i])) << "monitor " << i;
    }
}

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

// The stand-in of the desktop-wallpaper class, registered where Windows
// finds the real one for as long as the object lives: other cases must find
// the class missing.
class StandInClass {
public:
    explicit StandInClass(const std::string& copies) : log_(copies + "\\calls.log")
    {
        const std::string dll = TestProgramDir() + "\\wallpaper-standin.dll";
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (std::string(kClassKey) + "\\InprocServer32").c_str(), 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                       static_cast<DWORD>(dll.size() + 1));
        RegSetValueExA(key, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>("Both"), 5);
        RegCloseKey(key);
        SetEnvironmentVariableA("STANDIN_LOG", log_.c_str());
        SetEnvironmentVariableA("STANDIN_COPIES", copies.c_str());
    }
    ~StandInClass()
    {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey);
        for (const char* name : {"STANDIN_LOG", "STANDIN_COPIES", "STANDIN_FAIL", "STANDIN_MIRROR"}) {
            SetEnvironmentVariableA(name, nullptr);
        }
    }
    StandInClass(const StandInClass&) = delete;
    StandInClass& operator=(const StandInClass&) = delete;

    // The SetWallpaper lines of the log: "index path copy".
    std::vector<std::string> SetCalls() const
    {
        std::vector<std::string> calls;
        const std::string log = ReadBytes(log_);
        size_t start = 0;
        while (start < log.size()) {
            const size_t end = log.find('\n', start);
            const std::string line = log.substr(start, end - start);
            if (line.compare(0, 13, "SetWallpaper ") == 0) {
                calls.push_back(line.substr(13));
            }
            start = end == std::string::npos ? log.size() : end + 1;
        }
        std::sort(calls.begin(), calls.end());
        return calls;
    }

private:
    static constexpr const char* kClassKey = "CLSID\\{C2CF3110-460E-4fc1-B9D0-8A1C0C9CC4BD}";
    std::string log_;
};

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
        EXPECT_TRUE(name.compare(0, 6, "round-") == 0 || name.compare(0, 9, "pictures-") == 0) << name << " written";
    }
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
