// The pictures the user set aside, never drawn again: never.txt in the data
// folder, one path a line, so that the user can read and edit it. It is read
// as UTF-16 (either byte order) or UTF-8 after a byte-order mark; without
// one as UTF-8 when its bytes are that, else in the ANSI code page. Paths
// are compared by their long names, without regard to case, a pair of
// double quotes around one and spaces after it ignored; empty lines mean
// nothing.
#pragma once

class CSusiePluginManager;

// Loads the list in `dataDir` for the run, in place of any loaded before. A
// missing, damaged (text that its encoding does not hold, a NUL character) or
// over-large (4 MiB) file sets nothing aside. Returns the number of
// pictures loaded; -1, with nothing loaded, when the file is there but
// cannot be read now (another program holds it still after a moment).
int LoadSetAsidePictures(const char* dataDir);

// What a run that LoadSetAsidePictures refused says: it changes nothing,
// since it would draw the pictures set aside.
extern const char kSetAsideListUnreadable[];

// Forgets the loaded list.
void ForgetSetAsidePictures();

// Whether the picture at `path` (ANSI, as the walk spells it, short names
// included) is on the loaded list.
bool IsSetAside(const char* path);

// The wallpaper walk's callback (see AddWallpaper) that passes over the
// pictures on the loaded list.
int AddWallpaperNotSetAside(const char* dir, const char* fileName, CSusiePluginManager* manager);

// Adds `picture` (ANSI, as the candidate list spells it) to the list in
// `dataDir` by its long name, which keeps a name outside the code page
// exact: at the end of the text as it is, in the file's own encoding, or
// in UTF-8 with a byte-order mark when that is new, the code page cannot
// spell the name, or the list would not read back as exactly these names. Replaced atomically. Returns 1 when the list names the
// picture (also when it did before); 0 when the file is damaged or
// over-large, or cannot be written; -1 when it is there but cannot be read
// now (another program holds it still after a moment). The file is then as
// it was.
int SetPictureAside(const char* dataDir, const char* picture);

// The number of different pictures the list in `dataDir` names (0 without a
// file); -1 when the file is damaged or over-large or cannot be read.
int CountSetAsidePictures(const char* dataDir);

// Empties the list: the file is deleted. Returns 1 when no file is left.
int ClearSetAsidePictures(const char* dataDir);
