// A desktop of its own, which Wine shows as a virtual desktop: one window of
// the desktop's size on the X display, holding every window made on it.
#pragma once

#include <windows.h>

// Records `width` x `height` as the size of the desktop `name` in the Wine
// registry, opens that desktop (creating it when it does not exist yet) and
// makes it the calling thread's, which must not own windows or hooks yet.
// Programs started with STARTUPINFO.lpDesktop = `name` run on it too; Wine's
// explorer paints its background, stored wallpaper included, once the first
// window or screen access needs it. Returns the desktop, to be closed with
// CloseDesktop after SetThreadDesktop(*previous), or null on failure, in
// which case the thread keeps its desktop.
HDESK EnterVirtualDesktop(const char* name, int width, int height, HDESK* previous);
