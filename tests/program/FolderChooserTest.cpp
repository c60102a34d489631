// The folder browser behind the settings dialog's two browse buttons.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "resources/ResourceIds.h"
#include "tests/app/Pictures.h"
#include "tests/program/ProgramDriver.h"
#include "tests/program/SettingsWindow.h"
#include "tests/support/TestFiles.h"

namespace {

BOOL CALLBACK FindTitle(HWND child, LPARAM param)
{
    auto* wanted = reinterpret_cast<std::pair<std::string, bool>*>(param);
    char className[32] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") == 0 && IsWindowVisible(child) && TextOf(child) == wanted->first) {
        wanted->second = true;
    }
    return TRUE;
}

BOOL CALLBACK FindTree(HWND child, LPARAM param)
{
    char className[32] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, WC_TREEVIEWA) == 0) {
        *reinterpret_cast<HWND*>(param) = child;
        return FALSE;
    }
    return TRUE;
}

// Opens the browser from `button`: the one owned by the dialog, showing `title`.
HWND OpenBrowser(const SettingsWindow& settings, int button, const std::string& title)
{
    PostClick(settings.dialog, button);
    HWND browser = settings.run->WaitForOtherDialog(settings.dialog);
    EXPECT_NE(browser, nullptr) << "no folder browser";
    if (browser != nullptr) {
        EXPECT_EQ(GetWindow(browser, GW_OWNER), settings.dialog);
        std::pair<std::string, bool> wanted(title, false);
        EnumChildWindows(browser, FindTitle, reinterpret_cast<LPARAM>(&wanted));
        EXPECT_TRUE(wanted.second) << "the browser does not show " << title;
    }
    return browser;
}

// Presses a button of the browser and waits for the dialog's command to end.
void Press(const SettingsWindow& settings, HWND browser, int id)
{
    PostClick(browser, id);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(browser); })) << "the browser stayed";
    EXPECT_TRUE(settings.Open());
}

// Selects the first subfolder of the browser's selected folder.
void SelectFirstSubfolder(HWND browser)
{
    HWND tree = nullptr;
    EnumChildWindows(browser, FindTree, reinterpret_cast<LPARAM>(&tree));
    ASSERT_NE(tree, nullptr);
    // Item handles pass between processes as plain values.
    const LPARAM selected = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    ASSERT_NE(selected, 0);
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, selected);
    const LPARAM child = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, selected);
    ASSERT_NE(child, 0) << "the selected folder shows no subfolder";
    ASSERT_TRUE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, child));
}

}  // namespace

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
