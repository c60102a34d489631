// The picture memory in real change runs over real trees: which files a run
// opens and which ones it shows to a plug-in, counted at the system's file
// open and in the plug-in's own log of calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/ChangeRun.h"
#include "app/MonitorRun.h"
#include "app/PictureMemory.h"
#include "app/RandomDraw.h"
#include "app/RoundFile.h"
#include "app/RoundMemory.h"
#include "app/WallpaperList.h"
#include "bench/OpenCounter.h"
#include "susie/PluginGuard.h"
#include "susie/PluginTree.h"
#include "susie/SusiePluginManager.h"
#include "util/DirectoryWalk.h"
#include "tests/app/Pictures.h"
#include "tests/plugins/FixtureFormat.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"
#include "tests/util/WideFiles.h"

namespace {

// The round of a run of one folder.
int OpenRoundOf(const char* dataDir, const char* folder)
{
    const char* const folders[] = {folder};
    return OpenRound(dataDir, folders, 1);
}

// A TDAT picture's header alone: the plug-in learns its size from it.
std::string Tdat(int width, int height)
{
    return FixturePicture(width, height).substr(0, sizeof(FixtureHeader));
}

std::wstring Lower(std::wstring text)
{
    CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// A bitmap the desktop can show, pixels included.
std::string Showable(LONG width, LONG height)
{
    return BitmapHeaders(width, height, 54, static_cast<size_t>((width * 3 + 3) & ~3) * static_cast<size_t>(height));
}

// What one run did to the files of the tree.
struct RunRecord {
    std::set<std::string> opened;  // paths under the tree, as in the tree
    std::vector<std::string> asked;  // "Entry\tpath", every plug-in's calls
    std::string last;                // the picture the run set
    size_t messages = 0;
};

struct PictureMemory : ::testing::Test {
    WallpaperKeeper keeper{CurrentWallpaper()};
    TempDir dir{"picmem"};
    std::string pictures = dir / "pictures";
    std::string plugins = dir / "spi";
    std::string data = dir / "data";

    void SetUp() override
    {
        MakeDir(pictures);
        MakeDir(plugins);
        MakeDir(data);
        ShowWallpaper("C:\\before.bmp");
    }

    // A copy of the fixture decoder that logs every call with its path.
    std::string AddPlugin(const std::string& name)
    {
        CopyPlugin("tdat", plugins, name + "-tdat-log-paths.spi");
        return plugins + "\\" + name + "-tdat-log-paths.spi";
    }

    OptionData Options(int size, const std::string& tree = "") const
    {
        OptionData option = {};
        lstrcpynA(option.dir, (tree.empty() ? pictures : tree).c_str(), sizeof option.dir);
        lstrcpynA(option.plugin, plugins.c_str(), sizeof option.plugin);
        option.size = size;
        option.save = 0;
        return option;
    }

    std::string MemoryPath(const std::string& tree = "") const
    {
        char path[MAX_PATH + 1] = {};
        EXPECT_EQ(MakePictureMemoryPath(data.c_str(), (tree.empty() ? pictures : tree).c_str(), path), 1);
        return path;
    }

    std::vector<std::string> Logs() const
    {
        std::vector<std::string> logs;
        for (const std::string& name : ListDirectory(plugins)) {
            if (name.size() > 6 && name.compare(name.size() - 6, 6, ".calls") == 0) {
                logs.push_back(plugins + "\\" + name);
            }
        }
        return logs;
    }

    RunRecord Run(const OptionData& option)
    {
        for (const std::string& log : Logs()) {
            DeleteFileA(log.c_str());
        }
        RunRecord record;
        {
            MessageBoxWatcher watcher;
            EXPECT_EQ(StartCountingOpens(true), 1);
            ChangeWallpaper(&option, data.c_str());
            StopCountingOpens();
            record.messages = watcher.Seen().size();
        }
        const std::wstring tree = Lower(Widen(option.dir)) + L"\\";
        for (const std::wstring& name : OpenedNames()) {
            const size_t at = Lower(name).find(tree);
            if (at != std::wstring::npos) {
                char ansi[MAX_PATH * 2] = {};
                const std::wstring path = name.substr(at);
                WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr);
                // The walk opens each folder to know it however it is
                // reached; only pictures count here.
                const DWORD attributes = GetFileAttributesA(ansi);
                if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                    record.opened.insert(ansi);
                }
            }
        }
        for (const std::string& log : Logs()) {
            const std::string text = ReadBytes(log);
            for (size_t start = 0; start < text.size();) {
                const size_t end = text.find('\n', start);
                record.asked.push_back(text.substr(start, end - start));
                start = end == std::string::npos ? text.size() : end + 1;
            }
        }
        // The round file names the picture set last, the source of a converted one.
        char round[MAX_PATH + 1] = {};
        EXPECT_EQ(MakeRoundPath(data.c_str(), option.dir, round), 1);
        const std::string roundText = ReadBytes(round);
        const size_t last = roundText.find("\r\nlast\t");
        if (last != std::string::npos) {
            record.last = roundText.substr(last + 7, roundText.find("\r\n", last + 7) - last - 7);
        }
        return record;
    }

