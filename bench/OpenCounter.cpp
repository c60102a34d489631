/*
 * Counts the process's calls of NtCreateFile by swapping one entry in a system module's import
 * table for a function that counts and passes the call on. StartCountingOpens overwrites the entry
 * and StopCountingOpens puts the real address back, both through file-wide variables, so one count
 * runs at a time. Names are gathered under a lock because several threads may open files;
 * OpenedNames copies the list without it and belongs after the stop.
 */
#include "bench/OpenCounter.h"

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

typedef LONG(WINAPI* NtCreateFileEntry)(HANDLE*, ACCESS_MASK, void*, void*, LARGE_INTEGER*, ULONG, ULONG, ULONG,
                                        ULONG, void*, ULONG);

// The parts of the system's records that name the file.
struct CountedString {
    // A ten-character name has length 20; KeepName divides by the size of wchar_t because buffer
    // need not end in a null.
    USHORT length;  // in bytes
    USHORT maximumLength;
    const wchar_t* buffer;
};
// Just the leading fields, in the order the system lays them out; KeepName reads them through a
// cast, so neither order nor types may change.
struct CountedAttributes {
    ULONG length;
    HANDLE rootDirectory;
    const CountedString* objectName;
};

NtCreateFileEntry g_realNtCreateFile = nullptr;
void** g_slot = nullptr;
volatile LONG g_opens = 0;
bool g_keepNames = false;
CRITICAL_SECTION g_namesLock;
bool g_namesLockMade = false;
std::vector<std::wstring> g_names;

// A name relative to rootDirectory is kept as passed, without that directory.
void KeepName(const void* attributes)
{
    const CountedAttributes* named = static_cast<const CountedAttributes*>(attributes);
    if (named == nullptr || named->objectName == nullptr || named->objectName->buffer == nullptr) {
        return;
    }
    EnterCriticalSection(&g_namesLock);
    // An exception must neither skip the release of the lock nor escape into the system code that
    // made the call.
    try {
        g_names.emplace_back(named->objectName->buffer, named->objectName->length / sizeof(wchar_t));
    } catch (...) {
        // A name lost to a full heap only makes the list shorter.
    }
    LeaveCriticalSection(&g_namesLock);
}

LONG WINAPI CountingNtCreateFile(HANDLE* handle, ACCESS_MASK access, void* attributes, void* status,
                                 LARGE_INTEGER* allocation, ULONG fileAttributes, ULONG share, ULONG disposition,
                                 ULONG options, void* extended, ULONG extendedLength)
{
    // Counted before the call is passed on, so opens that fail count too.
    InterlockedIncrement(&g_opens);
    if (g_keepNames) {
        KeepName(attributes);
    }
    return g_realNtCreateFile(handle, access, attributes, status, allocation, fileAttributes, share, disposition,
                              options, extended, extendedLength);
}

// The import address slot of `module` that holds `target`, or null.
void** FindImportSlot(HMODULE module, void* target)
{
    BYTE* base = reinterpret_cast<BYTE*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        return nullptr;
    }
    for (const IMAGE_IMPORT_DESCRIPTOR* descriptor =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        for (void** slot = reinterpret_cast<void**>(base + descriptor->FirstThunk); *slot != nullptr; ++slot) {
            // The loader has already replaced the entries with addresses, so the match is by
            // address, not by name.
            if (*slot == target) {
                return slot;
            }
        }
    }
    return nullptr;
}

bool WriteSlot(void** slot, void* value)
{
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
        return false;
    }
    *slot = value;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return true;
}

}  // namespace

int StartCountingOpens(bool keepNames)
{
    if (!g_namesLockMade) {
        InitializeCriticalSection(&g_namesLock);
        g_namesLockMade = true;
    }
    g_names.clear();
    g_keepNames = keepNames;
    void* real = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtCreateFile"));
    if (real == nullptr) {
        return 0;
    }
    for (const char* name : {"kernelbase.dll", "kernel32.dll"}) {
        HMODULE module = GetModuleHandleA(name);
        void** slot = module != nullptr ? FindImportSlot(module, real) : nullptr;
        if (slot != nullptr) {
            // Set before the slot changes: another thread may enter the counter at once, and it
            // calls through this pointer.
            g_realNtCreateFile = reinterpret_cast<NtCreateFileEntry>(real);
            if (!WriteSlot(slot, reinterpret_cast<void*>(CountingNtCreateFile))) {
                return 0;
            }
            g_slot = slot;
            g_opens = 0;
            return 1;
        }
    }
    return 0;
}

long StopCountingOpens()
{
    if (g_slot != nullptr) {
        WriteSlot(g_slot, reinterpret_cast<void*>(g_realNtCreateFile));
        g_slot = nullptr;
    }
    g_keepNames = false;
    return g_opens;
}

std::vector<std::wstring> OpenedNames()
{
    return g_names;
}
