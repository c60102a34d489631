#include "app/MonitorRun.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/BitmapCheck.h"
#include "app/DecodedPicture.h"
#include "app/MonitorMemory.h"
#include "app/MonitorPicture.h"
#include "app/RandomDraw.h"
#include "app/RoundMemory.h"
#include "app/ScreenSizeFilter.h"
#include "app/WallpaperList.h"
#include "desktop/ComWallpaper.h"
#include "desktop/PictureFit.h"
#include "desktop/StitchedWallpaper.h"
#include "susie/SusiePluginManager.h"
#include "util/MultibyteText.h"

namespace {

// A place and the picture drawn for it; `chosen` false: it keeps its own.
struct MonitorChoice {
    RECT place;
    bool chosen;
    int index;
    char picture[kPathBufferSize];
    CSusiePlugin* plugin;
    FitMode mode;
    COLORREF background;
};

SIZE SizeOf(const RECT& rect)
{
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// What a place takes: the size filter and the orientation of the settings.
struct Eligibility {
    RECT place;
    int sizeSetting;
    int orientation;
};

bool Suits(int index, const Eligibility& eligibility)
{
    return PictureSuitsScreen(GetWallpaperSizeAt(index), SizeOf(eligibility.place), eligibility.sizeSetting,
                              eligibility.orientation) != 0;
}

int SuitsPlace(int index, void* context)
{
    return Suits(index, *static_cast<const Eligibility*>(context)) ? 1 : 0;
}

bool AnySuits(const RECT& place, const OptionData* option)
{
    const Eligibility eligibility = {place, option->size, option->orientation};
    for (int i = 0; i < GetWallpaperCount(); ++i) {
        if (Suits(i, eligibility)) {
            return true;
        }
    }
    return false;
}

// Draws until a candidate can be set on the place or none is left; one that
// cannot is dropped from the round, as in the one-monitor run.
bool ChooseFor(MonitorChoice* choice, const OptionData* option, CSusiePluginManager* manager, const char* shownNow,
               bool* dropped)
{
    for (;;) {
        const int index = DrawForMonitor(choice->place, option->size, option->orientation, option->noRepeat, shownNow);
        if (index < 0) {
            return false;
        }
        const char* path = GetWallpaperAt(index);
        CSusiePlugin* plugin = FindWallpaperReader(index, manager);
        if (plugin == nullptr && IsShowableBitmap(path) == 0) {
            DropRoundPicture(index);
            *dropped = true;
            continue;
        }
        choice->index = index;
        lstrcpynA(choice->picture, path, kPathBufferSize);
        choice->plugin = plugin;
        choice->chosen = true;
        return true;
    }
}

// A stitched part's source: the chosen picture decoded only while its rows
// are written, so one decoded picture is held at a time.
int RenderChoice(void* context, int width, int height, RowBandSink sink, void* sinkContext)
{
    const MonitorChoice* choice = static_cast<const MonitorChoice*>(context);
    DecodedPicture decoded = {};
    if (DecodePicture(choice->picture, choice->plugin, &decoded) == 0) {
        return 0;
    }
    const int rendered =
        RenderForMonitor(decoded.dib, width, height, choice->mode, choice->background, sink, sinkContext);
    ReleasePicture(&decoded);
    return rendered;
}

bool ShowStitched(std::vector<MonitorChoice>* choices, const MonitorLayout& layout, const char* dataDir,
                  int save)
{
    char target[kPathBufferSize];
    if (JoinPath(dataDir, kStitchedFileName, target) == 0) {
        return false;
    }
    std::vector<StitchedPart> parts;
    for (MonitorChoice& choice : *choices) {
        parts.push_back(StitchedPart{choice.place, choice.chosen ? RenderChoice : nullptr, &choice, false});
    }
    if (WriteStitchedWallpaper(target, layout.bounds, parts.data(), static_cast<int>(parts.size()),
                               GetSysColor(COLOR_DESKTOP)) == 0) {
        return false;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        (*choices)[i].chosen = parts[i].drawn;
    }
    return ShowStitchedWallpaper(target, save) != 0;
}

// Each place's converted picture has a file of its own, named after the
// place, so converting for one monitor never rewrites what another shows.
bool PlaceFileName(const char* dataDir, const RECT& place, char* out)
{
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
        if (!choice.chosen) {
            continue;
        }
        if (!PlaceFileName(dataDir, choice.place, output) ||
            PrepareMonitorPicture(choice.picture, choice.plugin, size.cx, size.cy, choice.mode, choice.background,
                                  output, file) == 0) {
            // It keeps what it shows, on either way.
            choice.chosen = false;
            continue;
        }
        shown[i] = file;
        files.back().file = shown[i].c_str();
    }
    return ShowThroughDesktopWallpaperClass(files.data(), static_cast<int>(files.size())) != 0;
}

void Remember(const char* dataDir, const std::vector<ShownPicture>& before, const std::vector<MonitorChoice>& choices)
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
    WriteMonitorMemory(dataDir, after);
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
        if (!shown || !choice.chosen) {
            DropRoundPicture(choice.index);
        } else if (!last) {
            SetRoundLastPicture(choice.index);
            last = true;
        }
    }
}

MonitorRunResult DrawAndShow(const OptionData* option, const char* dataDir, CSusiePluginManager* manager,
                             const MonitorLayout& layout, std::vector<MonitorChoice>* choices)
{
    std::vector<ShownPicture> before;
    ReadMonitorMemory(dataDir, &before);
    bool dropped = false;
    bool anySuits = false;
    bool anyChosen = false;
    for (const RECT& place : layout.places) {
        MonitorChoice choice = {place, false, -1, {}, nullptr, FitModeOf(option->fit), GetSysColor(COLOR_DESKTOP)};
        anySuits = anySuits || AnySuits(place, option);
        anyChosen = ChooseFor(&choice, option, manager, PictureShownOn(before, place), &dropped) || anyChosen;
        choices->push_back(choice);
    }
    if (!anyChosen) {
        if (!anySuits) {
            return kNoPictureForAnyMonitor;
        }
        return dropped ? kNoneSettableOnMonitors : kOnlyPicturesShown;
    }
    // The class stores what it sets, so a change for this logon only is
    // stitched on every version.
    const bool throughClass = option->save != 0 && HasDesktopWallpaperClass() && ShowThroughClass(choices, dataDir);
    if (!throughClass && !ShowStitched(choices, layout, dataDir, option->save)) {
        return kMonitorsUnchanged;
    }
    Remember(dataDir, before, *choices);
    return kMonitorsChanged;
}

}  // namespace

int DrawForMonitor(const RECT& place, int sizeSetting, int orientation, int noRepeat, const char* shownNow)
{
    Eligibility eligibility = {place, sizeSetting, orientation};
    const char* const avoid[] = {shownNow};
    return DrawRoundPicture(noRepeat, SuitsPlace, &eligibility, avoid, shownNow != nullptr ? 1 : 0);
}

MonitorRunResult ChangeEachMonitor(const OptionData* option, const char* dataDir, const char* walkDir,
                                   CSusiePluginManager* manager, const MonitorLayout& layout)
{
    if (!OpenRound(dataDir, walkDir)) {
        return kNoneSettableOnMonitors;
    }
    SeedRandom(GetTickCount());
    std::vector<MonitorChoice> choices;
    MonitorRunResult result = kMonitorsUnchanged;
    try {
        result = DrawAndShow(option, dataDir, manager, layout, &choices);
    } catch (const std::bad_alloc&) {
        result = kMonitorsUnchanged;
    }
    SettleRound(choices, result == kMonitorsChanged);
    CloseRound();
    return result;
}
