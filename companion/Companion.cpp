#include "companion/Companion.h"

#include <windows.h>
#include <wtsapi32.h>

#include <string>
#include <vector>

#include "companion/BatteryPower.h"
#include "companion/ChangePause.h"
#include "companion/ChildRun.h"
#include "companion/CompanionClock.h"
#include "companion/CompanionLink.h"
#include "companion/FullScreenWindow.h"
#include "companion/NextKey.h"
#include "companion/ShownPictures.h"
#include "companion/TrayIcon.h"
#include "companion/TrayMenu.h"
#include "settings/DataFolder.h"
#include "settings/OptionData.h"
#include "settings/OptionFile.h"
#include "util/MultibyteText.h"

namespace {

const wchar_t kInstanceMutex[] = L"Local\\Velmora.Companion";
const UINT kTrayMessage = WM_APP + 1;
const UINT_PTR kClockTimer = 1;    // the interval's next change or the pause's end
const UINT_PTR kDisplayTimer = 2;
const UINT_PTR kResumeTimer = 3;
const UINT_PTR kHeldTimer = 4;     // looks again for a full-screen window while a change waits
// A change held by a full-screen window comes this long after it is gone,
// at most: the window is looked for this often while a change waits.
const DWORD kHeldLookMs = 2000;
const wchar_t kOwnChange[] = L"/change /quiet";
const int kNextKeyId = 1;
// A burst of notifications within this time gives one change.
const DWORD kSettleMs = 1500;
// Longer than a change run can take on its own: the run's wait for another
// (30 s) and a plug-in that hangs (30 s for each).
const DWORD kChangeLimitMs = 5 * 60 * 1000;
// How long a second start looks for the window of a companion just starting.
const DWORD kFindCompanionMs = 5000;

enum { kChangeSlot, kSettingsSlot, kActionSlot, kSlotCount };

char g_moduleDir[kPathBufferSize];
char g_dataDir[kPathBufferSize];
wchar_t g_exe[MAX_PATH + 1];
HWND g_window;
UINT g_taskbarCreated;
ChildSlot g_slots[kSlotCount] = {{{}, kChangeLimitMs, false}, {{}, INFINITE, false}, {{}, INFINITE, false}};
OptionData g_settings;
int g_heldKey;                // the key registered now, 0 for none
bool g_sessionNotices;        // unlock notices registered
bool g_iconShown;             // the notification area took the icon
ClockTime g_lastChange;       // when the last change started
ClockTime g_nextDue;          // when the timer's next change is due
unsigned g_clockFirings;      // the clock's timer, fired so far
bool g_missed;                // a change of the timer or an event waits for the hold to end
wchar_t g_lastTry[128];       // what went wrong on the last try, empty when nothing did
bool g_runTold;               // the change run going has said how it went
unsigned g_changes;           // changes started so far
unsigned g_changesAtResume;   // g_changes at the first notice of a wake-up
bool g_resumeSettling;
bool g_displayWaiting;        // the monitors changed during a run
// The last notice of a burst came during a pause: the burst is dropped, also
// when it settles after the pause.
bool g_resumeInPause;
bool g_displayInPause;
std::vector<std::wstring> g_shown;

ClockTime IntervalMs(int minutes)
{
    return minutes <= 0 ? 0 : static_cast<ClockTime>(minutes) * 60000u;
}

// The clock's timer for what comes first: the interval's change or the end
// of a timed pause. Due already, it fires at once and moves on from there.
void ArmClock()
{
    const ClockTime now = ClockNow();
    ClockTime due = g_nextDue;
    const ClockTime pauseEnds = PauseEnds();
    if (pauseEnds != 0 && (due == 0 || pauseEnds < due)) {
        due = pauseEnds;
    }
    if (due == 0) {
        KillTimer(g_window, kClockTimer);
        return;
    }
    const ClockTime left = due > now ? due - now : 0;
    SetTimer(g_window, kClockTimer, left >= USER_TIMER_MAXIMUM ? USER_TIMER_MAXIMUM : static_cast<UINT>(left),
             nullptr);
}

// option.ini as it is now; without one, interval 0. False when it is there
// but cannot be read now (another program holds it).
bool ReadSettings(OptionData* settings)
{
    ZeroMemory(settings, sizeof *settings);
    char iniPath[kPathBufferSize];
    return !FindOptionFile(g_moduleDir, iniPath) || ReadOption(settings, iniPath) != 0;
}

void HoldKey(int stored)
{
    if (g_heldKey != 0) {
        UnregisterHotKey(g_window, kNextKeyId);
        g_heldKey = 0;
    }
    if (RegisterNextKey(g_window, kNextKeyId, stored)) {
        g_heldKey = stored;
    }
}

// Windows XP registers unlock notices only once its terminal service runs,
// which may be after the logon started the program: tried again later.
void AskForSessionNotices()
{
    if (!g_sessionNotices) {
        g_sessionNotices = WTSRegisterSessionNotification(g_window, NOTIFY_FOR_THIS_SESSION) != FALSE;
    }
}

// The icon with the tip for what the monitors show now. At logon the
// notification area may not take it yet, and a new Explorer has lost it:
// it is added again after a run when it is not there, and when Explorer
// says its taskbar is new.
// The window's title is the tip too, for whoever reads it.
void ShowIcon(bool again)
{
    wchar_t pause[64];
    DescribePause(pause, sizeof pause / sizeof pause[0]);
    wchar_t tip[128];
    MakeTrayTip(pause, g_lastTry, g_shown, tip, sizeof tip / sizeof tip[0]);
    SetWindowTextW(g_window, tip);
    const bool paused = pause[0] != L'\0';
    if (g_iconShown && !again && SetTrayTip(g_window, tip, paused)) {
        return;
    }
    g_iconShown = AddTrayIcon(g_window, kTrayMessage, tip, paused) != 0;
}

// Asks for a change run; one asked for while another goes is dropped, not
// queued. The next change by the timer is due an interval after this one.
void Change(const wchar_t* arguments)
{
    ChildSlot* slot = &g_slots[kChangeSlot];
    if (slot->running) {
        return;
    }
    lstrcpynW(slot->arguments, arguments, sizeof slot->arguments / sizeof slot->arguments[0]);
    slot->running = true;
    g_runTold = false;
    g_lastChange = ClockNow();
    ++g_changes;
    g_nextDue = g_lastChange + IntervalMs(g_settings.interval);
    ArmClock();
}

bool FullScreenHolds()
{
    return g_settings.holdFullScreen && FullScreenWindowShown(GetCurrentProcessId());
}

// A full-screen window, or the battery when the user asked so, holds the
// changes the companion makes on its own. While a change waits for a
// full-screen window to go, it is looked for again now and then; the
// battery's end comes as a broadcast.
bool Held()
{
    if (FullScreenHolds()) {
        SetTimer(g_window, kHeldTimer, kHeldLookMs, nullptr);
        return true;
    }
    KillTimer(g_window, kHeldTimer);
    return g_settings.holdOnBattery && RunsOnBatteryNow();
}

// A change the companion makes on its own, for the timer or an event. A
// pause drops it, except the timer's, which comes at the pause's end; a
// hold keeps it for when the hold ends.
void OwnChange(bool timer)
{
    if (IsPaused(ClockNow())) {
        g_missed = g_missed || timer;
        return;
    }
    if (Held()) {
        g_missed = true;
        return;
    }
    Change(kOwnChange);
}

// The change missed during a pause or a hold, once neither lasts.
void ChangeMissed()
{
    if (!g_missed || IsPaused(ClockNow())) {
        return;
    }
    if (Held()) {
        return;
    }
    g_missed = false;
    Change(kOwnChange);
}

// What has come due by the clock: a timed pause that ended, the interval.
void ClockDue()
{
    const ClockTime now = ClockNow();
    const bool wasPaused = PauseEnds() != 0;
    if (wasPaused && !IsPaused(now)) {
        ShowIcon(false);
        ChangeMissed();
    }
    if (g_nextDue != 0 && now >= g_nextDue) {
        // Due again an interval on, also when this one is held or dropped.
        g_nextDue = now + IntervalMs(g_settings.interval);
        OwnChange(true);
    }
    ArmClock();
}

void Pause(PauseLength length)
{
    StartPause(g_dataDir, length, ClockNow());
    ShowIcon(false);
    ArmClock();
}

void Resume()
{
    EndPause(g_dataDir);
    ShowIcon(false);
    ArmClock();
    ChangeMissed();
}

// A run's word on its last try (see TellCompanionLastTry).
void LastTry(const COPYDATASTRUCT* data)
{
    if (data == nullptr || data->dwData != kCompanionLastTry || data->lpData == nullptr) {
        return;
    }
    const int chars = static_cast<int>(data->cbData / sizeof(wchar_t));
    const int room = static_cast<int>(sizeof g_lastTry / sizeof g_lastTry[0]);
    const int kept = chars < room ? chars : room;
    if (kept <= 0) {
        g_lastTry[0] = L'\0';
    } else {
        lstrcpynW(g_lastTry, static_cast<const wchar_t*>(data->lpData), kept);
    }
    g_runTold = true;
    ShowIcon(false);
}

// monitors.txt may have been written by any run: the tip and the menu
// follow it. A file being replaced may not read for a moment: what was
// known stays until it reads again, unless the file is gone.
void DataFolderChanged()
{
    std::vector<std::wstring> shown;
    if (ReadShownPaths(g_dataDir, &shown) == 0) {
        char memory[kPathBufferSize];
        if (!JoinPath(g_dataDir, "monitors.txt", memory) || GetFileAttributesA(memory) != INVALID_FILE_ATTRIBUTES) {
            return;
        }
    }
    if (shown != g_shown) {
        g_shown.swap(shown);
        ShowIcon(false);
    }
}

void Never(int index)
{
    wchar_t arguments[32];
    wsprintfW(arguments, L"/never:%d", index + 1);
    Change(arguments);
}

// 開く, フォルダで表示 and お気に入りにコピー for a monitor the tip names: a
// run beside the changes, one at a time.
void Act(const wchar_t* action, int index)
{
    ChildSlot* slot = &g_slots[kActionSlot];
    if (slot->running || index < 0 || index >= static_cast<int>(g_shown.size())) {
        return;
    }
    wsprintfW(slot->arguments, L"%s:%d", action, index + 1);
    slot->running = true;
}

void OpenSettings()
{
    ChildSlot* slot = &g_slots[kSettingsSlot];
    if (!slot->running) {
        lstrcpyW(slot->arguments, L"/settings");
        slot->running = true;
    }
}

void Quit()
{
    RemoveTrayIcon(g_window);
    DestroyWindow(g_window);
}

// The settings saved by the dialog: interval 0 ends the companion; a new
// interval counts from the last change. Due already, the change comes now,
// once: while a run goes it is dropped, and the next is an interval on.
void Reload()
{
    // Settings that cannot be read now are not settings of none: those in
    // use stay.
    OptionData settings;
    if (!ReadSettings(&settings)) {
        return;
    }
    if (settings.interval <= 0) {
        Quit();
        return;
    }
    if (settings.hotkey != g_heldKey) {
        HoldKey(settings.hotkey);
    }
    const bool newInterval = settings.interval != g_settings.interval;
    g_settings = settings;
    if (newInterval) {
        g_nextDue = g_lastChange + IntervalMs(settings.interval);
        ClockDue();
    }
    ChangeMissed();
}

void Resumed()
{
    if (!g_settings.onResume) {
        return;
    }
    if (!g_resumeSettling) {
        g_resumeSettling = true;
        g_changesAtResume = g_changes;
    }
    g_resumeInPause = IsPaused(ClockNow());
    SetTimer(g_window, kResumeTimer, kSettleMs, nullptr);
}

void Timer(UINT_PTR id)
{
    if (id == kClockTimer) {
        ++g_clockFirings;
        ClockDue();
        return;
    }
    KillTimer(g_window, id);
    if (id == kDisplayTimer) {
        if (g_displayInPause) {
            return;
        }
        // A run that started before the monitors changed sized its pictures
        // for the old ones: another follows it.
        if (g_slots[kChangeSlot].running) {
            g_displayWaiting = true;
        } else {
            OwnChange(false);
        }
    } else if (id == kResumeTimer) {
        g_resumeSettling = false;
        // One change for a wake-up, also when the timer gave it already.
        if (g_changes == g_changesAtResume && !g_resumeInPause) {
            OwnChange(false);
        }
    } else if (id == kHeldTimer) {
        ChangeMissed();
    }
}

void Command(int id)
{
    if (id == kMenuNext) {
        Change(L"/change");
    } else if (id == kMenuPrevious) {
        Change(L"/previous");
    } else if (id == kMenuSettings) {
        OpenSettings();
    } else if (id == kMenuExit) {
        Quit();
    } else if (id == kMenuPauseHour) {
        Pause(kPauseHour);
    } else if (id == kMenuPauseToday) {
        Pause(kPauseToday);
    } else if (id == kMenuPauseLong) {
        Pause(kPauseUntilResumed);
    } else if (id == kMenuResume) {
        Resume();
    } else if (id >= kMenuNeverFirst && id < kMenuNeverFirst + kMenuMonitors) {
        Never(id - kMenuNeverFirst);
    } else if (id >= kMenuShowFirst && id < kMenuShowFirst + kMenuMonitors) {
        Act(L"/show", id - kMenuShowFirst);
    } else if (id >= kMenuOpenFirst && id < kMenuOpenFirst + kMenuMonitors) {
        Act(L"/open", id - kMenuOpenFirst);
    } else if (id >= kMenuFavoriteFirst && id < kMenuFavoriteFirst + kMenuMonitors) {
        Act(L"/favorite", id - kMenuFavoriteFirst);
    } else if (id >= kMenuRecycleFirst && id < kMenuRecycleFirst + kMenuMonitors) {
        wchar_t arguments[32];
        wsprintfW(arguments, L"/recycle:%d", id - kMenuRecycleFirst + 1);
        Change(arguments);
    }
}

LRESULT CALLBACK CompanionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        Command(LOWORD(wParam));
        return 0;
    case WM_TIMER:
        Timer(wParam);
        return 0;
    case WM_HOTKEY:
        if (wParam == kNextKeyId) {
            Change(L"/change");
        }
        return 0;
    case WM_DISPLAYCHANGE:
        g_displayInPause = IsPaused(ClockNow());
        SetTimer(window, kDisplayTimer, kSettleMs, nullptr);
        return 0;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND || wParam == PBT_APMRESUMECRITICAL) {
            Resumed();
        } else if (wParam == PBT_APMPOWERSTATUSCHANGE) {
            ChangeMissed();
        }
        return TRUE;
    case WM_TIMECHANGE:
        ArmClock();
        return 0;
    case WM_WTSSESSION_CHANGE:
        if (wParam == WTS_SESSION_UNLOCK && g_settings.onUnlock) {
            OwnChange(false);
        }
        return 0;
    case WM_COPYDATA:
        LastTry(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        return TRUE;
    case kCompanionClock:
        MoveClock(static_cast<ClockTime>(wParam) * 1000u);
        ClockDue();
        return static_cast<LRESULT>(g_clockFirings);
    case kTrayMessage:
        if (lParam == WM_LBUTTONDBLCLK) {
            Change(L"/change");
        } else if (lParam == WM_RBUTTONUP || lParam == WM_CONTEXTMENU) {
            ShowTrayMenu(window, g_shown, g_slots[kChangeSlot].running, IsPaused(ClockNow()));
        }
        return 0;
    case kCompanionNext:
        Change(L"/change");
        return 0;
    case kCompanionReload:
        Reload();
        return 0;
    case kCompanionHeldKey:
        return g_heldKey;
    case WM_DESTROY:
        if (g_heldKey != 0) {
            UnregisterHotKey(window, kNextKeyId);
        }
        if (g_sessionNotices) {
            WTSUnRegisterSessionNotification(window);
        }
        PostQuitMessage(0);
        return 0;
    default:
        if (message == g_taskbarCreated && g_taskbarCreated != 0) {
            ShowIcon(true);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void RunEnded(int slot, bool succeeded)
{
    if (slot != kChangeSlot) {
        return;
    }
    // A run that ended before it could say anything: a crash, or one ended
    // for taking too long.
    if (!g_runTold) {
        lstrcpyW(g_lastTry, succeeded ? L"" : L"壁紙の変更が途中で終わりました");
    }
    // A failed run changes nothing here: the next is due as if it had worked.
    ReadShownPaths(g_dataDir, &g_shown);
    ShowIcon(false);
    AskForSessionNotices();
    if (g_displayWaiting) {
        g_displayWaiting = false;
        OwnChange(false);
    }
}

// A second start: the running companion gives the picture instead.
void AskRunningCompanion()
{
    const DWORD start = GetTickCount();
    for (;;) {
        HWND companion = FindCompanion();
        if (companion != nullptr) {
            PostMessageW(companion, kCompanionNext, 0, 0);
            return;
        }
        if (GetTickCount() - start > kFindCompanionMs) {
            return;
        }
        Sleep(50);
    }
}

bool MakeWindow()
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = CompanionProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kCompanionClass;
    if (RegisterClassW(&windowClass) == 0) {
        return false;
    }
    // Top-level, never shown: Windows sends the display and power messages
    // only to top-level windows, not to message-only ones.
    g_window = CreateWindowExW(WS_EX_TOOLWINDOW, kCompanionClass, L"Velmora", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               windowClass.hInstance, nullptr);
    return g_window != nullptr;
}

}  // namespace

