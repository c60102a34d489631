#include "app/WallpaperList.h"

#include <windows.h>

#include <new>
#include <vector>

#include "app/PictureMemory.h"
#include "app/ScreenSizeFilter.h"
#include "susie/SusiePluginManager.h"
#include "util/MultibyteText.h"

int g_matchSize = 0;
int g_matchOrientation = 0;
std::vector<SIZE> g_monitorSizes;

namespace {

// No file is this large: the stamp of a path that no walk listed.
constexpr unsigned long long kNoStamp = ~0ull;

// Ordered so that no padding is needed: the list may hold every picture.
struct Candidate {
    FileStamp stamp;
    SIZE size;             // the picture's size when the walk learnt it
    char* path;            // from the process heap, owned by the list
    CSusiePlugin* reader;  // the plug-in the walk found reading it, if any
};

std::vector<Candidate> g_candidates;

bool SuitsAnyScreen(SIZE picture)
{
    if (g_monitorSizes.empty()) {
        SIZE desktop = {};
        GetScreenSize(&desktop.cx, &desktop.cy);
        return PictureSuitsScreen(picture, desktop, g_matchSize, g_matchOrientation) != 0;
    }
    for (const SIZE& monitor : g_monitorSizes) {
        if (PictureSuitsScreen(picture, monitor, g_matchSize, g_matchOrientation) != 0) {
            return true;
        }
    }
    return false;
}

int AddEntry(char* path, SIZE size, const FileStamp& stamp, CSusiePlugin* reader)
{
    if (path == nullptr) {
        return 0;
    }
    try {
        g_candidates.push_back(Candidate{stamp, size, path, reader});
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
    PictureAnswer answer = {false, nullptr, false, SIZE{}};
    if ((g_matchSize != 0 || g_matchOrientation != 0) &&
        (LearnWalkedPicture(path, manager, &answer) == 0 || !answer.measured || !SuitsAnyScreen(answer.size))) {
        return 0;
    }
    char* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, lstrlenA(path) + 1));
    if (copy == nullptr) {
        return 0;
    }
    lstrcpyA(copy, path);
    FileStamp stamp = {kNoStamp, 0};
    GetWalkedFileStamp(&stamp);
    return AddEntry(copy, answer.size, stamp, answer.plugin);
}

int GetWallpaperCount()
{
    return static_cast<int>(g_candidates.size());
}

const char* GetWallpaperAt(int index)
{
    if (index < 0 || index >= GetWallpaperCount()) {
        return nullptr;
    }
    return g_candidates[static_cast<size_t>(index)].path;
}

SIZE GetWallpaperSizeAt(int index)
{
    if (index < 0 || index >= GetWallpaperCount()) {
        return SIZE{};
    }
    return g_candidates[static_cast<size_t>(index)].size;
}

int GetWallpaperStampAt(int index, FileStamp* stamp)
{
    if (index < 0 || index >= GetWallpaperCount()) {
        return 0;
    }
    const FileStamp& known = g_candidates[static_cast<size_t>(index)].stamp;
    if (known.size == kNoStamp) {
        return 0;
    }
    *stamp = known;
    return 1;
}

CSusiePlugin* FindWallpaperReader(int index, CSusiePluginManager* manager)
{
    const char* path = GetWallpaperAt(index);
    if (path == nullptr || manager == nullptr) {
        return nullptr;
    }
    CSusiePlugin* known = g_candidates[static_cast<size_t>(index)].reader;
    // One that faulted since is asked no more; the others may read it still.
    if (known != nullptr && known->faulted == 0) {
        return known;
    }
    return manager->FindSupported(path);
}

int AddWallpaperPath(char* path)
{
    return AddEntry(path, SIZE{}, FileStamp{kNoStamp, 0}, nullptr);
}

void ClearWallpaperList()
{
    for (const Candidate& candidate : g_candidates) {
        HeapFree(GetProcessHeap(), 0, candidate.path);
    }
    g_candidates.clear();
}
