/*
 * Carries out actions on a picture that a monitor shows: opening it, selecting it in Explorer, or
 * copying it to the favorites folder. Each action first turns a 1-based entry of the monitor
 * memory into a full wide path and checks that the file exists; a failure there has already been
 * reported, so the action just ends. The shell work then runs between CoInitializeEx and
 * CoUninitialize for opening and selecting. Later failures are shown in message boxes, and the
 * three actions return 0 whatever happens.
 */
#include "app/PictureActions.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <new>
#include <vector>

#include "settings/FolderChooser.h"
#include "settings/OptionFile.h"
#include "util/ProgramMessage.h"

namespace {

const char kNothingShown[] =
    "その画面に表示している壁紙が分かりません\r\nこのプログラムで壁紙を変更してから使って下さい";
// Texts ending in a colon are passed to ShowProgramMessageWithWidePath together with the path
// concerned; the others need no path.
const char kPictureGone[] = "画像が見つかりません: ";
const char kNotOpened[] = "画像を開けませんでした: ";
const char kFolderNotShown[] = "フォルダを開けませんでした: ";
const char kNotCopied[] = "お気に入りにコピー出来ませんでした: ";
const char kNoSpelling[] = "選んだフォルダはこのプログラムでは扱えない名前です。別のフォルダを選んで下さい";
const char kNotSaved[] = "お気に入りのフォルダを設定に保存出来ませんでした";
const char kFavoritesTitle[] = "お気に入りにコピーする先のフォルダを選んで下さい";
const char kErrorCaption[] = "ERROR";
// How many numbered names a copy tries before it gives up.
constexpr int kMostNumbers = 999;

// Converts from the ANSI code page. The length -1 includes the terminator, so a text that does not
// fit in MAX_PATH + 1 units fails as a whole and gives an empty string, not a cut one.
std::wstring Widen(const char* ansi)
{
    wchar_t wide[MAX_PATH + 1] = {};
    if (MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, MAX_PATH + 1) == 0) {
        return std::wstring();
    }
    return wide;
}

// The full path, each component by its long name where the file is there.
std::wstring LongFullPath(const std::wstring& path)
{
    wchar_t full[1024];
    const DWORD fullLength = GetFullPathNameW(path.c_str(), sizeof full / sizeof full[0], full, nullptr);
    // For a buffer that is too small the call returns the size it needs, so a result at or above
    // the capacity means the buffer holds no usable path.
    if (fullLength == 0 || fullLength >= sizeof full / sizeof full[0]) {
        return path;
    }
    wchar_t longPath[1024];
    const DWORD length = GetLongPathNameW(full, longPath, sizeof longPath / sizeof longPath[0]);
    // GetLongPathNameW fails when the file is missing; the full path is then kept, so a message
    // can still name it.
    return length == 0 || length >= sizeof longPath / sizeof longPath[0] ? std::wstring(full) : std::wstring(longPath);
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FindExistingPicture(const char* dataDir, int entry, std::wstring* picture)
{
    ShownPicture shown;
    return FindExistingShownPicture(dataDir, entry, &shown, picture) != 0;
}

// The process ends right after: the shell is asked to finish first.
// `noProgram`, if given, tells whether no program is registered for the
// file's type.
bool Execute(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters, bool* noProgram = nullptr)
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // SEE_MASK_FLAG_NO_UI keeps the shell's own error box away, since the callers report the
    // failure themselves.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    const bool executed = ShellExecuteExW(&info) != FALSE;
    // The error code is read straight after the call, before anything else can overwrite it. A
    // missing association may show up there or in hInstApp, so both are checked.
    if (noProgram != nullptr) {
        *noProgram = !executed && (GetLastError() == ERROR_NO_ASSOCIATION ||
                                   reinterpret_cast<INT_PTR>(info.hInstApp) == SE_ERR_NOASSOC);
    }
    return executed;
}

bool SelectInExplorer(const std::wstring& picture)
{
    PIDLIST_ABSOLUTE item = nullptr;
    if (SUCCEEDED(SHParseDisplayName(picture.c_str(), nullptr, &item, 0, nullptr))) {
        // With a count of 0 the item itself is selected in its parent folder. The item list
        // belongs to this function and is freed whatever the result.
        const HRESULT shown = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
        CoTaskMemFree(item);
        if (SUCCEEDED(shown)) {
            return true;
        }
    }
    // Explorer's command line is the second way when the shell call fails; the quotes keep a path
    // with spaces or commas in one piece.
    const std::wstring select = L"/select,\"" + picture + L"\"";
    return Execute(L"open", L"explorer.exe", select.c_str());
}

// "name (n).ext" for `name`.
std::wstring Numbered(const std::wstring& name, int number)
{
    const size_t dot = name.find_last_of(L'.');
    wchar_t suffix[16];
    wsprintfW(suffix, L" (%d)", number);
    // For number 2, "a.b.jpg" becomes "a.b (2).jpg" and "readme" becomes "readme (2)". A dot in
    // first place does not start an extension, so ".x" becomes ".x (2)".
    return dot == std::wstring::npos || dot == 0 ? name + suffix : name.substr(0, dot) + suffix + name.substr(dot);
}

