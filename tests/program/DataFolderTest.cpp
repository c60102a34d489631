// Where the built program keeps its files: beside itself when that folder
// can be written, else in the per-user folder %LOCALAPPDATA%\Velmora.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/ResourceIds.h"
#include "tests/app/Pictures.h"
#include "tests/program/ProgramDriver.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"
#include "tests/util/WideFiles.h"

namespace {

const char kBefore[] = "C:\\before.bmp";
// Made read-only by tests/program/readonly-folder.sh before these tests.
const char kReadOnlyRoot[] = "C:\\velmora-readonly";
const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t kLocalAppData[] = L"Local AppData";

std::string Picture()
{
    return BitmapHeaders(8, 6, 54, 8 * 3 * 6);
}

// Where the program's per-user folder is, whether it exists or not.
std::wstring UserFolderW()
{
    wchar_t folder[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT,
                               folder),
              S_OK);
    return std::wstring(folder) + L"\\Velmora";
}

// The ANSI spelling of an existing path: itself when it is ASCII, else its
// short form; "" when there is none.
std::string Ansi(const std::wstring& path)
{
    for (wchar_t c : path) {
        if (c >= 0x80) {
            return ShortPathOf(path);
        }
    }
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ? std::string(path.begin(), path.end()) : "";
}

// True when nothing can be made in `folder` nor the program in it opened
// for writing.
bool WritesFail(const std::string& folder)
{
    const std::string probe = folder + "\\probe.txt";
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        DeleteFileA(probe.c_str());
        return false;
    }
    file = CreateFileA((folder + "\\Velmora.exe").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return true;
}

// Each test starts and ends without a per-user folder, with the shell's
// folder as it was, and with the writable folders of the read-only copies
// empty: all of them are shared by the tests of the prefix.
class DataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                        nullptr);
        DWORD bytes = sizeof saved_;
        hadValue_ = RegQueryValueExW(key_, kLocalAppData, nullptr, &type_, reinterpret_cast<BYTE*>(saved_),
                                     &bytes) == ERROR_SUCCESS;
        Clean();
        ShowWallpaper(kBefore);
    }
    void TearDown() override
    {
        if (hadValue_) {
            RegSetValueExW(key_, kLocalAppData, 0, type_, reinterpret_cast<const BYTE*>(saved_),
                           static_cast<DWORD>((lstrlenW(saved_) + 1) * sizeof(wchar_t)));
        } else {
            RegDeleteValueW(key_, kLocalAppData);
        }
        RegCloseKey(key_);
        Clean();
    }

    void SetLocalAppData(const std::wstring& folder)
    {
        ASSERT_EQ(RegSetValueExW(key_, kLocalAppData, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                                 static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        ASSERT_EQ(UserFolderW(), folder + L"\\Velmora") << "the shell does not follow its registry";
    }

    static std::string ReadOnly(const char* copy) { return std::string(kReadOnlyRoot) + "\\" + copy; }

private:
    void Clean()
    {
        const std::string user = Ansi(UserFolderW());
        if (!user.empty()) {
            RemoveTree(user);
        }
        for (const char* copy : {"with-options", "fresh"}) {
            for (const char* sub : {"\\pictures", "\\spi"}) {
                const std::string dir = ReadOnly(copy) + sub;
                for (const std::string& name : ListDirectory(dir)) {
                    RemoveTree(dir + "\\" + name);
                }
            }
        }
    }

    HKEY key_ = nullptr;
    bool hadValue_ = false;
    DWORD type_ = REG_EXPAND_SZ;
    wchar_t saved_[MAX_PATH] = {};
};

std::vector<std::string> RoundFiles(const std::string& dir)
{
    std::vector<std::string> found;
    for (const std::string& name : ListDirectory(dir)) {
        if (name.compare(0, 6, "round-") == 0) {
            found.push_back(name);
        }
    }
    return found;
}

}  // namespace

TEST_F(DataFolder, ARunFromAReadOnlyFolderWritesIntoTheUserFolder)
{
    const std::string folder = ReadOnly("with-options");
    ASSERT_TRUE(WritesFail(folder)) << "the folder can be written: no test";
    const std::vector<std::string> before = ListDirectory(folder);
    CopyPlugin("stbimage", folder + "\\spi", "stbimage.spi");
    WriteBytes(folder + "\\pictures\\photo.png", PngBytes(37, 21));

    RunningProgram run(folder + "\\Velmora.exe");
    ASSERT_TRUE(EndsQuietly(run));
    const std::string user = Ansi(UserFolderW());
    ASSERT_FALSE(user.empty()) << "no per-user folder was made";
    EXPECT_EQ(WallpaperNow(), user + "\\convert.bmp");
    EXPECT_EQ(ReadBytes(user + "\\convert.bmp").size(), 54u + 112u * 21u);
    EXPECT_EQ(RoundFiles(user).size(), 1u);
    EXPECT_EQ(ListDirectory(folder), before);
}

