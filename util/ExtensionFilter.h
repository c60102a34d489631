// Matching file names against an extension list such as "bmp;jpg;jpeg;".
#pragma once

// Returns 1 when the text after the last '.' of `fileName` equals a non-empty
// ';'-separated piece of `extList`, ignoring the case of 'A'-'Z'; else 0.
// A piece longer than 31 characters matches nothing. Null arguments give 0.
int MatchExtension(const char* fileName, const char* extList);

// Finds `find` in `s` ignoring the case of 'A'-'Z', searching byte by byte
// within the first 260 bytes of each. Returns a pointer into `s` at the first
// occurrence (an empty `find` occurs at `s`), or null.
const char* MbsStrStrI(const char* s, const char* find);
