// The icon the companion puts in the notification area, as the notification
// area receives it. Wine's Shell_NotifyIconW hands the icon to the window of
// class Shell_TrayWnd as WM_COPYDATA, its bitmaps copied after the record;
// a window of that class made by the test, above Wine's own, receives it.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "companion/CompanionLink.h"
#include "companion/TrayMenu.h"
#include "resources/ResourceIds.h"
#include "tests/program/ProgramDriver.h"
#include "tests/support/ProgramIcons.h"
#include "tests/support/TestFiles.h"

namespace {

// Wine's record of an icon in WM_COPYDATA (programs/explorer/systray.c),
// followed by the bits of the icon's mask and then of its colour bitmap.
struct WineNotifyData {
    LONG window;
    UINT id;
    UINT flags;
    UINT callbackMessage;
    WCHAR tip[128];
    DWORD state;
    DWORD stateMask;
    WCHAR info[256];
    UINT timeoutOrVersion;
    WCHAR infoTitle[64];
    DWORD infoFlags;
    GUID item;
    UINT width;
    UINT height;
    UINT planes;
    UINT bitsPerPixel;
};

// What the test's notification area was last given for an icon.
struct Received {
    CRITICAL_SECTION lock;
    HANDLE arrived = nullptr;
    HDESK desktop = nullptr;
    HANDLE ready = nullptr;
    HWND window = nullptr;
    std::vector<uint8_t> data;
};
Received g_received;

LRESULT CALLBACK TrayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if ((copy->dwData == NIM_ADD || copy->dwData == NIM_MODIFY) && copy->cbData >= sizeof(WineNotifyData)) {
            WineNotifyData head = {};
            std::memcpy(&head, copy->lpData, sizeof head);
            if (head.flags & NIF_ICON) {
                EnterCriticalSection(&g_received.lock);
                const uint8_t* bytes = static_cast<const uint8_t*>(copy->lpData);
                g_received.data.assign(bytes, bytes + copy->cbData);
                LeaveCriticalSection(&g_received.lock);
                SetEvent(g_received.arrived);
            }
        }
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI TrayThread(void*)
{
    SetThreadDesktop(g_received.desktop);
    WNDCLASSW tray = {};
    tray.lpfnWndProc = TrayProc;
    tray.hInstance = GetModuleHandleW(nullptr);
    tray.lpszClassName = L"Shell_TrayWnd";
    RegisterClassW(&tray);
    g_received.window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"Shell_TrayWnd", nullptr, WS_POPUP, 0, 0,
                                        0, 0, nullptr, nullptr, tray.hInstance, nullptr);
    SetEvent(g_received.ready);
    MSG message;
    while (g_received.window != nullptr && GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

// The test's notification area, on the test desktop, while the object lives.
class TestTray {
public:
    TestTray()
    {
        InitializeCriticalSection(&g_received.lock);
        g_received.arrived = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        g_received.ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        EnterTestDesktop();
        g_received.desktop = GetThreadDesktop(GetCurrentThreadId());
        thread_ = CreateThread(nullptr, 0, TrayThread, nullptr, 0, &threadId_);
        EXPECT_NE(thread_, nullptr);
        EXPECT_EQ(WaitForSingleObject(g_received.ready, kWaitMs), WAIT_OBJECT_0);
        EXPECT_NE(g_received.window, nullptr) << "no test notification area";
    }
    ~TestTray()
    {
        if (thread_ != nullptr) {
            PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
            WaitForSingleObject(thread_, kWaitMs);
            CloseHandle(thread_);
        }
        if (g_received.window != nullptr) {
            UnregisterClassW(L"Shell_TrayWnd", GetModuleHandleW(nullptr));
        }
        CloseHandle(g_received.arrived);
        CloseHandle(g_received.ready);
        DeleteCriticalSection(&g_received.lock);
    }
    TestTray(const TestTray&) = delete;
    TestTray& operator=(const TestTray&) = delete;

    // Waits for an icon to be given whose bitmap is `expected` (0xAARRGGBB,
    // top row first, at the small-icon size, in 32 bits); false when none
    // came within the wait. Each record is checked as Wine lays it out.
    bool WaitForIcon(const std::vector<uint32_t>& expected) const
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < kWaitMs) {
            if (WaitForSingleObject(g_received.arrived, kWaitMs - (GetTickCount() - start)) != WAIT_OBJECT_0) {
                return false;
            }
            EnterCriticalSection(&g_received.lock);
            const std::vector<uint8_t> data = g_received.data;
            LeaveCriticalSection(&g_received.lock);
            WineNotifyData head = {};
            std::memcpy(&head, data.data(), sizeof head);
            EXPECT_EQ(head.width, static_cast<UINT>(GetSystemMetrics(SM_CXSMICON)));
            EXPECT_EQ(head.height, static_cast<UINT>(GetSystemMetrics(SM_CYSMICON)));
            EXPECT_EQ(head.bitsPerPixel, 32u) << "an icon without its alpha channel";
            const size_t mask = (static_cast<size_t>(head.width) * head.height + 15) / 16 * 2;
            const size_t colour = static_cast<size_t>(head.width) * head.height * 4;
            EXPECT_EQ(data.size(), sizeof head + mask + colour) << "a record of another layout than Wine's";
            if (head.bitsPerPixel != 32 || data.size() != sizeof head + mask + colour) {
                return false;
            }
            std::vector<uint32_t> shown(static_cast<size_t>(head.width) * head.height);
            std::memcpy(shown.data(), data.data() + sizeof head + mask, colour);
            if (shown == expected) {
                return true;
            }
        }
        return false;
    }

private:
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
};

}  // namespace

// The companion shows the program's own icon at the small-icon size, not a
// stock one, and its paused variant while paused: the bitmap the
// notification area gets is the icon's image of that size, pixel for pixel.
TEST(TrayIcon, TheCompanionShowsTheProgramsIconAndItsPausedVariant)
{
    const int size = GetSystemMetrics(SM_CXSMICON);
    const std::vector<uint32_t> icon = ProgramIconPixels(BuiltProgram(), IDI_VELMORA, size);
    const std::vector<uint32_t> paused = ProgramIconPixels(BuiltProgram(), IDI_VELMORA_PAUSED, size);
    ASSERT_EQ(icon.size(), static_cast<size_t>(size) * size);
    ASSERT_EQ(paused.size(), icon.size());
    TestTray tray;
    InstalledProgram program("trayicon");
    // No wallpaper folder: the first change only says so, in the tip.
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=\r\ninterval=60\r\n");
    RunningProgram run(program.exe);
    ASSERT_TRUE(run.Started());

    EXPECT_TRUE(tray.WaitForIcon(icon)) << "the notification area was not given the program's icon";
    HWND companion = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (companion = FindCompanion()) != nullptr; })) << "no companion window";
    if (companion != nullptr) {
        PostMessageW(companion, WM_COMMAND, kMenuPauseHour, 0);
        EXPECT_TRUE(tray.WaitForIcon(paused)) << "no paused icon while paused";
        PostMessageW(companion, WM_COMMAND, kMenuResume, 0);
        EXPECT_TRUE(tray.WaitForIcon(icon)) << "the icon did not come back on resuming";
        PostMessageW(companion, WM_COMMAND, kMenuExit, 0);
    }
    DWORD code = 1;
    EXPECT_TRUE(run.WaitForExit(&code)) << "the companion did not end";
}
