/*
 * Puts an earlier entry of the picture history back on the monitors. ShowPreviousWallpaper enters
 * the run lock, under which RunPrevious loads the set-aside list and the plug-ins and settles
 * which places are to get a picture. GoBack then walks the history from its newest end, asks
 * ChangesOf what an entry would alter, and shows the first one that alters something: spanned,
 * monitor by monitor or as one desktop picture. On success it rewrites the history to end with the
 * new state. A Going carries the settings and the current pictures through these steps.
 */
#include "app/PreviousRun.h"

#include <windows.h>

#include <new>
#include <vector>

#include "app/MonitorMemory.h"
#include "app/MonitorPicture.h"
#include "app/MonitorRun.h"
#include "app/PictureHistory.h"
#include "app/PluginHost.h"
#include "app/RunLock.h"
#include "app/ScreenSizeFilter.h"
#include "app/SetAsidePictures.h"
#include "app/SpanRun.h"
#include "desktop/MonitorLayout.h"
#include "desktop/PictureFit.h"
#include "desktop/WallpaperStyle.h"
#include "susie/PluginTree.h"
#include "susie/SusiePluginManager.h"
#include "util/MultibyteText.h"
#include "util/ProgramMessage.h"

namespace {

const char kConvertedName[] = "convert.bmp";
const char kNothingBefore[] =
    "戻る前の壁紙がありません\r\n"
    "このプログラムが前に設定した壁紙がないか、どれも見つからないか今後使わないことにしています";
const char kNoneSettable[] = "前の壁紙を設定出来ませんでした\r\n読み込めないか変換出来ないため、変更せず終了します";

struct PreviousRequest {
    const OptionData* option;
    const char* dataDir;
};

// What a start going back works with.
struct Going {
    const OptionData* option;
    const char* dataDir;
    // Stays null for a run limited to bitmaps or without a plug-in folder. RunPrevious owns it and
    // deletes it once nothing can be shown any more.
    CSusiePluginManager* manager;
    // Filled only when the options ask for a span or a picture per monitor.
    MonitorLayout layout;
    bool eachMonitor;
    // Never true together with eachMonitor; when both are false the desktop gets one picture.
    bool span;
    std::vector<RECT> places;  // the layout's, or the primary's alone
    std::vector<ShownPicture> now;
};

bool IsFile(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// What `entry` gives each place, where that would change it.
std::vector<ShownPicture> ChangesOf(const Going& going, const HistoryEntry& entry)
{
    std::vector<ShownPicture> changes;
    for (const RECT& place : going.places) {
        const char* picture = PictureShownOn(entry, place);
        if (picture == nullptr && !going.eachMonitor) {
            picture = entry.front().picture;
        }
        if (picture == nullptr || IsSetAside(picture) || !IsFile(picture)) {
            continue;
        }
        const char* shown = PictureShownOn(going.now, place);
        // Only a differing picture counts: with a.jpg and b.jpg shown, an entry of a.jpg and c.jpg
        // yields one change, c.jpg for the second place. An entry equal to the present state
        // yields none, which is how GoBack knows to pass over it.
        if (shown != nullptr && lstrcmpA(shown, picture) == 0) {
            continue;
        }
        ShownPicture change = {place, {}};
        lstrcpynA(change.picture, picture, kPathBufferSize);
        changes.push_back(change);
    }
    return changes;
}

// One picture for the whole desktop: prepared and set as a drawn one is.
bool ShowOnePicture(const Going& going, const ShownPicture& change)
{
    char converted[kPathBufferSize];
    if (JoinPath(going.dataDir, kConvertedName, converted) == 0) {
        converted[0] = '\0';
    }
    char keptStyle[kPathBufferSize];
    const bool styleKept = JoinPath(going.dataDir, kKeptStyleFileName, keptStyle) != 0;
    // A null plug-in is passed on as it is, so a picture that no loaded plug-in supports still
    // reaches PrepareMonitorPicture.
    CSusiePlugin* plugin = going.manager != nullptr ? going.manager->FindSupported(change.picture) : nullptr;
    char target[kPathBufferSize];
    const RECT& place = change.place;
    // The order matters: the wallpaper is set only from a prepared target, and the monitor memory
    // is written only after both steps succeeded, so a failure leaves it as it was.
    if (PrepareMonitorPicture(change.picture, plugin, place.right - place.left, place.bottom - place.top,
                              FitModeOf(going.option->fit), GetSysColor(COLOR_DESKTOP), converted, target) == 0 ||
        SetWallpaperInUserStyle(target, going.option->save, styleKept ? keptStyle : nullptr) == 0) {
        return false;
    }
    WriteMonitorMemory(going.dataDir, std::vector<ShownPicture>(1, change));
    return true;
}

// Goes back; false when nothing could be set. May throw std::bad_alloc.
bool GoBack(Going* going, bool* anyLeft)
{
    std::vector<HistoryEntry> history;
    ReadPictureHistory(going->dataDir, &history);
    ReadMonitorMemory(going->dataDir, &going->now);
    // The newest entry is what the monitors show, unless the run that set
    // them could not add its own (another program held the file): then
    // monitors.txt, which that run wrote, says otherwise.
    size_t newest = history.size();
    // With three entries and the last one on show, `newest` drops to 2 and the search starts at
    // index 1. With no monitor memory there is nothing to compare with, since every usable picture
    // would look like a change, so the last entry is taken as the current one.
    if (newest > 0 && (going->now.empty() || ChangesOf(*going, history.back()).empty())) {
        --newest;
    }
    for (size_t k = newest; k-- > 0;) {
        const std::vector<ShownPicture> changes = ChangesOf(*going, history[k]);
        if (changes.empty()) {
            continue;
        }
        *anyLeft = true;
        bool shown = false;
        if (going->span) {
            shown = ShowSpanned(going->option, going->dataDir, going->manager, going->layout,
                                changes.front().picture) == kMonitorsChanged;
        } else if (going->eachMonitor) {
            shown = ShowOnEachMonitor(going->option, going->dataDir, going->manager, going->layout, changes) ==
                    kMonitorsChanged;
        } else {
            shown = ShowOnePicture(*going, changes.front());
        }
        // A failed entry ends the search; older ones are not tried. As `anyLeft` is already set,
        // RunPrevious then reports a picture that could not be set rather than an empty history.
        if (!shown) {
            return false;
        }
        std::vector<ShownPicture> after;
        // Read back rather than copied from the entry, because monitors without a change keep
        // pictures that the entry may not name.
        ReadMonitorMemory(going->dataDir, &after);
        // Going back to index 1 of three entries keeps index 0 and appends the new state, leaving
        // two; the next start therefore begins its search at index 0.
        history.resize(k);
        history.push_back(after);
        WritePictureHistory(going->dataDir, history);
        return true;
    }
    return false;
}

void RunPrevious(void* context)
{
    const PreviousRequest* request = static_cast<const PreviousRequest*>(context);
    const OptionData* option = request->option;
    Going going = {option, request->dataDir, nullptr, {}, false, false, {}, {}};
    // Without the list a picture the user set aside could come back, so the run stops before
    // anything is loaded or changed.
    if (LoadSetAsidePictures(request->dataDir) < 0) {
        ShowProgramMessage(nullptr, kSetAsideListUnreadable, "ERROR", MB_ICONERROR);
        return;
    }
    char extList[kPathBufferSize] = "bmp;";
    if (option->bitmapOnly == 0 && option->plugin[0] != '\0') {
        // Has to come before LoadPluginTree: the worker threads must exist before plug-in modules
        // are loaded. Scaling threads are asked for only when the fit mode needs them.
        PrepareForPlugins(request->dataDir, FitModeOf(option->fit) != kFitNone);
        going.manager = LoadPluginTree(option->plugin, extList);
    }
    bool anyLeft = false;
    bool shown = false;
    try {
        // As the change run decides: one picture across the monitors is the
        // primary's picture, as one picture for the desktop is.
        const bool several =
            (option->span != 0 || option->eachMonitor != 0) && ReadMonitorLayout(&going.layout) >= 2;
        // Span wins when both options are set. On a single monitor `several` is false, and both
        // modes fall back to one desktop picture.
        going.span = several && option->span != 0;
        going.eachMonitor = several && option->span == 0;
        if (going.eachMonitor) {
            going.places = going.layout.places;
        } else if (going.span) {
            going.places.push_back(going.layout.places.front());
        } else {
            LONG width = 0;
            LONG height = 0;
            GetScreenSize(&width, &height);
            // The primary monitor's upper left corner is the origin of the desktop's coordinates,
            // so its size alone gives its place.
            going.places.push_back(RECT{0, 0, width, height});
        }
        shown = GoBack(&going, &anyLeft);
    } catch (const std::bad_alloc&) {
        shown = false;
    }
    if (!shown) {
        ShowProgramMessage(nullptr, anyLeft ? kNoneSettable : kNothingBefore, "ERROR", MB_ICONERROR);
    }
    ForgetSetAsidePictures();
    delete going.manager;
}

}  // namespace

int ShowPreviousWallpaper(const OptionData* option, const char* dataDir)
{
    PreviousRequest request = {option, dataDir};
    RunExclusively(kChangeRunWaitMs, RunPrevious, &request);
    return 0;
}
