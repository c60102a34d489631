/*
 * Sets wallpapers monitor by monitor through a COM object of the shell. Both public functions
 * enter COM and create the object; one only tests that this works, the other walks the monitors
 * the object reports, matches each to a listed file by its exact rectangle and passes the path on
 * as UTF-16. The interface pointer is released while the COM scope, declared before it, is still
 * open.
 */
#include "desktop/ComWallpaper.h"

#include <objbase.h>
#include <shobjidl.h>

#include "desktop/MonitorLayout.h"
#include "util/MultibyteText.h"

namespace {

// {C2CF3110-460E-4fc1-B9D0-8A1C0C9CC4BD}, the class; its interface
// {B92B56A9-8B55-4e14-9A89-0199BBB6F93B}. Spelt here so that no import
// library is needed for them.
const CLSID kDesktopWallpaperClass = {0xc2cf3110, 0x460e, 0x4fc1, {0xb9, 0xd0, 0x8a, 0x1c, 0x0c, 0x9c, 0xc4, 0xbd}};
const IID kDesktopWallpaperInterface = {0xb92b56a9, 0x8b55, 0x4e14, {0x9a, 0x89, 0x01, 0x99, 0xbb, 0xb6, 0xf9, 0x3b}};

// COM for the length of one use: a thread that has it already (the settings
// dialog's) keeps it as it was.
struct ComScope {
    HRESULT result;
    ComScope() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope()
    {
        // S_FALSE, COM already up in this mode, is a success too and must be balanced.
        // RPC_E_CHANGED_MODE, from a thread in the multithreaded apartment, took no reference, so
        // none is given back.
        if (SUCCEEDED(result)) {
            CoUninitialize();
        }
    }
};

IDesktopWallpaper* CreateDesktopWallpaper()
{
    IDesktopWallpaper* wallpaper = nullptr;
    if (FAILED(CoCreateInstance(kDesktopWallpaperClass, nullptr, CLSCTX_ALL, kDesktopWallpaperInterface,
                                reinterpret_cast<void**>(&wallpaper)))) {
        return nullptr;
    }
    return wallpaper;
}

const PlacedFile* FileOfPlace(const PlacedFile* files, int count, const RECT& rect)
{
    // The first match wins when two listed places have equal rectangles.
    for (int i = 0; i < count; ++i) {
        if (SameRect(files[i].place, rect)) {
            return &files[i];
        }
    }
    return nullptr;
}

bool SetMonitorFile(IDesktopWallpaper* wallpaper, LPCWSTR monitor, const char* file)
{
    WCHAR wide[kPathBufferSize];
    // The length -1 converts the terminator too. A path too long for the buffer gives 0 and fails
    // here instead of being cut.
    if (MultiByteToWideChar(CP_ACP, 0, file, -1, wide, kPathBufferSize) == 0) {
        return false;
    }
    return SUCCEEDED(wallpaper->SetWallpaper(monitor, wide));
}

int ShowEach(IDesktopWallpaper* wallpaper, const PlacedFile* files, int count)
{
    UINT monitors = 0;
    if (FAILED(wallpaper->GetMonitorDevicePathCount(&monitors))) {
        return 0;
    }
    int result = 1;
    for (UINT i = 0; i < monitors && result != 0; ++i) {
        LPWSTR monitor = nullptr;
        if (FAILED(wallpaper->GetMonitorDevicePathAt(i, &monitor)) || monitor == nullptr) {
            return 0;
        }
        RECT rect = {};
        if (FAILED(wallpaper->GetMonitorRECT(monitor, &rect))) {
            // From here failures set `result`, which ends the loop, instead of returning, so that
            // the device path still reaches CoTaskMemFree.
            result = 0;
        } else {
            const PlacedFile* placed = FileOfPlace(files, count, rect);
            if (placed != nullptr && placed->file != nullptr && !SetMonitorFile(wallpaper, monitor, placed->file)) {
                result = 0;
            }
        }
        CoTaskMemFree(monitor);
    }
    return result;
}

}  // namespace

bool HasDesktopWallpaperClass()
{
    ComScope com;
    IDesktopWallpaper* wallpaper = CreateDesktopWallpaper();
    if (wallpaper == nullptr) {
        return false;
    }
    wallpaper->Release();
    return true;
}

int ShowThroughDesktopWallpaperClass(const PlacedFile* files, int count)
{
    ComScope com;
    IDesktopWallpaper* wallpaper = CreateDesktopWallpaper();
    if (wallpaper == nullptr) {
        return 0;
    }
    const int result = ShowEach(wallpaper, files, count);
    wallpaper->Release();
    return result;
}
