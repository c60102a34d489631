#include "app/MonitorRun.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/BitmapCheck.h"
#include "app/DecodedPicture.h"
#include "app/FolderMonitors.h"
#include "app/MonitorMemory.h"
#include "app/MonitorPicture.h"
#include "app/PictureHistory.h"
#include "app/RandomDraw.h"
#include "app/RoundMemory.h"
#include "app/ScreenSizeFilter.h"
#include "app/WallpaperList.h"
#include "desktop/ComWallpaper.h"
#include "desktop/PictureFit.h"
#include "desktop/DesktopWallpaper.h"
#include "desktop/StitchedWallpaper.h"
#include "desktop/WallpaperStyle.h"
#include "susie/SusiePluginManager.h"
#include "util/AtomicFile.h"
#include "util/MultibyteText.h"

namespace {

struct Redraw;

// A place and the picture drawn for it; `chosen` false: it keeps its own.
struct MonitorChoice {
    RECT place;
    unsigned folders;  // the folders whose pictures it takes
    bool chosen;
    int index;
    char picture[kPathBufferSize];
    CSusiePlugin* plugin;
    FitMode mode;
    COLORREF background;
    Redraw* redraw;
};

// What drawing another picture for a place needs, when the one chosen fails
// once it is decoded or converted; shared by the places of one run.
struct Redraw {
    const OptionData* option;
    CSusiePluginManager* manager;
    const std::vector<ShownPicture>* before;
    bool fromRound;   // drawn: another may be drawn; else given, and kept when it fails
    bool dropped;     // a candidate was dropped as one that cannot be set
    bool tried;       // a stitched part's source ran
    bool unwritten;   // a file of the data folder could not be written
};

SIZE SizeOf(const RECT& rect)
{
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// What a place takes: its folders, the size filter and the orientation of
// the settings.
struct Eligibility {
    RECT place;
    int sizeSetting;
    int orientation;
    unsigned folders;
};

bool Suits(int index, const Eligibility& eligibility)
{
    unsigned folders = eligibility.folders;
    return IsOfFolders(index, &folders) != 0 &&
           PictureSuitsScreen(GetWallpaperSizeAt(index), SizeOf(eligibility.place), eligibility.sizeSetting,
                              eligibility.orientation) != 0;
}

int SuitsPlace(int index, void* context)
{
    return Suits(index, *static_cast<const Eligibility*>(context)) ? 1 : 0;
}

bool AnySuits(const RECT& place, const OptionData* option, unsigned folders)
{
    const Eligibility eligibility = {place, option->size, option->orientation, folders};
    for (int i = 0; i < GetWallpaperCount(); ++i) {
        if (Suits(i, eligibility)) {
            return true;
        }
    }
    return false;
}

// Draws until a candidate can be set on the place or none is left; one that
// cannot is dropped from the round, as in the one-monitor run.
bool ChooseFor(MonitorChoice* choice)
{
    Redraw* redraw = choice->redraw;
    const OptionData* option = redraw->option;
    const char* shownNow = PictureShownOn(*redraw->before, choice->place);
    for (;;) {
        const int index = DrawForMonitor(choice->place, option->size, option->orientation, option->noRepeat, shownNow,
                                         choice->folders);
        if (index < 0) {
            return false;
        }
        const char* path = GetWallpaperAt(index);
        CSusiePlugin* plugin = FindWallpaperReader(index, redraw->manager);
        if (plugin == nullptr && IsShowableBitmap(path) == 0) {
            DropRoundPicture(index);
            redraw->dropped = true;
            continue;
        }
        choice->index = index;
        lstrcpynA(choice->picture, path, kPathBufferSize);
        choice->plugin = plugin;
        choice->chosen = true;
        return true;
    }
}

// The chosen picture failed where it was to be shown (a bitmap the scaling
// cannot read, a plug-in that fails now): it leaves the round, and the place
// gets another one when any is left.
bool ChooseAgain(MonitorChoice* choice)
{
    if (!choice->redraw->fromRound) {
        choice->chosen = false;
        return false;
    }
    DropRoundPicture(choice->index);
    choice->redraw->dropped = true;
    choice->index = -1;
    choice->chosen = false;
    return ChooseFor(choice);
}

// A sink that tells the file's failure from the picture's.
struct WatchedSink {
    RowBandSink sink;
    void* context;
    bool stopped;
};

bool WatchBand(void* context, int firstRow, int rows, const BYTE* pixels, int stride)
{
    WatchedSink* watched = static_cast<WatchedSink*>(context);
    watched->stopped = !watched->sink(watched->context, firstRow, rows, pixels, stride);
    return !watched->stopped;
}

// A stitched part's source: the chosen picture decoded only while its rows
// are written, so one decoded picture is held at a time; another drawn when
// it fails. Every try writes every row of the place.
int RenderChoice(void* context, int width, int height, RowBandSink sink, void* sinkContext)
{
    MonitorChoice* choice = static_cast<MonitorChoice*>(context);
    choice->redraw->tried = true;
    WatchedSink watched = {sink, sinkContext, false};
    for (;;) {
        DecodedPicture decoded = {};
        if (DecodePicture(choice->picture, choice->plugin, &decoded) != 0) {
            const int rendered =
                RenderForMonitor(decoded.dib, width, height, choice->mode, choice->background, WatchBand, &watched);
            ReleasePicture(&decoded);
            if (rendered != 0) {
                return 1;
            }
        }
        if (watched.stopped) {
            choice->redraw->unwritten = true;
            return 0;
        }
        if (!ChooseAgain(choice)) {
            return 0;
        }
    }
}

// The picture the desktop shows now, when it is not the program's stitched
// bitmap: a place that gets no picture shows it again, in the user's style.
struct ShownWallpaper {
    char path[kPathBufferSize];
    CSusiePluginManager* manager;
    WallpaperStyle style;
    RECT bounds;
    COLORREF background;
    DecodedPicture decoded;
    int state;  // 0 not decoded yet, 1 decoded, -1 it cannot be
};

struct ShownPart {
    ShownWallpaper* wallpaper;
    RECT place;
};

int RenderShown(void* context, int, int, RowBandSink sink, void* sinkContext)
{
    const ShownPart* part = static_cast<const ShownPart*>(context);
    ShownWallpaper* shown = part->wallpaper;
    if (shown->state == 0) {
        CSusiePlugin* plugin = shown->manager != nullptr ? shown->manager->FindSupported(shown->path) : nullptr;
        shown->state = DecodePicture(shown->path, plugin, &shown->decoded) != 0 ? 1 : -1;
    }
    return shown->state > 0 ? RenderInStyle(shown->decoded.dib, part->place, shown->bounds, shown->style,
                                            shown->background, sink, sinkContext)
                            : 0;
}

// What writing and showing the stitched bitmap came to.
enum StitchedResult { kStitchedShown, kStitchedNothingDrawn, kStitchedFailed };

StitchedResult ShowStitched(std::vector<MonitorChoice>* choices, const MonitorLayout& layout, const char* dataDir,
                            int save, CSusiePluginManager* manager)
{
    char target[kPathBufferSize];
    char keptStyle[kPathBufferSize];
    if (JoinPath(dataDir, kStitchedFileName, target) == 0 || JoinPath(dataDir, kKeptStyleFileName, keptStyle) == 0) {
        return kStitchedFailed;
    }
    // The bitmap of the last run is the program's own only while the desktop
    // shows it; else what it shows is the user's, drawn again in its style.
    ShownWallpaper shown = {};
    GetCurrentWallpaper(shown.path);
    const bool ownShown = lstrcmpiA(shown.path, target) == 0;
    const bool drawShown = !ownShown && shown.path[0] != '\0';
    StyleValues style;
    ReadStyleValues(&style);
    shown.style = StyleOf(style);
    shown.manager = manager;
    shown.bounds = layout.bounds;
    shown.background = GetSysColor(COLOR_DESKTOP);
    std::vector<ShownPart> shownParts(choices->size());
    std::vector<StitchedPart> parts;
    for (size_t i = 0; i < choices->size(); ++i) {
        MonitorChoice& choice = (*choices)[i];
        shownParts[i] = ShownPart{&shown, choice.place};
        parts.push_back(StitchedPart{choice.place, choice.chosen ? RenderChoice : nullptr, &choice,
                                     drawShown ? RenderShown : nullptr, &shownParts[i], false});
    }
    const int written = WriteStitchedWallpaper(target, layout.bounds, parts.data(), static_cast<int>(parts.size()),
                                               shown.background, ownShown);
    ReleasePicture(&shown.decoded);
    for (size_t i = 0; i < parts.size(); ++i) {
        (*choices)[i].chosen = parts[i].drawn;
    }
    if (written == 0) {
        const Redraw* redraw = choices->front().redraw;
        return redraw->tried && !redraw->unwritten ? kStitchedNothingDrawn : kStitchedFailed;
    }
    return ShowStitchedWallpaper(target, save, keptStyle) != 0 ? kStitchedShown : kStitchedFailed;
}

// Each place's converted picture has a file of its own, named after the
// place, so converting for one monitor never rewrites what another shows.
bool PlaceFileName(const char* dataDir, const RECT& place, char* out)
{
    // A 1920 x 1080 monitor to the left of the primary gets "monitor_-1920_0_1920x1080.bmp". With
    // four 32-bit numbers at their longest, the name still fits.
    char name[64];
    std::snprintf(name, sizeof name, "monitor_%ld_%ld_%ldx%ld.bmp", place.left, place.top,
                  place.right - place.left, place.bottom - place.top);
    return JoinPath(dataDir, name, out) != 0;
}

bool ShowThroughClass(std::vector<MonitorChoice>* choices, const char* dataDir)
{
    std::vector<std::string> shown(choices->size());
    std::vector<PlacedFile> files;
    for (size_t i = 0; i < choices->size(); ++i) {
        MonitorChoice& choice = (*choices)[i];
        files.push_back(PlacedFile{choice.place, nullptr});
        char output[kPathBufferSize];
        char file[kPathBufferSize];
        const SIZE size = SizeOf(choice.place);
        if (!PlaceFileName(dataDir, choice.place, output)) {
            choice.chosen = false;
        }
        while (choice.chosen && PrepareMonitorPicture(choice.picture, choice.plugin, size.cx, size.cy, choice.mode,
                                                      choice.background, output, file) == 0) {
            // Every other picture would fail on a file that another program
            // holds: the run stops at the first.
            if (!CanBeReplaced(output)) {
                choice.redraw->unwritten = true;
                return false;
            }
            ChooseAgain(&choice);
        }
        if (choice.chosen) {
            shown[i] = file;
            files.back().file = shown[i].c_str();
        }
    }
    return ShowThroughDesktopWallpaperClass(files.data(), static_cast<int>(files.size())) != 0;
}

bool AnyChosen(const std::vector<MonitorChoice>& choices)
{
    for (const MonitorChoice& choice : choices) {
        if (choice.chosen) {
            return true;
        }
    }
    return false;
}

// A draw is a new entry of the history; a way back rewrites the history
// itself.
void Remember(const char* dataDir, const std::vector<ShownPicture>& before, const std::vector<MonitorChoice>& choices,
              bool newEntry)
{
    std::vector<ShownPicture> after;
    for (const MonitorChoice& choice : choices) {
        ShownPicture entry = {choice.place, {}};
        const char* picture = choice.chosen ? choice.picture : PictureShownOn(before, choice.place);
        if (picture != nullptr) {
            lstrcpynA(entry.picture, picture, kPathBufferSize);
            after.push_back(entry);
        }
    }
    if (newEntry) {
        RecordShownPictures(dataDir, after);
    } else {
        WriteMonitorMemory(dataDir, after);
    }
}

// Pictures drawn but not shown do not count in the round; the first one
// shown, the primary's when it got one, is the round's last picture.
void SettleRound(const std::vector<MonitorChoice>& choices, bool shown)
{
    bool last = false;
    for (const MonitorChoice& choice : choices) {
        if (choice.index < 0) {
            continue;
        }
        // If places drew 4, 7 and 2 and only 7 could not be decoded, 4 becomes the last picture, 7
        // is dropped and 2 simply stays in the round. When nothing was shown, all three are
        // dropped.
        if (!shown || !choice.chosen) {
            DropRoundPicture(choice.index);
        } else if (!last) {
            SetRoundLastPicture(choice.index);
            last = true;
        }
    }
}

MonitorChoice NoChoice(const RECT& place, unsigned folders, Redraw* redraw)
{
    return MonitorChoice{place, folders, false, -1, {}, nullptr, FitModeOf(redraw->option->fit),
                         GetSysColor(COLOR_DESKTOP), redraw};
}

// Shows the chosen pictures, the others keeping theirs, and remembers them.
MonitorRunResult ShowChoices(const OptionData* option, const char* dataDir, CSusiePluginManager* manager,
                             const MonitorLayout& layout, const std::vector<ShownPicture>& before,
                             std::vector<MonitorChoice>* choices, bool newEntry)
{
    // The class stores what it sets, so a change for this logon only is
    // stitched on every version.
    const bool throughClass = option->save != 0 && HasDesktopWallpaperClass() && ShowThroughClass(choices, dataDir);
    if (choices->front().redraw->unwritten) {
        return kMonitorFileUnwritten;
    }
    if (!throughClass) {
        if (!AnyChosen(*choices)) {
            return kNoneSettableOnMonitors;
        }
        const StitchedResult stitched = ShowStitched(choices, layout, dataDir, option->save, manager);
        if (stitched != kStitchedShown) {
            return stitched == kStitchedNothingDrawn ? kNoneSettableOnMonitors : kMonitorsUnchanged;
        }
    } else if (!AnyChosen(*choices)) {
        return kNoneSettableOnMonitors;
    }
    Remember(dataDir, before, *choices, newEntry);
    return kMonitorsChanged;
}

MonitorRunResult DrawAndShow(const OptionData* option, const char* dataDir, CSusiePluginManager* manager,
                             const MonitorLayout& layout, const RECT* only, std::vector<MonitorChoice>* choices)
{
    std::vector<ShownPicture> before;
    ReadMonitorMemory(dataDir, &before);
    Redraw redraw = {option, manager, &before, true, false, false, false};
    bool anySuits = false;
    bool anyChosen = false;
    const int count = static_cast<int>(layout.places.size());
    for (int i = 0; i < count; ++i) {
        const RECT& place = layout.places[static_cast<size_t>(i)];
        MonitorChoice choice = NoChoice(place, FoldersOfMonitor(option, i + 1, count), &redraw);
        if (only == nullptr || SameRect(place, *only)) {
            anySuits = anySuits || AnySuits(place, option, choice.folders);
            anyChosen = ChooseFor(&choice) || anyChosen;
        }
        choices->push_back(choice);
    }
    if (!anyChosen) {
        if (!anySuits) {
            return kNoPictureForAnyMonitor;
        }
        return redraw.dropped ? kNoneSettableOnMonitors : kOnlyPicturesShown;
    }
    return ShowChoices(option, dataDir, manager, layout, before, choices, true);
}

}  // namespace

int DrawForMonitor(const RECT& place, int sizeSetting, int orientation, int noRepeat, const char* shownNow,
                   unsigned folders)
{
    Eligibility eligibility = {place, sizeSetting, orientation, folders};
    const char* const avoid[] = {shownNow};
    return DrawRoundPicture(noRepeat, SuitsPlace, &eligibility, avoid, shownNow != nullptr ? 1 : 0);
}

MonitorRunResult ChangeEachMonitor(const OptionData* option, const char* dataDir, const char* const* folders,
                                   CSusiePluginManager* manager, const MonitorLayout& layout, const RECT* only)
{
    if (!OpenRound(dataDir, folders, kMaxFolders)) {
        return kNoneSettableOnMonitors;
    }
    SeedRandom(GetTickCount());
    std::vector<MonitorChoice> choices;
    MonitorRunResult result = kMonitorsUnchanged;
    try {
        result = DrawAndShow(option, dataDir, manager, layout, only, &choices);
    } catch (const std::bad_alloc&) {
        result = kMonitorsUnchanged;
    }
    SettleRound(choices, result == kMonitorsChanged);
    CloseRound();
    return result;
}

MonitorRunResult ShowOnEachMonitor(const OptionData* option, const char* dataDir, CSusiePluginManager* manager,
                                   const MonitorLayout& layout, const std::vector<ShownPicture>& pictures)
{
    try {
        std::vector<ShownPicture> before;
        ReadMonitorMemory(dataDir, &before);
        Redraw redraw = {option, manager, &before, false, false, false, false};
        std::vector<MonitorChoice> choices;
        bool anyChosen = false;
        for (const RECT& place : layout.places) {
            MonitorChoice choice = NoChoice(place, 0, &redraw);
            const char* picture = PictureShownOn(pictures, place);
            if (picture != nullptr) {
                choice.plugin = manager != nullptr ? manager->FindSupported(picture) : nullptr;
                if (choice.plugin != nullptr || IsShowableBitmap(picture) != 0) {
                    lstrcpynA(choice.picture, picture, kPathBufferSize);
                    choice.chosen = true;
                    anyChosen = true;
                }
            }
            choices.push_back(choice);
        }
        if (!anyChosen) {
            return kNoneSettableOnMonitors;
        }
        return ShowChoices(option, dataDir, manager, layout, before, &choices, false);
    } catch (const std::bad_alloc&) {
        return kMonitorsUnchanged;
    }
}