    // The tree's files a run opened or asked a plug-in about, but the
    // picture it set: what it did not take from the memory.
    static std::set<std::string> Learnt(const RunRecord& record)
    {
        std::set<std::string> learnt;
        for (const std::string& path : record.opened) {
            if (path != record.last) {
                learnt.insert(path);
            }
        }
        for (const std::string& call : record.asked) {
            const std::string path = call.substr(call.find('\t') + 1);
            if (path != record.last) {
                learnt.insert(path);
            }
        }
        return learnt;
    }

    // Pictures of every kind the memory knows: bitmaps and plug-in pictures
    // of the desktop's size and of others, one no plug-in reads, deeper too.
    void MakeTree()
    {
        MakeDir(pictures + "\\deeper");
        WriteBytes(pictures + "\\wide.bmp", Showable(1024, 768));
        WriteBytes(pictures + "\\small.bmp", BitmapHeaders(800, 600));
        WriteBytes(pictures + "\\wide.tdat", Tdat(1024, 768));
        WriteBytes(pictures + "\\large.tdat", Tdat(2048, 1536));
        WriteBytes(pictures + "\\small.tdat", Tdat(640, 480));
        WriteBytes(pictures + "\\noise.tdat", "not a picture");
        WriteBytes(pictures + "\\deeper\\wide.tdat", Tdat(1024, 768));
        WriteBytes(pictures + "\\deeper\\wide.bmp", Showable(1024, 768));
    }

    std::string P(const std::string& name) const { return pictures + "\\" + name; }

    std::set<std::string> AllTdat() const
    {
        return {P("wide.tdat"), P("large.tdat"), P("small.tdat"), P("noise.tdat"), P("deeper\\wide.tdat")};
    }
};

// Sets the file's write time `seconds` later than it is.
void Touch(const std::string& path, int seconds)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    FILETIME time = {};
    GetFileTime(file, nullptr, nullptr, &time);
    ULARGE_INTEGER value = {{time.dwLowDateTime, time.dwHighDateTime}};
    value.QuadPart += static_cast<ULONGLONG>(seconds) * 10000000ull;
    time.dwLowDateTime = value.LowPart;
    time.dwHighDateTime = value.HighPart;
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
}

FILETIME WriteTime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA attributes = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes);
    return attributes.ftLastWriteTime;
}

bool Contains(const std::string& bytes, const std::string& part)
{
    return bytes.find(part) != std::string::npos;
}

}  // namespace

