#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "app/ChangeRun.h"
#include "app/FormatMemory.h"
#include "app/MonitorMemory.h"
#include "app/PluginHost.h"
#include "app/WallpaperList.h"
#include "desktop/MonitorLayout.h"
#include "susie/PluginTree.h"
#include "susie/SusiePluginManager.h"
#include "tests/plugins/FixtureFormat.h"
#include "tests/app/Pictures.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"
#include "util/MultibyteText.h"

// The next allocation on a thread that arms this fails, as when memory runs
// out; other threads (the message box watcher's) are not affected.
thread_local bool t_failNextAllocation = false;

void* operator new(std::size_t size)
{
    if (t_failNextAllocation) {
        t_failNextAllocation = false;
        throw std::bad_alloc();
    }
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

// Not inlined: the compiler would then pair the caller's new with free and
// warn of a mismatch that the replacement makes right.
__attribute__((noinline)) void operator delete(void* block) noexcept
{
    std::free(block);
}

__attribute__((noinline)) void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

const char kBefore[] = "C:\\before.bmp";

OptionData Options(const std::string& dir, const std::string& plugin = "", int size = 0, int save = 0,
                   int bitmapOnly = 0)
{
    OptionData option = {};
    lstrcpynA(option.dir, dir.c_str(), sizeof option.dir);
    lstrcpynA(option.plugin, plugin.c_str(), sizeof option.plugin);
    option.size = size;
    option.save = save;
    option.bitmapOnly = bitmapOnly;
    return option;
}

// One change run, with every message box it shows recorded and dismissed.
std::vector<SeenMessageBox> RunOnce(const OptionData& option, const std::string& moduleDir)
{
    MessageBoxWatcher watcher;
    EXPECT_EQ(ChangeWallpaper(&option, moduleDir.c_str()), 0);
    EXPECT_EQ(GetWallpaperCount(), 0) << "the candidate list outlived the run";
    return watcher.Seen();
}

// Exactly one box, the run's own: caption ERROR, no owner, `text`.
void ExpectOneRunMessage(const std::vector<SeenMessageBox>& seen, const std::string& text, bool errorIcon = true)
{
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "ERROR");
    EXPECT_EQ(seen[0].text, text) << Hex(seen[0].text);
    EXPECT_FALSE(seen[0].owned);
    EXPECT_EQ(seen[0].errorIcon, errorIcon);
    EXPECT_EQ(seen[0].anyIcon, errorIcon);
}

// A plug-in folder whose walk would show a load error: a module that is no DLL.
void MakeBrokenPluginDir(const std::string& dir)
{
    MakeDir(dir);
    WriteBytes(dir + "\\broken.spi", "not a module");
}

LONG BitmapWidth(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) {
        return -1;
    }
    return reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data() + 14)->biWidth;
}

bool DecoderLoaded()
{
    return GetModuleHandleA("stbimage.spi") != nullptr;
}

// A whole 8 x 6 bitmap, pixels included: a desktop started later paints the
// stored wallpaper, and Wine's fails on a bitmap without its pixels.
std::string SmallBitmap()
{
    return BitmapHeaders(8, 6, 54, 8 * 3 * 6);
}

// Each test leaves the desktop as it found it.
class ChangeRun : public ::testing::Test {
private:
    WallpaperKeeper keeper_{CurrentWallpaper()};
};

}  // namespace

TEST_F(ChangeRun, MessagesThatEndTheRunLeaveTheWallpaper)
{
    TempDir dir("messages");
    WriteBytes(dir / "file.bmp", BitmapHeaders(1024, 768));
    MakeDir(dir / "empty");
    MakeDir(dir / "small");
    WriteBytes(dir / "small\\a.bmp", BitmapHeaders(1024, 767));
    WriteBytes(dir / "small\\b.bmp", BitmapHeaders(800, 600));
    MakeBrokenPluginDir(dir / "plugins");
    const std::string plugins = dir / "plugins";

    struct Case {
        const char* name;
        OptionData option;
        const char* text;
    };
    const Case cases[] = {
        {"no directory", Options("", plugins), kNoDirectory},
        // The plug-in folder is not walked: its load error would show.
        {"a file", Options(dir / "file.bmp", plugins), kNotDirectory},
        {"no such path", Options(dir / "missing", plugins), kNotDirectory},
        {"empty tree", Options(dir / "empty"), kNoneListed},
        {"none of the desktop's size", Options(dir / "small", "", 1), kNoneListed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowWallpaper(kBefore);
        ExpectOneRunMessage(RunOnce(c.option, dir.path), c.text);
        EXPECT_EQ(CurrentWallpaper(), kBefore);
    }
    // The quotation marks of the second message are the full-width ones.
    EXPECT_NE(std::string(kNotDirectory).find("\x81\x67\x83\x66"), std::string::npos);
}

TEST_F(ChangeRun, OneCandidateIsTakenUnlessItIsTheCurrentWallpaper)
{
    TempDir dir("one");
    WriteBytes(dir / "sea.bmp", SmallBitmap());
    const OptionData option = Options(dir.path);

    ShowWallpaper(kBefore);
    EXPECT_TRUE(RunOnce(option, dir.path).empty());
    EXPECT_EQ(CurrentWallpaper(), dir / "sea.bmp");

    ExpectOneRunMessage(RunOnce(option, dir.path), kOnlyCurrent);
    EXPECT_EQ(CurrentWallpaper(), dir / "sea.bmp");

    // Another letter case names another picture.
    std::string upper = dir / "SEA.BMP";
    ShowWallpaper(upper);
    EXPECT_TRUE(RunOnce(option, dir.path).empty());
    EXPECT_EQ(CurrentWallpaper(), dir / "sea.bmp");
}

TEST_F(ChangeRun, OfTwoTheOneNotCurrentIsChosenEveryTime)
{
    TempDir dir("two");
    WriteBytes(dir / "a.bmp", SmallBitmap());
    MakeDir(dir / "deeper");
    WriteBytes(dir / "deeper\\b.bmp", SmallBitmap());
    for (int run = 0; run < 6; ++run) {
        const bool fromA = run % 2 == 0;
        ShowWallpaper(fromA ? dir / "a.bmp" : dir / "deeper\\b.bmp");
        EXPECT_TRUE(RunOnce(Options(dir.path), dir.path).empty());
        EXPECT_EQ(CurrentWallpaper(), fromA ? dir / "deeper\\b.bmp" : dir / "a.bmp") << run;
    }
}

TEST_F(ChangeRun, ARelativeDirectoryGivesAFullPath)
{
    TempDir dir("relative");
    MakeDir(dir / "pictures");
    WriteBytes(dir / "pictures\\a.bmp", SmallBitmap());
    char previous[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.path.c_str()));
    ShowWallpaper(kBefore);
    StoreWallpaper(kBefore);
    const std::vector<SeenMessageBox> seen = RunOnce(Options("pictures", "", 0, 1), dir.path);
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(CurrentWallpaper(), dir / "pictures\\a.bmp");
    EXPECT_EQ(StoredWallpaper(), dir / "pictures\\a.bmp");
}

