// The companion's icon in the notification area, through the wide API so
// that its tip shows every name as it is.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Adds the program's icon, at the small-icon size, for `window`, whose mouse
// messages then come to it as `callbackMessage` (the mouse message in
// lParam); `paused` picks its paused variant. Called again after Explorer restarted, when its notification
// area is new and empty. Returns 1 when the icon is shown.
int AddTrayIcon(HWND window, UINT callbackMessage, const wchar_t* tip, bool paused);

// Changes the tip and the icon of `window`. Returns 1 when changed.
int SetTrayTip(HWND window, const wchar_t* tip, bool paused);

void RemoveTrayIcon(HWND window);

// The tip, in `size` characters with the terminator: first `pause` (the
// pause and its end) and then `failure` (what went wrong on the last try),
// each on a line of its own when not empty and never cut unless they alone
// fill it; then the pictures the monitors show (see ReadShownPaths): the
// picture's file name, with several monitors one line each, numbered in
// their order, the names cut evenly (ending in "…") where the room is
// short. The program's name when there is nothing to say.
void MakeTrayTip(const wchar_t* pause, const wchar_t* failure, const std::vector<std::wstring>& paths, wchar_t* tip,
                 int size);
