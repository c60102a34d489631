// Reading a small file of the program's own in one piece.
#pragma once

#include <windows.h>

#include <string>

enum SmallFileResult {
    kSmallFileRead,        // `text` holds the whole file
    kSmallFileMissing,     // no such file (nor folder on its way)
    kSmallFileUnusable,    // larger than the bound, or a directory
    kSmallFileUnreadable,  // there, but it could not be opened or read: another
                           // program holds it still after a moment, or no right
};

// Reads the whole file at `path`, at most `maxBytes`, into `text`, in one go
// inside the file's lock (see FileLock.h), so that the program's writers of
// the file wait for the read rather than fail, and a writer's move is seen
// whole or not at all. A file that another program holds open or locked is
// tried again for about a second. On any result but kSmallFileRead `text`
// is empty. Never throws: memory that runs out makes the file unusable.
SmallFileResult ReadSmallFile(const char* path, DWORD maxBytes, std::string* text);

// A writer for ReplaceFileAtomically (see AtomicFile.h): writes the
// std::string that `text` points to, whole.
bool WriteTextToFile(HANDLE file, void* text);
