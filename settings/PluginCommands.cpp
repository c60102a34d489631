#include "settings/PluginCommands.h"

#include "app/DialogCommand.h"
#include "app/RunLock.h"
#include "resources/ResourceIds.h"
#include "settings/SummaryLine.h"
#include "susie/CrashRecord.h"
#include "susie/FaultedModules.h"
#include "util/MultibyteText.h"
#include "util/ProgramMessage.h"

namespace {

const char kErrorCaption[] = "ERROR";
const char kFormatsCaption[] = "現在の対応形式";
const char kPassedOver[] =
    "次のプラグインは処理中に異常終了したか応答しなくなったため、使用しませんでした\r\n"
    "(このプログラムを終了するまで使用しません)\r\n\r\n";
const char kPassedOverEarlier[] =
    "次のプラグインは前回までの起動で処理中にプログラムごと異常終了させたため、使用しませんでした\r\n"
    "(プラグインを読み込む3回の起動の間は使用しません)\r\n\r\n";
const char kEndedInPlugin[] =
    "次のプラグインが処理中にプログラムごと異常終了させたため、処理を中止しました\r\n"
    "(プラグインを読み込む3回の起動の間は使用しません)\r\n\r\n";
static_assert(kCrashPassOverStarts == 3, "the messages name the number of starts");
const char kChangeEnded[] = "壁紙の変更が途中で終了しました(終了コード 0x%08lX)";
const char kFormatsEnded[] = "対応形式の取得が途中で終了しました(終了コード 0x%08lX)";
const char kNoChild[] = "プラグインを使う処理を開始出来ませんでした";

bool g_waiting;  // a command waits: the wait cursor
bool g_ended;    // the dialog was closed: a command still waiting is off

void ShowError(HWND dialog, const char* text)
{
    ShowProgramMessage(dialog, text, kErrorCaption, MB_ICONERROR);
}

// A second command would run beside the first, and the run's own message
// boxes leave the dialog enabled.
void EnableCommands(HWND dialog, bool enabled)
{
    EnableWindow(GetDlgItem(dialog, IDC_CHANGE_NOW), enabled);
    EnableWindow(GetDlgItem(dialog, IDC_FORMATS), enabled);
}

enum WaitEnd { kSignalled, kRanOut, kCalledOff };

// Waits for `object` up to `ms` (or INFINITE) with the dialog drawn and
// answering meanwhile; closing the dialog calls the wait off.
WaitEnd WaitAnswering(HWND dialog, HANDLE object, DWORD ms)
{
    g_waiting = true;
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    const DWORD start = GetTickCount();
    WaitEnd end = kRanOut;
    for (;;) {
        DWORD left = INFINITE;
        if (ms != INFINITE) {
            const DWORD waited = GetTickCount() - start;
            if (waited >= ms) {
                break;
            }
            left = ms - waited;
        }
        const DWORD wait = MsgWaitForMultipleObjects(1, &object, FALSE, left, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED_0) {
            end = kSignalled;
            break;
        }
        if (wait != WAIT_OBJECT_0 + 1) {
            break;
        }
        MSG message;
        while (end == kRanOut && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                end = kCalledOff;
            } else if (!IsDialogMessageA(dialog, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            if (g_ended) {
                end = kCalledOff;
            }
        }
        if (end == kCalledOff) {
            break;
        }
    }
    g_waiting = false;
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return end;
}

// Names the plug-ins that the last command passed over, as they faulted or
// hung then or before, or an earlier start died in them, each once in the
// dialog's life; a change run started normally never says it.
void ShowPassedOver(HWND dialog)
{
    char modules[1024];
    // The module paths are in the ANSI code page, the text in the program's.
    if (TakePassedOverModules(modules, sizeof modules, false) != 0) {
        ShowProgramMessageWithPath(dialog, kPassedOver, modules, kErrorCaption, MB_ICONERROR);
    }
    if (TakePassedOverModules(modules, sizeof modules, true) != 0) {
        ShowProgramMessageWithPath(dialog, kPassedOverEarlier, modules, kErrorCaption, MB_ICONERROR);
    }
}

// Says how a child that did not finish ended: in the plug-ins it was
// calling then, which the record of calls names, or with its exit code.
void ShowChildEnded(HWND dialog, DialogCommandKind kind, HANDLE process)
{
    char modules[1024];
    if (TakeCrashesOf(process) > 0 && TakePassedOverModules(modules, sizeof modules, true) != 0) {
        ShowProgramMessageWithPath(dialog, kEndedInPlugin, modules, kErrorCaption, MB_ICONERROR);
        return;
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    char text[128];
    wsprintfA(text, kind == kDialogChange ? kChangeEnded : kFormatsEnded, code);
    ShowError(dialog, text);
}

// Runs `kind` with `option` in a child process and waits for it. Returns
// true when the child did its work to the end: the modules it passed over
// are then this process's too, and with kDialogFormats `formats` (261 bytes)
// holds its list. Otherwise says why, unless the dialog was closed.
// `dataDir` may be null for kDialogFormats: no record of calls then.
bool RunChild(HWND dialog, DialogCommandKind kind, const OptionData* option, const char* dataDir, char* formats)
{
    // This start takes the crashes of earlier ones, once, for its children.
    OpenCrashRecord(dataDir);
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0, sizeof(DialogCommandRecord), nullptr);
    if (mapping == nullptr) {
        ShowError(dialog, kNoChild);
        return false;
    }
    DialogCommandRecord* record =
        static_cast<DialogCommandRecord*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(DialogCommandRecord)));
    wchar_t exe[MAX_PATH];
    const DWORD length = record != nullptr ? GetModuleFileNameW(nullptr, exe, MAX_PATH) : 0;
    bool started = false;
    PROCESS_INFORMATION process = {};
    if (length > 0 && length < MAX_PATH) {
        MarkDialogCommandRecord(record);
        record->kind = kind;
        if (dataDir != nullptr) {
            CopyPath(dataDir, record->dataDir);
        }
        record->option = *option;
        PutFaultedModules(record);
        wchar_t commandLine[MAX_PATH + 32];
        wsprintfW(commandLine, L"\"%s\" /dialog:%lu", exe, static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(mapping)));
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        started = CreateProcessW(exe, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) != 0;
    }
    bool done = false;
    if (!started) {
        ShowError(dialog, kNoChild);
    } else {
        CloseHandle(process.hThread);
        if (WaitAnswering(dialog, process.hProcess, INFINITE) == kSignalled) {
            done = record->done == 1;
            if (done) {
                TakeFaultedModules(*record);
                if (formats != nullptr) {
                    record->formats[kPathBufferSize - 1] = '\0';
                    CopyPath(record->formats, formats);
                }
            } else {
                ShowChildEnded(dialog, kind, process.hProcess);
            }
        }
        CloseHandle(process.hProcess);
    }
    if (record != nullptr) {
        UnmapViewOfFile(record);
    }
    CloseHandle(mapping);
    return done;
}

}  // namespace

