#include "app/WallpaperList.h"

#include <windows.h>

#include <new>
#include <vector>

#include "app/ScreenSizeFilter.h"
#include "util/MultibyteText.h"

int g_matchSize = 0;

// The paths come from the process heap; the vector only holds the pointers.
std::vector<char*> g_wallpaperList;

int AddWallpaper(const char* dir, const char* fileName, CSusiePluginManager* manager)
{
    char path[kPathBufferSize];
    // A longer path would be cut when chosen and then name another file.
    if (JoinPath(dir, fileName, path) == 0) {
        return 0;
    }
    if (g_matchSize != 0 && MatchesDesktopSize(path, manager, g_matchSize) == 0) {
        return 0;
    }
    char* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, lstrlenA(path) + 1));
    if (copy == nullptr) {
        return 0;
    }
    lstrcpyA(copy, path);
    return AddWallpaperPath(copy);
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

int AddWallpaperPath(char* path)
{
    if (path == nullptr) {
        return 0;
    }
    try {
        g_wallpaperList.push_back(path);
    } catch (const std::bad_alloc&) {
        HeapFree(GetProcessHeap(), 0, path);
        return 0;
    }
    return 1;
}

void RemoveWallpaperAt(int index)
{
    if (index < 0 || index >= GetWallpaperCount()) {
        return;
    }
    HeapFree(GetProcessHeap(), 0, g_wallpaperList[static_cast<size_t>(index)]);
    g_wallpaperList.erase(g_wallpaperList.begin() + index);
}

void ClearWallpaperList()
{
    for (char* path : g_wallpaperList) {
        HeapFree(GetProcessHeap(), 0, path);
    }
    g_wallpaperList.clear();
}
