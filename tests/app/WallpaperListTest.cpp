/*
 * Checks the candidate list a walk fills and the random numbers used to draw from it. AddWallpaper
 * joins folder and name, applies the size filter when g_matchSize is set and appends the path;
 * AddWallpaperPath appends a finished string directly. The list and the flag are shared by the
 * whole program, so the fixture resets both around each of its tests. The generator keeps its
 * state between calls too, so its tests seed it before drawing.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RandomDraw.h"
#include "app/WallpaperList.h"
#include "tests/app/Pictures.h"
#include "tests/support/TestFiles.h"
#include "util/DirectoryWalk.h"

namespace {

// Copies the paths, so the result stays valid after ClearWallpaperList.
std::vector<std::string> Listed()
{
    std::vector<std::string> paths;
    for (int i = 0; i < GetWallpaperCount(); ++i) {
        paths.push_back(GetWallpaperAt(i));
    }
    return paths;
}

// The extra byte is for the terminator that lstrcpyA writes. The tests do not free the block once
// AddWallpaperPath has it.
char* HeapCopy(const std::string& text)
{
    char* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, text.size() + 1));
    lstrcpyA(copy, text.c_str());
    return copy;
}

// Candidate list and match flag as a change run leaves them.
struct ListFixture : ::testing::Test {
    // Cleared here as well as in TearDown, because tests outside this fixture may have left
    // entries behind.
    void SetUp() override
    {
        ClearWallpaperList();
        g_matchSize = 0;
    }
    void TearDown() override
    {
        ClearWallpaperList();
        g_matchSize = 0;
    }
};

using AddWallpaperTest = ListFixture;

}  // namespace

TEST_F(AddWallpaperTest, JoinsWithOneSeparatorInWalkOrder)
{
    // Without the size filter nothing is opened, so the files need not exist.
    EXPECT_EQ(AddWallpaper("C:\\Pictures", "sea.bmp", nullptr), 1);
    EXPECT_EQ(AddWallpaper("D:\\", "sky.bmp", nullptr), 1);
    // 表 ends in the byte 0x5C, yet is no separator.
    EXPECT_EQ(AddWallpaper("C:\\\x95\x5C", "a.png", nullptr), 1);
    // In code page 932 the byte 0x95 starts a two-byte character, so only the last backslash here
    // is a separator. A check of the final byte alone would get this folder right but join the
    // previous one without a separator.
    EXPECT_EQ(AddWallpaper("C:\\\x95\x5C\\", "b.png", nullptr), 1);
    const std::vector<std::string> expected = {"C:\\Pictures\\sea.bmp", "D:\\sky.bmp", "C:\\\x95\x5C\\a.png",
                                               "C:\\\x95\x5C\\b.png"};
    EXPECT_EQ(Listed(), expected);
    // Four entries occupy positions 0 to 3; the position on either side gives null.
    EXPECT_EQ(GetWallpaperAt(-1), nullptr);
    EXPECT_EQ(GetWallpaperAt(4), nullptr);

    ClearWallpaperList();
    EXPECT_EQ(GetWallpaperCount(), 0);
    EXPECT_EQ(GetWallpaperAt(0), nullptr);
    EXPECT_EQ(AddWallpaper("C:\\again", "x.bmp", nullptr), 1);
    EXPECT_EQ(Listed(), std::vector<std::string>{"C:\\again\\x.bmp"});
}

TEST_F(AddWallpaperTest, APathOver260CharactersIsNoCandidate)
{
    const std::string dir = "C:\\" + std::string(200, 'd');  // 203 characters
    struct Case {
        std::string dir;
        size_t nameLength;
        bool listed;
    };
    const Case cases[] = {
        {dir, 56, true},         // 203 + 1 + 56 = 260
        {dir, 57, false},        // 261: would be cut to another file's name
        {dir + "\\", 56, true},  // 204 + 56 = 260, the separator is there already
        {dir + "\\", 57, false},
        {std::string(260, 'x'), 5, false},
    };
    for (const Case& c : cases) {
        ClearWallpaperList();
        // nameLength includes the four characters of ".bmp", so 56 means 52 times 'n' plus the
        // extension, and a length below 4 would wrap round.
        const std::string name = std::string(c.nameLength - 4, 'n') + ".bmp";
        EXPECT_EQ(AddWallpaper(c.dir.c_str(), name.c_str(), nullptr), c.listed ? 1 : 0)
            << c.dir.size() << " + " << c.nameLength;
        EXPECT_EQ(GetWallpaperCount(), c.listed ? 1 : 0);
        if (c.listed) {
            // The longest path allowed is kept whole, not cut.
            EXPECT_EQ(std::string(GetWallpaperAt(0)).size(), 260u);
        }
    }
}

TEST_F(AddWallpaperTest, SizeFilterWithoutPluginsKeepsOnlyBitmapsOfTheDesktopSize)
{
    TempDir dir("addsize");
    WriteBytes(dir / "fits.bmp", BitmapHeaders(1024, 768));
    WriteBytes(dir / "small.bmp", BitmapHeaders(800, 600));
    WriteBytes(dir / "fits.png", PngBytes(1024, 768));

    // The null context means no plug-ins, so fits.png is left out although its size is right:
    // nothing can read it. The expected list holds only on a 1024 x 768 desktop.
    g_matchSize = 1;
    for (const char* name : {"fits.bmp", "small.bmp", "fits.png", "missing.bmp"}) {
        AddWallpaper(dir.path.c_str(), name, nullptr);
    }
    EXPECT_EQ(Listed(), std::vector<std::string>{dir / "fits.bmp"});

    // With the filter off every reported file is a candidate, readable or not.
    ClearWallpaperList();
    // The flag takes effect at the next AddWallpaper call, without any other setup.
    g_matchSize = 0;
    for (const char* name : {"small.bmp", "fits.png", "missing.bmp"}) {
        AddWallpaper(dir.path.c_str(), name, nullptr);
    }
    EXPECT_EQ(GetWallpaperCount(), 3);
}

TEST_F(AddWallpaperTest, ANullPathIsNotAppended)
{
    ASSERT_EQ(AddWallpaperPath(HeapCopy("a")), 1);
    EXPECT_EQ(AddWallpaperPath(nullptr), 0);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"a"}));
}

TEST_F(AddWallpaperTest, KeepsTheSizeAndTimeOnlyAWalkListed)
{
    TempDir dir("addstamp");
    WriteBytes(dir / "a.bmp", "twelve bytes");
    ASSERT_EQ(EnumFiles(dir.path.c_str(), "bmp", 1, AddWallpaper, nullptr), 1);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA((dir / "a.bmp").c_str(), GetFileExInfoStandard, &data));
    FileStamp stamp = {};
    ASSERT_EQ(GetWallpaperStampAt(0, &stamp), 1);
    EXPECT_EQ(stamp.size, 12u);
    // The high half is widened before the shift, since shifting a 32-bit DWORD by 32 is undefined.
    EXPECT_EQ(stamp.writeTime, (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                   data.ftLastWriteTime.dwLowDateTime);

    // Added outside a walk, a path has none, and neither has a position
    // outside the list.
    EXPECT_EQ(AddWallpaper(dir.path.c_str(), "a.bmp", nullptr), 1);
    ASSERT_EQ(AddWallpaperPath(HeapCopy(dir / "a.bmp")), 1);
    // Recognisable values, to show that a failed call leaves the caller's stamp untouched.
    // Positions 1 and 2 exist but have no stamp; 3 and -1 are outside the list.
    const FileStamp before = {1, 2};
    for (int index : {1, 2, 3, -1}) {
        stamp = before;
        EXPECT_EQ(GetWallpaperStampAt(index, &stamp), 0) << index;
        EXPECT_EQ(stamp.size, 1u);
        EXPECT_EQ(stamp.writeTime, 2u);
    }
}

TEST(RandomDraw, FollowsTheLinearCongruentialSequence)
{
    // The well-known sequence of this generator from seed 1.
    SeedRandom(1);
    // These values follow from state = state * 214013 + 2531011, with bits 16 to 30 as the result:
    // seed 1 gives 2745024, and 2745024 >> 16 is 41.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected) {
        EXPECT_EQ(DrawRandom(), value);
    }
    // Up to 32768 entries an index is one draw modulo the count.
    for (int count : {1, 2, 3, 1000, 32767, 32768}) {
        // The same seed is set again before RandomIndex runs, so both loops see the same draws. An
        // index that used up more than one draw would put the two out of step.
        SeedRandom(12345);
        std::vector<int> draws;
        for (int i = 0; i < 50; ++i) {
            draws.push_back(DrawRandom() % count);
        }
        SeedRandom(12345);
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(RandomIndex(count), draws[static_cast<size_t>(i)]) << count;
        }
    }
}

TEST(RandomDraw, EveryPositionOfALargeListIsReachable)
{
    // A single draw ends at 32767, so 32769 is the smallest count with a position it cannot reach.
    for (int count : {32769, 40000, 100000}) {
        SeedRandom(static_cast<unsigned int>(count));
        std::vector<bool> seen(static_cast<size_t>(count));
        int missing = count;
        // 40 draws per position on average make a missed one very unlikely, and the fixed seed
        // makes the outcome repeatable. The loop ends early once everything has been seen.
        for (int i = 0; i < 40 * count && missing > 0; ++i) {
            const int index = RandomIndex(count);
            ASSERT_GE(index, 0);
            ASSERT_LT(index, count);
            if (!seen[static_cast<size_t>(index)]) {
                seen[static_cast<size_t>(index)] = true;
                --missing;
            }
        }
        EXPECT_EQ(missing, 0) << count;
    }
}
