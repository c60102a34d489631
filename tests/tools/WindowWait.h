// Waiting for another program's window to be shown and painted.
#pragma once

#include <windows.h>

// Has `window` and all its children painted anew and waits until their
// thread has painted them (no update region left in any) and is back in its
// message loop, where Wine hands the painting on to the X server. Returns 1,
// or 0 when that has not happened within `timeoutMs`.
int FinishPainting(HWND window, DWORD timeoutMs);

// Waits up to `timeoutMs` for a visible top-level window of the calling
// thread's desktop whose caption is exactly `caption`, then for
// FinishPainting. Returns the window, or null when none was shown in time.
HWND WaitForShownWindow(const char* caption, DWORD timeoutMs);
