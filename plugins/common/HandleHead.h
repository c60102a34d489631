// IsSupported's other form: hosts that pass a file handle (a data word up to
// 0xFFFF) instead of the address of the file's head.
#pragma once

#include <windows.h>

// Data words up to this are file handles.
constexpr DWORD kLargestHeadHandle = 0xFFFF;

// Reads up to `size` bytes into `head` from `file`'s current position and
// puts the position back where it was. Returns the number of bytes read; 0
// when the position cannot be learnt or the read fails.
DWORD ReadHeadAtHandle(HANDLE file, BYTE* head, DWORD size);
