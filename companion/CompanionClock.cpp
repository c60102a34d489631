/*
 * Keeps time as UTC milliseconds and turns to local time only to find midnight or to write the
 * time of day. What MoveClock adds up in g_moved takes effect through ClockNow alone.
 */
#include "companion/CompanionClock.h"

#include <windows.h>

namespace {

const ClockTime kDayMs = 24ull * 60 * 60 * 1000;

ClockTime g_moved;

// FILETIME counts ticks of 100 ns, 10000 to the millisecond.
ClockTime FromFileTime(const FILETIME& time)
{
    return ((static_cast<ClockTime>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10000;
}

FILETIME ToFileTime(ClockTime ms)
{
    const ClockTime ticks = ms * 10000;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

// The offset of local time from UTC at `at`, in ms (may be negative).
long long LocalOffset(ClockTime at)
{
    const FILETIME utc = ToFileTime(at);
    FILETIME local;
    if (!FileTimeToLocalFileTime(&utc, &local)) {
        return 0;
    }
    return static_cast<long long>(FromFileTime(local)) - static_cast<long long>(at);
}

}  // namespace

ClockTime ClockNow()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return FromFileTime(now) + g_moved;
}

void MoveClock(ClockTime ms)
{
    g_moved += ms;
}

ClockTime NextDayBegins(ClockTime now)
{
    const long long offset = LocalOffset(now);
    const ClockTime local = static_cast<ClockTime>(static_cast<long long>(now) + offset);
    // The + 1 gives a later midnight even when now is exactly midnight. With an offset of 9 hours,
    // 20:00 UTC is 05:00 local, and the next midnight is 15:00 UTC.
    const ClockTime midnight = (local / kDayMs + 1) * kDayMs;
    return static_cast<ClockTime>(static_cast<long long>(midnight) - offset);
}

void ClockTimeOfDay(ClockTime at, wchar_t* text)
{
    const ClockTime local = static_cast<ClockTime>(static_cast<long long>(at) + LocalOffset(at));
    const ClockTime minutes = local % kDayMs / 60000;
    wsprintfW(text, L"%d:%02d", static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
}
