// Picking a directory in the shell's folder browser.
#pragma once

#include <windows.h>

// Shows the classic folder browser, modal to `owner`, with `title` above the
// tree and `initialFolder` (may be null) selected when it names a folder.
// Returns 1 when the user chose a folder of the file system; its path, spelled
// so that it names that folder (in its short form when the ANSI code page
// cannot spell it, see ExactPathSpelling), is then in `out` (a path buffer of
// 261 bytes). Returns -1 when the chosen folder has no such spelling, and 0
// on cancel or failure; `out` is then left untouched. `initialFolder` and
// `out` may be the same buffer.
int SelectFolder(HWND owner, const char* title, const char* initialFolder, char* out);
