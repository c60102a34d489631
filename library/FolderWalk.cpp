#include "library/FolderWalk.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "library/FolderVolume.h"
#include "library/KeptFolderList.h"
#include "util/AtomicFile.h"
#include "util/ExactName.h"
#include "util/ExtensionFilter.h"
#include "util/MultibyteText.h"
#include "util/OverLimitNotice.h"

DWORD g_fullWalkMs = kFullWalkMs;
bool g_keptListsOff = false;

namespace {

// Five seconds, in the 100 ns of a FILETIME: far above the tick of any
// file system's clock that the kept lists trust, and the clocks of a share
// and this computer a little apart.
constexpr unsigned long long kSettledTicks = 5ull * 10000000;

using FolderKey = std::tuple<DWORD, DWORD, DWORD>;

// The folders whose pictures the run's walks handed over.
std::set<FolderKey> g_handed;

FolderKey KeyOf(const FolderId& id)
{
    return FolderKey{id.serial, id.indexHigh, id.indexLow};
}

// True when the set did not hold `id`; a folder whose identity is unknown,
// or cannot be kept, is new every time: the levels bound any loop it closes.
bool Insert(std::set<FolderKey>* folders, const FolderId& id)
{
    if (!id.known) {
        return true;
    }
    try {
        return folders->insert(KeyOf(id)).second;
    } catch (const std::bad_alloc&) {
        return true;
    }
}

unsigned long long TimeValue(const FILETIME& time)
{
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The folder's identity and write time, read through a handle of its own.
bool ReadFolderId(const char* path, FolderId* id, unsigned long long* writeTime)
{
    wchar_t wide[kPathBufferSize];
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, wide, kPathBufferSize) == 0) {
        return false;
    }
    HANDLE folder = CreateFileW(wide, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool read = GetFileInformationByHandle(folder, &information) != 0;
    CloseHandle(folder);
    if (read) {
        *id = FolderId{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow, true};
        *writeTime = TimeValue(information.ftLastWriteTime);
    }
    return read;
}

// The write time of a folder, without opening it; false when it is gone or
// no folder. Of a junction or a symbolic link, the time is the link's own,
// which a change inside the folder it leads to does not move: 0 then, which
// no kept time matches.
bool ReadFolderTime(const char* path, unsigned long long* writeTime)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return false;
    }
    *writeTime = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? 0 : TimeValue(data.ftLastWriteTime);
    return true;
}

struct Walk {
    int levels;
    const WalkRules* rules;
    const char* extList;
    EnumFilesProc proc;
    CSusiePluginManager* manager;
    bool full;                 // list every folder, whatever its time says
    bool judge;                // compare each listing with the kept one
    bool distrusted;           // a folder's listing changed under its kept time
    KeptListReader* kept;      // null without a usable kept list
    KeptListWriter* out;       // null when nothing is kept
    bool settled;              // every kept folder was found unchanged already
    std::set<FolderKey> seen;  // the folders of this walk
    int count;
};

void Diverge(Walk* walk, LONGLONG offset)
{
    if (walk->out != nullptr) {
        KeptListDiverges(walk->out, walk->kept, offset);
    }
}

