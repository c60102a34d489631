// The round's draw over a candidate list, with its file in a real folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/RandomDraw.h"
#include "app/RoundFile.h"
#include "app/RoundMemory.h"
#include "app/WallpaperList.h"
#include "tests/support/TestFiles.h"
#include "util/DirectoryWalk.h"

namespace {

// The round of a run of one folder.
int OpenRoundOf(const char* dataDir, const char* folder)
{
    const char* const folders[] = {folder};
    return OpenRound(dataDir, folders, 1);
}

char* HeapCopy(const std::string& text)
{
    char* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, text.size() + 1));
    lstrcpyA(copy, text.c_str());
    return copy;
}

struct RoundDraw : ::testing::Test {
    void SetUp() override { ClearWallpaperList(); }
    void TearDown() override
    {
        CloseRound();
        ClearWallpaperList();
    }

    // `count` real pictures, listed by the walk as a run lists them: the
    // round keeps the sizes and times the walk found.
    void List(int count)
    {
        for (int i = 0; i < count; ++i) {
            WriteBytes(pictures / ("p" + std::to_string(i) + ".bmp"), std::string(10 + static_cast<size_t>(i), 'x'));
        }
        Walk();
    }

    void Walk()
    {
        ClearWallpaperList();
        EnumFiles(pictures.path.c_str(), "bmp", 1, AddWallpaper, nullptr);
    }

    // One run's walk and single draw that is set: the drawn path, or "".
    std::string Run(const std::string& avoid = "")
    {
        Walk();
        EXPECT_EQ(OpenRoundOf(data.path.c_str(), pictures.path.c_str()), 1);
        const char* const avoided[] = {avoid.empty() ? nullptr : avoid.c_str()};
        const int index = DrawRoundPicture(1, nullptr, nullptr, avoided, 1);
        if (index >= 0) {
            SetRoundLastPicture(index);
        }
        const std::string drawn = index >= 0 ? GetWallpaperAt(index) : "";
        EXPECT_EQ(CloseRound(), index >= 0 ? 1 : 0);
        return drawn;
    }

    TempDir pictures{"roundpics"};
    TempDir data{"rounddata"};
};

// Whether the round file's text names the picture at `path` as it is now.
bool NamesPicture(const std::string& round, const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path;
    const FileStamp stamp = {(static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                             (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                 data.ftLastWriteTime.dwLowDateTime};
    const ULONGLONG key = RoundPictureKey(path.c_str(), stamp);
    char line[24];
    wsprintfA(line, "\r\n%08lX%08lX\r\n", static_cast<unsigned long>(key >> 32), static_cast<unsigned long>(key));
    return round.find(line) != std::string::npos;
}

int Even(int index, void*)
{
    return index % 2 == 0;
}

}  // namespace

TEST_F(RoundDraw, NeverTheAvoidedOneAndAnyOtherOfALargeList)
{
    TempDir dir("large");
    ASSERT_EQ(AddWallpaperPath(HeapCopy("C:\\only.bmp")), 1);
    ASSERT_EQ(OpenRoundOf(dir.path.c_str(), "C:\\"), 1);
    const char* const only[] = {"C:\\only.bmp"};
    EXPECT_EQ(DrawRoundPicture(0, nullptr, nullptr, only, 1), -1);
    // Letter case makes another picture.
    const char* const upper[] = {"C:\\ONLY.BMP"};
    EXPECT_EQ(DrawRoundPicture(0, nullptr, nullptr, upper, 1), 0);
    CloseRound();

    ClearWallpaperList();
    const int count = 40000;
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(AddWallpaperPath(HeapCopy("C:\\p\\" + std::to_string(i) + ".bmp")), 1);
    }
    ASSERT_EQ(OpenRoundOf(dir.path.c_str(), "C:\\p"), 1);
    const int current = 32770;
    const char* const avoid[] = {GetWallpaperAt(current)};
    SeedRandom(20261222);
    int beyondOneDraw = 0;
    for (int i = 0; i < 20000; ++i) {
        const int index = DrawRoundPicture(0, nullptr, nullptr, avoid, 1);
        ASSERT_NE(index, current);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, count);
        beyondOneDraw += index > 32767 ? 1 : 0;
    }
    // About 18 % of the list lies past position 32767.
    EXPECT_GT(beyondOneDraw, 2000);
}

TEST_F(RoundDraw, RunsGoThroughTheWholeListBeforeARepeat)
{
    List(5);
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        std::set<std::string> round;
        std::string previous;
        for (int run = 0; run < 10; ++run) {
            // Every run avoids nothing: the round alone keeps a new round
            // from starting with the last picture of the old one.
            const std::string drawn = Run();
            ASSERT_FALSE(drawn.empty());
            EXPECT_NE(drawn, previous) << run;
            EXPECT_TRUE(round.insert(drawn).second) << "a repeat within a round, run " << run;
            if (round.size() == 5) {
                round.clear();
            }
            previous = drawn;
        }
    }
}

