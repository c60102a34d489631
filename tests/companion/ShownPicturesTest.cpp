// The names the tray shows for what monitors.txt records: the exact long
// names, also those that the ANSI code page cannot spell and that the
// file records by their short names.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MonitorMemory.h"
#include "companion/ShownPictures.h"
#include "companion/TrayIcon.h"
#include "tests/util/WideFiles.h"

namespace {

ShownPicture Entry(LONG left, const std::string& picture)
{
    ShownPicture entry = {};
    entry.place = RECT{left, 0, left + 1024, 768};
    lstrcpynA(entry.picture, picture.c_str(), sizeof entry.picture);
    return entry;
}

std::wstring Tip(const std::vector<std::wstring>& paths, int size = 128)
{
    std::vector<wchar_t> tip(size);
    MakeTrayTip(paths, tip.data(), size);
    return tip.data();
}

}  // namespace

TEST(ShownPictures, TheTipNamesEachMonitorsPictureAsItIsNamed)
{
    TempDir data("shown");
    const std::wstring folder = Widen(data.path) + L"\\한국";
    MakeDirW(folder);
    const std::wstring korean = folder + L"\\바다 풍경.bmp";
    WriteBytesW(korean, "BM");
    const std::string shortKorean = ShortPathOf(korean);
    ASSERT_FALSE(shortKorean.empty()) << "no short name";
    const std::string plain = data / "sea & sky.bmp";

    std::vector<std::wstring> paths;
    EXPECT_EQ(ReadShownPaths(data.path.c_str(), &paths), 0) << "no file, nothing known";
    EXPECT_EQ(Tip(paths), L"Velmora");

    ASSERT_TRUE(WriteMonitorMemory(data.path.c_str(), {Entry(0, shortKorean)}));
    ASSERT_EQ(ReadShownPaths(data.path.c_str(), &paths), 1);
    EXPECT_TRUE(paths[0] == korean) << Utf8(paths[0]);
    const std::wstring one = L"바다 풍경.bmp";
    EXPECT_TRUE(Tip(paths) == one) << Utf8(Tip(paths));

    // A picture gone since keeps the name it was recorded by.
    ASSERT_TRUE(WriteMonitorMemory(data.path.c_str(), {Entry(0, plain), Entry(1024, shortKorean), Entry(2048, "C:\\gone.bmp")}));
    ASSERT_EQ(ReadShownPaths(data.path.c_str(), &paths), 3);
    const std::wstring three = L"1: sea & sky.bmp\n2: 바다 풍경.bmp\n3: gone.bmp";
    EXPECT_TRUE(Tip(paths) == three) << Utf8(Tip(paths));
    EXPECT_TRUE(Tip(paths, 12) == L"1: sea & sk") << "cut to the size given";

    WriteBytes(data / "monitors.txt", "damaged");
    EXPECT_EQ(ReadShownPaths(data.path.c_str(), &paths), 0);
}
