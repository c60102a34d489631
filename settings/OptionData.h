// The settings, as they travel through the program.
#pragma once

#include "util/MultibyteText.h"

// Wallpaper folders a user may give: `dir` and `dir2` to `dir16`.
constexpr int kMaxFolders = 16;
// A folder's list of monitor numbers ("1,3"), as option.ini holds it.
constexpr int kMonitorListSize = 64;
// The folder names a walk leaves out, separated by ';' (see SkipNames.h).
constexpr int kSkipListSize = 1024;

struct OptionData {
    char dir[kPathBufferSize];     // the first wallpaper directory
    char plugin[kPathBufferSize];  // Susie plug-in directory; empty: no plug-ins
    int size;                      // 1: only pictures of the screen's size
    int save;                      // also store the wallpaper in the registry
    int bitmapOnly;                // load no plug-ins
    int noRepeat;                  // draw each picture once per round
    int eachMonitor;               // a picture of its own for every monitor
    int fit;                       // 1: fill the screen, 2: fit inside it
    int orientation;               // 1: portrait monitors get portrait pictures, landscape ones landscape
    int span;                      // 1: one picture across all monitors
    int interval;                  // minutes between changes of the companion; 0: no companion
    int onUnlock;                  // the companion changes the picture when the session is unlocked
    int onResume;                  // the companion changes the picture on resume from sleep
    int hotkey;                    // "next picture" key: modifiers * 256 + virtual key; 0: none
    int atLogon;                   // a shortcut in the Startup folder changes the wallpaper at logon
    int holdFullScreen;            // the companion's own changes wait while a window fills a monitor
    int holdOnBattery;             // the companion's own changes wait while on battery
    char favorites[kPathBufferSize];  // お気に入りにコピー's folder; empty: asked for on first use
    char moreDirs[kMaxFolders - 1][kPathBufferSize];  // dir2 .. dir16; empty: no folder
    int levels[kMaxFolders];                          // levels of dir, dir2 ..: see WalkLevels
    char monitors[kMaxFolders][kMonitorListSize];     // monitors of dir, dir2 ..; empty: no list
    int folderWeight;              // 1: each folder as likely as another, whatever its size
    char skip[kSkipListSize];      // folder names no walk enters
    int skipHidden;                // 1: no walk enters hidden or system folders
};

// The folder of `slot` (0 is `dir`, 1 is `dir2` ...), 0 <= slot < kMaxFolders.
inline char* FolderOf(OptionData* option, int slot)
{
    return slot == 0 ? option->dir : option->moreDirs[slot - 1];
}

inline const char* FolderOf(const OptionData* option, int slot)
{
    return slot == 0 ? option->dir : option->moreDirs[slot - 1];
}

// How deep a folder is walked: 1 (the folder alone) to 5; any other value is 5.
inline int WalkLevels(int levels)
{
    return levels >= 1 && levels <= 5 ? levels : 5;
}
