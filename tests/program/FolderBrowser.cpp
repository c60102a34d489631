/*
 * Works the program's folder browser from another process, through window handles and messages. A
 * test calls OpenBrowser first, may then move the selection with SelectFirstSubfolder, and ends
 * with Press, which waits until the browser is gone. The two callbacks search the browser's child
 * windows and hand the result back through the pointer they get as parameter.
 */
#include "tests/program/FolderBrowser.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <utility>

#include "tests/program/ProgramDriver.h"

namespace {

// The parameter is a pair of the wanted text and a found flag; the flag stays false unless a
// visible label has exactly that text.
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

// EnumChildWindows also visits nested windows, so the tree is found even when another control
// hosts it.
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

}  // namespace

BrowsedFolder::BrowsedFolder(const char* tag)
{
    static int count = 0;
    // The process id and the counter keep paths apart: the first "jose" folder of process 1234 is
    // C:\velmora-browse-jose-1234-1.
    path = "C:\\velmora-browse-" + std::string(tag) + "-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++count);
    // Process ids are reused, so a run that was cut short may have left this path behind.
    RemoveTree(path);
    MakeDir(path);
}

BrowsedFolder::~BrowsedFolder()
{
    RemoveTree(path);
}

HWND OpenBrowser(const SettingsWindow& settings, int button, const std::string& title)
{
    PostClick(settings.dialog, button);
    HWND browser = settings.run->WaitForOtherDialog(settings.dialog);
    EXPECT_NE(browser, nullptr) << "no folder browser";
    // EXPECT_NE records a failure but does not return, so null must be kept from the calls below.
    if (browser != nullptr) {
        EXPECT_EQ(GetWindow(browser, GW_OWNER), settings.dialog);
        std::pair<std::string, bool> wanted(title, false);
        EnumChildWindows(browser, FindTitle, reinterpret_cast<LPARAM>(&wanted));
        EXPECT_TRUE(wanted.second) << "the browser does not show " << title;
        // The program selects the starting folder while the browser opens; a
        // message handled by the browser's thread shows that this is over.
        DWORD_PTR result = 0;
        EXPECT_NE(SendMessageTimeoutA(browser, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &result), 0)
            << "the browser does not answer";
    }
    return browser;
}

void Press(const SettingsWindow& settings, HWND browser, int id)
{
    PostClick(browser, id);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(browser); })) << "the browser stayed";
    EXPECT_TRUE(settings.Open());
}

void SelectFirstSubfolder(HWND browser)
{
    HWND tree = nullptr;
    EnumChildWindows(browser, FindTree, reinterpret_cast<LPARAM>(&tree));
    ASSERT_NE(tree, nullptr);
    // Item handles pass between processes as plain values.
    const LPARAM selected = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    ASSERT_NE(selected, 0);
    // Expanded before the child is asked for, because a tree may add subfolders only on opening;
    // SendMessageA returns once that is handled.
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, selected);
    const LPARAM child = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, selected);
    ASSERT_NE(child, 0) << "the selected folder shows no subfolder";
    ASSERT_TRUE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, child));
}
