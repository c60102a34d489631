/*
 * Collects the desktop's distinct monitor rectangles, the primary in front, and the box around
 * them. EnumDisplayMonitors calls AddMonitor for each monitor, which builds the list in the layout
 * passed through `context`; ReadMonitorLayout empties it before and computes the bounds after.
 */
#include "desktop/MonitorLayout.h"

#include <new>
#include <utility>

namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM context)
{
    MonitorLayout* layout = reinterpret_cast<MonitorLayout*>(context);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info)) {
        // A monitor that cannot be read is left out; TRUE keeps the enumeration going.
        return TRUE;
    }
    const bool primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    for (size_t i = 0; i < layout->places.size(); ++i) {
        if (SameRect(layout->places[i], info.rcMonitor)) {
            // A mirror of the primary found first: its place is the primary's.
            if (primary) {
                std::swap(layout->places[i], layout->places.front());
            }
            return TRUE;
        }
    }
    try {
        if (primary) {
            layout->places.insert(layout->places.begin(), info.rcMonitor);
        } else {
            layout->places.push_back(info.rcMonitor);
        }
    } catch (const std::bad_alloc&) {
        // No exception may leave a callback that Windows calls. The emptied list makes
        // ReadMonitorLayout return 0 instead of a partial layout.
        layout->places.clear();
        return FALSE;
    }
    return TRUE;
}

LONG Modulo(LONG value, LONG divisor)
{
    // The remainder takes the sign of `value`: -1920 % 5760 is -1920, and adding 5760 gives 3840.
    const LONG rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

}  // namespace

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

int ReadMonitorLayout(MonitorLayout* layout)
{
    layout->places.clear();
    layout->bounds = RECT{};
    // The count of SM_CMONITORS may differ from what is enumerated (Wine
    // folds mirrored monitors), so nothing is sized by it.
    if (!EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(layout))) {
        layout->places.clear();
    }
    if (layout->places.empty()) {
        return 0;
    }
    RECT bounds = layout->places.front();
    for (const RECT& place : layout->places) {
        UnionRect(&bounds, &bounds, &place);
    }
    layout->bounds = bounds;
    return static_cast<int>(layout->places.size());
}

POINT TilePosition(LONG x, LONG y, LONG width, LONG height)
{
    return POINT{Modulo(x, width), Modulo(y, height)};
}
