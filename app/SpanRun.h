// The change run with one picture across all monitors.
#pragma once

#include "app/MonitorRun.h"
#include "desktop/MonitorLayout.h"
#include "settings/OptionData.h"

class CSusiePluginManager;

// Shows one picture across every place of `layout` (at least two), drawn
// from the candidate list of the walks of `folders` (as ChangeEachMonitor
// takes them), which must not be empty, in their round, from the folders
// that serve monitor 1 (see FoldersOfMonitor), passing over the picture the desktop shows (known by
// its source). It is decoded and sized once to the bounding box under
// option->fit, and shown as one stitched bitmap (stitched.bmp in `dataDir`)
// on every version whatever option->save says, each place showing its own
// rectangle of it. A candidate that cannot be decoded or sized is dropped and
// another drawn. The picture is remembered for every place (see
// MonitorMemory.h) and added to the history (see PictureHistory.h), and so
// is the round. Shows no message.
MonitorRunResult ChangeSpanned(const OptionData* option, const char* dataDir, const char* const* folders,
                               CSusiePluginManager* manager, const MonitorLayout& layout);

// Shows the picture at `path` across every place of `layout` (at least two)
// as ChangeSpanned shows a drawn one, without a round: kNoneSettableOnMonitors
// when neither a plug-in of `manager` (may be null) nor the bitmap check
// reads it or it cannot be decoded or sized, kMonitorsUnchanged when the
// bitmap cannot be written or shown. It is remembered for every place; the
// history is left to the caller. Shows no message.
MonitorRunResult ShowSpanned(const OptionData* option, const char* dataDir, CSusiePluginManager* manager,
                             const MonitorLayout& layout, const char* path);
