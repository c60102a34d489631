// Going back to what the monitors showed before.
#pragma once

#include "settings/OptionData.h"

// Sets again the newest entry of the history (see PictureHistory.h) before
// the last one that would change what a monitor shows: a monitor gets its
// picture of that entry (where the desktop shows one picture, also one
// across every monitor, the entry's picture of the primary, else its
// first), prepared as a change run
// prepares a drawn one, unless the picture is set aside (see
// SetAsidePictures.h), no longer a file, or what the monitor shows now;
// monitors without one keep theirs. No round counts it as a new show. The
// history then ends with what the monitors show, in place of the entries
// after the one set again, so that a next start goes further back. Says so
// in a message box without owner when nothing is left to go back to or
// nothing could be set. Takes turns with change runs as ChangeWallpaper
// does. `option` is only read. Returns 0.
int ShowPreviousWallpaper(const OptionData* option, const char* dataDir);
