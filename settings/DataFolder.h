// Where the program keeps its files: beside the executable when that folder
// can be written (a portable install), else in the per-user folder
// %LOCALAPPDATA%\Velmora.
#pragma once

// The per-user folder, spelled so that it names that folder (see
// ExactPathSpelling), into `out` (a path buffer). With `create` it is made
// when missing (its parent must exist). Returns 1; 0 when the system names
// no local application-data folder, the folder is missing (and not made) or
// has no spelling, and `out` is then not written.
int GetUserDataFolder(char* out, int create);

// 1 when a new file can be made and written in `dir`: a real write, since
// attributes do not tell a read-only share, disc or mount. The probe file,
// deleted when it is closed, is gone again when it returns; a file or
// folder of the probe's name that is there already makes it take another.
int CanWriteFolder(const char* dir);

// The folder everything the program writes goes to: `moduleDir` when it
// can be written, else the per-user folder, made when missing. Writes it into
// `out` (a path buffer) and returns 1; 0 when neither can be had, and `out`
// is not written.
int FindDataFolder(const char* moduleDir, char* out);

// The option file to read: option.ini beside the executable when it exists
// there (a directory of that name counts) and that folder can be written;
// else the per-user one when that exists, since that is where the settings
// of a program in a read-only folder are saved; else the one beside the
// executable when it exists. Writes its path into `out` (a path buffer) and returns 1; returns
// 0 and leaves `out` untouched when neither exists (the first start) or the
// path beside the executable would exceed 260 characters.
int FindOptionFile(const char* moduleDir, char* out);

// The message of a start or run that finds no folder to keep its files in
// (code page 932, for ShowProgramMessage).
extern const char kNoDataFolder[];