int RunCompanion(const char* moduleDir, const char* dataDir)
{
    HANDLE instance = CreateMutexW(nullptr, FALSE, kInstanceMutex);
    if (instance != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        AskRunningCompanion();
        CloseHandle(instance);
        return 0;
    }
    const DWORD exeLength = GetModuleFileNameW(nullptr, g_exe, MAX_PATH + 1);
    if (exeLength != 0 && exeLength <= MAX_PATH && CopyPath(moduleDir, g_moduleDir) && CopyPath(dataDir, g_dataDir) &&
        MakeWindow()) {
        ReadSettings(&g_settings);
        ReadKeptPause(g_dataDir);
        g_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
        ReadShownPaths(g_dataDir, &g_shown);
        ShowIcon(true);
        HoldKey(g_settings.hotkey);
        AskForSessionNotices();
        // Nobody asked for the first change: it is the companion's own.
        g_lastChange = ClockNow();
        g_nextDue = g_lastChange + IntervalMs(g_settings.interval);
        OwnChange(false);
        ArmClock();
        // The tip follows what any run records in the data folder.
        HANDLE watch = FindFirstChangeNotificationA(g_dataDir, FALSE,
                                                    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
        RunMessagesAndChildren(g_exe, g_slots, kSlotCount, RunEnded, watch, DataFolderChanged);
        if (watch != INVALID_HANDLE_VALUE) {
            FindCloseChangeNotification(watch);
        }
    }
    if (instance != nullptr) {
        CloseHandle(instance);
    }
    return 0;
}
