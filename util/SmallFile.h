// Reading a small file of the program's own in one piece.
#pragma once

#include <windows.h>

#include <string>

enum SmallFileResult {
    kSmallFileRead,      // `text` holds the whole file
    kSmallFileMissing,   // no such file (nor folder on its way)
    kSmallFileUnusable,  // larger than the bound, a directory, or it could not be read
};

// Reads the whole file at `path`, at most `maxBytes`, into `text`. On any
// result but kSmallFileRead `text` is empty. Never throws: memory that runs
// out makes the file unusable.
SmallFileResult ReadSmallFile(const char* path, DWORD maxBytes, std::string* text);

// A writer for ReplaceFileAtomically (see AtomicFile.h): writes the
// std::string that `text` points to, whole.
bool WriteTextToFile(HANDLE file, void* text);
