// The companion's pause (一時停止): while it lasts, neither the timer nor
// the events change the picture; what the user asks for still does.
#pragma once

#include "companion/CompanionClock.h"

enum PauseLength {
    kPauseHour,          // 1時間
    kPauseToday,         // 今日は変更しない: until the next day begins, or the next logon
    kPauseUntilResumed,  // 再開するまで: also across restarts of the companion
};

// At the companion's start: paused when an earlier companion was paused
// until resumed (paused.txt in `dataDir`).
void ReadKeptPause(const char* dataDir);

// Starts a pause of `length` from `now`, in place of one going. A pause
// until resumed is kept in paused.txt in `dataDir`, and any other removes
// that file. Returns 1 when the file is as the pause needs it.
int StartPause(const char* dataDir, PauseLength length, ClockTime now);

// Ends the pause, if any, and removes paused.txt in `dataDir`.
void EndPause(const char* dataDir);

// True while a pause lasts at `now`; a timed pause ends here once it is
// over.
bool IsPaused(ClockTime now);

// When the timed pause going ends; 0 when none goes.
ClockTime PauseEnds();

// The tip's line for the pause, "一時停止中 (H:MMまで)" and the like, or an
// empty text when not paused; cut to `size` characters with the terminator.
void DescribePause(wchar_t* line, int size);
