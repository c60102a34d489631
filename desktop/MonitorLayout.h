// The monitors of the desktop and where they lie, in physical pixels (the
// program declares per-monitor DPI awareness in its manifest).
#pragma once

#include <windows.h>

#include <vector>

struct MonitorLayout {
    // One rectangle per place on the desktop, in virtual-screen coordinates
    // (the primary's top-left corner is (0, 0), others may lie at negative
    // ones), in the order EnumDisplayMonitors gives them, the primary first.
    // Mirrored monitors share one place.
    std::vector<RECT> places;
    // The bounding box of every place.
    RECT bounds;
};

// Fills `layout` from EnumDisplayMonitors and GetMonitorInfo. Returns the
// number of places; 0 when none could be read or memory ran out, and
// `layout` is then empty.
int ReadMonitorLayout(MonitorLayout* layout);

// Where a place whose top-left corner is (x, y) lands in a bitmap of
// `width` x `height` that Windows tiles from the primary's top-left corner:
// x mod width, y mod height, never negative.
POINT TilePosition(LONG x, LONG y, LONG width, LONG height);

// Whether two rectangles are the same place.
bool SameRect(const RECT& a, const RECT& b);
