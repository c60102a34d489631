/*
 * Renders one picture over the bounding box of the whole monitor layout into a single file and
 * makes that file the wallpaper. The picture is either drawn from the round, where one that cannot
 * be rendered is dropped and another drawn, or given by its path, which gets a single attempt.
 * Both ways share the writing step, which keeps a failure of the picture apart from one of the
 * file, since only the first is worth another draw. The monitor memory is written last, once the
 * desktop has taken the file.
 */
#include "app/SpanRun.h"

#include <new>
#include <vector>

#include "app/BitmapCheck.h"
#include "app/DecodedPicture.h"
#include "app/FolderMonitors.h"
#include "app/MonitorMemory.h"
#include "app/PictureHistory.h"
#include "app/RandomDraw.h"
#include "app/RoundMemory.h"
#include "app/WallpaperChoice.h"
#include "app/WallpaperList.h"
#include "desktop/PictureFit.h"
#include "desktop/StitchedWallpaper.h"
#include "susie/SusiePluginManager.h"
#include "util/MultibyteText.h"

namespace {

// The decoded picture, rendered once over the bounding box; `failed` tells
// the picture's own failure from the bitmap's.
struct SpanPicture {
    // Borrowed from the DecodedPicture in WriteSpan, so it is valid only until ReleasePicture.
    const DibView* dib;
    FitMode mode;
    COLORREF background;
    // Starts false and is set only by RenderSpan, so a write that fails before rendering counts as
    // a failure of the file.
    bool failed;
};

int RenderSpan(void* context, int width, int height, RowBandSink sink, void* sinkContext)
{
    SpanPicture* picture = static_cast<SpanPicture*>(context);
    const int rendered =
        RenderForMonitor(*picture->dib, width, height, picture->mode, picture->background, sink, sinkContext);
    picture->failed = rendered == 0;
    return rendered;
}

// What writing the drawn picture came to.
enum SpanWrite { kSpanWritten, kSpanPictureFailed, kSpanFileFailed };

// Decodes the picture and writes it to `target`, without touching the desktop. When the write
// fails, the flag left by RenderSpan decides which failure is reported.
SpanWrite WriteSpan(const char* path, CSusiePlugin* plugin, const OptionData* option, const char* target,
                    const MonitorLayout& layout)
{
    DecodedPicture decoded = {};
    if (DecodePicture(path, plugin, &decoded) == 0) {
        return kSpanPictureFailed;
    }
    const COLORREF background = GetSysColor(COLOR_DESKTOP);
    SpanPicture picture = {&decoded.dib, FitModeOf(option->fit), background, false};
    const int written = WriteSpannedWallpaper(target, layout.bounds, layout.places.data(),
                                              static_cast<int>(layout.places.size()), RenderSpan, &picture,
                                              background);
    // Must wait until the write is over, because RenderSpan reads the decoded pixels during it;
    // the flag read below lives outside them.
    ReleasePicture(&decoded);
    if (written != 0) {
        return kSpanWritten;
    }
    return picture.failed ? kSpanPictureFailed : kSpanFileFailed;
}

// Every monitor shows the picture, so that none gets it again next. A draw
// is a new entry of the history; a way back rewrites the history itself.
void Remember(const char* dataDir, const MonitorLayout& layout, const char* picture, bool newEntry)
{
    try {
        std::vector<ShownPicture> shown(layout.places.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            shown[i].place = layout.places[i];
            lstrcpynA(shown[i].picture, picture, kPathBufferSize);
        }
        if (newEntry) {
            RecordShownPictures(dataDir, shown);
        } else {
            WriteMonitorMemory(dataDir, shown);
        }
    } catch (const std::bad_alloc&) {
        // Then nothing is known of it, as after a write that failed.
    }
}

// Draws until a picture is shown, none is left to draw, or the file or the desktop fails. The loop
// relies on DropRoundPicture to keep a failed picture from being drawn again. The layout must hold
// at least one place.
MonitorRunResult DrawAndShow(const OptionData* option, const char* dataDir, CSusiePluginManager* manager,
                             const MonitorLayout& layout, const char* target, const char* keptStyle)
{
    std::vector<ShownPicture> remembered;
    ReadMonitorMemory(dataDir, &remembered);
    char shown[kPathBufferSize];
    // One picture covers all monitors, so what the first place showed stands for the whole desktop
    // as the picture to avoid.
    FindShownPicture(target, PictureShownOn(remembered, layout.places.front()), shown);
    const char* const avoid[] = {shown};
    unsigned folders = FoldersOfMonitor(option, 1, static_cast<int>(layout.places.size()));
    bool dropped = false;
    for (;;) {
        const int index = DrawRoundPicture(option->noRepeat, IsOfFolders, &folders, avoid, 1);
        if (index < 0) {
            // If the first draw already finds nothing, no picture has failed; if, say, three
            // pictures were drawn and all three failed, the fourth draw ends here with `dropped`
            // set.
            return dropped ? kNoneSettableOnMonitors : kOnlyPicturesShown;
        }
        const char* path = GetWallpaperAt(index);
        CSusiePlugin* plugin = FindWallpaperReader(index, manager);
        // Without a plug-in only a showable bitmap can be used, so any other file is dropped
        // before decoding is tried.
        const SpanWrite write = plugin == nullptr && IsShowableBitmap(path) == 0
                                    ? kSpanPictureFailed
                                    : WriteSpan(path, plugin, option, target, layout);
        if (write == kSpanPictureFailed) {
            DropRoundPicture(index);
            dropped = true;
            continue;
        }
        // The picture does not count in the round unless it is shown.
        if (write == kSpanFileFailed || ShowStitchedWallpaper(target, option->save, keptStyle) == 0) {
            DropRoundPicture(index);
            // Another picture would meet the same target file and desktop, so this ends the run
            // instead of drawing again.
            return kMonitorsUnchanged;
        }
        SetRoundLastPicture(index);
        Remember(dataDir, layout, path, true);
        return kMonitorsChanged;
    }
}

}  // namespace

