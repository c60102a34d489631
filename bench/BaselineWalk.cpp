/*
 * Walks a directory tree with the plain Win32 find calls and counts files, as a yardstick for
 * timing. Both public functions run the same recursive Walk; the flag decides whether a file is
 * merely counted or also opened and read by ReadHead. Each level has its own path buffer and find
 * handle, so stack use and open handles grow with the depth.
 */
#include "bench/BaselineWalk.h"

#include <windows.h>

#include <cstring>

#include "util/MultibyteText.h"

namespace {

constexpr int kHeadBytes = 2048;

bool IsDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

int ReadHead(const char* path)
{
    // Share mode 0 makes the open fail while another handle has the file open for access, and such
    // a file adds 0 to the count.
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_READONLY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    BYTE head[kHeadBytes];
    DWORD read = 0;
    ReadFile(file, head, sizeof head, &read, nullptr);
    CloseHandle(file);
    return 1;
}

// `dir` never ends in a separator; joined paths longer than 260 characters
// are passed over.
int Walk(const char* dir, int depth, bool readFiles)
{
    const size_t dirLength = std::strlen(dir);
    char path[kPathBufferSize];
    // The pattern adds four characters and a terminator: at a limit of 260, a 256-character
    // directory is still listed and one of 257 counts 0.
    if (dirLength + 4 > static_cast<size_t>(kMaxPathChars)) {
        return 0;
    }
    std::memcpy(path, dir, dirLength);
    std::memcpy(path + dirLength, "\\*.*", 5);
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(path, &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int count = 0;
    do {
        const bool directory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // At depth 1 subdirectories are passed over, so depth 2 lists `dir` and one level below.
        // Without the dot test the walk would enter the same directory again through "." or go up
        // through "..".
        if ((directory && depth <= 1) || IsDotEntry(entry.cFileName)) {
            continue;
        }
        if (!directory && !readFiles) {
            ++count;
            continue;
        }
        const size_t nameLength = std::strlen(entry.cFileName);
        if (dirLength + 1 + nameLength > static_cast<size_t>(kMaxPathChars)) {
            continue;
        }
        path[dirLength] = '\\';
        std::memcpy(path + dirLength + 1, entry.cFileName, nameLength + 1);
        count += directory ? Walk(path, depth - 1, readFiles) : ReadHead(path);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return count;
}

}  // namespace

int WalkTree(const char* dir, int depth)
{
    return Walk(dir, depth, false);
}

int WalkTreeReading(const char* dir, int depth)
{
    return Walk(dir, depth, true);
}
