/*
 * Puts a small topmost window with a number near the top left corner of each monitor in the
 * layout. ShowMonitorNumbers creates the windows and returns at once; painting and closing happen
 * in NumberProc as the thread's message loop runs. Each window carries its number in its user data
 * and destroys itself, so no list of them is kept.
 */
#include "settings/MonitorNumbers.h"

#include "desktop/MonitorLayout.h"

namespace {

const char kClassName[] = "VelmoraMonitorNumber";
constexpr UINT_PTR kCloseTimer = 1;
constexpr UINT kShownMs = 3000;
constexpr int kSide = 160;

LRESULT CALLBACK NumberProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT area;
        GetClientRect(window, &area);
        HFONT font = CreateFontA(kSide * 3 / 4, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
        HGDIOBJ before = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        char text[16];
        wsprintfA(text, "%d", static_cast<int>(GetWindowLongPtrA(window, GWLP_USERDATA)));
        DrawTextA(dc, text, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // A font cannot be deleted properly while selected into a device context, so the earlier
        // one goes back first.
        SelectObject(dc, before);
        DeleteObject(font);
        EndPaint(window, &paint);
        return 0;
    }
    // The timer and a click end the window alike; its timer goes with it, so none is stopped here.
    case WM_TIMER:
    case WM_LBUTTONDOWN:
        DestroyWindow(window);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

void ShowMonitorNumbers(HWND owner)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = NumberProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour used as a class brush is given as its index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1);
    windowClass.lpszClassName = kClassName;
    // A second registration fails as the class is there already.
    RegisterClassA(&windowClass);
    MonitorLayout layout;
    const int count = ReadMonitorLayout(&layout);
    for (int i = 0; i < count; ++i) {
        const RECT& place = layout.places[static_cast<size_t>(i)];
        HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, "", WS_POPUP | WS_BORDER,
                                      place.left + 40, place.top + 40, kSide, kSide, owner, nullptr,
                                      windowClass.hInstance, nullptr);
        if (window == nullptr) {
            continue;
        }
        // The window is created hidden, so the number is in place before the first paint reads it.
        // It equals the number FillMonitors gives the same monitor.
        SetWindowLongPtrA(window, GWLP_USERDATA, i + 1);
        SetTimer(window, kCloseTimer, kShownMs, nullptr);
        // Shown without activation, so the keyboard focus stays where it was.
        ShowWindow(window, SW_SHOWNOACTIVATE);
    }
}
