// The system-wide "next picture" key, stored in option.ini as the standard
// hot-key control gives it: modifier flags (HOTKEYF_*) times 256 plus the
// virtual key, so Ctrl+F8 is 631; 0 is no key.
#pragma once

#include <windows.h>

// Registers the stored key as hot key `id` of `window`. Returns 1 when it is
// registered; 0 when `stored` names no key or another program holds it.
int RegisterNextKey(HWND window, int id, int stored);
