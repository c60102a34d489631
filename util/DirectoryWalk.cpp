#include "util/DirectoryWalk.h"

#include <windows.h>

#include <cstring>

#include "util/ExtensionFilter.h"
#include "util/MultibyteText.h"

namespace {

// The directory text and "\*.*".
constexpr int kPatternBufferSize = kMaxPathChars + 5;

// Compared as bytes: lstrcmpA collates by the locale, which for every entry
// costs a tenth of listing it.
bool IsDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace

int EnumFiles(const char* dir, const char* extList, int depth, EnumFilesProc proc,
              CSusiePluginManager* manager)
{
    if (dir == nullptr || proc == nullptr) {
        return 0;
    }
    depth -= 1;
    const int dirLength = lstrlenA(dir);
    // An empty text would list the current drive's root; a longer one would
    // be cut and name another directory.
    if (dirLength == 0 || dirLength > kMaxPathChars) {
        return 0;
    }
    // By character, not by last byte: a directory named 表 ends in the byte
    // 0x5C, which is no separator there.
    const bool endsWithSeparator = EndsWithSeparator(dir);

    char pattern[kPatternBufferSize];
    CopyPath(dir, pattern);
    lstrcatA(pattern, endsWithSeparator ? "*.*" : "\\*.*");

    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int count = 0;
    do {
        const char* name = entry.cFileName;
        if (IsDotEntry(name)) {
            continue;
        }
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if (depth != 0 && lstrlenA(name) + dirLength + 1 <= kMaxPathChars) {
                char subPath[kPathBufferSize];
                wsprintfA(subPath, endsWithSeparator ? "%s%s" : "%s\\%s", dir, name);
                count += EnumFiles(subPath, extList, depth, proc, manager);
            }
        } else if (MatchExtension(name, extList)) {
            proc(dir, name, manager);
            ++count;
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return count;
}