TEST_F(PictureMemory, ASecondRunOpensAndAsksOnlyForThePictureItSets)
{
    MakeTree();
    AddPlugin("b");
    const RunRecord first = Run(Options(1));
    EXPECT_EQ(first.messages, 0u);
    // The first run learns every file; a bitmap is judged by its header.
    EXPECT_EQ(Learnt(first).size() + (first.last.empty() ? 0 : 1), 8u);
    const std::string memory = ReadBytes(MemoryPath());
    ASSERT_FALSE(memory.empty());
    const FILETIME written = WriteTime(MemoryPath());

    for (int size : {1, 2, 1}) {
        SCOPED_TRACE(size);
        const RunRecord again = Run(Options(size));
        EXPECT_EQ(again.messages, 0u);
        EXPECT_FALSE(again.last.empty());
        EXPECT_TRUE(Learnt(again).empty()) << *Learnt(again).begin();
        // Only the picture set is shown to a plug-in, to be decoded; its
        // size is not asked again.
        for (const std::string& call : again.asked) {
            EXPECT_NE(call.find("GetPictureInfo"), 0u) << call;
        }
        EXPECT_EQ(ReadBytes(MemoryPath()), memory);
        const FILETIME now = WriteTime(MemoryPath());
        EXPECT_EQ(CompareFileTime(&written, &now), 0);
    }
}

TEST_F(PictureMemory, OnlyChangedAndAddedFilesAreLearntAgainAndGoneOnesAreForgotten)
{
    MakeTree();
    AddPlugin("b");
    Run(Options(1));
    // Rewritten with its own size: only its time tells.
    WriteBytes(P("small.tdat"), Tdat(1024, 768));
    Touch(P("small.tdat"), 60);
    WriteBytes(P("small.bmp"), Showable(1024, 768));
    WriteBytes(P("added.tdat"), Tdat(1024, 768));
    ASSERT_TRUE(DeleteFileA(P("deeper\\wide.tdat").c_str()));

    const RunRecord second = Run(Options(1));
    std::set<std::string> expected = {P("small.tdat"), P("small.bmp"), P("added.tdat")};
    expected.erase(second.last);
    EXPECT_EQ(Learnt(second), expected);
    const std::string memory = ReadBytes(MemoryPath());
    EXPECT_TRUE(Contains(memory, "added.tdat"));
    EXPECT_FALSE(Contains(memory, "deeper\\wide.tdat"));
    EXPECT_TRUE(Contains(memory, "deeper\\wide.bmp"));
    EXPECT_TRUE(Learnt(Run(Options(1))).empty());
}

TEST_F(PictureMemory, ARunWithoutPluginsUsesTheBitmapsAndKeepsTheRest)
{
    MakeTree();
    AddPlugin("b");
    Run(Options(1));
    const std::string memory = ReadBytes(MemoryPath());
    OptionData bitmaps = Options(1);
    bitmaps.bitmapOnly = 1;
    const RunRecord without = Run(bitmaps);
    EXPECT_TRUE(Learnt(without).empty());
    EXPECT_TRUE(without.asked.empty());
    EXPECT_EQ(ReadBytes(MemoryPath()), memory);
    EXPECT_TRUE(Learnt(Run(Options(1))).empty());
}

