#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "library/FolderVolume.h"
#include "library/FolderWalk.h"
#include "library/KeptFolderList.h"
#include "library/SkipNames.h"
#include "tests/support/TestFiles.h"
#include "util/DirectoryWalk.h"
#include "util/OverLimitNotice.h"

namespace {

// What one walk handed over: each file relative to the top, with its size.
std::map<std::string, unsigned long long> g_files;
std::string g_top;

int Collect(const char* dir, const char* fileName, CSusiePluginManager*)
{
    std::string path = std::string(dir) + "\\" + fileName;
    FileStamp stamp = {};
    EXPECT_EQ(GetWalkedFileStamp(&stamp), 1);
    EXPECT_TRUE(g_files.emplace(path.substr(g_top.size() + 1), stamp.size).second) << path;
    return 1;
}

FILETIME Hours(int hours)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value = {{now.dwLowDateTime, now.dwHighDateTime}};
    value.QuadPart += static_cast<LONGLONG>(hours) * 3600 * 10000000;
    return FILETIME{value.LowPart, value.HighPart};
}

// Sets a folder's write time, as a tool that keeps times does, or as a file
// system whose folders do not follow their entries would leave it.
void SetFolderTime(const std::string& path, const FILETIME& time)
{
    HANDLE folder = CreateFileW(Widen(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE) << path;
    EXPECT_TRUE(SetFileTime(folder, nullptr, nullptr, &time));
    CloseHandle(folder);
}

FILETIME FolderTime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
    return data.ftLastWriteTime;
}

class KeptList : public ::testing::Test {
protected:
    TempDir dir_{"kept"};
    std::string top_ = dir_ / "pictures";
    std::string list_ = dir_ / "folders-test.dat";
    SkipNames skip_;

    void SetUp() override
    {
        g_fullWalkMs = kFullWalkMs;
        MakeDir(top_);
        for (const char* folder : {"a", "a\\deep", "b", "c"}) {
            MakeDir(top_ + "\\" + folder);
        }
        for (const char* file : {"top.bmp", "a\\a1.bmp", "a\\a2.bmp", "a\\deep\\d.bmp", "b\\b.bmp", "c\\c.bmp"}) {
            Picture(file, "BM");
        }
    }

    void TearDown() override { g_fullWalkMs = kFullWalkMs; }

    void Picture(const std::string& relative, const std::string& bytes)
    {
        WriteBytes(top_ + "\\" + relative, bytes);
    }

    // Every folder an hour old, so that none counts as changed a moment ago.
    void Settle()
    {
        for (const char* folder : {"", "\\a", "\\a\\deep", "\\b", "\\c"}) {
            if (GetFileAttributesA((top_ + folder).c_str()) != INVALID_FILE_ATTRIBUTES) {
                SetFolderTime(top_ + folder, Hours(-1));
            }
        }
    }

    std::map<std::string, unsigned long long> Walk(const char* list)
    {
        const WalkRules rules = {&skip_, true};
        g_files.clear();
        g_top = top_;
        BeginFolderWalks();
        const int count = WalkFolder(top_.c_str(), 5, rules, "bmp", Collect, nullptr, list);
        EndFolderWalks();
        EXPECT_EQ(count, static_cast<int>(g_files.size()));
        return g_files;
    }

    std::map<std::string, unsigned long long> Walk() { return Walk(list_.c_str()); }

    // What a walk without a kept list finds: the truth.
    std::map<std::string, unsigned long long> Listed() { return Walk(nullptr); }
};

}  // namespace