void ChangeNowInChild(HWND dialog, const OptionData* option, const char* dataDir)
{
    EnableCommands(dialog, false);
    // The child would wait for a run elsewhere as well, but out of the
    // dialog's reach: here closing the dialog calls the change off.
    HANDLE lock = CreateMutexA(nullptr, FALSE, kChangeRunMutexName);
    const bool free = lock != nullptr && WaitAnswering(dialog, lock, kChangeRunWaitMs) == kSignalled;
    if (free) {
        ReleaseMutex(lock);
    }
    if (lock != nullptr) {
        CloseHandle(lock);
    }
    if (free) {
        RunChild(dialog, kDialogChange, option, dataDir, nullptr);
    }
    EnableCommands(dialog, true);
    if (!g_ended) {
        ShowPassedOver(dialog);
        // What the run met is said now, not at the next opening.
        ShowSummaryLine(dialog, dataDir, true);
    }
}

void ShowFormatsFromChild(HWND dialog, const OptionData* option, const char* dataDir)
{
    char formats[kPathBufferSize] = "bmp;";
    bool listed = true;
    if (option->plugin[0] != '\0') {
        EnableCommands(dialog, false);
        listed = RunChild(dialog, kDialogFormats, option, dataDir, formats);
        EnableCommands(dialog, true);
    }
    if (g_ended) {
        return;
    }
    if (listed) {
        ShowProgramMessage(dialog, formats, kFormatsCaption, MB_OK);
    }
    ShowPassedOver(dialog);
}

bool IsPluginCommandWaiting()
{
    return g_waiting;
}

void EndPluginCommands()
{
    g_ended = true;
}