bool MayEnter(const Walk& walk, const WIN32_FIND_DATAW& entry)
{
    if (walk.rules->skip != nullptr && IsSkippedName(*walk.rules->skip, entry.cFileName)) {
        return false;
    }
    return !walk.rules->skipHidden || (entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

void WalkFolderAt(Walk* walk, const char* path, int level, const char* name, const KeptFolder* kept);

// The folders below the one at `path` and `level`: first those the kept list
// has, in its order, each where it is still listed; then the new ones.
void WalkChildren(Walk* walk, const char* path, int level, std::vector<std::string>* listed, bool keptOnly)
{
    KeptFolder child;
    while (walk->kept != nullptr && NextKeptFolder(walk->kept, level, &child)) {
        char childPath[kPathBufferSize];
        bool found = keptOnly;
        for (size_t i = 0; !found && i < listed->size(); ++i) {
            if ((*listed)[i] == child.name) {
                listed->erase(listed->begin() + static_cast<std::ptrdiff_t>(i));
                found = true;
            }
        }
        if (!found || JoinPath(path, child.name, childPath) == 0) {
            Diverge(walk, child.offset);
            SkipKeptFoldersBelow(walk->kept, child.level);
            continue;
        }
        WalkFolderAt(walk, childPath, level + 1, child.name, &child);
    }
    for (const std::string& name : *listed) {
        char childPath[kPathBufferSize];
        if (JoinPath(path, name.c_str(), childPath) != 0) {
            WalkFolderAt(walk, childPath, level + 1, name.c_str(), nullptr);
        }
    }
}

// A folder unchanged since its listing was kept: its files from the list.
void ReplayFolder(Walk* walk, const char* path, const KeptFolder& kept)
{
    if (!Insert(&walk->seen, kept.id)) {
        Diverge(walk, kept.offset);
        SkipKeptFoldersBelow(walk->kept, kept.level);
        return;
    }
    const bool handOver = Insert(&g_handed, kept.id);
    if (walk->out != nullptr) {
        PutKeptFolder(walk->out, kept);
    }
    char name[kPathBufferSize];
    FileStamp stamp;
    while (NextKeptFile(walk->kept, name, &stamp)) {
        if (walk->out != nullptr) {
            PutKeptFile(walk->out, name, stamp);
        }
        if (handOver) {
            HandOverListedFile(path, name, stamp, walk->proc, walk->manager);
            ++walk->count;
        }
    }
    if (walk->out != nullptr) {
        PutKeptFolderEnd(walk->out, walk->kept->digest);
    }
    std::vector<std::string> none;
    WalkChildren(walk, path, kept.level, &none, true);
}

// Lists the folder, with `kept` (may be null) its kept record, whose files
// are still to be read.
void ListFolder(Walk* walk, const char* path, int level, const char* name, const KeptFolder* kept)
{
    KeptFolder now = {};
    now.level = level;
    CopyPath(name, now.name);
    // The time is read before the listing: a change made meanwhile leaves
    // a newer time, which lists the folder again next time.
    if (!ReadFolderId(path, &now.id, &now.writeTime)) {
        now.id.known = false;
        now.writeTime = 0;
    }
    if (!Insert(&walk->seen, now.id)) {
        if (kept != nullptr) {
            Diverge(walk, kept->offset);
            SkipKeptFoldersBelow(walk->kept, level);
        }
        return;
    }
    // A folder is listed when it changed, is new (below one that changed)
    // or a full walk runs, which writes its list whole.
    if (kept != nullptr) {
        Diverge(walk, kept->offset);
    }
    const bool handOver = Insert(&g_handed, now.id);
    if (walk->out != nullptr) {
        // A folder changed a moment ago may change again within the same
        // tick of the clock that stamps it, after this listing: kept with no
        // time, it is listed again next time.
        KeptFolder record = now;
        FILETIME clock;
        GetSystemTimeAsFileTime(&clock);
        unsigned long long asked = 0;
        if (record.writeTime + kSettledTicks > TimeValue(clock) || !ReadFolderTime(path, &asked) ||
            asked != record.writeTime) {
            record.writeTime = 0;
        }
        PutKeptFolder(walk->out, record);
    }

    const bool endsWithSeparator = EndsWithSeparator(path);
    char pattern[kPathBufferSize + 4];
    CopyPath(path, pattern);
    lstrcatA(pattern, endsWithSeparator ? "*.*" : "\\*.*");
    wchar_t widePattern[kPathBufferSize + 4];
    std::vector<std::string> folders;
    unsigned long long digest = 0;
    WIN32_FIND_DATAW entry;
    HANDLE find = INVALID_HANDLE_VALUE;
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pattern, -1, widePattern, kPathBufferSize + 4) != 0) {
        find = FindFirstFileW(widePattern, &entry);
    }
    const int pathLength = lstrlenA(path);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (IsDotEntry(entry.cFileName)) {
                continue;
            }
            char entryName[kPathBufferSize];
            const int nameLength = ExactEntryName(entry.cFileName, entry.cAlternateFileName, entryName);
            if (nameLength == 0) {
                continue;
            }
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                // Every sub-folder counts, entered or not: marking one hidden
                // does not move this folder's time, nor should it change
                // its digest.
                digest = AddEntryDigest(digest, entryName, true);
                if (level + 1 < walk->levels && nameLength + pathLength + 1 <= kMaxPathChars && MayEnter(*walk, entry)) {
                    try {
                        folders.emplace_back(entryName);
                    } catch (const std::bad_alloc&) {
                        continue;
                    }
                }
            } else if (MatchExtension(entryName, walk->extList)) {
                const FileStamp stamp = ListedStamp(entry);
                digest = AddEntryDigest(digest, entryName, false);
                if (walk->out != nullptr) {
                    PutKeptFile(walk->out, entryName, stamp);
                }
                if (handOver) {
                    HandOverListedFile(path, entryName, stamp, walk->proc, walk->manager);
                    ++walk->count;
                }
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    if (walk->out != nullptr) {
        PutKeptFolderEnd(walk->out, digest);
    }
    if (kept != nullptr) {
        SkipKeptFiles(walk->kept);
        // Entries changed under a time that stayed the same, and the time
        // did not move during the listing either: this volume's folder
        // times do not show their changes.
        unsigned long long after = 0;
        if (walk->judge && walk->kept->digest != digest && kept->writeTime == now.writeTime &&
            ReadFolderTime(path, &after) && after == now.writeTime) {
            walk->distrusted = true;
        }
    }
    WalkChildren(walk, path, level, &folders, false);
}

