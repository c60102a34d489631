// Which wallpaper folders serve which monitor: `monitors`, `monitors2` ...
// of option.ini, lists of monitor numbers, where 1 is the primary and the
// others follow in the order of the monitor layout.
#pragma once

#include "settings/OptionData.h"

// The folders, a bit for each place of the settings (bit 0 `dir`), whose
// pictures monitor number `monitor` of `monitorCount` gets, among the
// folders given in `option`. A monitor that a folder's list names gets the
// folders that name it; one that no list names gets the folders without a
// list; numbers that name no monitor are ignored, and a folder whose list
// names none of the monitors there are serves every monitor.
unsigned FoldersOfMonitor(const OptionData* option, int monitor, int monitorCount);

// The monitor numbers 1 .. min(monitorCount, 64) that `list` (as option.ini
// holds it: numbers separated by commas, spaces allowed) names, a bit for
// each (bit 0 monitor 1); anything but a number between the commas names
// none.
unsigned long long NamedMonitors(const char* list, int monitorCount);

// A draw's eligibility (see RoundEligibility) that takes the candidates of
// the folders in the `unsigned` bit set that `context` points to.
int IsOfFolders(int index, void* context);
