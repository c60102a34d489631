#include "util/DirectoryWalk.h"

#include <windows.h>

#include "util/ExactName.h"
#include "util/ExtensionFilter.h"
#include "util/MultibyteText.h"

namespace {

// The directory text and "\*.*".
constexpr int kPatternBufferSize = kMaxPathChars + 5;

// The entry being handed to a callback. An accessor rather than another
// callback form, so that the walk's callers keep their one signature; one
// per thread, as a run walks its pictures while its plug-ins' folder is
// walked on another.
thread_local const FileStamp* g_walkedStamp = nullptr;

}  // namespace

// Compared by character: lstrcmpW collates by the locale, which for every
// entry costs a tenth of listing it.
bool IsDotEntry(const wchar_t* name)
{
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

FileStamp ListedStamp(const WIN32_FIND_DATAW& entry)
{
    return FileStamp{(static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow,
                     (static_cast<ULONGLONG>(entry.ftLastWriteTime.dwHighDateTime) << 32) |
                         entry.ftLastWriteTime.dwLowDateTime};
}

void HandOverListedFile(const char* dir, const char* fileName, const FileStamp& stamp, EnumFilesProc proc,
                        CSusiePluginManager* manager)
{
    // Kept and put back, so that a callback may walk again.
    const FileStamp* outer = g_walkedStamp;
    g_walkedStamp = &stamp;
    proc(dir, fileName, manager);
    g_walkedStamp = outer;
}

int EnumFiles(const char* dir, const char* extList, int depth, EnumFilesProc proc,
              CSusiePluginManager* manager)
{
    return EnumFilesWithin(dir, extList, depth, proc, manager, nullptr, nullptr);
}

int EnumFilesWithin(const char* dir, const char* extList, int depth, EnumFilesProc proc,
                    CSusiePluginManager* manager, EnterDirectoryProc enter, void* context)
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
    // Listed in wide form, so that every name comes as itself and can be
    // spelled exactly or passed over (see ExactEntryName). A directory text
    // that is no valid ANSI text cannot be listed.
    wchar_t widePattern[kPatternBufferSize];
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pattern, -1, widePattern, kPatternBufferSize) == 0) {
        return 0;
    }

    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(widePattern, &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int count = 0;
    do {
        if (IsDotEntry(entry.cFileName)) {
            continue;
        }
        char name[kPathBufferSize];
        const int nameLength = ExactEntryName(entry.cFileName, entry.cAlternateFileName, name);
        if (nameLength == 0) {
            continue;
        }
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if (depth != 0 && nameLength + dirLength + 1 <= kMaxPathChars) {
                char subPath[kPathBufferSize];
                wsprintfA(subPath, endsWithSeparator ? "%s%s" : "%s\\%s", dir, name);
                if (enter == nullptr || enter(subPath, entry.cFileName, entry.dwFileAttributes, context) != 0) {
                    count += EnumFilesWithin(subPath, extList, depth, proc, manager, enter, context);
                }
            }
        } else if (MatchExtension(name, extList)) {
            HandOverListedFile(dir, name, ListedStamp(entry), proc, manager);
            ++count;
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return count;
}

int GetWalkedFileStamp(FileStamp* stamp)
{
    if (g_walkedStamp == nullptr) {
        return 0;
    }
    *stamp = *g_walkedStamp;
    return 1;
}
