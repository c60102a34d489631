// The settings dialog's commands that use plug-ins (今すぐ変更する and
// 現在対応している形式), each run in a child process of the program, so that
// a plug-in that ends its process takes only that child with it.
#pragma once

#include <windows.h>

#include "settings/OptionData.h"
#include "util/MultibyteText.h"

enum DialogCommandKind { kDialogChange = 1, kDialogFormats = 2 };

// The most modules passed over that travel between the dialog and a child;
// beyond them a child loads the others again.
constexpr int kDialogModulesMax = 64;

struct DialogModule {
    char path[kPathBufferSize];
    LONG earlier;     // an earlier start died in it
    LONG passedOver;
};

// The memory the dialog shares with its child (a mapping of the page file
// that the child inherits). The dialog fills everything before `formats`;
// the child writes the modules back, the list of formats, and `done` last.
struct DialogCommandRecord {
    char magic[8];
    LONG kind;  // a DialogCommandKind
    char dataDir[kPathBufferSize];
    OptionData option;
    LONG moduleCount;
    DialogModule modules[kDialogModulesMax];
    char formats[kPathBufferSize];  // kDialogFormats: the list, "bmp;" first
    LONG done;                      // 1: the child did its work to the end
};

// Puts the magic into a record; the child takes no other.
void MarkDialogCommandRecord(DialogCommandRecord* record);

// Copies this process's modules passed over (see FaultedModules.h) into
// `record`, or merges those of `record` into them.
void PutFaultedModules(DialogCommandRecord* record);
void TakeFaultedModules(const DialogCommandRecord& record);

// The child's side: runs the command of the record in the mapping `mapping`
// (a handle this process inherited, which it closes) and writes its results
// there. A handle that is no such mapping does nothing.
void RunDialogCommand(HANDLE mapping);
