// The frame one plug-in call runs in on the guard's worker thread: whatever
// the call raises and does not handle itself ends that call, and the
// floating-point modes and the direction flag are put back after it.
#pragma once

#include <windows.h>

// Learns what the frame must know of the processor; call before the first
// GuardedCallFrame.
void PrepareGuardedFrames();

// Calls the stdcall function at `entry` with the `count` 32-bit arguments
// `args` (args[0] is the first). Returns 1 with the function's result in
// *result when it returned; 0 when an exception that it did not handle
// reached the frame, with its code in *faultCode (which is left alone
// otherwise).
extern "C" int __cdecl GuardedCallFrame(const void* entry, const DWORD* args, int count, int* result,
                                        DWORD* faultCode);
