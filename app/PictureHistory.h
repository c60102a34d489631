// What the monitors showed after each of the last runs that set a picture,
// kept in history.txt in the data folder, so that a start can go back.
#pragma once

#include <vector>

#include "app/MonitorMemory.h"

// The history keeps this many entries, the oldest dropped first.
constexpr int kHistoryEntries = 10;

// One run's result: what each monitor showed after it, as in monitors.txt.
typedef std::vector<ShownPicture> HistoryEntry;

// Reads the history in `dataDir` into `entries`, oldest first. A file that is
// missing, larger than 256 KiB or damaged in any line means no history:
// `entries` is then empty. Returns the number of entries.
int ReadPictureHistory(const char* dataDir, std::vector<HistoryEntry>* entries);

// Replaces the history in `dataDir` atomically with the last kHistoryEntries
// of `entries` (entries without a picture are left out). Returns 1 when
// written; 0 when not, and the old file is then as it was.
int WritePictureHistory(const char* dataDir, const std::vector<HistoryEntry>& entries);

// After a run that set a picture: `shown` is what each monitor shows now, in
// the layout's order. Writes monitors.txt (see WriteMonitorMemory) and adds
// `shown` to the history as its newest entry. Returns 1 when both were
// written.
int RecordShownPictures(const char* dataDir, const std::vector<ShownPicture>& shown);
