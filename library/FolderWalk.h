// The walk of one wallpaper folder: its pictures, as the directory listing
// gives them, down to the folder's levels, leaving out the folders nobody
// means and every folder walked before in the run.
#pragma once

#include "library/SkipNames.h"
#include "util/DirectoryWalk.h"

// Which sub-folders a walk leaves out.
struct WalkRules {
    const SkipNames* skip;  // names no walk enters; may be null
    bool skipHidden;        // also folders marked hidden or system
};

// Starts the walks of a run: no folder counts as walked yet.
void BeginFolderWalks();

// Walks `folder` (a full path) `levels` deep (1: the folder alone, up to 5)
// and hands `proc` every file whose extension is in `extList`, as EnumFiles
// does (GetWalkedFileStamp gives each file's size and write time). The
// folder itself is always walked; below it, no folder that `rules` leave out
// is entered, nor one that a walk since BeginFolderWalks entered, however it
// is reached (the same folder given twice or inside another, a junction or a
// symbolic link back up), so a picture is handed over once and no walk
// loops. Returns the number of files handed over; -1 when `folder` is no
// folder that can be listed (a drive unplugged, a share offline), and
// nothing is handed over.
int WalkFolder(const char* folder, int levels, const WalkRules& rules, const char* extList, EnumFilesProc proc,
               CSusiePluginManager* manager);

// Forgets the folders walked and frees what that took.
void EndFolderWalks();
