// Where option.ini lies: beside the executable.
#pragma once

// Writes `moduleDir`, a backslash (unless it already ends in one) and
// "option.ini" into `out` (a path buffer of 261 bytes) and returns 1. When
// that path would exceed 260 characters nothing is written and the result is
// 0: a path cut to fit could name another file.
int MakeOptionPath(const char* moduleDir, char* out);
