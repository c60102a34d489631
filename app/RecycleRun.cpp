/*
 * Moves a picture that a monitor shows to the recycle bin and gives that monitor another one.
 * RecycleShownPicture looks the picture up, refuses it when it lies outside the wallpaper folder
 * or on a drive without a recycle bin, and asks the user. Only after a yes does RunRecycle work
 * under the run lock: it moves the file, takes it out of the history and starts a change for that
 * monitor. If the move fails, the history and the wallpaper stay as they are.
 */
#include "app/RecycleRun.h"

#include <windows.h>
#include <shellapi.h>

#include <new>
#include <vector>

#include "app/ChangeRun.h"
#include "app/PictureActions.h"
#include "app/PictureHistory.h"
#include "app/RunLock.h"
#include "util/ProgramMessage.h"

namespace {

const char kOutside[] = "壁紙のフォルダにない画像はごみ箱に移動しません: ";
const char kNoRecycleBin[] = "この場所の画像はごみ箱に移動出来ないため、何もしません: ";
const char kQuestion[] = "次の画像をごみ箱に移動しますか?\r\n\r\n";
const char kNotRecycled[] = "ごみ箱に移動出来ませんでした: ";
const char kRecycleCaption[] = "ごみ箱に移動";
const char kErrorCaption[] = "ERROR";

// Borrows everything: the pointers lead to the caller's arguments and to locals of
// RecycleShownPicture.
struct RecycleRequest {
    const OptionData* option;
    const char* dataDir;
    const ShownPicture* shown;
    const std::wstring* picture;
};

// Turns the folder setting into a full, long path ending in one backslash, ready for a prefix
// comparison: "pics" with the current directory C:\App becomes "C:\App\pics\". Returns an empty
// string when the setting is empty, cannot be converted or is too long.
std::wstring FullFolder(const char* ansi)
{
    wchar_t wide[MAX_PATH + 1] = {};
    wchar_t full[1024];
    if (ansi[0] == '\0' || MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, MAX_PATH + 1) == 0) {
        return std::wstring();
    }
    const DWORD fullLength = GetFullPathNameW(wide, sizeof full / sizeof full[0], full, nullptr);
    // A result that does not fit is reported as the size needed, not as zero, so both cases are
    // checked.
    if (fullLength == 0 || fullLength >= sizeof full / sizeof full[0]) {
        return std::wstring();
    }
    wchar_t longPath[1024];
    const DWORD length = GetLongPathNameW(full, longPath, sizeof longPath / sizeof longPath[0]);
    // Short 8.3 names are expanded so that they compare equal to long ones. When that fails, for a
    // folder that does not exist say, the unexpanded path serves.
    std::wstring folder = length == 0 || length >= sizeof longPath / sizeof longPath[0] ? full : longPath;
    // The closing backslash keeps "C:\Pics" from matching "C:\Pics2\a.bmp". A drive root already
    // has one.
    if (!folder.empty() && folder[folder.size() - 1] != L'\\') {
        folder += L'\\';
    }
    return folder;
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

// The history's entries without the picture: /previous never goes back to
// a file in the recycle bin.
void ForgetInHistory(const char* dataDir, const char* picture)
{
    try {
        std::vector<HistoryEntry> entries;
        ReadPictureHistory(dataDir, &entries);
        bool changed = false;
        for (HistoryEntry& entry : entries) {
            // Runs from the back, so that erasing an element does not shift those still to be
            // looked at.
            for (size_t i = entry.size(); i-- > 0;) {
                if (lstrcmpiA(entry[i].picture, picture) == 0) {
                    entry.erase(entry.begin() + static_cast<long>(i));
                    changed = true;
                }
            }
        }
        if (changed) {
            WritePictureHistory(dataDir, entries);
        }
    } catch (const std::bad_alloc&) {
        // The history then keeps it; going back passes over a file that is gone.
    }
}

// Only the recycle bin: a file it cannot take would be deleted for good by
// the shell without a word, so the shell is asked to warn instead.
bool MoveToRecycleBin(const std::wstring& picture)
{
    std::vector<wchar_t> from(picture.begin(), picture.end());
    // The shell expects a list of names, each ended by a zero and the list by one more; without
    // the second zero it would read on past the buffer.
    from.push_back(L'\0');
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.data();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING | FOF_NOERRORUI | FOF_SILENT;
    // A zero result alone does not prove the move, as an aborted operation can return it too; the
    // file must also be gone from its path.
    return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted &&
           GetFileAttributesW(picture.c_str()) == INVALID_FILE_ATTRIBUTES;
}

void RunRecycle(void* context)
{
    const RecycleRequest* request = static_cast<const RecycleRequest*>(context);
    bool recycled = false;
    try {
        recycled = MoveToRecycleBin(*request->picture);
    } catch (const std::bad_alloc&) {
        recycled = false;
    }
    if (!recycled) {
        ShowProgramMessageWithWidePath(nullptr, kNotRecycled, request->picture->c_str(), kErrorCaption,
                                       MB_ICONERROR);
        return;
    }
    // Reached only once the file is gone, so a failed move costs neither the history entry nor the
    // picture on the monitor.
    ForgetInHistory(request->dataDir, request->shown->picture);
    ChangeMonitorWallpaper(request->option, request->dataDir, request->shown->place);
}

}  // namespace

int IsInWallpaperFolders(const OptionData* option, const std::wstring& picture)
{
    const std::wstring folder = FullFolder(option->dir);
    // An empty folder must be refused here, since an empty prefix would match any picture. The
    // length test also rules out the folder itself.
    if (folder.empty() || picture.size() <= folder.size()) {
        return 0;
    }
    return SameIgnoringCase(picture.substr(0, folder.size()), folder) ? 1 : 0;
}

int RecycleBinTakes(const std::wstring& path)
{
    // Takes only paths of the form "C:\...", whose first three characters are the root that
    // GetDriveTypeW wants. A network path such as "\\server\share\a.bmp" fails at the second
    // character.
    if (path.size() < 3 || path[1] != L':' || path[2] != L'\\') {
        return 0;
    }
    const std::wstring root = path.substr(0, 3);
    return GetDriveTypeW(root.c_str()) == DRIVE_FIXED ? 1 : 0;
}

int RecycleShownPicture(const OptionData* option, const char* dataDir, int entry)
{
    ShownPicture shown;
    std::wstring picture;
    try {
        if (!FindExistingShownPicture(dataDir, entry, &shown, &picture)) {
            return 0;
        }
        if (!IsInWallpaperFolders(option, picture)) {
            ShowProgramMessageWithWidePath(nullptr, kOutside, picture.c_str(), kErrorCaption, MB_ICONERROR);
            return 0;
        }
        if (!RecycleBinTakes(picture)) {
            ShowProgramMessageWithWidePath(nullptr, kNoRecycleBin, picture.c_str(), kErrorCaption, MB_ICONERROR);
            return 0;
        }
        // Asked before the run lock is taken, so an unanswered question does not hold up change
        // runs. No is the default button, so a stray Enter moves nothing.
        if (ShowProgramMessageWithWidePath(nullptr, kQuestion, picture.c_str(), kRecycleCaption,
                                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            return 0;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    RecycleRequest request = {option, dataDir, &shown, &picture};
    RunExclusively(kChangeRunWaitMs, RunRecycle, &request);
    return 0;
}