TEST_F(PictureMemory, APluginAddedRemovedOrReplacedHasItsAnswersAskedAgain)
{
    MakeTree();
    // Which of two plug-ins the walk loads first.
    AddPlugin("a");
    AddPlugin("c");
    std::string early;
    std::string late;
    {
        char list[MAX_PATH + 1] = {};
        CSusiePluginManager* manager = LoadPluginTree(plugins.c_str(), list);
        ASSERT_NE(manager->GetAt(1), nullptr);
        early = manager->GetAt(0)->path;
        late = manager->GetAt(1)->path;
        delete manager;
    }
    const std::string side = dir / "side";
    MakeDir(side);
    const auto remove = [&](const std::string& module) {
        ASSERT_TRUE(MoveFileA(module.c_str(), (side + module.substr(module.rfind('\\'))).c_str()));
    };
    const auto restore = [&](const std::string& module) {
        ASSERT_TRUE(MoveFileA((side + module.substr(module.rfind('\\'))).c_str(), module.c_str()));
    };
    const std::set<std::string> everyTdat = AllTdat();
    std::set<std::string> readTdat = everyTdat;
    readTdat.erase(P("noise.tdat"));
    struct Case {
        const char* name;
        std::vector<std::string> before;  // loaded in the first run
        std::function<void()> change;
        std::set<std::string> learnt;  // what the next run asks again
    };
    const Case cases[] = {
        {"added before the reader", {late}, [&] { restore(early); }, everyTdat},
        // Only the file no plug-in read is asked of the new one.
        {"added after the reader", {early}, [&] { restore(late); }, {P("noise.tdat")}},
        // The file no plug-in read was asked of the one left.
        {"the reader removed", {early, late}, [&] { remove(early); }, readTdat},
        {"one after the reader removed", {early, late}, [&] { remove(late); }, {}},
        {"the reader replaced",
         {early},
         [&] {
             CopyPlugin("tdat", plugins, early.substr(early.rfind('\\') + 1));
             Touch(early, 60);
         },
         everyTdat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA(MemoryPath().c_str());
        for (const std::string& module : {early, late}) {
            const bool wanted = std::find(c.before.begin(), c.before.end(), module) != c.before.end();
            if (wanted != FileExists(module)) {
                wanted ? restore(module) : remove(module);
            }
        }
        EXPECT_EQ(Learnt(Run(Options(1))).size() + 1, 8u);
        c.change();
        // The order of the walk is the platform's: the case holds only
        // while the early one still comes first.
        char list[MAX_PATH + 1] = {};
        CSusiePluginManager* manager = LoadPluginTree(plugins.c_str(), list);
        const bool bothLoaded = manager->GetAt(1) != nullptr;
        ASSERT_TRUE(!bothLoaded || manager->GetAt(0)->path == early);
        delete manager;

        const RunRecord second = Run(Options(1));
        std::set<std::string> expected = c.learnt;
        expected.erase(second.last);
        EXPECT_EQ(Learnt(second), expected);
        EXPECT_TRUE(Learnt(Run(Options(1))).empty());
    }
}

// A plug-in loaded first that reads a format of its own and pictures the
// others are asked about: once it is removed, its own pictures are no longer
// listed, and what the others were asked again must still be remembered.
TEST_F(PictureMemory, WhatTheRunAfterAPluginsRemovalAskedIsNotAskedAgain)
{
    MakeTree();
    const std::string first = plugins + "\\a-stbimage.spi";
    CopyPlugin("stbimage", plugins, "a-stbimage.spi");
    AddPlugin("m");
    AddPlugin("q");
    {
        char list[MAX_PATH + 1] = {};
        CSusiePluginManager* manager = LoadPluginTree(plugins.c_str(), list);
        ASSERT_NE(manager->GetAt(2), nullptr);
        ASSERT_EQ(manager->GetAt(0)->path, first);
        delete manager;
    }
    WriteBytes(P("photo.png"), PngBytes(1024, 768));
    // Named as the others' pictures are, read only by the one removed.
    WriteBytes(P("photo.tdat"), PngBytes(1024, 768));
    const std::string aside = dir / "a-stbimage.spi";
    ASSERT_TRUE(MoveFileA(first.c_str(), aside.c_str()));
    Run(Options(1));
    ASSERT_TRUE(MoveFileA(aside.c_str(), first.c_str()));
    Run(Options(1));
    ASSERT_TRUE(MoveFileA(first.c_str(), aside.c_str()));

    const RunRecord removal = Run(Options(1));
    std::set<std::string> expected = {P("photo.tdat")};
    expected.erase(removal.last);
    EXPECT_EQ(Learnt(removal), expected);
    for (int run = 0; run < 2; ++run) {
        const RunRecord next = Run(Options(1));
        EXPECT_EQ(next.messages, 0u);
        EXPECT_TRUE(Learnt(next).empty()) << run << " " << *Learnt(next).begin();
    }
    // Back again, loaded before the others, it is asked about every picture
    // that is no bitmap once more.
    ASSERT_TRUE(MoveFileA(aside.c_str(), first.c_str()));
    const RunRecord back = Run(Options(1));
    expected = AllTdat();
    expected.insert({P("photo.tdat"), P("photo.png")});
    expected.erase(back.last);
    EXPECT_EQ(Learnt(back), expected);
    EXPECT_TRUE(Learnt(Run(Options(1))).empty());
}

// A run ended while it learns leaves what it learnt to the next one. While a
// plug-in call holds the walk, the memory file is what a run ended there
// leaves behind.
TEST_F(PictureMemory, ARunEndedWhileLearningLeavesWhatItLearntToTheNext)
{
    MakeTree();
    AddPlugin("b");
    // Last in the walk, which lists names in order, as NTFS does.
    const std::string held = P("zz-fault-pictureinfo-late.tdat");
    WriteBytes(held, Tdat(1024, 768));
    struct Restore {
        DWORD bound = g_pluginCallBoundMs;
        ~Restore()
        {
            g_pluginCallBoundMs = bound;
            g_memoryCheckpointMs = kMemoryCheckpointMs;
        }
    } restore;
    g_memoryCheckpointMs = 0;
    g_pluginCallBoundMs = INFINITE;
    char name[64];
    wsprintfA(name, "VelmoraFixtureWaiting-%lu", GetCurrentProcessId());
    HANDLE waiting = CreateEventA(nullptr, TRUE, FALSE, name);
    wsprintfA(name, "VelmoraFixtureLate-%lu", GetCurrentProcessId());
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, name);
    ASSERT_TRUE(waiting != nullptr && go != nullptr);
    const OptionData option = Options(1);
    std::thread run([&] { ChangeWallpaper(&option, data.c_str()); });
    EXPECT_EQ(WaitForSingleObject(waiting, INFINITE), WAIT_OBJECT_0);
    const std::string checkpoint = ReadBytes(MemoryPath());
    SetEvent(go);
    run.join();
    CloseHandle(go);
    CloseHandle(waiting);

    // As if the run had ended there.
    WriteBytes(MemoryPath(), checkpoint);
    ASSERT_TRUE(DeleteFileA(held.c_str()));
    std::set<std::string> before;
    std::set<std::string> after;
    for (const char* file : {"wide.bmp", "small.bmp", "wide.tdat", "large.tdat", "small.tdat", "noise.tdat",
                             "deeper\\wide.tdat", "deeper\\wide.bmp"}) {
        // As the memory names it: its length, two bytes, before it.
        const std::string named = std::string(1, static_cast<char>(std::strlen(file))) + '\0' + file;
        (Contains(checkpoint, named) ? before : after).insert(P(file));
    }
    EXPECT_FALSE(before.empty()) << "nothing learnt before the held call";
    const RunRecord next = Run(Options(1));
    after.erase(next.last);
    EXPECT_EQ(Learnt(next), after);
    EXPECT_TRUE(Learnt(Run(Options(1))).empty());
}

