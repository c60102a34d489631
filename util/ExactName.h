// ANSI spellings of the names the system reports in wide form. The ANSI code
// page cannot spell every name: what it lacks becomes '?', and some
// characters turn into look-alikes (é into e, ¥ into the separator '\'), so
// the text would name another file, or none. These functions give a spelling
// that names the same file, or report that there is none.
#pragma once

// Converts `text` to the ANSI code page into `out` (`outSize` bytes, the
// terminator included) when every character has an exact spelling there, with
// no default character and no look-alike. Returns the length in bytes without
// the terminator (0 for an empty text); -1 when a character has no exact
// spelling, the result does not fit or an argument is null; `out` may then
// hold anything.
int ToExactAnsi(const wchar_t* text, char* out, int outSize);

// The spelling by which a directory entry is handed on: `longName` when it
// converts exactly, else `shortName`, the entry's 8.3 alias (empty when it has
// none), when that does. Writes it into `out` (a path buffer of 261 bytes) and
// returns its length; 0 when neither converts exactly or fits 260 bytes, and
// the entry is then to be passed over; `out` may then hold anything.
int ExactEntryName(const wchar_t* longName, const wchar_t* shortName, char* out);

// An ANSI spelling of the existing file or folder `path`: the path itself when
// it converts exactly, else its short form (GetShortPathNameW) when that does.
// Writes at most 260 bytes and the terminator into `out` (a path buffer) and
// returns 1; returns 0 and leaves `out` untouched when the path has no exact
// spelling of at most 260 bytes.
int ExactPathSpelling(const wchar_t* path, char* out);
