// The settings dialog's two commands that use plug-ins, each run in a child
// process of the program (see DialogCommand.h): the dialog waits for it
// drawn and answering, and outlives a plug-in that ends the child.
#pragma once

#include <windows.h>

#include "settings/OptionData.h"

// A change run with `option` once no run of another process holds the run
// lock (waited for up to its bound; closing the dialog meanwhile calls the
// change off), then the plug-ins passed over named, and the files the run
// met over their limits in the summary line (see SummaryLine.h). `dataDir`
// is the data folder.
void ChangeNowInChild(HWND dialog, const OptionData* option, const char* dataDir);

// The list of formats that the plug-ins in `option->plugin` read, shown in
// a box, then the plug-ins passed over named. `dataDir` is the data folder,
// or null when there is none.
void ShowFormatsFromChild(HWND dialog, const OptionData* option, const char* dataDir);

// True while one of them waits: the dialog shows the wait cursor.
bool IsPluginCommandWaiting();

// The dialog closed: a command still waiting returns at once, and shows nothing.
void EndPluginCommands();
