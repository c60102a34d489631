// The dialog's ログオン時に壁紙を変更する: a shortcut in the Startup folder,
// which a logon (here wineboot, which starts what a logon starts) runs.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <string>

#include "resources/ResourceIds.h"
#include "tests/app/Pictures.h"
#include "tests/program/ProgramDriver.h"
#include "tests/program/SettingsWindow.h"
#include "tests/support/TestFiles.h"

namespace {

// Asks the shell where the Startup folder is now, so a changed registry value is followed. A
// folder that does not exist does not give S_OK, and the failure is only recorded: an ASSERT_
// cannot return from a function with a result.
std::wstring StartupShortcut()
{
    wchar_t folder[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, folder), S_OK);
    return std::wstring(folder) + L"\\Velmora.lnk";
}

// target and workDir count only when read is true. It stays false when the file is missing or any
// step of reading it fails.
struct Shortcut {
    bool read = false;
    std::wstring target;
    std::wstring workDir;
};

// The shortcut as the shell reads it back.
Shortcut ReadShortcut(const std::wstring& path)
{
    Shortcut shortcut;
    // Paired with the CoUninitialize at the end, which must come after both interfaces are
    // released.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    // The chain stops at the first failure, so a pointer that was never obtained is still null for
    // the checks before Release.
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
        wchar_t target[MAX_PATH] = {};
        wchar_t workDir[MAX_PATH] = {};
        // SLGP_RAWPATH gives the path as the link stores it, without expanding environment
        // variables.
        shortcut.read = SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
                        SUCCEEDED(link->GetWorkingDirectory(workDir, MAX_PATH));
        shortcut.target = target;
        shortcut.workDir = workDir;
    }
    if (file != nullptr) {
        file->Release();
    }
    if (link != nullptr) {
        link->Release();
    }
    CoUninitialize();
    return shortcut;
}

// Opens the dialog, sets the logon box as asked, saves.
void SaveAtLogon(const InstalledProgram& program, bool checked, bool* wasChecked)
{
    // If the dialog does not open, the assertion leaves only this helper and *wasChecked keeps the
    // caller's value. Callers therefore preset the value they do not expect.
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    *wasChecked = settings.Checked(IDC_AT_LOGON);
    // A click toggles the box, so it is sent only when the state differs from the one wanted.
    if (*wasChecked != checked) {
        Click(settings.dialog, IDC_AT_LOGON);
    }
    Click(settings.dialog, IDOK);
    settings.ExpectClosed();
}

}  // namespace