void WalkFolderAt(Walk* walk, const char* path, int level, const char* name, const KeptFolder* kept)
{
    if (kept != nullptr && walk->settled) {
        ReplayFolder(walk, path, *kept);
        return;
    }
    if (kept != nullptr && !walk->full) {
        unsigned long long writeTime = 0;
        if (!ReadFolderTime(path, &writeTime)) {
            Diverge(walk, kept->offset);
            SkipKeptFoldersBelow(walk->kept, level);
            return;
        }
        if (writeTime == kept->writeTime) {
            ReplayFolder(walk, path, *kept);
            return;
        }
    }
    ListFolder(walk, path, level, name, kept);
}

// A digest of what decides a walk's listing besides the folders themselves.
unsigned long long RulesDigest(int levels, const WalkRules& rules, const char* extList)
{
    std::string text = std::to_string(levels) + (rules.skipHidden ? "h" : "-") + extList;
    unsigned long long digest = AddEntryDigest(0, text.c_str(), false);
    if (rules.skip != nullptr) {
        int index = 0;
        for (const auto* names : {&rules.skip->whole, &rules.skip->starts}) {
            for (const std::wstring& name : *names) {
                char narrow[3 * kPathBufferSize];
                const int bytes = WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, narrow, sizeof narrow, nullptr,
                                                      nullptr);
                std::string entry = std::to_string(index) + ":" + (bytes > 0 ? narrow : "?");
                digest = AddEntryDigest(digest, entry.c_str(), index != 0);
            }
            ++index;
        }
    }
    return digest;
}

struct KeptWalk {
    Walk* walk;
    const char* top;
    const char* listPath;
    KeptListHead head;
    bool walked;
    bool readFailed;
};

bool FullWalkDue(const KeptListHead& head)
{
    FILETIME nowTime;
    GetSystemTimeAsFileTime(&nowTime);
    const unsigned long long now = TimeValue(nowTime);
    return head.lastFullWalk > now || now - head.lastFullWalk >= static_cast<unsigned long long>(g_fullWalkMs) * 10000;
}

// Whether every folder of a kept list still has its kept time, asked as the
// list is checked.
struct FolderTimes {
    char paths[5][kPathBufferSize];  // of the folder last met on each level
    bool unchanged;
};

void CompareFolderTime(const KeptFolder& folder, void* context)
{
    FolderTimes* times = static_cast<FolderTimes*>(context);
    unsigned long long writeTime = 0;
    times->unchanged =
        times->unchanged &&
        (folder.level == 0 || JoinPath(times->paths[folder.level - 1], folder.name, times->paths[folder.level]) != 0) &&
        ReadFolderTime(times->paths[folder.level], &writeTime) && writeTime == folder.writeTime;
}

