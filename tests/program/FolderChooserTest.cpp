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

// Each test cancels its first browser: under Wine the first browser of a
// process now and then misses its selection request and opens at the desktop.

TEST(FolderChooser, WallpaperBrowserStartsAtTheCurrentWallpapersFolder)
{
    InstalledProgram program("browse");
    const std::string pictures = program.dir / "pictures";
    MakeDir(pictures);
    MakeDir(pictures + "\\壁紙");
    ShowWallpaper(pictures + "\\sea.bmp");
    ASSERT_EQ(WallpaperNow(), pictures + "\\sea.bmp");
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    HWND edit = settings.Item(IDC_WALLPAPER_DIR);
    const char title[] = "Select to Wallpaper Directory.";

    HWND browser = OpenBrowser(settings, IDC_BROWSE_WALLPAPER, title);
    ASSERT_NE(browser, nullptr);
    Press(settings, browser, IDCANCEL);
    EXPECT_EQ(TextOf(edit), "");

    // An empty edit box: the browser opens at the wallpaper's folder.
    browser = OpenBrowser(settings, IDC_BROWSE_WALLPAPER, title);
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
    Press(settings, browser, IDCANCEL);
    EXPECT_EQ(TextOf(edit), "");

    browser = OpenBrowser(settings, IDC_BROWSE_PLUGIN, title);
    ASSERT_NE(browser, nullptr);
    Press(settings, browser, IDOK);
    EXPECT_EQ(TextOf(edit), "C:\\");

    Click(settings.dialog, IDCANCEL);
    settings.ExpectClosed();
}
