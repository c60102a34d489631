/*
 * Looks up the per-monitor call in user32 at run time, since older systems lack it.
 */
#include "tests/desktop/DpiAwareness.h"

#include <windows.h>

void AwareOfDpi()
{
    typedef BOOL(WINAPI * SetContext)(HANDLE);
    SetContext set = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SetProcessDpiAwarenessContext")));
    // A refused call falls back too.
    if (set == nullptr || !set(reinterpret_cast<HANDLE>(-4))) {
        SetProcessDPIAware();
    }
}
