// The notice that a file of the data folder was over its size limit, so
// that the program's answer to it (a new round, pictures measured again) is
// said once in the settings dialog rather than never. It is kept in
// "overlimit.txt" in the data folder, which is there only while something
// waits to be shown.
#pragma once

#include <string>
#include <vector>

// Records that the program met `fileName` (the file's name in `dataDir`, no
// folder) over its limit. Call it only then: it opens and writes files, and
// a run that meets no such file never calls it. A name noted already and
// not yet taken is not written again. The notice keeps the 16 names noted
// last. Atomic (see AtomicFile.h) and inside the notice file's lock, so
// that runs noting at once, and the dialog taking, lose none of them.
// Failures are ignored: the notice is a courtesy, the run goes on.
void NoteFileOverLimit(const char* dataDir, const char* fileName);

// As NoteFileOverLimit, for the file at `path` (a file of the data folder,
// with the folder's path).
void NoteFileOverLimitAt(const char* path);

// The names noted in `dataDir` since the last take, oldest first, into
// `names`, and the notice is gone, so that the next take finds only names
// noted after this one. A notice that cannot be read (held by another
// program) is left for the next take and gives no names; one damaged gives
// the well-formed names it holds, one too large none, and both are removed.
// One that is read but cannot be deleted gives its names again next time.
// Returns the number of names; never throws.
int TakeOverLimitNotice(const char* dataDir, std::vector<std::string>* names);
