// One change run at a time in a logon session, whichever process or button
// starts it.
#pragma once

#include <windows.h>

// The mutex that a change run holds, in the session's namespace.
constexpr char kChangeRunMutexName[] = "Local\\Velmora.ChangeRun";

// How long a change run waits for the one before it.
constexpr DWORD kChangeRunWaitMs = 30000;

// Calls body(context) while holding the change-run mutex, waiting at most
// `waitMs` for it; a mutex that its holder left abandoned by ending counts
// as acquired. The messages `body` shows come after the mutex is released
// (see HoldProgramMessages). Returns 1 when `body` ran; 0 when the wait ran out or the
// mutex could not be made, and `body` was then not called. Reentrant on
// one thread, as mutexes are.
int RunExclusively(DWORD waitMs, void (*body)(void* context), void* context);
