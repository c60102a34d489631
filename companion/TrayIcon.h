// The companion's icon in the notification area, through the wide API so
// that its tip shows every name as it is.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Adds the program's icon, at the small-icon size, for `window`, whose mouse
// messages then come to it as `callbackMessage` (the mouse message in
// lParam). Called again after Explorer restarted, when its notification area
// is new and empty. Returns 1 when the icon is shown.
int AddTrayIcon(HWND window, UINT callbackMessage, const wchar_t* tip);

// Changes the tip of the icon of `window`. Returns 1 when changed.
int SetTrayTip(HWND window, const wchar_t* tip);

void RemoveTrayIcon(HWND window);

// The tip for the pictures the monitors show (see ReadShownPaths): the
// picture's file name; with several monitors one line each, numbered in
// their order; the program's name when none is known. Cut to `size`
// characters with the terminator.
void MakeTrayTip(const std::vector<std::wstring>& paths, wchar_t* tip, int size);
