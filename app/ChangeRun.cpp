#include "app/ChangeRun.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "app/FolderFile.h"
#include "app/FolderMonitors.h"
#include "app/FormatMemory.h"
#include "app/MonitorPicture.h"
#include "app/MonitorRun.h"
#include "app/PictureHistory.h"
#include "app/PictureMemory.h"
#include "app/PluginHost.h"
#include "app/RandomDraw.h"
#include "app/RoundMemory.h"
#include "app/RunLock.h"
#include "app/SetAsidePictures.h"
#include "app/SpanRun.h"
#include "app/ScreenSizeFilter.h"
#include "app/WallpaperChoice.h"
#include "app/WallpaperList.h"
#include "desktop/DesktopWallpaper.h"
#include "desktop/MonitorLayoutReader.h"
#include "desktop/WallpaperStyle.h"
#include "library/FolderWalk.h"
#include "susie/PluginTree.h"
#include "susie/SusiePluginManager.h"
#include "util/AtomicFile.h"
#include "util/DirectoryWalk.h"
#include "util/MultibyteText.h"
#include "util/ProgramMessage.h"

namespace {

const char kConvertedName[] = "convert.bmp";

const char kNoDirectory[] =
    "壁紙ディレクトリが設定されていません。\r\nShiftを押しながら起動し、設定画面を開いて設定して下さい";
const char kNotDirectory[] = "設定された壁紙ディレクトリは“ディレクトリではありません”。再度設定を行って下さい。";
const char kOnlyCurrent[] = "現在使用している壁紙一つのみが列挙されました。\r\n変更せず終了します";
const char kNoneListed[] =
    "壁紙を列挙出来ませんでした\r\n壁紙が存在しないか、解像度に合う壁紙が存在しません\r\n"
    "また、設定画面を開いて設定を見直して下さい";
const char kConvertedHeld[] =
    "変換した壁紙(convert.bmp)を書き込めませんでした\r\n"
    "他のプログラムが使用中か、読み取り専用の可能性があります。壁紙は変更せず終了します";
const char kMonitorFileHeld[] =
    "画面ごとに変換した壁紙(monitor_X_Y_WxH.bmp)を書き込めませんでした\r\n"
    "他のプログラムが使用中か、読み取り専用の可能性があります。壁紙は変更せず終了します";
const char kMonitorGone[] =
    "壁紙を変更する画面が見つからないため、変更しませんでした\r\n"
    "(画面の配置や解像度が変わった可能性があります)\r\n\r\n";
const char kNoneSettable[] =
    "壁紙を設定出来ませんでした\r\n列挙された壁紙はどれも読み込めないか変換出来ないため、変更せず終了します";

void ShowError(const char* text)
{
    ShowProgramMessage(nullptr, text, "ERROR", MB_ICONERROR);
}

// One picture for the whole desktop is what the primary monitor shows.
void RememberWholeDesktop(const char* dataDir, LONG width, LONG height, const char* picture)
{
    try {
        std::vector<ShownPicture> shown(1);
        shown[0].place = RECT{0, 0, width, height};
        lstrcpynA(shown[0].picture, picture, kPathBufferSize);
        RecordShownPictures(dataDir, shown);
    } catch (const std::bad_alloc&) {
        // Then nothing is known of it, as after a write that failed.
    }
}

// Draws candidates until one can be set and sets it. A candidate that a
// plug-in reads but cannot convert, or that no plug-in reads and is no
// bitmap the desktop can paint, or that the desktop refuses, is dropped and
// another one drawn, so the wallpaper never names a missing or stale
// convert.bmp nor a broken file. The draw passes over the picture the
// desktop shows, known by its source when it was converted, and with
// noRepeat over those shown in the round.
void SetRandomWallpaper(const OptionData* option, const char* dataDir, const char* const* folders,
                        int monitorCount, CSusiePluginManager* manager)
{
    if (!OpenRound(dataDir, folders, kMaxFolders)) {
        ShowError(kNoneSettable);
        return;
    }
    char converted[kPathBufferSize];
    const bool canConvert = JoinPath(dataDir, kConvertedName, converted) != 0;
    char keptStyle[kPathBufferSize];
    const bool styleKept = JoinPath(dataDir, kKeptStyleFileName, keptStyle) != 0;
    LONG width = 0;
    LONG height = 0;
    GetScreenSize(&width, &height);
    std::vector<ShownPicture> remembered;
    try {
        ReadMonitorMemory(dataDir, &remembered);
    } catch (const std::bad_alloc&) {
        remembered.clear();
    }
    char shown[kPathBufferSize];
    FindShownPicture(canConvert ? converted : nullptr, PictureShownOn(remembered, RECT{0, 0, width, height}), shown);
    const char* const avoid[] = {shown};
    unsigned served = FoldersOfMonitor(option, 1, monitorCount);
    SeedRandom(GetTickCount());
    bool dropped = false;
    for (;;) {
        const int index = DrawRoundPicture(option->noRepeat, IsOfFolders, &served, avoid, 1);
        if (index < 0) {
            ShowError(dropped ? kNoneSettable : kOnlyCurrent);
            break;
        }
        const char* chosen = GetWallpaperAt(index);
        CSusiePlugin* plugin = FindWallpaperReader(index, manager);
        char target[kPathBufferSize];
        // Where convert.bmp cannot be named, every write fails: only bitmaps
        // that need nothing are set.
        const char* output = canConvert ? converted : "";
        const int prepared = PrepareMonitorPicture(chosen, plugin, width, height, FitModeOf(option->fit),
                                                   GetSysColor(COLOR_DESKTOP), output, target);
        // A file that another program holds is not the picture's fault: every
        // other picture would fail on it too.
        if (prepared == 0 && canConvert && !CanBeReplaced(converted)) {
            ShowError(kConvertedHeld);
            break;
        }
        if (prepared == 0 || SetWallpaperInUserStyle(target, option->save, styleKept ? keptStyle : nullptr) == 0) {
            DropRoundPicture(index);
            dropped = true;
            continue;
        }
        SetRoundLastPicture(index);
        RememberWholeDesktop(dataDir, width, height, chosen);
        break;
    }
    CloseRound();
}

// The screens the walk judges pictures by: each place, or with `span` the
// bounding box of them all.
bool SetMonitorSizes(const MonitorLayout& layout, bool span)
{
    try {
        if (span) {
            const RECT& box = layout.bounds;
            g_monitorSizes.push_back(SIZE{box.right - box.left, box.bottom - box.top});
        }
        for (size_t i = 0; !span && i < layout.places.size(); ++i) {
            const RECT& place = layout.places[i];
            g_monitorSizes.push_back(SIZE{place.right - place.left, place.bottom - place.top});
        }
    } catch (const std::bad_alloc&) {
        g_monitorSizes.clear();
        return false;
    }
    return true;
}

void SetDesktopSize()
{
    LONG width = 0;
    LONG height = 0;
    GetScreenSize(&width, &height);
    try {
        g_monitorSizes.assign(1, SIZE{width, height});
    } catch (const std::bad_alloc&) {
        g_monitorSizes.clear();
    }
}

void ReportMonitorRun(MonitorRunResult result)
{
    switch (result) {
    case kNoPictureForAnyMonitor:
        ShowError(kNoneListed);
        break;
    case kOnlyPicturesShown:
        ShowError(kOnlyCurrent);
        break;
    case kNoneSettableOnMonitors:
        ShowError(kNoneSettable);
        break;
    case kMonitorFileUnwritten:
        ShowError(kMonitorFileHeld);
        break;
    case kMonitorsChanged:
    case kMonitorsUnchanged:
        break;
    }
}

// The plug-ins of a run and the formats its walk takes.
struct RunPlugins {
    CSusiePluginManager* manager;
    char list[kPathBufferSize];
    // The formats the plug-ins declared at their last load; "" when unknown.
    char kept[kPathBufferSize];
    // Loading on a thread of its own while the run goes on, begun when the
    // formats of the last load are known; a first run loads them at once.
    bool loading;
};

// Keeps the formats the plug-ins declare now, unless they are those kept.
void KeepChangedFormats(const OptionData* option, const char* dataDir, const RunPlugins& plugins)
{
    if (std::strcmp(plugins.list, plugins.kept) != 0) {
        KeepFormats(dataDir, option->plugin, plugins.list);
    }
}

// Waits for the plug-ins to load and keeps the formats they declare now.
void EndLoading(const OptionData* option, const char* dataDir, RunPlugins* plugins)
{
    plugins->manager = FinishLoadingPluginTree(plugins->list);
    plugins->loading = false;
    KeepChangedFormats(option, dataDir, *plugins);
}

struct RunRequest {
    const OptionData* option;
    const char* dataDir;
    const RECT* only;
};

// The monitor of `layout` at `place`: the one there, or, where the layout
// changed since `place` was recorded, the one covering most of it; null when
// none overlaps it.
const RECT* PlaceIn(const MonitorLayout& layout, const RECT& place)
{
    const RECT* found = nullptr;
    LONGLONG most = 0;
    for (const RECT& each : layout.places) {
        if (SameRect(each, place)) {
            return &each;
        }
        const LONGLONG width = static_cast<LONGLONG>(std::min(each.right, place.right)) - std::max(each.left, place.left);
        const LONGLONG height = static_cast<LONGLONG>(std::min(each.bottom, place.bottom)) - std::max(each.top, place.top);
        if (width > 0 && height > 0 && width * height > most) {
            most = width * height;
            found = &each;
        }
    }
    return found;
}

// Changes every monitor, or with `only` the monitor there alone; a monitor
// that is gone is said and nothing changes.
void ChangeMonitors(const OptionData* option, const char* dataDir, const char* const* folders,
                    CSusiePluginManager* manager, const MonitorLayout& layout, const RECT* only)
{
    const RECT* place = only != nullptr ? PlaceIn(layout, *only) : nullptr;
    if (only != nullptr && place == nullptr) {
        char where[64];
        wsprintfA(where, "(%ld, %ld) - (%ld, %ld)", only->left, only->top, only->right, only->bottom);
        ShowProgramMessageWithPath(nullptr, kMonitorGone, where, "ERROR", MB_ICONERROR);
        return;
    }
    ReportMonitorRun(ChangeEachMonitor(option, dataDir, folders, manager, layout, place));
}

// The run's wallpaper folders, by their place in the settings: the full
// path of each, "" where none is given.
struct RunFolders {
    char paths[kMaxFolders][kPathBufferSize];
    // The paths of the folders walked, null for the others (see OpenRound).
    const char* walked[kMaxFolders];
};

// Candidates get full paths, so that a relative directory (taken from the
// executable's folder, the current directory) still names the wallpaper
// after the next logon. Returns the number of folders given.
int GiveFolders(const OptionData* option, RunFolders* folders)
{
    int given = 0;
    for (int slot = 0; slot < kMaxFolders; ++slot) {
        const char* dir = FolderOf(option, slot);
        char* path = folders->paths[slot];
        folders->walked[slot] = nullptr;
        path[0] = '\0';
        if (dir[0] == '\0') {
            continue;
        }
        const DWORD fullLength = GetFullPathNameA(dir, kPathBufferSize, path, nullptr);
        if (fullLength == 0 || fullLength >= static_cast<DWORD>(kPathBufferSize)) {
            CopyPath(dir, path);
        }
        ++given;
    }
    return given;
}

bool IsFolder(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The deepest levels among the folders given as `slot`'s folder, or 0 when
// an earlier place gives the same folder, which is walked there: a folder
// given twice is walked once, as deep as the deepest of them, with one kept
// list, memory and round.
int MergedLevels(const OptionData* option, const RunFolders& folders, int slot)
{
    char key[kPathBufferSize];
    MakeFolderKey(folders.paths[slot], key);
    int levels = WalkLevels(option->levels[slot]);
    for (int other = 0; other < kMaxFolders; ++other) {
        if (other == slot || folders.paths[other][0] == '\0') {
            continue;
        }
        char otherKey[kPathBufferSize];
        MakeFolderKey(folders.paths[other], otherKey);
        if (std::strcmp(key, otherKey) != 0) {
            continue;
        }
        if (other < slot) {
            return 0;
        }
        levels = std::max(levels, WalkLevels(option->levels[other]));
    }
    return levels;
}

// Walks every folder given, each with its own memory when the filters need
// one and its kept list; the memory of the folder at `readSlot` (-1: none)
// was read already. A folder that is not there costs only its own pictures,
// and its memory and list are left as they are. Returns the number walked.
int WalkFolders(const OptionData* option, const char* dataDir, const char* extList, CSusiePluginManager* manager,
                bool filtered, int readSlot, RunFolders* folders)
{
    SkipNames skip;
    ParseSkipNames(option->skip, &skip);
    const WalkRules rules = {&skip, option->skipHidden != 0};
    BeginFolderWalks();
    int walked = 0;
    for (int slot = 0; slot < kMaxFolders; ++slot) {
        const char* path = folders->paths[slot];
        folders->walked[slot] = nullptr;
        if (path[0] == '\0' || !IsFolder(path)) {
            continue;
        }
        const int levels = MergedLevels(option, *folders, slot);
        if (levels == 0) {
            continue;
        }
        if (filtered) {
            if (slot != readSlot) {
                ReadPictureMemory(dataDir, path);
            }
            BindPictureMemory(extList, manager);
        }
        BeginWallpaperFolder(slot);
        char list[kPathBufferSize];
        const bool keepList = MakeFolderFilePath(dataDir, path, "folders-", ".dat", list) != 0;
        if (WalkFolder(path, levels, rules, extList, AddWallpaperNotSetAside, manager, keepList ? list : nullptr) >= 0) {
            folders->walked[slot] = path;
            ++walked;
        }
        ClosePictureMemory();
    }
    EndFolderWalks();
    return walked;
}

void RunChange(void* context)
{
    const RunRequest* request = static_cast<const RunRequest*>(context);
    const OptionData* option = request->option;
    // A run cut short by a crash left its half-written files; inside the
    // lock no other run is writing one.
    RemoveAtomicLeftovers(request->dataDir);
    RunFolders folders;
    if (GiveFolders(option, &folders) == 0) {
        ShowError(kNoDirectory);
        return;
    }
    int firstReached = -1;
    for (int slot = 0; slot < kMaxFolders && firstReached < 0; ++slot) {
        if (folders.paths[slot][0] != '\0' && IsFolder(folders.paths[slot])) {
            firstReached = slot;
        }
    }
    // A run the companion starts on its own shows nothing (see
    // QuietProgramMessages): it waits for the next time.
    if (firstReached < 0) {
        ShowError(kNotDirectory);
        return;
    }
    if (LoadSetAsidePictures(request->dataDir) < 0) {
        ShowError(kSetAsideListUnreadable);
        return;
    }
    BeginReadingMonitorLayout();
    RunPlugins plugins = {nullptr, "bmp;", "", false};
    if (option->bitmapOnly == 0 && option->plugin[0] != '\0') {
        PrepareForPlugins(request->dataDir, FitModeOf(option->fit) != kFitNone);
        plugins.loading = ReadKeptFormats(request->dataDir, option->plugin, plugins.kept) &&
                          BeginLoadingPluginTree(option->plugin);
        if (!plugins.loading) {
            plugins.manager = LoadPluginTree(option->plugin, plugins.list);
            KeepChangedFormats(option, request->dataDir, plugins);
        }
    }
    g_matchSize = option->size;
    g_matchOrientation = option->orientation;
    g_folderWeight = option->folderWeight == 1 ? 1 : 0;
    // With several monitors each draws from the pictures of its own size, so
    // the walk keeps a picture that suits any of them; one picture across
    // them all must suit their bounding box. With one monitor neither applies.
    MonitorLayout layout;
    int monitorCount = 0;
    bool span = false;
    bool eachMonitor = false;
    const auto takeLayout = [&] {
        monitorCount = FinishReadingMonitorLayout(&layout);
        const bool several = (option->span != 0 || option->eachMonitor != 0) && monitorCount >= 2;
        span = several && option->span != 0 && SetMonitorSizes(layout, true);
        eachMonitor = several && option->span == 0 && option->eachMonitor != 0 && SetMonitorSizes(layout, false);
        // The desktop's size is read once: for every picture it would cost
        // the walk more than the memory saves.
        if (!span && !eachMonitor) {
            SetDesktopSize();
        }
    };
    // The filters learn every picture's size, which the memory keeps, and
    // ask the plug-ins during the walk, so they need the screens' sizes
    // first; a run without them opens no file, has nothing to learn and
    // needs only the formats the plug-ins declared last time, so it walks
    // while they load and the layout is read.
    const bool filtered = g_matchSize != 0 || g_matchOrientation != 0;
    if (filtered) {
        takeLayout();
        ReadPictureMemory(request->dataDir, folders.paths[firstReached]);
    }
    const bool walkWhileLoading = plugins.loading && !filtered;
    if (walkWhileLoading) {
        lstrcpyA(plugins.list, plugins.kept);
    } else if (plugins.loading) {
        EndLoading(option, request->dataDir, &plugins);
    }
    WalkFolders(option, request->dataDir, plugins.list, plugins.manager, filtered, filtered ? firstReached : -1,
                &folders);
    // A plug-in added, removed, replaced or passed over since changes the
    // formats: the walk is made again with theirs.
    if (walkWhileLoading) {
        EndLoading(option, request->dataDir, &plugins);
        if (std::strcmp(plugins.list, plugins.kept) != 0) {
            ClearWallpaperList();
            WalkFolders(option, request->dataDir, plugins.list, plugins.manager, false, -1, &folders);
        }
    }
    if (!filtered) {
        takeLayout();
    }
    if (GetWallpaperCount() == 0) {
        ShowError(kNoneListed);
    } else if (span) {
        ReportMonitorRun(ChangeSpanned(option, request->dataDir, folders.walked, plugins.manager, layout));
    } else if (eachMonitor) {
        ChangeMonitors(option, request->dataDir, folders.walked, plugins.manager, layout, request->only);
    } else {
        SetRandomWallpaper(option, request->dataDir, folders.walked, monitorCount > 0 ? monitorCount : 1,
                           plugins.manager);
    }
    delete plugins.manager;
    ClearWallpaperList();
    ForgetSetAsidePictures();
    g_monitorSizes.clear();
}

}  // namespace

int ChangeWallpaper(const OptionData* option, const char* dataDir)
{
    // Two runs at once would interleave their settings of the desktop and
    // the registry, and their writes of convert.bmp. One that cannot wait its
    // turn ends without a word: the other run changes the wallpaper.
    RunRequest request = {option, dataDir, nullptr};
    RunExclusively(kChangeRunWaitMs, RunChange, &request);
    return 0;
}

int ChangeMonitorWallpaper(const OptionData* option, const char* dataDir, const RECT& place)
{
    RunRequest request = {option, dataDir, &place};
    RunExclusively(kChangeRunWaitMs, RunChange, &request);
    return 0;
}
