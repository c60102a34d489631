#include "companion/FullScreenWindow.h"

namespace {

struct Scan {
    DWORD ownProcess;
    bool found;
};

// The shell's desktop windows fill the monitor without a caption: Progman,
// and from Windows 8 on the WorkerW behind it.
bool IsShellWindow(HWND window)
{
    if (window == GetDesktopWindow() || window == GetShellWindow()) {
        return true;
    }
    wchar_t name[16] = {};
    GetClassNameW(window, name, sizeof name / sizeof name[0]);
    return lstrcmpW(name, L"Progman") == 0 || lstrcmpW(name, L"WorkerW") == 0;
}

BOOL CALLBACK FindFullScreen(HWND window, LPARAM param)
{
    Scan* scan = reinterpret_cast<Scan*>(param);
    if (IsFullScreenWindow(window, scan->ownProcess)) {
        scan->found = true;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int IsFullScreenWindow(HWND window, DWORD ownProcess)
{
    if (!IsWindowVisible(window) || IsIconic(window) || IsShellWindow(window)) {
        return 0;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == ownProcess || (GetWindowLongW(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) {
        return 0;
    }
    RECT rect;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONULL);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info) || !GetWindowRect(window, &rect)) {
        return 0;
    }
    return rect.left <= info.rcMonitor.left && rect.top <= info.rcMonitor.top && rect.right >= info.rcMonitor.right &&
                   rect.bottom >= info.rcMonitor.bottom
               ? 1
               : 0;
}

int FullScreenWindowShown(DWORD ownProcess)
{
    Scan scan = {ownProcess, false};
    EnumWindows(FindFullScreen, reinterpret_cast<LPARAM>(&scan));
    return scan.found ? 1 : 0;
}
