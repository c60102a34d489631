#include "util/AtomicFile.h"

#include "util/FileLock.h"
#include "util/MultibyteText.h"

namespace {

constexpr DWORD kTemporaryAttempts = 16;
constexpr int kMoveAttempts = 50;
constexpr DWORD kMoveRetryMs = 20;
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

// A move over a file that another program holds open (a backup tool, a
// virus scanner) fails for as long as it holds it: tried again for a moment.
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

struct Replacement {
    const char* target;
    bool (*write)(HANDLE file, void* context);
    void* context;
    bool durable;
    char temporary[kPathBufferSize];
    bool nameTaken;
};

bool MoveLocked(void* context)
{
    const Replacement* job = static_cast<const Replacement*>(context);
    return MoveOver(job->temporary, job->target);
}

// Inside the lock on the new file's name, so that no run's clean-up takes
// it for a leftover while it waits, closed, for its move.
bool WriteAndMove(void* context)
{
    Replacement* job = static_cast<Replacement*>(context);
    HANDLE file = CreateFileA(job->temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        job->nameTaken = GetLastError() == ERROR_FILE_EXISTS;
        return false;
    }
    const bool written = job->write(file, job->context) && (!job->durable || FlushFileBuffers(file));
    CloseHandle(file);
    if (written && WithFileLock(job->target, MoveLocked, job)) {
        return true;
    }
    DeleteFileA(job->temporary);
    return false;
}

bool DeleteLeftover(void* context)
{
    return DeleteFileA(static_cast<const char*>(context)) != 0;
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
    // Eight characters, no longer than any target name worth replacing, so
    // that the new file can be made wherever the target fits.
    Replacement job = {target, write, context, durable, "", false};
    const DWORD seed = GetCurrentProcessId() * 0x10001u ^ GetTickCount();
    for (DWORD attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        char name[16];
        wsprintfA(name, "%s%05lX", kTemporaryPrefix, static_cast<unsigned long>((seed + attempt) & 0xFFFFFu));
        if (JoinPath(directory, name, job.temporary) == 0) {
            return 0;
        }
        job.nameTaken = false;
        if (WithFileLock(job.temporary, WriteAndMove, &job)) {
            return 1;
        }
        if (!job.nameTaken) {
            return 0;
        }
    }
    return 0;
}

bool CanBeReplaced(const char* target)
{
    const DWORD attributes = GetFileAttributesA(target);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return false;
    }
    HANDLE file = CreateFileA(target, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    CloseHandle(file);
    return true;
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
            // A file that a living writer made is under its lock until it
            // is moved or deleted.
            WithFreeFileLock(path, DeleteLeftover, path);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}