TEST_F(RoundDraw, DrawsOfOneRunShareTheRound)
{
    List(6);
    SeedRandom(7);
    ASSERT_EQ(OpenRoundOf(data.path.c_str(), pictures.path.c_str()), 1);
    // Two monitors that take even positions only, and one that takes any.
    const int first = DrawRoundPicture(1, Even, nullptr, nullptr, 0);
    const int second = DrawRoundPicture(1, Even, nullptr, nullptr, 0);
    const int third = DrawRoundPicture(1, Even, nullptr, nullptr, 0);
    EXPECT_EQ(std::set<int>({first, second, third}), std::set<int>({0, 2, 4}));
    // The even ones are used up while odd ones are left: no new round, and
    // a fourth even draw repeats one of them.
    const int fourth = DrawRoundPicture(1, Even, nullptr, nullptr, 0);
    EXPECT_EQ(fourth % 2, 0);
    const int odd = DrawRoundPicture(1, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(odd % 2, 1);
    // What cannot be set is never drawn again and does not count as shown.
    DropRoundPicture(odd);
    for (int i = 0; i < 2; ++i) {
        const int next = DrawRoundPicture(1, nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(next % 2, 1);
        EXPECT_NE(next, odd);
    }
    SetRoundLastPicture(first);
    ASSERT_EQ(CloseRound(), 1);

    // The next run finds all but the dropped one shown.
    ASSERT_EQ(OpenRoundOf(data.path.c_str(), pictures.path.c_str()), 1);
    EXPECT_STREQ(GetRoundLastPicture(), GetWallpaperAt(first));
    EXPECT_EQ(DrawRoundPicture(1, nullptr, nullptr, nullptr, 0), odd);
}

TEST_F(RoundDraw, ThePictureFileDecidesWhetherItWasShown)
{
    // A file changed under the same name is a new picture; an added one
    // joins the round, a removed one leaves it.
    List(3);
    SeedRandom(3);
    const std::string shown = Run();
    ASSERT_FALSE(shown.empty());
    WriteBytes(shown, "another picture of another size");
    std::set<std::string> next;
    for (int run = 0; run < 3; ++run) {
        next.insert(Run());
    }
    EXPECT_EQ(next, (std::set<std::string>{pictures / "p0.bmp", pictures / "p1.bmp", pictures / "p2.bmp"}));
}

TEST_F(RoundDraw, AnotherSizeOrTimeUnderTheSameNameIsANewPicture)
{
    // The next run avoids the picture shown now, so it stays in the round
    // file only while it still counts as shown.
    struct Case {
        const char* what;
        int growBy;        // bytes added, the write time put back
        int laterSeconds;  // the write time moved on, the size kept
        bool stillShown;
    };
    const Case cases[] = {
        {"rewritten as it was, the write time put back", 0, 0, true},
        {"rewritten in the same second, longer", 5, 0, false},
        {"same size, written later", 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        List(3);
        char roundPath[MAX_PATH + 1];
        ASSERT_EQ(MakeRoundPath(data.path.c_str(), pictures.path.c_str(), roundPath), 1);
        DeleteFileA(roundPath);
        SeedRandom(11);
        const std::string shown = Run();
        ASSERT_FALSE(shown.empty());

        WIN32_FILE_ATTRIBUTE_DATA before;
        ASSERT_TRUE(GetFileAttributesExA(shown.c_str(), GetFileExInfoStandard, &before));
        const std::string bytes = ReadBytes(shown);
        WriteBytes(shown, bytes + std::string(static_cast<size_t>(c.growBy), 'y'));
        ULARGE_INTEGER time = {{before.ftLastWriteTime.dwLowDateTime, before.ftLastWriteTime.dwHighDateTime}};
        time.QuadPart += static_cast<ULONGLONG>(c.laterSeconds) * 10000000u;
        const FILETIME written = {time.LowPart, time.HighPart};
        HANDLE file = CreateFileA(shown.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
        CloseHandle(file);

        const std::string next = Run(shown);
        ASSERT_FALSE(next.empty());
        EXPECT_NE(next, shown);
        const std::string round = ReadBytes(roundPath);
        EXPECT_TRUE(NamesPicture(round, next)) << round;
        EXPECT_EQ(NamesPicture(round, shown), c.stillShown) << round;
    }
}

TEST_F(RoundDraw, RoundFileNameComesFromTheFolderAsItIs)
{
    char a[261];
    char b[261];
    ASSERT_EQ(MakeRoundPath("C:\\data", "D:\\Pictures\\Wall", a), 1);
    ASSERT_EQ(MakeRoundPath("C:\\data", "d:\\pictures\\wall\\", b), 1);
    EXPECT_STREQ(a, b);
    // FNV-1a of "D:\PICTURES\WALL".
    EXPECT_STREQ(a, "C:\\data\\round-BA3A9D36.txt");
    ASSERT_EQ(MakeRoundPath("C:\\data", "D:\\Pictures\\Other", b), 1);
    EXPECT_STRNE(a, b);
    const std::string deep(250, 'd');
    EXPECT_EQ(MakeRoundPath(deep.c_str(), "C:\\", a), 0);
}
