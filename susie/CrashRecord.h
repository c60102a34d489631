// The record of the plug-in call each worker thread of the program is in,
// kept in a file in the data folder that every process maps into memory, so
// that a start after a process that died inside a plug-in call (a MinGW
// plug-in whose C++ exception ends the process, which no guard in the
// process can stop) passes over the module it died in.
#pragma once

#include <windows.h>

// How many starts that load plug-ins pass over a module that a process died in.
constexpr int kCrashPassOverStarts = 3;

// The record's file in the data folder.
extern const char kCrashRecordName[];

// Opens the record in `dataDir` and takes from it the modules that earlier
// processes died in: each counts as faulted for this process (see
// RecordEarlierCrash in FaultedModules.h) and for kCrashPassOverStarts starts
// in all, this one included. Once per process; later calls, and a null
// `dataDir`, do nothing. Without the file (it cannot be made or mapped)
// nothing is recorded and nothing passed over.
void OpenCrashRecord(const char* dataDir);

// As OpenCrashRecord, but for a process that makes plug-in calls for a start
// that opened the record already (the settings dialog, which runs them in a
// child): its calls are noted, and nothing is taken or counted.
void OpenCrashRecordForCalls(const char* dataDir);

// After `process` (a handle of an ended process, kept open until now) ended
// without finishing its work: each call it was in counts as a crash of this
// start, as if OpenCrashRecord had found it, and its module is recorded in
// FaultedModules.h as one an earlier start died in, passed over. Needs the
// record open (OpenCrashRecord). Returns how many modules were taken.
int TakeCrashesOf(HANDLE process);

// The calls of one thread, which keeps `*slot` (-1 before its first call):
// the module at `modulePath` is noted as the one the thread is in, until
// NoteCallEnds. These are stores into mapped memory, not disk writes.
// Nothing is noted while the record is not open, for a null path, or when
// every place in the record is taken.
void NoteCallBegins(int* slot, const char* modulePath);

// Also called by another thread for a call it gave up, which did not end the
// process and so counts for no later start.
void NoteCallEnds(int slot);
