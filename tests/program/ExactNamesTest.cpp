// The built program with files and folders whose names code page 932 cannot
// spell: each is reached as itself, or not at all.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "resources/ResourceIds.h"
#include "tests/app/Pictures.h"
#include "tests/program/FolderBrowser.h"
#include "tests/program/ProgramDriver.h"
#include "tests/program/SettingsWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/util/WideFiles.h"

namespace {

const char kBefore[] = "C:\\before.bmp";
const char kNoExactSpelling[] =
    "フォルダの名前に、この環境の文字コードで表せない文字が含まれています\r\n"
    "短い名前(8.3形式)もないため、このフォルダは使用できません。別のフォルダを指定して下さい";

// With its pixels: a desktop may paint it.
std::string Picture()
{
    return BitmapHeaders(8, 6, 54, 8 * 3 * 6);
}

// The value of `key` in an option file's text, or "(none)".
std::string OptionValue(const std::string& file, const std::string& key)
{
    const std::string marker = "\r\n" + key + "=";
    const size_t at = file.find(marker);
    if (at == std::string::npos) {
        return "(none)";
    }
    const size_t begin = at + marker.size();
    return file.substr(begin, file.find("\r\n", begin) - begin);
}

// Puts `text` on the clipboard and pastes it into `edit` of the program.
void Paste(HWND edit, const std::wstring& text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    ASSERT_NE(memory, nullptr);
    CopyMemory(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    // The clipboard owns the memory from here on.
    EXPECT_NE(SetClipboardData(CF_UNICODETEXT, memory), nullptr);
    CloseClipboard();
    DWORD_PTR result = 0;
    SendMessageTimeoutW(edit, WM_PASTE, 0, 0, SMTO_NORMAL, kWaitMs, &result);
}

void TypeWide(HWND edit, const std::wstring& text)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, kWaitMs,
                        &result);
}

}  // namespace

TEST(ExactNames, EachLookAlikeNameBecomesTheWallpaperAsItself)
{
    // ñ.bmp spelled with a look-alike names n.bmp; ¥x.bmp names x.bmp.
    InstalledProgram program("lookalike");
    MakeDir(program.dir / "pictures");
    const std::wstring pictures = Widen(program.dir / "pictures");
    const std::vector<std::wstring> names = {L"\x00F1.bmp", L"n.bmp", L"\x00A5x.bmp", L"x.bmp"};
    for (const std::wstring& name : names) {
        WriteBytesW(pictures + L"\\" + name, Picture());
    }
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nsave=1\r\n");
    ShowWallpaper(kBefore);

    // A draw never repeats the current wallpaper, so each run picks one of
    // three: forty runs miss a picture about once in a million.
    std::set<size_t> became;
    for (int run = 0; run < 40 && became.size() < names.size(); ++run) {
        RunningProgram start(program.exe);
        ASSERT_TRUE(EndsQuietly(start));
        const std::string now = WallpaperNow();
        SCOPED_TRACE(now);
        const std::wstring longNow = LongPathOf(now);
        ASSERT_FALSE(longNow.empty()) << "the wallpaper names no file";
        EXPECT_EQ(LongPathOf(StoredWallpaper()), longNow) << "stored: " << StoredWallpaper();
        size_t which = names.size();
        for (size_t i = 0; i < names.size(); ++i) {
            if (longNow == pictures + L"\\" + names[i]) {
                which = i;
            }
        }
        ASSERT_LT(which, names.size()) << Utf8(longNow) << " is none of the pictures";
        EXPECT_TRUE(SameFile(now, pictures + L"\\" + names[which]));
        became.insert(which);
    }
    EXPECT_EQ(became.size(), names.size()) << "a picture never became the wallpaper";
}

