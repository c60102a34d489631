#include "susie/ThreadSignal.h"

namespace {

bool Spinning()
{
    static const bool spinning = [] {
        SYSTEM_INFO system = {};
        GetSystemInfo(&system);
        return system.dwNumberOfProcessors > 1;
    }();
    return spinning;
}

}  // namespace

bool MakeSignal(Signal* signal)
{
    signal->state = 0;
    signal->event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    return signal->event != nullptr;
}

void CloseSignal(Signal* signal)
{
    if (signal->event != nullptr) {
        CloseHandle(signal->event);
        signal->event = nullptr;
    }
}

void Raise(Signal* signal)
{
    if (InterlockedExchange(&signal->state, 1) == -1) {
        SetEvent(signal->event);
    }
}

bool Await(Signal* signal, int spins, DWORD ms)
{
    for (int spin = Spinning() ? 0 : spins; spin < spins; ++spin) {
        if (signal->state == 1) {
            signal->state = 0;
            return true;
        }
        YieldProcessor();
    }
    if (InterlockedCompareExchange(&signal->state, -1, 0) == 0 &&
        WaitForSingleObject(signal->event, ms) != WAIT_OBJECT_0) {
        if (InterlockedCompareExchange(&signal->state, 0, -1) == -1) {
            return false;
        }
        // Raised just as the wait ran out: its SetEvent is on the way.
        WaitForSingleObject(signal->event, INFINITE);
    }
    signal->state = 0;
    return true;
}