// Copies `picture` into `folder` under its own name or the first numbered
// one that is free; never over a file that is there.
bool CopyBeside(const std::wstring& picture, const std::wstring& folder, std::wstring* target)
{
    const size_t slash = picture.find_last_of(L'\\');
    const std::wstring name = slash == std::wstring::npos ? picture : picture.substr(slash + 1);
    const std::wstring base = folder.empty() || folder[folder.size() - 1] == L'\\' ? folder : folder + L'\\';
    // Number 1 stands for the plain name, so the first numbered name is "(2)" and the last one
    // tried is "(999)".
    for (int number = 1; number <= kMostNumbers; ++number) {
        *target = base + (number == 1 ? name : Numbered(name, number));
        // TRUE makes the copy fail when the target exists, so testing for a free name and taking
        // it are one step.
        if (CopyFileW(picture.c_str(), target->c_str(), TRUE)) {
            return true;
        }
        const DWORD error = GetLastError();
        // Only a taken name is worth another number; other errors end the loop, and target keeps
        // the name that failed for the caller's message.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return false;
        }
    }
    return false;
}

}  // namespace

// Shows no message and does not check that the file exists. Both outputs are written only on
// success; running out of memory counts as not found.
int FindShownPicture(const char* dataDir, int entry, ShownPicture* shown, std::wstring* picture)
{
    try {
        std::vector<ShownPicture> all;
        ReadMonitorMemory(dataDir, &all);
        // Entries count from 1, so entry 1 is all[0]. Values below 1 are turned away first,
        // because a negative one would become huge in the cast.
        if (entry < 1 || static_cast<size_t>(entry) > all.size()) {
            return 0;
        }
        const ShownPicture& found = all[static_cast<size_t>(entry) - 1];
        *picture = LongFullPath(Widen(found.picture));
        *shown = found;
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int FindExistingShownPicture(const char* dataDir, int entry, ShownPicture* shown, std::wstring* picture)
{
    if (!FindShownPicture(dataDir, entry, shown, picture)) {
        ShowProgramMessage(nullptr, kNothingShown, kErrorCaption, MB_ICONERROR);
        return 0;
    }
    if (!IsFile(*picture)) {
        ShowProgramMessageWithWidePath(nullptr, kPictureGone, picture->c_str(), kErrorCaption, MB_ICONERROR);
        return 0;
    }
    return 1;
}

int OpenShownPicture(const char* dataDir, int entry)
{
    std::wstring picture;
    if (!FindExistingPicture(dataDir, entry, &picture)) {
        return 0;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    bool noProgram = false;
    // A null verb asks for the default action of the file's type.
    bool opened = Execute(nullptr, picture.c_str(), nullptr, &noProgram);
    if (!opened && noProgram) {
        // With no program registered, the "Open with" dialog is offered instead. The path goes
        // unquoted because the entry point takes the rest of the command line as the file name.
        const std::wstring openWith = L"shell32.dll,OpenAs_RunDLL " + picture;
        opened = Execute(L"open", L"rundll32.exe", openWith.c_str());
    }
    if (!opened) {
        ShowProgramMessageWithWidePath(nullptr, kNotOpened, picture.c_str(), kErrorCaption, MB_ICONERROR);
    }
    CoUninitialize();
    return 0;
}

int ShowShownPicture(const char* dataDir, int entry)
{
    std::wstring picture;
    if (!FindExistingPicture(dataDir, entry, &picture)) {
        return 0;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (!SelectInExplorer(picture)) {
        ShowProgramMessageWithWidePath(nullptr, kFolderNotShown, picture.c_str(), kErrorCaption, MB_ICONERROR);
    }
    CoUninitialize();
    return 0;
}

int CopyShownPictureToFavorites(const OptionData* option, const char* iniPath, const char* dataDir, int entry)
{
    std::wstring picture;
    if (!FindExistingPicture(dataDir, entry, &picture)) {
        return 0;
    }
    char folder[kPathBufferSize];
    // A local copy, so a folder chosen below does not change the caller's settings in memory.
    lstrcpynA(folder, option->favorites, kPathBufferSize);
    if (folder[0] == '\0') {
        const int chosen = SelectFolder(nullptr, kFavoritesTitle, nullptr, folder);
        if (chosen < 0) {
            ShowProgramMessage(nullptr, kNoSpelling, kErrorCaption, MB_ICONERROR);
        }
        // Zero ends the action without a message; a negative result has just had its own.
        if (chosen <= 0) {
            return 0;
        }
        // WriteOptionText is given no file name, so the global path is set before it. If saving
        // fails, the copy still goes ahead with the chosen folder.
        lstrcpynA(g_iniPath, iniPath, kPathBufferSize);
        if (!WriteOptionText("favorites", folder)) {
            ShowProgramMessage(nullptr, kNotSaved, kErrorCaption, MB_ICONERROR);
        }
    }
    const std::wstring target = LongFullPath(Widen(folder));
    // Creates missing parent folders too, and needs a full path, which LongFullPath supplies. A
    // folder that is already there is reported as an error code, accepted below.
    const int made = SHCreateDirectoryExW(nullptr, target.c_str(), nullptr);
    // Starts as the folder, so the message names the folder if creating it fails, and otherwise
    // the last file name CopyBeside tried.
    std::wstring copy = target;
    if ((made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) ||
        !CopyBeside(picture, target, &copy)) {
        ShowProgramMessageWithWidePath(nullptr, kNotCopied, copy.c_str(), kErrorCaption, MB_ICONERROR);
    }
    return 0;
}
