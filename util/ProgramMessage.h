// Message boxes with the program's own texts. Its literals are stored in code
// page 932 whatever the system's ANSI code page is, so they are shown through
// the wide API, converted from 932, and read right on every system.
#pragma once

#include <windows.h>

// The code page of the program's own literals.
constexpr UINT kProgramCodePage = 932;

// MessageBoxW with `text` and `caption` converted from code page 932; where
// that code page is missing, MessageBoxA with the bytes as they are. Returns
// what the message box returned.
int ShowProgramMessage(HWND owner, const char* text, const char* caption, UINT flags);

// As ShowProgramMessage, with `path` after `text`: a path is in the system's
// ANSI code page, not the program's, and is converted from that.
int ShowProgramMessageWithPath(HWND owner, const char* text, const char* path, const char* caption, UINT flags);