TEST_F(ChangeRun, SaveStoresTheWallpaperInTheRegistry)
{
    TempDir dir("save");
    WriteBytes(dir / "a.bmp", SmallBitmap());
    StoreWallpaper(kBefore);
    ShowWallpaper(kBefore);
    EXPECT_TRUE(RunOnce(Options(dir.path, "", 0, 0), dir.path).empty());
    EXPECT_EQ(CurrentWallpaper(), dir / "a.bmp");
    EXPECT_EQ(StoredWallpaper(), kBefore);

    ShowWallpaper(kBefore);
    EXPECT_TRUE(RunOnce(Options(dir.path, "", 0, 1), dir.path).empty());
    EXPECT_EQ(CurrentWallpaper(), dir / "a.bmp");
    EXPECT_EQ(StoredWallpaper(), dir / "a.bmp");
}

TEST_F(ChangeRun, APictureAPluginReadsBecomesConvertBmp)
{
    TempDir dir("convert");
    MakeDir(dir / "pictures");
    MakeDir(dir / "plugins");
    MakeDir(dir / "module");
    WriteBytes(dir / "pictures\\photo.png", PngBytes(37, 21));
    CopyPlugin("stbimage", dir / "plugins", "stbimage.spi");
    const std::string converted = dir / "module\\convert.bmp";

    ShowWallpaper(kBefore);
    StoreWallpaper(kBefore);
    EXPECT_TRUE(RunOnce(Options(dir / "pictures", dir / "plugins", 0, 1), dir / "module").empty());
    EXPECT_EQ(CurrentWallpaper(), converted);
    EXPECT_EQ(StoredWallpaper(), converted);
    EXPECT_EQ(BitmapWidth(converted), 37);
    EXPECT_FALSE(DecoderLoaded()) << "the run left its plug-in loaded";
    // The monitor memory names the source, as the primary's, the screen's size.
    std::vector<ShownPicture> memory;
    ASSERT_EQ(ReadMonitorMemory((dir / "module").c_str(), &memory), 1);
    EXPECT_TRUE(SameRect(memory[0].place, RECT{0, 0, 1024, 768}));
    EXPECT_EQ(std::string(memory[0].picture), dir / "pictures\\photo.png");

    // The same with the size filter on and a picture of the desktop's size:
    // the decoder reports its size, then converts it.
    WriteBytes(dir / "pictures\\photo.png", PngBytes(1024, 768));
    ShowWallpaper(kBefore);
    EXPECT_TRUE(RunOnce(Options(dir / "pictures", dir / "plugins", 1), dir / "module").empty());
    EXPECT_EQ(CurrentWallpaper(), converted);
    EXPECT_EQ(BitmapWidth(converted), 1024);
    EXPECT_FALSE(DecoderLoaded());
}

