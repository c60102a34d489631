// What each monitor shows, remembered between runs in monitors.txt in the
// data folder, so that a monitor never gets the picture it shows again.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "util/MultibyteText.h"

// A monitor, by its rectangle in virtual-screen coordinates, and the
// picture it shows (the picture drawn, not a file converted from it).
struct ShownPicture {
    RECT place;
    char picture[kPathBufferSize];
};

// Reads the memory file in `dataDir` into `shown`. A file that is missing,
// longer than 64 KiB, damaged in any line, or older than the file of the
// data folder that the desktop shows (a run wrote and set that one and could
// not write the memory) means nothing is known: `shown` is then empty.
// Returns the number of entries.
int ReadMonitorMemory(const char* dataDir, std::vector<ShownPicture>* shown);

// Replaces the memory file in `dataDir` atomically with `shown`. Returns 1
// when written; 0 when not, and the old file is then as it was.
int WriteMonitorMemory(const char* dataDir, const std::vector<ShownPicture>& shown);

// The picture `shown` records for `place`, or null when none.
const char* PictureShownOn(const std::vector<ShownPicture>& shown, const RECT& place);

// One line of the memory file, "left top right bottom<TAB>picture", without
// its CRLF: true when `line` is one, and `entry` then holds it. The picture
// history (see PictureHistory.h) keeps its entries in the same lines.
bool ParseShownLine(const std::string& line, ShownPicture* entry);

// Appends `entry`'s line and CRLF to `text`; may throw std::bad_alloc.
void AppendShownLine(const ShownPicture& entry, std::string* text);
