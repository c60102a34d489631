// A signal from one thread to one other that the waiter first spins on for a
// while: under Wine an event takes about 2 ms from SetEvent to the waiter
// running, which would make the change run's thousands of plug-in calls many
// times slower.
#pragma once

#include <windows.h>

struct Signal {
    volatile LONG state;  // 0 nothing raised, 1 raised, -1 the waiter sleeps on the event
    HANDLE event;         // auto-reset
};

// Makes `signal` with an event of its own; false when none can be had.
bool MakeSignal(Signal* signal);

void CloseSignal(Signal* signal);

void Raise(Signal* signal);

// Waits at most `ms` for the signal, looking at it `spins` times first (not
// on a single processor, where the other thread cannot run meanwhile), and
// takes it; false when it did not come.
bool Await(Signal* signal, int spins, DWORD ms);