TEST_F(KeptList, FilesAndFoldersAddedRemovedOrRenamedAreFoundThroughTheirFoldersTimes)
{
    Settle();
    EXPECT_EQ(Walk(), Listed());
    ASSERT_TRUE(FileExists(list_));

    // Each change moves the time of the folder it is made in.
    Picture("a\\added.bmp", "BM++");
    ASSERT_TRUE(DeleteFileA((top_ + "\\b\\b.bmp").c_str()));
    ASSERT_TRUE(MoveFileA((top_ + "\\c\\c.bmp").c_str(), (top_ + "\\c\\renamed.bmp").c_str()));
    MakeDir(top_ + "\\new");
    Picture("new\\n.bmp", "BM");
    ASSERT_TRUE(MoveFileA((top_ + "\\a\\deep").c_str(), (top_ + "\\a\\moved").c_str()));
    const auto truth = Listed();
    EXPECT_EQ(truth.count("a\\added.bmp"), 1u);
    EXPECT_EQ(truth.count("a\\moved\\d.bmp"), 1u);
    EXPECT_EQ(Walk(), truth);
    EXPECT_EQ(Walk(), truth);
}

TEST_F(KeptList, AFileRewrittenInPlaceIsFoundByTheNextFullWalk)
{
    Settle();
    Walk();
    // In place: the folder's entries, and so its time, stay as they were.
    HANDLE file = CreateFileA((top_ + "\\a\\a1.bmp").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "longer", 6, &written, nullptr));
    CloseHandle(file);
    EXPECT_EQ(Walk()["a\\a1.bmp"], 2u);
    g_fullWalkMs = 0;
    EXPECT_EQ(Walk()["a\\a1.bmp"], 8u);
    g_fullWalkMs = kFullWalkMs;
    EXPECT_EQ(Walk()["a\\a1.bmp"], 8u);
}

TEST_F(KeptList, AFolderChangedAMomentAgoIsListedAgainAlthoughItsTimeStays)
{
    Settle();
    // A time ahead of the clock: changed, as far as the walk can tell, in
    // this very tick.
    const FILETIME soon = Hours(1);
    SetFolderTime(top_ + "\\b", soon);
    Walk();
    Picture("b\\same-tick.bmp", "BM");
    SetFolderTime(top_ + "\\b", soon);
    EXPECT_EQ(Walk().count("b\\same-tick.bmp"), 1u);
}

// A folder whose time is set back after each change stands in for a volume
// whose folders keep the time they were made (FAT, exFAT).
TEST_F(KeptList, AVolumeWhoseFolderTimesHideChangesIsListedInFullOnceAFullWalkShowsIt)
{
    Settle();
    Walk();
    const FILETIME before = FolderTime(top_ + "\\a");
    Picture("a\\hidden1.bmp", "BM");
    SetFolderTime(top_ + "\\a", before);
    // Trusted until a full walk looks.
    EXPECT_EQ(Walk().count("a\\hidden1.bmp"), 0u);
    g_fullWalkMs = 0;
    EXPECT_EQ(Walk().count("a\\hidden1.bmp"), 1u);
    g_fullWalkMs = kFullWalkMs;
    Picture("a\\hidden2.bmp", "BM");
    SetFolderTime(top_ + "\\a", before);
    EXPECT_EQ(Walk().count("a\\hidden2.bmp"), 1u);
    EXPECT_EQ(Walk(), Listed());
}

TEST(FolderVolume, FatAndExFatFoldersDoNotShowTheirChanges)
{
    const struct {
        const wchar_t* name;
        bool shows;
    } cases[] = {{L"NTFS", true}, {L"ReFS", true}, {L"FAT", false}, {L"FAT32", false}, {L"fat16", false},
                 {L"exFAT", false}, {L"EXFAT", false}, {L"CDFS", true}, {L"", true}};
    for (const auto& each : cases) {
        EXPECT_EQ(FileSystemShowsChanges(each.name), each.shows) << static_cast<int>(wcslen(each.name));
    }
    FolderVolume volume = {};
    EXPECT_TRUE(ReadFolderVolume("C:\\", &volume));
    EXPECT_TRUE(volume.timesShowChanges);
}

