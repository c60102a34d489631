// Files and folders with names that the ANSI code page cannot spell, made and
// checked through the wide functions.
#pragma once

#include <string>

#include "tests/support/TestFiles.h"

// `wide` in UTF-8, for failure messages.
std::string Utf8(const std::wstring& wide);

// Creates one directory; fails the test on error.
void MakeDirW(const std::wstring& path);

// Writes `bytes` as the whole file; fails the test on error.
void WriteBytesW(const std::wstring& path, const std::string& bytes);

// The short form of an existing path in ANSI (short names are ASCII), or an
// empty text when the system gives none.
std::string ShortPathOf(const std::wstring& path);

// The long form of `ansiPath` (GetLongPathNameW), or an empty text when it
// names nothing that exists.
std::wstring LongPathOf(const std::string& ansiPath);

// True when the ANSI path and the wide path open the same existing file or
// folder (same volume and file index).
bool SameFile(const std::string& ansiPath, const std::wstring& widePath);
