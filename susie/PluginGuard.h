// Calling into a plug-in so that whatever goes wrong inside it (an exception
// of any kind, a stack overflow, changed floating-point modes, a call that
// never returns) fails the one call instead of ending or blocking the process.
#pragma once

#include <windows.h>

// How long one plug-in call may take before it counts as hung.
constexpr DWORD kPluginCallBoundMs = 30000;

// The most arguments a guarded function takes.
constexpr int kGuardedArgumentsMax = 8;

// Calls the stdcall function at `entry` with the `count` (0 to
// kGuardedArgumentsMax) 32-bit arguments `args` (args[0] is the first) on the
// guard's worker thread, and waits for it. Returns 1 and stores the function's
// result in *result when it returned; 0 when an exception that it did not
// handle itself reached the guard, when it did not return within
// kPluginCallBoundMs (it is then left running) or when no worker can run it;
// *result is then left unchanged. After a 0 the callee's state is unknown: the
// caller must not call into its module again, nor unload it. A call left
// running that holds the loader lock (a hang in DllMain) ends the process at
// once with exit code 0: nothing that loads a module could return again.
// Call it from one thread at a time.
int CallGuarded(const void* entry, const DWORD* args, int count, int* result);

// Call last, before the process ends with `exitCode`. When a plug-in call was
// left running, its thread may hold the loader lock, which ExitProcess waits
// for, or the heap lock; the process then ends here at once through
// TerminateProcess. Otherwise returns, and the process may end normally.
void EndProcessIfCallsLeftRunning(UINT exitCode);
