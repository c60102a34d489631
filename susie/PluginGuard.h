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

// What became of one call of a chain.
enum GuardedOutcome { kGuardedNotCalled = 0, kGuardedReturned = 1, kGuardedFailed = -1 };

// One call of a chain (see CallGuardedChain): the first four fields are the
// caller's, the last two the guard's.
struct GuardedCall {
    const void* entry;
    DWORD args[kGuardedArgumentsMax];
    int count;
    // A call whose module is this one is not made once a call of the same
    // module failed earlier in the chain. Null: none.
    const void* module;
    // Non-zero: a follow-up, made only when the question before it answered
    // non-zero; the chain ends after it.
    int followUp;
    int outcome;  // a GuardedOutcome
    int result;   // the function's result when kGuardedReturned
};

// Makes a chain of calls on the worker thread in one handoff, each exactly as
// CallGuarded would (its own kPluginCallBoundMs, the floating-point modes put
// back after it, a failure ending that call only). Every call that is no
// follow-up is a question, asked in order: the first that answers non-zero
// has its follow-up (the call after it, if that is one) made and ends the
// chain; a question that answers 0 or fails is passed by, with its follow-up.
// Sets every call's outcome and, when it returned, its result. Returns the
// index of the question that answered non-zero, or -1. A failed call leaves
// its module as CallGuarded's 0 does. Call it from one thread at a time.
int CallGuardedChain(GuardedCall* calls, int count);

// Call last, before the process ends with `exitCode`. When a plug-in call was
// left running, its thread may hold the loader lock, which ExitProcess waits
// for, or the heap lock; the process then ends here at once through
// TerminateProcess. Otherwise returns, and the process may end normally.
void EndProcessIfCallsLeftRunning(UINT exitCode);