TEST_F(PictureMemory, ADamagedOrForeignMemoryIsLearntAgainWithoutAWord)
{
    MakeTree();
    AddPlugin("b");
    const std::string other = dir / "other";
    MakeDir(other);
    WriteBytes(other + "\\o.tdat", Tdat(1024, 768));
    Run(Options(1, other));
    const std::string foreign = ReadBytes(MemoryPath(other));
    ASSERT_FALSE(foreign.empty());

    struct Case {
        const char* name;
        std::function<void(const std::string& path, const std::string& whole)> damage;
    };
    const Case cases[] = {
        {"missing", [](const std::string& path, const std::string&) { DeleteFileA(path.c_str()); }},
        {"empty", [](const std::string& path, const std::string&) { WriteBytes(path, ""); }},
        {"not a memory", [](const std::string& path, const std::string&) { WriteBytes(path, "round 1\r\nend\r\n"); }},
        {"cut short", [](const std::string& path, const std::string& whole) { WriteBytes(path, whole.substr(0, whole.size() / 2)); }},
        {"one byte changed",
         [](const std::string& path, std::string whole) {
             whole[whole.size() / 2] ^= 0x01;
             WriteBytes(path, whole);
         }},
        {"another folder's", [&](const std::string& path, const std::string&) { WriteBytes(path, foreign); }},
        {"larger than 512 MiB",
         [](const std::string& path, const std::string& whole) {
             WriteBytes(path, whole);
             HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             ASSERT_NE(file, INVALID_HANDLE_VALUE);
             LARGE_INTEGER end;
             end.QuadPart = (512ll << 20) + 1;
             EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
             CloseHandle(file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA(MemoryPath().c_str());
        Run(Options(1));
        const std::string whole = ReadBytes(MemoryPath());
        ASSERT_FALSE(whole.empty());
        c.damage(MemoryPath(), whole);
        const RunRecord again = Run(Options(1));
        EXPECT_EQ(again.messages, 0u);
        EXPECT_EQ(Learnt(again).size() + 1, 8u);
        // Rebuilt: the next run asks nothing.
        EXPECT_TRUE(Learnt(Run(Options(1))).empty());
    }
}

TEST_F(PictureMemory, TwoFoldersUsedInTurnKeepTheirOwnMemories)
{
    MakeTree();
    AddPlugin("b");
    const std::string other = dir / "other";
    MakeDir(other);
    WriteBytes(other + "\\o.tdat", Tdat(1024, 768));
    WriteBytes(other + "\\p.tdat", Tdat(1024, 768));
    Run(Options(1));
    Run(Options(1, other));
    EXPECT_NE(MemoryPath(), MemoryPath(other));
    for (int turn = 0; turn < 2; ++turn) {
        EXPECT_TRUE(Learnt(Run(Options(1))).empty()) << turn;
        EXPECT_TRUE(Learnt(Run(Options(1, other))).empty()) << turn;
    }
}

TEST_F(PictureMemory, NamesOutsideTheCodePageAreKnownByTheirShortNamesWhileTheyLast)
{
    AddPlugin("b");
    // A short name keeps three letters of the extension: "bmp" is listed,
    // and the plug-in reads its own pictures by their head under any name.
    const std::wstring wide = Widen(pictures);
    WriteBytesW(wide + L"\\\xD55C\xAD6D.bmp", Tdat(1024, 768));
    WriteBytesW(wide + L"\\caf\x00E9.bmp", Showable(1024, 768));
    WriteBytes(P("plain.tdat"), Tdat(1024, 768));
    const std::string korean = ShortPathOf(wide + L"\\\xD55C\xAD6D.bmp");
    ASSERT_FALSE(korean.empty()) << "the volume keeps no short names";
    // The run names them in its folder's own spelling.
    const auto inTree = [&](const std::string& shortPath) { return P(shortPath.substr(shortPath.rfind('\\') + 1)); };
    const RunRecord first = Run(Options(1));
    std::set<std::string> all = {inTree(korean), inTree(ShortPathOf(wide + L"\\caf\x00E9.bmp")), P("plain.tdat")};
    all.erase(first.last);
    EXPECT_EQ(Learnt(first), all);
    EXPECT_TRUE(Learnt(Run(Options(1))).empty());

    // Renamed, it gets another short name: the old one is gone, the new
    // one is asked about, although size and time stayed.
    ASSERT_TRUE(MoveFileW((wide + L"\\\xD55C\xAD6D.bmp").c_str(), (wide + L"\\\xC870\xC120.bmp").c_str()));
    const std::string renamed = ShortPathOf(wide + L"\\\xC870\xC120.bmp");
    ASSERT_NE(renamed, korean);
    const RunRecord second = Run(Options(1));
    std::set<std::string> expected = {inTree(renamed)};
    expected.erase(second.last);
    EXPECT_EQ(Learnt(second), expected);
    EXPECT_FALSE(Contains(ReadBytes(MemoryPath()), korean.substr(korean.rfind('\\') + 1)));
}

namespace {

struct Listed {
    std::string path;
    LONG width;
    LONG height;
    std::string reader;

    bool operator==(const Listed& other) const
    {
        return path == other.path && width == other.width && height == other.height && reader == other.reader;
    }
};

std::vector<Listed> Listing(CSusiePluginManager* manager)
{
    std::vector<Listed> listing;
    for (int i = 0; i < GetWallpaperCount(); ++i) {
        const SIZE size = GetWallpaperSizeAt(i);
        CSusiePlugin* reader = FindWallpaperReader(i, manager);
        listing.push_back(Listed{GetWallpaperAt(i), size.cx, size.cy, reader != nullptr ? reader->path : ""});
    }
    return listing;
}

}  // namespace

TEST_F(PictureMemory, ItsSizesGiveTheFilterAndTheMonitorsTheSameCandidatesAndDraws)
{
    MakeTree();
    WriteBytes(P("tall.tdat"), Tdat(768, 1024));
    WriteBytes(P("tall.bmp"), Showable(768, 1024));
    WriteBytes(P("deeper\\band.bmp"), BitmapHeaders(1280, 624));
    WriteBytes(P("deeper\\band.tdat"), Tdat(1280, 624));
    AddPlugin("b");
    char list[MAX_PATH + 1] = "bmp;";
    CSusiePluginManager* manager = LoadPluginTree(plugins.c_str(), list);
    ASSERT_NE(manager, nullptr);
    struct Case {
        const char* name;
        int size;
        int orientation;
        std::vector<SIZE> monitors;
    };
    const Case cases[] = {
        {"the desktop, exactly", 1, 0, {}},
        {"the desktop, at least", 2, 0, {}},
        {"three monitors, exactly", 1, 0, {{1280, 624}, {768, 1024}, {1024, 768}}},
        {"three monitors, at least", 2, 0, {{1280, 624}, {768, 1024}, {1024, 768}}},
        {"two monitors, one that no picture suits", 1, 0, {{1920, 1080}, {1024, 768}}},
        {"orientation alone, the desktop", 0, 1, {}},
        {"orientation alone, two monitors", 0, 1, {{1280, 624}, {768, 1024}}},
        {"orientation and at least, two monitors", 2, 1, {{1280, 624}, {768, 1024}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_matchSize = c.size;
        g_matchOrientation = c.orientation;
        g_monitorSizes = c.monitors;
        std::vector<RECT> places;
        for (const SIZE& monitor : c.monitors.empty() ? std::vector<SIZE>{{1024, 768}} : c.monitors) {
            places.push_back(RECT{0, 0, monitor.cx, monitor.cy});
        }
        // The candidates of a walk, without the memory, with it new and
        // with it known, and what each monitor draws from them.
        std::vector<std::vector<Listed>> listings;
        std::vector<std::vector<std::string>> draws;
        std::vector<long> opens;
        DeleteFileA(MemoryPath().c_str());
        for (int walk = 0; walk < 3; ++walk) {
            ASSERT_EQ(StartCountingOpens(), 1);
            if (walk > 0) {
                ASSERT_EQ(OpenPictureMemory(data.c_str(), pictures.c_str(), list, manager), 1);
            }
            EnumFiles(pictures.c_str(), list, 5, AddWallpaper, manager);
            ClosePictureMemory();
            opens.push_back(StopCountingOpens());
            listings.push_back(Listing(manager));
            ASSERT_EQ(OpenRoundOf(data.c_str(), pictures.c_str()), 1);
            SeedRandom(11);
            std::vector<std::string> drawn;
            for (int round = 0; round < 3; ++round) {
                for (const RECT& place : places) {
                    const int index = DrawForMonitor(place, c.size, c.orientation, 1, nullptr);
                    drawn.push_back(index >= 0 ? GetWallpaperAt(index) : "");
                }
            }
            draws.push_back(drawn);
            CloseRound();
            ClearWallpaperList();
        }
        EXPECT_FALSE(listings[0].empty());
        EXPECT_EQ(listings[1], listings[0]);
        EXPECT_EQ(listings[2], listings[0]);
        EXPECT_EQ(draws[1], draws[0]);
        EXPECT_EQ(draws[2], draws[0]);
        EXPECT_GT(opens[0], 0);
        // Only the memory file itself is opened.
        EXPECT_EQ(opens[2], 1);
    }
    g_monitorSizes.clear();
    g_matchSize = 0;
    g_matchOrientation = 0;
    delete manager;
}
