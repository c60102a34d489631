// The settings dialog's summary line (IDC_SUMMARY): one line of what the
// runs left to say, else where the program keeps its files.
#pragma once

#include <windows.h>

// Shows in `dialog`'s summary line the notice of the files that runs met
// over their limit in `dataDir` (see OverLimitNotice.h), naming the newest,
// what the program did and what the user can do, and takes the notice, so
// that the next opening shows it only when a run notes it again. With
// nothing noted the line names `dataDir`, unless `noticeOnly`, which leaves
// the line as it is then; a null `dataDir` (no data folder yet) leaves it
// empty.
void ShowSummaryLine(HWND dialog, const char* dataDir, bool noticeOnly = false);
