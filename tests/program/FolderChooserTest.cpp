// The folder browser behind the settings dialog's two browse buttons.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "resources/ResourceIds.h"
#include "tests/app/Pictures.h"
#include "tests/program/FolderBrowser.h"
#include "tests/program/ProgramDriver.h"
#include "tests/program/SettingsWindow.h"
#include "tests/support/TestFiles.h"

namespace {

// Gives `folder` the times of a folder changed since it was last listed, so
// that the next listing moves its access time (Linux's relatime). Wine's
// browser keeps that time in the folder's item id and compares ids byte for
// byte, so the lookup of a starting folder below it changes the id it seeks.
void MarkChangedSinceListed(const std::string& folder)
{
    HANDLE handle = CreateFileA(folder.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << folder << ": " << GetLastError();
    const SYSTEMTIME listedAt = {2001, 1, 0, 1, 0, 0, 0, 0};
    const SYSTEMTIME changedAt = {2002, 1, 0, 1, 0, 0, 0, 0};
    FILETIME listed = {};
    FILETIME changed = {};
    SystemTimeToFileTime(&listedAt, &listed);
    SystemTimeToFileTime(&changedAt, &changed);
    EXPECT_TRUE(SetFileTime(handle, nullptr, &listed, &changed)) << folder << ": " << GetLastError();
    CloseHandle(handle);
}

}  // namespace

TEST(FolderChooser, WallpaperBrowserStartsAtTheCurrentWallpapersFolder)
{
    InstalledProgram program("browse");
    BrowsedFolder browsed("browse");
    const std::string pictures = browsed / "pictures";
    MakeDir(pictures);
    MakeDir(pictures + "\\壁紙");
    ShowWallpaper(pictures + "\\sea.bmp");
    ASSERT_EQ(WallpaperNow(), pictures + "\\sea.bmp");
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    HWND edit = settings.Item(IDC_WALLPAPER_DIR);
    const char title[] = "Select to Wallpaper Directory.";

    // An empty edit box: the browser opens at the wallpaper's folder.
    HWND browser = OpenBrowser(settings, IDC_BROWSE_WALLPAPER, title);
    ASSERT_NE(browser, nullptr);
    Press(settings, browser, IDOK);
    EXPECT_EQ(TextOf(edit), pictures);

    // From the folder in the edit box to one below it.
    browser = OpenBrowser(settings, IDC_BROWSE_WALLPAPER, title);
    ASSERT_NE(browser, nullptr);
    SelectFirstSubfolder(browser);
    Press(settings, browser, IDOK);
    EXPECT_EQ(TextOf(edit), pictures + "\\壁紙");

    browser = OpenBrowser(settings, IDC_BROWSE_WALLPAPER, title);
    ASSERT_NE(browser, nullptr);
    Press(settings, browser, IDCANCEL);
    EXPECT_EQ(TextOf(edit), pictures + "\\壁紙");

    Click(settings.dialog, IDCANCEL);
    settings.ExpectClosed();
}

TEST(FolderChooser, PluginBrowserStartsAtTheRootOfC)
{
    InstalledProgram program("browseplugin");
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    HWND edit = settings.Item(IDC_PLUGIN_DIR);
    const char title[] = "Select to Susie-Plugin Directory.";

    HWND browser = OpenBrowser(settings, IDC_BROWSE_PLUGIN, title);
    ASSERT_NE(browser, nullptr);
    Press(settings, browser, IDOK);
    EXPECT_EQ(TextOf(edit), "C:\\");

    Click(settings.dialog, IDCANCEL);
    settings.ExpectClosed();
}

TEST(FolderChooser, BrowserStartsAtItsFolderThoughTheFoldersOnTheWayChangedSinceListed)
{
    InstalledProgram program("browsechanged");
    BrowsedFolder browsed("changed");
    const std::string pictures = browsed / "pictures";
    MakeDir(pictures);
    MakeDir(pictures + "\\2024");
    MakeDir(pictures + "\\2024\\summer");
    MarkChangedSinceListed(pictures);
    MarkChangedSinceListed(pictures + "\\2024");
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    HWND edit = settings.Item(IDC_WALLPAPER_DIR);
    SetTextOf(edit, pictures + "\\2024");

    HWND browser = OpenBrowser(settings, IDC_BROWSE_WALLPAPER, "Select to Wallpaper Directory.");
    ASSERT_NE(browser, nullptr);
    SelectFirstSubfolder(browser);
    Press(settings, browser, IDOK);
    EXPECT_EQ(TextOf(edit), pictures + "\\2024\\summer");

    Click(settings.dialog, IDCANCEL);
    settings.ExpectClosed();
}
