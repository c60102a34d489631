#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "library/FolderWalk.h"
#include "library/SkipNames.h"
#include "settings/OptionData.h"
#include "settings/OptionFile.h"
#include "tests/support/TestFiles.h"

namespace {

std::vector<std::string> g_walked;

int Collect(const char* dir, const char* fileName, CSusiePluginManager*)
{
    std::string path = dir;
    if (path.back() != '\\') {
        path += '\\';
    }
    g_walked.push_back(path + fileName);
    return 1;
}

// The files one walk hands over, relative to `top`, in a set.
std::set<std::string> Walk(const std::string& top, int levels, const char* skip, bool skipHidden,
                           const std::string& folder = "", const char* list = nullptr)
{
    SkipNames names;
    EXPECT_TRUE(ParseSkipNames(skip, &names));
    const WalkRules rules = {&names, skipHidden};
    g_walked.clear();
    const int count = WalkFolder((folder.empty() ? top : folder).c_str(), levels, rules, "bmp", Collect, nullptr, list);
    EXPECT_EQ(count, static_cast<int>(g_walked.size()));
    std::set<std::string> relative;
    for (const std::string& path : g_walked) {
        relative.insert(path.substr(top.size() + 1));
    }
    return relative;
}

void Picture(const std::string& path)
{
    WriteBytes(path, "BM");
}

}  // namespace

TEST(FolderWalk, LevelsGiveHowDeepAndAnyOtherValueIsFive)
{
    TempDir dir("levels");
    std::string folder = dir.path;
    // A picture on each of seven levels: d1\d2\...
    for (int level = 1; level <= 7; ++level) {
        Picture(folder + "\\p.bmp");
        folder += "\\d" + std::to_string(level);
        MakeDir(folder);
    }
    for (int levels = 1; levels <= 5; ++levels) {
        BeginFolderWalks();
        EXPECT_EQ(Walk(dir.path, levels, "", false).size(), static_cast<size_t>(levels)) << levels;
        EndFolderWalks();
    }
    BeginFolderWalks();
    EXPECT_EQ(Walk(dir.path, 1, "", false), std::set<std::string>{"p.bmp"});
    EndFolderWalks();
    // What option.ini's other values mean is the run's to say (WalkLevels).
    for (int levels : {0, -1, 6, 99}) {
        EXPECT_EQ(WalkLevels(levels), 5) << levels;
    }
}

TEST(FolderWalk, EveryDefaultNameIsLeftOutWithoutRegardToCaseAndTheKeyEmptiedWalksAll)
{
    TempDir dir("skip");
    // Each name in two spellings: the second, in another folder, differs in case.
    const char* const leftOut[] = {"@eaDir", "#recycle", "#snapshot", "$RECYCLE.BIN", "System Volume Information",
                                   ".thumbnails", "photos\\@EADIR", "photos\\#Recycle", "photos\\#SNAPSHOT",
                                   "photos\\$Recycle.Bin", "photos\\system volume information"};
    const char* const kept[] = {"photos", "eaDir", "recycle", "a.b", "x@eaDir", "System Volume", "snapshot#"};
    std::set<std::string> keptFiles;
    std::set<std::string> allFiles;
    for (const char* name : kept) {
        MakeDir(dir / name);
        Picture(dir / name + "\\p.bmp");
        keptFiles.insert(std::string(name) + "\\p.bmp");
        allFiles.insert(std::string(name) + "\\p.bmp");
    }
    for (const char* name : leftOut) {
        MakeDir(dir / name);
        Picture(dir / name + "\\p.bmp");
        allFiles.insert(std::string(name) + "\\p.bmp");
    }
    Picture(dir / "top.bmp");
    keptFiles.insert("top.bmp");
    allFiles.insert("top.bmp");
    // Hidden folders are walked here: under Wine a name with a dot reads as
    // hidden, and ".*" must leave ".thumbnails" out on its own.
    BeginFolderWalks();
    EXPECT_EQ(Walk(dir.path, 5, kDefaultSkip, false), keptFiles);
    EndFolderWalks();
    BeginFolderWalks();
    EXPECT_EQ(Walk(dir.path, 5, "", false), allFiles);
    EndFolderWalks();
}

TEST(FolderWalk, ATrailingStarMatchesAnyEndAndSpacesAndEmptyNamesMeanNothing)
{
    TempDir dir("star");
    for (const char* name : {"tmp", "tmpfiles", "TMP2", "atmp", "cache", "caches", "keep"}) {
        MakeDir(dir / name);
        Picture(dir / name + "\\p.bmp");
    }
    BeginFolderWalks();
    EXPECT_EQ(Walk(dir.path, 5, " tmp* ;; cache ;*;", false),
              (std::set<std::string>{"atmp\\p.bmp", "caches\\p.bmp", "keep\\p.bmp"}));
    EndFolderWalks();
}

