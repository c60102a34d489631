// Replacing a file so that a reader sees either the old file or the whole new
// one, never a part: the new content is written beside the target and moved
// over it only once it is complete.
#pragma once

#include <windows.h>

// Writes `size` bytes to `file`; true when all of them were written.
bool WriteAll(HANDLE file, const void* data, DWORD size);

// Creates a new file in the folder of `target`, lets `write(file, context)`
// fill it, flushes it and moves it over `target`, inside the lock on its
// path (see FileLock.h), so that the program's own readers never make the
// move fail. Returns 1 when `target` now holds what `write` wrote; 0 when
// `write` returned false, the folder cannot be written, `target` exceeds 260
// characters, is a directory or is read-only, or the move failed (also after
// a second of another program holding `target` open): `target` is then as
// it was and the file beside it is gone. `file` is opened for writing only
// and closed here.
// With `durable` the new file reaches the disk before the move, so that even
// a power failure leaves the old file or the whole new one; a file that the
// program only remembers, and may lose at no cost, skips that wait.
int ReplaceFileAtomically(const char* target, bool (*write)(HANDLE file, void* context), void* context,
                          bool durable = true);

// Whether ReplaceFileAtomically could replace `target` now, as far as the
// file itself decides: false when it is read-only or a directory, or another
// program holds it open so that it cannot be deleted. A missing file can be.
bool CanBeReplaced(const char* target);

// Deletes the files that a ReplaceFileAtomically cut short by a crash left
// in `directory`: only files named as its new files are (~cv and five
// hexadecimal digits), never one in a subfolder, nor one that a living
// writer made, open or waiting for its move. Other files are not touched.
void RemoveAtomicLeftovers(const char* directory);
