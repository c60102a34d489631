// A game, a video or a slide show that fills a monitor: while one is shown,
// the companion's own changes wait.
#pragma once

#include <windows.h>

// 1 when `window` counts as full screen: a visible, not minimised top-level
// window of a process other than `ownProcess`, without a title bar, whose
// rectangle covers the whole of the monitor it is on; the desktop and the
// shell's windows never count. A maximised window with a title bar does not
// count, whatever its rectangle.
int IsFullScreenWindow(HWND window, DWORD ownProcess);

// 1 when any top-level window counts as full screen (see above), on any
// monitor.
int FullScreenWindowShown(DWORD ownProcess);
