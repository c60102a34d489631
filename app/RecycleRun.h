// ごみ箱に移動: the picture a monitor shows goes to the recycle bin, never
// deleted for good and never a file outside the wallpaper folders, and that
// monitor gets another picture.
#pragma once

#include <string>

#include "settings/OptionData.h"

// 1 when `picture` (a full path) lies inside one of the wallpaper folders of
// `option` (relative ones counted from the current directory), below it
// and not the folder itself, whatever the case of its letters.
int IsInWallpaperFolders(const OptionData* option, const std::wstring& picture);

// 1 when the recycle bin takes a file at `path`: on a fixed drive of this
// computer. A network share, a removable drive or a CD has none, and
// Windows would delete the file for good.
int RecycleBinTakes(const std::wstring& path);

// After a confirmation that names the file, moves the picture of line
// `entry` of monitors.txt in `dataDir` to the recycle bin, takes it out of
// the history and gives that monitor a new picture (see
// ChangeMonitorWallpaper), under the run lock. A picture outside the
// wallpaper folders, or where the recycle bin cannot take it, is said and
// left alone. Returns 0.
int RecycleShownPicture(const OptionData* option, const char* dataDir, int entry);
