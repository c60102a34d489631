// A window of another process for the companion to see: "popup" covers the
// primary monitor without a title bar, as a game or a video player does;
// "maximised" is a maximised window with its title bar. Once it is shown it
// sets the event named by its second argument, and it ends when its window
// is closed.
#include <windows.h>

#include <cstring>

namespace {

LRESULT CALLBACK CoveringProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    char kind[32] = {};
    char shown[128] = {};
    const char* space = std::strchr(commandLine, ' ');
    if (space == nullptr) {
        return 2;
    }
    lstrcpynA(kind, commandLine, static_cast<int>(space - commandLine + 1 < 32 ? space - commandLine + 1 : 32));
    lstrcpynA(shown, space + 1, sizeof shown);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = CoveringProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "CoveringWindow";
    RegisterClassA(&windowClass);
    const bool popup = std::strcmp(kind, "popup") == 0;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    HWND window = CreateWindowExA(0, "CoveringWindow", "covering", popup ? WS_POPUP : WS_OVERLAPPEDWINDOW, 0, 0,
                                  width, height, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    ShowWindow(window, popup ? SW_SHOW : SW_SHOWMAXIMIZED);
    UpdateWindow(window);
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, shown);
    if (event != nullptr) {
        SetEvent(event);
        CloseHandle(event);
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
