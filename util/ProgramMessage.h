// Message boxes with the program's own texts. Its literals are stored in code
// page 932 whatever the system's ANSI code page is, so they are shown through
// the wide API, converted from 932, and read right on every system.
#pragma once

#include <windows.h>

// The code page of the program's own literals.
constexpr UINT kProgramCodePage = 932;

// MessageBoxW with `text` and `caption` converted from code page 932; where
// that code page is missing, MessageBoxA with the bytes as they are. Returns
// what the message box returned; for a message that is not shown now (see
// below), IDOK.
int ShowProgramMessage(HWND owner, const char* text, const char* caption, UINT flags);

// As ShowProgramMessage, with `path` after `text`: a path is in the system's
// ANSI code page, not the program's, and is converted from that.
int ShowProgramMessageWithPath(HWND owner, const char* text, const char* path, const char* caption, UINT flags);

// As ShowProgramMessageWithPath, for a path in UTF-16 (a name the ANSI code
// page cannot spell).
int ShowProgramMessageWithWidePath(HWND owner, const char* text, const wchar_t* path, const char* caption, UINT flags);

// From now on this process shows no message box at all: a run nobody asked
// for. Its first message is kept (see FirstProgramMessage).
void QuietProgramMessages();

// Between these two calls (they nest) a message with only an OK button is
// not shown at once but kept, and shown in order once the last hold is
// released; questions are shown at once. A run holds its messages while it
// holds the run lock, so that no other run waits behind a box.
void HoldProgramMessages();
void ReleaseProgramMessages();

// The first line of the first message this process showed, held or left
// unshown, without its caption; empty when there was none. The text stays
// valid until the process ends.
const wchar_t* FirstProgramMessage();