// A write cut short by a crash leaves its new file beside the target. The
// next run removes those in its data folder, and nothing else: not a file
// of another name, one in a subfolder or elsewhere, nor one a writer holds.
TEST_F(ChangeRun, FilesACrashLeftHalfWrittenAreRemovedWhenARunStarts)
{
    TempDir dir("leftovers");
    MakeDir(dir / "pictures");
    MakeDir(dir / "data");
    MakeDir(dir / "data\\sub");
    MakeDir(dir / "data\\~cv22222");
    WriteBytes(dir / "pictures\\sea.bmp", SmallBitmap());
    const char* const gone[] = {"~cv0A1B2", "~cvFFFFF", "~CVabcde"};
    const char* const kept[] = {"~cv0A1B2.bmp", "~cv12345a", "~cv1234", "~cvXYZ12", "x~cv12345", "sub\\~cv33333"};
    for (const char* name : gone) {
        WriteBytes(dir / ("data\\" + std::string(name)), "half a bitmap");
    }
    for (const char* name : kept) {
        WriteBytes(dir / ("data\\" + std::string(name)), "someone's");
    }
    WriteBytes(dir / "pictures\\~cv44444", "not in the data folder");
    const std::string writing = dir / "data\\~cv55555";
    HANDLE held = CreateFileA(writing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    ShowWallpaper(kBefore);
    EXPECT_TRUE(RunOnce(Options(dir / "pictures"), dir / "data").empty());
    CloseHandle(held);
    EXPECT_EQ(CurrentWallpaper(), dir / "pictures\\sea.bmp");
    for (const char* name : gone) {
        EXPECT_FALSE(FileExists(dir / ("data\\" + std::string(name)))) << name << " was left";
    }
    for (const char* name : kept) {
        EXPECT_EQ(ReadBytes(dir / ("data\\" + std::string(name))), "someone's") << name;
    }
    EXPECT_TRUE(FileExists(dir / "pictures\\~cv44444"));
    EXPECT_TRUE(FileExists(dir / "data\\~cv22222"));
    EXPECT_TRUE(FileExists(writing));
}

TEST_F(ChangeRun, ConvertBmpInADriveRootHasOneBackslash)
{
    TempDir dir("rootconvert");
    MakeDir(dir / "plugins");
    WriteBytes(dir / "photo.png", PngBytes(5, 3));
    CopyPlugin("stbimage", dir / "plugins", "stbimage.spi");
    const std::string converted = "C:\\convert.bmp";
    DeleteFileA(converted.c_str());

    ShowWallpaper(kBefore);
    EXPECT_TRUE(RunOnce(Options(dir.path, dir / "plugins"), "C:").empty());
    EXPECT_EQ(CurrentWallpaper(), converted);
    EXPECT_EQ(BitmapWidth(converted), 5);
    DeleteFileA(converted.c_str());
}

TEST_F(ChangeRun, APictureThatCannotBeConvertedIsNeverTheWallpaper)
{
    TempDir dir("corrupt");
    MakeDir(dir / "pictures");
    MakeDir(dir / "plugins");
    // PNG signature and header, then nothing: the decoder accepts it and fails.
    WriteBytes(dir / "pictures\\broken.png", PngBytes(64, 64).substr(0, 40));
    WriteBytes(dir / "pictures\\good.png", PngBytes(9, 4));
    CopyPlugin("stbimage", dir / "plugins", "stbimage.spi");
    const std::string converted = dir / "convert.bmp";

    // Whichever is drawn first, the good one ends up as the wallpaper.
    for (int run = 0; run < 6; ++run) {
        DeleteFileA(converted.c_str());
        ShowWallpaper(kBefore);
        EXPECT_TRUE(RunOnce(Options(dir / "pictures", dir / "plugins"), dir.path).empty()) << run;
        EXPECT_EQ(CurrentWallpaper(), converted) << run;
        EXPECT_EQ(BitmapWidth(converted), 9) << run;
    }

    // With nothing convertible the run says so and the wallpaper stays; the
    // convert.bmp of the last run is not handed over as if it were new.
    DeleteFileA((dir / "pictures\\good.png").c_str());
    ShowWallpaper(kBefore);
    ExpectOneRunMessage(RunOnce(Options(dir / "pictures", dir / "plugins"), dir.path), kNoneSettable);
    EXPECT_EQ(CurrentWallpaper(), kBefore);
    EXPECT_EQ(BitmapWidth(converted), 9);

    // A convertible candidate that is the current wallpaper leaves nothing.
    WriteBytes(dir / "pictures\\next.bmp", SmallBitmap());
    ShowWallpaper(dir / "pictures\\next.bmp");
    ExpectOneRunMessage(RunOnce(Options(dir / "pictures", dir / "plugins"), dir.path), kNoneSettable);
    EXPECT_EQ(CurrentWallpaper(), dir / "pictures\\next.bmp");
    EXPECT_FALSE(DecoderLoaded());
}

TEST_F(ChangeRun, WithoutPluginsOnlyBitmapsAreCandidates)
{
    TempDir dir("bitmaponly");
    MakeDir(dir / "pictures");
    WriteBytes(dir / "pictures\\photo.png", PngBytes(4, 4));
    WriteBytes(dir / "pictures\\plain.bmp", SmallBitmap());
    MakeBrokenPluginDir(dir / "plugins");
    CopyPlugin("stbimage", dir / "plugins", "stbimage.spi");
    MakeDir(dir / "noplugins");

    struct Case {
        const char* name;
        OptionData option;
    };
    const Case cases[] = {
        // No module is loaded: the broken one would show a load error.
        {"bitmapOnly", Options(dir / "pictures", dir / "plugins", 0, 0, 1)},
        {"no plug-in folder", Options(dir / "pictures")},
        {"a plug-in folder without modules", Options(dir / "pictures", dir / "noplugins")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int run = 0; run < 3; ++run) {
            ShowWallpaper(kBefore);
            EXPECT_TRUE(RunOnce(c.option, dir.path).empty());
            EXPECT_EQ(CurrentWallpaper(), dir / "pictures\\plain.bmp");
        }
    }
    EXPECT_FALSE(FileExists(dir / "convert.bmp"));
}

TEST_F(ChangeRun, AModuleThatDoesNotLoadIsReportedAndTheRunGoesOn)
{
    TempDir dir("loaderror");
    MakeDir(dir / "pictures");
    WriteBytes(dir / "pictures\\photo.png", PngBytes(6, 2));
    MakeBrokenPluginDir(dir / "plugins");
    CopyPlugin("stbimage", dir / "plugins", "stbimage.spi");

    // The second run loads the plug-ins while it walks, and shows the box
    // from there.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ShowWallpaper(kBefore);
        const std::vector<SeenMessageBox> seen = RunOnce(Options(dir / "pictures", dir / "plugins"), dir.path);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, "Plugin - LoadError");
        EXPECT_EQ(seen[0].text, dir / "plugins\\broken.spi");
        EXPECT_EQ(CurrentWallpaper(), dir / "convert.bmp");
        EXPECT_EQ(BitmapWidth(dir / "convert.bmp"), 6);
    }
}

