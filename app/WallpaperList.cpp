#include "app/WallpaperList.h"

#include <windows.h>

#include <new>
#include <vector>

#include "app/ScreenSizeFilter.h"
#include "util/MultibyteText.h"

int g_matchSize = 0;
std::vector<SIZE> g_monitorSizes;

// The paths come from the process heap; the vector only holds the pointers.
std::vector<char*> g_wallpaperList;
// Beside each path, the picture's size when the walk learnt it.
std::vector<SIZE> g_wallpaperSizes;

namespace {

bool SuitsAnyMonitor(SIZE picture)
{
    for (const SIZE& monitor : g_monitorSizes) {
        if (SizeSuitsScreen(picture.cx, picture.cy, monitor.cx, monitor.cy, g_matchSize) != 0) {
            return true;
        }
    }
    return false;
}

int AddEntry(char* path, SIZE size)
{
    if (path == nullptr) {
        return 0;
    }
    try {
        g_wallpaperSizes.push_back(size);
        try {
            g_wallpaperList.push_back(path);
        } catch (const std::bad_alloc&) {
            g_wallpaperSizes.pop_back();
            throw;
        }
    } catch (const std::bad_alloc&) {
        HeapFree(GetProcessHeap(), 0, path);
        return 0;
    }
    return 1;
}

}  // namespace

int AddWallpaper(const char* dir, const char* fileName, CSusiePluginManager* manager)
{
    char path[kPathBufferSize];
    // A longer path would be cut when chosen and then name another file.
    if (JoinPath(dir, fileName, path) == 0) {
        return 0;
    }
    SIZE size = {};
    if (g_matchSize != 0) {
        if (g_monitorSizes.empty()) {
            if (MatchesDesktopSize(path, manager, g_matchSize) == 0) {
                return 0;
            }
        } else if (MeasurePicture(path, manager, &size) == 0 || !SuitsAnyMonitor(size)) {
            return 0;
        }
    }
    char* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, lstrlenA(path) + 1));
    if (copy == nullptr) {
        return 0;
    }
    lstrcpyA(copy, path);
    return AddEntry(copy, size);
}

int GetWallpaperCount()
{
    return static_cast<int>(g_wallpaperList.size());
}

const char* GetWallpaperAt(int index)
{
    if (index < 0 || index >= GetWallpaperCount()) {
        return nullptr;
    }
    return g_wallpaperList[static_cast<size_t>(index)];
}

SIZE GetWallpaperSizeAt(int index)
{
    if (index < 0 || index >= GetWallpaperCount()) {
        return SIZE{};
    }
    return g_wallpaperSizes[static_cast<size_t>(index)];
}

int AddWallpaperPath(char* path)
{
    return AddEntry(path, SIZE{});
}

void ClearWallpaperList()
{
    for (char* path : g_wallpaperList) {
        HeapFree(GetProcessHeap(), 0, path);
    }
    g_wallpaperList.clear();
    g_wallpaperSizes.clear();
}
