// Recursive directory walk that hands matching files to a callback.
#pragma once

#include <windows.h>

class CSusiePluginManager;

// Called with the directory exactly as the walk's level received it (the
// caller's own text at the top, with or without a trailing '\'; joined paths
// below, which never end in '\'), the file's bare name as the walk spells it
// (see EnumFiles), and the manager given to EnumFiles. The walk ignores the
// result.
typedef int (*EnumFilesProc)(const char* dir, const char* fileName, CSusiePluginManager* manager);

// Walks `dir` and its subdirectories and calls `proc` for every file whose
// extension is in `extList` (see MatchExtension). A depth of D >= 1 covers the
// start directory and D - 1 levels below it; 0 or less sets no limit. A
// subdirectory is entered only when its joined path has at most 260
// characters. Directories are never handed to `proc`. Every file and folder
// goes by its exact ANSI spelling, or by its short name when only that has
// one, and is passed over when neither has (see ExactEntryName): a name never
// names another file. Returns the number of files handed over; 0 for a null
// `dir` or `proc`, an empty, over-long or invalid ANSI `dir`, or a directory
// that cannot be listed.
int EnumFiles(const char* dir, const char* extList, int depth, EnumFilesProc proc,
              CSusiePluginManager* manager);

// Asked before the walk enters a subdirectory: `path` is the joined path it
// would enter, `name` its name as listed, `attributes` its file attributes.
// Non-zero lets the walk enter it.
typedef int (*EnterDirectoryProc)(const char* path, const wchar_t* name, unsigned long attributes,
                                  void* context);

// As EnumFiles, but a subdirectory is entered only when `enter` (may be
// null: all are) lets it.
int EnumFilesWithin(const char* dir, const char* extList, int depth, EnumFilesProc proc,
                    CSusiePluginManager* manager, EnterDirectoryProc enter, void* context);

// A file's size and last write time (a FILETIME as one number).
struct FileStamp {
    unsigned long long size;
    unsigned long long writeTime;
};

// Whether a listed name is "." or "..", which name no entry of their own.
bool IsDotEntry(const wchar_t* name);

// The stamp of a listed entry.
FileStamp ListedStamp(const WIN32_FIND_DATAW& entry);

// Calls `proc` as EnumFiles does for a file that the caller listed itself,
// or knew from a listing kept since, with `stamp` as its stamp meanwhile
// (see GetWalkedFileStamp).
void HandOverListedFile(const char* dir, const char* fileName, const FileStamp& stamp, EnumFilesProc proc,
                        CSusiePluginManager* manager);

// Only while EnumFiles or HandOverListedFile is calling its `proc`, on that thread: the stamp of
// the file handed over, as the directory listing gave it, so that a callback
// need not ask the file system again. Returns 1 and fills `stamp`; 0 outside
// a callback, and `stamp` is left unchanged.
int GetWalkedFileStamp(FileStamp* stamp);
