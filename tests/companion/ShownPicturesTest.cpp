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

std::wstring Tip(const std::vector<std::wstring>& paths, int size = 128, const wchar_t* pause = L"",
                 const wchar_t* failure = L"")
{
    std::vector<wchar_t> tip(size);
    MakeTrayTip(pause, failure, paths, tip.data(), size);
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
    const std::wstring cut = L"1: s…\n2: 바…\n3: g…";
    EXPECT_TRUE(Tip(paths, 18) == cut) << "cut evenly to the size given: " << Utf8(Tip(paths, 18));

    WriteBytes(data / "monitors.txt", "damaged");
    EXPECT_EQ(ReadShownPaths(data.path.c_str(), &paths), 0);
}

// The tip's room goes to the pause first, then to what went wrong, then to
// the pictures, whose names are cut evenly so that every monitor is named.
TEST(ShownPictures, TheTipPutsThePauseAndTheFailureFirst)
{
    const std::vector<std::wstring> two = {L"C:\\p\\" + std::wstring(100, L'a') + L".bmp",
                                           L"C:\\p\\" + std::wstring(100, L'b') + L".bmp"};
    const std::wstring pause = L"一時停止中 (15:30まで)";
    const std::wstring failure = L"設定された壁紙ディレクトリが見つかりません";
    const struct {
        const char* name;
        const wchar_t* pause;
        const wchar_t* failure;
        std::vector<std::wstring> paths;
        std::wstring tip;
    } cases[] = {
        {"nothing to say", L"", L"", {}, L"Velmora"},
        {"a pause alone", pause.c_str(), L"", {}, pause},
        {"a failure alone", L"", failure.c_str(), {}, failure},
        {"all three", pause.c_str(), failure.c_str(), {L"C:\\p\\sea.bmp"}, pause + L"\n" + failure + L"\nsea.bmp"},
        {"long names cut evenly", pause.c_str(), failure.c_str(), two,
         pause + L"\n" + failure + L"\n1: " + std::wstring(40, L'a') + L"…\n2: " + std::wstring(40, L'b') + L"…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring tip = Tip(c.paths, 128, c.pause, c.failure);
        EXPECT_TRUE(tip == c.tip) << Utf8(tip);
        EXPECT_LE(tip.size(), 127u);
    }
    // A failure that fills the tip alone is cut, and leaves no room.
    const std::wstring huge(200, L'x');
    EXPECT_TRUE(Tip(two, 128, L"", huge.c_str()) == std::wstring(127, L'x'));
}