namespace {

// The list the plug-ins of `pluginDir` make, as a run loads them.
std::string ListOf(const std::string& pluginDir)
{
    char list[kPathBufferSize] = "bmp;";
    delete LoadPluginTree(pluginDir.c_str(), list);
    return list;
}

std::string KeptList(const std::string& dataDir, const std::string& pluginDir)
{
    char list[kPathBufferSize] = "";
    return ReadKeptFormats(dataDir.c_str(), pluginDir.c_str(), list) ? list : "none";
}

}  // namespace

TEST_F(ChangeRun, AKeptListThatNoLongerHoldsIsMendedByAWalkWithThePluginsOwn)
{
    // Runs walk with the list kept from the last load while the plug-ins
    // load; here it is planted wrong, as after a plug-in was added or
    // removed by hand. Only a walk made again tells these apart: the first
    // would list nothing, the second a picture no plug-in reads.
    const struct {
        const char* what;
        const char* plugin;
        const char* guess;
        bool set;
    } cases[] = {
        {"a plug-in added since", "stbimage", "bmp;", true},
        {"a plug-in removed since", "tdat", "bmp;png;jpg;", false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        TempDir dir("keptlist");
        MakeDir(dir / "pictures");
        WriteBytes(dir / "pictures\\photo.png", PngBytes(6, 2));
        MakeDir(dir / "plugins");
        CopyPlugin(each.plugin, dir / "plugins", std::string(each.plugin) + ".spi");
        ASSERT_EQ(KeepFormats(dir.path.c_str(), (dir / "plugins").c_str(), each.guess), 1);

        ShowWallpaper(kBefore);
        const std::vector<SeenMessageBox> seen = RunOnce(Options(dir / "pictures", dir / "plugins"), dir.path);
        if (each.set) {
            EXPECT_TRUE(seen.empty());
            EXPECT_EQ(CurrentWallpaper(), dir / "convert.bmp");
        } else {
            ExpectOneRunMessage(seen, kNoneListed);
            EXPECT_EQ(CurrentWallpaper(), kBefore);
        }
        EXPECT_EQ(KeptList(dir.path, dir / "plugins"), ListOf(dir / "plugins"));
    }
}

TEST_F(ChangeRun, TheWalkGoesOnWhileAPluginStillLoads)
{
    TempDir dir("overlap");
    MakeDir(dir / "pictures");
    WriteBytes(dir / "pictures\\one.tdat", FixturePicture(4, 3));
    WriteBytes(dir / "pictures\\two.tdat", FixturePicture(5, 3));
    MakeDir(dir / "plugins");
    // Its DllMain waits for the test (see tests/plugins/TdatPlugin.cpp).
    CopyPlugin("tdat", dir / "plugins", "tdat-fault-attach-late.spi");
    ASSERT_EQ(KeepFormats(dir.path.c_str(), (dir / "plugins").c_str(), "bmp;tdat;"), 1);
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE,
                             ("VelmoraFixtureLate-" + std::to_string(GetCurrentProcessId())).c_str());
    ASSERT_NE(go, nullptr);

    ShowWallpaper(kBefore);
    std::vector<SeenMessageBox> seen;
    const OptionData option = Options(dir / "pictures", dir / "plugins");
    std::thread run([&] { seen = RunOnce(option, dir.path); });
    // The walk lists both pictures while the plug-in is still in DllMain.
    bool listed = false;
    for (int waited = 0; waited < 10000 && !listed; waited += 10) {
        listed = GetWallpaperCount() == 2;
        Sleep(10);
    }
    SetEvent(go);
    run.join();
    CloseHandle(go);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(CurrentWallpaper(), dir / "convert.bmp");
}

