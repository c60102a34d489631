// The directory of the running executable.
#pragma once

// Writes the executable's directory, without a trailing backslash, into `out`
// (a path buffer of 261 bytes); for C:\app.exe that is "C:". Returns 1 on
// success; 0 when `out` is null or the directory cannot be found, in which
// case `out` is not written.
int GetModuleDirectory(char* out);
