/*
 * Reads a whole file of bounded size into a string, and supplies the callback that writes a string
 * to an open handle. ReadSmallFile hands a SmallRead to ReadLocked through WithFileLock;
 * ReadLocked records the outcome and whether another holder of the file caused it. Only a held
 * file is tried again, with the lock released during the pause.
 */
#include "util/SmallFile.h"

#include <new>

#include "util/AtomicFile.h"
#include "util/FileLock.h"

namespace {

// 50 pauses of 20 ms between 51 attempts: about one second of sleep, besides any wait for the
// lock.
constexpr int kReadAttempts = 50;
constexpr DWORD kReadRetryMs = 20;

struct SmallRead {
    const char* path;
    DWORD maxBytes;
    std::string* text;
    SmallFileResult result;
    bool held;
};

bool IsHeld(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool ReadLocked(void* context)
{
    SmallRead* read = static_cast<SmallRead*>(context);
    // Deleting it meanwhile (the dialog empties never.txt so) is not refused.
    HANDLE file = CreateFileA(read->path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved first, because GetFileAttributesA may replace the last error.
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(read->path);
        read->held = IsHeld(error);
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            read->result = kSmallFileMissing;
        } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            read->result = kSmallFileUnusable;
        } else {
            read->result = kSmallFileUnreadable;
        }
        return false;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        read->result = kSmallFileUnreadable;
    } else if (size.QuadPart > read->maxBytes) {
        read->result = kSmallFileUnusable;
    } else {
        // The check against maxBytes keeps this cast from losing bits and limits the allocation.
        const DWORD bytes = static_cast<DWORD>(size.QuadPart);
        try {
            read->text->assign(bytes, '\0');
            DWORD done = 0;
            if (bytes == 0 || (ReadFile(file, &(*read->text)[0], bytes, &done, nullptr) && done == bytes)) {
                read->result = kSmallFileRead;
            } else {
                // A byte range locked by another process lets the open succeed and fails only
                // here.
                read->held = IsHeld(GetLastError());
                read->result = kSmallFileUnreadable;
            }
        } catch (const std::bad_alloc&) {
            // Caught here so that the handle is still closed and LockedWork still releases its
            // mutex.
            read->result = kSmallFileUnusable;
        }
    }
    CloseHandle(file);
    return read->result == kSmallFileRead;
}

}  // namespace

SmallFileResult ReadSmallFile(const char* path, DWORD maxBytes, std::string* text)
{
    // The initial result stands if waiting for the lock fails and ReadLocked is not called.
    SmallRead read = {path, maxBytes, text, kSmallFileUnreadable, false};
    for (int attempt = 0;; ++attempt) {
        text->clear();
        read.held = false;
        // Outside the lock, so that the program's writers are not kept
        // waiting on a file they could not replace either.
        if (WithFileLock(path, ReadLocked, &read) || !read.held || attempt == kReadAttempts) {
            break;
        }
        Sleep(kReadRetryMs);
    }
    // A failed read can leave the zero bytes that assign put there.
    if (read.result != kSmallFileRead) {
        text->clear();
    }
    return read.result;
}

bool WriteTextToFile(HANDLE file, void* text)
{
    const std::string* bytes = static_cast<const std::string*>(text);
    return WriteAll(file, bytes->data(), static_cast<DWORD>(bytes->size()));
}