TEST_F(ChangeRun, AFaultInDllMainWhileThePluginsLoadOnTheirOwnCostsThatModuleOnly)
{
    // They load while the run walks, or, with a filter that asks them
    // about every picture, while it reads the picture memory.
    const char* const kinds[] = {"access", "divide", "delphi", "msvc", "int3", "overflow", "guardpage"};
    for (int orientation = 0; orientation <= 1; ++orientation) {
        for (const char* kind : kinds) {
            SCOPED_TRACE(std::string(kind) + (orientation != 0 ? " with the orientation filter" : ""));
            TempDir dir("loadfault");
            MakeDir(dir / "pictures");
            WriteBytes(dir / "pictures\\good.tdat", FixturePicture(4, 3));
            MakeDir(dir / "plugins");
            const std::string faulty = "tdat-fault-attach-" + std::string(kind) + ".spi";
            CopyPlugin("tdat", dir / "plugins", faulty);
            CopyPlugin("tdat", dir / "plugins", "tdat-plain.spi");
            // The list the plug-in that loads makes.
            ASSERT_EQ(KeepFormats(dir.path.c_str(), (dir / "plugins").c_str(), "bmp;tdat;"), 1);

            ShowWallpaper(kBefore);
            OptionData option = Options(dir / "pictures", dir / "plugins");
            option.orientation = orientation;
            const std::vector<SeenMessageBox> seen = RunOnce(option, dir.path);
            // Wine's loader catches some faults itself, and the load then fails.
            EXPECT_LE(seen.size(), 1u);
            for (const SeenMessageBox& box : seen) {
                EXPECT_EQ(box.caption, "Plugin - LoadError");
                EXPECT_EQ(box.text, dir / "plugins\\" + faulty);
            }
            EXPECT_EQ(CurrentWallpaper(), dir / "convert.bmp");
            EXPECT_EQ(BitmapWidth(dir / "convert.bmp"), 4);
            EXPECT_EQ(KeptList(dir.path, dir / "plugins"), "bmp;tdat;");
        }
    }
}

TEST_F(ChangeRun, NoMemoryForThePluginManagerMeansBitmapsOnly)
{
    TempDir dir("nomemory");
    MakeDir(dir / "pictures");
    WriteBytes(dir / "pictures\\photo.png", PngBytes(4, 4));
    WriteBytes(dir / "pictures\\plain.bmp", SmallBitmap());
    MakeDir(dir / "plugins");
    CopyPlugin("stbimage", dir / "plugins", "stbimage.spi");

    ShowWallpaper(kBefore);
    std::vector<SeenMessageBox> seen;
    {
        MessageBoxWatcher watcher;
        const OptionData option = Options(dir / "pictures", dir / "plugins");
        // Once the threads for plug-ins run, the manager is the run's first allocation.
        PrepareForPlugins(dir.path.c_str(), false);
        t_failNextAllocation = true;
        ChangeWallpaper(&option, dir.path.c_str());
        t_failNextAllocation = false;
        seen = watcher.Seen();
    }
    ExpectOneRunMessage(seen, kNoManager, false);
    EXPECT_EQ(CurrentWallpaper(), dir / "pictures\\plain.bmp");
    EXPECT_EQ(GetWallpaperCount(), 0);
}

TEST_F(ChangeRun, ABrokenBitmapIsNeverTheWallpaper)
{
    std::string random = "BM";
    for (int i = 0; i < 300; ++i) {
        random += static_cast<char>((i * 7919 + 13) & 0xFF);
    }
    std::string huge = BitmapHeaders(100000, 100000, 54, 4096 - 54);
    const struct {
        const char* name;
        std::string bytes;
    } broken[] = {
        {"empty.bmp", ""},
        {"header.bmp", SmallBitmap().substr(0, 14)},
        {"random.bmp", random},
        {"huge.bmp", huge},
        {"negative.bmp", BitmapHeaders(-8, 6, 54, 8 * 3 * 6)},
    };
    TempDir dir("brokenbmp");
    MakeDir(dir / "pictures");
    for (const auto& file : broken) {
        WriteBytes(dir / "pictures" + "\\" + file.name, file.bytes);
    }
    WriteBytes(dir / "pictures\\good.bmp", SmallBitmap());
    // Whichever is drawn, only the whole bitmap is set.
    for (int run = 0; run < 8; ++run) {
        ShowWallpaper(kBefore);
        EXPECT_TRUE(RunOnce(Options(dir / "pictures"), dir.path).empty()) << run;
        EXPECT_EQ(CurrentWallpaper(), dir / "pictures\\good.bmp") << run;
    }
    // With nothing whole the run says so once and leaves the wallpaper.
    DeleteFileA((dir / "pictures\\good.bmp").c_str());
    ShowWallpaper(kBefore);
    StoreWallpaper(kBefore);
    ExpectOneRunMessage(RunOnce(Options(dir / "pictures", "", 0, 1), dir.path), kNoneSettable);
    EXPECT_EQ(CurrentWallpaper(), kBefore);
    EXPECT_EQ(StoredWallpaper(), kBefore);
}

