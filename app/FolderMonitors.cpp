/*
 * Decides which folders a monitor draws from by turning each folder's list into a set of monitors,
 * sorting the folders into three bit sets by it, and testing candidates against the resulting set.
 */
#include "app/FolderMonitors.h"

#include "app/WallpaperList.h"

unsigned long long NamedMonitors(const char* list, int monitorCount)
{
    unsigned long long named = 0;
    const char* c = list;
    while (*c != '\0') {
        while (*c == ' ') {
            ++c;
        }
        long long number = 0;
        bool digits = false;
        while (*c >= '0' && *c <= '9') {
            // Growth stops once the number reaches 1000, so a long run of digits cannot overflow:
            // "12345" stays at 1234, which is out of range anyway.
            number = number < 1000 ? number * 10 + (*c - '0') : number;
            digits = true;
            ++c;
        }
        while (*c == ' ') {
            ++c;
        }
        // A number counts only when it fills its whole field: "2 3,4" names monitor 4 alone.
        const bool whole = *c == ',' || *c == '\0';
        if (whole && digits && number >= 1 && number <= monitorCount && number <= 64) {
            named |= 1ull << (number - 1);
        }
        while (*c != ',' && *c != '\0') {
            ++c;
        }
        if (*c == ',') {
            ++c;
        }
    }
    return named;
}

unsigned FoldersOfMonitor(const OptionData* option, int monitor, int monitorCount)
{
    unsigned naming = 0;
    unsigned unlisted = 0;
    unsigned everywhere = 0;
    for (int slot = 0; slot < kMaxFolders; ++slot) {
        const unsigned bit = 1u << slot;
        // A list left beside no folder takes no monitor from the others.
        if (FolderOf(option, slot)[0] == '\0') {
            continue;
        }
        const char* list = option->monitors[slot];
        // A list of nothing but spaces counts as no list, while a lone comma is a list that names
        // no monitor.
        bool listed = false;
        for (const char* c = list; *c != '\0'; ++c) {
            listed = listed || *c != ' ';
        }
        const unsigned long long named = NamedMonitors(list, monitorCount);
        if (!listed) {
            unlisted |= bit;
        } else if (named == 0) {
            // Its monitors are gone: until one comes back it serves all.
            everywhere |= bit;
        } else if (monitor >= 1 && monitor <= 64 && (named >> (monitor - 1) & 1) != 0) {
            naming |= bit;
        }
    }
    // With two monitors and the lists "1", "" and "9", monitor 1 gets folder bits 1 | 4 = 5 and
    // monitor 2 gets 2 | 4 = 6.
    return (naming != 0 ? naming : unlisted) | everywhere;
}

int IsOfFolders(int index, void* context)
{
    return (*static_cast<const unsigned*>(context) >> GetWallpaperFolderAt(index) & 1) != 0 ? 1 : 0;
}
