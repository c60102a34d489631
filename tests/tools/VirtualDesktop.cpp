/*
 * Stores a desktop's size in the registry, then opens the desktop and moves the calling thread
 * onto it.
 */
#include "tests/tools/VirtualDesktop.h"

#include <cstdio>

HDESK EnterVirtualDesktop(const char* name, int width, int height, HDESK* previous)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Explorer\\Desktops", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", width, height);
    // 800 and 600 are stored as "800x600", terminator included, before the desktop is created.
    const LONG stored = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(size),
                                       static_cast<DWORD>(lstrlenA(size) + 1));
    RegCloseKey(key);
    if (stored != ERROR_SUCCESS) {
        return nullptr;
    }
    *previous = GetThreadDesktop(GetCurrentThreadId());
    HDESK desktop = CreateDesktopA(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    // The caller gets null here and could not close the handle itself.
    if (desktop != nullptr && !SetThreadDesktop(desktop)) {
        CloseDesktop(desktop);
        return nullptr;
    }
    return desktop;
}
