#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/FolderMonitors.h"
#include "app/RandomDraw.h"
#include "app/RoundMemory.h"
#include "app/WallpaperList.h"
#include "tests/support/TestFiles.h"

namespace {

OptionData Folders(std::initializer_list<std::pair<const char*, const char*>> folders)
{
    OptionData option = {};
    int slot = 0;
    for (const auto& folder : folders) {
        lstrcpyA(FolderOf(&option, slot), folder.first);
        lstrcpyA(option.monitors[slot], folder.second);
        ++slot;
    }
    return option;
}

char* HeapPath(const std::string& text)
{
    char* path = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, text.size() + 1));
    lstrcpyA(path, text.c_str());
    return path;
}

// A candidate list of `sizes[f]` pictures in folder f.
void FillList(std::initializer_list<int> sizes)
{
    ClearWallpaperList();
    int folder = 0;
    for (int size : sizes) {
        BeginWallpaperFolder(folder);
        for (int i = 0; i < size; ++i) {
            ASSERT_EQ(AddWallpaperPath(HeapPath("C:\\f" + std::to_string(folder) + "\\" + std::to_string(i) + ".bmp")), 1);
        }
        ++folder;
    }
}

}  // namespace

TEST(FolderMonitors, AMonitorGetsTheFoldersThatNameItElseThoseWithoutAList)
{
    // Bits: folder 1 is 1, folder 2 is 2, folder 3 is 4 ...
    const struct Case {
        OptionData option;
        int monitors;
        unsigned expected[3];  // for monitors 1, 2, 3
        const char* what;
    } cases[] = {
        {Folders({{"A", ""}, {"B", ""}}), 3, {3, 3, 3}, "no lists: every folder everywhere"},
        {Folders({{"A", "2"}, {"B", ""}}), 3, {2, 1, 2}, "one folder for monitor 2, the other for the rest"},
        {Folders({{"A", "2"}, {"B", ""}}), 2, {2, 1, 0}, "the same on two monitors"},
        {Folders({{"A", " 1 , 3"}, {"B", "3"}, {"C", ""}}), 3, {1, 4, 3}, "two folders name monitor 3"},
        {Folders({{"A", "3"}, {"B", ""}}), 2, {3, 3, 0}, "monitor 3 removed: its folder serves every monitor"},
        {Folders({{"A", "3,9,x,0,-1"}, {"B", "1"}}), 2, {3, 1, 0}, "numbers that name no monitor are ignored"},
        {Folders({{"A", "1"}, {"B", "1"}}), 2, {3, 0, 0}, "a monitor no list names, and no folder without one"},
        {Folders({{"A", "2"}, {"", "1"}, {"C", ""}}), 2, {4, 1, 0}, "a list beside no folder takes nothing"},
        {Folders({{"A", "2x"}, {"B", "2"}}), 2, {1, 3, 0}, "a number with letters names none"},
    };
    for (const Case& c : cases) {
        for (int monitor = 1; monitor <= c.monitors; ++monitor) {
            EXPECT_EQ(FoldersOfMonitor(&c.option, monitor, c.monitors), c.expected[monitor - 1])
                << c.what << ", monitor " << monitor;
        }
    }
}

TEST(FolderMonitors, TheListsFollowTheNumbersSoAnotherPrimaryGetsMonitorOnesFolders)
{
    // The numbers are places in the layout, the primary first: whichever
    // monitor is primary now gets what monitor 1 is given.
    const OptionData option = Folders({{"Portrait", "2"}, {"Wide", "1,3"}});
    EXPECT_EQ(FoldersOfMonitor(&option, 1, 3), 2u);
    EXPECT_EQ(FoldersOfMonitor(&option, 2, 3), 1u);
    EXPECT_EQ(FoldersOfMonitor(&option, 3, 3), 2u);
}

