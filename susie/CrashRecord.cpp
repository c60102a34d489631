#include "susie/CrashRecord.h"

#include <windows.h>

#include <cstring>

#include "susie/FaultedModules.h"
#include "util/MultibyteText.h"

const char kCrashRecordName[] = "plugin-calls.dat";

namespace {

constexpr int kSlotCount = 16;
constexpr int kCrashCount = 16;
const char kMagic[8] = {'V', 'M', 'C', 'A', 'L', 'L', '1', '\0'};

// One thread's calls: its process, and the module of the call it is in.
struct CallSlot {
    volatile LONG owner;  // the process id; 0: free
    FILETIME created;     // the process's creation time; zero while it claims the slot
    volatile LONG inCall;
    char module[kPathBufferSize];
};

// A module that a process died in, and how many more starts pass it over.
struct Crash {
    LONG startsLeft;
    char module[kPathBufferSize];
};

struct RecordFile {
    char magic[sizeof kMagic];
    CallSlot slots[kSlotCount];
    Crash crashes[kCrashCount];
};

RecordFile* volatile g_record = nullptr;
bool g_opened = false;
char g_recordPath[kPathBufferSize];

bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

bool CreationTime(HANDLE process, FILETIME* created)
{
    FILETIME exited;
    FILETIME kernel;
    FILETIME user;
    return GetProcessTimes(process, created, &exited, &kernel, &user) != 0;
}

// Whether the process that claimed `slot` still runs. A process id may have
// been taken by a new process since, which its creation time tells; one that
// cannot be asked (another user's) counts as running.
bool OwnerRuns(const CallSlot& slot)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(slot.owner));
    if (process == nullptr) {
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    DWORD code = 0;
    FILETIME created = {};
    const bool same = CreationTime(process, &created) &&
                      ((slot.created.dwLowDateTime == 0 && slot.created.dwHighDateTime == 0) ||
                       SameTime(created, slot.created));
    const bool runs = same && GetExitCodeProcess(process, &code) != 0 && code == STILL_ACTIVE;
    CloseHandle(process);
    return runs;
}

Crash* AddCrash(RecordFile* record, const char* module)
{
    Crash* target = nullptr;
    for (Crash& crash : record->crashes) {
        if (crash.startsLeft > 0 && lstrcmpiA(crash.module, module) == 0) {
            target = &crash;
            break;
        }
        if (target == nullptr || crash.startsLeft < target->startsLeft) {
            target = &crash;
        }
    }
    lstrcpynA(target->module, module, kPathBufferSize);
    target->startsLeft = kCrashPassOverStarts;
    return target;
}

// Turns the calls of processes that no longer run into crashes, and passes
// over every module a crash names for this start.
void TakeCrashes(RecordFile* record)
{
    for (CallSlot& slot : record->slots) {
        if (slot.owner == 0 || OwnerRuns(slot)) {
            continue;
        }
        if (slot.inCall != 0 && slot.module[0] != '\0') {
            AddCrash(record, slot.module);
        }
        slot.inCall = 0;
        slot.module[0] = '\0';
        slot.created = FILETIME{};
        InterlockedExchange(&slot.owner, 0);
    }
    for (Crash& crash : record->crashes) {
        if (crash.startsLeft == 0) {
            continue;
        }
        RecordEarlierCrash(crash.module);
        if (--crash.startsLeft == 0) {
            crash.module[0] = '\0';
        }
    }
}

bool Terminated(const char* text)
{
    for (int i = 0; i < kPathBufferSize; ++i) {
        if (text[i] == '\0') {
            return true;
        }
    }
    return false;
}

// Whether `record` holds only values the program writes: a damaged one
// (a count of starts it never sets, a name without its end) could pass a
// plug-in over for ever, or never.
bool IsSound(const RecordFile& record)
{
    if (std::memcmp(record.magic, kMagic, sizeof kMagic) != 0) {
        return false;
    }
    for (const CallSlot& slot : record.slots) {
        if ((slot.inCall != 0 && slot.inCall != 1) || !Terminated(slot.module)) {
            return false;
        }
    }
    for (const Crash& crash : record.crashes) {
        if (crash.startsLeft < 0 || crash.startsLeft > kCrashPassOverStarts || !Terminated(crash.module) ||
            (crash.startsLeft > 0 && crash.module[0] == '\0')) {
            return false;
        }
    }
    return true;
}

