#include "desktop/DesktopWallpaper.h"

#include <windows.h>

#include "util/MultibyteText.h"

namespace {

const char kDesktopKey[] = "Control Panel\\Desktop";
const char kWallpaperValue[] = "Wallpaper";

bool OpenDesktopKey(HKEY* key)
{
    DWORD disposition = 0;
    char noClass[] = "";
    return RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, noClass, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, key, &disposition) == ERROR_SUCCESS;
}

}  // namespace

int SetWallpaper(const char* path, int save)
{
    if (path == nullptr || path[0] == '\0') {
        return 0;
    }
    // No update flags: the desktop's own setting is stored below, and only
    // when asked to. A refused picture is not stored either: it would come
    // back at the next logon.
    if (!SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path), 0)) {
        return 0;
    }
    HKEY key = nullptr;
    if (!save || !OpenDesktopKey(&key)) {
        return 1;
    }
    RegSetValueExA(key, kWallpaperValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                   static_cast<DWORD>(lstrlenA(path) + 1));
    RegCloseKey(key);
    return 1;
}

int GetCurrentWallpaper(char* out)
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    if (out == nullptr) {
        return 0;
    }
    if (version.dwMajorVersion > 4) {
        // A path longer than the buffer in this code page fails with the
        // buffer filled and no terminator: that means no wallpaper here.
        const BOOL read = SystemParametersInfoA(SPI_GETDESKWALLPAPER, kPathBufferSize, out, 0);
        out[kMaxPathChars] = '\0';
        if (!read) {
            out[0] = '\0';
            return 0;
        }
        return 1;
    }
    // Version 4 cannot be asked for the desktop's wallpaper; its registry
    // value is the same setting.
    HKEY key = nullptr;
    if (!OpenDesktopKey(&key)) {
        return 0;
    }
    int result = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, kWallpaperValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS &&
        size <= static_cast<DWORD>(kMaxPathChars)) {
        DWORD read = size;
        RegQueryValueExA(key, kWallpaperValue, nullptr, nullptr, reinterpret_cast<BYTE*>(out), &read);
        // A value stored without its terminator is read without one. One that
        // grew since it was measured reports its new size, which may lie past
        // the buffer.
        out[read < size ? read : size] = '\0';
        result = 1;
    }
    RegCloseKey(key);
    return result;
}
