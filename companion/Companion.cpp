#include "companion/Companion.h"

#include <windows.h>
#include <shellapi.h>
#include <wtsapi32.h>

#include <string>
#include <vector>

#include "companion/ChildRun.h"
#include "companion/CompanionLink.h"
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
const UINT_PTR kIntervalTimer = 1;
const UINT_PTR kDisplayTimer = 2;
const UINT_PTR kResumeTimer = 3;
const int kNextKeyId = 1;
// A burst of notifications within this time gives one change.
const DWORD kSettleMs = 1500;
// Longer than a change run can take on its own: the run's wait for another
// (30 s) and a plug-in that hangs (30 s for each).
const DWORD kChangeLimitMs = 5 * 60 * 1000;
// How long a second start looks for the window of a companion just starting.
const DWORD kFindCompanionMs = 5000;

enum { kChangeSlot, kSettingsSlot, kSlotCount };

char g_moduleDir[kPathBufferSize];
char g_dataDir[kPathBufferSize];
wchar_t g_exe[MAX_PATH + 1];
HWND g_window;
UINT g_taskbarCreated;
ChildSlot g_slots[kSlotCount] = {{{}, kChangeLimitMs, false}, {{}, INFINITE, false}};
OptionData g_settings;
int g_heldKey;                // the key registered now, 0 for none
bool g_sessionNotices;        // unlock notices registered
bool g_iconShown;             // the notification area took the icon
DWORD g_lastChange;           // GetTickCount when the last change started
unsigned g_changes;           // changes started so far
unsigned g_changesAtResume;   // g_changes at the first notice of a wake-up
bool g_resumeSettling;
bool g_displayWaiting;        // the monitors changed during a run
std::vector<std::wstring> g_shown;

DWORD IntervalMs(int minutes)
{
    const DWORD most = USER_TIMER_MAXIMUM / 60000;
    return minutes <= 0 ? 0 : static_cast<DWORD>(minutes) >= most ? USER_TIMER_MAXIMUM : minutes * 60000u;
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
void ShowIcon(bool again)
{
    wchar_t tip[128];
    MakeTrayTip(g_shown, tip, sizeof tip / sizeof tip[0]);
    if (g_iconShown && !again && SetTrayTip(g_window, tip)) {
        return;
    }
    g_iconShown = AddTrayIcon(g_window, kTrayMessage, tip) != 0;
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
    g_lastChange = GetTickCount();
    ++g_changes;
    const DWORD interval = IntervalMs(g_settings.interval);
    if (interval != 0) {
        SetTimer(g_window, kIntervalTimer, interval, nullptr);
    }
}

void Never(int index)
{
    wchar_t arguments[32];
    wsprintfW(arguments, L"/never:%d", index + 1);
    Change(arguments);
}

void OpenFolderOf(int index)
{
    if (index < 0 || index >= static_cast<int>(g_shown.size())) {
        return;
    }
    const std::wstring arguments = L"/select,\"" + g_shown[index] + L"\"";
    ShellExecuteW(nullptr, L"open", L"explorer.exe", arguments.c_str(), nullptr, SW_SHOWNORMAL);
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
// interval counts from the last change.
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
    if (settings.interval != g_settings.interval) {
        const DWORD interval = IntervalMs(settings.interval);
        const DWORD since = GetTickCount() - g_lastChange;
        SetTimer(g_window, kIntervalTimer, since >= interval ? USER_TIMER_MINIMUM : interval - since, nullptr);
    }
    g_settings = settings;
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
    SetTimer(g_window, kResumeTimer, kSettleMs, nullptr);
}

void Timer(UINT_PTR id)
{
    if (id == kIntervalTimer) {
        Change(L"/change");
        return;
    }
    KillTimer(g_window, id);
    if (id == kDisplayTimer) {
        // A run that started before the monitors changed sized its pictures
        // for the old ones: another follows it.
        if (g_slots[kChangeSlot].running) {
            g_displayWaiting = true;
        } else {
            Change(L"/change");
        }
    } else if (id == kResumeTimer) {
        g_resumeSettling = false;
        // One change for a wake-up, also when the timer gave it already.
        if (g_changes == g_changesAtResume) {
            Change(L"/change");
        }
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
    } else if (id >= kMenuNeverFirst && id < kMenuNeverFirst + kMenuMonitors) {
        Never(id - kMenuNeverFirst);
    } else if (id >= kMenuOpenFirst && id < kMenuOpenFirst + kMenuMonitors) {
        OpenFolderOf(id - kMenuOpenFirst);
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
        SetTimer(window, kDisplayTimer, kSettleMs, nullptr);
        return 0;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND || wParam == PBT_APMRESUMECRITICAL) {
            Resumed();
        }
        return TRUE;
    case WM_WTSSESSION_CHANGE:
        if (wParam == WTS_SESSION_UNLOCK && g_settings.onUnlock) {
            Change(L"/change");
        }
        return 0;
    case kTrayMessage:
        if (lParam == WM_LBUTTONDBLCLK) {
            Change(L"/change");
        } else if (lParam == WM_RBUTTONUP || lParam == WM_CONTEXTMENU) {
            ShowTrayMenu(window, g_shown, g_slots[kChangeSlot].running);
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

void RunEnded(int slot, bool)
{
    if (slot != kChangeSlot) {
        return;
    }
    // A failed run changes nothing here: the next is due as if it had worked.
    ReadShownPaths(g_dataDir, &g_shown);
    ShowIcon(false);
    AskForSessionNotices();
    if (g_displayWaiting) {
        g_displayWaiting = false;
        Change(L"/change");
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
        g_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
        ReadShownPaths(g_dataDir, &g_shown);
        ShowIcon(true);
        HoldKey(g_settings.hotkey);
        AskForSessionNotices();
        Change(L"/change");
        RunMessagesAndChildren(g_exe, g_slots, kSlotCount, RunEnded);
    }
    if (instance != nullptr) {
        CloseHandle(instance);
    }
    return 0;
}
