#include "app/WallpaperList.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <vector>

#include "app/PictureMemory.h"
#include "app/ScreenSizeFilter.h"
#include "settings/OptionData.h"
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

// Where each folder's candidates begin, in list order: a folder's
// candidates follow each other, so a picture needs no field for it.
struct FolderStart {
    int folder;
    int first;
};
FolderStart g_folderStarts[kMaxFolders];
int g_folderStartCount = 0;

// The walk's copies of its paths, packed into blocks of the process heap:
// one allocation for many paths, as a walk lists thousands. Paths handed to
// AddWallpaperPath keep their own blocks, listed apart.
constexpr SIZE_T kPathBlockBytes = 64 * 1024;
std::vector<char*> g_pathBlocks;
SIZE_T g_blockUsed = kPathBlockBytes;
std::vector<char*> g_ownPaths;

// Room for `bytes` in the path blocks, or null when memory ran out.
char* PathRoom(SIZE_T bytes)
{
    if (kPathBlockBytes - g_blockUsed < bytes) {
        char* block = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, kPathBlockBytes));
        if (block == nullptr) {
            return nullptr;
        }
        try {
            g_pathBlocks.push_back(block);
        } catch (const std::bad_alloc&) {
            HeapFree(GetProcessHeap(), 0, block);
            return nullptr;
        }
        g_blockUsed = 0;
    }
    char* room = g_pathBlocks.back() + g_blockUsed;
    g_blockUsed += bytes;
    return room;
}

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

bool AddEntry(char* path, SIZE size, const FileStamp& stamp, CSusiePlugin* reader)
{
    try {
        g_candidates.push_back(Candidate{stamp, size, path, reader});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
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
    const size_t bytes = std::strlen(path) + 1;
    char* copy = PathRoom(bytes);
    if (copy == nullptr) {
        return 0;
    }
    std::memcpy(copy, path, bytes);
    FileStamp stamp = {kNoStamp, 0};
    GetWalkedFileStamp(&stamp);
    if (!AddEntry(copy, answer.size, stamp, answer.plugin)) {
        // The copy's room is taken back: it was the last one made.
        g_blockUsed -= bytes;
        return 0;
    }
    return 1;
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
    if (path == nullptr) {
        return 0;
    }
    try {
        g_ownPaths.push_back(path);
    } catch (const std::bad_alloc&) {
        HeapFree(GetProcessHeap(), 0, path);
        return 0;
    }
    if (!AddEntry(path, SIZE{}, FileStamp{kNoStamp, 0}, nullptr)) {
        g_ownPaths.pop_back();
        HeapFree(GetProcessHeap(), 0, path);
        return 0;
    }
    return 1;
}

void BeginWallpaperFolder(int folder)
{
    // Each folder is walked once into a list; a further start would be a
    // folder the settings cannot hold.
    if (g_folderStartCount < kMaxFolders) {
        g_folderStarts[g_folderStartCount++] = FolderStart{folder, GetWallpaperCount()};
    }
}

int GetWallpaperFolderAt(int index)
{
    if (index < 0 || index >= GetWallpaperCount()) {
        return 0;
    }
    for (int i = g_folderStartCount; i-- > 0;) {
        if (g_folderStarts[i].first <= index) {
            return g_folderStarts[i].folder;
        }
    }
    return 0;
}

void GetWallpaperFolderRange(int folder, int* first, int* end)
{
    const int count = GetWallpaperCount();
    // Before the first start, the candidates are folder 0's.
    *first = 0;
    *end = folder == 0 ? (g_folderStartCount > 0 ? g_folderStarts[0].first : count) : 0;
    for (int i = 0; i < g_folderStartCount; ++i) {
        if (g_folderStarts[i].folder == folder) {
            *first = g_folderStarts[i].first;
            *end = i + 1 < g_folderStartCount ? g_folderStarts[i + 1].first : count;
            return;
        }
    }
}

void ClearWallpaperList()
{
    g_folderStartCount = 0;
    for (char* block : g_pathBlocks) {
        HeapFree(GetProcessHeap(), 0, block);
    }
    for (char* path : g_ownPaths) {
        HeapFree(GetProcessHeap(), 0, path);
    }
    g_pathBlocks.clear();
    g_ownPaths.clear();
    g_blockUsed = kPathBlockBytes;
    g_candidates.clear();
}
