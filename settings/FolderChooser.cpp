#include "settings/FolderChooser.h"

#include <objbase.h>
#include <shlobj.h>

#include "util/ExactName.h"
#include "util/MultibyteText.h"

namespace {

int Browse(HWND owner, const char* title, const char* initialFolder, char* out, IMalloc* allocator)
{
    char path[kPathBufferSize] = {};
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;
    info.pszDisplayName = path;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
    info.lpfn = BrowseCallbackProc;
    info.lParam = reinterpret_cast<LPARAM>(initialFolder);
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

int CALLBACK BrowseCallbackProc(HWND browser, UINT message, LPARAM, LPARAM data)
{
    if (message == BFFM_INITIALIZED && data != 0) {
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, data);
    }
    return 0;
}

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
