// The change run with several monitors: each monitor its own picture, drawn
// from the one candidate list.
#pragma once

#include <windows.h>

#include <vector>

#include "app/MonitorMemory.h"
#include "desktop/MonitorLayout.h"
#include "settings/OptionData.h"

class CSusiePluginManager;

// The one bitmap of the whole desktop, in the data folder (see StitchedWallpaper.h).
constexpr char kStitchedFileName[] = "stitched.bmp";

// The user's own wallpaper style, kept while the stitched bitmap's is stored
// (see KeepUserStyle), in the data folder.
constexpr char kKeptStyleFileName[] = "userstyle.txt";

// What a run over several monitors came to.
enum MonitorRunResult {
    kMonitorsChanged,        // at least one monitor got a new picture
    kNoPictureForAnyMonitor, // no candidate suits any monitor's size
    kOnlyPicturesShown,      // the only suitable ones are what the monitors show
    kNoneSettableOnMonitors, // every suitable candidate failed to be set
    kMonitorsUnchanged,      // pictures were drawn, but no file could be written or memory ran out
    kMonitorFileUnwritten,   // a monitor's file cannot be written now: nothing changed
};

// Draws for one monitor of `place`'s size, from the open round (see
// RoundMemory.h), the position of a candidate of the `folders` (a bit for
// each folder of the settings, see FoldersOfMonitor) that suits it under
// `sizeSetting` and `orientation` (see PictureSuitsScreen, by the size the
// walk learnt) and is not
// `shownNow` (may be null): with `noRepeat` one not shown in the round, and
// while any is left one that no other monitor drew in this run, since the
// monitors share the round. The drawn one counts as shown. -1 when none
// qualifies. The generator must be seeded.
int DrawForMonitor(const RECT& place, int sizeSetting, int orientation, int noRepeat, const char* shownNow,
                   unsigned folders = ~0u);

// Gives each place of `layout` (at least two) a picture of its own from the
// candidate list of the walks of `folders` (kMaxFolders of them, as
// OpenRound takes them), which must not be empty, in their round, each from
// the folders that serve it (see FoldersOfMonitor): through the desktop-wallpaper class
// where it exists and `option->save` is set, else, or when the class fails,
// as one stitched bitmap (stitched.bmp in `dataDir`). Converted pictures of
// the class's way go to a file per place in `dataDir`; where one of them
// cannot be written (held by another program, read-only), the run stops
// there and changes nothing. A monitor for which no
// picture is left keeps what it shows. What each monitor shows is remembered
// in `dataDir` and added to the history (see PictureHistory.h), and so is
// the round. With `only` (may be null) only the place of that rectangle gets
// a new picture; the others keep theirs. Shows no message.
MonitorRunResult ChangeEachMonitor(const OptionData* option, const char* dataDir, const char* const* folders,
                                   CSusiePluginManager* manager, const MonitorLayout& layout,
                                   const RECT* only = nullptr);

// Shows on each place of `layout` (at least two) the picture `pictures`
// names for its rectangle, prepared as ChangeEachMonitor prepares a drawn
// one; a place without one, or whose picture neither a plug-in of `manager`
// (may be null) reads nor is a bitmap the desktop shows, keeps its own. No
// round is opened. What each monitor shows is remembered in `dataDir` (see
// MonitorMemory.h); the history is left to the caller. Shows no message.
MonitorRunResult ShowOnEachMonitor(const OptionData* option, const char* dataDir, CSusiePluginManager* manager,
                                   const MonitorLayout& layout, const std::vector<ShownPicture>& pictures);
