// The companion's clock, by which its interval and its pauses are due: the
// system time in milliseconds, which its timer interface can move forward
// (see kCompanionClock), so that an hour's pause can be seen to end.
#pragma once

typedef unsigned long long ClockTime;

// Milliseconds since 1601 (UTC), plus what the clock was moved by.
ClockTime ClockNow();

// Moves the clock forward by `ms`.
void MoveClock(ClockTime ms);

// When the next day begins in local time, after `now`.
ClockTime NextDayBegins(ClockTime now);

// The local time of day of `at` as "H:MM" in `text` (16 characters or more).
void ClockTimeOfDay(ClockTime at, wchar_t* text);
