/*
 * Derives a mutex name from a path and runs a callback while that mutex is held. Both public
 * functions go through LockedWork and differ in how long they wait and in whether the callback
 * still runs when the mutex cannot be made. A false result can mean that the callback returned
 * false or that it was not called.
 */
#include "util/FileLock.h"

namespace {

// 64 bits of FNV-1a over the full path, ASCII letters upper-cased: two paths
// that share a lock by chance only wait for each other.
void LockName(const char* path, char* name)
{
    char full[MAX_PATH * 2];
    const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    const char* text = length > 0 && length < sizeof full ? full : path;
    unsigned long long hash = 14695981039346656037ull;
    for (const char* c = text; *c != '\0'; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c >= 'a' && *c <= 'z' ? *c - 32 : *c);
        hash = (hash ^ byte) * 1099511628211ull;
    }
    // The prefix has 19 characters and the hash 16 hex digits, so with the terminator the name
    // takes 36 of the caller's 64 bytes.
    wsprintfA(name, "Local\\Velmora.File.%08lX%08lX", static_cast<unsigned long>(hash >> 32),
              static_cast<unsigned long>(hash & 0xFFFFFFFFu));
}

bool LockedWork(const char* path, DWORD waitMs, bool runUnlocked, bool (*work)(void*), void* context)
{
    char name[64];
    LockName(path, name);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    if (mutex == nullptr) {
        return runUnlocked && work(context);
    }
    const DWORD wait = WaitForSingleObject(mutex, waitMs);
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return false;
    }
    const bool result = work(context);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return result;
}

}  // namespace

bool WithFileLock(const char* path, bool (*work)(void* context), void* context)
{
    return LockedWork(path, INFINITE, true, work, context);
}

bool WithFreeFileLock(const char* path, bool (*work)(void* context), void* context)
{
    return LockedWork(path, 0, false, work, context);
}
