#include "util/AtomicFile.h"

#include "util/MultibyteText.h"

namespace {

constexpr DWORD kTemporaryAttempts = 16;
constexpr int kMoveAttempts = 50;
constexpr DWORD kMoveRetryMs = 10;
const char kTemporaryPrefix[] = "~cv";
constexpr int kTemporaryDigits = 5;

bool IsTemporaryName(const char* name)
{
    // Letters in either case: the folder's file system ignores it.
    if (lstrlenA(name) != 3 + kTemporaryDigits || name[0] != '~' || (name[1] | 0x20) != 'c' ||
        (name[2] | 0x20) != 'v') {
        return false;
    }
    for (int i = 3; i < 3 + kTemporaryDigits; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Creates a new file in `directory` (with its trailing backslash, or ".")
// under a name of eight characters, no longer than any target name worth
// replacing, so that it can be made wherever the target fits; its path goes
// to `temporary`.
HANDLE CreateTemporaryFile(const char* directory, char* temporary)
{
    const DWORD seed = GetCurrentProcessId() * 0x10001u ^ GetTickCount();
    for (DWORD attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        char name[16];
        wsprintfA(name, "%s%05lX", kTemporaryPrefix, static_cast<unsigned long>((seed + attempt) & 0xFFFFFu));
        if (JoinPath(directory, name, temporary) == 0) {
            return INVALID_HANDLE_VALUE;
        }
        HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// A reader that has the target open (a start reading its settings) keeps
// it from being replaced for as long as it reads: a few milliseconds.
bool MoveOver(const char* temporary, const char* target)
{
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (attempt == kMoveAttempts || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)) {
            return false;
        }
        Sleep(kMoveRetryMs);
    }
}

}  // namespace

bool WriteAll(HANDLE file, const void* data, DWORD size)
{
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

int ReplaceFileAtomically(const char* target, bool (*write)(HANDLE file, void* context), void* context, bool durable)
{
    // The temporary file goes into the target's folder, which a cut copy of
    // a longer path would not name.
    if (target == nullptr || write == nullptr || lstrlenA(target) > kMaxPathChars) {
        return 0;
    }
    // A move may replace a read-only file, which writing in place could not.
    const DWORD attributes = GetFileAttributesA(target);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return 0;
    }
    char directory[kPathBufferSize];
    CopyPath(target, directory);
    // The cut keeps the separator, so that a drive root stays "C:\".
    const int cut = FindLastSeparator(lstrlenA(directory), directory);
    if (cut > 0) {
        directory[cut] = '\0';
    } else {
        lstrcpyA(directory, ".");
    }
    char temporary[kPathBufferSize];
    HANDLE file = CreateTemporaryFile(directory, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    const bool written = write(file, context) && (!durable || FlushFileBuffers(file));
    CloseHandle(file);
    if (!written || !MoveOver(temporary, target)) {
        DeleteFileA(temporary);
        return 0;
    }
    return 1;
}

void RemoveAtomicLeftovers(const char* directory)
{
    char pattern[kPathBufferSize];
    if (directory == nullptr || JoinPath(directory, "~cv*", pattern) == 0) {
        return;
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        char path[kPathBufferSize];
        // The pattern also matches by the short name: the long one decides.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsTemporaryName(found.cFileName) &&
            JoinPath(directory, found.cFileName, path) != 0) {
            // A file another run is writing is open without sharing, so this fails.
            DeleteFileA(path);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}
