// The folder names that no wallpaper walk enters (`skip` of option.ini):
// names separated by ';', matched whole without regard to case, where a
// trailing '*' matches any end ("@eaDir", ".*").
#pragma once

#include <string>
#include <vector>

struct SkipNames {
    std::vector<std::wstring> whole;
    std::vector<std::wstring> starts;  // the names given with a trailing '*', without it
};

// Reads `list` (ANSI) into `names`, in place of what it held. Spaces around
// a name are dropped; empty names mean nothing, and so does a lone '*'.
// Returns false when memory ran out, and `names` is then empty.
bool ParseSkipNames(const char* list, SkipNames* names);

// Whether the folder called `name` is left out.
bool IsSkippedName(const SkipNames& names, const wchar_t* name);
