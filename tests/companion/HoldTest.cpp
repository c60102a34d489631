// What holds the companion's own changes: a window that fills a monitor,
// judged on real windows of the test desktop, and the battery, judged from
// the power states Windows reports (Wine reports the host's, which has none).
#include <windows.h>

#include <gtest/gtest.h>

#include "companion/BatteryPower.h"
#include "companion/FullScreenWindow.h"
#include "tests/program/ProgramDriver.h"

namespace {

// No process has id 0: every window of the test counts as another's.
const DWORD kNoProcess = 0;

HWND MakeWindow(DWORD style, const RECT& rect, int show)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"covering", style, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr && show != SW_HIDE) {
        ShowWindow(window, show);
    }
    return window;
}

}  // namespace

TEST(Hold, AWindowWithoutATitleBarThatCoversItsMonitorIsFullScreen)
{
    EnterTestDesktop();
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoW(primary, &info));
    const RECT screen = info.rcMonitor;
    const RECT larger = {screen.left - 8, screen.top - 8, screen.right + 8, screen.bottom + 8};
    const RECT short1 = {screen.left, screen.top, screen.right - 1, screen.bottom};
    const struct {
        const char* name;
        DWORD style;
        RECT rect;
        int show;
        int fullScreen;
    } cases[] = {
        {"a popup on the whole monitor", WS_POPUP, screen, SW_SHOWNORMAL, 1},
        {"a popup beyond its edges", WS_POPUP, larger, SW_SHOWNORMAL, 1},
        {"a popup one pixel short", WS_POPUP, short1, SW_SHOWNORMAL, 0},
        {"a maximised window with its title bar", WS_OVERLAPPEDWINDOW, screen, SW_SHOWMAXIMIZED, 0},
        {"a captioned window as large as the monitor", WS_OVERLAPPEDWINDOW, larger, SW_SHOWNORMAL, 0},
        {"a hidden popup", WS_POPUP, screen, SW_HIDE, 0},
        {"a minimised popup", WS_POPUP, screen, SW_SHOWMINNOACTIVE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = MakeWindow(c.style, c.rect, c.show);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(IsFullScreenWindow(window, kNoProcess), c.fullScreen);
        EXPECT_EQ(FullScreenWindowShown(kNoProcess), c.fullScreen);
        // The companion's own windows never count.
        EXPECT_EQ(IsFullScreenWindow(window, GetCurrentProcessId()), 0);
        EXPECT_EQ(FullScreenWindowShown(GetCurrentProcessId()), 0);
        DestroyWindow(window);
    }
    // The desktop and the shell fill the monitor without a title bar.
    EXPECT_EQ(IsFullScreenWindow(GetDesktopWindow(), kNoProcess), 0);
    if (GetShellWindow() != nullptr) {
        EXPECT_EQ(IsFullScreenWindow(GetShellWindow(), kNoProcess), 0);
    }
    EXPECT_EQ(FullScreenWindowShown(kNoProcess), 0);
}

TEST(Hold, TheBatteryIsDecidedFromThePowerState)
{
    const BYTE kUnknown = 255;
    const struct {
        const char* name;
        BYTE line;
        BYTE battery;  // BatteryFlag
        int onBattery;
    } cases[] = {
        {"a laptop on its battery", 0, 1, 1},
        {"a laptop on its battery, low and charging flags", 0, 2 | 4, 1},
        {"a laptop plugged in, charging", 1, 8, 0},
        {"a laptop plugged in, full", 1, 1, 0},
        {"a desktop without a battery", 1, 128, 0},
        {"no line and no battery reported", 0, 128, 0},
        {"the line state unknown", kUnknown, 1, 0},
        {"nothing known", kUnknown, kUnknown, 0},
        {"a battery of unknown state, the line off", 0, kUnknown, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SYSTEM_POWER_STATUS status = {};
        status.ACLineStatus = c.line;
        status.BatteryFlag = c.battery;
        status.BatteryLifePercent = 50;
        EXPECT_EQ(RunsOnBattery(status), c.onBattery);
    }
    // What the companion reads now, through the same function.
    SYSTEM_POWER_STATUS now = {};
    ASSERT_TRUE(GetSystemPowerStatus(&now));
    EXPECT_EQ(RunsOnBatteryNow(), RunsOnBattery(now));
}
