#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/MessageBoxWatcher.h"

namespace {

// Keeps this thread's messages flowing for `ms`.
void Pump(DWORD ms)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
}

// A window of the dialog class that no OK press closes.
HWND StubbornBox(const char* caption)
{
    return CreateWindowExA(0, "#32770", caption, WS_POPUP | WS_VISIBLE | WS_CAPTION, 10, 10, 200, 100, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

TEST(MessageBoxWatcher, ABoxThatStaysOpenIsSeenOnce)
{
    MessageBoxWatcher watcher;
    HWND first = StubbornBox("first");
    ASSERT_NE(first, nullptr);
    // Longer than the watcher waits for a box it pressed to close.
    Pump(6500);
    DestroyWindow(first);
    HWND second = StubbornBox("second");
    ASSERT_NE(second, nullptr);
    Pump(500);
    DestroyWindow(second);
    const std::vector<SeenMessageBox> seen = watcher.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "first");
    EXPECT_EQ(seen[1].caption, "second");
}

TEST(MessageBoxWatcher, RecordsAndClosesRealBoxes)
{
    MessageBoxWatcher watcher;
    EXPECT_EQ(MessageBoxA(nullptr, "one", "A", MB_ICONERROR), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "two", "B", MB_OK), IDOK);
    const std::vector<SeenMessageBox> seen = watcher.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "one");
    EXPECT_TRUE(seen[0].errorIcon);
    EXPECT_EQ(seen[1].text, "two");
    EXPECT_FALSE(seen[1].anyIcon);
}
