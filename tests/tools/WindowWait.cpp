#include "tests/tools/WindowWait.h"

namespace {

// Time for Wine to hand a finished painting on to the X server.
const DWORD kSettleMs = 500;

}  // namespace

int FinishPainting(HWND window, DWORD timeoutMs)
{
    // The reply comes only once the window's thread is back in its message
    // loop, so a dialog has finished its set-up.
    DWORD_PTR ignored = 0;
    if (SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &ignored) == 0) {
        return 0;
    }
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(kSettleMs);
    return 1;
}

HWND WaitForShownWindow(const char* caption, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowA(nullptr, caption);
        if (window != nullptr && IsWindowVisible(window)) {
            const DWORD spent = GetTickCount() - start;
            return FinishPainting(window, spent < timeoutMs ? timeoutMs - spent : 1) ? window : nullptr;
        }
        if (GetTickCount() - start >= timeoutMs) {
            return nullptr;
        }
        Sleep(100);
    }
}