TEST_F(ChangeRun, AFileNoPluginReadsIsSetOnlyWhenItIsABitmap)
{
    TempDir dir("unread");
    MakeDir(dir / "pictures");
    MakeDir(dir / "plugins");
    CopyPlugin("stbimage", dir / "plugins", "stbimage.spi");
    // jpg is listed by this one, which reads nothing.
    CopyPlugin("filter_upper", dir / "plugins", "upper.spi");
    WriteBytes(dir / "pictures\\held.png", PngBytes(7, 5));
    WriteBytes(dir / "pictures\\fake.jpg", "not a picture at all");
    WriteBytes(dir / "pictures\\bitmap.jpg", SmallBitmap());
    // Another program holds the PNG open without sharing: no plug-in reads it.
    HANDLE held = CreateFileA((dir / "pictures\\held.png").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (int run = 0; run < 8; ++run) {
        ShowWallpaper(kBefore);
        EXPECT_TRUE(RunOnce(Options(dir / "pictures", dir / "plugins"), dir.path).empty()) << run;
        EXPECT_EQ(CurrentWallpaper(), dir / "pictures\\bitmap.jpg") << run;
    }
    CloseHandle(held);
    EXPECT_FALSE(FileExists(dir / "convert.bmp"));
}

TEST_F(ChangeRun, APluginThatCrashesCostsOneFileNotTheRun)
{
    // The test plug-in crashes on its file, in the entry point and the way
    // the file's name commands; the decoder still converts the other file.
    // With the size filter on, GetPictureInfo is asked of every picture.
    const char* const commands[] = {"fault-supported-access", "fault-pictureinfo-divide", "fault-picture-illegal",
                                    "fault-pictureinfo-access", "fault-picture-access"};
    for (const char* command : commands) {
        for (int size = 0; size <= 1; ++size) {
            SCOPED_TRACE(std::string(command) + (size != 0 ? " with the size filter" : ""));
            TempDir dir("crash");
            MakeDir(dir / "pictures");
            CopyPlugin("stbimage", dir.path, "stbimage.spi");
            WriteBytes(dir / "pictures\\" + command + ".tdat", FixturePicture(1024, 768));
            WriteBytes(dir / "pictures\\good.png", PngBytes(1024, 768));
            for (int run = 0; run < 3; ++run) {
                // A module that faulted is never called again in the process,
                // so each run meets a copy that has not.
                const std::string plugins = dir / ("plugins" + std::to_string(run));
                MakeDir(plugins);
                CopyPlugin("tdat", plugins, "tdat.spi");
                CopyFileA((dir / "stbimage.spi").c_str(), (plugins + "\\stbimage.spi").c_str(), FALSE);
                DeleteFileA((dir / "convert.bmp").c_str());
                ShowWallpaper(kBefore);
                EXPECT_TRUE(RunOnce(Options(dir / "pictures", plugins, size), dir.path).empty()) << run;
                EXPECT_EQ(CurrentWallpaper(), dir / "convert.bmp") << run;
                EXPECT_EQ(BitmapWidth(dir / "convert.bmp"), 1024) << run;
                // The filter asks about every file before GetPicture: the
                // plug-in faulted, and a faulted plug-in stays loaded.
                if (size != 0 && std::string(command).find("fault-picture-") != 0) {
                    EXPECT_NE(GetModuleHandleA((plugins + "\\tdat.spi").c_str()), nullptr) << "no fault in run " << run;
                }
            }
        }
    }
}

TEST_F(ChangeRun, ConvertBmpInsideTheTreeIsACandidateLikeAnyBitmap)
{
    TempDir dir("convertintree");
    WriteBytes(dir / "convert.bmp", SmallBitmap());
    ShowWallpaper(kBefore);
    // The module directory is the wallpaper directory.
    EXPECT_TRUE(RunOnce(Options(dir.path), dir.path).empty());
    EXPECT_EQ(CurrentWallpaper(), dir / "convert.bmp");
}

namespace {

// A tree of bitmaps and PNG files, each PNG of its own width, with the
// decoder, and the picture each run sets, known by its source.
struct RoundTree {
    explicit RoundTree(const char* tag, int bitmaps, int pngs) : dir(tag)
    {
        MakeDir(dir / "pictures");
        MakeDir(dir / "plugins");
        MakeDir(dir / "data");
        CopyPlugin("stbimage", dir / "plugins", "stbimage.spi");
        for (int i = 0; i < bitmaps; ++i) {
            AddBitmap("b" + std::to_string(i) + ".bmp");
        }
        for (int i = 0; i < pngs; ++i) {
            WriteBytes(dir / "pictures\\p" + std::to_string(i) + ".png", PngBytes(10 + i, 3));
        }
    }
    void AddBitmap(const std::string& name) { WriteBytes(dir / "pictures\\" + name, SmallBitmap()); }

    // One run with noRepeat as given; the picture set, by file name.
    std::string Run(int noRepeat = 1)
    {
        OptionData option = Options(dir / "pictures", dir / "plugins");
        option.noRepeat = noRepeat;
        EXPECT_TRUE(RunOnce(option, dir / "data").empty());
        const std::string now = CurrentWallpaper();
        if (now == dir / "data\\convert.bmp") {
            return "p" + std::to_string(BitmapWidth(now) - 10) + ".png";
        }
        const std::string prefix = dir / "pictures\\";
        return now.compare(0, prefix.size(), prefix) == 0 ? now.substr(prefix.size()) : "(" + now + ")";
    }

    // The only round file of the data folder.
    std::string RoundFile()
    {
        for (const std::string& name : ListDirectory(dir / "data")) {
            if (name.compare(0, 6, "round-") == 0) {
                return dir / "data\\" + name;
            }
        }
        return "";
    }

    TempDir dir;
};

// The names from `begin` to `end`, sorted.
std::vector<std::string> Names(const std::vector<std::string>& from, size_t begin, size_t end)
{
    std::vector<std::string> names(from.begin() + static_cast<long>(begin), from.begin() + static_cast<long>(end));
    std::sort(names.begin(), names.end());
    return names;
}

// `count` runs in a row: what each set. No run sets what the one before set.
std::vector<std::string> Runs(RoundTree& tree, int count, int noRepeat = 1)
{
    std::vector<std::string> shown;
    for (int run = 0; run < count; ++run) {
        shown.push_back(tree.Run(noRepeat));
        if (run > 0) {
            EXPECT_NE(shown[run], shown[run - 1]) << "twice in a row at run " << run;
        }
    }
    return shown;
}

void Erase(std::vector<std::string>& names, const std::string& name)
{
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

}  // namespace

TEST_F(ChangeRun, SixteenRunsOverEightPicturesAreTwoRounds)
{
    RoundTree tree("rounds", 5, 3);
    ShowWallpaper(kBefore);
    const std::vector<std::string> shown = Runs(tree, 16);
    const std::vector<std::string> all = {"b0.bmp", "b1.bmp", "b2.bmp", "b3.bmp",
                                          "b4.bmp", "p0.png", "p1.png", "p2.png"};
    EXPECT_EQ(Names(shown, 0, 8), all);
    EXPECT_EQ(Names(shown, 8, 16), all);
}

TEST_F(ChangeRun, WithoutRoundsAConvertedPictureStillNeverComesTwiceInARow)
{
    RoundTree tree("norounds", 0, 2);
    ShowWallpaper(kBefore);
    Runs(tree, 8, 0);
}

TEST_F(ChangeRun, PicturesAddedInARoundJoinItAndRemovedOnesLeaveIt)
{
    RoundTree tree("changing", 6, 0);
    ShowWallpaper(kBefore);
    const std::vector<std::string> shown = Runs(tree, 3);
    std::vector<std::string> left = {"b0.bmp", "b1.bmp", "b2.bmp", "b3.bmp", "b4.bmp", "b5.bmp"};
    for (const std::string& name : shown) {
        Erase(left, name);
    }
    // One shown and one not shown go, two new ones come.
    DeleteFileA((tree.dir / "pictures\\" + shown[0]).c_str());
    DeleteFileA((tree.dir / "pictures\\" + left[0]).c_str());
    left.erase(left.begin());
    tree.AddBitmap("new1.bmp");
    tree.AddBitmap("new2.bmp");
    left.insert(left.end(), {"new1.bmp", "new2.bmp"});
    std::sort(left.begin(), left.end());
    const std::vector<std::string> rest = Runs(tree, static_cast<int>(left.size()));
    EXPECT_EQ(Names(rest, 0, rest.size()), left);
    // Then a new round, of the pictures as they are now.
    EXPECT_NE(tree.Run(), rest.back());
}

namespace {

// The pictures a round file's text lists as shown: its lines of a key.
size_t ShownLines(const std::string& text)
{
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
        const size_t next = text.find("\r\n", at + 2);
        if (next == at + 18 && text.find_first_not_of("0123456789ABCDEF", at + 2) == next) {
            ++lines;
        }
    }
    return lines;
}

// Makes the file longer than `bytes` without writing that much.
void Lengthen(const std::string& path, LONGLONG bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = bytes + 1;
    EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
}

std::string Hex(ULONGLONG value)
{
    char digits[20];
    wsprintfA(digits, "%08lX%08lX", static_cast<unsigned long>(value >> 32), static_cast<unsigned long>(value));
    return digits;
}

}  // namespace

TEST_F(ChangeRun, ADamagedRoundFileStartsANewRound)
{
    RoundTree tree("damaged", 3, 0);
    ShowWallpaper(kBefore);
    std::vector<std::string> all = {"b0.bmp", "b1.bmp", "b2.bmp"};
    Erase(all, tree.Run());
    Erase(all, tree.Run());
    const std::string roundFile = tree.RoundFile();
    ASSERT_FALSE(roundFile.empty());
    const std::string whole = ReadBytes(roundFile);
    ASSERT_EQ(ShownLines(whole), 2u) << whole;
    const std::string lastLine = "end\r\n";
    ASSERT_EQ(whole.compare(whole.size() - lastLine.size(), lastLine.size(), lastLine), 0) << whole;
    // Another folder's round under this name.
    RoundTree foreign("foreign", 3, 0);
    ShowWallpaper(kBefore);
    foreign.Run();
    const std::string foreignText = ReadBytes(foreign.RoundFile());
    // The two keys in descending order.
    const size_t firstKey = whole.find("\r\n", whole.find("\r\nlast\t") + 2) + 2;
    const std::string swapped = whole.substr(0, firstKey) + whole.substr(firstKey + 18, 18) +
                                whole.substr(firstKey, 18) + whole.substr(firstKey + 36);

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"garbage", "\x89PNG\r\n\x1A\n not a round file at all"},
        {"truncated", whole.substr(0, whole.size() - lastLine.size())},
        {"cut in a line", whole.substr(0, whole.size() / 2)},
        {"zero byte", whole.substr(0, 20) + std::string(1, '\0') + whole.substr(20)},
        {"foreign", foreignText},
        {"keys out of order", swapped},
        {"a line after the end", whole + "end\r\n"},
        {"too large", whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(roundFile, c.bytes);
        if (c.name == std::string("too large")) {
            Lengthen(roundFile, 192ll << 20);
        }
        const std::string set = tree.Run();
        // A new round: the file now holds only what this run set.
        const std::string now = ReadBytes(roundFile);
        EXPECT_EQ(ShownLines(now), 1u) << now;
        EXPECT_NE(now.find("\r\nlast\t" + tree.dir / "pictures\\" + set + "\r\n"), std::string::npos) << now;
    }
    // The whole file is read: the one picture it leaves is the one set.
    WriteBytes(roundFile, whole);
    ASSERT_EQ(all.size(), 1u);
    ShowWallpaper(kBefore);
    EXPECT_EQ(tree.Run(), all[0]);
}

