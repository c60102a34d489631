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

std::wstring StartupShortcut()
{
    wchar_t folder[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, folder), S_OK);
    return std::wstring(folder) + L"\\Velmora.lnk";
}

struct Shortcut {
    bool read = false;
    std::wstring target;
    std::wstring workDir;
};

// The shortcut as the shell reads it back.
Shortcut ReadShortcut(const std::wstring& path)
{
    Shortcut shortcut;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
        wchar_t target[MAX_PATH] = {};
        wchar_t workDir[MAX_PATH] = {};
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
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    *wasChecked = settings.Checked(IDC_AT_LOGON);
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
    DeleteFileW(path.c_str());
    InstalledProgram program("atlogon");
    MakeDir(program.dir / "pictures");
    WriteBytes(program.dir / "pictures\\sea.bmp", BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\n");

    bool wasChecked = true;
    SaveAtLogon(program, true, &wasChecked);
    EXPECT_FALSE(wasChecked);
    const Shortcut made = ReadShortcut(path);
    ASSERT_TRUE(made.read) << "no shortcut in the Startup folder";
    EXPECT_TRUE(made.target == Widen(program.exe));
    EXPECT_TRUE(made.workDir == Widen(program.dir.path));
    EXPECT_NE(ReadBytes(program.IniPath()).find("\r\natLogon=1\r\n"), std::string::npos);

    // A logon starts it: a normal start, which changes the wallpaper. The
    // relative wallpaper folder is found from the working directory.
    ShowWallpaper("C:\\before.bmp");
    const std::string wineboot = "C:\\windows\\system32\\wineboot.exe";
    RunningProgram logon(wineboot);
    DWORD code = 1;
    EXPECT_TRUE(logon.WaitForExit(&code));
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

    SaveAtLogon(program, false, &wasChecked);
    EXPECT_TRUE(wasChecked) << "the dialog did not show the shortcut";
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "the shortcut is still there";
    EXPECT_NE(ReadBytes(program.IniPath()).find("\r\natLogon=0\r\n"), std::string::npos);
}