// The round stays open from OpenRound to CloseRound, and the draw in between works on it.
MonitorRunResult ChangeSpanned(const OptionData* option, const char* dataDir, const char* const* folders,
                               CSusiePluginManager* manager, const MonitorLayout& layout)
{
    char target[kPathBufferSize];
    char keptStyle[kPathBufferSize];
    if (JoinPath(dataDir, kStitchedFileName, target) == 0 || JoinPath(dataDir, kKeptStyleFileName, keptStyle) == 0) {
        return kMonitorsUnchanged;
    }
    if (!OpenRound(dataDir, folders, kMaxFolders)) {
        return kNoneSettableOnMonitors;
    }
    SeedRandom(GetTickCount());
    MonitorRunResult result = kMonitorsUnchanged;
    try {
        result = DrawAndShow(option, dataDir, manager, layout, target, keptStyle);
    } catch (const std::bad_alloc&) {
        // Caught here rather than further out, so that CloseRound below is reached after a failed
        // allocation too.
        result = kMonitorsUnchanged;
    }
    CloseRound();
    return result;
}

// Shows the picture at `path` without opening a round, so nothing is drawn or dropped and a
// failure is final.
MonitorRunResult ShowSpanned(const OptionData* option, const char* dataDir, CSusiePluginManager* manager,
                             const MonitorLayout& layout, const char* path)
{
    char target[kPathBufferSize];
    char keptStyle[kPathBufferSize];
    if (JoinPath(dataDir, kStitchedFileName, target) == 0 || JoinPath(dataDir, kKeptStyleFileName, keptStyle) == 0) {
        return kMonitorsUnchanged;
    }
    // With no manager the plug-in stays null, and only a showable bitmap gets past the next test.
    CSusiePlugin* plugin = manager != nullptr ? manager->FindSupported(path) : nullptr;
    if (plugin == nullptr && IsShowableBitmap(path) == 0) {
        return kNoneSettableOnMonitors;
    }
    try {
        const SpanWrite write = WriteSpan(path, plugin, option, target, layout);
        if (write == kSpanPictureFailed) {
            return kNoneSettableOnMonitors;
        }
        if (write == kSpanFileFailed || ShowStitchedWallpaper(target, option->save, keptStyle) == 0) {
            return kMonitorsUnchanged;
        }
        Remember(dataDir, layout, path, false);
    } catch (const std::bad_alloc&) {
        return kMonitorsUnchanged;
    }
    return kMonitorsChanged;
}
