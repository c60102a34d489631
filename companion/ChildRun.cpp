/*
 * Starts the runs the slots ask for and waits in one place for a process to end, a change notice,
 * a time limit or a message. Each turn of the loop starts what was asked for, gathers the handles
 * and the nearest deadline, sleeps, and handles one cause of waking. The callbacks and the window
 * procedure run on this same thread, so the slots need no lock, and a request made while a message
 * is dispatched starts on the next turn.
 */
#include "companion/ChildRun.h"

namespace {

// The exit code of a run that the loop ended.
const UINT kEndedCode = 0xC0000102;  // STATUS_TIMEOUT

constexpr int kMaxSlots = 4;

HANDLE StartRun(const wchar_t* exe, const wchar_t* arguments)
{
    wchar_t commandLine[1024];
    // The 4 are two quotes, a space and the terminator: a path of 20 characters and a switch of 7
    // need 31.
    if (lstrlenW(exe) + lstrlenW(arguments) + 4 > static_cast<int>(sizeof commandLine / sizeof commandLine[0])) {
        return nullptr;
    }
    commandLine[0] = L'"';
    lstrcpyW(commandLine + 1, exe);
    lstrcatW(commandLine, L"\" ");
    lstrcatW(commandLine, arguments);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(exe, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

// True when WM_QUIT came, its code in *code.
bool DispatchWaiting(int* code)
{
    MSG message;
    // Empties the whole queue, since the next wait wakes only for input newer than the last look
    // at it.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            *code = static_cast<int>(message.wParam);
            return true;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return false;
}

}  // namespace

int RunMessagesAndChildren(const wchar_t* exe, ChildSlot* slots, int count, void (*ended)(int slot, bool succeeded),
                           HANDLE watch, void (*watched)())
{
    HANDLE processes[kMaxSlots] = {};
    DWORD started[kMaxSlots] = {};
    count = count < kMaxSlots ? count : kMaxSlots;
    int quitCode = 0;
    for (;;) {
        for (int i = 0; i < count; ++i) {
            if (slots[i].arguments[0] == L'\0' || processes[i] != nullptr) {
                continue;
            }
            processes[i] = StartRun(exe, slots[i].arguments);
            started[i] = GetTickCount();
            // Emptied even when the start failed, so that the same request is not tried again
            // every turn.
            slots[i].arguments[0] = L'\0';
            if (processes[i] == nullptr) {
                slots[i].running = false;
                ended(i, false);
            }
        }
        HANDLE waitFor[kMaxSlots + 1];
        int slotOf[kMaxSlots];
        int waiting = 0;
        DWORD timeout = INFINITE;
        int soonest = -1;
        const DWORD now = GetTickCount();
        for (int i = 0; i < count; ++i) {
            if (processes[i] == nullptr) {
                continue;
            }
            waitFor[waiting] = processes[i];
            slotOf[waiting++] = i;
            if (slots[i].limitMs != INFINITE) {
                // Unsigned subtraction stays right when the tick count wraps. With a limit of
                // 300000 and 299000 gone, 1000 is left; past the limit it is 0, not a huge number.
                const DWORD elapsed = now - started[i];
                const DWORD left = elapsed >= slots[i].limitMs ? 0 : slots[i].limitMs - elapsed;
                if (left < timeout) {
                    timeout = left;
                    soonest = i;
                }
            }
        }
        const bool watching = watch != INVALID_HANDLE_VALUE;
        if (watching) {
            // Put last, so that the indexes below waiting stay those of processes.
            waitFor[waiting] = watch;
        }
        const DWORD handles = static_cast<DWORD>(waiting) + (watching ? 1 : 0);
        const DWORD woken = MsgWaitForMultipleObjects(handles, waitFor, FALSE, timeout, QS_ALLINPUT);
        int over = -1;
        bool succeeded = false;
        if (watching && woken == WAIT_OBJECT_0 + static_cast<DWORD>(waiting)) {
            // Asked for again first, so that a change meanwhile is not lost.
            if (!FindNextChangeNotification(watch)) {
                watch = INVALID_HANDLE_VALUE;
            }
            watched();
        } else if (woken < WAIT_OBJECT_0 + static_cast<DWORD>(waiting)) {
            // Idle slots leave no gap in waitFor: with slots 0 and 2 running, index 1 means slot
            // 2.
            over = slotOf[woken - WAIT_OBJECT_0];
            DWORD code = 1;
            succeeded = GetExitCodeProcess(processes[over], &code) && code == 0;
        } else if (woken == WAIT_TIMEOUT && soonest >= 0) {
            over = soonest;
            // It may have ended on its own just now; else it is ended here.
            DWORD code = 1;
            if (WaitForSingleObject(processes[over], 0) == WAIT_OBJECT_0) {
                succeeded = GetExitCodeProcess(processes[over], &code) && code == 0;
            } else {
                TerminateProcess(processes[over], kEndedCode);
                // TerminateProcess returns before the process is gone, so its end is awaited, for
                // 5 seconds at most.
                WaitForSingleObject(processes[over], 5000);
            }
        } else if (DispatchWaiting(&quitCode)) {
            break;
        }
        if (over >= 0) {
            CloseHandle(processes[over]);
            processes[over] = nullptr;
            // Cleared before the callback, which may ask for another run in this slot at once.
            slots[over].running = false;
            ended(over, succeeded);
        }
    }
    // Closing a handle does not end its process.
    for (int i = 0; i < count; ++i) {
        if (processes[i] != nullptr) {
            CloseHandle(processes[i]);
        }
    }
    return quitCode;
}
