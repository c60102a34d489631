// One change of the desktop wallpaper, from the settings to the release of
// everything the run loaded.
#pragma once

#include <windows.h>

#include "settings/OptionData.h"

// Picks a picture at random from the trees under the wallpaper folders
// (option->dir, dir2 .. dir16, each walked to its levels, leaving out the
// folders of option->skip and option->skipHidden; a folder that is not there
// costs only its own pictures) that is not the one the desktop shows (by its
// source, when that was converted), and with option->noRepeat none shown yet
// in the folders' round (see RoundMemory.h), from the folders that serve
// each monitor (see FoldersOfMonitor), weighted by option->folderWeight;
// turns it into the file the screen shows (see PrepareMonitorPicture, with
// option->fit; convert.bmp in `dataDir` when one is written) and makes it the
// wallpaper. With several monitors and option->eachMonitor, each monitor gets
// a picture of its own instead (see MonitorRun.h). `dataDir` is the folder
// the run may write to (see DataFolder.h): everything the run writes goes
// there, and the files a crash left half written there are removed first
// (see RemoveAtomicLeftovers). Pictures set aside (see SetAsidePictures.h)
// are never drawn; what the run sets is remembered (see PictureHistory.h).
// Without the size and orientation filters the plug-ins load on a thread of
// their own while the run walks, with the formats they declared last time
// (see FormatMemory.h). Problems are shown in message boxes without owner. `option` is only read.
// The list of candidates is empty and every plug-in unloaded when it
// returns. Only one run at a time in the logon session: a run waits for
// one in progress in any process (see RunLock.h) and ends silently when
// that lasts beyond the bound. Returns 0.
int ChangeWallpaper(const OptionData* option, const char* dataDir);

// As ChangeWallpaper, but where each monitor gets a picture of its own only
// the monitor at `place` gets a new one and the others keep theirs: the
// monitor there, or, where the layout changed since, the one covering most of
// `place`; when none overlaps it, nothing changes and the run says so. Where
// the desktop shows one picture, the same as ChangeWallpaper.
int ChangeMonitorWallpaper(const OptionData* option, const char* dataDir, const RECT& place);