// A warm start: when the list holds and no folder's time moved, it is
// walked from the list alone, without writing anything. Returns false, and
// walks nothing, otherwise.
bool WalkSettled(Walk* walk, const char* top, const char* listPath, KeptListHead head)
{
    HANDLE old = CreateFileA(listPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (old == INVALID_HANDLE_VALUE) {
        return false;
    }
    KeptListReader* reader = new (std::nothrow) KeptListReader;
    FolderTimes* times = new (std::nothrow) FolderTimes;
    bool walked = false;
    bool readFailed = false;
    if (reader != nullptr && times != nullptr) {
        times->unchanged = true;
        CopyPath(top, times->paths[0]);
        KeptFolder first;
        if (BeginKeptList(old, top, &head, reader, CompareFolderTime, times) && times->unchanged &&
            !head.distrusted && !FullWalkDue(head) && NextKeptFolder(reader, -1, &first)) {
            walk->full = false;
            walk->kept = reader;
            walk->settled = true;
            ReplayFolder(walk, top, first);
            walk->kept = nullptr;
            walk->settled = false;
            readFailed = reader->failed;
            walked = true;
        }
    }
    delete times;
    delete reader;
    CloseHandle(old);
    if (readFailed) {
        DeleteFileA(listPath);
    }
    return walked;
}

// Walks with the kept list, writing the new one into `file`
// (INVALID_HANDLE_VALUE: none is written). True when `file` holds a new list
// to replace the old one with.
bool WalkWithKeptList(HANDLE file, void* context)
{
    KeptWalk* kept = static_cast<KeptWalk*>(context);
    Walk* walk = kept->walk;
    kept->walked = true;
    FILETIME nowTime;
    GetSystemTimeAsFileTime(&nowTime);
    const unsigned long long now = TimeValue(nowTime);

    HANDLE old = CreateFileA(kept->listPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // Large enough for its block: on the heap, not the stack.
    KeptListReader* reader = new (std::nothrow) KeptListReader;
    KeptListWriter* writer = new (std::nothrow) KeptListWriter;
    KeptListHead head = kept->head;
    LARGE_INTEGER size;
    if (old != INVALID_HANDLE_VALUE && GetFileSizeEx(old, &size) && size.QuadPart > kMaxKeptListBytes) {
        NoteFileOverLimitAt(kept->listPath);
    }
    const bool valid =
        old != INVALID_HANDLE_VALUE && reader != nullptr && BeginKeptList(old, kept->top, &head, reader);
    bool replace = false;
    if (valid && head.distrusted) {
        // Listed in full at every walk; the list only remembers that.
        walk->full = true;
        ListFolder(walk, kept->top, 0, "", nullptr);
    } else {
        walk->full = !valid || head.lastFullWalk > now ||
                     now - head.lastFullWalk >= static_cast<unsigned long long>(g_fullWalkMs) * 10000;
        walk->judge = valid && walk->full;
        walk->kept = valid ? reader : nullptr;
        if (walk->full) {
            head.lastFullWalk = now;
        }
        if (writer != nullptr) {
            BeginKeptListWriter(file, kept->top, head, valid && !walk->full, writer);
            walk->out = writer;
        }
        KeptFolder top;
        if (valid && NextKeptFolder(reader, -1, &top)) {
            WalkFolderAt(walk, kept->top, 0, "", &top);
        } else {
            WalkFolderAt(walk, kept->top, 0, "", nullptr);
        }
        kept->readFailed = valid && reader->failed;
        if (writer != nullptr && walk->distrusted) {
            // Written anew with the mark, from the start.
            walk->out = nullptr;
            head.distrusted = true;
            const LARGE_INTEGER start = {};
            if (file != INVALID_HANDLE_VALUE && SetFilePointerEx(file, start, nullptr, FILE_BEGIN) &&
                SetEndOfFile(file)) {
                BeginKeptListWriter(file, kept->top, head, false, writer);
                KeptFolder only = {};
                PutKeptFolder(writer, only);
                PutKeptFolderEnd(writer, 0);
                replace = EndKeptListWriter(writer);
            }
        } else if (writer != nullptr) {
            replace = EndKeptListWriter(writer) && !kept->readFailed;
            if (writer->overLimit) {
                NoteFileOverLimitAt(kept->listPath);
            }
        }
        walk->out = nullptr;
        walk->kept = nullptr;
    }
    delete writer;
    delete reader;
    if (old != INVALID_HANDLE_VALUE) {
        CloseHandle(old);
    }
    return replace;
}

}  // namespace

void BeginFolderWalks()
{
    g_handed.clear();
    ForgetFolderVolumes();
}

int WalkFolder(const char* folder, int levels, const WalkRules& rules, const char* extList, EnumFilesProc proc,
               CSusiePluginManager* manager, const char* keptList)
{
    const DWORD attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return -1;
    }
    if (levels < 1 || levels > 5) {
        levels = 5;
    }
    Walk walk = {levels, &rules, extList, proc, manager, true, false, false, nullptr, nullptr, false, {}, 0};
    FolderVolume volume;
    if (keptList == nullptr || g_keptListsOff || !ReadFolderVolume(folder, &volume) || !volume.timesShowChanges) {
        ListFolder(&walk, folder, 0, "", nullptr);
        return walk.count;
    }
    KeptWalk kept = {&walk, folder, keptList, {RulesDigest(levels, rules, extList), volume.serial, false, 0}, false,
                     false};
    if (WalkSettled(&walk, folder, keptList, kept.head)) {
        return walk.count;
    }
    // A cache: losing it to a power failure costs one full walk.
    const bool replaced = ReplaceFileAtomically(keptList, WalkWithKeptList, &kept, false) != 0;
    if (!kept.walked) {
        // The data folder cannot be written: the walk goes on without.
        WalkWithKeptList(INVALID_HANDLE_VALUE, &kept);
    } else if (kept.readFailed && !replaced) {
        DeleteFileA(keptList);
    }
    return walk.count;
}

void EndFolderWalks()
{
    g_handed.clear();
    ForgetFolderVolumes();
}
