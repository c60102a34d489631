#include "tests/tools/WindowWait.h"

namespace {

// How often the state of another thread's windows is looked at again.
const DWORD kPollMs = 20;

BOOL CALLBACK FindUpdate(HWND child, LPARAM found)
{
    if (GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

// True while `window` or one of its descendants waits to be painted.
bool WaitsForPaint(HWND window)
{
    bool found = GetUpdateRect(window, nullptr, FALSE) != FALSE;
    if (!found) {
        EnumChildWindows(window, FindUpdate, reinterpret_cast<LPARAM>(&found));
    }
    return found;
}

// True once the thread of `window` has handled everything sent to it so far
// and come back to its message loop, within `timeoutMs`.
bool Answers(HWND window, DWORD timeoutMs)
{
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &ignored) != 0;
}

DWORD Remaining(DWORD start, DWORD timeoutMs)
{
    const DWORD spent = GetTickCount() - start;
    return spent < timeoutMs ? timeoutMs - spent : 0;
}

}  // namespace

int FinishPainting(HWND window, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    // The set-up of a dialog ends before its thread answers.
    if (!Answers(window, timeoutMs)) {
        return 0;
    }
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    for (;;) {
        // Painting comes when the thread's queue is empty, after the answer;
        // a thread that answers again after it has been back in its loop.
        if (!WaitsForPaint(window) && Answers(window, Remaining(start, timeoutMs) + 1)) {
            return 1;
        }
        if (Remaining(start, timeoutMs) == 0) {
            return 0;
        }
        Sleep(kPollMs);
    }
}

HWND WaitForShownWindow(const char* caption, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowA(nullptr, caption);
        if (window != nullptr && IsWindowVisible(window)) {
            return FinishPainting(window, Remaining(start, timeoutMs) + 1) ? window : nullptr;
        }
        if (Remaining(start, timeoutMs) == 0) {
            return nullptr;
        }
        Sleep(100);
    }
}
