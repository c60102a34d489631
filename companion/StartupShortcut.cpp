#include "companion/StartupShortcut.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

const wchar_t kShortcutName[] = L"\\Velmora.lnk";

// Long enough for any path the shell gives: a Startup folder below a long
// profile path, or an executable found through its long name.
constexpr int kWidePathSize = 1024;

// COM for the length of one use; a thread that has it already keeps it.
struct ComScope {
    HRESULT result;
    ComScope() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope()
    {
        if (SUCCEEDED(result)) {
            CoUninitialize();
        }
    }
};

// The shortcut's full path; false when the system names no Startup folder.
bool ShortcutPath(wchar_t* out)
{
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, out)) ||
        lstrlenW(out) + lstrlenW(kShortcutName) >= MAX_PATH) {
        return false;
    }
    lstrcatW(out, kShortcutName);
    return true;
}

// The running executable and its folder; false when the path does not fit.
bool ProgramPaths(wchar_t* exe, wchar_t* folder)
{
    const DWORD length = GetModuleFileNameW(nullptr, exe, kWidePathSize);
    if (length == 0 || length >= static_cast<DWORD>(kWidePathSize)) {
        return false;
    }
    lstrcpyW(folder, exe);
    wchar_t* slash = nullptr;
    for (wchar_t* c = folder; *c != L'\0'; ++c) {
        if (*c == L'\\') {
            slash = c;
        }
    }
    if (slash == nullptr) {
        return false;
    }
    // A drive's root keeps its backslash: "C:" alone is the drive's current folder.
    slash[slash == folder + 2 && folder[1] == L':' ? 1 : 0] = L'\0';
    return true;
}

IShellLinkW* NewLink()
{
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
        return nullptr;
    }
    return link;
}

// Saves or loads `link` at `path` through its file interface.
bool PersistLink(IShellLinkW* link, const wchar_t* path, bool save)
{
    IPersistFile* file = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        return false;
    }
    const HRESULT result = save ? file->Save(path, TRUE) : file->Load(path, STGM_READ);
    file->Release();
    return SUCCEEDED(result);
}

// The target and working directory of the shortcut at `path`.
bool ReadLink(const wchar_t* path, wchar_t* target, wchar_t* workDir, int size)
{
    target[0] = L'\0';
    workDir[0] = L'\0';
    IShellLinkW* link = NewLink();
    if (link == nullptr) {
        return false;
    }
    bool read = false;
    if (PersistLink(link, path, false)) {
        // The raw path: resolving it could search the disk for a moved target.
        read = SUCCEEDED(link->GetPath(target, size, nullptr, SLGP_RAWPATH)) &&
               SUCCEEDED(link->GetWorkingDirectory(workDir, size));
    }
    link->Release();
    if (!read) {
        target[0] = L'\0';
        workDir[0] = L'\0';
    }
    return read;
}

// Both names of the same file compared through their long forms.
bool SameFile(const wchar_t* a, const wchar_t* b)
{
    wchar_t longA[kWidePathSize];
    wchar_t longB[kWidePathSize];
    const DWORD lengthA = GetLongPathNameW(a, longA, kWidePathSize);
    const DWORD lengthB = GetLongPathNameW(b, longB, kWidePathSize);
    if (lengthA == 0 || lengthA >= static_cast<DWORD>(kWidePathSize) || lengthB == 0 ||
        lengthB >= static_cast<DWORD>(kWidePathSize)) {
        return lstrcmpiW(a, b) == 0;
    }
    return lstrcmpiW(longA, longB) == 0;
}

}  // namespace

int MakeStartupShortcut()
{
    wchar_t path[MAX_PATH];
    wchar_t exe[kWidePathSize];
    wchar_t folder[kWidePathSize];
    if (!ShortcutPath(path) || !ProgramPaths(exe, folder)) {
        return 0;
    }
    ComScope com;
    IShellLinkW* link = NewLink();
    if (link == nullptr) {
        return 0;
    }
    // Saved as a whole by the shell: a failed save leaves the old shortcut.
    const bool saved = SUCCEEDED(link->SetPath(exe)) && SUCCEEDED(link->SetWorkingDirectory(folder)) &&
                       PersistLink(link, path, true);
    link->Release();
    return saved ? 1 : 0;
}

int RemoveStartupShortcut()
{
    wchar_t path[MAX_PATH];
    wchar_t exe[kWidePathSize];
    wchar_t folder[kWidePathSize];
    // No Startup folder (deleted, or named where nothing is) runs nothing at
    // logon, so no shortcut of ours is there to remove.
    if (!ShortcutPath(path) || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
        return 1;
    }
    if (!ProgramPaths(exe, folder)) {
        return 0;
    }
    ComScope com;
    wchar_t target[kWidePathSize];
    wchar_t workDir[kWidePathSize];
    if (ReadLink(path, target, workDir, kWidePathSize) && !SameFile(target, exe)) {
        return 1;
    }
    return DeleteFileW(path) ? 1 : 0;
}

int HasStartupShortcut()
{
    wchar_t path[MAX_PATH];
    wchar_t exe[kWidePathSize];
    wchar_t folder[kWidePathSize];
    if (!ShortcutPath(path) || !ProgramPaths(exe, folder) || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
        return 0;
    }
    ComScope com;
    wchar_t target[kWidePathSize];
    wchar_t workDir[kWidePathSize];
    return ReadLink(path, target, workDir, kWidePathSize) && SameFile(target, exe) ? 1 : 0;
}