// A round of far more pictures than the folder holds now, in the file's
// present form and in the first one, which named every picture by its path.
TEST_F(ChangeRun, ARoundOfFourHundredThousandPicturesIsKept)
{
    RoundTree tree("large", 3, 0);
    ShowWallpaper(kBefore);
    std::vector<std::string> left = {"b0.bmp", "b1.bmp", "b2.bmp"};
    std::vector<std::string> shown = {tree.Run(), tree.Run()};
    Erase(left, shown[0]);
    Erase(left, shown[1]);
    ASSERT_EQ(left.size(), 1u);
    const std::string roundFile = tree.RoundFile();
    const std::string whole = ReadBytes(roundFile);
    const size_t keysAt = whole.find("\r\n", whole.find("\r\nlast\t") + 2) + 2;
    const std::string head = whole.substr(0, keysAt);
    std::vector<std::string> keys = {whole.substr(keysAt, 16), whole.substr(keysAt + 18, 16)};
    std::string oldForm = "Velmora round 1" + head.substr(head.find("\r\n"));
    for (const std::string& name : shown) {
        const std::string path = tree.dir / "pictures\\" + name;
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
        oldForm += "shown\t" + path + "\t" + Hex(data.nFileSizeLow) + "\t" +
                   Hex((static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime) +
                   "\r\n";
    }
    constexpr int kCrafted = 400000;
    ULONGLONG state = 0x243F6A8885A308D3ull;
    std::string oldLines;
    for (int i = 0; i < kCrafted; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        keys.push_back(Hex(state));
        oldLines += "shown\t" + tree.dir / "gone\\a rather long folder name\\picture " + std::to_string(i) +
                    ".bmp\t1E240\t1D6F0A1B2C3D4E5\r\n";
    }
    std::sort(keys.begin(), keys.end());
    std::string newForm = head;
    for (const std::string& key : keys) {
        newForm += key + "\r\n";
    }
    newForm += "end\r\n";
    oldForm += oldLines + "end\r\n";
    ASSERT_GT(oldForm.size(), 32u << 20);

    for (const std::string* form : {&newForm, &oldForm}) {
        SCOPED_TRACE(form == &newForm ? "keys" : "paths");
        WriteBytes(roundFile, *form);
        ShowWallpaper(kBefore);
        EXPECT_EQ(tree.Run(), left[0]);
        // Every picture of the folder is shown now, and the crafted ones,
        // which no walk lists, are gone.
        EXPECT_EQ(ShownLines(ReadBytes(roundFile)), 3u);
    }
}

TEST_F(ChangeRun, TwoFoldersSwitchedBackAndForthKeepTheirOwnRounds)
{
    RoundTree a("folderA", 4, 0);
    RoundTree b("folderB", 4, 0);
    // Both keep their files in one data folder.
    const std::string data = a.dir / "data";
    ShowWallpaper(kBefore);
    std::vector<std::string> fromA;
    std::vector<std::string> fromB;
    for (int run = 0; run < 8; ++run) {
        for (RoundTree* tree : {&a, &b}) {
            OptionData option = Options(tree->dir / "pictures");
            option.noRepeat = 1;
            EXPECT_TRUE(RunOnce(option, data).empty());
            const std::string now = CurrentWallpaper();
            (tree == &a ? fromA : fromB).push_back(now.substr(now.rfind('\\') + 1));
        }
    }
    for (const std::vector<std::string>* shown : {&fromA, &fromB}) {
        EXPECT_EQ(Names(*shown, 0, 4), std::vector<std::string>({"b0.bmp", "b1.bmp", "b2.bmp", "b3.bmp"}));
        EXPECT_EQ(Names(*shown, 4, 8), Names(*shown, 0, 4));
        EXPECT_NE((*shown)[4], (*shown)[3]) << "a new round began with the last picture";
    }
}

TEST(PluginTree, NoMemoryForTheManagerIsReportedWithoutIconOrOwner)
{
    // The formats command of the settings dialog lists through this too.
    TempDir dir("treememory");
    CopyPlugin("stbimage", dir.path, "stbimage.spi");
    char list[261] = "junk";
    std::vector<SeenMessageBox> seen;
    CSusiePluginManager* manager = nullptr;
    {
        MessageBoxWatcher watcher;
        t_failNextAllocation = true;
        manager = LoadPluginTree(dir.path.c_str(), list);
        t_failNextAllocation = false;
        seen = watcher.Seen();
    }
    EXPECT_EQ(manager, nullptr);
    delete manager;
    ExpectOneRunMessage(seen, kNoManager, false);
    EXPECT_STREQ(list, "junk") << "the list was touched without a manager";
}
