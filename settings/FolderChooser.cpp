#include "settings/FolderChooser.h"

#include <objbase.h>
#include <shlobj.h>

#include <cwchar>

#include "util/ExactName.h"
#include "util/MultibyteText.h"

namespace {

// Wine's browser finds the starting folder by comparing item ids byte for
// byte, and an id holds the folder's access time, which the lookup itself
// moves (a folder changed since it was last listed gets a new one when it is
// read). Such a request selects nothing; made again, it meets ids listed
// after the move.
constexpr int kSelectionRequests = 5;

struct BrowseStart {
    const char* folder;  // null: the browser starts where it likes
    bool reached;        // the browser's selection is `folder`
};

// True when `selected`, a path the shell reports, is `folder` in its long
// form (an 8.3 spelling is how a chosen folder may come back). The test is
// exact: a folder typed in another case counts as another one, which costs
// no more than a repeated request.
bool SameFolder(const wchar_t* selected, const char* folder)
{
    wchar_t wide[MAX_PATH] = {};
    wchar_t longForm[MAX_PATH] = {};
    if (MultiByteToWideChar(CP_ACP, 0, folder, -1, wide, MAX_PATH) == 0) {
        return false;
    }
    const DWORD length = GetLongPathNameW(wide, longForm, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    // The shell reports a drive's root as C:\ and every other folder without
    // its trailing separator.
    if (length > 3 && longForm[length - 1] == L'\\') {
        longForm[length - 1] = L'\0';
    }
    return wcscmp(selected, longForm) == 0;
}

// Selects the starting folder on BFFM_INITIALIZED, asking again while the
// browser reports another selection (BFFM_SELCHANGED, sent while the request
// is handled).
int CALLBACK BrowseCallbackProc(HWND browser, UINT message, LPARAM value, LPARAM data)
{
    BrowseStart* start = reinterpret_cast<BrowseStart*>(data);
    if (message == BFFM_SELCHANGED) {
        wchar_t path[MAX_PATH] = {};
        start->reached = start->folder != nullptr &&
                         SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(value), path) &&
                         SameFolder(path, start->folder);
    } else if (message == BFFM_INITIALIZED && start->folder != nullptr) {
        for (int request = 0; request < kSelectionRequests && !start->reached; ++request) {
            SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(start->folder));
        }
    }
    return 0;
}

int Browse(HWND owner, const char* title, const char* initialFolder, char* out, IMalloc* allocator)
{
    char path[kPathBufferSize] = {};
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;
    info.pszDisplayName = path;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
    BrowseStart start = {initialFolder, false};
    info.lpfn = BrowseCallbackProc;
    info.lParam = reinterpret_cast<LPARAM>(&start);
    info.iImage = 0;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (chosen == nullptr) {
        return 0;
    }
    // Asked in wide form: the ANSI form would turn a folder such as José
    // into Jose, another folder.
    int result = 0;
    wchar_t widePath[MAX_PATH] = {};
    if (SHGetPathFromIDListW(chosen, widePath)) {
        result = ExactPathSpelling(widePath, out) ? 1 : -1;
    }
    allocator->Free(chosen);
    return result;
}

}  // namespace

int SelectFolder(HWND owner, const char* title, const char* initialFolder, char* out)
{
    // The shell asks for COM on the thread that shows the browser; S_FALSE
    // (already initialised here) is balanced like S_OK.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result = 0;
    IMalloc* allocator = nullptr;
    if (SHGetMalloc(&allocator) == S_OK) {
        result = Browse(owner, title, initialFolder, out, allocator);
        allocator->Release();
    }
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return result;
}
