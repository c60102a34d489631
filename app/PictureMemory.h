// What the runs over one wallpaper folder learnt of each of its pictures:
// the picture's size and which plug-in reads it, or that it is a bitmap.
// It is kept in a file of the data folder, one per wallpaper folder, so that
// a picture unchanged since an earlier run is neither opened nor shown to a
// plug-in again. A picture is known by its name in the folder and its file
// size and write time as the walk lists them: a file rewritten under the
// same name with its old size and time put back passes for the same picture.
//
// A run opens the memory before its wallpaper walk, learns every picture the
// walk hands over through it, and closes it after the walk, which writes the
// file when anything changed. A walk that learns for longer than
// g_memoryCheckpointMs writes checkpoints meanwhile.
#pragma once

#include <windows.h>

#include "app/ScreenSizeFilter.h"

class CSusiePluginManager;

// For the benchmark, which times runs without the memory beside runs with
// it: while set, OpenPictureMemory opens nothing. False when the process
// starts.
extern bool g_pictureMemoryOff;

// While a walk learns, what it learnt is written at most every this many
// milliseconds after a picture was measured, atomically, with the pictures of
// the file it has not met yet (never more often than ten times the last such
// write took), so that the next run goes on from there when this one is
// ended before its close. Tests lower it for their own process.
constexpr DWORD kMemoryCheckpointMs = 4000;
extern DWORD g_memoryCheckpointMs;

// The memory file of `walkDir` in `dataDir`: "pictures-XXXXXXXX.dat", named
// as the round file is (see MakeFolderFilePath). Writes it into `out` (a
// path buffer) and returns 1; 0 when the path would exceed 260 characters.
int MakePictureMemoryPath(const char* dataDir, const char* walkDir, char* out);

// Reads the memory of `walkDir`, the top directory exactly as the walk is
// given it, from `dataDir`, for a walk with the extension list `extList`
// whose plug-ins are those of `manager` (may be null), in its load order. A file that is missing, empty, damaged,
// cut short, another folder's or larger than 512 MiB is an empty memory, with
// no message; one larger than 512 MiB is noted for the settings dialog (see
// NoteFolderFileOverLimit). Returns 1 when the memory is open, also when empty; 0 when no
// memory can be kept (a path too long, no memory, g_pictureMemoryOff), and
// LearnWalkedPicture then measures every picture.
int OpenPictureMemory(const char* dataDir, const char* walkDir, const char* extList, CSusiePluginManager* manager);

// OpenPictureMemory in two steps, so that the file is read while the
// plug-ins still load: ReadPictureMemory reads it and returns 1, or 0 as
// OpenPictureMemory does; BindPictureMemory, after it, opens the memory for
// the walk's list and plug-ins and returns what OpenPictureMemory would.
int ReadPictureMemory(const char* dataDir, const char* walkDir);
int BindPictureMemory(const char* extList, CSusiePluginManager* manager);

// Only from the callback of the walk of the open memory's folder (see
// GetWalkedFileStamp): the answer for the file handed over now, at `path`,
// the walk's directory and the file's name joined. Taken from the memory
// when it knows the file by name, size and write time and its answer still
// holds for the walk's plug-ins: the plug-in that read it is loaded, with its
// own file's path, size and write time unchanged, and none loaded before it
// is one that was not asked then; a file that no plug-in read, only when
// every plug-in loaded now was asked. Otherwise measured by LearnPicture with
// `manager` and remembered. Without an open memory, measured alone. Returns
// 1 and fills `answer`; 0 when the file cannot be opened, and `answer` is
// not written.
int LearnWalkedPicture(const char* path, CSusiePluginManager* manager, PictureAnswer* answer);

// Ends the open memory. When it learnt anything new, or a picture it knew
// is gone or changed, or a plug-in faulted, replaces the file atomically
// (see AtomicFile.h) with the answers for the pictures learnt since
// OpenPictureMemory, in walk order, and the plug-ins loaded now; an answer
// given by a plug-in that faulted is dropped. A memory that knows a picture
// whose name the walk's extension list does not take (a run without
// plug-ins, say) is left as it was instead. Frees what the memory held.
// A memory that would exceed 512 MiB is not written, and is noted for the
// settings dialog. Returns 1 when the file was written; 0 when nothing
// changed, no memory was open or the write failed.
int ClosePictureMemory();
