// Which monitor is which: its number, shown large on each monitor for a
// few seconds.
#pragma once

#include <windows.h>

// Shows on each monitor of the layout, owned by `owner`, a window with the
// number the settings give it (1 the primary, then in layout order), each
// closed after three seconds or on a click.
void ShowMonitorNumbers(HWND owner);
