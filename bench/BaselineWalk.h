// The walks that the change run is measured against: the platform's own
// listing of a tree, without and with a look into every file.
#pragma once

// Lists `dir` and its subdirectories down to `depth` - 1 levels below it
// with FindFirstFileA/FindNextFileA, doing nothing with the files' names.
// Returns the number of files listed.
int WalkTree(const char* dir, int depth);

// The same walk, opening every file as the screen-size filter does (reading,
// no sharing) and reading its first 2048 bytes. Returns the number of files
// opened.
int WalkTreeReading(const char* dir, int depth);
