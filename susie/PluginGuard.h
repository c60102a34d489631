// Calling into a plug-in so that a hardware exception inside it (an access
// violation, a division by zero, an illegal instruction) fails the one call
// instead of ending the process.
#pragma once

#include <windows.h>

// Calls the stdcall function at `entry` with the `count` 32-bit arguments
// `args` (args[0] is the first). Returns 1 and stores the function's result
// in *result when it returned; 0 when it raised an exception of error
// severity, and *result is then left unchanged. After a 0 the plug-in's
// state is unknown: the caller must not call into it again, nor unload it.
int CallGuarded(const void* entry, const DWORD* args, int count, int* result);
