// The files the data folder keeps for each wallpaper folder, named after the
// folder, so that switching folders keeps each one's own.
#pragma once

// The folder as those files know it: `walkDir` copied into `key` (a path
// buffer) with ASCII letters upper-cased (not the second bytes of two-byte
// characters) and a trailing backslash dropped, unless that is all there is
// after a drive, so that the same folder is known however it was typed.
void MakeFolderKey(const char* walkDir, char* key);

// The path in `dataDir` of `prefix` + "XXXXXXXX" + `suffix`, where the eight
// hex digits are the 32-bit FNV-1a hash of the folder key of `walkDir`.
// Writes it into `out` (a path buffer) and returns 1; 0 when the path would
// exceed 260 characters, and `out` is not written.
int MakeFolderFilePath(const char* dataDir, const char* walkDir, const char* prefix, const char* suffix, char* out);

// Notes that the file at `path`, one of these files, was over its size limit
// (see OverLimitNotice.h), for the settings dialog to say.
void NoteFolderFileOverLimit(const char* path);
