// The plug-in modules that faulted or hung, kept for the whole process, so
// that no later manager (a second change run, the dialog's list of formats)
// calls them again, and so that the settings dialog can say which plug-in
// was passed over.
#pragma once

#include <windows.h>

// Notes that the module at `path` (taken as a full path), with the handle
// `module` (null when it never finished loading), faulted or hung. The module
// counts as passed over. Call it from the thread that calls the plug-ins.
void RecordFaultedModule(HMODULE module, const char* path);

// Notes that an earlier start of the program died in a call into the module
// at `path` (see CrashRecord.h): it is not loaded in this process, as if it
// had faulted, and is named apart.
void RecordEarlierCrash(const char* path);

// True when the module at `path` was recorded; it then counts as passed over
// again. False for null.
bool IsFaultedPath(const char* path);

// True when the module with the handle `module` was recorded; it then counts
// as passed over again. False for null. Cheap while nothing is recorded.
bool IsFaultedModule(HMODULE module);

// Writes into `text` (`size` bytes, size > 0) the full paths of the modules
// passed over that no call named before, one per line (CR LF between them),
// as many whole lines as fit: with `earlier` those an earlier start died
// in, else those that faulted or hung in this process. Each module is named
// once in the life of the process; one that does not fit is left for a later
// call. Returns how many paths it wrote; 0 leaves `text` empty.
int TakePassedOverModules(char* text, int size, bool earlier);

// The list as one process of the program hands it to another (the settings
// dialog and the child that runs its plug-in commands): the count of
// modules, and the one at `index` (0 up to the count) with its marks;
// false, `path` left unchanged, for an index outside the list.
int CountFaultedModules();
bool GetFaultedModule(int index, char* path, bool* earlier, bool* passedOver);

// Adds the module at `path` with its marks, or where it is recorded already
// marks it passed over when `passedOver` is set. Whether it was named stays
// this process's own.
void MergeFaultedModule(const char* path, bool earlier, bool passedOver);
