// The extension list that the plug-ins of a folder made when they were last
// loaded, kept in plugin-formats.txt in the data folder, so that a run may
// walk its wallpaper folder while the plug-ins still load. It is a guess:
// the run checks it against the list the plug-ins then make.
#pragma once

// The kept list of `pluginDir` (known by its full path, in either case)
// into `list` (a path buffer), and returns 1; 0, with `list` unchanged, when
// the file is missing, damaged, foreign or keeps another folder's list.
int ReadKeptFormats(const char* dataDir, const char* pluginDir, char* list);

// Keeps `list` as the list of `pluginDir`, unless the file keeps it already;
// written through the atomic replace. Returns 1 when the file keeps it.
int KeepFormats(const char* dataDir, const char* pluginDir, const char* list);
