/*
 * Holds the current pause in memory and mirrors only the open-ended kind as a marker file, whose
 * existence alone counts. ReadKeptPause restores that kind at a start; timed pauses are lost with
 * the process. No timer ends a timed pause: IsPaused clears it when asked, so PauseEnds and
 * DescribePause, which take no time, still report an expired one until then.
 */
#include "companion/ChangePause.h"

#include <windows.h>

#include "util/MultibyteText.h"

namespace {

const char kKeptName[] = "paused.txt";
const ClockTime kHourMs = 60ull * 60 * 1000;

bool g_paused;
bool g_untilResumed;
bool g_today;
ClockTime g_ends;  // for a timed pause

bool KeptPath(const char* dataDir, char* path)
{
    return JoinPath(dataDir, kKeptName, path) != 0;
}

int KeepPause(const char* dataDir, bool keep)
{
    char path[kPathBufferSize];
    if (!KeptPath(dataDir, path)) {
        return 0;
    }
    if (!keep) {
        // A marker that was never there counts as removed.
        return DeleteFileA(path) || GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : 0;
    }
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    CloseHandle(file);
    return 1;
}

}  // namespace

void ReadKeptPause(const char* dataDir)
{
    char path[kPathBufferSize];
    if (KeptPath(dataDir, path) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        g_paused = true;
        g_untilResumed = true;
    }
}

int StartPause(const char* dataDir, PauseLength length, ClockTime now)
{
    g_paused = true;
    g_untilResumed = length == kPauseUntilResumed;
    g_today = length == kPauseToday;
    g_ends = length == kPauseHour ? now + kHourMs : length == kPauseToday ? NextDayBegins(now) : 0;
    // A timed pause removes the marker too, or an earlier open-ended pause would come back at the
    // next start.
    return KeepPause(dataDir, g_untilResumed);
}

void EndPause(const char* dataDir)
{
    // Read before the flag is cleared, as it decides whether there is a marker to delete.
    const bool kept = g_untilResumed;
    g_paused = false;
    g_untilResumed = false;
    g_ends = 0;
    if (kept) {
        KeepPause(dataDir, false);
    }
}

bool IsPaused(ClockTime now)
{
    // The end itself is already outside the pause: one started at 1000 for an hour is over at
    // 3601000.
    if (g_paused && !g_untilResumed && now >= g_ends) {
        g_paused = false;
    }
    return g_paused;
}

ClockTime PauseEnds()
{
    return g_paused && !g_untilResumed ? g_ends : 0;
}

void DescribePause(wchar_t* line, int size)
{
    wchar_t text[64];
    if (!g_paused) {
        text[0] = L'\0';
    } else if (g_untilResumed) {
        lstrcpyW(text, L"一時停止中 (再開するまで)");
    } else if (g_today) {
        lstrcpyW(text, L"一時停止中 (今日は変更しない)");
    } else {
        wchar_t at[16];
        ClockTimeOfDay(g_ends, at);
        wsprintfW(text, L"一時停止中 (%sまで)", at);
    }
    lstrcpynW(line, text, size);
}