TEST(FolderWalk, HiddenAndSystemFoldersAreLeftOutUnlessAskedAndTheTopFolderIsAlwaysWalked)
{
    TempDir dir("hidden");
    const std::string top = dir / "@eaDir";
    MakeDir(top);
    Picture(top + "\\top.bmp");
    for (const char* name : {"hidden", "system", "plain"}) {
        MakeDir(top + "\\" + name);
        Picture(top + "\\" + name + "\\p.bmp");
    }
    ASSERT_TRUE(SetFileAttributesA((top + "\\hidden").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesA((top + "\\system").c_str(), FILE_ATTRIBUTE_SYSTEM));
    BeginFolderWalks();
    EXPECT_EQ(Walk(top, 5, kDefaultSkip, true), (std::set<std::string>{"top.bmp", "plain\\p.bmp"}));
    EndFolderWalks();
    BeginFolderWalks();
    EXPECT_EQ(Walk(top, 5, kDefaultSkip, false),
              (std::set<std::string>{"top.bmp", "plain\\p.bmp", "hidden\\p.bmp", "system\\p.bmp"}));
    EndFolderWalks();
    SetFileAttributesA((top + "\\hidden").c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA((top + "\\system").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The same folder twice, however typed, and a folder inside another: each
// picture is handed over by the first walk that reaches it.
TEST(FolderWalk, AFolderWalkedBeforeIsNotWalkedAgain)
{
    TempDir dir("twice");
    MakeDir(dir / "inner");
    Picture(dir / "outer.bmp");
    Picture(dir / "inner\\inner.bmp");
    std::string upper = dir.path;
    CharUpperA(&upper[0]);

    BeginFolderWalks();
    EXPECT_EQ(Walk(dir.path, 5, "", false), (std::set<std::string>{"outer.bmp", "inner\\inner.bmp"}));
    EXPECT_TRUE(Walk(dir.path, 5, "", false, dir / "inner").empty());
    EXPECT_TRUE(Walk(upper, 5, "", false, upper + "\\").empty());
    EndFolderWalks();

    BeginFolderWalks();
    EXPECT_EQ(Walk(dir.path, 5, "", false, dir / "inner"), std::set<std::string>{"inner\\inner.bmp"});
    EXPECT_EQ(Walk(dir.path, 5, "", false), std::set<std::string>{"outer.bmp"});
    EndFolderWalks();

    // One walk's levels do not hide a folder from the next one.
    BeginFolderWalks();
    EXPECT_EQ(Walk(dir.path, 1, "", false), std::set<std::string>{"outer.bmp"});
    EXPECT_EQ(Walk(dir.path, 5, "", false, dir / "inner"), std::set<std::string>{"inner\\inner.bmp"});
    EndFolderWalks();
}

// A folder inside another, walked deeper than the outer one reaches,
// adds what lies below the outer one's levels, and nothing twice.
TEST(FolderWalk, AFolderInsideAnotherAddsWhatLiesBeyondTheOuterLevels)
{
    TempDir dir("deeper");
    MakeDir(dir / "x");
    MakeDir(dir / "x\\y");
    MakeDir(dir / "x\\y\\z");
    for (const char* picture : {"top.bmp", "x\\x.bmp", "x\\y\\y.bmp", "x\\y\\z\\z.bmp"}) {
        Picture(dir / picture);
    }
    BeginFolderWalks();
    EXPECT_EQ(Walk(dir.path, 2, "", false), (std::set<std::string>{"top.bmp", "x\\x.bmp"}));
    EXPECT_EQ(Walk(dir.path, 5, "", false, dir / "x"), (std::set<std::string>{"x\\y\\y.bmp", "x\\y\\z\\z.bmp"}));
    EndFolderWalks();
}

// Made by tests/library/loop-folder.sh: a\up leads back to the top folder,
// b\a-again to a, through symbolic links.
TEST(FolderWalk, LinksBackUpOrAcrossGiveEachPictureOnce)
{
    const std::string top = "C:\\velmora-loop\\pictures";
    DWORD attributes = GetFileAttributesA((top + "\\a\\up").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "the loop fixture is not in place";
    ASSERT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    BeginFolderWalks();
    EXPECT_EQ(Walk(top, 5, "", false), (std::set<std::string>{"top.bmp", "a\\a.bmp", "b\\b.bmp"}));
    EndFolderWalks();
    // Through the link first: the folder it leads to is walked there.
    BeginFolderWalks();
    EXPECT_EQ(Walk(top, 1, "", false, top + "\\b\\a-again"), std::set<std::string>{"b\\a-again\\a.bmp"});
    EXPECT_EQ(Walk(top, 5, "", false), (std::set<std::string>{"top.bmp", "b\\b.bmp"}));
    EndFolderWalks();
    // Walked again from the kept list, made and then read: the folders an
    // hour old, so that the second walk takes them from the list.
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER old = {{now.dwLowDateTime, now.dwHighDateTime}};
    old.QuadPart -= 3600ull * 10000000;
    const FILETIME hourAgo = {old.LowPart, old.HighPart};
    for (const char* folder : {"", "\\a", "\\b"}) {
        HANDLE handle = CreateFileA((top + folder).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &hourAgo));
        CloseHandle(handle);
    }
    TempDir data("loop-list");
    const std::string list = data / "folders-loop.dat";
    for (int walk = 0; walk < 2; ++walk) {
        BeginFolderWalks();
        EXPECT_EQ(Walk(top, 5, "", false, "", list.c_str()), (std::set<std::string>{"top.bmp", "a\\a.bmp", "b\\b.bmp"}));
        EndFolderWalks();
        EXPECT_TRUE(FileExists(list));
    }
}

TEST(FolderWalk, AFolderThatIsNotThereOrIsAFileGivesMinusOne)
{
    TempDir dir("gone");
    Picture(dir / "file.bmp");
    SkipNames names;
    const WalkRules rules = {&names, true};
    BeginFolderWalks();
    for (const std::string& folder : {dir / "missing", dir / "file.bmp", std::string("Q:\\nowhere")}) {
        g_walked.clear();
        EXPECT_EQ(WalkFolder(folder.c_str(), 5, rules, "bmp", Collect, nullptr), -1) << folder;
        EXPECT_TRUE(g_walked.empty());
    }
    EndFolderWalks();
}
