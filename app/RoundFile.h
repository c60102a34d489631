// The file that keeps a wallpaper folder's round between runs (see
// RoundMemory.h): text, a header line, the folder, the last picture set, one
// line per picture shown with its key (see RoundPictureKey), in ascending
// order, and an end line, read a block at a time.
#pragma once

#include <windows.h>

#include "util/DirectoryWalk.h"

// The 64-bit key that names a picture in the round file: a hash of its full
// path and its size and write time as the walk listed them, so that a file
// changed under the same name is another picture. Two pictures of one key
// (about one chance in ten million for a round of two million) count as
// one: the one not shown is passed over until the next round.
ULONGLONG RoundPictureKey(const char* path, const FileStamp& stamp);

// The round file of `walkDir` in `dataDir`: "round-XXXXXXXX.txt", where the
// eight hex digits are the 32-bit FNV-1a hash of the folder's full path with
// ASCII letters upper-cased (not the second bytes of two-byte characters)
// and a trailing backslash dropped, so that the same folder keeps its round
// however it was typed. Writes it into `out` (a path buffer) and returns 1;
// 0 when the path would exceed 260 characters, and `out` is not written.
int MakeRoundPath(const char* dataDir, const char* walkDir, char* out);

// Reads the round file at `path`, kept for the folder `folderKey` (see
// MakeFolderKey), over the candidates first..end-1 of the list as the walk
// left it: sets `shownFlag` in flags[i] (one per candidate) of every such
// candidate i whose
// key, from its path and its size and write time as the walk listed them
// (see GetWallpaperStampAt), the file names, without asking the file system
// again, and copies the file's last picture into `last` (a path buffer). A
// candidate that no walk listed is never marked. The file of the first
// version, which named the pictures by their paths, is read as well. A
// missing, damaged, truncated, foreign or over-large (192 MiB, some ten
// million pictures) file, or one memory runs out for, marks nothing and
// leaves `last` as it was; an over-large one is noted for the settings
// dialog (see NoteFolderFileOverLimit). It holds 8 bytes per picture shown
// while it reads.
void ReadRoundFile(const char* path, const char* folderKey, int first, int end, unsigned char* flags,
                   unsigned char shownFlag, char* last);

// Writes the round file at `path` atomically (see AtomicFile.h): the folder,
// `last` unless it is "", and the key of every candidate among first..end-1
// whose flags hold `shownFlag`; candidates no walk listed are left out.
// Returns 1 when the file was written.
int WriteRoundFile(const char* path, const char* folderKey, const char* last, int first, int end,
                   const unsigned char* flags, unsigned char shownFlag);
