// What the volume that holds a wallpaper folder tells of its folders.
#pragma once

#include <windows.h>

struct FolderVolume {
    DWORD serial;
    // A folder's write time changes whenever an entry of it is added,
    // removed or renamed, so an unchanged time means an unchanged listing.
    bool timesShowChanges;
};

// Whether a folder's write time follows its entries on a file system of
// this name: not on FAT (FAT12/16/32) or exFAT, whose folders keep the time
// they were made; on the others, NTFS, ReFS and what a share reports, it
// does.
bool FileSystemShowsChanges(const wchar_t* fileSystem);

// Reads the volume of `folder` (a full ANSI path, a share's too). Returns
// false when it cannot be learnt, and `volume` is left unchanged. The
// volume last read is kept until ForgetFolderVolumes, so that the folders
// of one run on one volume read it once.
bool ReadFolderVolume(const char* folder, FolderVolume* volume);
void ForgetFolderVolumes();
