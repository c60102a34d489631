// Calling into a plug-in so that whatever goes wrong inside it (an exception
// of any kind, a stack overflow, changed floating-point modes, a call that
// never returns or returns late) fails the one call instead of ending,
// blocking or corrupting the process.
#pragma once

#include <windows.h>

// How long one plug-in call may take before it counts as hung.
constexpr DWORD kPluginCallBoundMs = 30000;

// The bound in force: kPluginCallBoundMs. Tests of hung calls lower it for
// their own process.
extern DWORD g_pluginCallBoundMs;

// The most arguments a guarded function takes.
constexpr int kGuardedArgumentsMax = 8;

// What became of one call: made and returned, made and failed (an exception
// it did not handle, or no return within the bound), or never made (no
// worker could run it, memory ran out, or the chain did not reach it). Only
// a failed call says anything about the callee.
enum GuardedOutcome { kGuardedNotCalled = 0, kGuardedReturned = 1, kGuardedFailed = -1 };

// Memory that an argument points to. The callee is given the address of a
// copy that belongs to the call, made before it; an out-parameter's copy is
// copied back only when the call returned within the bound. A call given up
// keeps its copies for as long as it may run, so a late return writes into
// them and never into the caller's memory.
struct GuardedBuffer {
    void* data;    // the caller's; null: the argument is a plain word
    DWORD bytes;
    int copyBack;  // non-zero: an out-parameter
};

// One call of a chain (see CallGuardedChain): the outcome and the result are
// the guard's, everything else the caller's.
struct GuardedCall {
    const void* entry;
    DWORD args[kGuardedArgumentsMax];  // an argument with a buffer is passed its copy's address instead
    int count;
    // A call whose module is this one is not made once a call of the same
    // module failed earlier in the chain. Null: none.
    const void* module;
    // Non-zero: a follow-up, made only when the question before it answered
    // non-zero; the chain ends after it.
    int followUp;
    int outcome;  // a GuardedOutcome
    int result;   // the function's result when kGuardedReturned
    GuardedBuffer buffers[kGuardedArgumentsMax];
    // The module's path, written in the record of calls in progress (see
    // CrashRecord.h) while the call runs. Null: nothing is written.
    const char* modulePath;
};

// Makes argument `index` of `call` point to a copy of `bytes` bytes at `data`.
void SetGuardedBuffer(GuardedCall* call, int index, void* data, DWORD bytes, int copyBack);

// Makes argument `index` point to a copy of the zero-terminated `text`; a
// null text is passed as null.
void SetGuardedText(GuardedCall* call, int index, const char* text);

// Makes one call as CallGuardedChain does and returns its outcome; *result
// gets the function's result when it returned, and is left unchanged
// otherwise. After kGuardedFailed the callee's state is unknown: the caller
// must not call into its module again, nor unload it. A call left running
// that holds the loader lock (a hang in DllMain) ends the process at once
// with exit code 0: nothing that loads a module could return again.
int CallGuarded(GuardedCall* call, int* result);

// Makes a chain of calls on the worker thread in one handoff, each on its
// own (its own bound, the floating-point modes put back after it, a failure
// ending that call only). Every call that is no follow-up is a question,
// asked in order: the first that answers non-zero has its follow-up (the
// call after it, if that is one) made and ends the chain; a question that
// answers 0 or fails is passed by, with its follow-up. Sets every call's
// outcome and, when it returned, its result and its out-parameters. Returns
// the index of the question that answered non-zero, or -1. A failed call
// leaves its module as CallGuarded's kGuardedFailed does. Call it from one
// thread at a time.
int CallGuardedChain(GuardedCall* calls, int count);

// Starts the worker that makes the calls and a spare that takes over from a
// worker given up or set aside, unless they run already or a call failed
// (its module may still be loaded). A thread started while plug-in modules
// are loaded runs their DllMain (thread attach) outside any guard, so call
// it before the first module loads: later, a thread is still started when a
// call needs one, and waited for within the bound.
void StartPluginWorkers();

// Call last, before the process ends with `exitCode`. When a plug-in call
// failed or was not made, a module may still be loaded whose DllMain cannot
// be trusted, and ExitProcess would run it (process detach) on this thread;
// a call left running may hold the loader lock, which ExitProcess waits for,
// or the heap lock. The process then ends here at once through
// TerminateProcess. Otherwise returns, and the process may end normally.
void EndProcessIfPluginsFailed(UINT exitCode);
