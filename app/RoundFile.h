// The file that keeps a wallpaper folder's round between runs (see
// RoundMemory.h): text, a header line, the folder, the last picture set and
// one line per picture shown with its size and write time, and an end line,
// read in one pass over the run's candidate list.
#pragma once

// The round file of `walkDir` in `dataDir`: "round-XXXXXXXX.txt", where the
// eight hex digits are the 32-bit FNV-1a hash of the folder's full path with
// ASCII letters upper-cased (not the second bytes of two-byte characters)
// and a trailing backslash dropped, so that the same folder keeps its round
// however it was typed. Writes it into `out` (a path buffer) and returns 1;
// 0 when the path would exceed 260 characters, and `out` is not written.
int MakeRoundPath(const char* dataDir, const char* walkDir, char* out);

// Reads the round file at `path`, kept for the folder `folderKey` (see
// MakeFolderKey), over the candidate list as the walk left it: sets
// `shownFlag` in flags[i] (one per candidate) of every candidate i whose
// path, and size and write time as the walk listed them (see
// GetWallpaperStampAt), the file names, without asking the file system
// again, and copies the file's last picture into `last` (a path buffer). A
// candidate that no walk listed is never marked. A missing, damaged,
// truncated, foreign or over-large (32 MiB) file, or one memory runs out
// for, marks nothing and leaves `last` as it was.
void ReadRoundFile(const char* path, const char* folderKey, unsigned char* flags, unsigned char shownFlag, char* last);

// Writes the round file at `path` atomically (see AtomicFile.h): the folder,
// `last` unless it is "", and every candidate whose flags hold `shownFlag`
// with the size and write time the walk listed; candidates no walk listed
// are left out. Returns 1 when the file was written.
int WriteRoundFile(const char* path, const char* folderKey, const char* last, const unsigned char* flags,
                   unsigned char shownFlag);