// The mapped record of `file`, made anew when it is not one whole and
// sound; null when it cannot be mapped. The view outlives the handles.
RecordFile* MapRecord(HANDLE file)
{
    LARGE_INTEGER size = {};
    const bool whole = GetFileSizeEx(file, &size) && size.QuadPart == static_cast<LONGLONG>(sizeof(RecordFile));
    if (!whole) {
        LARGE_INTEGER end = {};
        end.QuadPart = sizeof(RecordFile);
        if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
            return nullptr;
        }
    }
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, sizeof(RecordFile), nullptr);
    if (mapping == nullptr) {
        return nullptr;
    }
    RecordFile* record = static_cast<RecordFile*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(RecordFile)));
    CloseHandle(mapping);
    if (record != nullptr && (!whole || !IsSound(*record))) {
        ZeroMemory(record, sizeof *record);
        lstrcpyA(record->magic, kMagic);
    }
    return record;
}

// Turns the calls that the ended `process` was in into crashes of this
// start, each passed over and marked so in this process; returns how many.
int TakeCrashesOfProcess(RecordFile* record, HANDLE process)
{
    FILETIME created = {};
    if (!CreationTime(process, &created)) {
        return 0;
    }
    const LONG id = static_cast<LONG>(GetProcessId(process));
    int taken = 0;
    for (CallSlot& slot : record->slots) {
        if (slot.owner != id || !SameTime(slot.created, created)) {
            continue;
        }
        if (slot.inCall != 0 && slot.module[0] != '\0') {
            --AddCrash(record, slot.module)->startsLeft;
            MergeFaultedModule(slot.module, true, true);
            ++taken;
        }
        slot.inCall = 0;
        slot.module[0] = '\0';
        slot.created = FILETIME{};
        InterlockedExchange(&slot.owner, 0);
    }
    return taken;
}

// Calls `use` with the record of `path` mapped, under the lock that keeps
// two starts from taking one crash twice.
void WithRecordLocked(const char* path, void (*use)(RecordFile* record, void* context), void* context)
{
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    OVERLAPPED whole = {};
    const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole) != 0;
    RecordFile* record = g_record != nullptr ? g_record : MapRecord(file);
    if (record != nullptr) {
        use(record, context);
    }
    if (locked) {
        UnlockFileEx(file, 0, 1, 0, &whole);
    }
    CloseHandle(file);
}

void Open(const char* dataDir, void (*use)(RecordFile* record, void* context))
{
    if (g_opened || dataDir == nullptr || JoinPath(dataDir, kCrashRecordName, g_recordPath) == 0) {
        return;
    }
    g_opened = true;
    WithRecordLocked(g_recordPath, use, nullptr);
}

}  // namespace

void OpenCrashRecord(const char* dataDir)
{
    Open(dataDir, [](RecordFile* record, void*) {
        TakeCrashes(record);
        g_record = record;
    });
}

void OpenCrashRecordForCalls(const char* dataDir)
{
    Open(dataDir, [](RecordFile* record, void*) { g_record = record; });
}

int TakeCrashesOf(HANDLE process)
{
    if (g_record == nullptr) {
        return 0;
    }
    struct Take {
        HANDLE process;
        int taken;
    } take = {process, 0};
    WithRecordLocked(g_recordPath, [](RecordFile* record, void* context) {
        Take* t = static_cast<Take*>(context);
        t->taken = TakeCrashesOfProcess(record, t->process);
    }, &take);
    return take.taken;
}

void NoteCallBegins(int* slot, const char* modulePath)
{
    RecordFile* record = g_record;
    if (record == nullptr || modulePath == nullptr) {
        return;
    }
    if (*slot < 0) {
        const LONG self = static_cast<LONG>(GetCurrentProcessId());
        for (int i = 0; i < kSlotCount && *slot < 0; ++i) {
            if (InterlockedCompareExchange(&record->slots[i].owner, self, 0) == 0) {
                FILETIME created = {};
                CreationTime(GetCurrentProcess(), &created);
                record->slots[i].created = created;
                *slot = i;
            }
        }
        if (*slot < 0) {
            return;
        }
    }
    CallSlot& own = record->slots[*slot];
    lstrcpynA(own.module, modulePath, kPathBufferSize);
    MemoryBarrier();
    own.inCall = 1;
}

void NoteCallEnds(int slot)
{
    RecordFile* record = g_record;
    if (record != nullptr && slot >= 0) {
        record->slots[slot].inCall = 0;
    }
}
