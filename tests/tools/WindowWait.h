// Waiting for another program's window to be shown and painted.
#pragma once

#include <windows.h>

// Waits until the thread of `window` has handled what it was sent so far,
// has the window and all its children painted anew and the picture has had
// time to reach the screen. Returns 1, or 0 when that thread did not answer
// within `timeoutMs`.
int FinishPainting(HWND window, DWORD timeoutMs);

// Waits up to `timeoutMs` for a visible top-level window of the calling
// thread's desktop whose caption is exactly `caption`, then for
// FinishPainting. Returns the window, or null when none was shown in time.
HWND WaitForShownWindow(const char* caption, DWORD timeoutMs);
