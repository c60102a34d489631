// Real files and directories for tests, under the test prefix's temp folder.
#pragma once

#include <string>
#include <vector>

// A fresh directory under the temp folder, removed with everything in it
// when the object goes away. `path` has no trailing backslash. What the
// process still holds open there (a plug-in it keeps loaded) keeps its
// folder until scripts/wine-session stops the session.
struct TempDir {
    explicit TempDir(const char* tag);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // path + "\" + relative
    std::string operator/(const std::string& relative) const;

    std::string path;
    // The folder made for `path` and removed with it.
    std::string root;
};

// Creates one directory (its parent must exist); fails the test on error.
void MakeDir(const std::string& path);

// Writes `bytes` as the whole file; fails the test on error.
void WriteBytes(const std::string& path, const std::string& bytes);

// The whole file, or an empty text with *ok false when it cannot be read.
std::string ReadBytes(const std::string& path, bool* ok = nullptr);

bool FileExists(const std::string& path);

// The names in a directory, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& dir);

// `ansi` (a text in the ANSI code page) in wide form.
std::wstring Widen(const std::string& ansi);

// Removes a file or a whole tree, whatever the names in it: also those that
// the ANSI code page cannot spell.
void RemoveTree(const std::string& path);

// Directory of the running test program, without a trailing backslash.
std::string TestProgramDir();

// "43 3A 5C" for failure messages.
std::string Hex(const std::string& bytes);