TEST(StartupShortcut, MadeReadBackRunAtLogonAndRemoved)
{
    const std::wstring path = StartupShortcut();
    // A shortcut left by an earlier run would break the expectation that the box starts unchecked.
    DeleteFileW(path.c_str());
    InstalledProgram program("atlogon");
    MakeDir(program.dir / "pictures");
    // 8 pixels of 3 bytes make rows of 24 bytes, a multiple of four that needs no padding; 6 rows
    // give 144.
    WriteBytes(program.dir / "pictures\\sea.bmp", BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\n");

    bool wasChecked = true;
    SaveAtLogon(program, true, &wasChecked);
    EXPECT_FALSE(wasChecked);
    const Shortcut made = ReadShortcut(path);
    ASSERT_TRUE(made.read) << "no shortcut in the Startup folder";
    EXPECT_TRUE(made.target == Widen(program.exe));
    EXPECT_TRUE(made.workDir == Widen(program.dir.path));
    // The line ends on both sides make this match the whole line, not a longer key or number.
    EXPECT_NE(ReadBytes(program.IniPath()).find("\r\natLogon=1\r\n"), std::string::npos);

    // A logon starts it: a normal start, which changes the wallpaper. The
    // relative wallpaper folder is found from the working directory.
    ShowWallpaper("C:\\before.bmp");
    const std::string wineboot = "C:\\windows\\system32\\wineboot.exe";
    RunningProgram logon(wineboot);
    DWORD code = 1;
    EXPECT_TRUE(logon.WaitForExit(&code));
    // wineboot's exit does not mean the program it started is done, so the wallpaper is polled.
    EXPECT_TRUE(WaitUntil([&] { return WallpaperNow() == program.dir / "pictures\\sea.bmp"; }))
        << "the logon did not run the program";

    // Another copy's dialog leaves this copy's shortcut alone, and shows it unchecked.
    {
        InstalledProgram other("atlogon-other");
        WriteBytes(other.IniPath(), "[OPTION]\r\ndir=C:\\a\r\n");
        SaveAtLogon(other, false, &wasChecked);
        EXPECT_FALSE(wasChecked);
        EXPECT_TRUE(ReadShortcut(path).target == Widen(program.exe));
    }

    // wasChecked is false from the block above, so a dialog that fails to open fails the next
    // check too.
    SaveAtLogon(program, false, &wasChecked);
    EXPECT_TRUE(wasChecked) << "the dialog did not show the shortcut";
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "the shortcut is still there";
    EXPECT_NE(ReadBytes(program.IniPath()).find("\r\natLogon=0\r\n"), std::string::npos);
}

namespace {

// The key under HKEY_CURRENT_USER whose Startup value tells the shell where that folder is.
const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The user's Startup folder taken away for one test and put back after it:
// deleted, or its registry value naming a folder that is not there.
class StartupFolderGone {
public:
    // folder_ is taken before anything is changed, while the shell still answers with the real
    // folder.
    explicit StartupFolderGone(bool redirected) : folder_(StartupShortcut())
    {
        folder_.resize(folder_.size() - lstrlenW(L"\\Velmora.lnk"));
        // RemoveDirectoryW removes only an empty directory.
        DeleteFileW((folder_ + L"\\Velmora.lnk").c_str());
        if (redirected) {
            HKEY key = nullptr;
            EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key),
                      ERROR_SUCCESS);
            wchar_t value[MAX_PATH] = {};
            // Registry strings may lack their terminator. Holding back one element, 518 of 520
            // bytes, keeps the zeroed last one as the end.
            DWORD bytes = sizeof value - sizeof value[0];
            DWORD type = 0;
            had_ = RegQueryValueExW(key, L"Startup", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) ==
                   ERROR_SUCCESS;
            saved_.assign(value);
            // The type is kept with the text: a REG_EXPAND_SZ value put back as REG_SZ would no
            // longer have its variables expanded.
            savedType_ = type;
            const wchar_t nowhere[] = L"C:\\no such folder\\Startup";
            EXPECT_EQ(RegSetValueExW(key, L"Startup", 0, REG_SZ, reinterpret_cast<const BYTE*>(nowhere), sizeof nowhere),
                      ERROR_SUCCESS);
            RegCloseKey(key);
            redirected_ = true;
        } else {
            EXPECT_TRUE(RemoveDirectoryW(folder_.c_str())) << "the Startup folder was not removed";
        }
    }
    ~StartupFolderGone()
    {
        if (redirected_) {
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
                if (had_) {
                    // The size is in bytes and includes the terminator.
                    RegSetValueExW(key, L"Startup", 0, savedType_, reinterpret_cast<const BYTE*>(saved_.c_str()),
                                   static_cast<DWORD>((saved_.size() + 1) * sizeof(wchar_t)));
                } else {
                    RegDeleteValueW(key, L"Startup");
                }
                RegCloseKey(key);
            }
        }
        // After a redirection the folder still exists and this call fails without effect; after a
        // deletion it makes the folder again.
        CreateDirectoryW(folder_.c_str(), nullptr);
    }
    StartupFolderGone(const StartupFolderGone&) = delete;
    StartupFolderGone& operator=(const StartupFolderGone&) = delete;

private:
    std::wstring folder_;
    // Tells the destructor whether there is a registry value to put back.
    bool redirected_ = false;
    bool had_ = false;
    std::wstring saved_;
    DWORD savedType_ = REG_EXPAND_SZ;
};

}  // namespace

// No Startup folder holds no shortcut of ours: saving with the box off
// writes the settings and closes, the first start included.
TEST(StartupShortcut, NoStartupFolderNeverRefusesASaveWithTheBoxOff)
{
    for (bool redirected : {false, true}) {
        SCOPED_TRACE(redirected ? "redirected to a folder that is not there" : "deleted");
        // Declared before the program, so it is destroyed after it. The folder is back before the
        // next round asks the shell for it.
        StartupFolderGone gone(redirected);
        InstalledProgram program(redirected ? "nostartup-moved" : "nostartup");
        bool wasChecked = true;
        SaveAtLogon(program, false, &wasChecked);
        EXPECT_FALSE(wasChecked);
        ASSERT_TRUE(FileExists(program.IniPath())) << "the settings were not saved";
        EXPECT_NE(ReadBytes(program.IniPath()).find("\r\natLogon=0\r\n"), std::string::npos);
    }
}