TEST(ExactNames, StartUpFromAKoreanFolderReadsItsOptionFile)
{
    TempDir base("korean");
    const std::wstring dir = Widen(base.path) + L"\\\xD55C\xAD6D";  // 한국
    MakeDirW(dir);
    ASSERT_TRUE(CopyFileW(Widen(BuiltProgram()).c_str(), (dir + L"\\Velmora.exe").c_str(), FALSE))
        << GetLastError();
    MakeDir(base / "pictures");
    WriteBytes(base / "pictures\\sea.bmp", Picture());
    WriteBytesW(dir + L"\\option.ini", "[OPTION]\r\ndir=" + base / "pictures" + "\r\nsave=0\r\n");
    ShowWallpaper(kBefore);

    // Started by its short path, the program still learns its long name.
    const std::string exe = ShortPathOf(dir + L"\\Velmora.exe");
    ASSERT_FALSE(exe.empty());
    {
        RunningProgram run(exe);
        // Without its option file it would have opened the settings dialog.
        EXPECT_TRUE(EndsQuietly(run));
    }
    EXPECT_EQ(WallpaperNow(), base / "pictures\\sea.bmp");
}

TEST(ExactNames, AFolderNamedJoseTypedOrPastedIsSavedSpelledSoThatItNamesIt)
{
    InstalledProgram program("jose");
    const std::wstring jose = Widen(program.dir.path) + L"\\Jos\x00E9";
    MakeDirW(jose);
    MakeDirW(jose + L"\\spi");
    MakeDir(program.dir / "Jose");  // where a look-alike spelling points
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    TypeWide(settings.Item(IDC_WALLPAPER_DIR), jose);
    Paste(settings.Item(IDC_PLUGIN_DIR), jose + L"\\spi");
    Click(settings.dialog, IDOK);
    settings.ExpectClosed();

    const std::string file = ReadBytes(program.IniPath());
    const std::string dir = OptionValue(file, "dir");
    const std::string plugin = OptionValue(file, "plugin");
    EXPECT_TRUE(SameFile(dir, jose)) << file;
    EXPECT_TRUE(SameFile(plugin, jose + L"\\spi")) << file;
}

TEST(ExactNames, AFolderWithNoSpellingIsRefusedWithAMessage)
{
    InstalledProgram program("refuse");
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    // No such folder, so there is no short name either.
    TypeWide(settings.Item(IDC_WALLPAPER_DIR), Widen(program.dir.path) + L"\\Ma\x00F1" L"ana");

    for (int command : {IDOK, IDC_CHANGE_NOW}) {
        SCOPED_TRACE(command);
        PostClick(settings.dialog, command);
        HWND box = settings.run->WaitForOtherDialog(settings.dialog);
        ASSERT_NE(box, nullptr) << "no message";
        const BoxContents contents = ReadBox(box);
        EXPECT_EQ(contents.caption, "ERROR");
        EXPECT_EQ(contents.text, kNoExactSpelling) << Hex(contents.text);
        EXPECT_EQ(contents.owner, settings.dialog);
        EXPECT_TRUE(contents.icon);
        PostClick(box, IDOK);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); })) << "the message box stayed";
        EXPECT_TRUE(settings.StaysOpen());
    }
    EXPECT_FALSE(FileExists(program.IniPath())) << "the refused folder was saved";
    Click(settings.dialog, IDCANCEL);
    settings.ExpectClosed();
}

TEST(ExactNames, AChosenFolderNamedJoseComesBackSpelledSoThatItNamesIt)
{
    InstalledProgram program("choosejose");
    BrowsedFolder browsed("jose");
    const std::string pictures = browsed / "pictures";
    MakeDir(pictures);
    const std::wstring jose = Widen(pictures) + L"\\Jos\x00E9";
    MakeDirW(jose);
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    HWND edit = settings.Item(IDC_WALLPAPER_DIR);
    SetTextOf(edit, pictures);

    HWND browser = OpenBrowser(settings, IDC_BROWSE_WALLPAPER, "Select to Wallpaper Directory.");
    ASSERT_NE(browser, nullptr);
    SelectFirstSubfolder(browser);
    Press(settings, browser, IDOK);

    const std::string shown = TextOf(edit);
    EXPECT_EQ(shown.find('?'), std::string::npos) << shown;
    EXPECT_TRUE(SameFile(shown, jose)) << shown;
    Click(settings.dialog, IDCANCEL);
    settings.ExpectClosed();
}
