// The candidate list of a change run: the full paths of the pictures the
// wallpaper walk found, each in heap memory that the list owns.
#pragma once

#include <windows.h>

#include <vector>

#include "util/DirectoryWalk.h"

class CSusiePlugin;
class CSusiePluginManager;

// `size` of option.ini: 1 only pictures exactly as large as the desktop
// become candidates, 2 only those at least as large (see SizeSuitsScreen).
// Set by the change run before its wallpaper walk.
extern int g_matchSize;

// `orientation` of option.ini: 1 only pictures that stand the way a screen
// does become candidates (see OrientationSuitsScreen). Set by the change run
// before its wallpaper walk.
extern int g_matchOrientation;

// The sizes of the screens the run fills: the monitors that each get a
// picture of their own, the bounding box of all of them for one picture
// across them, or the desktop's. Set by the change run before its walk; when
// empty, the desktop's size is read for each picture.
extern std::vector<SIZE> g_monitorSizes;

// Directory-walk callback of the wallpaper walk: joins `dir` and `fileName`
// with one backslash and appends the path, unless it would exceed 260
// characters or, with g_matchSize or g_matchOrientation set, the picture does
// not suit any of g_monitorSizes, or the desktop's size when that is empty
// (see PictureSuitsScreen; a picture whose size cannot be learnt suits
// none), learnt through the picture memory when one is open (see
// LearnWalkedPicture). The size learnt is kept with the path, and so is the
// plug-in that reads it. Called by EnumFiles, it keeps the file's size and
// write time from the listing too (see GetWalkedFileStamp). Files that fail
// are skipped without a message. Returns 1 when the path was appended.
int AddWallpaper(const char* dir, const char* fileName, CSusiePluginManager* manager);

int GetWallpaperCount();

// The path at `index` in walk order, or null outside 0..count-1.
const char* GetWallpaperAt(int index);

// The picture size learnt by the walk for the path at `index`; 0 x 0 when
// none was learnt or outside 0..count-1.
SIZE GetWallpaperSizeAt(int index);

// The file's size and write time as the walk listed them for the path at
// `index`. Returns 1 and fills `stamp`; 0 when the path was not added by a
// walk or `index` is outside 0..count-1, and `stamp` is left unchanged.
int GetWallpaperStampAt(int index, FileStamp* stamp);

// The plug-in of `manager` that reads the picture at `index`: the one the
// walk learnt, unless it has faulted since; else the first that reads the
// file (see FindSupported), which opens it. Null when none reads it (a
// bitmap, unless a plug-in claims it), `manager` is null or `index` is
// outside 0..count-1.
CSusiePlugin* FindWallpaperReader(int index, CSusiePluginManager* manager);

// Appends `path`, which must come from HeapAlloc(GetProcessHeap(), ...), with
// no size and no stamp; the list owns it from then on, and frees it itself
// when the list cannot grow. Returns 1 when appended, 0 when not.
int AddWallpaperPath(char* path);

// Candidates appended from now on come from the run's wallpaper folder
// `folder` (its place in the settings, 0 for `dir`); until the first call
// after ClearWallpaperList they come from folder 0. A folder's candidates
// follow each other in the list.
void BeginWallpaperFolder(int folder);

// The folder of the candidate at `index`; 0 outside 0..count-1.
int GetWallpaperFolderAt(int index);

// The positions *first..*end-1 of folder `folder`'s candidates (see
// BeginWallpaperFolder); an empty range when it has none.
void GetWallpaperFolderRange(int folder, int* first, int* end);

// Frees every path and empties the list; its storage is kept for the next run.
void ClearWallpaperList();