TEST_F(KeptList, ADamagedCutShortOrForeignListIsStartedAnew)
{
    Settle();
    const auto truth = Listed();
    Walk();
    bool read = false;
    const std::string good = ReadBytes(list_, &read);
    ASSERT_TRUE(read);
    ASSERT_GT(good.size(), 100u);

    // Another folder's list, under this one's name.
    TempDir other("other");
    MakeDir(other / "x");
    WriteBytes(other / "x\\x.bmp", "BM");
    const std::string otherList = other / "folders-other.dat";
    {
        const WalkRules rules = {&skip_, true};
        g_top = other / "x";
        g_files.clear();
        BeginFolderWalks();
        WalkFolder(g_top.c_str(), 5, rules, "bmp", Collect, nullptr, otherList.c_str());
        EndFolderWalks();
    }
    const std::string foreign = ReadBytes(otherList);

    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x20;
    const std::string damaged[] = {"",
                                   good.substr(0, 10),
                                   good.substr(0, good.size() / 2),
                                   good.substr(0, good.size() - 1),
                                   good + "x",
                                   flipped,
                                   std::string(good.size(), '\0'),
                                   foreign};
    for (size_t i = 0; i < sizeof damaged / sizeof damaged[0]; ++i) {
        WriteBytes(list_, damaged[i]);
        EXPECT_EQ(Walk(), truth) << "case " << i;
        EXPECT_EQ(ReadBytes(list_).size(), good.size()) << "case " << i;
        EXPECT_EQ(Walk(), truth) << "case " << i;
    }
    // Walked with other rules, the list is made for them.
    EXPECT_EQ(Walk(), truth);
    const WalkRules rules = {&skip_, true};
    g_files.clear();
    g_top = top_;
    BeginFolderWalks();
    WalkFolder(top_.c_str(), 1, rules, "bmp", Collect, nullptr, list_.c_str());
    EndFolderWalks();
    EXPECT_EQ(g_files.size(), 1u);
}

TEST_F(KeptList, AWalkWhoseListCannotBeWrittenGoesOnWithout)
{
    Settle();
    const std::string list = dir_ / "no-such-folder\\folders-test.dat";
    EXPECT_EQ(Walk(list.c_str()), Listed());
    EXPECT_FALSE(FileExists(list));
    // A list that cannot be replaced is read all the same.
    Walk();
    ASSERT_TRUE(SetFileAttributesA(list_.c_str(), FILE_ATTRIBUTE_READONLY));
    Picture("b\\later.bmp", "BM");
    EXPECT_EQ(Walk(), Listed());
    SetFileAttributesA(list_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(KeptList, AListOverItsLimitIsWalkedWithoutAndNotedForTheDialog)
{
    Settle();
    // Sparse: a gigabyte of nothing costs no disk.
    HANDLE file = CreateFileA(list_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = kMaxKeptListBytes + 1;
    EXPECT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
    EXPECT_EQ(Walk(), Listed());
    std::vector<std::string> names;
    EXPECT_EQ(TakeOverLimitNotice(dir_.path.c_str(), &names), 1);
    EXPECT_EQ(names, std::vector<std::string>{"folders-test.dat"});
    // Made anew within its limit, and nothing more to say.
    EXPECT_LT(ReadBytes(list_).size(), 1000u);
    EXPECT_EQ(Walk(), Listed());
    EXPECT_EQ(TakeOverLimitNotice(dir_.path.c_str(), &names), 0);
}

// Marking a folder hidden moves no folder's time: the next full walk leaves
// it out, and that is no sign of a volume whose times hide changes.
TEST_F(KeptList, AFolderMarkedHiddenIsLeftOutByTheNextFullWalkWithoutDistrust)
{
    Settle();
    Walk();
    ASSERT_TRUE(SetFileAttributesA((top_ + "\\b").c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(Walk().count("b\\b.bmp"), 1u);
    g_fullWalkMs = 0;
    EXPECT_EQ(Walk().count("b\\b.bmp"), 0u);
    g_fullWalkMs = kFullWalkMs;
    // Still trusted: a change under a time set back is not seen.
    const FILETIME before = FolderTime(top_ + "\\a");
    Picture("a\\unseen.bmp", "BM");
    SetFolderTime(top_ + "\\a", before);
    EXPECT_EQ(Walk().count("a\\unseen.bmp"), 0u);
    SetFileAttributesA((top_ + "\\b").c_str(), FILE_ATTRIBUTE_NORMAL);
}
