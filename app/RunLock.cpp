#include "app/RunLock.h"

#include "util/ProgramMessage.h"

int RunExclusively(DWORD waitMs, void (*body)(void* context), void* context)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kChangeRunMutexName);
    if (mutex == nullptr) {
        return 0;
    }
    // An abandoned mutex is ours now; what its holder left half done is the
    // wallpaper setting, which this run sets anew.
    const DWORD wait = WaitForSingleObject(mutex, waitMs);
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return 0;
    }
    // A box the user has not closed yet must not keep the next run waiting:
    // the run's messages come once the lock is free.
    HoldProgramMessages();
    body(context);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    ReleaseProgramMessages();
    return 1;
}
