// The program run in a process of its own for every change and for the
// settings dialog, so that no plug-in is ever loaded where the companion
// lives; and the companion's message loop, which sleeps until a message
// comes or such a run ends.
#pragma once

#include <windows.h>

// One kind of run, one at a time: the window procedure asks for a run by
// filling `arguments` while `running` is false, and sets `running`.
struct ChildSlot {
    wchar_t arguments[32];  // the switch of the run asked for; emptied when it starts
    DWORD limitMs;          // how long a run may take before it is ended; INFINITE: no limit
    bool running;           // a run is asked for or going
};

// Runs this thread's message loop until WM_QUIT. Whenever a slot's
// `arguments` are set, starts `exe` with them after its quoted path (in the
// current directory and desktop); when that run ends, or cannot start,
// clears `running` and calls `ended(slot index, succeeded)`: succeeded only
// for a run that ended by itself with exit code 0. A run past its limit is
// ended by force and fails. `watch`, unless it is INVALID_HANDLE_VALUE, is
// a change notice (FindFirstChangeNotification) waited for as well: when it
// comes, `watched` is called and the notice asked for again. Between
// messages, notices and ends it sleeps. Returns WM_QUIT's code; runs still
// going then are left to go on.
int RunMessagesAndChildren(const wchar_t* exe, ChildSlot* slots, int count, void (*ended)(int slot, bool succeeded),
                           HANDLE watch, void (*watched)());
