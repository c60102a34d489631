// The walk of one wallpaper folder: its pictures, as the directory listing
// gives them, down to the folder's levels, leaving out the folders nobody
// means and handing over no folder's pictures twice in a run.
//
// With a kept list (see KeptFolderList.h) a walk asks each folder it knows
// only for its write time and lists again just the folders whose time
// changed, with the folders new in them. Where the volume's folder times do
// not follow their entries (FAT, exFAT), or a full walk found that they did
// not, every folder is listed at every walk. A full walk, which lists every
// folder, runs when the list is kFullWalkMs old, so that what a folder's time
// cannot show (a file rewritten in place) is found too.
#pragma once

#include <windows.h>

#include "library/SkipNames.h"
#include "util/DirectoryWalk.h"

// Which sub-folders a walk leaves out.
struct WalkRules {
    const SkipNames* skip;  // names no walk enters; may be null
    bool skipHidden;        // also folders marked hidden or system
};

constexpr DWORD kFullWalkMs = 24 * 60 * 60 * 1000;
// How old a kept list's last full walk may be; tests lower it for their own
// process.
extern DWORD g_fullWalkMs;

// For the benchmark, which times walks without kept lists beside walks with
// them: while set, WalkFolder neither reads nor writes one. False when the
// process starts.
extern bool g_keptListsOff;

// Starts the walks of a run: no folder counts as handed over yet.
void BeginFolderWalks();

// Walks `folder` (a full path) `levels` deep (1: the folder alone, up to 5)
// and hands `proc` every file whose extension is in `extList`, as EnumFiles
// does (GetWalkedFileStamp gives each file's size and write time). The
// folder itself is always walked; below it, no folder that `rules` leave out
// is entered, nor one that this walk entered before however it is reached (a
// junction or a symbolic link back up), so no walk loops. A folder whose
// pictures a walk since BeginFolderWalks handed over (the same folder given
// twice, or inside another) is walked for what lies below it, but its own
// pictures are not handed over again. `keptList` (may be null: none) is the
// path of the folder's kept list, read and rewritten when anything changed;
// one that is damaged, cut short, another folder's or for other rules is
// started anew without a word. Returns the number of files handed over; -1
// when `folder` is no folder that can be listed (a drive unplugged, a share
// offline), and nothing is handed over and its list is left as it is.
int WalkFolder(const char* folder, int levels, const WalkRules& rules, const char* extList, EnumFilesProc proc,
               CSusiePluginManager* manager, const char* keptList = nullptr);

// Forgets the folders handed over and frees what that took.
void EndFolderWalks();
