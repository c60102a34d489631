/*
 * Decides whether a run may show its own message boxes, and shows errors only then. A run whose
 * parent process owns the companion's window stays silent; with no companion found, messages
 * appear.
 */
#include "app/RunMessages.h"

#include <windows.h>
#include <tlhelp32.h>

#include "companion/CompanionLink.h"
#include "util/ProgramMessage.h"

const char kSetAsideUnreadable[] =
    "今後使わない壁紙の一覧(never.txt)を読み込めませんでした\r\n"
    "他のプログラムが使用中の可能性があります。壁紙は変更せず終了します";

namespace {

DWORD ParentProcessId()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    PROCESSENTRY32 entry = {};
    // Process32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

}  // namespace

bool RunMayShowMessages()
{
    HWND companion = FindCompanion();
    DWORD companionProcess = 0;
    if (companion == nullptr || GetWindowThreadProcessId(companion, &companionProcess) == 0) {
        return true;
    }
    // A failed parent lookup gives 0, which matches no window's process, so the message is shown
    // rather than lost.
    return ParentProcessId() != companionProcess;
}

void ShowRunError(const char* text)
{
    if (RunMayShowMessages()) {
        ShowProgramMessage(nullptr, text, "ERROR", MB_ICONERROR);
    }
}
