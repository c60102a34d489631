// The directory of the running executable.
#pragma once

// Writes the executable's directory, without a trailing backslash, into `out`
// (a path buffer of 261 bytes); for C:\app.exe that is "C:". A path that the
// ANSI code page cannot spell is given in its short form (see
// ExactPathSpelling). Returns 1 on success; 0 when `out` is null or the
// directory cannot be found or spelled, in which case `out` is not written.
int GetModuleDirectory(char* out);