// The dialog of a program in a read-only folder saves per user, so that file
// wins there over the one the folder came with: else a save would be lost.
TEST_F(DataFolder, SettingsSavedPerUserWinOverTheReadOnlyFoldersOwn)
{
    const std::string folder = ReadOnly("with-options");
    ASSERT_TRUE(WritesFail(folder)) << "the folder can be written: no test";
    WriteBytes(folder + "\\pictures\\theirs.bmp", Picture());
    const std::wstring userW = UserFolderW();
    MakeDirW(userW);
    const std::string user = Ansi(userW);
    MakeDir(user + "\\mine");
    WriteBytes(user + "\\mine\\mine.bmp", Picture());
    WriteBytes(user + "\\option.ini", "[OPTION]\r\ndir=" + user + "\\mine\r\nsave=0\r\n");

    RunningProgram run(folder + "\\Velmora.exe");
    ASSERT_TRUE(EndsQuietly(run));
    EXPECT_EQ(WallpaperNow(), user + "\\mine\\mine.bmp");
}

TEST_F(DataFolder, TheFirstStartFromAReadOnlyFolderSavesPerUserAndSaysWhere)
{
    const std::string folder = ReadOnly("fresh");
    ASSERT_TRUE(WritesFail(folder)) << "the folder can be written: no test";
    WriteBytes(folder + "\\pictures\\sea.bmp", Picture());
    {
        RunningProgram run(folder + "\\Velmora.exe");
        HWND dialog = run.WaitForSettings();
        ASSERT_NE(dialog, nullptr);
        SetTextOf(GetDlgItem(dialog, IDC_WALLPAPER_DIR), "pictures");
        PostClick(dialog, IDOK);
        HWND box = run.WaitForOtherDialog(dialog);
        ASSERT_NE(box, nullptr) << "no word of where the settings went";
        const BoxContents contents = ReadBox(box);
        const std::string saved = Ansi(UserFolderW()) + "\\option.ini";
        EXPECT_EQ(contents.caption, kSavedCaption);
        EXPECT_EQ(contents.text, kSavedElsewhere + saved);
        EXPECT_EQ(contents.owner, dialog);
        PostClick(box, IDOK);
        DWORD code = 1;
        ASSERT_TRUE(run.WaitForExit(&code));
        EXPECT_NE(ReadBytes(saved).find("\r\ndir=pictures\r\n"), std::string::npos);
    }
    EXPECT_FALSE(FileExists(folder + "\\option.ini"));

    // The next start reads them and changes the wallpaper.
    RunningProgram run(folder + "\\Velmora.exe");
    ASSERT_TRUE(EndsQuietly(run));
    EXPECT_EQ(WallpaperNow(), folder + "\\pictures\\sea.bmp");
}

TEST_F(DataFolder, AnOptionFileBesideTheProgramWins)
{
    InstalledProgram program("besideprogram");
    MakeDir(program.dir / "mine");
    MakeDir(program.dir / "theirs");
    WriteBytes(program.dir / "mine\\a.bmp", Picture());
    WriteBytes(program.dir / "theirs\\b.bmp", Picture());
    const std::wstring user = UserFolderW();
    MakeDirW(user);
    WriteBytes(Ansi(user) + "\\option.ini", "[OPTION]\r\ndir=theirs\r\nsave=0\r\n");

    // Without one beside it, the per-user file is read; the program's folder
    // can be written, so that is where the run writes.
    {
        RunningProgram run(program.exe);
        ASSERT_TRUE(EndsQuietly(run));
        EXPECT_EQ(WallpaperNow(), program.dir / "theirs\\b.bmp");
        EXPECT_EQ(RoundFiles(program.dir.path).size(), 1u);
        EXPECT_TRUE(RoundFiles(Ansi(user)).empty());
    }
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=mine\r\nsave=0\r\n");
    RunningProgram run(program.exe);
    ASSERT_TRUE(EndsQuietly(run));
    EXPECT_EQ(WallpaperNow(), program.dir / "mine\\a.bmp");
}

TEST_F(DataFolder, AUserFolderOutsideTheCodePageIsReachedOrTheRunSaysSo)
{
    const std::string folder = ReadOnly("with-options");
    ASSERT_TRUE(WritesFail(folder)) << "the folder can be written: no test";
    WriteBytes(folder + "\\pictures\\sea.bmp", Picture());
    TempDir base("userfolder");
    const std::wstring korean = Widen(base.path) + L"\\\xD55C\xAD6D";
    MakeDirW(korean);

    SetLocalAppData(korean);
    {
        RunningProgram run(folder + "\\Velmora.exe");
        ASSERT_TRUE(EndsQuietly(run));
        EXPECT_EQ(WallpaperNow(), folder + "\\pictures\\sea.bmp");
        const std::string spelled = Ansi(korean + L"\\Velmora");
        ASSERT_FALSE(spelled.empty()) << "no folder was made";
        EXPECT_EQ(RoundFiles(spelled).size(), 1u);
    }

    // A folder that cannot be made: the run says so and changes nothing.
    SetLocalAppData(korean + L"\\\xC5C6\xC74C");
    ShowWallpaper(kBefore);
    RunningProgram run(folder + "\\Velmora.exe");
    HWND box = run.WaitForOtherDialog(nullptr);
    ASSERT_NE(box, nullptr) << "no message";
    const BoxContents contents = ReadBox(box);
    EXPECT_EQ(contents.caption, "ERROR");
    EXPECT_EQ(contents.text, kNoDataFolder) << Hex(contents.text);
    EXPECT_TRUE(contents.icon);
    PostClick(box, IDOK);
    DWORD code = 1;
    ASSERT_TRUE(run.WaitForExit(&code));
    EXPECT_EQ(WallpaperNow(), kBefore);
}
