// What the monitors show now, by the names the user knows them by: the
// pictures monitors.txt records, in wide form with their long names, so
// that names outside the ANSI code page (recorded by their short names)
// read right in the tip and the menu.
#pragma once

#include <string>
#include <vector>

// Fills `paths` with the picture of every entry of monitors.txt in
// `dataDir`, in the file's order (the monitor layout's; one entry for one
// picture on the whole desktop). A missing or damaged file gives none.
// Returns the number of entries.
int ReadShownPaths(const char* dataDir, std::vector<std::wstring>* paths);

// What follows the last backslash of `path`.
std::wstring FileNameOf(const std::wstring& path);