// Hoeffding's bound: n draws of a share p stray from it by t or more with a
// chance of at most 2 exp(-2 n t^2). With t chosen for 10^-6, a faulty draw
// is caught and a sound one fails no more than once in a million runs. The
// generator's modulo bias, under 2^-15 for a count of 2, is added to t.
double Tolerance(int draws)
{
    return std::sqrt(std::log(2.0 / 1e-6) / (2.0 * draws)) + 1.0 / 32768;
}

TEST(FolderWeight, EachFolderIsAsLikelyAsAnotherWhateverItsSize)
{
    constexpr int kDraws = 20000;
    const double t = Tolerance(kDraws);
    FillList({20, 2000});
    TempDir data("weight");
    const char* const folders[] = {"C:\\f0", "C:\\f1"};
    SeedRandom(GetTickCount());
    for (int weight : {1, 0}) {
        g_folderWeight = weight;
        int small = 0;
        // One draw a run, as a change with one monitor makes; without
        // noRepeat and with nothing set, every run draws from all of them.
        for (int i = 0; i < kDraws; ++i) {
            ASSERT_EQ(OpenRound(data.path.c_str(), folders, 2), 1);
            const int index = DrawRoundPicture(0, nullptr, nullptr, nullptr, 0);
            CloseRound();
            ASSERT_GE(index, 0);
            small += GetWallpaperFolderAt(index) == 0 ? 1 : 0;
        }
        const double share = static_cast<double>(small) / kDraws;
        const double expected = weight == 1 ? 0.5 : 20.0 / 2020;
        EXPECT_NEAR(share, expected, t) << "folderWeight=" << weight;
    }
    g_folderWeight = 0;
    ClearWallpaperList();
}

TEST(FolderWeight, OnlyFoldersWithACandidateLeftAreDrawnAndTheRoundHolds)
{
    // A folder of one picture beside one of five: with the round, all six
    // are shown once in six draws, the small folder's as soon as drawn.
    FillList({1, 5});
    TempDir data("weightround");
    const char* const folders[] = {"C:\\f0", "C:\\f1"};
    SeedRandom(GetTickCount());
    g_folderWeight = 1;
    ASSERT_EQ(OpenRound(data.path.c_str(), folders, 2), 1);
    bool seen[6] = {};
    for (int i = 0; i < 6; ++i) {
        const int index = DrawRoundPicture(1, nullptr, nullptr, nullptr, 0);
        ASSERT_GE(index, 0);
        EXPECT_FALSE(seen[index]) << "drawn twice in one round: " << index;
        seen[index] = true;
    }
    // A monitor that takes only the big folder never gets the small one's.
    CloseRound();
    ASSERT_EQ(OpenRound(data.path.c_str(), folders, 2), 1);
    unsigned big = 2;
    for (int i = 0; i < 20; ++i) {
        const int index = DrawRoundPicture(0, IsOfFolders, &big, nullptr, 0);
        ASSERT_GE(index, 1);
    }
    CloseRound();
    g_folderWeight = 0;
    ClearWallpaperList();
}

TEST(FolderRange, EachFolderGetsItsOwnPositionsAndAnEmptyOrMissingFolderNone)
{
    FillList({2, 0, 3});
    const struct Case {
        int folder;
        int first;
        int end;
    } cases[] = {{0, 0, 2}, {1, 2, 2}, {2, 2, 5}, {3, 0, 0}};
    for (const Case& c : cases) {
        int first = -1;
        int end = -1;
        GetWallpaperFolderRange(c.folder, &first, &end);
        EXPECT_EQ(first, c.first) << "folder " << c.folder;
        EXPECT_EQ(end, c.end) << "folder " << c.folder;
    }

    // A list made without folder starts is folder 0's.
    ClearWallpaperList();
    ASSERT_EQ(AddWallpaperPath(HeapPath("C:\\a.bmp")), 1);
    int first = -1;
    int end = -1;
    GetWallpaperFolderRange(0, &first, &end);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 1);
    GetWallpaperFolderRange(1, &first, &end);
    EXPECT_EQ(end - first, 0);
    ClearWallpaperList();
}
