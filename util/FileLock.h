// The program's own lock on one file's path, shared by all its processes in
// the logon session. Windows cannot replace a file that anyone holds open,
// whatever the sharing, so the program's readers hold one of its files open
// only inside this lock, and its writers move a new file over it only inside
// it too: a reader of the program never makes a write fail, and a writer
// waits for a read only as long as that read lasts.
#pragma once

#include <windows.h>

// Calls work(context) while holding the lock on `path` (the same full path,
// letters in either case, is the same lock), waiting for it as long as
// another holder needs; a lock that its holder left by ending is taken over.
// Where the lock cannot be made, `work` runs without it. Returns what `work`
// returned. Reentrant on one thread.
bool WithFileLock(const char* path, bool (*work)(void* context), void* context);

// As WithFileLock, but calls `work` only when the lock is free now; returns
// false without calling it when another holder has it or it cannot be made.
bool WithFreeFileLock(const char* path, bool (*work)(void* context), void* context);
